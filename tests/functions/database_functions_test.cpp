// The database functions over a small list with AND and OR criteria ranges,
// their field arguments, and the errors of their ranges and field cells.
#include "tests/common/cell_support.h"

namespace {

class DatabaseFunctionsTest : public FormulaTest {
protected:
    void SetUp() override
    {
        FormulaTest::SetUp();
        // The list A1:D7. Cid's score is a text, Eve's a logical, Fay's an error
        // and Fay has no city.
        EnterRows(0, 0, {{L"Name", L"Age", L"City", L"Score"},
                         {L"Ann", L"30", L"Oslo", L"10"},
                         {L"Bob", L"25", L"Rome", L"20"},
                         {L"Cid", L"35", L"Oslo", L"abc"},
                         {L"Dan", L"40", L"Rome", L"40"},
                         {L"Eve", L"30", L"Oslo", L"TRUE"},
                         {L"Fay", L"28", nullptr, L"=1/0"}});
        // Criteria ranges from F1 on:
        //   F1:F2 Oslo; G1:H2 Rome and older than 30; I1:I3 Oslo or Rome;
        //   J1:K3 Oslo, or 35 and older; L1 a header alone; M1:M2 no condition;
        //   N1:N2 Fay; O1:O2 no city; P1:P2 nobody; Q1:Q2 30 or younger.
        EnterRows(0, 5, {{L"City", L"City", L"Age", L"City", L"City", L"Age", L"Name", L"Age", L"Name", L"City",
                          L"Name", L"Age"},
                         {L"Oslo", L"Rome", L">30", L"Oslo", L"Oslo", nullptr, nullptr, nullptr, L"Fay",
                          L"=\"=\"", L"Zed", L"<=30"},
                         {nullptr, nullptr, nullptr, L"Rome", nullptr, L">=35"}});
        EnterCell(SHEET2, 0, 0, L"City");
        EnterCell(SHEET2, 1, 0, L"Rome");
    }
};

TEST_F(DatabaseFunctionsTest, AggregatesOverMatchingRecords)
{
    static const CellCase cases[] = {
        {L"=DSUM(A1:D7,\"Score\",F1:F2)", L"10"},  // the text and the logical are passed over
        {L"=DCOUNT(A1:D7,\"Score\",F1:F2)", L"1"},
        {L"=DCOUNTA(A1:D7,\"Score\",F1:F2)", L"3"},
        {L"=DCOUNT(A1:D7,,F1:F2)", L"3"},
        {L"=DCOUNTA(A1:D7,,F1:F2)", L"3"},
        {L"=DAVERAGE(A1:D7,\"Age\",F1:F2)", L"31.6666666666667"},
        {L"=DGET(A1:D7,\"Name\",G1:H2)", L"'Dan'"},
        {L"=DCOUNT(A1:D7,,I1:I3)", L"5"},
        {L"=DCOUNT(A1:D7,,J1:K3)", L"4"},  // Cid meets both rows and counts once
        {L"=DSUM(A1:D7,\"Age\",J1:K3)", L"135"},
        {L"=DSUM(A1:D7,\"Age\",M1:M2)", L"188"},
        {L"=DMAX(A1:D7,\"Age\",I1:I3)", L"40"},
        {L"=DMIN(A1:D7,\"Age\",I1:I3)", L"25"},
        {L"=DPRODUCT(A1:D7,\"Age\",F1:F2)", L"31500"},
        {L"=DVAR(A1:D7,\"Age\",F1:F2)", L"8.33333333333333"},
        {L"=DVARP(A1:D7,\"Age\",F1:F2)", L"5.55555555555556"},
        {L"=DSTDEV(A1:D7,\"Age\",F1:F2)", L"2.88675134594813"},
        {L"=DSTDEVP(A1:D7,\"Age\",F1:F2)", L"2.35702260395516"},
        {L"=DSUM(A1:D7,\"Age\",Sheet2!A1:A2)", L"65"},
        {L"=DCOUNT(A1:D65536,,F1:F2)", L"3"},  // down to the last row: the empty records are no Oslo
        {L"=DCOUNT(A1:D65536,,M1:M2)", L"65535"},  // while an empty criteria row takes every one
    };
    RunCells(cases);
}

TEST_F(DatabaseFunctionsTest, FewOrNoNumbers)
{
    static const CellCase cases[] = {
        {L"=DMAX(A1:D7,\"Name\",F1:F2)", L"0"},
        {L"=DMIN(A1:D7,\"Name\",F1:F2)", L"0"},
        {L"=DSUM(A1:D7,\"Name\",F1:F2)", L"0"},
        {L"=DPRODUCT(A1:D7,\"Name\",F1:F2)", L"0"},
        {L"=DAVERAGE(A1:D7,\"Name\",F1:F2)", L"#DIV/0!"},
        {L"=DVAR(A1:D7,\"Score\",F1:F2)", L"#DIV/0!"},
        {L"=DSTDEV(A1:D7,\"Score\",F1:F2)", L"#DIV/0!"},
        {L"=DVARP(A1:D7,\"Score\",F1:F2)", L"0"},
        {L"=DVARP(A1:D7,\"Name\",F1:F2)", L"#DIV/0!"},
        {L"=DSTDEVP(A1:D7,\"Score\",F1:F2)", L"0"},
        {L"=DCOUNT(A1:D7,,P1:P2)", L"0"},
    };
    RunCells(cases);
}

TEST_F(DatabaseFunctionsTest, SingleRecordOfDget)
{
    static const CellCase cases[] = {
        {L"=DGET(A1:D7,\"Name\",F1:F2)", L"#NUM!"},
        {L"=DGET(A1:D7,\"Name\",P1:P2)", L"#VALUE!"},
        {L"=DGET(A1:D7,\"Score\",N1:N2)", L"#DIV/0!"},  // the one record's error, as it is
        {L"=DGET(A1:D7,\"City\",O1:O2)", L"0"},  // an empty field cell: the formula's cell shows 0
        {L"=DGET(A1:D7,\"Score\",G1:H2)", L"40"},
    };
    RunCells(cases);
}

TEST_F(DatabaseFunctionsTest, ErrorsInTheFieldColumn)
{
    static const CellCase cases[] = {
        {L"=DSUM(A1:D7,\"Score\",Q1:Q2)", L"#DIV/0!"},
        {L"=DCOUNT(A1:D7,\"Score\",Q1:Q2)", L"#DIV/0!"},
        {L"=DCOUNTA(A1:D7,\"Score\",Q1:Q2)", L"#DIV/0!"},
        {L"=DCOUNT(A1:D7,,Q1:Q2)", L"4"},  // without a field no field cell is read
        {L"=DMAX(A1:D7,\"Score\",M1:M2)", L"#DIV/0!"},
    };
    RunCells(cases);
}

TEST_F(DatabaseFunctionsTest, FieldArguments)
{
    static const CellCase cases[] = {
        {L"=DSUM(A1:D7,2.9,F1:F2)", L"95"},
        {L"=DSUM(A1:D7,\"age\",F1:F2)", L"95"},
        {L"=DSUM(A1:D7,B1,F1:F2)", L"95"},  // a cell holding the header
        {L"=DGET(A1:D7,TRUE,G1:H2)", L"'Dan'"},
        {L"=DGET(A1:D7,FALSE,G1:H2)", L"#VALUE!"},
        {L"=DSUM(A1:D7,0,F1:F2)", L"#VALUE!"},
        {L"=DSUM(A1:D7,-1,F1:F2)", L"#VALUE!"},
        {L"=DSUM(A1:D7,5,F1:F2)", L"#VALUE!"},
        {L"=DSUM(A1:D7,1E+100,F1:F2)", L"#VALUE!"},
        {L"=DSUM(A1:D7,\"Height\",F1:F2)", L"#VALUE!"},
        {L"=DSUM(A1:D7,#N/A,F1:F2)", L"#VALUE!"},  // the field's own error is not passed on
        {L"=DSUM(A1:D7,B20,F1:F2)", L"#VALUE!"},
        {L"=DCOUNT(A1:D7,B20,F1:F2)", L"3"},  // an empty field counts records
    };
    RunCells(cases);
}

TEST_F(DatabaseFunctionsTest, RangesThatCannotBeAsked)
{
    static const CellCase cases[] = {
        {L"=DSUM(A1:D7,\"Age\",L1)", L"#VALUE!"},  // criteria of a header alone
        {L"=DCOUNT(A1:D7,,L1)", L"#VALUE!"},
        {L"=DSUM(A1:D1,\"Age\",F1:F2)", L"#VALUE!"},  // a database without records
        {L"=DSUM((A1:D7,A1:D7),\"Age\",F1:F2)", L"#VALUE!"},
        {L"=DSUM(A1:D7,\"Age\",(F1:F2,F1:F2))", L"#VALUE!"},
    };
    RunCells(cases);
}

TEST_F(DatabaseFunctionsTest, VariancesOfLargeNumbersKeepTheirPrecision)
{
    // n x (sum of squares) - (sum)^2 cancels to noise for numbers this large.
    EnterRows(0, 18, {{L"Value", L"Value"}, {L"1000000000001"}, {L"1000000000002"}, {L"1000000000003"}});
    static const CellCase cases[] = {
        {L"=DVAR(S1:S4,1,T1:T2)", L"1"},
        {L"=DVARP(S1:S4,1,T1:T2)", L"0.666666666666667"},
        {L"=DSTDEV(S1:S4,1,T1:T2)", L"1"},
    };
    RunCells(cases);
}

TEST_F(DatabaseFunctionsTest, RunningOutOfMemory)
{
    static const CellCase cases[] = {
        {L"=DSUM(A1:D7,\"Age\",J1:K3)", L"135"},
        {L"=DVAR(A1:D7,\"Age\",F1:F2)", L"8.33333333333333"},
        {L"=DGET(A1:D7,\"Name\",G1:H2)", L"'Dan'"},
        {L"=DCOUNTA(A1:D7,,I1:I3)", L"5"},
        {L"=DSUM(A1:D7,\"Score\",Q1:Q2)", L"#DIV/0!"},  // numbers were gathered before the error
    };
    ExpectOutOfMemoryHandled(cases, OOM_GIVES_ANY_VALUE);
}

}  // namespace
