// The number-format table of a workbook.
#include "workbook.h"

// The built-in entries come with the number-format table; a new workbook
// starts with an empty table until then.
int AddBuiltinNumberFormats(Workbook* book)
{
    book->formatCount = 0;
    return 1;
}
