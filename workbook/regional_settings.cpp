// The regional settings: LocaleSettings read once at start-up (ReadLocaleSettings,
// GetLocaleInfoWide) and the AM/PM tokens, entry patterns and locale format codes
// derived from them (DeriveLocaleSettings, ExpandCurrencyPattern).
#include "workbook/workbook.h"
#include "workbook/values.h"

#include <stddef.h>
#include <wchar.h>

// Reads the user's regional settings into one global record and builds from them the format codes
// and entry patterns. ReadLocaleSettings walks a table that pairs system items with buffers in the
// record, fills in empty AM/PM texts and separators, and then calls DeriveLocaleSettings, which
// reads only the record and writes its results back into it. The raw items therefore have to be in
// place, repaired, before the derivation. Currency and accounting codes come from a pattern table
// indexed by the negative currency mode and are expanded by ExpandCurrencyPattern. Text that does
// not fit while a code is built is cut, with the terminator kept.
LocaleSettingsRecord LocaleSettings;

// One raw item of LocaleSettings and where it is kept; read in this order.
struct LocaleItem {
    LCTYPE item;
    size_t offset;      // of the buffer inside LocaleSettingsRecord
    int capacity;       // UTF-16 units, terminator included
};

// Expands to two initializers, the offset and the capacity, which fill the last two members of a
// LocaleItem. The field has to be a WCHAR array: with a pointer, sizeof would measure the pointer
// and not the buffer.
#define LOCALE_FIELD(field) offsetof(LocaleSettingsRecord, field), (int)(sizeof LocaleSettings.field / sizeof(WCHAR))
// The same for one element of an array of texts, so the capacity is that of a single name and not
// of the whole array.
#define LOCALE_ENTRY(field, n) offsetof(LocaleSettingsRecord, field[n]), (int)(sizeof LocaleSettings.field[n] / sizeof(WCHAR))

// Day item 1 is Monday in the Windows numbering, so index 0 of the day names is Monday and index 6
// is Sunday; month index 0 is January. Code that counts days from Sunday has to shift its index.
static const LocaleItem LocaleItems[] = {
    // item                        buffer
    {LOCALE_IDATE,                 LOCALE_FIELD(dateOrder)},
    {LOCALE_SDATE,                 LOCALE_FIELD(dateSeparator)},
    {LOCALE_STIME,                 LOCALE_FIELD(timeSeparator)},
    {LOCALE_SDECIMAL,              LOCALE_FIELD(decimalSeparator)},
    {LOCALE_STHOUSAND,             LOCALE_FIELD(thousandsSeparator)},
    {LOCALE_SCURRENCY,             LOCALE_FIELD(currencySymbol)},
    {LOCALE_ICURRDIGITS,           LOCALE_FIELD(currencyDigits)},
    {LOCALE_SLIST,                 LOCALE_FIELD(listSeparator)},
    {LOCALE_SDAYNAME1,             LOCALE_ENTRY(dayNames, 0)},
    {LOCALE_SDAYNAME2,             LOCALE_ENTRY(dayNames, 1)},
    {LOCALE_SDAYNAME3,             LOCALE_ENTRY(dayNames, 2)},
    {LOCALE_SDAYNAME4,             LOCALE_ENTRY(dayNames, 3)},
    {LOCALE_SDAYNAME5,             LOCALE_ENTRY(dayNames, 4)},
    {LOCALE_SDAYNAME6,             LOCALE_ENTRY(dayNames, 5)},
    {LOCALE_SDAYNAME7,             LOCALE_ENTRY(dayNames, 6)},
    {LOCALE_SABBREVDAYNAME1,       LOCALE_ENTRY(abbrevDayNames, 0)},
    {LOCALE_SABBREVDAYNAME2,       LOCALE_ENTRY(abbrevDayNames, 1)},
    {LOCALE_SABBREVDAYNAME3,       LOCALE_ENTRY(abbrevDayNames, 2)},
    {LOCALE_SABBREVDAYNAME4,       LOCALE_ENTRY(abbrevDayNames, 3)},
    {LOCALE_SABBREVDAYNAME5,       LOCALE_ENTRY(abbrevDayNames, 4)},
    {LOCALE_SABBREVDAYNAME6,       LOCALE_ENTRY(abbrevDayNames, 5)},
    {LOCALE_SABBREVDAYNAME7,       LOCALE_ENTRY(abbrevDayNames, 6)},
    {LOCALE_SMONTHNAME1,           LOCALE_ENTRY(monthNames, 0)},
    {LOCALE_SMONTHNAME2,           LOCALE_ENTRY(monthNames, 1)},
    {LOCALE_SMONTHNAME3,           LOCALE_ENTRY(monthNames, 2)},
    {LOCALE_SMONTHNAME4,           LOCALE_ENTRY(monthNames, 3)},
    {LOCALE_SMONTHNAME5,           LOCALE_ENTRY(monthNames, 4)},
    {LOCALE_SMONTHNAME6,           LOCALE_ENTRY(monthNames, 5)},
    {LOCALE_SMONTHNAME7,           LOCALE_ENTRY(monthNames, 6)},
    {LOCALE_SMONTHNAME8,           LOCALE_ENTRY(monthNames, 7)},
    {LOCALE_SMONTHNAME9,           LOCALE_ENTRY(monthNames, 8)},
    {LOCALE_SMONTHNAME10,          LOCALE_ENTRY(monthNames, 9)},
    {LOCALE_SMONTHNAME11,          LOCALE_ENTRY(monthNames, 10)},
    {LOCALE_SMONTHNAME12,          LOCALE_ENTRY(monthNames, 11)},
    {LOCALE_SABBREVMONTHNAME1,     LOCALE_ENTRY(abbrevMonthNames, 0)},
    {LOCALE_SABBREVMONTHNAME2,     LOCALE_ENTRY(abbrevMonthNames, 1)},
    {LOCALE_SABBREVMONTHNAME3,     LOCALE_ENTRY(abbrevMonthNames, 2)},
    {LOCALE_SABBREVMONTHNAME4,     LOCALE_ENTRY(abbrevMonthNames, 3)},
    {LOCALE_SABBREVMONTHNAME5,     LOCALE_ENTRY(abbrevMonthNames, 4)},
    {LOCALE_SABBREVMONTHNAME6,     LOCALE_ENTRY(abbrevMonthNames, 5)},
    {LOCALE_SABBREVMONTHNAME7,     LOCALE_ENTRY(abbrevMonthNames, 6)},
    {LOCALE_SABBREVMONTHNAME8,     LOCALE_ENTRY(abbrevMonthNames, 7)},
    {LOCALE_SABBREVMONTHNAME9,     LOCALE_ENTRY(abbrevMonthNames, 8)},
    {LOCALE_SABBREVMONTHNAME10,    LOCALE_ENTRY(abbrevMonthNames, 9)},
    {LOCALE_SABBREVMONTHNAME11,    LOCALE_ENTRY(abbrevMonthNames, 10)},
    {LOCALE_SABBREVMONTHNAME12,    LOCALE_ENTRY(abbrevMonthNames, 11)},
    {LOCALE_S1159,                 LOCALE_FIELD(am)},
    {LOCALE_S2359,                 LOCALE_FIELD(pm)},
    {LOCALE_SSHORTDATE,            LOCALE_FIELD(shortDatePicture)},
    {LOCALE_ITLZERO,               LOCALE_FIELD(leadingZeroHours)},
    {LOCALE_INEGCURR,              LOCALE_FIELD(negativeCurrencyMode)},
};

// Currency and accounting patterns by negative currency mode; "$" stands for the symbol.
struct CurrencyPatternRow {
    // Two sections, positive and negative, divided by a semicolon.
    const WCHAR* currency;
    // Four sections: positive, negative, zero and text. "* " fills the cell width with blanks, and
    // an underscore leaves a gap as wide as the character after it.
    const WCHAR* accounting;
};

// The row number is the mode itself, so rows can't be reordered. ExpandCurrencyPattern relies on
// the spelling: 0 stands once in each number section, as its last digit, because every 0 is
// followed by the decimals, and the zero section holds a quoted "-" that it looks for.
static const CurrencyPatternRow CurrencyPatterns[16] = {
    // currency                   accounting
    {L"$#,##0_);($#,##0)",       L"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},            // 0
    {L"$#,##0;-$#,##0",          L"_($* #,##0;_($* -#,##0;_($* \"-\";_(@"},                   // 1
    {L"$#,##0;$-#,##0",          L"_($* #,##0;_($* -#,##0;_($* \"-\";_(@"},                   // 2
    {L"$#,##0_-;$#,##0-",        L"_($* #,##0_-;_($* #,##0-;_($* \"-\"_-;_(@_-"},             // 3
    {L"#,##0$_);(#,##0$)",       L"_(* #,##0$_);_(* (#,##0$);_(* \"-\"$_);_(@_)"},            // 4
    {L"#,##0$;-#,##0$",          L"_(* #,##0$;_(* -#,##0$;_(* \"-\"$;_(@"},                   // 5
    {L"#,##0_-$;#,##0-$",        L"_(* #,##0_-$;_(* #,##0-$;_(* \"-\"_-$;_(@_-"},             // 6
    {L"#,##0$_-;#,##0$-",        L"_(* #,##0$_-;_(* #,##0$-;_(* \"-\"$_-;_(@_-"},             // 7
    {L"#,##0 $;-#,##0 $",        L"_(* #,##0 $;_(* -#,##0 $;_(* \"-\" $;_(@"},                // 8
    {L"$ #,##0;-$ #,##0",        L"_($* #,##0;_($* -#,##0;_($* \"-\";_(@"},                   // 9
    {L"#,##0 $_-;#,##0 $-",      L"_(* #,##0 $_-;_(* #,##0 $-;_(* \"-\" $_-;_(@_-"},          // 10
    {L"$ #,##0_-;$ #,##0-",      L"_($* #,##0_-;_($* #,##0-;_($* \"-\"_-;_(@_-"},             // 11
    {L"$ #,##0;$ -#,##0",        L"_($* #,##0;_($* -#,##0;_($* \"-\";_(@"},                   // 12
    {L"#,##0_- $;#,##0- $",      L"_(* #,##0_- $;_(* #,##0- $;_(* \"-\"_- $;_(@_-"},          // 13
    {L"$ #,##0_);($ #,##0)",     L"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},            // 14
    {L"#,##0 $_);(#,##0 $)",     L"_(* #,##0 $_);_(* (#,##0 $);_(* \"-\" $_);_(@_)"},         // 15
};

// Fetches the item as ANSI text and widens it. The result is the narrow byte count with its
// terminator, not the number of UTF-16 units, and 0 means that nothing was read. On failure out
// holds an empty text, which callers use as the sign to fall back.
int GetLocaleInfoWide(LCID locale, LCTYPE item, WCHAR* out, int capacity)
{
    // Limits an item to 31 bytes of text, even if the caller's buffer is larger.
    char narrow[32];
    // Without this a size of 0 would reach the system call, which then returns the needed size
    // instead of filling the buffer.
    if (capacity <= 0) return 0;
    out[0] = 0;
    // The capacity in units is also the narrow size, so a double-byte text
    // that would not fit the model's buffer is refused by the system itself.
    int size = capacity < (int)sizeof narrow ? capacity : (int)sizeof narrow;
    // With capacity 4, two double-byte characters need 5 bytes with the terminator, so the call
    // returns 0 although the widened text would take only 3 units.
    int n = GetLocaleInfoA(locale, item, narrow, size);
    if (n <= 0) return 0;
    // The length -1 makes the conversion include the terminator.
    if (MultiByteToWideChar(CP_ACP, 0, narrow, -1, out, capacity) <= 0) out[0] = 0;
    out[capacity - 1] = 0;
    return n;
}

// Copies source into a buffer of capacity units, cut to fit.
static void CopyLocaleText(WCHAR* out, int capacity, const WCHAR* source)
{
    // Capacity has to be at least 1, since the terminator is written in any case. Copying a text
    // onto itself is harmless, as each unit is written back to its own place; FoldLocaleText
    // depends on that.
    int i = 0;
    for (; source[i] && i < capacity - 1; i++) out[i] = source[i];
    out[i] = 0;
}

// Appends source to the text in out, cut to capacity units.
static void AppendLocaleText(WCHAR* out, int capacity, const WCHAR* source)
{
    // The text in out has to be terminated within capacity, so at least one unit is left for the
    // copy. When the buffer is full, only the terminator is rewritten and the text stays as it
    // was.
    int length = (int)wcslen(out);
    CopyLocaleText(out + length, capacity - length, source);
}

// A one-character separator that the system gave empty. The longer system text
// is tried for its first non-blank character (the Korean date separator ". "
// gives "."), else the fallback.
static void RepairSeparator(WCHAR* separator, LCTYPE item, const WCHAR* fallback)
{
    // A separator that was read is kept as it is, even when it is a blank.
    if (separator[0]) return;
    WCHAR longer[32];
    // The result needs no check: a failed read leaves longer empty, the loop does not run and the
    // fallback is used.
    GetLocaleInfoWide(LOCALE_USER_DEFAULT, item, longer, 32);
    for (int i = 0; longer[i]; i++) {
        if (longer[i] != L' ') {
            separator[0] = longer[i];
            separator[1] = 0;
            return;
        }
    }
    // The size 2 is one character and its terminator, so every separator buffer passed in needs at
    // least two units.
    CopyLocaleText(separator, 2, fallback);
}

// Has to run before anything uses LocaleSettings. An item that can't be read leaves its own buffer
// empty and does not stop the others.
void ReadLocaleSettings()
{
    for (const LocaleItem& entry : LocaleItems) {
        // The offset counts bytes, hence the step through char* before the cast to WCHAR*.
        WCHAR* buffer = (WCHAR*)((char*)&LocaleSettings + entry.offset);
        GetLocaleInfoWide(LOCALE_USER_DEFAULT, entry.item, buffer, entry.capacity);
    }
    // Some locales have no AM/PM texts. Left empty, they would turn the AM/PM tokens into a bare
    // "/".
    if (!LocaleSettings.am[0]) CopyLocaleText(LocaleSettings.am, 4, L"AM");
    if (!LocaleSettings.pm[0]) CopyLocaleText(LocaleSettings.pm, 4, L"PM");
    // Formulas, number input and dates assume one character for each separator.
    RepairSeparator(LocaleSettings.dateSeparator, LOCALE_SDATE, L"/");
    RepairSeparator(LocaleSettings.timeSeparator, LOCALE_STIME, L":");
    RepairSeparator(LocaleSettings.decimalSeparator, LOCALE_SDECIMAL, L".");
    RepairSeparator(LocaleSettings.thousandsSeparator, LOCALE_STHOUSAND, L",");
    RepairSeparator(LocaleSettings.listSeparator, LOCALE_SLIST, L",");
    // Comes last because the patterns copy the separators and the AM/PM texts; built earlier, they
    // would contain the empty ones.
    DeriveLocaleSettings();
}

// Copies source into out folded to upper or lower case, cut to capacity units.
enum LocaleFold { FOLD_UPPER = 0, FOLD_LOWER = 1 };
static void FoldLocaleText(WCHAR* out, int capacity, const WCHAR* source, LocaleFold fold)
{
    // Copying first and folding in place lets out and source be the same buffer, as in
    // BuildAmPmToken.
    CopyLocaleText(out, capacity, source);
    for (int i = 0; out[i]; i++) out[i] = fold == FOLD_UPPER ? FoldToUpper(out[i]) : FoldToLower(out[i]);
}

// "first/second" folded, or with only the first characters when letters is set.
enum LocaleTokenForm { TOKEN_WHOLE = 0, TOKEN_LETTERS = 1 };
static void BuildAmPmToken(WCHAR* out, int capacity, LocaleTokenForm form, LocaleFold fold)
{
    WCHAR am[4], pm[4];
    // A size of 2 leaves one character, and 4 leaves up to three. "AM" and "PM" thus give "AM/PM"
    // as whole words and "A/P" as letters; the latter fills a buffer of 4 exactly.
    CopyLocaleText(am, form == TOKEN_LETTERS ? 2 : 4, LocaleSettings.am);
    CopyLocaleText(pm, form == TOKEN_LETTERS ? 2 : 4, LocaleSettings.pm);
    out[0] = 0;
    AppendLocaleText(out, capacity, am);
    AppendLocaleText(out, capacity, L"/");
    AppendLocaleText(out, capacity, pm);
    FoldLocaleText(out, capacity, out, fold);
}

// The date entry pattern: two-digit month and day and the four-digit year in
// the regional order, each separator written as a literal.
static void BuildDateEntryPattern(WCHAR* out, int capacity)
{
    static const WCHAR* const Orders[3][3] = {
        {L"mm", L"dd", L"yyyy"},    // "0" month-day-year
        {L"dd", L"mm", L"yyyy"},    // "1" day-month-year
        {L"yyyy", L"mm", L"dd"},    // anything else
    };
    // A missing or unknown order text falls to year-month-day.
    int order = 2;
    if (LocaleSettings.dateOrder[0] == L'0') order = 0;
    if (LocaleSettings.dateOrder[0] == L'1') order = 1;
    out[0] = 0;
    for (int part = 0; part < 3; part++) {
        if (part > 0) {
            // The backslash covers just the one character after it, which is why the separator
            // must be a single character. Order "1" with "." gives dd\.mm\.yyyy.
            AppendLocaleText(out, capacity, L"\\");
            AppendLocaleText(out, capacity, LocaleSettings.dateSeparator);
        }
        AppendLocaleText(out, capacity, Orders[order][part]);
    }
}

// The short date picture as a format code: d, g, m and y in any case become
// lower-case codes, every other character a backslash literal.
static void BuildShortDateCode(WCHAR* out, int capacity)
{
    int n = 0;
    const WCHAR* picture = LocaleSettings.shortDatePicture;
    // Reads at most 16 units of the picture. If all were literals they would take 32 units and a
    // terminator, which fits the 64 units that DeriveLocaleSettings passes.
    for (int i = 0; i < 16 && picture[i]; i++) {
        // Folding up for the test and down for the output accepts the system's capital M:
        // "M/d/yyyy" becomes m\/d\/yyyy.
        WCHAR upper = FoldToUpper(picture[i]);
        if (upper == L'D' || upper == L'G' || upper == L'M' || upper == L'Y') {
            if (n < capacity - 1) out[n++] = FoldToLower(upper);
        } else if (n < capacity - 2) {
            out[n++] = L'\\';
            out[n++] = picture[i];
        }
    }
    out[n] = 0;
}

// The negative currency mode from its one- or two-digit text; 0 when it is
// missing, not a number or beyond the sixteen patterns.
static int ReadNegativeCurrencyMode()
{
    const WCHAR* text = LocaleSettings.negativeCurrencyMode;
    if (text[0] < L'0' || text[0] > L'9') return 0;
    int mode = text[0] - L'0';
    if (text[1]) {
        if (text[1] < L'0' || text[1] > L'9') return 0;
        mode = mode * 10 + (text[1] - L'0');
    }
    // Keeps the result a valid row of CurrencyPatterns: "12" gives 1 * 10 + 2 = 12, while "16"
    // gives 0.
    return mode <= 15 ? mode : 0;
}

// Copies the pattern character by character and inserts the variable parts on the way. Row 0 of
// the currency patterns with decimals, red and the symbol "$" becomes
// $#,##0.00_);[Red]($#,##0.00). The result is out itself, cut to capacity, which must be at least
// 1.
WCHAR* ExpandCurrencyPattern(WCHAR* out, int capacity, const WCHAR* pattern, CurrencyDecimalsFlag decimals,
                             CurrencyRedFlag red, CurrencySymbolFlag symbol)
{
    // Holds both quotes for a symbol of up to 13 units: 13 + 2 quotes + the terminator = 16.
    WCHAR quoted[16];
    const WCHAR* currency = LocaleSettings.currencySymbol;
    // A plain dollar sign may stand bare in a format code. Other symbols are quoted so that their
    // letters are not taken for format characters.
    if (wcscmp(currency, L"$") == 0) {
        CopyLocaleText(quoted, 16, currency);
    } else {
        CopyLocaleText(quoted, 16, L"\"");
        AppendLocaleText(quoted, 16, currency);
        AppendLocaleText(quoted, 16, L"\"");
    }
    out[0] = 0;
    for (int i = 0; pattern[i]; i++) {
        WCHAR c = pattern[i];
        WCHAR one[2] = {c, 0};
        if (c == L'$') {
            if (symbol == CURRENCY_WITH_SYMBOL) AppendLocaleText(out, capacity, quoted);
            // The "$" is a placeholder and is not copied. The inserted symbol is not scanned
            // either, so a 0, a semicolon or a quote in it triggers none of the steps below.
            continue;
        }
        AppendLocaleText(out, capacity, one);
        if (c == L'0' && decimals == CURRENCY_DECIMALS) AppendLocaleText(out, capacity, L".00");
        // The colour has to open its section, hence directly after the semicolon. Every section
        // after the first gets it, which suits the two-section currency patterns, where that is
        // just the negative one.
        if (c == L';' && red == CURRENCY_RED) AppendLocaleText(out, capacity, L"[Red]");
        // The closing quote of the zero section "-" gains the decimals' place holders.
        if (c == L'"' && i > 0 && pattern[i - 1] == L'-' && decimals == CURRENCY_DECIMALS) {
            AppendLocaleText(out, capacity, L"??");
        }
    }
    return out;
}

// Rewrites each derived text from its start, so it can be run again after a raw item changes. The
// order inside matters where one derived text is built from another.
void DeriveLocaleSettings()
{
    LocaleSettingsRecord& s = LocaleSettings;
    BuildAmPmToken(s.ampmUpper, 16, TOKEN_WHOLE, FOLD_UPPER);
    BuildAmPmToken(s.ampmLower, 16, TOKEN_WHOLE, FOLD_LOWER);
    BuildAmPmToken(s.apUpper, 4, TOKEN_LETTERS, FOLD_UPPER);
    BuildAmPmToken(s.apLower, 4, TOKEN_LETTERS, FOLD_LOWER);
    FoldLocaleText(s.amUpper, 4, s.am, FOLD_UPPER);
    FoldLocaleText(s.amLower, 4, s.am, FOLD_LOWER);
    FoldLocaleText(s.pmUpper, 4, s.pm, FOLD_UPPER);
    FoldLocaleText(s.pmLower, 4, s.pm, FOLD_LOWER);
    // The single letters are cut from the folded texts, so the four folds above have to come
    // first.
    CopyLocaleText(s.amLetterUpper, 2, s.amUpper);
    CopyLocaleText(s.amLetterLower, 2, s.amLower);
    CopyLocaleText(s.pmLetterUpper, 2, s.pmUpper);
    CopyLocaleText(s.pmLetterLower, 2, s.pmLower);

    BuildDateEntryPattern(s.dateEntryPattern, 32);
    // Unlike the date separator, the time separator goes in without a backslash: ":" gives
    // hh:mm:ss.
    CopyLocaleText(s.timeEntryPattern, 32, L"hh");
    AppendLocaleText(s.timeEntryPattern, 32, s.timeSeparator);
    AppendLocaleText(s.timeEntryPattern, 32, L"mm");
    AppendLocaleText(s.timeEntryPattern, 32, s.timeSeparator);
    AppendLocaleText(s.timeEntryPattern, 32, L"ss");
    // Joins the two entry patterns just built, so both have to be complete here.
    CopyLocaleText(s.dateTimeEntryPattern, 64, s.dateEntryPattern);
    AppendLocaleText(s.dateTimeEntryPattern, 64, L" ");
    AppendLocaleText(s.dateTimeEntryPattern, 64, s.timeEntryPattern);

    // Follows the system's own picture and not dateOrder, so it may differ from the entry pattern:
    // "d.M.yy" gives d\.m\.yy, while the entry pattern keeps two-digit days and months and a
    // four-digit year.
    BuildShortDateCode(s.shortDateCode, 64);
    // Only the exact text "1" asks for a leading zero; an empty item gives the single h.
    CopyLocaleText(s.timeCode, 16, wcscmp(s.leadingZeroHours, L"1") == 0 ? L"hh" : L"h");
    AppendLocaleText(s.timeCode, 16, s.timeSeparator);
    AppendLocaleText(s.timeCode, 16, L"mm");
    // Needs shortDateCode and timeCode finished, as it is made of both with a blank between.
    CopyLocaleText(s.dateTimeCode, 96, s.shortDateCode);
    AppendLocaleText(s.dateTimeCode, 96, L" ");
    AppendLocaleText(s.dateTimeCode, 96, s.timeCode);

    // The four currency codes, then the four accounting codes, in their table order.
    static const struct {
        CurrencyDecimalsFlag decimals;
        CurrencyRedFlag red;
        CurrencySymbolFlag symbol;
    } CurrencyForms[4] = {
        {CURRENCY_NO_DECIMALS, CURRENCY_NO_RED, CURRENCY_WITH_SYMBOL},
        {CURRENCY_NO_DECIMALS, CURRENCY_RED, CURRENCY_WITH_SYMBOL},
        {CURRENCY_DECIMALS, CURRENCY_NO_RED, CURRENCY_WITH_SYMBOL},
        {CURRENCY_DECIMALS, CURRENCY_RED, CURRENCY_WITH_SYMBOL},
    }, AccountingForms[4] = {
        {CURRENCY_NO_DECIMALS, CURRENCY_NO_RED, CURRENCY_WITHOUT_SYMBOL},
        {CURRENCY_NO_DECIMALS, CURRENCY_NO_RED, CURRENCY_WITH_SYMBOL},
        {CURRENCY_DECIMALS, CURRENCY_NO_RED, CURRENCY_WITHOUT_SYMBOL},
        {CURRENCY_DECIMALS, CURRENCY_NO_RED, CURRENCY_WITH_SYMBOL},
    };
    // One mode picks both patterns, so currency and accounting codes show negative amounts in
    // matching styles.
    const CurrencyPatternRow& row = CurrencyPatterns[ReadNegativeCurrencyMode()];
    for (int i = 0; i < 4; i++) {
        // For mode 1 and the symbol "$", the last form gives $#,##0.00;[Red]-$#,##0.00.
        ExpandCurrencyPattern(s.currencyCodes[i], 64, row.currency, CurrencyForms[i].decimals, CurrencyForms[i].red,
                              CurrencyForms[i].symbol);
        // No accounting form asks for red, which would also colour the zero and text sections.
        // Without the symbol, the first section of row 0 becomes _(* #,##0_), so the fill and the
        // gaps stay and the columns still line up.
        ExpandCurrencyPattern(s.accountingCodes[i], 96, row.accounting, AccountingForms[i].decimals,
                              AccountingForms[i].red, AccountingForms[i].symbol);
    }
}
