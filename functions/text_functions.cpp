// The text functions (CHAR ... VALUE). Every length, position and count is in
// UTF-16 code units, letter case folds for A to Z only, and DOLLAR, FIXED and
// TEXT render through the number formats. A text result is fresh storage that
// the result owns; one that cannot be allocated is #N/A after the box.
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"
#include "workbook/formulas.h"

#include <math.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

// No text result is longer than TEXT_VALUE_LIMIT code units: a longer one is
// #VALUE!. Results that multiply their input (REPT, SUBSTITUTE) are sized in
// 64 bits before they are refused.
static const int TEXT_RESULT_LIMIT = TEXT_VALUE_LIMIT;

// The most decimals DOLLAR and FIXED write; more give #VALUE!.
static const int TEXT_DECIMALS_LIMIT = 127;

// The text of an argument slot; the empty text for a slot that holds none.
static const WCHAR* ArgumentText(const CellValue* arg)
{
    return (arg->type == VAL_TEXT && arg->text) ? arg->text : L"";
}

// Allocates an empty text of `length` units (terminated) into *text; 1, or 0
// with the result set to #VALUE! for a text longer than the limit, or to #N/A
// after the box.
static int AllocTextResult(WCHAR** text, uint64_t length, CellValue* result)
{
    *text = NULL;
    if (length > TEXT_RESULT_LIMIT) {
        SetErrorValue(result, ERR_VALUE);
        return 0;
    }
    if (!AllocOrComplain(text, (size_t)(length + 1) * sizeof(WCHAR))) {
        SetErrorValue(result, ERR_NA);
        return 0;
    }
    (*text)[length] = 0;
    return 1;
}

// Hands an allocated text to the result.
static void PutTextResult(CellValue* result, WCHAR* text)
{
    result->text = text;
    result->type = VAL_TEXT;
}

// Copies `length` units of source into the result as its own text.
static void SetTextResult(CellValue* result, const WCHAR* source, size_t length)
{
    WCHAR* text;
    if (!AllocTextResult(&text, length, result)) return;
    memcpy(text, source, length * sizeof(WCHAR));
    PutTextResult(result, text);
}

// The count or position of an argument truncated toward zero; `absent` when
// the optional argument was left out.
static double ArgumentCount(const CellValue* arg, double absent)
{
    if (arg->type == VAL_EMPTY) return absent;
    return trunc(arg->number);
}

// ---------------------------------------------------------------------------
// Characters and case
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_CHAR)
{
    double code = trunc(args[0].number);
    if (!(code >= 1 && code <= 255)) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    WCHAR one = (WCHAR)code;
    SetTextResult(result, &one, 1);
}

CATALOGUE_ROUTINE(Fn_CODE)
{
    const WCHAR* text = ArgumentText(&args[0]);
    if (!text[0]) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    result->number = text[0];
    result->type = VAL_NUMBER;
}

CATALOGUE_ROUTINE(Fn_CLEAN)
{
    const WCHAR* source = ArgumentText(&args[0]);
    size_t length = wcslen(source);
    WCHAR* text;
    if (!AllocTextResult(&text, length, result)) return;
    size_t n = 0;
    for (size_t i = 0; i < length; i++) {
        if (source[i] >= 32 && source[i] != 127) text[n++] = source[i];
    }
    text[n] = 0;
    PutTextResult(result, text);
}

enum TextCaseKind { TEXT_TO_LOWER = 0, TEXT_TO_UPPER = 1 };

static void SetFoldedText(const CellValue* arg, TextCaseKind kind, CellValue* result)
{
    const WCHAR* source = ArgumentText(arg);
    size_t length = wcslen(source);
    WCHAR* text;
    if (!AllocTextResult(&text, length, result)) return;
    // Letters of every script change their case, not only A to Z.
    memcpy(text, source, length * sizeof(WCHAR));
    text[length] = 0;
    if (length) {
        if (kind == TEXT_TO_UPPER) CharUpperBuffW(text, (DWORD)length);
        else CharLowerBuffW(text, (DWORD)length);
    }
    PutTextResult(result, text);
}

CATALOGUE_ROUTINE(Fn_LOWER)
{
    SetFoldedText(&args[0], TEXT_TO_LOWER, result);
}

CATALOGUE_ROUTINE(Fn_UPPER)
{
    SetFoldedText(&args[0], TEXT_TO_UPPER, result);
}

// A letter of any script continues a word; only A to Z change their case.
static int IsWordLetter(WCHAR c)
{
    WORD type = 0;
    return GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & C1_ALPHA);
}

CATALOGUE_ROUTINE(Fn_PROPER)
{
    const WCHAR* source = ArgumentText(&args[0]);
    size_t length = wcslen(source);
    WCHAR* text;
    if (!AllocTextResult(&text, length, result)) return;
    int inWord = 0;
    for (size_t i = 0; i < length; i++) {
        WCHAR c = source[i];
        if (IsWordLetter(c)) {
            text[i] = inWord ? FoldToLower(c) : FoldToUpper(c);
            inWord = 1;
        } else {
            text[i] = c;
            inWord = 0;
        }
    }
    PutTextResult(result, text);
}

CATALOGUE_ROUTINE(Fn_TRIM)
{
    const WCHAR* source = ArgumentText(&args[0]);
    size_t length = wcslen(source);
    WCHAR* text;
    if (!AllocTextResult(&text, length, result)) return;
    size_t n = 0;
    for (size_t i = 0; i < length; i++) {
        if (source[i] == L' ' && (n == 0 || text[n - 1] == L' ')) continue;
        text[n++] = source[i];
    }
    if (n > 0 && text[n - 1] == L' ') n--;
    text[n] = 0;
    PutTextResult(result, text);
}

// ---------------------------------------------------------------------------
// Lengths, pieces and joins
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_LEN)
{
    result->number = (double)wcslen(ArgumentText(&args[0]));
    result->type = VAL_NUMBER;
}

CATALOGUE_ROUTINE(Fn_EXACT)
{
    SetLogicalValue(result, wcscmp(ArgumentText(&args[0]), ArgumentText(&args[1])) == 0);
}

enum TextEndKind { TEXT_FROM_LEFT = 0, TEXT_FROM_RIGHT = 1 };

// The first or last num_chars units (1 when absent) of the text.
static void SetTextEnd(const CellValue* args, TextEndKind end, CellValue* result)
{
    const WCHAR* text = ArgumentText(&args[0]);
    double count = ArgumentCount(&args[1], 1);
    if (count < 0) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    size_t length = wcslen(text);
    size_t taken = count < (double)length ? (size_t)count : length;
    SetTextResult(result, end == TEXT_FROM_LEFT ? text : text + length - taken, taken);
}

CATALOGUE_ROUTINE(Fn_LEFT)
{
    SetTextEnd(args, TEXT_FROM_LEFT, result);
}

CATALOGUE_ROUTINE(Fn_RIGHT)
{
    SetTextEnd(args, TEXT_FROM_RIGHT, result);
}

CATALOGUE_ROUTINE(Fn_MID)
{
    const WCHAR* text = ArgumentText(&args[0]);
    double start = trunc(args[1].number);
    double count = trunc(args[2].number);
    if (!(start >= 1) || !(count >= 0)) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    size_t length = wcslen(text);
    if (start > (double)length) {
        SetTextResult(result, text, 0);
        return;
    }
    size_t from = (size_t)start - 1;
    size_t rest = length - from;
    SetTextResult(result, text + from, count < (double)rest ? (size_t)count : rest);
}

CATALOGUE_ROUTINE(Fn_REPLACE)
{
    const WCHAR* old = ArgumentText(&args[0]);
    double start = trunc(args[1].number);
    double count = trunc(args[2].number);
    const WCHAR* insert = ArgumentText(&args[3]);
    // Positions before the text would address characters that are not there.
    if (!(start >= 1) || !(count >= 0)) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    size_t oldLength = wcslen(old), insertLength = wcslen(insert);
    size_t before = start - 1 < (double)oldLength ? (size_t)start - 1 : oldLength;
    size_t left = oldLength - before;
    size_t after = count < (double)left ? left - (size_t)count : 0;
    WCHAR* text;
    if (!AllocTextResult(&text, (uint64_t)before + insertLength + after, result)) return;
    memcpy(text, old, before * sizeof(WCHAR));
    memcpy(text + before, insert, insertLength * sizeof(WCHAR));
    memcpy(text + before + insertLength, old + oldLength - after, after * sizeof(WCHAR));
    PutTextResult(result, text);
}

CATALOGUE_ROUTINE(Fn_REPT)
{
    const WCHAR* source = ArgumentText(&args[0]);
    double times = trunc(args[1].number);
    size_t length = wcslen(source);
    if (!(times > 0) || length == 0) {
        SetTextResult(result, source, 0);
        return;
    }
    if (times > TEXT_RESULT_LIMIT || (uint64_t)length * (uint64_t)times > TEXT_RESULT_LIMIT) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    size_t count = (size_t)times;
    WCHAR* text;
    if (!AllocTextResult(&text, (uint64_t)length * count, result)) return;
    for (size_t i = 0; i < count; i++) memcpy(text + i * length, source, length * sizeof(WCHAR));
    PutTextResult(result, text);
}

CATALOGUE_ROUTINE(Fn_CONCATENATE)
{
    uint64_t total = 0;
    for (int i = 0; i < 30; i++) total += wcslen(ArgumentText(&args[i]));
    WCHAR* text;
    if (!AllocTextResult(&text, total, result)) return;
    size_t n = 0;
    for (int i = 0; i < 30; i++) {
        const WCHAR* part = ArgumentText(&args[i]);
        size_t length = wcslen(part);
        memcpy(text + n, part, length * sizeof(WCHAR));
        n += length;
    }
    PutTextResult(result, text);
}

CATALOGUE_ROUTINE(Fn_T)
{
    if (args[0].type == VAL_ERROR) {
        SetErrorValue(result, (ErrorCode)args[0].error);
        return;
    }
    const WCHAR* text = ArgumentText(&args[0]);
    SetTextResult(result, text, wcslen(text));
}

CATALOGUE_ROUTINE(Fn_VALUE)
{
    // The argument's conversion has already read the text as a number.
    if (args[0].type == VAL_ERROR) {
        SetErrorValue(result, (ErrorCode)args[0].error);
        return;
    }
    SetFiniteNumberValue(result, args[0].type == VAL_NUMBER ? args[0].number : 0);
}

// ---------------------------------------------------------------------------
// Searching and substituting
// ---------------------------------------------------------------------------

// The start position of FIND and SEARCH as a 0-based index into a text of
// `length` units; -1 when it lies before the text or past its end. Only an
// empty find text may stand just past the end, where it is found.
static int64_t FindStartIndex(const CellValue* arg, size_t length, size_t findLength)
{
    double start = ArgumentCount(arg, 1);
    double last = findLength == 0 ? (double)length + 1 : (double)length;
    if (!(start >= 1) || start > last) return -1;
    return (int64_t)start - 1;
}

CATALOGUE_ROUTINE(Fn_FIND)
{
    const WCHAR* find = ArgumentText(&args[0]);
    const WCHAR* within = ArgumentText(&args[1]);
    size_t findLength = wcslen(find), length = wcslen(within);
    int64_t start = FindStartIndex(&args[2], length, findLength);
    if (start < 0) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    for (size_t p = (size_t)start; p + findLength <= length; p++) {
        if (wmemcmp(within + p, find, findLength) == 0) {
            result->number = (double)(p + 1);
            result->type = VAL_NUMBER;
            return;
        }
    }
    SetErrorValue(result, ERR_VALUE);
}

// Writes into pattern the find text followed by "*", so that it matches at the
// start of a tail. A "~" that would escape nothing in the find text is doubled
// first, or it would turn the added "*" into a literal star.
static void BuildSearchPattern(const WCHAR* find, size_t length, WCHAR* pattern)
{
    size_t n = 0;
    for (size_t i = 0; i < length; i++) {
        pattern[n++] = find[i];
        if (find[i] != L'~') continue;
        if (i + 1 < length && (find[i + 1] == L'*' || find[i + 1] == L'?' || find[i + 1] == L'~')) {
            pattern[n++] = find[++i];
        } else if (i + 1 == length) {
            pattern[n++] = L'~';
        }
    }
    pattern[n++] = L'*';
    pattern[n] = 0;
}

CATALOGUE_ROUTINE(Fn_SEARCH)
{
    const WCHAR* find = ArgumentText(&args[0]);
    const WCHAR* within = ArgumentText(&args[1]);
    size_t findLength = wcslen(find), length = wcslen(within);
    int64_t start = FindStartIndex(&args[2], length, findLength);
    if (start < 0) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    // The pattern is no result: it may be longer than a result may.
    WCHAR* pattern;
    if (!AllocOrComplain(&pattern, (findLength + 3) * sizeof(WCHAR))) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    BuildSearchPattern(find, findLength, pattern);
    for (size_t p = (size_t)start; p <= length; p++) {
        if (WildcardMatch(pattern, within + p, WILDCARD_IGNORE_CASE)) {
            FreeAndNull(&pattern);
            result->number = (double)(p + 1);
            result->type = VAL_NUMBER;
            return;
        }
    }
    FreeAndNull(&pattern);
    SetErrorValue(result, ERR_VALUE);
}

CATALOGUE_ROUTINE(Fn_SUBSTITUTE)
{
    const WCHAR* source = ArgumentText(&args[0]);
    const WCHAR* old = ArgumentText(&args[1]);
    const WCHAR* insert = ArgumentText(&args[2]);
    double instance = ArgumentCount(&args[3], 0);
    size_t length = wcslen(source), oldLength = wcslen(old), insertLength = wcslen(insert);
    // Without an old text there is nothing to replace; a negative instance changes nothing.
    if (oldLength == 0 || instance < 0) {
        SetTextResult(result, source, length);
        return;
    }
    // Which occurrences change: every one (instance 0), or only the n-th.
    uint64_t occurrences = 0, replaced = 0;
    for (size_t p = 0; p + oldLength <= length;) {
        if (wmemcmp(source + p, old, oldLength) != 0) {
            p++;
            continue;
        }
        occurrences++;
        if (instance == 0 || (double)occurrences == instance) replaced++;
        p += oldLength;
    }
    uint64_t total = length - replaced * oldLength + replaced * insertLength;
    WCHAR* text;
    if (!AllocTextResult(&text, total, result)) return;
    size_t n = 0;
    occurrences = 0;
    for (size_t p = 0; p < length;) {
        if (p + oldLength <= length && wmemcmp(source + p, old, oldLength) == 0) {
            occurrences++;
            if (instance == 0 || (double)occurrences == instance) {
                memcpy(text + n, insert, insertLength * sizeof(WCHAR));
                n += insertLength;
            } else {
                memcpy(text + n, source + p, oldLength * sizeof(WCHAR));
                n += oldLength;
            }
            p += oldLength;
        } else {
            text[n++] = source[p++];
        }
    }
    PutTextResult(result, text);
}

// ---------------------------------------------------------------------------
// Numbers rendered as text
// ---------------------------------------------------------------------------

// Renders the value through an internal format code into the result. The
// renderer writes into a buffer of fixed size; a text that fills it may have
// been cut short and is refused with #VALUE! rather than shown truncated.
static void SetRenderedText(double value, const WCHAR* code, CellValue* result)
{
    if (!isfinite(value)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    const WCHAR* rendered = FormatNumber(value, code, NULL, 0, NULL);
    size_t length = wcslen(rendered);
    if (length >= RENDERED_NUMBER_CAPACITY - 1) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    SetTextResult(result, rendered, length);
}

// The value rounded at `decimals` places (negative ones round to tens,
// hundreds, ...) exactly as ROUND rounds it, into *rounded; 0 with the error
// in the result when the rounded value is no finite number.
static int RoundAtDecimals(double value, int decimals, double* rounded, CellValue* result)
{
    CellValue slots[30] = {};
    slots[0].number = value;
    slots[0].type = VAL_NUMBER;
    slots[1].number = decimals;
    slots[1].type = VAL_NUMBER;
    CellValue out = {};
    Fn_ROUND(slots, &out, NULL);
    if (out.type != VAL_NUMBER) {
        SetErrorValue(result, out.type == VAL_ERROR ? (ErrorCode)out.error : ERR_NUM);
        return 0;
    }
    *rounded = out.number;
    return 1;
}

// The decimals argument of DOLLAR and FIXED (2 when absent); 0 with #VALUE!
// in the result when there are more than the code can carry.
static int ReadTextDecimals(const CellValue* arg, int* decimals, CellValue* result)
{
    double d = ArgumentCount(arg, 2);
    if (d > TEXT_DECIMALS_LIMIT) {
        SetErrorValue(result, ERR_VALUE);
        return 0;
    }
    *decimals = d < -400 ? -400 : (int)d;
    return 1;
}

// Appends "#,##0" or "0" and, for positive decimals, "." and that many zeros.
static size_t AppendDecimalsCode(WCHAR* code, size_t n, const WCHAR* integerPart, int decimals)
{
    for (const WCHAR* p = integerPart; *p; p++) code[n++] = *p;
    if (decimals > 0) {
        code[n++] = L'.';
        for (int i = 0; i < decimals; i++) code[n++] = L'0';
    }
    return n;
}

// Appends the regional currency symbol with every unit escaped, so that a
// symbol holding a full stop, a digit or a letter of the date codes stays literal.
static size_t AppendCurrencySymbol(WCHAR* code, size_t n)
{
    for (const WCHAR* p = LocaleSettings.currencySymbol; *p; p++) {
        code[n++] = L'\\';
        code[n++] = *p;
    }
    return n;
}

// Room for two sections of an escaped symbol, "#,##0", the decimals and the parentheses.
static const int TEXT_CODE_CAPACITY =
    2 * (2 * (int)(sizeof LocaleSettings.currencySymbol / sizeof(WCHAR)) + 6 + 1 + TEXT_DECIMALS_LIMIT) + 8;

CATALOGUE_ROUTINE(Fn_DOLLAR)
{
    int decimals;
    if (!ReadTextDecimals(&args[1], &decimals, result)) return;
    WCHAR code[TEXT_CODE_CAPACITY];
    size_t n = AppendCurrencySymbol(code, 0);
    n = AppendDecimalsCode(code, n, L"#,##0", decimals);
    code[n++] = L';';
    code[n++] = L'(';
    n = AppendCurrencySymbol(code, n);
    n = AppendDecimalsCode(code, n, L"#,##0", decimals);
    code[n++] = L')';
    code[n] = 0;
    double rounded;
    if (RoundAtDecimals(args[0].number, decimals, &rounded, result)) SetRenderedText(rounded, code, result);
}

CATALOGUE_ROUTINE(Fn_FIXED)
{
    int decimals;
    if (!ReadTextDecimals(&args[1], &decimals, result)) return;
    int noCommas = args[2].type == VAL_LOGICAL ? args[2].logical != 0
                   : args[2].type == VAL_NUMBER ? args[2].number != 0 : 0;
    WCHAR code[TEXT_CODE_CAPACITY];
    size_t n = AppendDecimalsCode(code, 0, noCommas ? L"0" : L"#,##0", decimals);
    code[n] = 0;
    double rounded;
    if (RoundAtDecimals(args[0].number, decimals, &rounded, result)) SetRenderedText(rounded, code, result);
}

CATALOGUE_ROUTINE(Fn_TEXT)
{
    SetRenderedText(args[0].number, ArgumentText(&args[1]), result);
}
