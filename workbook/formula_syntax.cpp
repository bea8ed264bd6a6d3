// Placeholders waiting for the formula syntax checker and the reference parser:
// until they arrive no text is taken for a formula or a reference, so typed
// formulas classify as text and texts never coerce to areas. The formula
// language replaces this file.
#include "workbook.h"

int CheckExpression(int sheet, const WCHAR* text, int start, int end, ExpressionUnionFlag unionFlag,
                    int* formatHint)
{
    (void)sheet;
    (void)text;
    (void)start;
    (void)end;
    (void)unionFlag;
    (void)formatHint;
    return -1;
}

int ParseReference(const WCHAR* text, int start, int end, SheetRange* out, uint32_t* flags,
                   ReferenceNotation notation)
{
    (void)text;
    (void)start;
    (void)end;
    (void)out;
    (void)flags;
    (void)notation;
    return -1;
}
