// The small arithmetic that readers of numbers, dates and formulas share:
// the decimal-digit test and division rounded toward minus infinity.
#pragma once

#include "workbook/workbook.h"

// 1 for the ASCII digits 0 to 9 (not the other scripts' digits), else 0.
inline int IsDigit(WCHAR c)
{
    return c >= L'0' && c <= L'9';
}

// The quotient rounded down (toward minus infinity), for either sign of b.
inline int64_t FloorDivide(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
