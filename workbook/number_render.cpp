// Rendering of numbers through format codes: the sections of a code with their
// conditions and colours, and the walk that turns a value into the text of a
// cell, a chart label or TEXT. Other files call FormatNumber, ParseFormatSections,
// FreeFormatSections, LocateFormatSection and TestSectionCondition. FormatNumber
// reads the code afresh on every call, copies nothing out of it and writes into
// one static buffer.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"
#include "workbook/arithmetic.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

static WCHAR RenderedNumber[RENDERED_NUMBER_CAPACITY];

static int IsPlaceholder(WCHAR c)
{
    return c == L'0' || c == L'#' || c == L'?';
}

// ---------------------------------------------------------------------------
// Sections
// ---------------------------------------------------------------------------

void FreeFormatSections(FormatSection sections[4])
{
    for (int s = 0; s < 4; s++) FreeAndNull(&sections[s].code);
}

int TestSectionCondition(int op, double threshold, double value)
{
    switch (op) {
    case SOP_EQUAL: return value == threshold;
    case SOP_GREATER: return value > threshold;
    case SOP_GREATER_EQUAL: return value >= threshold;
    case SOP_LESS: return value < threshold;
    case SOP_LESS_EQUAL: return value <= threshold;
    case SOP_NOT_EQUAL: return value != threshold;
    default: return 0;
    }
}

// The operator at code[i] and its length, or SOP_NONE.
static int ReadSectionOperator(const WCHAR* code, int i, int end, int* length)
{
    static const struct {
        const WCHAR* text;
        int op;
    } Operators[] = {
        // longest first, so that "<=" is not read as "<"
        {L"<=", SOP_LESS_EQUAL}, {L"<>", SOP_NOT_EQUAL}, {L">=", SOP_GREATER_EQUAL},
        {L"<", SOP_LESS},        {L"=", SOP_EQUAL},      {L">", SOP_GREATER},
    };
    for (const auto& entry : Operators) {
        int n = (int)wcslen(entry.text);
        if (i + n <= end && wcsncmp(code + i, entry.text, n) == 0) {
            *length = n;
            return entry.op;
        }
    }
    *length = 0;
    return SOP_NONE;
}

// Reads the colour and condition groups at the start of a section from code[i]
// and returns the index of the first character of the section's own code. An
// elapsed-time group ends the groups and stays in the code; a "[" without its
// "]" in the section is a literal.
static int ReadSectionGroups(const WCHAR* code, int i, int length, FormatSection* section)
{
    while (i < length && code[i] == L'[') {
        // A locale group with a currency symbol stays in the code, which shows
        // the symbol; a bare locale is dropped.
        int group = LocaleGroupEnd(code, i, length);
        if (group && LocaleGroupSymbol(code, i, group) > 0) break;
        if (group) {
            i = group;
            continue;
        }
        int close = i + 1;
        while (close < length && code[close] != L']' && code[close] != L';') close++;
        if (close >= length || code[close] != L']') break;
        const WCHAR* inner = code + i + 1;
        int innerLength = close - i - 1;
        if (IsElapsedTimeGroup(inner, innerLength)) break;
        int colour = FindFormatColourWord(inner, innerLength, FORMAT_INTERNAL_WORD);
        if (colour >= 0) {
            section->colour = (uint8_t)colour;
        } else {
            int opLength;
            int op = ReadSectionOperator(code, i + 1, close, &opLength);
            double threshold = 0;
            // Any other group, such as a locale tag, is dropped; so is a
            // condition whose number does not read.
            if (op != SOP_NONE && ParseNumberText(code, i + 1 + opLength, close, &threshold, NUMBER_NO_THOUSANDS)) {
                section->op = (uint8_t)op;
                section->threshold = threshold;
            }
        }
        i = close + 1;
    }
    return i;
}

static void ClearSection(FormatSection* section)
{
    section->kind = FSK_ABSENT;
    section->colour = FORMAT_NO_COLOUR;
    section->op = SOP_NONE;
    section->threshold = 0;
    section->code = NULL;
}

// Reads the section that begins at i: its groups into *section, its own code
// [*start, return value); the result is the index of its ";" or the length.
static int ScanSection(const WCHAR* code, int i, int length, FormatSection* section, int* start)
{
    *start = ReadSectionGroups(code, i, length, section);
    i = *start;
    while (i < length && code[i] != L';') i = SkipFormatCodeUnit(code, i, length);
    return i;
}

// Where the own code of each section lies in the code.
struct SectionSpans {
    int start[4];
    int end[4];
};

// Fills the kinds, colours and conditions of the four sections and their spans,
// copying nothing.
static void ScanSections(const WCHAR* code, int length, FormatSection sections[4], SectionSpans* spans)
{
    for (int s = 0; s < 4; s++) {
        ClearSection(&sections[s]);
        spans->start[s] = spans->end[s] = 0;
    }
    if (length == 0) {
        sections[0].kind = FSK_NOTHING;
        return;
    }
    int i = 0;
    for (int s = 0; s < 4; s++) {
        FormatSection* section = &sections[s];
        i = ScanSection(code, i, length, section, &spans->start[s]);
        spans->end[s] = i;
        if (i > spans->start[s]) section->kind = section->op != SOP_NONE ? FSK_CONDITION : FSK_CODE;
        else if (section->colour == FORMAT_NO_COLOUR && section->op == SOP_NONE) section->kind = FSK_NOTHING;
        if (i >= length) return;
        i++;    // the ";"
        if (i >= length) {
            if (s + 1 < 4) sections[s + 1].kind = FSK_NOTHING;
            return;
        }
    }
}

void ParseFormatSections(const WCHAR* code, FormatSection sections[4])
{
    SectionSpans spans;
    ScanSections(code, code ? (int)wcslen(code) : 0, sections, &spans);
    for (int s = 0; s < 4; s++) {
        FormatSection* section = &sections[s];
        int n = spans.end[s] - spans.start[s];
        if (section->kind == FSK_CODE || section->kind == FSK_CONDITION) {
            if (AllocOrComplain(&section->code, (size_t)(n + 1) * sizeof(WCHAR))) {
                memcpy(section->code, code + spans.start[s], (size_t)n * sizeof(WCHAR));
                section->code[n] = 0;
            }
        } else if (section->kind == FSK_ABSENT && (section->colour != FORMAT_NO_COLOUR || section->op != SOP_NONE)) {
            DupString(&section->code, L"General");
        }
    }
}

int LocateFormatSection(const WCHAR* code, int index, int* start, int* end, uint8_t* colour)
{
    int length = code ? (int)wcslen(code) : 0;
    int i = 0;
    for (int s = 0; s <= index; s++) {
        FormatSection section;
        ClearSection(&section);
        if (s > 0) {
            if (i >= length) return 0;
            i++;    // the ";" that ended the section before
        }
        i = ScanSection(code, i, length, &section, start);
        *end = i;
        *colour = section.colour;
    }
    return 1;
}

// The section a value renders with: a section index, or one of these.
enum { CHOSEN_NOTHING = -2, CHOSEN_GENERAL = -1 };
struct SectionChoice {
    int section;
    int minus;      // the text starts with "-"
};

// The fall-back of several rows: General when section 3 is absent, nothing when
// it is empty, else section 3.
static SectionChoice ChooseThirdSection(int k3, int minus)
{
    if (k3 == FSK_ABSENT) return {CHOSEN_GENERAL, minus};
    if (k3 == FSK_NOTHING) return {CHOSEN_NOTHING, 0};
    return {2, minus};
}

// 1 when the section's condition holds for negative numbers only: such a
// section is written for negatives and carries its own sign, so no minus is
// put before it.
static int HoldsForNegativesOnly(const FormatSection* section)
{
    switch (section->op) {
    case SOP_LESS: return section->threshold <= 0;
    case SOP_LESS_EQUAL:
    case SOP_EQUAL: return section->threshold < 0;
    default: return 0;
    }
}

static SectionChoice ChooseSection(const FormatSection* s, double v)
{
    int k2 = s[1].kind, k3 = s[2].kind;
    int c1 = TestSectionCondition(s[0].op, s[0].threshold, v);
    int c2 = TestSectionCondition(s[1].op, s[1].threshold, v);
    int negative = v < 0;
    int minus1 = negative && !HoldsForNegativesOnly(&s[0]);
    int minus2 = negative && !HoldsForNegativesOnly(&s[1]);
    const SectionChoice nothing = {CHOSEN_NOTHING, 0};
    switch (s[0].kind) {
    case FSK_ABSENT:
        return {CHOSEN_GENERAL, negative};
    case FSK_NOTHING:
        if (v > 0) return nothing;
        if (v == 0) {
            if (k2 == FSK_NOTHING || k2 == FSK_CODE) return k3 == FSK_CODE ? SectionChoice{2, 0} : nothing;
            return c2 ? nothing : ChooseThirdSection(k3, 0);
        }
        if (k2 == FSK_NOTHING) return nothing;
        if (k2 == FSK_CODE) return {1, 0};
        return c2 ? nothing : ChooseThirdSection(k3, 1);
    case FSK_CODE:
        if (v > 0) return {0, 0};
        if (v == 0) {
            if (k2 == FSK_ABSENT) return {0, 0};
            if (k2 == FSK_NOTHING || k2 == FSK_CODE)
                return k3 == FSK_ABSENT ? SectionChoice{0, 0} : ChooseThirdSection(k3, 0);
            return c2 ? SectionChoice{1, 0} : ChooseThirdSection(k3, 0);
        }
        if (k2 == FSK_ABSENT) return {0, 1};
        if (k2 == FSK_NOTHING) return nothing;
        if (k2 == FSK_CODE) return {1, 0};
        return c2 ? SectionChoice{1, minus2} : ChooseThirdSection(k3, 1);
    default:
        if (c1) return {0, minus1};
        if (k2 == FSK_ABSENT) return {CHOSEN_GENERAL, negative};
        if (k2 == FSK_NOTHING) {
            if (negative) return nothing;
            return k3 == FSK_CODE ? SectionChoice{2, 0} : nothing;
        }
        if (k2 == FSK_CODE) {
            if (v >= 0 && k3 != FSK_ABSENT) return ChooseThirdSection(k3, 0);
            return {1, 0};
        }
        return c2 ? SectionChoice{1, minus2} : ChooseThirdSection(k3, negative);
    }
}

// ---------------------------------------------------------------------------
// The layout of one section code
// ---------------------------------------------------------------------------

enum PlaceholderRole { ROLE_UNUSED, ROLE_INTEGER, ROLE_DECIMAL, ROLE_EXPONENT, ROLE_NUMERATOR, ROLE_DENOMINATOR };

struct SectionLayout {
    int integerCount;       // placeholders before the ".", the "E" or the numerator
    int integerZeros;
    int integerHashes;
    int decimalCount;
    int exponentCount;
    int numeratorCount;
    int denominatorCount;
    int percentCount;
    int scalingCount;       // scaling commas
    int grouping;           // thousands separators on
    int scientific;
    int fraction;
    int stop;               // where integer placeholders end (length when nothing stops them)
    int decimalEnd;         // where decimal placeholders end; stop when there is no "."
    int exponentStart;      // first position after the sign of the "E"
    int numeratorStart, slash, denominatorEnd;
    long long fixedDenominator;     // a denominator written as digits; 0 = none
    int twelveHour;         // an AM/PM token appears
    int subsecondUnit;      // 1, or 10 / 100 / 1000 when seconds are shown in tenths / hundredths / thousandths
};

// What a "," does: 0 a literal, 1 scaling, 2 between placeholders.
static int CommaRole(const WCHAR* code, int i, int length)
{
    int before = i;
    while (before > 0 && code[before - 1] == L',') before--;
    int after = i;
    while (after < length && code[after] == L',') after++;
    if (before == 0 || !IsPlaceholder(code[before - 1])) return 0;
    return (after < length && IsPlaceholder(code[after])) ? 2 : 1;
}

static int MatchesAt(const WCHAR* code, int i, int length, const WCHAR* token)
{
    int n = (int)wcslen(token);
    return n > 0 && i + n <= length && wcsncmp(code + i, token, n) == 0;
}

static int HasTwelveHourToken(const WCHAR* code, int length)
{
    const WCHAR* tokens[4] = {LocaleSettings.ampmUpper, LocaleSettings.ampmLower, LocaleSettings.apUpper,
                              LocaleSettings.apLower};
    for (int i = 0; i < length; i++) {
        for (const WCHAR* token : tokens) {
            if (MatchesAt(code, i, length, token)) return 1;
        }
    }
    return 0;
}

// The digits of a second's fraction written right after a seconds token that
// ends at i: ".0", ".00" or ".000" give 1 to 3, anything else 0.
static int SubsecondDigitsAt(const WCHAR* code, int i, int length)
{
    if (i >= length || code[i] != L'.') return 0;
    int n = 0;
    while (n < 3 && i + 1 + n < length && code[i + 1 + n] == L'0') n++;
    return n;
}

static int PowerOfTen(int digits)
{
    int unit = 1;
    while (digits-- > 0) unit *= 10;
    return unit;
}

// The fraction digits after a seconds token ("s", "ss", "[s]" or "[ss]")
// that ends at position end - 1, or 0 when the token at i is no seconds token.
static int SubsecondDigitsOfTokenAt(const WCHAR* code, int i, int length)
{
    if (FoldToUpper(code[i]) == L'S') {
        int end = i + 1;
        if (end < length && FoldToUpper(code[end]) == L'S') end++;
        return SubsecondDigitsAt(code, end, length);
    }
    if (code[i] == L']' && i > 0 && FoldToUpper(code[i - 1]) == L'S') return SubsecondDigitsAt(code, i + 1, length);
    return 0;
}

static void AnalyseSection(const WCHAR* code, int length, SectionLayout* layout)
{
    memset(layout, 0, sizeof *layout);
    layout->subsecondUnit = 1;
    layout->twelveHour = HasTwelveHourToken(code, length);
    int dot = -1, e = -1, slash = -1;
    for (int i = 0; i < length;) {
        WCHAR c = code[i];
        if (c == L'"' || c == L'*' || c == L'\\' || c == L'_' || LocaleGroupEnd(code, i, length)) {
            i = SkipFormatCodeUnit(code, i, length);
            continue;
        }
        int unit = PowerOfTen(SubsecondDigitsOfTokenAt(code, i, length));
        if (unit > layout->subsecondUnit) layout->subsecondUnit = unit;
        if (c == L'.' && dot < 0) dot = i;
        if (c == L'%') layout->percentCount++;
        if (c == L'/' && slash < 0) slash = i;
        if ((c == L'E' || c == L'e') && e < 0 && i > 0 && (code[i - 1] == L'0' || code[i - 1] == L'#') &&
            i + 1 < length && (code[i + 1] == L'+' || code[i + 1] == L'-'))
            e = i;
        if (c == L',') {
            // Every comma of a run has the run's role; the run is taken at once
            // so that a long one costs no more than its length.
            int role = CommaRole(code, i, length);
            int runEnd = i;
            while (runEnd < length && code[runEnd] == L',') runEnd++;
            if (role == 2) layout->grouping = 1;
            if (role == 1) layout->scalingCount += runEnd - i;
            i = runEnd;
            continue;
        }
        i++;
    }
    layout->scientific = e >= 0;
    layout->fraction = slash >= 0;
    layout->stop = length;
    if (dot >= 0) layout->stop = dot;
    if (e >= 0 && e < layout->stop) layout->stop = e;
    if (slash >= 0) {
        int start = slash;
        while (start > 0 && IsPlaceholder(code[start - 1])) start--;
        int end = slash + 1;
        while (end < length && IsPlaceholder(code[end])) end++;
        if (end == slash + 1 && end < length && code[end] >= L'1' && code[end] <= L'9') {
            // A denominator written as digits is fixed; more digits than
            // a long long holds are not read.
            while (end < length && code[end] >= L'0' && code[end] <= L'9' && end - slash <= 15) {
                layout->fixedDenominator = layout->fixedDenominator * 10 + (code[end] - L'0');
                end++;
            }
        }
        layout->numeratorStart = start;
        layout->slash = slash;
        layout->denominatorEnd = end;
        layout->numeratorCount = slash - start;
        layout->denominatorCount = end - slash - 1;
        if (start < layout->stop) layout->stop = start;
    }
    layout->decimalEnd = layout->stop;
    if (dot >= 0 && dot == layout->stop) {
        layout->decimalEnd = length;
        if (e >= 0 && e > dot) layout->decimalEnd = e;
        if (slash >= 0 && layout->numeratorStart > dot && layout->numeratorStart < layout->decimalEnd)
            layout->decimalEnd = layout->numeratorStart;
    }
    layout->exponentStart = e >= 0 ? e + 2 : length;
}

static int PlaceholderRoleAt(const SectionLayout* layout, int i)
{
    if (layout->fraction) {
        if (i >= layout->numeratorStart && i < layout->slash) return ROLE_NUMERATOR;
        if (i > layout->slash && i < layout->denominatorEnd) return ROLE_DENOMINATOR;
    }
    if (i < layout->stop) return ROLE_INTEGER;
    if (i < layout->decimalEnd) return ROLE_DECIMAL;
    if (layout->scientific && i >= layout->exponentStart) return ROLE_EXPONENT;
    return ROLE_UNUSED;
}

// Counts the placeholders of each role (quoted and escaped ones do not count).
static void CountPlaceholders(const WCHAR* code, int length, SectionLayout* layout)
{
    for (int i = 0; i < length;) {
        WCHAR c = code[i];
        if (c == L'"' || c == L'*' || c == L'\\' || c == L'_' || LocaleGroupEnd(code, i, length)) {
            i = SkipFormatCodeUnit(code, i, length);
            continue;
        }
        if (IsPlaceholder(c)) {
            switch (PlaceholderRoleAt(layout, i)) {
            case ROLE_INTEGER:
                layout->integerCount++;
                if (c == L'0') layout->integerZeros++;
                if (c == L'#') layout->integerHashes++;
                break;
            case ROLE_DECIMAL: layout->decimalCount++; break;
            case ROLE_EXPONENT: layout->exponentCount++; break;
            default: break;
            }
        }
        i++;
    }
}

// ---------------------------------------------------------------------------
// Preparing the value
// ---------------------------------------------------------------------------

// value x 10^n without overflowing the power on the way for extreme n.
static double ScaleByPowerOfTen(double value, int n)
{
    while (n > 300) {
        value *= 1e300;
        n -= 300;
    }
    while (n < -300) {
        value *= 1e-300;
        n += 300;
    }
    return value * pow(10.0, n);
}

// floor(log10(value)) for value > 0, corrected where the logarithm is off by one.
static int DecimalExponent(double value)
{
    double logarithm = floor(log10(value));
    // A scaled value may have kept more range in a register than a double has:
    // once stored it is 0, whose logarithm no integer holds; it gets exponent 0.
    if (!isfinite(logarithm)) return 0;
    int t = (int)logarithm;
    if (ScaleByPowerOfTen(1.0, t) > value) t--;
    else if (ScaleByPowerOfTen(1.0, t + 1) <= value) t++;
    return t;
}

static double RoundAtDecimals(double value, int decimals)
{
    double scaled = ScaleByPowerOfTen(value, decimals);
    if (!isfinite(scaled) || scaled >= 9007199254740992.0) return value;   // already whole
    return ScaleByPowerOfTen(RoundHalfAway(scaled), -decimals);
}

// The exponent of scientific notation for value > 0, chosen so that the rounded
// mantissa still has the digits the integer placeholders ask for.
static int ScientificExponent(double value, const SectionLayout* layout)
{
    if (value == 0) return 0;
    int t = DecimalExponent(value);
    int decimals = layout->decimalCount;
    if (layout->integerHashes == 0) {
        int n = layout->integerCount;
        int e = t - n + 1;
        double mantissa = RoundAtDecimals(ScaleByPowerOfTen(value, -e), decimals);
        if (mantissa >= ScaleByPowerOfTen(1.0, n)) e++;
        return e;
    }
    int zeros = layout->integerZeros > 0 ? layout->integerZeros : 1;
    // Rounded down, so that engineering exponents of values below 1 step down.
    int e = (int)FloorDivide(t - zeros + 1, 3) * 3;
    double mantissa = RoundAtDecimals(ScaleByPowerOfTen(value, -e), decimals);
    if (mantissa >= ScaleByPowerOfTen(1.0, zeros + 2)) e += 3;
    return e;
}

// The digit texts of the value for the placeholders.
struct DigitTexts {
    WCHAR integer[RENDERED_NUMBER_CAPACITY];    // empty below 1
    int integerLength;
    int decimals[16];       // up to 15 fractional digits
    int significant;        // position of the last non-zero fractional digit
    WCHAR exponent[8];      // |e|; empty when e is 0
    int exponentNegative;
    WCHAR numerator[RENDERED_NUMBER_CAPACITY];   // a whole number of any size without integer placeholders
    WCHAR denominator[24];
    int fractionBlank;      // the fraction shows as blanks
};

// Writes the decimal digits of a whole number of 1 or more into out (of
// RENDERED_NUMBER_CAPACITY characters), as many as fit.
static void WriteWholeDigits(double whole, WCHAR* out)
{
    if (whole < 9.2e18) {
        swprintf(out, RENDERED_NUMBER_CAPACITY, L"%lld", (long long)whole);
        return;
    }
    // Too large for a 64-bit integer: every digit of the double.
    char narrow[400];
    snprintf(narrow, sizeof narrow, "%.0f", whole);
    int n = 0;
    for (; narrow[n] && n < RENDERED_NUMBER_CAPACITY - 1; n++) out[n] = (WCHAR)narrow[n];
    out[n] = 0;
}

static void WriteIntegerText(double x, DigitTexts* digits)
{
    double whole = floor(x);
    digits->integer[0] = 0;
    // A value below 1 has no integer digits.
    if (whole >= 1) WriteWholeDigits(whole, digits->integer);
    digits->integerLength = (int)wcslen(digits->integer);
}

static void WriteFractionDigits(double x, int decimalCount, DigitTexts* digits)
{
    double r = x - floor(x);
    int count = decimalCount < 15 ? decimalCount : 15;
    double p = ScaleByPowerOfTen(1.0, decimalCount < 300 ? decimalCount : 300);
    digits->significant = 0;
    for (int j = 0; j < count; j++) {
        p *= 0.1;
        int digit = (int)(RoundHalfAway(r * 10 * p) / p);
        if (digit < 0) digit = 0;
        if (digit > 9) digit = 9;
        digits->decimals[j] = digit;
        r = r * 10 - digit;
        if (digit != 0) digits->significant = j + 1;
    }
}

// Denominators up to this bound are searched one by one; longer denominator
// placeholders are treated as this many digits so that rendering stays quick.
enum { MAX_DENOMINATOR_DIGITS = 5 };

// Numerator and denominator of the fractional part; *whole may move up by one
// when the fraction rounds to a whole number.
static void WriteFractionTexts(double* whole, double f, const SectionLayout* layout, DigitTexts* digits)
{
    int withInteger = layout->integerCount > 0;
    long long numerator = 0, denominator = 1;
    digits->numerator[0] = digits->denominator[0] = 0;
    if (layout->fixedDenominator > 0) {
        // Rounded to the denominator the code gives; without integer
        // placeholders the whole part joins the numerator.
        denominator = layout->fixedDenominator;
        double scaled = (withInteger ? f : *whole + f) * (double)denominator;
        double rounded = floor(scaled + 0.5);
        if (withInteger && rounded >= (double)denominator) {
            *whole += 1;
            rounded = 0;
        }
        if (withInteger && rounded == 0) {
            digits->fractionBlank = 1;
            return;
        }
        if (rounded >= 1) WriteWholeDigits(rounded, digits->numerator);
        else wcscpy(digits->numerator, L"0");
        swprintf(digits->denominator, 24, L"%lld", denominator);
        return;
    }
    if (f > 0) {
        int places = layout->denominatorCount < MAX_DENOMINATOR_DIGITS ? layout->denominatorCount
                                                                         : MAX_DENOMINATOR_DIGITS;
        long long m = 1;
        for (int i = 0; i < places; i++) m *= 10;
        if (m <= 2) {
            numerator = (long long)(f + 0.5);
        } else {
            double best = 2.0;
            for (long long d = 2; d < m; d++) {
                long long n = (long long)(d * f + 0.5);
                double error = fabs(f - (double)n / (double)d);
                if (d == 2 || error < best) {
                    best = error;
                    numerator = n;
                    denominator = d;
                    if (error == 0) break;
                }
            }
        }
        // A fraction that rounds to a whole number shows the next whole number.
        if (numerator >= denominator) {
            *whole += 1;
            numerator = 0;
        }
    }
    if (numerator == 0) {
        if (withInteger) {
            digits->fractionBlank = 1;
            return;
        }
        if (*whole >= 1) WriteWholeDigits(*whole, digits->numerator);
        wcscpy(digits->denominator, L"1");
        return;
    }
    double shown = (double)numerator;
    if (!withInteger) shown += *whole * (double)denominator;
    WriteWholeDigits(shown, digits->numerator);
    swprintf(digits->denominator, 24, L"%lld", denominator);
}

// ---------------------------------------------------------------------------
// Date and time parts
// ---------------------------------------------------------------------------

// Whole-day serials beyond this have no date worth showing (and would strain
// the 32-bit calendar arithmetic); their date and time tokens show "#".
static const double LAST_RENDERED_SERIAL = 500000000.0;

struct DateTimeParts {
    int valid;
    int year, month, day, weekday;  // weekday 0 Monday .. 6 Sunday
    int hour, minute, second;       // hour 0-23 of the day
    int subsecond;                  // in 1/unit of a second
    int unit;
    double days;                    // whole days, for elapsed times
};

static void SplitDateTime(double value, int unit, DateTimeParts* parts)
{
    memset(parts, 0, sizeof *parts);
    parts->unit = unit;
    double whole = floor(value);
    int offset = 0;
    Workbook* book = CurrentWorkbook();
    if (book && book->dates1904) offset = 1462;
    if (!(whole + offset <= LAST_RENDERED_SERIAL)) return;
    // The time of day in units of the finest token shown; a time that rounds up
    // to a whole day moves on to 0:00 of the next day.
    long long perDay = 86400LL * unit;
    long long ticks = (long long)floor((value - whole) * (double)perDay + 0.5);
    if (ticks >= perDay) {
        ticks -= perDay;
        whole += 1;
    }
    parts->valid = 1;
    parts->days = whole;
    int32_t serial = (int32_t)whole + offset;
    SerialToDate(serial, &parts->year, &parts->month, &parts->day);
    parts->weekday = (int)((serial + 5) % 7);
    long long seconds = ticks / unit;
    parts->subsecond = (int)(ticks % unit);
    parts->hour = (int)(seconds / 3600);
    parts->minute = (int)(seconds / 60 % 60);
    parts->second = (int)(seconds % 60);
}

// ---------------------------------------------------------------------------
// The output buffer
// ---------------------------------------------------------------------------

struct RenderOutput {
    WCHAR* text;
    int length;
};

static void AppendChar(RenderOutput* out, WCHAR c)
{
    if (out->length < RENDERED_NUMBER_CAPACITY - 1) {
        out->text[out->length++] = c;
        out->text[out->length] = 0;
    }
}

static void AppendText(RenderOutput* out, const WCHAR* text, int n)
{
    for (int i = 0; i < n && text[i]; i++) AppendChar(out, text[i]);
}

static void AppendString(RenderOutput* out, const WCHAR* text)
{
    AppendText(out, text, (int)wcslen(text));
}

// The decimal digits of value, with leading zeros up to `width` digits.
static void AppendNumber(RenderOutput* out, long long value, int width)
{
    WCHAR digits[32];
    swprintf(digits, 32, L"%0*lld", width, value);
    AppendString(out, digits);
}

static int LastIsDigit(const RenderOutput* out)
{
    return out->length > 0 && out->text[out->length - 1] >= L'0' && out->text[out->length - 1] <= L'9';
}

static int MeasureText(HDC dc, const WCHAR* text, int n)
{
    SIZE size = {0, 0};
    if (n > 0) GetTextExtentPoint32W(dc, text, n, &size);
    return size.cx;
}

// ---------------------------------------------------------------------------
// The walk over a section code
// ---------------------------------------------------------------------------

struct SectionWalk {
    const WCHAR* code;
    int length;
    const SectionLayout* layout;
    const DigitTexts* digits;
    const DateTimeParts* parts;
    double scaled;          // |value| after percent and scaling commas
    HDC dc;
    int width;
    RenderOutput out;
    int integerIndex, decimalIndex, exponentIndex, numeratorIndex, denominatorIndex;
    WCHAR previousToken;    // upper-case letter of the last date or time token
    int fillChar;           // 0 = none
    int fillPosition;
};

// What a placeholder with no digit to show writes.
static void WriteNoDigit(SectionWalk* w, WCHAR placeholder)
{
    if (placeholder == L'0') AppendChar(&w->out, L'0');
    else if (placeholder == L'?') AppendChar(&w->out, L' ');
}

static void WriteGroupedDigits(SectionWalk* w, const WCHAR* digits, int total, int count)
{
    for (int j = 0; j < count; j++) {
        AppendChar(&w->out, digits[j]);
        int remaining = total - 1 - j;
        if (w->layout->grouping && remaining > 0 && remaining % 3 == 0)
            AppendText(&w->out, LocaleSettings.thousandsSeparator, 1);
    }
}

enum DigitGrouping { DIGITS_UNGROUPED = 0, DIGITS_GROUPED = 1 };

// Digits that line up from the right with `count` placeholders; the first one
// writes every surplus digit.
static void WriteAlignedDigit(SectionWalk* w, WCHAR placeholder, const WCHAR* text, int index, int count,
                              DigitGrouping grouped)
{
    int n = (int)wcslen(text);
    if (index == 1) {
        if (n >= count) {
            if (grouped) WriteGroupedDigits(w, text, n, n - count + 1);
            else AppendText(&w->out, text, n - count + 1);
        } else {
            WriteNoDigit(w, placeholder);
        }
        return;
    }
    int fromRight = count - index + 1;
    if (fromRight <= n) AppendChar(&w->out, text[n - fromRight]);
    else WriteNoDigit(w, placeholder);
}

enum LookDirection { LOOK_AHEAD = 0, LOOK_BOTH_WAYS = 1 };

// 1 when a "?" stands among the placeholders and "/" characters after i (and
// before it when looking both ways).
static int QuestionMarkAround(const WCHAR* code, int i, int length, LookDirection direction)
{
    int start = i, end = i + 1;
    if (direction == LOOK_BOTH_WAYS) {
        while (start > 0 && (IsPlaceholder(code[start - 1]) || code[start - 1] == L'/')) start--;
    }
    while (end < length && (IsPlaceholder(code[end]) || code[end] == L'/')) end++;
    for (int j = start; j < end; j++) {
        if (code[j] == L'?') return 1;
    }
    return 0;
}

// Writes the placeholder at w->code[*i] and advances *i.
static void WritePlaceholder(SectionWalk* w, int* i)
{
    const WCHAR* code = w->code;
    WCHAR c = code[*i];
    const DigitTexts* digits = w->digits;
    const SectionLayout* layout = w->layout;
    int role = PlaceholderRoleAt(layout, *i);
    (*i)++;
    switch (role) {
    case ROLE_INTEGER:
        WriteAlignedDigit(w, c, digits->integer, ++w->integerIndex, layout->integerCount, DIGITS_GROUPED);
        return;
    case ROLE_DECIMAL: {
        int j = ++w->decimalIndex;
        if (j <= digits->significant) AppendChar(&w->out, (WCHAR)(L'0' + digits->decimals[j - 1]));
        else WriteNoDigit(w, c);
        return;
    }
    case ROLE_EXPONENT:
        WriteAlignedDigit(w, c, digits->exponent, ++w->exponentIndex, layout->exponentCount, DIGITS_UNGROUPED);
        return;
    case ROLE_NUMERATOR:
        if (!digits->fractionBlank) {
            WriteAlignedDigit(w, c, digits->numerator, ++w->numeratorIndex, layout->numeratorCount, DIGITS_UNGROUPED);
            return;
        }
        if (c == L'0') {
            AppendChar(&w->out, L'0');
        } else {
            int space = c == L'?' || QuestionMarkAround(code, *i - 1, w->length, LOOK_AHEAD);
            if (space) AppendChar(&w->out, L' ');
            if (*i < w->length && code[*i] == L'/') {
                (*i)++;
                if (space) AppendChar(&w->out, L' ');
            }
        }
        return;
    case ROLE_DENOMINATOR:
        if (!digits->fractionBlank) {
            WriteAlignedDigit(w, c, digits->denominator, ++w->denominatorIndex, layout->denominatorCount, DIGITS_UNGROUPED);
        } else if (layout->fixedDenominator) {
            // A blank fraction hides a fixed denominator too, unless its "/" shows.
            AppendChar(&w->out, w->out.length > 0 && w->out.text[w->out.length - 1] == L'/' ? c : L' ');
        } else if (w->out.length > 0 && w->out.text[w->out.length - 1] == L'/') {
            AppendChar(&w->out, L'1');
        } else if (QuestionMarkAround(code, *i - 1, w->length, LOOK_BOTH_WAYS)) {
            AppendChar(&w->out, L' ');
        }
        return;
    default:
        WriteNoDigit(w, c);
        return;
    }
}

// General within a code: the number text, shortened to the pixels left when a
// surface is given.
static void WriteGeneral(SectionWalk* w)
{
    WCHAR text[64];
    wcsncpy(text, NumberToText(w->scaled, 15), 63);
    text[63] = 0;
    if (w->dc) {
        int available = w->width - MeasureText(w->dc, w->out.text, w->out.length);
        WCHAR separator = LocaleSettings.decimalSeparator[0];
        if (!wcschr(text, L'E')) {
            for (int round = 0; round < 20 && MeasureText(w->dc, text, (int)wcslen(text)) > available; round++) {
                const WCHAR* dot = separator ? wcschr(text, separator) : NULL;
                if (!dot) break;
                // Each try rounds the value itself, never the last try's result.
                int decimals = (int)wcslen(dot + 1) - 1;
                wcsncpy(text, NumberToText(RoundAtDecimals(w->scaled, decimals), 15), 63);
            }
        } else {
            for (int digitsShown = 14;
                 digitsShown >= 1 && MeasureText(w->dc, text, (int)wcslen(text)) > available; digitsShown--)
                wcsncpy(text, NumberToText(w->scaled, digitsShown), 63);
        }
    }
    AppendString(&w->out, text);
}

// The length of the run of letter `upper` (any case) at i, at most `limit`.
static int LetterRun(const WCHAR* code, int i, int length, WCHAR upper, int limit)
{
    int n = 0;
    while (i + n < length && n < limit && FoldToUpper(code[i + n]) == upper) n++;
    return n;
}

// 1 when the next date or time token after position i is a seconds token.
static int SecondsFollow(const WCHAR* code, int i, int length)
{
    while (i < length) {
        WCHAR u = FoldToUpper(code[i]);
        if (u == L'S') return 1;
        if (u == L'D' || u == L'H' || u == L'M' || u == L'Y') return 0;
        i = SkipFormatCodeUnit(code, i, length);
    }
    return 0;
}

static int WriteHashes(SectionWalk* w, int n)
{
    for (int j = 0; j < n; j++) AppendChar(&w->out, L'#');
    return n;
}

// Writes the fraction of the second that follows a seconds token ending at i
// ("." and one to three zeros); returns the characters it took.
static int WriteSubsecond(SectionWalk* w, int i)
{
    int digits = SubsecondDigitsAt(w->code, i, w->length);
    if (!digits) return 0;
    const DateTimeParts* p = w->parts;
    AppendText(&w->out, LocaleSettings.decimalSeparator, 1);
    AppendNumber(&w->out, (long long)p->subsecond * PowerOfTen(digits) / p->unit, digits);
    return digits + 1;
}

// Writes the date or time token at i, if one starts there; returns its length or 0.
static int WriteDateTimeToken(SectionWalk* w, int i)
{
    const WCHAR* code = w->code;
    int length = w->length;
    const DateTimeParts* p = w->parts;
    WCHAR u = FoldToUpper(code[i]);
    int n = 0;
    switch (u) {
    case L'D':
        n = LetterRun(code, i, length, L'D', 4);
        if (!p->valid) return WriteHashes(w, n);
        if (n >= 3) AppendString(&w->out, n == 4 ? LocaleSettings.dayNames[p->weekday]
                                               : LocaleSettings.abbrevDayNames[p->weekday]);
        else AppendNumber(&w->out, p->day, n);
        break;
    case L'M': {
        n = LetterRun(code, i, length, L'M', 5);
        if (!p->valid) return WriteHashes(w, n);
        int month = (p->month >= 1 && p->month <= 12) ? p->month - 1 : 0;
        if (n == 5) AppendText(&w->out, LocaleSettings.monthNames[month], 1);
        else if (n == 4) AppendString(&w->out, LocaleSettings.monthNames[month]);
        else if (n == 3) AppendString(&w->out, LocaleSettings.abbrevMonthNames[month]);
        else if (w->previousToken == L'H' || SecondsFollow(code, i + n, length)) AppendNumber(&w->out, p->minute, n);
        else AppendNumber(&w->out, p->month, n);
        break;
    }
    case L'Y':
        n = LetterRun(code, i, length, L'Y', 4);
        if (n == 1) return 0;   // a single "y" is a literal
        if (n == 3) n = 2;
        if (!p->valid) return WriteHashes(w, n);
        if (n == 4) AppendNumber(&w->out, p->year, 1);
        else AppendNumber(&w->out, p->year % 100, 2);
        break;
    case L'H': {
        n = LetterRun(code, i, length, L'H', 2);
        if (!p->valid) return WriteHashes(w, n);
        int hour = p->hour;
        if (w->layout->twelveHour) hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
        AppendNumber(&w->out, hour, n);
        break;
    }
    case L'S': {
        n = LetterRun(code, i, length, L'S', 2);
        if (!p->valid) {
            int digits = SubsecondDigitsAt(code, i + n, length);
            return WriteHashes(w, n + (digits ? digits + 1 : 0));
        }
        AppendNumber(&w->out, p->second, n);
        n += WriteSubsecond(w, i + n);
        break;
    }
    default:
        return 0;
    }
    w->previousToken = u;
    return n;
}

// Writes an elapsed-time group "[h]" .. "[ss]" at i; returns its length or 0.
static int WriteElapsedTime(SectionWalk* w, int i)
{
    const WCHAR* code = w->code;
    int close = i + 1;
    while (close < w->length && close <= i + 3 && code[close] != L']') close++;
    if (close >= w->length || code[close] != L']' || !IsElapsedTimeGroup(code + i + 1, close - i - 1)) return 0;
    const DateTimeParts* p = w->parts;
    int letters = close - i - 1;
    WCHAR u = FoldToUpper(code[i + 1]);
    int fraction = 0;
    if (!p->valid) {
        WriteHashes(w, letters);
    } else {
        double hours = p->days * 24 + p->hour;
        double value = hours;
        if (u == L'M') value = hours * 60 + p->minute;
        if (u == L'S') value = (hours * 60 + p->minute) * 60 + p->second;
        AppendNumber(&w->out, (long long)value, letters);
        if (u == L'S') fraction = WriteSubsecond(w, close + 1);
    }
    w->previousToken = u;
    return close - i + 1 + fraction;
}

// Writes the AM/PM token at i, if one starts there; returns its length or 0.
static int WriteAmPmToken(SectionWalk* w, int i)
{
    int afternoon = w->parts->hour >= 12;
    const struct {
        const WCHAR* token;
        const WCHAR* am;
        const WCHAR* pm;
    } Tokens[4] = {
        {LocaleSettings.ampmUpper, LocaleSettings.amUpper, LocaleSettings.pmUpper},
        {LocaleSettings.ampmLower, LocaleSettings.amLower, LocaleSettings.pmLower},
        {LocaleSettings.apUpper, LocaleSettings.amLetterUpper, LocaleSettings.pmLetterUpper},
        {LocaleSettings.apLower, LocaleSettings.amLetterLower, LocaleSettings.pmLetterLower},
    };
    for (const auto& t : Tokens) {
        if (MatchesAt(w->code, i, w->length, t.token)) {
            AppendString(&w->out, afternoon ? t.pm : t.am);
            return (int)wcslen(t.token);
        }
    }
    return 0;
}

static void WalkSection(SectionWalk* w)
{
    const WCHAR* code = w->code;
    int length = w->length;
    for (int i = 0; i < length;) {
        WCHAR c = code[i];
        int n;
        if (c == L'"') {
            int end = SkipFormatCodeUnit(code, i, length);
            int stop = (end > i + 1 && code[end - 1] == L'"') ? end - 1 : end;
            AppendText(&w->out, code + i + 1, stop - i - 1);
            i = end;
        } else if (c == L'\\' || c == L'_' || c == L'*') {
            if (i + 1 < length) {
                if (c == L'\\') AppendChar(&w->out, code[i + 1]);
                else if (c == L'_') AppendChar(&w->out, L' ');
                else {
                    w->fillChar = code[i + 1];
                    w->fillPosition = w->out.length;
                }
            }
            i = SkipFormatCodeUnit(code, i, length);
        } else if (c == L',') {
            // One role for the whole run of commas (see AnalyseSection).
            int role = CommaRole(code, i, length);
            for (; i < length && code[i] == L','; i++) {
                if (role == 0) AppendChar(&w->out, L',');
                else if (role == 2 && LastIsDigit(&w->out)) AppendText(&w->out, LocaleSettings.thousandsSeparator, 1);
            }
        } else if (c == L'.') {
            AppendText(&w->out, LocaleSettings.decimalSeparator, 1);
            i++;
        } else if (c == L'@') {
            AppendString(&w->out, NumberToText(w->scaled, 15));
            i++;
        } else if ((c == L'E' || c == L'e') && w->layout->scientific && i > 0 &&
                   (code[i - 1] == L'0' || code[i - 1] == L'#') && i + 1 < length &&
                   (code[i + 1] == L'+' || code[i + 1] == L'-')) {
            AppendChar(&w->out, c);
            if (w->digits->exponentNegative) AppendChar(&w->out, L'-');
            else if (code[i + 1] == L'+') AppendChar(&w->out, L'+');
            i += 2;
        } else if (c == L'[' && (n = LocaleGroupEnd(code, i, length)) > 0) {
            AppendText(&w->out, code + i + 2, LocaleGroupSymbol(code, i, n));
            i = n;
        } else if (IsPlaceholder(c) || (w->layout->fixedDenominator && PlaceholderRoleAt(w->layout, i) == ROLE_DENOMINATOR)) {
            WritePlaceholder(w, &i);
        } else if ((n = WriteAmPmToken(w, i)) > 0) {
            i += n;
        } else if (FoldToUpper(c) == L'G' && i + 7 <= length && EqualTextNoCase(code + i, L"General", 7)) {
            WriteGeneral(w);
            i += 7;
        } else if (c == L'[' && (n = WriteElapsedTime(w, i)) > 0) {
            i += n;
        } else if ((n = WriteDateTimeToken(w, i)) > 0) {
            i += n;
        } else {
            AppendChar(&w->out, c);
            i++;
        }
    }
}

// Repeats the fill character into the room left in `width` pixels.
static void InsertFill(SectionWalk* w)
{
    if (!w->dc || !w->fillChar) return;
    WCHAR fill = (WCHAR)w->fillChar;
    int textWidth = MeasureText(w->dc, w->out.text, w->out.length);
    int fillWidth = MeasureText(w->dc, &fill, 1);
    if (fillWidth <= 0) return;
    int n = (w->width - textWidth) / fillWidth;
    int room = RENDERED_NUMBER_CAPACITY - 1 - w->out.length;
    if (n > room) n = room;
    if (n <= 0) return;
    WCHAR* at = w->out.text + w->fillPosition;
    memmove(at + n, at, (size_t)(w->out.length - w->fillPosition + 1) * sizeof(WCHAR));
    for (int j = 0; j < n; j++) at[j] = fill;
    w->out.length += n;
}

// Renders |value| through one section code after the minus sign, if any.
// A walk that writes after what `out` holds, with the minus first when asked.
static void StartSectionWalk(SectionWalk* walk, double scaled, int minus, HDC dc, int width, const RenderOutput* out)
{
    memset(walk, 0, sizeof *walk);
    walk->scaled = scaled;
    walk->dc = dc;
    walk->width = width;
    walk->out = *out;
    if (minus) AppendChar(&walk->out, L'-');
}

static void RenderSection(double value, const WCHAR* code, int length, int minus, HDC dc, int width,
                          RenderOutput* out)
{
    SectionWalk walk;
    if (length == 7 && EqualTextNoCase(code, L"General", 7)) {
        // General alone lays out no digits of its own: only its number text.
        StartSectionWalk(&walk, value, minus, dc, width, out);
        WriteGeneral(&walk);
        *out = walk.out;
        return;
    }
    SectionLayout layout;
    AnalyseSection(code, length, &layout);
    CountPlaceholders(code, length, &layout);

    DateTimeParts parts;
    SplitDateTime(value, layout.subsecondUnit, &parts);

    double scaled = value;
    for (int j = 0; j < layout.percentCount; j++) scaled *= 100;
    for (int j = 0; j < layout.scalingCount; j++) scaled *= 0.001;
    if (!isfinite(scaled)) {
        // Percent signs took the number beyond a double: shown as a number that is not finite.
        AppendString(out, L"#NUM!");
        return;
    }

    static DigitTexts digits;
    memset(&digits, 0, sizeof digits);
    double x = scaled;
    if (layout.scientific) {
        int e = ScientificExponent(scaled, &layout);
        x = ScaleByPowerOfTen(scaled, -e);
        if (e != 0) swprintf(digits.exponent, 8, L"%d", e < 0 ? -e : e);
        digits.exponentNegative = e < 0;
    }
    if (layout.fraction) {
        double whole = floor(x);
        WriteFractionTexts(&whole, x - whole, &layout, &digits);
        x = whole;
    } else {
        x = RoundAtDecimals(x, layout.decimalCount);
    }
    WriteIntegerText(x, &digits);
    if (!layout.fraction) WriteFractionDigits(x, layout.decimalCount, &digits);

    StartSectionWalk(&walk, scaled, minus, dc, width, out);
    walk.code = code;
    walk.length = length;
    walk.layout = &layout;
    walk.digits = &digits;
    walk.parts = &parts;
    WalkSection(&walk);
    InsertFill(&walk);
    *out = walk.out;
}

const WCHAR* FormatNumber(double value, const WCHAR* code, HDC dc, int width, uint16_t* colour)
{
    RenderOutput out = {RenderedNumber, 0};
    RenderedNumber[0] = 0;
    if (!isfinite(value)) {
        AppendString(&out, L"#NUM!");
        return RenderedNumber;
    }
    // Rendering reads the sections where they stand in the code, so it cannot
    // run out of memory.
    if (!code) code = L"General";
    FormatSection sections[4];
    SectionSpans spans;
    ScanSections(code, (int)wcslen(code), sections, &spans);
    SectionChoice choice = ChooseSection(sections, value);
    double magnitude = fabs(value);
    if (choice.section == CHOSEN_GENERAL) {
        RenderSection(magnitude, L"General", 7, choice.minus, dc, width, &out);
    } else if (choice.section >= 0) {
        const FormatSection* section = &sections[choice.section];
        if (colour && section->colour < FORMAT_NO_COLOUR) *colour = section->colour;
        RenderSection(magnitude, code + spans.start[choice.section],
                      spans.end[choice.section] - spans.start[choice.section], choice.minus, dc, width, &out);
    }
    return RenderedNumber;
}
