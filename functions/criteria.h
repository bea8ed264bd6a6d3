// The criteria matcher shared by COUNTIF, SUMIF, the database functions, the
// advanced filter and the data form: one value against a criterion typed the
// way users type criteria in a sheet, and one database record against a
// criteria range (a header row, then one alternative per row).
#pragma once

#include "workbook/workbook.h"

// 1 when the value satisfies the criterion, else 0. The criterion is only read.
// The value may be converted in place (a text met by a number criterion becomes
// its number, or an error), so callers pass a value they own, free it afterwards
// and do not use it again.
int MatchCriterion(const CellValue* criterion, CellValue* value);


// 1 when some criteria row below the criteria header holds for the record in
// sheet row `recordRow`, else 0 (always 0 for a criteria range of one row).
// Both ranges have their sheet resolved.
int MatchCriteriaRange(const SheetRange* database, int recordRow, const SheetRange* criteria);


// The column, counted from 1 within the database range, that a database
// function's field argument names, as a number value in out; #VALUE! in out when
// the field names no column. The database's sheet -1 means the context's sheet.
void ResolveDatabaseField(const CellValue* field, CellValue* out, const SheetRange* database, EvalContext* context);

// The single area of a range argument (an area, or a list of one area) with
// sheet -1 resolved to the context's sheet; 1, or 0 for anything else (a list
// of several areas has no one top-left cell or header row).
int ReadCriteriaArea(const CellValue* value, const EvalContext* context, SheetRange* out);
