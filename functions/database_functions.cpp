// The database functions (DAVERAGE ... DVARP): one column of the records of a
// database range that a criteria range accepts, aggregated. Records are walked
// top to bottom and matched by the criteria matcher (criteria.h); only the
// field column and the criteria columns are read.
#include "functions/criteria.h"
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"

// A database call with both ranges on resolved sheets.
struct DatabaseQuery {
    SheetRange database;
    SheetRange criteria;
    int32_t fieldColumn;    // sheet column of the field; -1 when the field is omitted
};

// Whether a function may be called without a field (DCOUNT and DCOUNTA).
enum DatabaseFieldRule { FIELD_REQUIRED = 0, FIELD_OPTIONAL = 1 };

// Reads the database, field and criteria arguments; 1, or 0 with #VALUE! in
// result for a bad field, a range of one row or a list of several areas.
static int StartDatabaseQuery(CellValue* args, EvalContext* context, DatabaseFieldRule rule, DatabaseQuery* query,
                              CellValue* result)
{
    if (!ReadCriteriaArea(&args[0], context, &query->database) ||
        !ReadCriteriaArea(&args[2], context, &query->criteria)) {
        SetErrorValue(result, ERR_VALUE);
        return 0;
    }
    query->fieldColumn = -1;
    if (rule == FIELD_REQUIRED || args[1].type != VAL_EMPTY) {
        CellValue column;
        ResolveDatabaseField(&args[1], &column, &query->database, context);
        if (column.type != VAL_NUMBER) {
            SetErrorValue(result, ERR_VALUE);
            return 0;
        }
        query->fieldColumn = query->database.range.firstColumn + (int)column.number - 1;
    }
    // Without a record row, or without a row of criteria, there is nothing to ask.
    if (query->database.range.firstRow == query->database.range.lastRow ||
        query->criteria.range.firstRow == query->criteria.range.lastRow) {
        SetErrorValue(result, ERR_VALUE);
        return 0;
    }
    return 1;
}

// The sheet row of the first record below `after` that the criteria accept, or -1.
static int NextMatchingRecord(const DatabaseQuery* query, int after)
{
    for (int row = after + 1; row <= query->database.range.lastRow; row++) {
        if (MatchCriteriaRange(&query->database, row, &query->criteria)) return row;
    }
    return -1;
}

static void ReadFieldCell(const DatabaseQuery* query, int row, CellValue* out)
{
    SheetRange address = {query->database.sheet,
                          {(uint16_t)row, (uint8_t)query->fieldColumn, (uint16_t)row, (uint8_t)query->fieldColumn}};
    out->type = VAL_EMPTY;
    GetCellValueAt(&address, out);
}

// What one walk over the matching records gathers.
struct DatabaseGathering {
    NumberList numbers;     // the numbers of the field column (only values and count are used)
    int32_t records;        // matching records
    int32_t filled;         // matching records whose field cell holds a number, a text or a logical
};

// Walks the matching records; 1, or 0 with the result set (the first error met
// in the field column, or #N/A when memory ran out) and nothing left held.
static int GatherDatabase(const DatabaseQuery* query, DatabaseGathering* gathering, CellValue* result)
{
    *gathering = DatabaseGathering{};
    int first = query->database.range.firstRow;
    // No more numbers than records: the list is made once, at its largest.
    if (query->fieldColumn >= 0 &&
        !AllocOrComplain(&gathering->numbers.values, (size_t)(query->database.range.lastRow - first) * sizeof(double))) {
        SetErrorValue(result, ERR_NA);
        return 0;
    }
    for (int row = NextMatchingRecord(query, first); row >= 0; row = NextMatchingRecord(query, row)) {
        gathering->records++;
        if (query->fieldColumn < 0) continue;
        CellValue cell;
        ReadFieldCell(query, row, &cell);
        if (cell.type == VAL_ERROR) {
            SetErrorValue(result, (ErrorCode)cell.error);
            FreeAndNull(&gathering->numbers.values);
            return 0;
        }
        if (cell.type == VAL_NUMBER) gathering->numbers.values[gathering->numbers.count++] = cell.number;
        if (cell.type == VAL_NUMBER || cell.type == VAL_TEXT || cell.type == VAL_LOGICAL) gathering->filled++;
        FreeCellValue(&cell);
    }
    return 1;
}

static void RunDatabaseAggregate(CellValue* args, CellValue* result, EvalContext* context, ListAggregate which)
{
    int counting = which == AGGREGATE_COUNT || which == AGGREGATE_COUNT_FILLED;
    DatabaseQuery query;
    if (!StartDatabaseQuery(args, context, counting ? FIELD_OPTIONAL : FIELD_REQUIRED, &query, result)) return;
    DatabaseGathering gathering;
    if (!GatherDatabase(&query, &gathering, result)) return;
    if (query.fieldColumn < 0) {
        result->number = gathering.records;
        result->type = VAL_NUMBER;
    } else if (which == AGGREGATE_COUNT_FILLED) {
        result->number = gathering.filled;
        result->type = VAL_NUMBER;
    } else {
        AggregateNumberList(which, &gathering.numbers, result);
    }
    FreeAndNull(&gathering.numbers.values);
}

CATALOGUE_ROUTINE(Fn_DAVERAGE) { RunDatabaseAggregate(args, result, context, AGGREGATE_AVERAGE); }
CATALOGUE_ROUTINE(Fn_DCOUNT) { RunDatabaseAggregate(args, result, context, AGGREGATE_COUNT); }
CATALOGUE_ROUTINE(Fn_DCOUNTA) { RunDatabaseAggregate(args, result, context, AGGREGATE_COUNT_FILLED); }
CATALOGUE_ROUTINE(Fn_DMAX) { RunDatabaseAggregate(args, result, context, AGGREGATE_MAX); }
CATALOGUE_ROUTINE(Fn_DMIN) { RunDatabaseAggregate(args, result, context, AGGREGATE_MIN); }
CATALOGUE_ROUTINE(Fn_DPRODUCT) { RunDatabaseAggregate(args, result, context, AGGREGATE_PRODUCT); }
CATALOGUE_ROUTINE(Fn_DSTDEV) { RunDatabaseAggregate(args, result, context, AGGREGATE_STDEV); }
CATALOGUE_ROUTINE(Fn_DSTDEVP) { RunDatabaseAggregate(args, result, context, AGGREGATE_STDEVP); }
CATALOGUE_ROUTINE(Fn_DSUM) { RunDatabaseAggregate(args, result, context, AGGREGATE_SUM); }
CATALOGUE_ROUTINE(Fn_DVAR) { RunDatabaseAggregate(args, result, context, AGGREGATE_VAR); }
CATALOGUE_ROUTINE(Fn_DVARP) { RunDatabaseAggregate(args, result, context, AGGREGATE_VARP); }

// The field cell of the single matching record, whatever it holds.
CATALOGUE_ROUTINE(Fn_DGET)
{
    DatabaseQuery query;
    if (!StartDatabaseQuery(args, context, FIELD_REQUIRED, &query, result)) return;
    int row = NextMatchingRecord(&query, query.database.range.firstRow);
    if (row < 0) {
        SetErrorValue(result, ERR_VALUE);
    } else if (NextMatchingRecord(&query, row) >= 0) {
        SetErrorValue(result, ERR_NUM);
    } else {
        ReadFieldCell(&query, row, result);
    }
}
