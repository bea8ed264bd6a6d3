// Logical functions and the routines behind the constant table: TRUE,
// FALSE and the seven error literals.
#include "functions.h"

// Also the routine of END.IF.
CATALOGUE_ROUTINE(Fn_TRUE)
{
    (void)args;
    (void)context;
    result->logical = 1;
    result->type = VAL_LOGICAL;
}

CATALOGUE_ROUTINE(Fn_FALSE)
{
    (void)args;
    (void)context;
    result->logical = 0;
    result->type = VAL_LOGICAL;
}

// The error literals. #N/A is also the routine of NA and GETPIVOTDATA.
#define ERROR_LITERAL_ROUTINE(name, code) \
    CATALOGUE_ROUTINE(name) \
    { \
        (void)args; \
        (void)context; \
        result->error = code; \
        result->type = VAL_ERROR; \
    }

ERROR_LITERAL_ROUTINE(Fn_ERR_NULL, ERR_NULL)
ERROR_LITERAL_ROUTINE(Fn_ERR_DIV0, ERR_DIV0)
ERROR_LITERAL_ROUTINE(Fn_ERR_VALUE, ERR_VALUE)
ERROR_LITERAL_ROUTINE(Fn_ERR_REF, ERR_REF)
ERROR_LITERAL_ROUTINE(Fn_ERR_NAME, ERR_NAME)
ERROR_LITERAL_ROUTINE(Fn_ERR_NUM, ERR_NUM)
ERROR_LITERAL_ROUTINE(Fn_NA, ERR_NA)
