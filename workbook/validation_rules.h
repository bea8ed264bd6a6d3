// The data-validation rules of a sheet as the model applies them: the rule
// covering a cell, the test of a value against a rule, and the walk over the
// cells of an entry that finds each cell failing its rule.
#pragma once

#include "workbook/workbook.h"
#include "workbook/cells.h"

// The first rule of the active sheet, in rule order, one of whose ranges
// holds the cell; -1 when none does.
int FindValidationRule(CellAddress cell);
// 1 and the bound: the number read from a text that is no formula, or the
// formula (relative to A1) evaluated at the cell as a number; 0 otherwise.
int EvaluateValidationBound(const WCHAR* text, double* out, CellAddress cell);
// The rule's low (first formula) bound, and for between and not between its
// high bound, compared with x by the rule's operator; 0 when a bound fails.
int CompareValidationValue(const ValidationRule* rule, CellAddress cell, double x);
// 1 when the value of the cell at `at` of the active sheet passes the rule
// (by the rule's type; the ignore-blank flag is not consulted), else 0.
int PassesValidation(const ValidationRule* rule, CellAddress at, const CellValue* value);

// A walk over the cells of a range of the active sheet, in row order, that
// stops at each cell whose value fails the rule covering it. Positions without
// a cell record, cells without a rule, rules that show no error and rules of
// any value are passed over; a dirty cell is computed before it is tested.
struct ValidationWalk {
    int32_t sheet;              // the active sheet when the walk began
    CellRangeCursor cells;      // the cells not yet tested
    Cell* failed;               // the cell last found failing; NULL before and after
    int32_t rule;               // index of failed's rule in the sheet's validations; -1 none
};
// A walk before the range's first cell; one of nothing when the active sheet
// has no rules.
ValidationWalk StartValidationWalk(const CellRange* range);
// 1 with the next failing cell and its rule in the walk; 0 when none is left.
int NextValidationFailure(ValidationWalk* walk);
