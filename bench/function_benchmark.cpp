// Prints how fast the worksheet functions handle large arguments, so that
// later changes can be compared: wildcard patterns with many stars over long
// texts, 50 x 50 matrices, the text routines given texts of 100,000
// characters, and approximate lookups in a sorted and an unsorted table of
// 10,000 rows. Each line is one workload with its size and rate.
#include "bench/bench_timing.h"
#include "workbook/workbook.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "workbook/cells.h"
#include "functions/functions.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

static void Report(const char* what, double units, const char* unit, double seconds)
{
    printf("%-34s %10.0f %-6s %9.4f s %14.0f %s/s\n", what, units, unit, seconds, seconds > 0 ? units / seconds : 0.0,
           unit);
    fflush(stdout);
}

// Ten "*a*b" against 4000 letters a (no match), and ten "*a" then "*b"
// against the same letters and a b (a match).
static void Wildcards()
{
    std::wstring failing, matching, text(4000, L'a');
    for (int i = 0; i < 10; i++) failing += L"*a*b";
    for (int i = 0; i < 10; i++) matching += L"*a";
    matching += L"*b";
    double start = Seconds();
    WildcardMatch(failing.c_str(), text.c_str(), WILDCARD_IGNORE_CASE);
    Report("wildcard: 40-part pattern, no match", (double)text.size(), "chars", Seconds() - start);
    text += L"b";
    start = Seconds();
    WildcardMatch(matching.c_str(), text.c_str(), WILDCARD_IGNORE_CASE);
    Report("wildcard: 21-part pattern, a match", (double)text.size(), "chars", Seconds() - start);
}

// An n x n array of numbers with a heavy diagonal, owned by the model's allocators.
static CellValue SquareMatrix(int n)
{
    CellValue value = {};
    if (!AllocZeroed(&value.array.items, (size_t)n * n * sizeof(CellValue))) return value;
    unsigned state = 12345;
    for (int i = 0; i < n * n; i++) {
        state = state * 1103515245u + 12345u;
        value.array.items[i].type = VAL_NUMBER;
        value.array.items[i].number = ((state >> 8) % 2001) / 1000.0 - 1.0 + (i % (n + 1) == 0 ? n : 0);
    }
    value.array.rows = (uint16_t)n;
    value.array.columns = (uint16_t)n;
    value.type = VAL_ARRAY;
    return value;
}

static void Matrix(const char* what, FunctionRoutine routine, int operands)
{
    const int n = 50;
    CellValue args[30] = {};
    for (int i = 0; i < operands; i++) args[i] = SquareMatrix(n);
    CellValue result = {};
    EvalContext context = {};
    double start = Seconds();
    routine(args, &result, &context);
    Report(what, (double)n * n, "cells", Seconds() - start);
    FreeCellValue(&result);
    for (CellValue& arg : args) FreeCellValue(&arg);
}

static void Matrices()
{
    Matrix("MDETERM 50 x 50", Fn_MDETERM, 1);
    Matrix("MINVERSE 50 x 50", Fn_MINVERSE, 1);
    Matrix("MMULT 50 x 50 by 50 x 50", Fn_MMULT, 2);
}

// One text routine with a text of 100,000 characters in one argument, short
// texts in the others and 1.5, 1, 1, 1 as numbers: the argument kinds are
// given as in the long-text test (T a text, N a number).
struct LongTextWorkload {
    const char* name;
    FunctionRoutine routine;
    const char* arguments;
    const wchar_t* head;
    const wchar_t* repeated;
    const wchar_t* tail;
    int textArgument;
};

static const LongTextWorkload LongTextWorkloads[] = {
    // name        routine        arguments head    repeated tail    text argument
    {"COMPLEX", Fn_COMPLEX, "NNT", L"", L"i", L"", 2},
    {"IMABS", Fn_IMABS, "T", L"", L"9", L"+1i", 0},
    {"IMABS", Fn_IMABS, "T", L"0.", L"0", L"1-i", 0},
    {"IMABS", Fn_IMABS, "T", L"1e", L"9", L"i", 0},
    {"IMSUM", Fn_IMSUM, "TTT", L"", L" ", L"1", 0},
    {"HEX2DEC", Fn_HEX2DEC, "T", L"", L"F", L"", 0},
    {"PROPER", Fn_PROPER, "T", L"", L"a b", L"", 0},
    {"TRIM", Fn_TRIM, "T", L"", L" ", L"x", 0},
    {"SUBSTITUTE", Fn_SUBSTITUTE, "TTTN", L"", L"ab", L"", 0},
    {"SEARCH", Fn_SEARCH, "TTN", L"", L"a", L"b", 1},
    {"FIND", Fn_FIND, "TTN", L"", L"a", L"b", 1},
    {"TEXT", Fn_TEXT, "NT", L"0", L",", L"", 1},
    {"TEXT", Fn_TEXT, "NT", L"", L"0", L".0", 1},
    {"TEXT", Fn_TEXT, "NT", L"# ", L"?", L"/?", 1},
    {"TEXT", Fn_TEXT, "NT", L"", L"[", L"0", 1},
    {"TEXT", Fn_TEXT, "NT", L"", L"\"x\"", L"", 1},
    {"TEXT", Fn_TEXT, "NT", L"", L"m", L"", 1},
    {"TEXT", Fn_TEXT, "NT", L"", L"AM/PM", L"", 1},
    {"TEXT", Fn_TEXT, "NT", L"0", L"%", L"", 1},
    {"TEXT", Fn_TEXT, "NT", L"", L";", L"", 1},
    {"TEXT", Fn_TEXT, "NT", L"", L"@", L"", 1},
    {"DATEVALUE", Fn_DATEVALUE, "T", L"1/", L"1", L"/2004", 0},
    {"TIMEVALUE", Fn_TIMEVALUE, "T", L"10:", L"0", L":00", 0},
};

static void LongTexts()
{
    for (const LongTextWorkload& w : LongTextWorkloads) {
        std::wstring text = w.head;
        while (text.size() < 100000) text += w.repeated;
        text += w.tail;
        std::wstring texts[4] = {L"a", L"b", L"c", L"d"};
        texts[w.textArgument] = text;
        const double numbers[4] = {1.5, 1, 1, 1};
        CellValue args[30] = {};
        for (int i = 0; w.arguments[i]; i++) {
            if (w.arguments[i] == 'T') {
                args[i].type = VAL_TEXT;
                args[i].text = (WCHAR*)texts[i].c_str();
            } else {
                args[i].type = VAL_NUMBER;
                args[i].number = numbers[i];
            }
        }
        CellValue result = {};
        EvalContext context = {};
        double start = Seconds();
        w.routine(args, &result, &context);
        double seconds = Seconds() - start;
        char what[64];
        snprintf(what, sizeof what, "%s of \"%ls%ls...\"", w.name, w.head, w.repeated);
        Report(what, (double)text.size(), "chars", seconds);
        FreeCellValue(&result);
    }
}

// 10,000 approximate searches in a 10,000-row table on the first sheet: the
// routine given a key, the table and its third argument (2 for VLOOKUP, the
// match type for MATCH).
static void Lookup(const char* what, FunctionRoutine routine, int column, int lastColumn, double third)
{
    enum { ROWS = 10000 };
    CellValue args[4] = {};
    args[1].type = VAL_AREA;
    args[1].area.area = {0, {0, (uint8_t)column, ROWS - 1, (uint8_t)lastColumn}};
    args[2].type = VAL_NUMBER;
    args[2].number = third;
    EvalContext context = {};
    double start = Seconds();
    for (int k = 0; k < ROWS; k++) {
        args[0].type = VAL_NUMBER;
        args[0].number = (k * 7919) % (2 * ROWS);
        CellValue result = {};
        routine(args, &result, &context);
        FreeCellValue(&result);
    }
    Report(what, ROWS, "calls", Seconds() - start);
}

// Column A holds 0, 2, 4, ... (sorted), column B labels, column D the same
// numbers out of order.
static void Lookups()
{
    for (int row = 0; row < 10000; row++) {
        wchar_t text[32];
        WCHAR* copy = NULL;
        swprintf(text, 32, L"%d", row * 2);
        if (DupString(&copy, text)) SetCellText(0, row, 0, copy, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
        swprintf(text, 32, L"r%d", row);
        if (DupString(&copy, text)) SetCellText(0, row, 1, copy, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
        swprintf(text, 32, L"%d", (row * 7) % 10000 * 2);
        if (DupString(&copy, text)) SetCellText(0, row, 3, copy, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
    }
    Lookup("VLOOKUP TRUE, sorted 10,000 rows", Fn_VLOOKUP, 0, 1, 2);
    Lookup("VLOOKUP TRUE, unsorted", Fn_VLOOKUP, 3, 4, 2);
    Lookup("MATCH 1, sorted 10,000 rows", Fn_MATCH, 0, 0, 1);
    Lookup("MATCH 1, unsorted", Fn_MATCH, 3, 3, 1);
}

int main()
{
    ReadLocaleSettings();
    CreateWorkbook(NULL);
    Wildcards();
    Matrices();
    LongTexts();
    Lookups();
    FreeWorkbook();
    OpenWorkbooks.count--;
    return 0;
}
