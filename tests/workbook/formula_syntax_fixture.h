// The formula checker's fixture and its check of a whole text.
#pragma once

#include "tests/common/cell_support.h"

class FormulaSyntaxTest : public FormulaTest {};

// 1 when the checker takes the whole text as a formula.
inline int Accepts(const std::wstring& text, int* hint = NULL)
{
    return CheckExpression(SHEET1, text.c_str(), 0, (int)text.size(), EXPR_LIST_ENDS, hint) == (int)text.size();
}
