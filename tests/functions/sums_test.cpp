// Sums, products and subtotals evaluated in cells of a small sheet: what each
// collects from references, the conditional sums, the sums over arrays of
// different shapes, and subtotals beside other subtotals and filtered rows.
#include "tests/common/cell_support.h"

namespace {

class SumsTest : public FormulaTest {
protected:
    GridBody* Grid() { return &CurrentWorkbook()->sheets[SHEET1]->grid; }
};

TEST_F(SumsTest, CollectingSumsAndProducts)
{
    // A1:A5: a number, a text number, a logical, a number, an empty cell;
    // B1:B2 words; C1 an error.
    EnterRows(0, 0, {{L"1", L"x", L"=1/0"}, {L"=\"2\"", L"y"}, {L"TRUE"}, {L"4"}});
    static const CellCase cases[] = {
        {L"=SUM(A1:A5)", L"5"},  // the text and the logical are passed over
        {L"=SUMSQ(A1:A5)", L"22"},  // while SUMSQ converts them: 1 + 4 + 1 + 16
        {L"=PRODUCT(A1:A5)", L"4"},
        {L"=SUM(1,\"2\",TRUE)", L"4"},  // values given directly are converted
        {L"=SUM(B1:B2)", L"0"},
        {L"=PRODUCT(B1:B2)", L"0"},  // no numbers: 0, not 1
        {L"=SUMSQ(B5:B9)", L"0"},
        {L"=SUM({1,2;3,4})", L"10"},
        {L"=SUMSQ({1,\"2\",TRUE})", L"6"},
        {L"=SUM(A1:A5,C1)", L"#DIV/0!"},
        {L"=PRODUCT(C1,A1)", L"#DIV/0!"},
        {L"=SUMSQ(A1:A5,C1)", L"#DIV/0!"},
        {L"=SUM(1E+308,1E+308)", L"#NUM!"},
        {L"=MULTINOMIAL(2,3,4)", L"1260"},
        {L"=MULTINOMIAL(2.9,1)", L"3"},
        {L"=MULTINOMIAL(0)", L"1"},
        {L"=MULTINOMIAL(170,1)", L"171"},  // although 171! itself is beyond a double
        {L"=MULTINOMIAL(100,100)", L"9.05485146561033e+58"},
        {L"=MULTINOMIAL(600,600)", L"#NUM!"},
        {L"=MULTINOMIAL(-1,2)", L"#NUM!"},
        {L"=MULTINOMIAL(1E+10)", L"#NUM!"},
        {L"=MULTINOMIAL(A1:A5)", L"5"},  // 1 and 4: 5! / (1! 4!)
        {L"=SERIESSUM(2,0,1,{1,1,1})", L"7"},
        {L"=SERIESSUM(2,1,2,{1,2,3})", L"114"},
        {L"=SERIESSUM(3,1,1,A1:A4)", L"372"},  // 1x3 + 2x9 + 1x27 + 4x81
        {L"=SERIESSUM(0,-1,1,{1})", L"#NUM!"},
        {L"=SERIESSUM(2,0,1,C1)", L"#DIV/0!"},
    };
    RunCells(cases);
}

TEST_F(SumsTest, ConditionalSumsAndCounts)
{
    // A1:A10 the numbers 1 to 10, B1:B14 the tens 10 to 140; C1:C3 a text
    // number, the same number and a word.
    for (int row = 0; row < 14; row++) {
        std::wstring ten = std::to_wstring(10 * (row + 1)), one = std::to_wstring(row + 1);
        if (row < 10) EnterCell(SHEET1, row, 0, one.c_str());
        EnterCell(SHEET1, row, 1, ten.c_str());
    }
    EnterRows(0, 2, {{L"=\"2\""}, {L"2"}, {L"abc"}});
    EnterCell(SHEET2, 0, 0, L"5");
    EnterCell(SHEET2, 19, 0, L"7");
    static const CellCase cases[] = {
        {L"=SUMIF(A1:A10,\">8\")", L"19"},
        {L"=SUMIF(A1:A10,\">8\",B1:B10)", L"190"},
        {L"=SUMIF(A1:A10,\">8\",B5)", L"270"},  // B13 and B14, beyond the sum range's one cell
        {L"=SUMIF(A1:B2,\">15\")", L"20"},
        {L"=SUMIF(C1:C3,\"2\")", L"2"},  // the text 2 matches but is no number to add
        {L"=SUMIF(C1:C3,2)", L"2"},  // even when the matcher converted it
        {L"=SUMIF(C1:C3,2,B1:B3)", L"30"},
        {L"=SUMIF(C1:C3,\"a*\",B1:B3)", L"30"},
        {L"=SUMIF(A1:A10,\"<0\")", L"0"},
        // Empty cells below the used rows still pair with the numbers of a
        // sum range that starts higher or stands on a longer sheet.
        {L"=SUMIF(A101:A200,\"\",B1)", L"1050"},
        {L"=SUMIF(A11:A30,\"\",Sheet2!A1:A20)", L"12"},
        {L"=COUNTIF(A1:A10,\">5\")", L"5"},
        {L"=COUNTIF(A1:B14,\">=10\")", L"15"},
        {L"=COUNTIF(A1:A65536,\"\")", L"65526"},  // the positions without a cell, down to the last row
        {L"=COUNTIF(A1:A65536,\"<>\")", L"10"},
        {L"=COUNTIF(A1:B65536,\"=\")", L"131048"},
        {L"=COUNTIF(Sheet2!A1:A65536,5)", L"1"},
        {L"=COUNTIF((A1:A2,B1:B2),1)", L"#VALUE!"},
        {L"=SUMIF((A1:A2,B1:B2),1)", L"#VALUE!"},
        {L"=SUMIF(A1:A2,1,(B1,B2))", L"#VALUE!"},
    };
    RunCells(cases);
}

TEST_F(SumsTest, SumRangesReachingPastTheSheet)
{
    EnterRows(0, 0, {{L"1", L"10"}, {L"2", L"20"}});
    EnterCell(SHEET1, 1, 255, L"7");
    EnterCell(SHEET1, 65535, 0, L"5");
    static const CellCase cases[] = {
        // A1 pairs with IV1 (empty) and A2 with IV2; B1 and B2 pair with no cell.
        {L"=SUMIF(A1:B2,\">0\",IV1)", L"7"},
        // A1 pairs with A65536; A2 with no cell.
        {L"=SUMIF(A1:A2,\">0\",A65536)", L"5"},
    };
    RunCells(cases);
}

TEST_F(SumsTest, SumsOverArrays)
{
    // D1:D3 1, 2, 3; E1:E3 4, a word, 6; F1 #N/A and G1 #DIV/0!.
    EnterRows(0, 3, {{L"1", L"4", L"=NA()", L"=1/0"}, {L"2", L"x"}, {L"3", L"6"}});
    static const CellCase cases[] = {
        {L"=SUMPRODUCT(D1:D3,E1:E3)", L"22"},  // the word's row counts 0
        {L"=SUMPRODUCT(D1:D3,E1:E3,D1:D3)", L"58"},
        {L"=SUMPRODUCT(D1:D3)", L"6"},
        {L"=SUMPRODUCT({1,2},{3,4})", L"11"},
        {L"=SUMPRODUCT(3,4)", L"12"},
        {L"=SUMPRODUCT(D1:D3,D1:F1)", L"#VALUE!"},
        {L"=SUMPRODUCT({1;2},{3,4})", L"#VALUE!"},
        {L"=SUMPRODUCT(D1:D2,F1:G1)", L"#VALUE!"},
        {L"=SUMPRODUCT(D1:G1)", L"#N/A"},
        {L"=SUMPRODUCT((D1:D3,E1:E3))", L"#VALUE!"},
        {L"=SUMX2MY2({2,3,9},{6,5,11})", L"-88"},
        {L"=SUMX2PY2({1,2},{3,5})", L"39"},
        {L"=SUMXMY2({1,2},{3,5})", L"13"},
        // Four elements each, paired in row-major order: (1,1) (2,4) (3,2) and
        // an empty cell with the word, which is passed over.
        {L"=SUMX2MY2(D1:D4,D1:E2)", L"-7"},
        {L"=SUMX2PY2(D1:D3,E1:E4)", L"#N/A"},
        {L"=SUMXMY2(D1:D2,E1:E2)", L"9"},  // (2, x) is passed over
        {L"=SUMXMY2(F1,G1)", L"#N/A"},  // both errors: the first array's
        {L"=SUMXMY2(G1,F1)", L"#DIV/0!"},
        {L"=SUMX2MY2(D1:D2,{1,#NUM!})", L"#NUM!"},
        {L"=SUMX2MY2((D1:D2,E1:E2),D1:D4)", L"#VALUE!"},
    };
    RunCells(cases);
}

TEST_F(SumsTest, SubtotalsSkipSubtotalsAndFilteredRows)
{
    // H1:H10: 1, 2, a subtotal, 4, a word, 6 (its row hidden), TRUE, an
    // empty cell, 9, a subtotal in lower case.
    EnterRows(0, 7, {{L"1"}, {L"2"}, {L"=SUBTOTAL(9,H1:H2)"}, {L"4"}, {L"x"}, {L"6"}, {L"TRUE"}, {nullptr},
                     {L"9"}, {L"=subtotal(1,H1:H2)"}});
    EnterCell(SHEET1, 0, 8, L"=1/0");
    EnterRows(0, 10, {{L"1000000000001"}, {L"1000000000002"}, {L"1000000000003"}});
    ASSERT_EQ(1, PutRowInfo(&Grid()->rows, 5, ROW_HIDDEN, 255));
    static const CellCase byHand[] = {
        // Rows hidden by hand take part.
        {L"=SUBTOTAL(9,H1:H10)", L"22"},
        {L"=SUBTOTAL(3,H1:H10)", L"7"},
        {L"=SUBTOTAL(1,H1:H10)", L"4.4"},
        {L"=SUBTOTAL(2,H1:H10)", L"5"},
        {L"=SUBTOTAL(4,H1:H10)", L"9"},
        {L"=SUBTOTAL(5,H1:H10)", L"1"},
        {L"=SUBTOTAL(6,H1:H10)", L"432"},
        {L"=SUBTOTAL(7,H1:H10)", L"3.20936130717624"},
        {L"=SUBTOTAL(8,H1:H10)", L"2.87054001888146"},
        {L"=SUBTOTAL(10,H1:H10)", L"10.3"},
        {L"=SUBTOTAL(11,H1:H10)", L"8.24"},
        {L"=SUBTOTAL(9.9,H1:H2)", L"3"},
        {L"=SUBTOTAL(9,H1:H2,H4)", L"7"},
        {L"=SUBTOTAL(3,(H1:H2,H4:H5))", L"4"},
        {L"=SUBTOTAL(9,H1:H10,I1)", L"#DIV/0!"},
        {L"=SUBTOTAL(3,I1)", L"1"},
        {L"=SUBTOTAL(7,H1)", L"#DIV/0!"},
        {L"=SUBTOTAL(8,J1:J5)", L"#DIV/0!"},
        {L"=SUBTOTAL(1,J1:J5)", L"#DIV/0!"},
        {L"=SUBTOTAL(4,J1:J5)", L"0"},
        {L"=SUBTOTAL(6,J1:J5)", L"0"},
        {L"=SUBTOTAL(12,H1)", L"#VALUE!"},
        {L"=SUBTOTAL(0,H1)", L"#VALUE!"},
        {L"=SUBTOTAL(-1E+10,H1)", L"#VALUE!"},
        // n x (sum of squares) - (sum)^2 cancels to noise for numbers this large.
        {L"=SUBTOTAL(10,K1:K3)", L"1"},
        {L"=SUBTOTAL(8,K1:K3)", L"0.816496580927726"},
    };
    RunCells(byHand);

    Grid()->filterFlags = 2;  // filtered in place: the hidden row is one the filter hides
    static const CellCase filtered[] = {
        {L"=SUBTOTAL(9,H1:H10)", L"16"},
        {L"=SUBTOTAL(3,H1:H10)", L"6"},
        {L"=SUBTOTAL(2,H1:H10)", L"4"},
        {L"=SUM(H1:H10)", L"26.5"},  // other sums see every row and every subtotal
    };
    RunCells(filtered);
}

TEST_F(SumsTest, RunningOutOfMemoryGivesNotAvailable)
{
    EnterRows(0, 3, {{L"1", L"4"}, {L"2", L"x"}, {L"3", L"6"}});
    static const CellCase cases[] = {
        {L"=SUMPRODUCT(D1:D3,E1:E3)", L"22"},
        {L"=SUMX2PY2(D1:D3,E1:E3)", L"62"},
        {L"=SUMSQ(D1:D3)", L"14"},
        {L"=SUBTOTAL(9,D1:E3)", L"16"},
    };
    ExpectOutOfMemoryHandled(cases, OOM_GIVES_NOT_AVAILABLE);
}

}  // namespace
