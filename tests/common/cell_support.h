// Driving the code through cells and formulas: a workbook with the sheets the
// cases name under the point locale, cells named by addresses such as "B3",
// text entered as the formula bar enters it, cells placed with known values,
// defined names, values read as a cell reader gets them, formulas evaluated
// through the interpreter, and tables of formulas with what they give.
#pragma once

#include "tests/common/allocation_failures.h"
#include "tests/common/value_support.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include <initializer_list>
#include <string>
#include <vector>

// Appends a data-validation rule covering one range to the sheet body, as the
// validation dialog stores it (formulas relative to A1, a literal list joined
// by the list separator); the rule's index, or -1 when memory ran out.
struct ValidationSetup {
    int type = VTYPE_ANY_VALUE;
    int op = VO_BETWEEN;
    int errorStyle = VES_STOP;
    const wchar_t* formula1 = nullptr;
    const wchar_t* formula2 = nullptr;
    int literalList = 0;
    const wchar_t* inputText = nullptr;     // shown when the cell is selected; NULL none
    int noDropDown = 0;
};
inline int AddValidationRule(GridBody* grid, const CellRange& range, const ValidationSetup& setup)
{
    if (!ReallocOrComplain(&grid->validations, sizeof(ValidationEntry) * (size_t)(grid->validationCount + 1))) return -1;
    ValidationEntry* entry = &grid->validations[grid->validationCount];
    *entry = {};
    ValidationRule* rule = &entry->rule;
    rule->type = setup.type;
    rule->op = setup.op;
    rule->errorStyle = setup.errorStyle;
    rule->showError = 1;
    rule->literalList = setup.literalList;
    rule->noDropDown = setup.noDropDown;
    rule->showInput = setup.inputText != NULL;
    if ((setup.formula1 && !DupString(&rule->formula1, setup.formula1)) ||
        (setup.formula2 && !DupString(&rule->formula2, setup.formula2)) ||
        (setup.inputText && !DupString(&rule->inputText, setup.inputText)) ||
        !AllocOrComplain(&entry->ranges, sizeof(CellRange))) {
        FreeValidationRule(rule);
        return -1;
    }
    entry->ranges[0] = range;
    entry->rangeCount = 1;
    return grid->validationCount++;
}

// Sheet indexes of the FormulaTest workbook.
enum FormulaTestSheet { SHEET1 = 0, SHEET2 = 1, MY_SHEET = 2, APOSTROPHE_SHEET = 3, CHART1 = 4, MACRO1 = 5 };

// "B3" or "B3:D7" as a CellRange.
inline CellRange R(const wchar_t* text)
{
    int values[4] = {0, 0, 0, 0};
    int corner = 0;
    for (const wchar_t* p = text; *p && corner < 2; corner++) {
        int column = 0, row = 0;
        while (*p >= L'A' && *p <= L'Z') column = column * 26 + (*p++ - L'A' + 1);
        while (*p >= L'0' && *p <= L'9') row = row * 10 + (*p++ - L'0');
        values[corner * 2] = row - 1;
        values[corner * 2 + 1] = column - 1;
        if (*p == L':') p++;
    }
    if (corner == 1) values[2] = values[0], values[3] = values[1];
    return CellRange{(uint16_t)values[0], (uint8_t)values[1], (uint16_t)values[2], (uint8_t)values[3]};
}

inline SheetRange On(int sheet, const wchar_t* text)
{
    return SheetRange{(int16_t)sheet, R(text)};
}

inline SheetRange OneCell(int sheet, int row, int column)
{
    return SheetRange{(int16_t)sheet, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
}

// "1 3 4": the 1-based rows from first to last of the grid that are not hidden.
inline std::wstring ShownRowsOf(const GridBody* grid, int first, int last)
{
    std::wstring out;
    for (int row = first; row <= last; row++) {
        RowInfo info;
        GetRowInfo(&grid->rows, row - 1, &info);
        if (info.flags & ROW_HIDDEN) continue;
        if (!out.empty()) out += L" ";
        out += std::to_wstring(row);
    }
    return out;
}

// Enters a copy of text into a cell as the formula bar does; SetCellText's result.
inline int EnterCellText(int sheet, int row, int column, const wchar_t* text, uint16_t xf = 15,
                         CellDependentsFlag dependents = CELL_MARK_DEPENDENTS,
                         CellAutofitFlag autofit = CELL_NO_AUTOFIT)
{
    WCHAR* copy = NULL;
    if (!DupString(&copy, text)) return 0;
    return SetCellText(sheet, row, column, copy, xf, dependents, autofit);
}

// The cell at the position of the current workbook, or NULL.
inline Cell* CellAt(int sheet, int row, int column)
{
    SheetRange address = OneCell(sheet, row, column);
    return FindCellAt(&address);
}

// The description of a cell's value as a reader gets it (a dirty cell is computed first).
inline std::wstring DescribeCellValue(int sheet, int row, int column)
{
    SheetRange address = OneCell(sheet, row, column);
    CellValue out = {};
    GetCellValueAt(&address, &out);
    std::wstring text = DescribeValue(out);
    FreeCellValue(&out);
    return text;
}

// Appends an object of the type and placement between the two anchors to the
// sheet, its rectangle computed; the new index, or -1 after the out-of-memory box.
inline int AppendAnchoredObject(int sheet, int type, int placement, ObjectAnchor topLeft, ObjectAnchor bottomRight)
{
    DrawingObject object = {};
    object.type = type;
    object.placement = placement;
    object.topLeft = topLeft;
    object.bottomRight = bottomRight;
    return AppendDrawingObject(sheet, &object, OBJECT_COMPUTE_RECT);
}

// The workbook of the first sheet at fixed view metrics: a character 7 pixels
// wide, 96 pixels per inch, zoom 100, so that a column of the standard width is
// 56 pixels, a row of the standard height 17, and every expected pixel is exact.
// One character of column width in 1/1024 pixel for the workbook font at the
// horizontal pixels per inch: its "0" measured as a character width in a font
// one twip a logical unit, which keeps the fraction of a pixel.
inline int ColumnUnitOfFont(const FontRecord* record, int pixelsPerInchX)
{
    LOGFONTW font;
    DescribeFontRecord(record, &font);
    font.lfHeight = -record->height;
    HDC dc = GetDC(NULL);
    HFONT handle = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc, handle);
    INT twips = 0;
    GetCharWidth32W(dc, L'0', L'0', &twips);
    SelectObject(dc, old);
    DeleteObject(handle);
    ReleaseDC(NULL, dc);
    return MulDiv(twips * 1024, pixelsPerInchX, 1440);
}

class FixedMetricsTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        grid = SheetGrid(0);
        ASSERT_NE(nullptr, grid);
        // Measured first, so that the workbook's font no longer asks for a measure.
        UpdateGridMetrics();
        GridMetrics.charWidth = 7;
        GridMetrics.columnUnit = 7 * 1024;
        GridMetrics.pixelsPerInchY = 96;
        GridMetrics.zoom = 100;
    }
    void TearDown() override
    {
        ModelTest::TearDown();
        GridMetrics.zoom = 0;   // the next user measures the screen again
    }

public:
    GridBody* grid = NULL;
};

// A formula and the description of what it gives (as DescribeValue writes it).
struct CellCase {
    const wchar_t* formula;
    const wchar_t* expected;
};

// A formula and what it should give.
struct FormulaCase {
    const wchar_t* formula;
    ValueExpect expect;
};

// How RunFormulaCases evaluates its formulas.
enum FormulaWorkbook {
    FORMULAS_ON_CURRENT_WORKBOOK,
    FORMULAS_ON_NEW_POINT_WORKBOOK,  // a new workbook under the point locale, restored afterwards
};
enum FormulaEvaluation {
    FORMULA_AS_CELL,        // EvaluateFormula: narrowed as a cell narrows it
    FORMULA_WHOLE,          // EvaluateExpression; an array is checked by its first element
};
enum FormulaText {
    FORMULA_TEXT_AS_WRITTEN,
    FORMULA_TEXT_LOCALISED,         // formula and expected text through Localised()
    FORMULA_TEXT_DATE_SERIALS,      // each DATE(year,month,day) replaced by its serial
};
struct FormulaRun {
    FormulaWorkbook workbook = FORMULAS_ON_CURRENT_WORKBOOK;
    FormulaEvaluation evaluation = FORMULA_AS_CELL;
    FormulaText text = FORMULA_TEXT_AS_WRITTEN;
    EvalContext context = {};       // the cell the formulas are evaluated for
    double relative = -1;           // the tolerance of rows that state none; -1 = theirs
};

// Formulas evaluated whole for U21 of the first sheet; numbers that state no
// tolerance are held to `relative`.
inline FormulaRun WholeFormulaRun(double relative = -1)
{
    FormulaRun run;
    run.evaluation = FORMULA_WHOLE;
    run.context = {0, 20, 20, 0};
    run.relative = relative;
    return run;
}

// The formula with each DATE(year,month,day) replaced by its serial, so that
// cases of other functions do not lean on the date functions.
inline std::wstring WithDateSerials(const std::wstring& text)
{
    std::wstring out;
    size_t at = 0;
    for (;;) {
        size_t found = text.find(L"DATE(", at);
        if (found == std::wstring::npos) break;
        int year = 0, month = 0, day = 0, used = 0;
        swscanf(text.c_str() + found, L"DATE(%d,%d,%d)%n", &year, &month, &day, &used);
        if (used == 0) {
            ADD_FAILURE() << "unreadable DATE in the formula";
            break;
        }
        out += text.substr(at, found - at) + std::to_wstring(DateToSerial(year, month, day));
        at = found + used;
    }
    return out + text.substr(at);
}

// 1 when the two values are the same to the bit (numbers) and the unit (texts), element by element.
inline bool ValuesIdentical(const CellValue& a, const CellValue& b)
{
    if (a.type != b.type) return false;
    switch (a.type) {
    case VAL_NUMBER: return memcmp(&a.number, &b.number, sizeof a.number) == 0;
    case VAL_ARRAY:
        if (a.array.rows != b.array.rows || a.array.columns != b.array.columns) return false;
        for (int i = 0; i < a.array.rows * a.array.columns; i++) {
            if (!ValuesIdentical(a.array.items[i], b.array.items[i])) return false;
        }
        return true;
    default: return DescribeValue(a) == DescribeValue(b);
    }
}

// 1 when the formula calls a function whose value changes from one call to the next.
inline bool CallsChangingFunction(const std::wstring& text)
{
    static const wchar_t* const words[] = {L"RAND", L"NOW(", L"TODAY(", L"INFO("};
    std::wstring upper = text;
    for (wchar_t& c : upper) c = (wchar_t)towupper(c);
    for (const wchar_t* word : words) {
        if (upper.find(word) != std::wstring::npos) return true;
    }
    return false;
}

// The formula compiled into a tree gives exactly what its text gave, so that
// every table of formulas also compares the compiled evaluator with the text
// evaluator. A formula the compiler leaves to the text is not compared.
inline void ExpectTreeGivesTextValue(const std::wstring& text, const CellValue& fromText, const FormulaRun& run)
{
    if (CallsChangingFunction(text) || AllocationFailureRunning) return;
    FormulaTree* tree = CompileFormulaTree(run.context.sheet, text.c_str());
    if (!tree) return;
    CellValue out = {};
    EvalContext context = run.context;
    if (run.evaluation == FORMULA_WHOLE) RunFormulaTreeExpression(tree, &out, &context);
    else RunFormulaTree(tree, &out, &context);
    EXPECT_TRUE(ValuesIdentical(fromText, out))
        << "compiled " << testing::PrintToString(DescribeValue(out)) << ", text "
        << testing::PrintToString(DescribeValue(fromText));
    FreeCellValue(&out);
    FreeFormulaTree(tree);
}

// The value of one formula of a run; the caller frees it.
inline CellValue EvaluateFormulaText(const wchar_t* formula, const FormulaRun& run)
{
    std::wstring text = formula;
    if (run.text == FORMULA_TEXT_LOCALISED) text = Localised(formula);
    if (run.text == FORMULA_TEXT_DATE_SERIALS) text = WithDateSerials(text);
    CellValue out = {};
    EvalContext context = run.context;
    if (run.evaluation == FORMULA_WHOLE) EvaluateExpression(text.c_str(), 0, (int)text.size(), &out, &context);
    else EvaluateFormula(text.c_str(), 0, (int)text.size(), &out, &context);
    ExpectTreeGivesTextValue(text, out, run);
    return out;
}

// Evaluates each formula through the interpreter as the run says and checks what it gives.
inline void RunFormulaCases(const FormulaCase* cases, size_t count, const FormulaRun& run = {})
{
    LocaleSettingsRecord saved = LocaleSettings;
    if (run.workbook == FORMULAS_ON_NEW_POINT_WORKBOOK) {
        SetTestLocale(TEST_LOCALE_POINT);
        ASSERT_EQ(1, CreateWorkbook(NULL));
    }
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(testing::Message() << cases[i].formula);
        ValueExpect expect = cases[i].expect;
        if (run.relative >= 0) expect = WithTableTolerance(expect, run.relative);
        std::wstring expectedText;
        if (run.text == FORMULA_TEXT_LOCALISED && expect.type == VAL_TEXT) {
            expectedText = Localised(expect.text);
            expect.text = expectedText.c_str();
        }
        CellValue result = EvaluateFormulaText(cases[i].formula, run);
        bool first = run.evaluation == FORMULA_WHOLE && result.type == VAL_ARRAY &&
                     result.array.rows * result.array.columns > 0;
        EXPECT_TRUE(ValueMatches(first ? result.array.items[0] : result, expect));
        FreeCellValue(&result);
    }
    if (run.workbook == FORMULAS_ON_NEW_POINT_WORKBOOK) LocaleSettings = saved;
}

template <size_t N>
void RunFormulaCases(const FormulaCase (&cases)[N], const FormulaRun& run = {})
{
    RunFormulaCases(cases, N, run);
}

inline void RunFormulaCases(const std::vector<FormulaCase>& cases, const FormulaRun& run = {})
{
    RunFormulaCases(cases.data(), cases.size(), run);
}

// A workbook of six sheets (Sheet1, Sheet2, "My Sheet", "It's", Chart1 and
// Macro1) under the point locale, with the first sheet active.
class FormulaTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        SetTestLocale(TEST_LOCALE_POINT);
        ASSERT_EQ(1, CreateWorkbook(NULL));
        ASSERT_EQ(1, InsertSheet(1, L"Sheet2", SK_WORKSHEET, SHEET_NO_UNDO));
        ASSERT_EQ(1, InsertSheet(2, L"My Sheet", SK_WORKSHEET, SHEET_NO_UNDO));
        ASSERT_EQ(1, InsertSheet(3, L"It's", SK_WORKSHEET, SHEET_NO_UNDO));
        ASSERT_EQ(1, InsertSheet(4, L"Chart1", SK_CHART, SHEET_NO_UNDO));
        ASSERT_EQ(1, InsertSheet(5, L"Macro1", SK_MACRO, SHEET_NO_UNDO));
        CurrentWorkbook()->activeSheet = SHEET1;
    }

    // Places a cell whose value is already computed (entry and computation are
    // other topics); the value passes to the cell.
    Cell* PutValue(int sheet, int row, int column, CellValue value, const wchar_t* inputText = L"")
    {
        SortedVector* cells = &CurrentWorkbook()->sheets[sheet]->grid.cells;
        int index;
        EXPECT_EQ(0, FindCell(cells, row, column, &index));
        Cell* cell = NULL;
        EXPECT_EQ(1, AllocZeroed(&cell, sizeof(Cell)));
        cell->row = (uint16_t)row;
        cell->column = (uint8_t)column;
        DupString(&cell->inputText, inputText);
        cell->value = value;
        cell->state = CS_VALUE_VALID;
        EXPECT_EQ(1, InsertSortedVectorItem(cells, index, cell, CELL_VECTOR_STEP));
        return cell;
    }

    // Appends a defined name; scope 0 for the workbook, else sheet index + 1.
    int AddName(const wchar_t* name, const wchar_t* definition, int scope = 0)
    {
        Workbook* book = CurrentWorkbook();
        EXPECT_EQ(1, ReallocOrComplain(&book->names, (size_t)(book->nameCount + 1) * sizeof(DefinedName)));
        DefinedName* entry = &book->names[book->nameCount];
        memset(entry, 0, sizeof *entry);
        entry->scope = (uint16_t)scope;
        DupString(&entry->name, name);
        DupString(&entry->definition, definition);
        return book->nameCount++;
    }

    // Enters text into a cell as the formula bar does.
    static void EnterCell(int sheet, int row, int column, const wchar_t* text,
                          CellDependentsFlag dependents = CELL_MARK_DEPENDENTS)
    {
        ASSERT_EQ(1, EnterCellText(sheet, row, column, text, 15, dependents));
    }

    // Enters text at an address such as "B3".
    static void Put(int sheet, const wchar_t* address, const wchar_t* text, uint16_t xf = 15)
    {
        CellRange at = R(address);
        ASSERT_EQ(1, EnterCellText(sheet, at.firstRow, at.firstColumn, text, xf));
    }
    static void Put(const wchar_t* address, const wchar_t* text) { Put(SHEET1, address, text); }

    // Enters a column of texts from the address down.
    static void PutColumn(int sheet, const wchar_t* top, std::vector<const wchar_t*> texts)
    {
        CellRange at = R(top);
        int row = at.firstRow;
        for (const wchar_t* text : texts) EnterCell(sheet, row++, at.firstColumn, text);
    }

    // Enters a row of texts from the address rightwards.
    static void PutRow(int sheet, const wchar_t* left, std::vector<const wchar_t*> texts)
    {
        CellRange at = R(left);
        int column = at.firstColumn;
        for (const wchar_t* text : texts) EnterCell(sheet, at.firstRow, column++, text);
    }

    // Enters the rows of texts with the first at (row, column) of the first
    // sheet; a NULL or empty text leaves its cell alone.
    static void EnterRows(int row, int column, std::initializer_list<std::initializer_list<const wchar_t*>> rows)
    {
        for (const auto& line : rows) {
            int c = column;
            for (const wchar_t* text : line) {
                if (text && *text) EnterCell(SHEET1, row, c, text);
                c++;
            }
            row++;
        }
    }

    static Cell* CellAt(int sheet, int row, int column) { return ::CellAt(sheet, row, column); }
    static Cell* CellAt(int sheet, const wchar_t* address)
    {
        SheetRange at = On(sheet, address);
        return FindCellAt(&at);
    }

    // The description of a cell's value, computed first when it is dirty.
    static std::wstring ValueAt(int sheet, int row, int column) { return DescribeCellValue(sheet, row, column); }
    static std::wstring ValueAt(int sheet, const wchar_t* address)
    {
        CellRange at = R(address);
        return DescribeCellValue(sheet, at.firstRow, at.firstColumn);
    }

    // The value of the formula entered at the address. CW1 lies in the first
    // row, so it never lowers the rows that searches stop at, and far to the
    // right of every table.
    static std::wstring Compute(const wchar_t* formula, const wchar_t* at = L"CW1", int sheet = SHEET1)
    {
        Put(sheet, at, formula);
        return ValueAt(sheet, at);
    }

    // Each formula entered at CW1 of the first sheet gives its description.
    static void RunCells(const CellCase* cases, size_t count)
    {
        for (size_t i = 0; i < count; i++) {
            SCOPED_TRACE(testing::Message() << cases[i].formula);
            EXPECT_EQ(cases[i].expected, Compute(cases[i].formula));
        }
    }
    template <size_t N>
    static void RunCells(const CellCase (&cases)[N])
    {
        RunCells(cases, N);
    }

    // What each formula evaluates to before a cell narrows it: areas as
    // sheet!range, arrays whole. Evaluated for CW1 of the sheet.
    static void RunExpressions(const CellCase* cases, size_t count, int sheet = SHEET1, int arrayFlag = 0)
    {
        for (size_t i = 0; i < count; i++) {
            SCOPED_TRACE(testing::Message() << cases[i].formula);
            EXPECT_EQ(cases[i].expected, Evaluated(cases[i].formula, Context(sheet, 0, 100, arrayFlag), 0));
        }
    }
    template <size_t N>
    static void RunExpressions(const CellCase (&cases)[N], int sheet = SHEET1, int arrayFlag = 0)
    {
        RunExpressions(cases, N, sheet, arrayFlag);
    }

    // Makes the range an array-formula range of the first sheet holding the
    // formula in each of its cells.
    static void EnterArrayFormula(const wchar_t* first, const wchar_t* last, const wchar_t* formula)
    {
        CellRange from = R(first), to = R(last);
        GridBody* grid = SheetGrid(SHEET1);
        ASSERT_EQ(1, ReallocOrComplain(&grid->arrayFormulas, (grid->arrayFormulaCount + 1) * sizeof(ArrayFormula)));
        ArrayFormula* entry = &grid->arrayFormulas[grid->arrayFormulaCount++];
        entry->range = {from.firstRow, from.firstColumn, to.firstRow, to.firstColumn};
        ASSERT_EQ(1, DupString(&entry->text, formula));
        for (int r = from.firstRow; r <= to.firstRow; r++) {
            for (int c = from.firstColumn; c <= to.firstColumn; c++) EnterCell(SHEET1, r, c, formula);
        }
    }

    // What a formula may give when an allocation fails while it is evaluated:
    // #N/A, or any value (a header that cannot be read as text takes part in no
    // comparison, so the criteria say something else).
    enum OutOfMemoryResult { OOM_GIVES_NOT_AVAILABLE, OOM_GIVES_ANY_VALUE };

    // Evaluates each formula with the first, second, ... allocation failing until
    // none fails: every run shows exactly one box and leaves nothing held; the
    // run without a failure gives the expected value.
    static void ExpectOutOfMemoryHandled(const CellCase* cases, size_t count, OutOfMemoryResult rule)
    {
        for (size_t i = 0; i < count; i++) {
            SCOPED_TRACE(testing::Message() << cases[i].formula);
            std::wstring text = cases[i].formula, got;
            RunEachAllocationFailing({
                .act =
                    [&] {
                        EvalContext context = Context(SHEET1, 30, 30);
                        CellValue out = {};
                        EvaluateFormula(text.c_str(), 0, (int)text.size(), &out, &context);
                        got = DescribeValue(out);
                        FreeCellValue(&out);
                    },
                .check =
                    [&](AllocationFailureRun& run) {
                        EXPECT_EQ(run.heldBefore, CountLiveBlocks());
                        if (!run.failed) {
                            EXPECT_EQ(cases[i].expected, got);
                        } else if (rule == OOM_GIVES_NOT_AVAILABLE) {
                            EXPECT_EQ(L"#N/A", got);
                        }
                    },
                .limit = 5000,
            });
        }
    }
    template <size_t N>
    static void ExpectOutOfMemoryHandled(const CellCase (&cases)[N], OutOfMemoryResult rule)
    {
        ExpectOutOfMemoryHandled(cases, N, rule);
    }

public:
    static EvalContext Context(int sheet = SHEET1, int row = 9, int column = 9, int arrayFlag = 0)
    {
        EvalContext context = {};
        context.sheet = sheet;
        context.row = (uint16_t)row;
        context.column = (uint8_t)column;
        context.arrayFlag = arrayFlag;
        return context;
    }

    // The description of a text evaluated in the context (the value is freed).
    static std::wstring Evaluated(const std::wstring& text, EvalContext context, int narrow = 1)
    {
        CellValue out = {};
        FormulaRun run;
        run.context = context;
        if (narrow) {
            EvaluateFormula(text.c_str(), 0, (int)text.size(), &out, &context);
        } else {
            run.evaluation = FORMULA_WHOLE;
            EvaluateExpression(text.c_str(), 0, (int)text.size(), &out, &context);
        }
        ExpectTreeGivesTextValue(text, out, run);
        std::wstring description = DescribeValue(out);
        FreeCellValue(&out);
        return description;
    }
};
