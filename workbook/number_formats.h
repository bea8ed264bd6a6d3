// Number formats: the built-in table, the workbook's codes, localising codes,
// parsing sections, rendering numbers, and the display text of cells.
#pragma once

#include "workbook/workbook.h"

enum {
    BUILTIN_FORMAT_COUNT = 36,
    FIRST_ADDED_FORMAT_ID = 50,     // ids 0 to 49 are built in
    FORMAT_CODE_CAPACITY = 256,     // characters of a built or delocalised code, terminator included
    RENDERED_NUMBER_CAPACITY = 260, // characters of FormatNumber's result, terminator included
};

// One built-in code: the file writer compares codes with this table.
struct BuiltinNumberFormat {
    uint16_t id;
    const WCHAR* code;      // internal form
};
extern const BuiltinNumberFormat BuiltinNumberFormats[BUILTIN_FORMAT_COUNT];

// The eight colour words of format codes, in colour order 0 to 7.
struct FormatColourWord {
    const WCHAR* internal;  // English, matched without regard to ASCII case
    const WCHAR* display;   // the localised word
};
extern const FormatColourWord FormatColourWords[8];
enum FormatWordForm { FORMAT_INTERNAL_WORD = 0, FORMAT_DISPLAY_WORD = 1 };
// The colour (0 to 7) whose word in the given form equals the `length` characters
// at `word` (internal words A-Z folded), or -1.
int FindFormatColourWord(const WCHAR* word, int length, FormatWordForm form);
// 1 when the `length` characters at `inner` are h, hh, m, mm, s or ss (any case):
// the inside of an elapsed-time bracket group.
int IsElapsedTimeGroup(const WCHAR* inner, int length);
// A locale group "[$symbol-locale]" (or "[$-locale]") at i: the index just past
// its "]", or 0 when none starts there (its "]" must come before any ";").
int LocaleGroupEnd(const WCHAR* code, int i, int length);
// The length of the currency symbol of the locale group code[i, end): the
// characters after "[$" up to the first "-" or the "]"; 0 for a bare locale.
// The symbol starts at code[i + 2].
int LocaleGroupSymbol(const WCHAR* code, int i, int end);
// The index just past the unit of a format code that starts at i: a quoted text
// through its closing quote, a locale group through its "]", "*", "\" or "_"
// with the character after it, or one character. Never beyond `length`; every
// scanner of format codes steps with it.
int SkipFormatCodeUnit(const WCHAR* code, int i, int length);

// The number-format table of the current workbook; ids of added codes start at
// FIRST_ADDED_FORMAT_ID. Lookups of a large table go through the workbook's
// formatIndex (hashes by id and by code, built when first needed and kept up
// to date by the routines below, the only ones that change the table); the
// index stays off the allocation count, and without memory for it the
// lookups scan the table.
// Index of the first entry with the id, or the count when there is none.
int FindNumberFormat(const Workbook* book, int id);
// The internal code of the id; "General" (entry 0's code) for an id not in the table.
const WCHAR* GetFormatCodeById(int id);
// 1 when numbers in the number format of the id show date or time parts.
int FormatHasDateParts(int id);
// The internal code of the number format of XF `xf`; "General" for an XF that does not exist.
const WCHAR* GetXfFormatCode(int xf);
// The id of the entry whose code equals `code`, appending an owned entry when there
// is none; 0 (General) after the out-of-memory box, with the table unchanged.
int FindOrAddNumberFormat(const WCHAR* code);
// 1 when a display code typed by the user can be stored as a format of the
// current workbook (it is not empty, fits once delocalised, and is in the
// table already or an id is left for it); 0 otherwise. Adds nothing.
int CanStoreNumberFormatCode(const WCHAR* displayCode);
// Gives the id the internal code (copied), appending the id when absent; 1, or 0
// after the out-of-memory box with the entry as it was.
int SetNumberFormatCode(int id, const WCHAR* code);
// Frees the workbook's formatIndex (with the table it indexes).
void FreeNumberFormatIndex(Workbook* book);
// The internal code of a display code typed by the user, in a static buffer of
// FORMAT_CODE_CAPACITY characters that the next call overwrites; NULL (refused)
// when the result would not fit.
const WCHAR* DelocaliseFormatCode(const WCHAR* displayCode);
// Builds the code of an automatic format (count: decimals, or denominator digits
// for fractions) and stores its id in *id; 1, or 0 with *id = 0 after the
// out-of-memory box or when the code would not fit FORMAT_CODE_CAPACITY.
int BuildNumberFormatCode(int kind, int count, uint16_t* id, const WCHAR* givenCode);
// The XF index a cell gets for entered text: the cell's XF (XF 15 when sheet is -1)
// adjusted for the automatic number format, hyperlink font and wrapping the text
// asks for; the unadjusted XF when memory runs out (after the box).
uint16_t ChooseXfForInput(const WCHAR* text, int sheet, int row, int column);

// One parsed section of a format code.
enum FormatSectionKind : uint8_t {
    FSK_ABSENT = 0,     // also an empty section with a colour or condition (code "General")
    FSK_NOTHING = 1,    // an empty section: shows nothing
    FSK_CODE = 2,
    FSK_CONDITION = 3,  // a code with a condition
};
enum { FORMAT_NO_COLOUR = 8 };
enum SectionOperator : uint8_t {
    SOP_NONE = 0, SOP_EQUAL = 1, SOP_GREATER = 2, SOP_GREATER_EQUAL = 3,
    SOP_LESS = 4, SOP_LESS_EQUAL = 5, SOP_NOT_EQUAL = 6,
};
struct FormatSection {
    uint8_t kind;           // a FormatSectionKind
    uint8_t colour;         // 0 to 7 (a palette index too), FORMAT_NO_COLOUR = none
    uint8_t op;             // a SectionOperator
    double threshold;       // the number of the condition
    WCHAR* code;            // owned; the section without its colour and condition groups
};
// Splits a code into four sections; an absent one has kind 0 and no code, an empty
// one with a colour or condition kind 0 and the code "General". A code that could
// not be copied (after the out-of-memory box) is left NULL with its kind kept. The
// caller frees the codes with FreeFormatSections.
void ParseFormatSections(const WCHAR* code, FormatSection sections[4]);
void FreeFormatSections(FormatSection sections[4]);
// Finds section `index` (0 to 3) of a code with the scanner of ParseFormatSections:
// 1 with [*start, *end) its code after the colour and condition groups and
// *colour its colour (FORMAT_NO_COLOUR = none); 0 when the code has fewer sections.
int LocateFormatSection(const WCHAR* code, int index, int* start, int* end, uint8_t* colour);
// 1 when value stands in the operator's relation to the threshold (exact compare);
// 0 for SOP_NONE.
int TestSectionCondition(int op, double threshold, double value);
// The text of value rendered through the internal code (NULL = General), in a
// static buffer of RENDERED_NUMBER_CAPACITY that the next call overwrites. With a
// surface (dc), General numbers are fitted to `width` pixels and a fill character
// repeated to fill it, measured in the font the caller selected; *colour (when
// given) receives the chosen section's colour 0 to 7 and is untouched otherwise.
const WCHAR* FormatNumber(double value, const WCHAR* code, HDC dc, int width, uint16_t* colour);

// The cell display text itself is built by BuildCellDisplayText, declared with
// the engine interfaces.
// The pixel width a number of the cell may take: its column (or merged range, or
// its run of centred-across cells) at the current zoom, less 3.
int GetNumberCellPixelWidth(int sheet, const Cell* cell);
// Writes text (NULL = none) as the text section of code renders it into out;
// out needs TextSectionCapacity(text, code) characters (a need whose bytes no
// size holds gives SIZE_MAX / sizeof(WCHAR), which no allocation grants).
void ApplyTextSection(const WCHAR* text, const WCHAR* code, WCHAR* out);
size_t TextSectionCapacity(const WCHAR* text, const WCHAR* code);

// ---------------------------------------------------------------------------
// Rebuilds the display code of entry `index` from its code; 1, or 0 after the box
// with the entry keeping no display code.
int LocaliseFormatCode(int index);
// Adds the built-in number formats to a new workbook; 1, or 0 after the box.
int AddBuiltinNumberFormats(Workbook* book);

// A number (a date in the regional form, an integer of many digits) in a
// column of the default width that it does not fit widens the column to show
// it rather than a row of "#": the width the column's autofit gives that one
// cell. 1 when it widened; 0 for a cell that is no number, a column with a
// width of its own, a number that fits (General ones shorten themselves),
// without a window, or after the out-of-memory box.
int WidenColumnToShowNumber(int sheet, int row, int column);

// Display text: evaluates a cell that is not valid and rebuilds its display text
// and colour (fitted to the cell's width when dc is not NULL); 1 with state 3, or
// 0 after the out-of-memory box with no display text.
int BuildCellDisplayText(HDC dc, int sheet, Cell* cell);

// Number-format categories as the Number page and CELL("format") see them.
enum NumberFormatCategory : int32_t {
    NFC_GENERAL = 0, NFC_NUMBER = 1, NFC_CURRENCY = 2, NFC_ACCOUNTING = 3, NFC_DATE = 4, NFC_TIME = 5,
    NFC_PERCENT = 6, NFC_FRACTION = 7, NFC_SCIENTIFIC = 8, NFC_TEXT = 9, NFC_CUSTOM = 10,
};
// The category of the number format of XF `xf` of open workbook `book` (an XF
// outside the table reads as General) and its detail: the decimals, the digits
// of a fraction's denominator, or the format id of a built-in time (0 for a
// time code). displayCode (FORMAT_CODE_CAPACITY characters, may be NULL) is
// emptied, then receives the display form of a custom code.
void ClassifyNumberFormat(int book, int xf, int* category, int* detail, WCHAR* displayCode);

// ---------------------------------------------------------------------------
