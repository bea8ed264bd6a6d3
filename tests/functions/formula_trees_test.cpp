// Formulas compiled into trees against the same formulas computed from their
// text: one cell of each pair keeps its compiled form, the other is made to
// read its text, and both must give the same value to the bit and meet the
// same cycles, for each kind of construct, for random formulas with calls,
// and after the names, the sheets or the separators changed under a tree.
#include "tests/common/cell_support.h"
#include "functions/functions.h"

#include <functional>
#include <random>
#include <string>

namespace {

class FormulaTreeTest : public FormulaTest {
protected:
    void SetUp() override
    {
        FormulaTest::SetUp();
        EnterRows(0, 0, {{L"5", L"x", L"10", L"apple"},
                         {L"", L"TRUE", L"20", L"pear"},
                         {L"-2.5", L"#DIV/0!", L"30", L"fig"},
                         {L"'12", L"0", L"40", L"plum"},
                         {L"1E+300", L"", L"50", L"kiwi"}});
        Put(SHEET2, L"A1", L"7");
        Put(SHEET2, L"A2", L"8");
        Put(MY_SHEET, L"A1", L"100");
        AddName(L"Rate", L"=0.25");
        AddName(L"Rate", L"=0.5", SHEET2 + 1);
        AddName(L"Twice", L"=A1*2");
        AddName(L"Column3", L"=$C$1:$C$5");
        AddName(L"Lots", L"=Twice+Twice+Twice");
        AddName(L"Loop", L"=Loop+1");
    }

    // Enters the formula at the address, "@" standing for the address itself;
    // with `textOnly` the cell then reads its text at every computation.
    Cell* Enter(const wchar_t* address, std::wstring text, int textOnly)
    {
        for (size_t at; (at = text.find(L'@')) != std::wstring::npos;) text.replace(at, 1, address);
        Put(SHEET1, address, text.c_str());
        Cell* cell = CellAt(SHEET1, address);
        if (textOnly) {
            DropFormulaProgram(cell);
            cell->programState = PROGRAM_REFUSED;
        }
        return cell;
    }

    // The cell computed again twice from the value 3 (a cell that reads
    // itself moves on) with the same random numbers each time; a copy of its
    // value, and whether a cycle was met.
    static std::pair<CellValue, int> Recompute(Cell* cell)
    {
        Workbook* book = CurrentWorkbook();
        book->circularMet = 0;
        FreeCellValue(&cell->value);
        cell->value = NumberValue(3);
        SeedRandomGenerator(11);
        for (int i = 0; i < 2; i++) {
            cell->state = CS_DIRTY;
            EvaluateCell(SHEET1, cell);
        }
        CellValue copy = {};
        CopyCellValue(&cell->value, &copy);
        return {copy, book->circularMet};
    }

    static std::wstring RecomputedText(Cell* cell)
    {
        auto result = Recompute(cell);
        std::wstring text = DescribeValue(result.first);
        FreeCellValue(&result.first);
        return text;
    }

    // The formula entered in the cell and computed from its compiled form
    // (compiled when computed a second time), then entered again and computed
    // from its text; fails unless both give the same. Whether the first was compiled.
    int ExpectSameAsText(const std::wstring& text, const wchar_t* address = L"H1")
    {
        Cell* compiled = Enter(address, text, 0);
        auto fromTree = Recompute(compiled);
        int kept = compiled->programState == PROGRAM_KEPT;
        auto fromText = Recompute(Enter(address, text, 1));
        EXPECT_TRUE(ValuesIdentical(fromText.first, fromTree.first))
            << "compiled " << testing::PrintToString(DescribeValue(fromTree.first)) << ", text "
            << testing::PrintToString(DescribeValue(fromText.first));
        EXPECT_EQ(fromText.second, fromTree.second) << "cycle met";
        FreeCellValue(&fromTree.first);
        FreeCellValue(&fromText.first);
        return kept;
    }
};

}  // namespace

TEST_F(FormulaTreeTest, EveryConstructGivesWhatItsTextGives)
{
    static const struct {
        const wchar_t* text;
        int compiled;   // 0 when the text evaluator keeps the formula
    } cases[] = {
        // Calls by catalogue row, their letters and their gates.
        {L"=SUM(A1:A5)", 1},
        {L"=SUM(A1:A5,C1:C5,-1,\"3\")", 1},
        {L"=sum(A1,,2)", 1},
        {L"=AVERAGE(C1:C5)+MAX(C1:C5)*MIN(A1:A5)", 1},
        {L"=IF(A1>3,\"big\",\"small\")", 1},
        {L"=IF(TRUE,1,1/0)", 1},
        {L"=IF(#N/A,1,2)", 1},
        {L"=IF(TRUE)", 1},
        {L"=BEEP()", 1},
        {L"=ISERROR(1/0)", 1},
        {L"=VLOOKUP(30,C1:D5,2,FALSE)", 1},
        {L"=VLOOKUP(\"nope\",C1:D5,2,FALSE)", 1},
        {L"=MATCH(\"fig\",D1:D5,0)", 1},
        {L"=INDEX(C1:D5,2,2)", 1},
        {L"=COUNTIF(C1:C5,\">20\")+SUMIF(C1:C5,\"<40\")", 1},
        {L"=CONCATENATE(D1,\"-\",A1,B2)", 1},
        {L"=LEN(D1&D2)", 1},
        {L"=ABS({-1,2,-3})", 1},
        {L"=SUMPRODUCT(C1:C3,{1;2;3})", 1},
        {L"=CHOOSE(2,A1,B1,C1)", 1},
        {L"=ROW()+COLUMN()", 1},
        {L"=TRUE+#N/A", 1},
        {L"=NA()", 1},
        {L"=RAND()+RAND()*2", 1},
        {L"=INDIRECT(\"C\"&2)*2", 1},
        {L"=OFFSET(C1,2,0)", 1},
        // Operators, signs and operands as the evaluator reads them.
        {L"=2^3^2", 1},
        {L"=-2^2", 1},
        {L"=1--1", 1},
        {L"=+\"abc\"", 1},
        {L"=+A1:A2", 1},
        {L"=10%3", 1},
        {L"=50%%", 1},
        {L"=1-2%-3", 1},
        {L"=5%*2", 1},
        {L"=1/3*3=1", 1},
        {L"=\"abc\"=\"ABC\"", 1},
        {L"=A2<=TRUE", 1},
        {L"=\"\">A2", 1},
        {L"=A1&B1&A3&B2", 1},
        {L"=\"abc", 1},
        {L"=foo+1", 1},
        {L"=A1 B1:C5", 1},
        {L"=SUM(A1:C2 B1:D5)", 1},
        {L"=A1:B2 C4:C5", 1},
        {L"=SUM((A1,C1:C3))", 1},
        {L"=(A1,Sheet2!A1)", 1},
        {L"=SUM((A1,Sheet2!A1))", 1},
        {L"=(A1:B2):C3", 1},
        {L"={1,2;3,4}", 1},
        {L"={1,\"a\",TRUE}&\"!\"", 1},
        {L"=0.3*3", 1},
        {L"=1E999", 1},
        {L"=A5*A5", 1},
        // Other sheets, ranges of sheets and names.
        {L"=Sheet2!A1+Sheet2!A2", 1},
        {L"='My Sheet'!A1/4", 1},
        {L"=SUM(Sheet1:'My Sheet'!A1)", 1},
        {L"=SUM(Sheet2:Sheet1!A1:A2)", 1},
        {L"=Sheet1:Sheet2!A1", 1},
        {L"=Sheet9!A1", 1},
        {L"=Rate*4", 1},
        {L"=Sheet2!Rate*4", 1},
        {L"=Twice+Twice", 1},
        {L"=SUM(Column3)", 1},
        {L"=Lots", 1},
        {L"=Loop", 1},
        // Cycles.
        {L"=@+1", 1},
        {L"=@&\"\"", 1},
        {L"=SUM(A1,@)*2", 1},
        // Left to the text evaluator: the active sheet read at each computation.
        {L"=!A1+1", 0},
        {L"=SUM(A1,!C1)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text);
        EXPECT_EQ(c.compiled, ExpectSameAsText(c.text));
    }
}

TEST_F(FormulaTreeTest, ArrayFormulasAndCellsReadOnDemandGiveWhatTheTextGives)
{
    // Each cell of an array-formula range takes its element, compiled or not.
    EnterArrayFormula(L"F1", L"F3", L"=C1:C3*{1;2;3}+A1");
    EnterArrayFormula(L"G1", L"G3", L"=ABS({-1;2;-3})");
    for (const wchar_t* address : {L"F1", L"F2", L"F3", L"G1", L"G2", L"G3"}) {
        SCOPED_TRACE(testing::Message() << address);
        Cell* cell = CellAt(SHEET1, address);
        ASSERT_NE(nullptr, cell);
        cell->state = CS_DIRTY;
        std::wstring compiled = ValueAt(SHEET1, address);
        EXPECT_EQ(PROGRAM_KEPT, cell->programState);
        DropFormulaProgram(cell);
        cell->programState = PROGRAM_REFUSED;
        cell->state = CS_DIRTY;
        EXPECT_EQ(ValueAt(SHEET1, address), compiled);
    }
    // A cell that INDIRECT reaches is computed when it is read, in either form.
    Put(SHEET1, L"E1", L"=C1*3");
    CellAt(SHEET1, L"E1")->state = CS_DIRTY;
    ExpectSameAsText(L"=INDIRECT(\"E1\")+1");
}

TEST_F(FormulaTreeTest, RandomFormulasWithCallsGiveWhatTheTextGives)
{
    std::mt19937 random(23);
    auto pick = [&](int n) { return (int)(random() % (unsigned)n); };
    static const wchar_t* const operands[] = {
        L"A1", L"A2", L"A3", L"A4", L"A5", L"B1", L"B2", L"B3", L"C2", L"D3", L"$C$1", L"A1:A5", L"C1:D5",
        L"B1:C3", L"Sheet2!A1", L"Sheet1:Sheet2!A1", L"Rate", L"Twice", L"Column3", L"2", L"0.5", L"-1", L"0",
        L"\"t\"", L"\"\"", L"\"30\"", L"TRUE", L"#N/A", L"{1,2;3,4}", L"{\"a\";\"b\"}", L"foo"};
    static const wchar_t* const operators[] = {L"+", L"-", L"*", L"/", L"^", L"&", L"=", L"<>", L"<", L">=", L" ",
                                               L":", L"%+"};
    static const struct {
        const wchar_t* name;
        int least, most;    // arguments
    } calls[] = {{L"SUM(", 1, 3},     {L"IF(", 2, 3},       {L"MAX(", 1, 3},      {L"ABS(", 1, 1},
                 {L"CONCATENATE(", 1, 3}, {L"LEN(", 1, 1}, {L"ISERROR(", 1, 1},  {L"AND(", 1, 3},
                 {L"CHOOSE(", 2, 3},  {L"ROUND(", 2, 2},    {L"COUNT(", 1, 3},    {L"INDEX(", 2, 3},
                 {L"VLOOKUP(", 3, 4}, {L"COUNTIF(", 2, 2},  {L"MID(", 3, 3},      {L"N(", 1, 1},
                 {L"AVERAGE(", 1, 3}, {L"SUMPRODUCT(", 1, 2}, {L"MATCH(", 2, 3},  {L"T(", 1, 1}};
    std::function<std::wstring(int)> expression = [&](int depth) -> std::wstring {
        std::wstring text;
        int terms = 1 + pick(3);
        for (int t = 0; t < terms; t++) {
            if (t) text += operators[pick(13)];
            if (pick(8) == 0) text += L"-";
            int kind = depth < 3 ? pick(5) : 0;
            if (kind == 1) {
                text += L"(" + expression(depth + 1) + L")";
            } else if (kind >= 2) {
                const auto& call = calls[pick(20)];
                text += call.name;
                int arguments = call.least + pick(call.most - call.least + 1);
                for (int a = 0; a < arguments; a++) text += (a ? L"," : L"") + expression(depth + 1);
                text += L")";
            } else {
                text += operands[pick(31)];
            }
        }
        return text;
    };
    int compared = 0;
    for (int i = 0; i < 1000; i++) {
        std::wstring text = L"=" + expression(0);
        // Only what the checker accepts reaches a cell as a formula.
        if (CheckExpression(SHEET1, text.c_str(), 0, (int)text.size(), EXPR_LIST_ENDS, NULL) != (int)text.size())
            continue;
        SCOPED_TRACE(testing::Message() << testing::PrintToString(text));
        ExpectSameAsText(text);
        compared++;
        if (HasFailure()) break;
    }
    // The generator must mostly make formulas, or this compares little.
    EXPECT_GT(compared, 500);
}

TEST_F(FormulaTreeTest, ATreeFollowsTheNamesTheSheetsAndTheSeparators)
{
    Cell* cell = Enter(L"H1", L"=Sheet2!A1+Later", 0);
    Cell* plain = Enter(L"H3", L"=Sheet2!A1+Later", 1);
    EXPECT_EQ(RecomputedText(plain), RecomputedText(cell));
    ASSERT_EQ(PROGRAM_KEPT, cell->programState);
    // A name defined later takes the place of the bare word.
    AddName(L"Later", L"=1000");
    EXPECT_EQ(L"1007", RecomputedText(cell));
    // A sheet inserted before Sheet2 moves it; the reference follows the sheet.
    ASSERT_EQ(1, InsertSheet(1, L"New", SK_WORKSHEET, SHEET_NO_UNDO));
    EXPECT_EQ(L"1007", RecomputedText(cell));
    // Read with other separators, the same text is another formula.
    SetTestLocale(TEST_LOCALE_COMMA);
    Cell* list = Enter(L"H2", L"=SUM(1;2)+0,5", 0);
    EXPECT_EQ(L"3.5", RecomputedText(list));
    EXPECT_EQ(PROGRAM_KEPT, list->programState);
    SetTestLocale(TEST_LOCALE_POINT);
    std::wstring fromProgram = RecomputedText(list);
    list->programState = PROGRAM_REFUSED;
    EXPECT_EQ(RecomputedText(list), fromProgram);
}
