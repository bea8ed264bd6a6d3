// The criteria matcher (criteria.h): one value against a criterion, a database
// record against a criteria row and against a whole criteria range. Headers are
// compared as texts with A-Z folded; nothing is indexed, every header is read
// afresh for each comparison.
#include "functions/criteria.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"

#include <math.h>
#include <wchar.h>

// ---------------------------------------------------------------------------
// Operands and names
// ---------------------------------------------------------------------------

// The InputClass that typing the operand into a cell would give, with its
// number when it is one (dates, times, percentages and currency included).
static int ClassifyOperand(const WCHAR* operand, double* number)
{
    Workbook* book = CurrentWorkbook();
    InputClassification typed;
    int kind = ClassifyInput(book ? book->activeSheet : 0, operand, &typed);
    *number = typed.number;
    return kind;
}

static int IsNumberOperand(const WCHAR* operand, double* number)
{
    return ClassifyOperand(operand, number) == INPUT_NUMBER;
}

static const WCHAR* TextOf(const CellValue* value)
{
    return value->text ? value->text : L"";
}

// The name that a logical or an error value is compared through.
static const WCHAR* NameOfValue(const CellValue* value)
{
    if (value->type == VAL_LOGICAL) return ValueTexts[value->logical ? VALUE_TEXT_TRUE : VALUE_TEXT_FALSE];
    return ErrorCodeText(value->error);
}

static int EqualWholeTextNoCase(const WCHAR* a, const WCHAR* b)
{
    int length = (int)wcslen(a);
    return length == (int)wcslen(b) && EqualTextNoCase(a, b, length);
}

// Negative, 0 or positive as a sorts before, with or after b: UTF-16 code
// units after folding A-Z to a-z.
static int CompareTextFolded(const WCHAR* a, const WCHAR* b)
{
    for (;; a++, b++) {
        WCHAR x = FoldToLower(*a), y = FoldToLower(*b);
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

// ---------------------------------------------------------------------------
// Text criteria
// ---------------------------------------------------------------------------

// Where the operand of an equality stands. After "=" or "<>" an empty operand
// matches the empty cell only; as the whole criterion it also matches the
// empty text.
enum EqualityOperand { OPERAND_AFTER_SIGN = 0, OPERAND_WHOLE_CRITERION = 1 };

// 1 when the value equals the operand: a pattern for texts (or an equal number
// when both are numbers), a name for logicals and errors.
static int MatchEqualOperand(const WCHAR* operand, const CellValue* value, EqualityOperand where)
{
    int present = operand[0] != 0;
    double number, other;
    switch (value->type) {
    case VAL_EMPTY: return !present;
    case VAL_NUMBER: return present && IsNumberOperand(operand, &number) && number == value->number;
    case VAL_TEXT:
        if (!present) return where == OPERAND_WHOLE_CRITERION && TextOf(value)[0] == 0;
        if (WildcardMatch(operand, TextOf(value), WILDCARD_IGNORE_CASE)) return 1;
        return IsNumberOperand(operand, &number) && IsNumberOperand(TextOf(value), &other) && number == other;
    case VAL_LOGICAL:
    case VAL_ERROR: return present && EqualWholeTextNoCase(operand, NameOfValue(value));
    default: return 0;
    }
}

static int IsScalarValue(const CellValue* value)
{
    return value->type == VAL_EMPTY || value->type == VAL_NUMBER || value->type == VAL_TEXT ||
           value->type == VAL_LOGICAL || value->type == VAL_ERROR;
}

// The outcomes of comparing the value with the operand, as bits.
enum OrderOutcome : uint8_t { ORDER_LESS = 1, ORDER_EQUAL = 2, ORDER_GREATER = 4 };

static uint8_t OutcomeOfSign(int sign)
{
    return sign < 0 ? ORDER_LESS : sign > 0 ? ORDER_GREATER : ORDER_EQUAL;
}

// An ordering prefix. Against logicals the operand is read as a truth value:
// the word opposite to `otherTruth` is taken as written, any other text stands
// for `otherTruth` (so >=x holds for TRUE only and <=x for FALSE only).
struct CriterionOrder {
    const WCHAR* prefix;
    int32_t prefixLength;
    int32_t shortest;       // the criterion is read this way only from this length on
    uint8_t accepted;       // OrderOutcome bits for which the criterion holds
    int32_t otherTruth;
};

static const CriterionOrder CriterionOrders[] = {
    // prefix  length  shortest  accepted                        other truth
    {L">=",    2,      3,        ORDER_EQUAL | ORDER_GREATER,    1},
    {L"<=",    2,      3,        ORDER_LESS | ORDER_EQUAL,       0},
    {L">",     1,      2,        ORDER_GREATER,                  1},
    {L"<",     1,      2,        ORDER_LESS,                     0},
};

static int MatchOrder(const CriterionOrder* order, const WCHAR* operand, const CellValue* value)
{
    double number;
    int sign;
    switch (value->type) {
    case VAL_NUMBER:
        if (!IsNumberOperand(operand, &number)) return 0;
        sign = (value->number > number) - (value->number < number);
        break;
    case VAL_TEXT:
        if (ClassifyOperand(operand, &number) != INPUT_TEXT) return 0;
        sign = CompareTextFolded(TextOf(value), operand);
        break;
    case VAL_LOGICAL: {
        int word = FindLogicalName(operand, (int)wcslen(operand));
        int truth = word == !order->otherTruth ? word : order->otherTruth;
        sign = (value->logical != 0) - truth;
        break;
    }
    default: return 0;
    }
    return (OutcomeOfSign(sign) & order->accepted) != 0;
}

static int MatchTextCriterion(const WCHAR* criterion, const CellValue* value)
{
    int length = (int)wcslen(criterion);
    if (criterion[0] == L'=') return MatchEqualOperand(criterion + 1, value, OPERAND_AFTER_SIGN);
    if (criterion[0] == L'<' && criterion[1] == L'>') {
        // "<>x" is the exact negation of "=x" for every cell value.
        return IsScalarValue(value) && !MatchEqualOperand(criterion + 2, value, OPERAND_AFTER_SIGN);
    }
    for (const CriterionOrder& order : CriterionOrders) {
        if (length >= order.shortest && wcsncmp(criterion, order.prefix, order.prefixLength) == 0) {
            return MatchOrder(&order, criterion + order.prefixLength, value);
        }
    }
    // No operator, or an operator with nothing after it: the whole text is the operand.
    return MatchEqualOperand(criterion, value, OPERAND_WHOLE_CRITERION);
}

int MatchCriterion(const CellValue* criterion, CellValue* value)
{
    switch (criterion->type) {
    case VAL_EMPTY: return value->type == VAL_NUMBER && value->number == 0;
    case VAL_NUMBER:
        if (value->type == VAL_TEXT) CoerceToNumber(value);
        return value->type == VAL_NUMBER && value->number == criterion->number;
    case VAL_LOGICAL: return value->type == VAL_LOGICAL && (value->logical != 0) == (criterion->logical != 0);
    case VAL_ERROR: return value->type == VAL_ERROR && value->error == criterion->error;
    case VAL_TEXT: return MatchTextCriterion(TextOf(criterion), value);
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Records and criteria ranges
// ---------------------------------------------------------------------------

static SheetRange CellOfSheet(int sheet, int row, int column)
{
    SheetRange address = {(int16_t)sheet, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
    return address;
}

// The value of a cell (computed first when dirty) converted to text: the empty
// text for an empty or absent cell, an error value for an error cell (#N/A when
// memory ran out, after the box). The caller frees out.
static void ReadCellAsText(int sheet, int row, int column, CellValue* out)
{
    SheetRange address = CellOfSheet(sheet, row, column);
    out->type = VAL_EMPTY;
    GetCellValueAt(&address, out);
    CoerceToText(out);
}

// The sheet column of the first database header equal to the name ignoring
// case, or -1. A header that has no text form (an error) equals nothing.
static int FindDatabaseColumn(const SheetRange* database, const WCHAR* name)
{
    const CellRange& range = database->range;
    for (int column = range.firstColumn; column <= range.lastColumn; column++) {
        CellValue header;
        ReadCellAsText(database->sheet, range.firstRow, column, &header);
        int same = header.type == VAL_TEXT && EqualWholeTextNoCase(TextOf(&header), name);
        FreeCellValue(&header);
        if (same) return column;
    }
    return -1;
}

// 1 when the condition standing in the criteria column holds for the record;
// also 1 when the column's header names no database column.
static int MatchRecordCondition(const SheetRange* database, int recordRow, const SheetRange* criteria, int column,
                                const CellValue* condition)
{
    CellValue header;
    ReadCellAsText(criteria->sheet, criteria->range.firstRow, column, &header);
    int databaseColumn = header.type == VAL_TEXT ? FindDatabaseColumn(database, TextOf(&header)) : -1;
    FreeCellValue(&header);
    if (databaseColumn < 0) return 1;
    SheetRange address = CellOfSheet(database->sheet, recordRow, databaseColumn);
    CellValue field = {};
    GetCellValueAt(&address, &field);
    int holds = MatchCriterion(condition, &field);
    FreeCellValue(&field);
    return holds;
}

// 1 when every condition of the criteria range's sheet row `criteriaRow` holds
// for the record in sheet row `recordRow` of the database, else 0. Both ranges
// have their sheet resolved (never -1).
static int MatchCriteriaRow(const SheetRange* database, int recordRow, const SheetRange* criteria, int criteriaRow)
{
    for (int column = criteria->range.firstColumn; column <= criteria->range.lastColumn; column++) {
        SheetRange address = CellOfSheet(criteria->sheet, criteriaRow, column);
        CellValue condition = {};
        GetCellValueAt(&address, &condition);
        if (condition.type == VAL_EMPTY) continue;
        int holds = MatchRecordCondition(database, recordRow, criteria, column, &condition);
        FreeCellValue(&condition);
        if (!holds) return 0;
    }
    return 1;
}

int MatchCriteriaRange(const SheetRange* database, int recordRow, const SheetRange* criteria)
{
    for (int row = criteria->range.firstRow + 1; row <= criteria->range.lastRow; row++) {
        if (MatchCriteriaRow(database, recordRow, criteria, row)) return 1;
    }
    return 0;
}

void ResolveDatabaseField(const CellValue* field, CellValue* out, const SheetRange* database, EvalContext* context)
{
    SheetRange resolved = *database;
    if (resolved.sheet < 0) resolved.sheet = (int16_t)context->sheet;
    int columns = resolved.range.lastColumn - resolved.range.firstColumn + 1;
    double column = 0;  // stays 0, which names no column, for the other kinds
    if (field->type == VAL_NUMBER) {
        // Compared as a double, so that no out-of-range number is converted.
        column = trunc(field->number);
    } else if (field->type == VAL_TEXT) {
        int found = FindDatabaseColumn(&resolved, TextOf(field));
        if (found >= 0) column = found - resolved.range.firstColumn + 1;
    } else if (field->type == VAL_LOGICAL) {
        column = field->logical ? 1 : 0;
    }
    if (column >= 1 && column <= columns) {
        out->number = column;
        out->type = VAL_NUMBER;
    } else {
        InitErrorValue(out, ERR_VALUE);
    }
}

int ReadCriteriaArea(const CellValue* value, const EvalContext* context, SheetRange* out)
{
    if (value->type == VAL_AREA) {
        *out = value->area.area;
    } else if (value->type == VAL_AREA_LIST && value->areaList.count == 1 && value->areaList.areas) {
        out->sheet = value->areaList.sheet;
        out->range = value->areaList.areas[0];
    } else {
        return 0;
    }
    if (out->sheet < 0) out->sheet = (int16_t)context->sheet;
    return 1;
}
