// Stand-in for the BIFF8 formula-token compiler until the file formats are
// built: it writes only the tokens that the engine's token readers look for
// (defined names as tName, string constants as tStr) and skips the rest of
// the formula. The file formats replace this file with the real compiler.
#include "../workbook/workbook.h"

#include <wchar.h>

enum { STAND_IN_TOKEN_NAME = 0x23, STAND_IN_TOKEN_STRING = 0x17 };

// Appends n bytes at *length; 0 when they do not fit.
static int AppendTokenBytes(uint8_t* tokens, int capacity, int* length, const uint8_t* bytes, int n)
{
    if (*length + n > capacity) return 0;
    for (int i = 0; i < n; i++) tokens[*length + i] = bytes[i];
    *length += n;
    return 1;
}

uint16_t CompileFormula(int sheet, const WCHAR* text, uint8_t* tokens, int tokenCapacity, uint8_t* extra,
                        int extraCapacity)
{
    (void)extra;
    (void)extraCapacity;
    if (!text || text[0] != L'=') return 0;
    int end = (int)wcslen(text);
    if (CheckExpression(sheet, text, 1, end, EXPR_LIST_ENDS, NULL) != end) return 0;
    int length = 0;
    for (int i = 1; i < end;) {
        WCHAR c = text[i];
        if (c == L'"') {
            int close = FindCharFrom(text, L'"', i + 1);
            if (close < 0) close = end;
            int characters = close - i - 1;
            if (characters > 255) return 0;
            uint8_t head[3] = {STAND_IN_TOKEN_STRING, (uint8_t)characters, 1};
            if (!AppendTokenBytes(tokens, tokenCapacity, &length, head, 3)) return 0;
            for (int k = i + 1; k < close; k++) {
                uint8_t unit[2] = {(uint8_t)(text[k] & 0xFF), (uint8_t)(text[k] >> 8)};
                if (!AppendTokenBytes(tokens, tokenCapacity, &length, unit, 2)) return 0;
            }
            i = close + 1;
            continue;
        }
        if ((c >= L'0' && c <= L'9') || c == FormulaDecimalSeparator()) {
            int next = SkipNumberLiteral(text, i, end);
            i = next > i ? next : i + 1;
            continue;
        }
        if (!IsNameChar(c)) {
            i++;
            continue;
        }
        int16_t nameIndex;
        int after = FindBuiltinFunction(text, i, end, LOOKUP_CALL) >= 0 ? -1
                                                                         : ParseDefinedNameRef(sheet, text, i, end, &nameIndex);
        if (after > i) {
            int position = nameIndex + 1;
            uint8_t token[5] = {STAND_IN_TOKEN_NAME, (uint8_t)(position & 0xFF), (uint8_t)(position >> 8), 0, 0};
            if (!AppendTokenBytes(tokens, tokenCapacity, &length, token, 5)) return 0;
            i = after;
            continue;
        }
        while (i < end && IsNameChar(text[i]) && text[i] != L'"') i++;
    }
    return (uint16_t)length;
}
