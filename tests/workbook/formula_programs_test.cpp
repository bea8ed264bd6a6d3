// Formula programs kept beside the text: a cell computed from its program
// gives what a cell computed from its text alone gives (value, circularity),
// for every kind of operand, for random expressions, and after the text, the
// regional separators or the names changed under it.
#include "tests/workbook/block_test_support.h"
#include "workbook/cell_blocks.h"

#include <algorithm>
#include <functional>
#include <vector>
#include <random>

namespace {

class FormulaProgramTest : public BlockTest {
protected:
    void SetUp() override
    {
        BlockTest::SetUp();
        PutOperands();
    }

    // Column A holds one operand of each kind; A2 has no cell.
    void PutOperands()
    {
        Put(SHEET1, L"A1", L"5");
        Put(SHEET1, L"A3", L"word");
        Put(SHEET1, L"A4", L"TRUE");
        Put(SHEET1, L"A5", L"#DIV/0!");
        Put(SHEET1, L"A6", L"'12");
        Put(SHEET1, L"A7", L"1E+300");
        Put(SHEET1, L"A8", L"0");
        Put(SHEET1, L"A9", L"-2.5");
    }

    // Enters the text in a cell, with "@" standing for the cell's own address.
    Cell* EnterFormula(int row, int column, std::wstring text, int textOnly)
    {
        std::wstring self = DescribeCellPosition(row, column);
        for (size_t at; (at = text.find(L'@')) != std::wstring::npos;) text.replace(at, 1, self);
        WCHAR* copy = NULL;
        EXPECT_EQ(1, DupString(&copy, text.c_str()));
        EXPECT_EQ(1, SetCellText(SHEET1, row, column, copy, 15, CELL_KEEP_DEPENDENTS, CELL_NO_AUTOFIT));
        SheetRange at = {SHEET1, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
        Cell* cell = FindCellAt(&at);
        if (textOnly) {
            DropFormulaProgram(cell);
            cell->programState = PROGRAM_REFUSED;
        }
        return cell;
    }

    // The value of a cell computed again (twice, so a self-reading cell moves
    // on) and whether a circular reference was met.
    static std::wstring Recompute(Cell* cell)
    {
        Workbook* book = CurrentWorkbook();
        book->circularMet = 0;
        for (int i = 0; i < 2; i++) {
            cell->state = CS_DIRTY;
            EvaluateCell(SHEET1, cell);
        }
        return DescribeValue(cell->value) + (book->circularMet ? L" circular" : L"");
    }

    // The cells a formula of references, numbers, texts and operators reads, each
    // once, in the order its text names them, as "row,column" pairs.
    static std::vector<std::pair<int, int>> NamedCells(const WCHAR* text)
    {
        std::vector<std::pair<int, int>> cells;
        for (int i = 0; text[i];) {
            if (text[i] == L'"') {  // a text constant names no cell
                for (i++; text[i] && text[i] != L'"'; i++) {
                }
                if (text[i]) i++;
                continue;
            }
            WCHAR before = i ? text[i - 1] : L' ';
            if (iswalnum(before) || before == L'.' || !(iswalpha(text[i]) || text[i] == L'$')) {
                i++;
                continue;
            }
            int column = 0, row = 0;
            if (text[i] == L'$') i++;
            while (iswalpha(text[i])) column = column * 26 + (towupper(text[i++]) - L'A' + 1);
            if (text[i] == L'$') i++;
            while (iswdigit(text[i])) row = row * 10 + (text[i++] - L'0');
            std::pair<int, int> cell = {row - 1, column - 1};
            if (std::find(cells.begin(), cells.end(), cell) == cells.end()) cells.push_back(cell);
        }
        return cells;
    }

    // A cell computed from a program reads exactly the cells its text names,
    // on its own sheet: its precedents are those, in that order.
    static void ExpectProgramPrecedents(const Cell* cell)
    {
        if (!ProgramListsCells(cell)) return;
        std::vector<std::pair<int, int>> found;
        for (int i = 0; i < cell->precedentCount; i++) {
            const SheetRange& p = cell->precedents[i];
            EXPECT_EQ(SHEET1, p.sheet);
            EXPECT_EQ(p.range.firstRow, p.range.lastRow);
            EXPECT_EQ(p.range.firstColumn, p.range.lastColumn);
            found.push_back({p.range.firstRow, p.range.firstColumn});
        }
        EXPECT_EQ(NamedCells(cell->inputText), found);
        EXPECT_EQ(VK_NONE, cell->volatility);
    }

    // The formula computed in C (from a program when one is kept) and in D
    // (from the text only) of the same row; the two descriptions.
    std::pair<std::wstring, std::wstring> Both(int row, const std::wstring& text, Cell** programCell = NULL)
    {
        Cell* fast = EnterFormula(row, 2, text, 0);
        Cell* slow = EnterFormula(row, 3, text, 1);
        ExpectProgramPrecedents(fast);
        if (programCell) *programCell = fast;
        std::wstring a = Recompute(fast);
        std::wstring b = Recompute(slow);
        return {a, b};
    }
};

}  // namespace

TEST_F(FormulaProgramTest, ProgramsGiveWhatTheTextGivesForEveryOperand)
{
    static const struct {
        const wchar_t* text;
        int kept;   // 1 when the formula runs from a code of cell references
    } cases[] = {
        {L"=A1+1", 1},
        {L"=A1-A2", 1},         // a position without a cell
        {L"=A2", 1},
        {L"=A3", 1},            // a text read as it stands
        {L"=A3+1", 1},          // a text in arithmetic is left to the text evaluator
        {L"=A4*2", 1},
        {L"=A5+1", 1},
        {L"=1+A5", 1},
        {L"=A5+A3", 1},
        {L"=A6*2", 1},
        {L"=A7*A7", 1},         // overflow
        {L"=A1/A8", 1},
        {L"=A1/0", 1},
        {L"=A9^0.5", 1},        // not a number
        {L"=-A1^2", 1},
        {L"=--A1", 1},
        {L"=-2^2", 1},
        {L"=2^-2^2", 1},
        {L"=1+2*3-4/2", 1},
        {L"=(1+2)*3", 1},
        {L"=((A1))*(A9-A1)", 1},
        {L"=.5+A1", 1},
        {L"=1.5E+3*A1", 1},
        {L"=1E-2", 1},
        {L"=-0", 1},
        {L"=0*-1", 1},
        {L"=a1+$A$1+A$1", 1},
        {L"=A1 +1", 1},         // blanks the reference takes in before an operator
        {L"=@+1", 1},           // reads itself: the old value, and circular
        {L"=A1+@", 1},
        {L"=A1%", 0},
        {L"=A1+ 1", 0},
        {L"=A1&A1", 1},
        {L"=A3&\"x\"", 1},
        {L"=\"a\"&\"b\"&A2", 1},
        {L"=A5&\"x\"", 1},     // an error joins to the error
        {L"=A4&A6&A7", 1},      // a logical, a text and a large number as texts
        {L"=A1+1&\"x\"", 1},    // & binds less tightly than +
        {L"=\"x\"&A9*2", 1},
        {L"=-A1&A8", 1},
        {L"=(\"a\"&\"b\")+1", 1},  // a joined text in arithmetic is left to the text evaluator
        {L"=\"\"", 1},
        {L"=\"a\"\"b\"", 0},
        {L"=\"a\" &A1", 0},
        {L"=\"abc", 0},
        {L"=SUM(A1)", 0},
        {L"=Sheet2!A1+1", 0},
        {L"=A1:A2", 0},
        {L"=A1>0", 0},
        {L"=+A1", 0},
        {L"=1E999", 0},
        {L"=Twice", 0},
        {L"=TRUE+1", 0},
    };
    AddName(L"Twice", L"=A1*2");
    int row = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Cell* fast = NULL;
        auto results = Both(row++, c.text, &fast);
        EXPECT_EQ(results.second, results.first);
        EXPECT_EQ(c.kept, ProgramListsCells(fast));
    }
}

TEST_F(FormulaProgramTest, RandomExpressionsGiveWhatTheTextGives)
{
    std::mt19937 random(7);
    auto pick = [&](int n) { return (int)(random() % (unsigned)n); };
    static const wchar_t* const operands[] = {L"A1", L"A2", L"A4", L"A5", L"A8", L"A9", L"$A$1", L"2", L"0.5",
                                              L"3E+2", L"-1", L"0", L"A3", L"A6", L"\"t\"", L"\"\""};
    static const wchar_t* const operators[] = {L"+", L"-", L"*", L"/", L"^", L"&"};
    std::function<std::wstring(int)> expression = [&](int depth) -> std::wstring {
        std::wstring text;
        int terms = 1 + pick(4);
        for (int t = 0; t < terms; t++) {
            if (t) text += operators[pick(6)];
            if (pick(6) == 0) text += L"-";
            if (depth < 3 && pick(4) == 0) text += L"(" + expression(depth + 1) + L")";
            else text += operands[pick(16)];
        }
        return text;
    };
    for (int i = 0; i < 400; i++) {
        std::wstring text = L"=" + expression(0);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        auto results = Both(20 + i % 100, text);
        EXPECT_EQ(results.second, results.first);
        if (HasFailure()) break;
    }
}

TEST_F(FormulaProgramTest, AProgramFollowsItsTextTheSeparatorsAndTheNames)
{
    // A text changed in place, without the cell being entered again.
    Cell* cell = EnterFormula(30, 2, L"=A1+1", 0);
    EXPECT_EQ(L"6", Recompute(cell));
    WCHAR* other = NULL;
    ASSERT_EQ(1, DupString(&other, L"=A1*3"));
    FreeAndNull(&cell->inputText);
    cell->inputText = other;
    EXPECT_EQ(L"15", Recompute(cell));

    // The separators it was read with.
    SetTestLocale(TEST_LOCALE_COMMA);
    Cell* comma = EnterFormula(31, 2, L"=1,5*A1", 0);
    EXPECT_EQ(PROGRAM_KEPT, comma->programState);
    EXPECT_EQ(L"7.5", Recompute(comma));
    SetTestLocale(TEST_LOCALE_POINT);
    Cell* plain = EnterFormula(31, 3, L"=1,5*A1", 1);
    EXPECT_EQ(Recompute(plain), Recompute(comma));
    Cell* point = EnterFormula(33, 2, L"=0.5*A1", 0);
    EXPECT_EQ(PROGRAM_KEPT, point->programState);
    LocaleSettings.decimalSeparator[0] = L',';  // the decimal separator alone
    Cell* pointText = EnterFormula(33, 3, L"=0.5*A1", 1);
    EXPECT_EQ(Recompute(pointText), Recompute(point));
    SetTestLocale(TEST_LOCALE_POINT);

    // A name that takes the place of what was read as a reference.
    Cell* named = EnterFormula(32, 2, L"=AB1+1", 0);
    EXPECT_EQ(PROGRAM_KEPT, named->programState);
    AddName(L"AB1", L"=100");
    Cell* fresh = EnterFormula(32, 3, L"=AB1+1", 1);
    EXPECT_EQ(Recompute(fresh), Recompute(named));
}
