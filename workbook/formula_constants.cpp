// The constants of the formula language: TRUE, FALSE and the error literals,
// each read by a routine of the catalogue's calling convention. The function
// library's TRUE(), FALSE() and NA() rows use the same routines.
#include "workbook/workbook.h"
#include "workbook/formulas.h"
#include "workbook/values.h"

#define LITERAL_ROUTINE(name) void name(CellValue* args, CellValue* result, EvalContext* context)

LITERAL_ROUTINE(Fn_TRUE)
{
    (void)args;
    (void)context;
    SetLogicalValue(result, 1);
}

LITERAL_ROUTINE(Fn_FALSE)
{
    (void)args;
    (void)context;
    SetLogicalValue(result, 0);
}

// The error literals. #N/A is also the routine of NA and GETPIVOTDATA.
#define ERROR_LITERAL_ROUTINE(name, code) \
    LITERAL_ROUTINE(name) \
    { \
        (void)args; \
        (void)context; \
        InitErrorValue(result, code); \
    }

static ERROR_LITERAL_ROUTINE(Fn_ERR_NULL, ERR_NULL)
static ERROR_LITERAL_ROUTINE(Fn_ERR_DIV0, ERR_DIV0)
static ERROR_LITERAL_ROUTINE(Fn_ERR_VALUE, ERR_VALUE)
static ERROR_LITERAL_ROUTINE(Fn_ERR_REF, ERR_REF)
static ERROR_LITERAL_ROUTINE(Fn_ERR_NAME, ERR_NAME)
static ERROR_LITERAL_ROUTINE(Fn_ERR_NUM, ERR_NUM)
ERROR_LITERAL_ROUTINE(Fn_NA, ERR_NA)

const ConstantEntry ConstantTable[CONSTANT_TABLE_SIZE] = {
    // literal      routine         code
    {L"#DIV/0!", Fn_ERR_DIV0, -7},
    {L"#N/A", Fn_NA, -42},
    {L"#NAME?", Fn_ERR_NAME, -29},
    {L"#NULL!", Fn_ERR_NULL, 0},
    {L"#NUM!", Fn_ERR_NUM, -36},
    {L"#REF!", Fn_ERR_REF, -23},
    {L"#VALUE!", Fn_ERR_VALUE, -15},
    {L"FALSE", Fn_FALSE, 35},
    {L"TRUE", Fn_TRUE, 34},
};
