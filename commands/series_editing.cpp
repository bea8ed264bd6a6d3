// Chart series editing: the Series page of the Chart Format sheet and the
// series sheet it opens (Data, Patterns and Labels pages), with their engines:
// NormalizeSeriesRangeText (a typed range text to its canonical form),
// the array-constant conversions, StoreChartSeries and RemoveChartSeries.
// Everything here works on ChartFormat.edit, the copy the sheet edits.
#include "commands/commands.h"
#include "files/files.h"
#include "resources/resource_ids.h"
#include "workbook/byte_order.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/values.h"
#include "workbook/wide_text.h"
#include "workbook/workbooks.h"

#include <commctrl.h>
#include <string.h>

// The token and item sizes are byte counts of the stored BIFF layout, so they are fixed by the
// format. The two capacities count characters including the terminator: a default series name has
// at most 31 characters.
enum {
    SERIES_NAME_CAPACITY = 32,
    SERIES_LABEL_CHOICES = 6,
    ARRAY_TOKEN_SIZE = 8,       // tArray and its seven unused bytes
    ARRAY_HEADER_SIZE = 3,      // columns - 1 (byte), rows - 1 (u16)
    ARRAY_ITEM_SIZE = 9,        // a number, logical value, error or empty item
    LABEL_DIGITS = 15,
    LABEL_FONT_HEIGHT = 200,    // twips
    SERIES_TEXT_CAPACITY = 1024,
};

// The item types of a constant array's data.
enum { ITEM_EMPTY = 0, ITEM_NUMBER = 1, ITEM_STRING = 2, ITEM_LOGICAL = 4, ITEM_ERROR = 16 };
// BIFF error bytes of #N/A.
enum { ERROR_BYTE_NA = 0x2A };
// Reference-class ids of the reference tokens a series may hold, and the array-class tArray.
enum { REF_TREF = 0x24, REF_TAREA = 0x25, REF_TREF3D = 0x3A, REF_TAREA3D = 0x3B, ARRAY_TARRAY = 0x60 };
// The relative-row and relative-column bits of a BIFF8 column word.
enum { RELATIVE_BITS = 0xC000 };

// The data-label choices of page 750, in the order of its radio buttons.
static const uint16_t LabelChoices[SERIES_LABEL_CHOICES] = {0, 0x01, 0x02, 0x10, 0x16, 0x20};
// LABEL_BITS is the union of all entries of LabelChoices: 0x01 | 0x02 | 0x10 | 0x16 | 0x20 = 0x37.
// A choice with a bit outside this mask would not be cleared by LeaveSeriesLabelsPage when another
// one is picked.
enum { LABEL_BITS = 0x37, LABEL_PERCENT = 0x02, LABEL_AND_PERCENT = 0x16, LABEL_ONLY = 0x10, LABEL_BUBBLE = 0x20,
       LABEL_VALUE = 0x01 };

// ---------------------------------------------------------------------------
// Constant arrays
// ---------------------------------------------------------------------------

// The size of the item at offset of an array's data, or 0 when it runs past length.
static int ArrayItemSize(const uint8_t* data, int offset, int length)
{
    if (offset >= length) return 0;
    if (data[offset] != ITEM_STRING) return offset + ARRAY_ITEM_SIZE <= length ? ARRAY_ITEM_SIZE : 0;
    // A string item is its type byte, a 16-bit character count, a flag byte whose low bit means
    // two bytes per character, then the characters. Three wide characters give 4 + 3 * 2 = 10
    // bytes. No item is smaller than 4 bytes, so 0 is free to mean a truncated one.
    if (offset + 4 > length) return 0;
    int count = LoadU16(data + offset + 1);
    int size = 4 + count * ((data[offset + 3] & 1) ? 2 : 1);
    return offset + size <= length ? size : 0;
}

// The number of items the array's header gives, or -1 when the data is too short for it.
static int ArrayItemCount(const uint8_t* data, int length)
{
    if (length < ARRAY_HEADER_SIZE) return -1;
    // Both dimensions are stored less one, so an array is never empty: the header bytes 2, 0, 0
    // stand for 3 columns and 1 row, (2 + 1) * (0 + 1) = 3 items.
    return (data[0] + 1) * (LoadU16(data + 1) + 1);
}

// What the items of an array hold, as ArrayItemType bits; an error other than #N/A adds 0x100.
static const int ITEM_OTHER_ERROR = 0x100;
// Items are walked in storage order because their sizes differ. An empty item adds no bit, and a
// truncated item ends the walk with the kinds found so far; refusing such data is left to
// ConvertArrayItems. A header that is too short gives a count of -1, so the loop does not run and
// the result is 0.
static int SurveyArrayItems(const uint8_t* data, int length)
{
    int kinds = 0, count = ArrayItemCount(data, length), offset = ARRAY_HEADER_SIZE;
    for (int i = 0; i < count; i++) {
        int size = ArrayItemSize(data, offset, length);
        if (!size) break;
        kinds |= data[offset];
        if (data[offset] == ITEM_ERROR && data[offset + 1] != ERROR_BYTE_NA) kinds |= ITEM_OTHER_ERROR;
        offset += size;
    }
    return kinds;
}

// A number item at out[0..8].
static void PutNumberItem(uint8_t* out, double value)
{
    out[0] = ITEM_NUMBER;
    // The number starts at an odd offset inside a byte buffer, so it is copied bytewise instead of
    // being stored through a double pointer.
    memcpy(out + 1, &value, 8);
}

// A wide string item at out; its size.
static int PutStringItem(uint8_t* out, const WCHAR* text)
{
    // The caller must have checked that 4 + 2 * count bytes fit. The characters go in without a
    // terminator, since the count gives the length: "12" takes 4 + 2 * 2 = 8 bytes.
    int count = (int)wcslen(text);
    out[0] = ITEM_STRING;
    out[1] = (uint8_t)(count & 0xFF);
    out[2] = (uint8_t)(count >> 8);
    out[3] = 1;
    memcpy(out + 4, text, (size_t)count * 2);
    return 4 + count * 2;
}

// Rewrites every item of the array in data through the converter into a new
// block, then back over data; the new length, or 0 when the data is not a
// whole array or the result would not fit in capacity bytes.
typedef int (*ArrayItemConverter)(const uint8_t* item, uint8_t* out, int room);
static int ConvertArrayItems(uint8_t* data, int length, int capacity, ArrayItemConverter convert)
{
    // Items can grow, for instance a 9-byte number turned into a long text, so writing in place
    // could run over items not read yet. The static block makes this function unfit for nested or
    // concurrent use.
    static uint8_t converted[FORMULA_EXTRA_CAPACITY + FORMULA_TEXT_CAPACITY * 2];
    int room = capacity < (int)sizeof converted ? capacity : (int)sizeof converted;
    int count = ArrayItemCount(data, length);
    if (count < 0 || room < ARRAY_HEADER_SIZE) return 0;
    // Conversion is item for item, so the dimensions stay as they are and the header is carried
    // over unchanged.
    memcpy(converted, data, ARRAY_HEADER_SIZE);
    int in = ARRAY_HEADER_SIZE, out = ARRAY_HEADER_SIZE;
    for (int i = 0; i < count; i++) {
        int size = ArrayItemSize(data, in, length);
        if (!size) return 0;
        // The converter gets only the space left and answers 0 when its item does not fit. Because
        // data is written only after the loop, every failure leaves the caller's array as it was.
        int written = convert(data + in, converted + out, room - out);
        if (!written) return 0;
        in += size;
        out += written;
    }
    memcpy(data, converted, (size_t)out);
    return out;
}

// Every result is exactly 9 bytes, whatever the source: an empty string item of 4 bytes grows to
// 9, a long one shrinks. Texts count as 0, logical values as 1 or 0.
static int ItemToNumber(const uint8_t* item, uint8_t* out, int room)
{
    if (room < ARRAY_ITEM_SIZE) return 0;
    switch (item[0]) {
    case ITEM_STRING: PutNumberItem(out, 0); break;
    case ITEM_LOGICAL: PutNumberItem(out, item[1] ? 1 : 0); break;
    case ITEM_ERROR:
        // #N/A is the one error that stays an error; the others become 0. SurveyArrayItems draws
        // the same line with ITEM_OTHER_ERROR, so an array of numbers and #N/A is not sent here
        // for its errors alone.
        if (item[1] == ERROR_BYTE_NA) memcpy(out, item, ARRAY_ITEM_SIZE);
        else PutNumberItem(out, 0);
        break;
    default: memcpy(out, item, ARRAY_ITEM_SIZE); break;
    }
    return ARRAY_ITEM_SIZE;
}

// Strings keep their stored width, numbers are written with up to 15 digits and logical values as
// words. An error or an empty item falls through with the empty text and becomes a string item of
// 4 bytes, so the item count still matches the header.
static int ItemToLabel(const uint8_t* item, uint8_t* out, int room)
{
    const WCHAR* text = L"";
    if (item[0] == ITEM_STRING) {
        // The item's own count can be used without a length check here, because ConvertArrayItems
        // has already measured the item with ArrayItemSize and refused one that runs past the
        // data.
        int size = 4 + LoadU16(item + 1) * ((item[3] & 1) ? 2 : 1);
        if (room < size) return 0;
        memcpy(out, item, (size_t)size);
        return size;
    }
    if (item[0] == ITEM_NUMBER) {
        double value;
        memcpy(&value, item + 1, 8);
        text = NumberToText(value, LABEL_DIGITS);
    } else if (item[0] == ITEM_LOGICAL) {
        text = item[1] ? L"TRUE" : L"FALSE";
    }
    // PutStringItem checks no bounds, so the space for its 4 leading bytes and two bytes per
    // character is tested first.
    if (room < 4 + (int)wcslen(text) * 2) return 0;
    return PutStringItem(out, text);
}

// data must be a writable block of capacity bytes, not just length, since the result may be longer
// than the input. The array is replaced in place and the new length returned; 0 means failure with
// data unchanged.
int ConvertArrayToNumbers(uint8_t* data, int length, int capacity)
{
    return ConvertArrayItems(data, length, capacity, ItemToNumber);
}

int ConvertArrayToLabels(uint8_t* data, int length, int capacity)
{
    return ConvertArrayItems(data, length, capacity, ItemToLabel);
}

// ---------------------------------------------------------------------------
// Range texts
// ---------------------------------------------------------------------------

// The token string being rewritten, with its array data.
struct SeriesTokens {
    // Sized for the tokens plus a full data block, because NormalizeSeriesRangeText finally
    // appends the array data right behind the tokens, where FormulaFromTokens expects it.
    uint8_t tokens[FORMULA_TOKEN_CAPACITY + FORMULA_EXTRA_CAPACITY + FORMULA_TEXT_CAPACITY * 2];
    uint16_t length;        // token bytes
    uint8_t data[FORMULA_EXTRA_CAPACITY + FORMULA_TEXT_CAPACITY * 2];
    int dataLength;
};

// A single constant token becomes an array constant of one item; 1, or 0 when it is none.
static int MakeOneItemArray(const uint8_t* tokens, uint16_t length, SeriesTokens* out)
{
    // Needs at least one token byte. The length is compared exactly in each branch, so a constant
    // followed by further tokens is not taken for a single one.
    uint8_t id = tokens[0];
    uint8_t* item = out->data + ARRAY_HEADER_SIZE;
    int itemSize = 0;
    if (id == tInt && length == 3) {
        // tInt holds an unsigned 16-bit integer, while a constant array has only floating-point
        // number items, so 5 is stored as the double 5.0.
        PutNumberItem(item, LoadU16(tokens + 1));
        itemSize = ARRAY_ITEM_SIZE;
    } else if (id == tNum && length == 9) {
        double value;
        memcpy(&value, tokens + 1, 8);
        PutNumberItem(item, value);
        itemSize = ARRAY_ITEM_SIZE;
    } else if (id == tStr && length >= 3) {
        // The string token has a one-byte count where the array item has two, so the item is one
        // byte longer. A narrow "ab" is 3 + 2 = 5 token bytes and becomes 4 + 2 = 6 item bytes;
        // the characters themselves are copied unchanged.
        int count = tokens[1], wide = tokens[2] & 1;
        if (length != 3 + count * (wide ? 2 : 1)) return 0;
        item[0] = ITEM_STRING;
        item[1] = (uint8_t)count;
        item[2] = 0;
        item[3] = (uint8_t)wide;
        memcpy(item + 4, tokens + 3, (size_t)(length - 3));
        itemSize = length + 1;
    } else {
        return 0;
    }
    // Because dimensions are stored less one, three zero bytes are the header of an array of 1
    // column and 1 row.
    memset(out->data, 0, ARRAY_HEADER_SIZE);
    out->dataLength = ARRAY_HEADER_SIZE + itemSize;
    memset(out->tokens, 0, ARRAY_TOKEN_SIZE);
    out->tokens[0] = ARRAY_TARRAY;
    out->length = ARRAY_TOKEN_SIZE;
    return 1;
}

// The first worksheet of the current workbook, or -1.
static int FirstWorksheet()
{
    Workbook* book = CurrentWorkbook();
    // The null test in the loop condition lets a missing workbook fall through to -1, like a
    // workbook that has no worksheet.
    for (int i = 0; book && i < book->sheetCount; i++) {
        if (book->sheets[i]->kind == SK_WORKSHEET) return i;
    }
    return -1;
}

// References, unions and parentheses alone, made 3-D on one sheet and
// absolute, a union closed by a parenthesis; 1, or 0 when anything else
// occurs or two sheets are named.
static int RewriteSeriesReferences(const uint8_t* tokens, uint16_t length, SeriesTokens* out)
{
    // Two passes are needed: the first checks every token and finds the one sheet, the second
    // writes. A plain reference may come before the 3-D one that names the sheet, so its index is
    // not known until all tokens have been seen.
    int sheetIndex = -1, hasUnion = 0;
    for (int offset = 0; offset < length;) {
        int size = FormulaTokenSize(tokens, offset, length, LAYOUT_BIFF8);
        uint8_t id = tokens[offset];
        // A zero size means a token that is unknown or cut off. Leaving here also keeps the loop
        // from standing still on it.
        if (!size) return 0;
        if (id == REF_TREF3D || id == REF_TAREA3D) {
            int index = LoadU16(tokens + offset + 1);
            if (sheetIndex >= 0 && index != sheetIndex) return 0;
            sheetIndex = index;
        } else if (id == tUnion) {
            hasUnion = 1;
        } else if (id != REF_TREF && id != REF_TAREA && id != tParen) {
            return 0;
        }
        offset += size;
    }
    // When no reference names a sheet, all of them are put on the first worksheet of the workbook;
    // without any worksheet the text is refused.
    if (sheetIndex < 0) {
        int worksheet = FirstWorksheet();
        if (worksheet < 0) return 0;
        sheetIndex = GetExternSheetIndex(FORMULA_BIFF8, worksheet);
    }
    int n = 0;
    uint8_t lastId = 0;
    for (int offset = 0; offset < length;) {
        int size = FormulaTokenSize(tokens, offset, length, LAYOUT_BIFF8);
        uint8_t id = tokens[offset];
        const uint8_t* body = tokens + offset + 1;
        uint8_t* at = out->tokens + n;
        if (id == REF_TREF || id == REF_TAREA) {
            // A 3-D token has a two-byte sheet index between its id and the unchanged rest, so the
            // output runs ahead of the input by 2 bytes per plain reference: a 5-byte cell
            // reference becomes 7 bytes.
            at[0] = id == REF_TREF ? REF_TREF3D : REF_TAREA3D;
            at[1] = (uint8_t)(sheetIndex & 0xFF);
            at[2] = (uint8_t)(sheetIndex >> 8);
            memcpy(at + 3, body, (size_t)(size - 1));
            n += size + 2;
        } else {
            memcpy(at, tokens + offset, (size_t)size);
            n += size;
        }
        if (id == REF_TREF || id == REF_TREF3D) {
            // From here both forms have the 3-D layout: id at 0, sheet at 1, row at 3, column word
            // at 5. Its high byte, at 6, holds the two relative bits, so a column word of 0xC002
            // becomes 0x0002, an absolute column C.
            at[6] &= (uint8_t)~(RELATIVE_BITS >> 8);
        } else if (id == REF_TAREA || id == REF_TAREA3D) {
            // An area has two rows at 3 and 5 and two column words at 7 and 9, which puts the high
            // bytes at 8 and 10. Both corners have to be made absolute.
            at[8] &= (uint8_t)~(RELATIVE_BITS >> 8);
            at[10] &= (uint8_t)~(RELATIVE_BITS >> 8);
        }
        lastId = id;
        offset += size;
    }
    // Tokens are in postfix order, so a parenthesis around the whole union is the very last token.
    // A1,B1 ends in tUnion and gets one; (A1,B1) already ends in tParen and is left alone.
    if (hasUnion && lastId != tParen) out->tokens[n++] = tParen;
    out->length = (uint16_t)n;
    out->dataLength = 0;
    return 1;
}

// The text is syntax-checked and compiled, its tokens are brought into one of the forms a series
// may hold, and the result is turned back into text. On success *out is a new string the caller
// must free, or NULL for empty categories; on failure it stays NULL.
int NormalizeSeriesRangeText(int sheet, const WCHAR* text, SeriesRangeKind kind, WCHAR** out)
{
    *out = NULL;
    // Empty text is a valid answer only for categories, which a series can do without; values are
    // required.
    if (!text || !text[0]) return kind == SERIES_CATEGORIES;
    int end = (int)wcslen(text);
    int start = text[0] == L'=' ? 1 : 0;
    // The check must consume the text to its end, so trailing characters are refused. A lone "="
    // has start 1 and end 1 and fails before the parser is called.
    if (start >= end || CheckExpression(sheet, text, start, end, EXPR_LIST_UNITES, NULL) != end) return 0;
    // These static buffers, like rewritten below, hold one conversion at a time, so the function
    // must not be entered again while it is working.
    static uint8_t compiled[FORMULA_TOKEN_CAPACITY];
    static uint8_t compiledData[FORMULA_EXTRA_CAPACITY];
    uint16_t length = 0, dataLength = 0;
    if (!CompileFormula(sheet, text, FORMULA_BIFF8, CLASS_REFERENCE, TARGET_WORKBOOK, &length, compiled,
                        &dataLength, compiledData, COMPILE_ABSOLUTE_REFS, COMPILE_CELL_FORMULA) ||
        length == 0)
        return 0;
    static SeriesTokens rewritten;
    // True when the first token spans the whole string. It separates a lone constant, array or
    // name from a longer expression, which may consist only of references, unions and parentheses.
    int single = FormulaTokenSize(compiled, 0, length, LAYOUT_BIFF8) == length;
    uint8_t id = compiled[0];
    if (single && (id == tStr || id == tInt || id == tNum)) {
        if (!MakeOneItemArray(compiled, length, &rewritten)) return 0;
    } else if (single && (id == ARRAY_TARRAY || TokenBaseId(id) == tName)) {
        memcpy(rewritten.tokens, compiled, length);
        rewritten.length = length;
        memcpy(rewritten.data, compiledData, dataLength);
        rewritten.dataLength = dataLength;
    } else if (!RewriteSeriesReferences(compiled, length, &rewritten)) {
        return 0;
    }
    // This is tested on the rewritten tokens, so a typed 5 and a typed {5} go through the same
    // conversion.
    if (rewritten.tokens[0] == ARRAY_TARRAY) {
        int kinds = SurveyArrayItems(rewritten.data, rewritten.dataLength);
        int capacity = (int)sizeof rewritten.data;
        int converted = rewritten.dataLength;
        // Values always become numbers. Otherwise the items are made uniform: {1,"a"} turns into
        // the labels {"1","a"}, and {1,TRUE} into the numbers {1,1}. Arrays of strings only, or of
        // numbers and #N/A without strings, are kept as typed.
        if (kind == SERIES_VALUES) {
            converted = ConvertArrayToNumbers(rewritten.data, rewritten.dataLength, capacity);
        } else if ((kinds & ITEM_STRING) && (kinds & (ITEM_NUMBER | ITEM_LOGICAL | ITEM_ERROR))) {
            converted = ConvertArrayToLabels(rewritten.data, rewritten.dataLength, capacity);
        } else if (!(kinds & ITEM_STRING) && (kinds & (ITEM_LOGICAL | ITEM_OTHER_ERROR))) {
            converted = ConvertArrayToNumbers(rewritten.data, rewritten.dataLength, capacity);
        }
        if (!converted) return 0;
        rewritten.dataLength = converted;
    }
    // The data goes directly after the last token, not after the token capacity; the next call is
    // given the token length and the total length to find the border.
    memcpy(rewritten.tokens + rewritten.length, rewritten.data, (size_t)rewritten.dataLength);
    const WCHAR* canonical = FormulaFromTokens(rewritten.tokens, rewritten.length,
                                               rewritten.length + rewritten.dataLength, 0, 0, FORMULA_BIFF8,
                                               TOKENS_FROM_COMPILER);
    if (!canonical || !canonical[0]) return 0;
    if (!DupString(out, canonical)) return 0;
    return 1;
}

int NormalizeSeriesRange(HWND page, WCHAR** out, SeriesRangeKind kind, int control)
{
    static WCHAR text[SERIES_TEXT_CAPACITY];
    // Emptied first so that text left in the static buffer by an earlier call cannot be taken for
    // the control's content if nothing is read.
    text[0] = 0;
    GetDlgItemTextWide(page, control, text, SERIES_TEXT_CAPACITY);
    Workbook* book = CurrentWorkbook();
    return book && NormalizeSeriesRangeText(book->activeSheet, text, kind, out);
}

// ---------------------------------------------------------------------------
// Series records
// ---------------------------------------------------------------------------

void RemoveChartSeries(ChartRecord* chart, int index)
{
    // parentSeries is the parent's index plus 1, with 0 for a series of its own. Series that
    // depend on the removed one go first, and then every remaining parent number is adjusted. A
    // dependent has a nonzero parentSeries, so the recursion goes only one level deep.
    if (index < 0 || index >= chart->seriesCount) return;
    if (chart->series[index].parentSeries == 0) {
        for (int j = 0; j < chart->seriesCount;) {
            if (chart->series[j].parentSeries == index + 1) {
                RemoveChartSeries(chart, j);
                // Removing a dependent in front of the parent moves the parent down by one. The
                // recursive call has lowered the other dependents' parent numbers as well, so
                // index + 1 still matches them.
                if (j < index) index--;
                j = 0;      // the removal renumbered the parents: look again from the start
                continue;
            }
            j++;
        }
    }
    // Parents behind the removed slot move down by one: with index 1 removed, a parentSeries of 3
    // becomes 2.
    for (int j = 0; j < chart->seriesCount; j++) {
        if (chart->series[j].parentSeries > index + 1) chart->series[j].parentSeries--;
    }
    FreeChartSeries(&chart->series[index]);
    memmove(&chart->series[index], &chart->series[index + 1],
            (size_t)(chart->seriesCount - index - 1) * sizeof(ChartSeries));
    chart->seriesCount--;
    // After the move the vacated last slot still holds the same string pointers as the slot before
    // it. Clearing it leaves each string with one owner. The block itself is not shrunk.
    memset(&chart->series[chart->seriesCount], 0, sizeof(ChartSeries));
}

// Column, bar, line and area charts: every series shows the same X labels.
static int SharesCategories(int type)
{
    return type == CHART_COLUMN || type == CHART_BAR || type == CHART_LINE || type == CHART_AREA;
}

// On success series owns its strings and the caller must free or store it; on failure it has
// already been released. The chart is only read. The number in the default name counts dependent
// series too: with 2 records present, it is 3.
int MakeNewChartSeries(const ChartRecord* chart, ChartSeries* series)
{
    memset(series, 0, sizeof *series);
    WCHAR name[SERIES_NAME_CAPACITY];
    wsprintfW(name, LoadUiString(IDS_SERIES_DEFAULT_NAME), chart->seriesCount + 1);
    series->newSeries = 1;
    series->lineColour = series->fillColour = CHART_AUTOMATIC_COLOUR;
    series->markerBorderColour = series->markerFillColour = CHART_AUTOMATIC_COLOUR;
    // Radar charts get a copy of the first series' categories here, although they are not in
    // SharesCategories, so StoreChartSeries does not spread a later change of them to the other
    // series.
    int copyCategories = chart->seriesCount > 0 && (SharesCategories(chart->type) || chart->type == CHART_RADAR);
    if (!DupString(&series->name, name) ||
        (copyCategories && chart->series[0].categories && !DupString(&series->categories, chart->series[0].categories))) {
        FreeChartSeries(series);
        return 0;
    }
    return 1;
}

// The chart font that data labels take: an entry of the chart's font list
// equal to font 0 at 10 points, regular, made (in the workbook and the list)
// when there is none. 1 and its workbook index, or 0 after the out-of-memory box.
static int FindLabelFont(ChartRecord* chart, uint16_t* index)
{
    Workbook* book = CurrentWorkbook();
    if (!book || book->fontCount < 1) return 0;
    FontRecord wanted = book->fonts[0];
    wanted.height = LABEL_FONT_HEIGHT;
    wanted.weight = 400;
    wanted.reserved = 1;
    // The record was copied whole from font 0, so its cached screen and printer fonts are dropped;
    // otherwise two records would refer to the same ones.
    wanted.screenFont = NULL;
    wanted.cachedZoom = 0;
    wanted.printerFont = NULL;
    wanted.printerResolution = 0;
    // Only fonts on the chart's own list are considered. A matching workbook font that the list
    // lacks does not count, and a new one is added.
    for (int i = 0; i < chart->fontMapCount; i++) {
        uint16_t font = chart->fontMap[i].font;
        if (chart->fontMap[i].scaleBasis && font < book->fontCount && AreFontsEqual(&book->fonts[font], &wanted)) {
            *index = font;
            return 1;
        }
    }
    // The index is returned in 16 bits, so the font table stops growing at 0xFFFF entries.
    if (book->fontCount >= 0xFFFF) return 0;
    FontRecord* fonts = book->fonts;
    if (!ReallocOrComplain(&fonts, (size_t)(book->fontCount + 1) * sizeof(FontRecord))) return 0;
    // The enlarged block is stored at once because the old one may be gone. If the second
    // allocation then fails, the font table merely has a spare slot: neither count is raised until
    // both blocks have grown.
    book->fonts = fonts;
    ChartFontMap* map = chart->fontMap;
    if (!ReallocOrComplain(&map, (size_t)(chart->fontMapCount + 1) * sizeof(ChartFontMap))) return 0;
    chart->fontMap = map;
    book->fonts[book->fontCount] = wanted;
    *index = (uint16_t)book->fontCount++;
    chart->fontMap[chart->fontMapCount++] = {1, *index};
    return 1;
}

// Takes over the strings of *series and clears it, so the caller may free it afterwards either
// way. An index at or past the end appends. The result is the stored index plus 1, which leaves 0
// for failure.
int StoreChartSeries(ChartRecord* chart, int index, ChartSeries* series)
{
    // The font is settled before the chart's series are touched, so a failure here leaves them as
    // they were. A labelFont of 0 means none has been assigned.
    if ((series->labelFlags & LABEL_BITS) && !series->labelFont) {
        uint16_t font = 0;
        if (!FindLabelFont(chart, &font)) return 0;
        series->labelFont = font;
    }
    if (index >= chart->seriesCount) {
        ChartSeries* grown = chart->series;
        if (!ReallocOrComplain(&grown, (size_t)(chart->seriesCount + 1) * sizeof(ChartSeries))) return 0;
        chart->series = grown;
        index = chart->seriesCount++;
    } else {
        // The replaced series' strings must be released before the slot is overwritten, or they
        // would be lost. index must not be negative.
        FreeChartSeries(&chart->series[index]);
    }
    chart->series[index] = *series;
    memset(series, 0, sizeof *series);
    if (SharesCategories(chart->type)) {
        // The stored series' categories become those of every other series, and NULL clears them
        // all. Each copy is made before the old text is freed, so a series whose copy fails keeps
        // its former labels.
        const WCHAR* shared = chart->series[index].categories;
        for (int i = 0; i < chart->seriesCount; i++) {
            if (i == index) continue;
            WCHAR* copy = NULL;
            if (shared && !DupString(&copy, shared)) return 0;
            FreeAndNull(&chart->series[i].categories);
            chart->series[i].categories = copy;
        }
    }
    return index + 1;
}

// ---------------------------------------------------------------------------
// The series sheet
// ---------------------------------------------------------------------------

// The series the series sheet edits, and how it ended.
struct SeriesSheetRecord {
    ChartSeries series;     // the copy its pages edit
    int32_t applied;        // 1 once the sheet was closed with OK
};
// The one record shared by the three pages: EditChartSeries fills it before RunSeriesSheet, the
// pages write to it when they are left, and afterwards it is stored or freed and zeroed. Only one
// series sheet can therefore be open at a time.
static SeriesSheetRecord SeriesSheet;

static int IsLineLikeChart(int type) { return type == CHART_LINE || type == CHART_SCATTER || type == CHART_RADAR; }

// Returns 1 when the notification was dealt with. Leaving a page, also through OK, sends
// PSN_KILLACTIVE first, and PSN_APPLY follows only when leave accepted the input; so applied is
// set only after the active page has been read.
static int HandleSeriesSheetNotify(HWND page, LPARAM lParam, ChartPageLeaveHandler leave, INT_PTR* answer)
{
    const NMHDR* header = (const NMHDR*)lParam;
    LONG_PTR result = 0;
    if (header->code == PSN_KILLACTIVE) result = leave && !leave(page) ? PSNRET_INVALID_NOCHANGEPAGE : 0;
    else if (header->code == PSN_APPLY) SeriesSheet.applied = 1;
    else if (header->code != PSN_SETACTIVE) return 0;
    // A dialog procedure can return only whether it handled the message; the property sheet reads
    // the actual answer from DWLP_MSGRESULT. For PSN_SETACTIVE the 0 accepts the activation.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
    *answer = TRUE;
    return 1;
}

// Both ranges are normalized into local strings first, so a bad one keeps the page open without
// changing the series' ranges. Each later failure has to free what was already obtained.
static int LeaveSeriesDataPage(HWND page)
{
    WCHAR* values = NULL;
    WCHAR* categories = NULL;
    if (!NormalizeSeriesRange(page, &values, SERIES_VALUES, IDC_SERIES_Y)) {
        ShowOwnedMessage(page, IDS_SERIES_BAD_Y, MB_OK);
        return 0;
    }
    if (!NormalizeSeriesRange(page, &categories, SERIES_CATEGORIES, IDC_SERIES_X)) {
        FreeAndNull(&values);
        ShowOwnedMessage(page, IDS_SERIES_BAD_X, MB_OK);
        return 0;
    }
    ChartSeries* series = &SeriesSheet.series;
    if (!GetDlgItemWideText(page, IDC_SERIES_NAME, &series->name)) {
        FreeAndNull(&values);
        FreeAndNull(&categories);
        return 0;
    }
    // Only now that nothing can fail any more are the old ranges released and the new ones handed
    // over. categories may be NULL, for an empty X box.
    FreeAndNull(&series->values);
    FreeAndNull(&series->categories);
    series->values = values;
    series->categories = categories;
    return 1;
}

INT_PTR CALLBACK SeriesDataPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (message == WM_INITDIALOG) {
        const ChartSeries* series = &SeriesSheet.series;
        SetDlgItemTextWide(page, IDC_SERIES_NAME_LABEL, LoadUiString(IDS_SERIES_NAME_LABEL));
        SetDlgItemTextWide(page, IDC_SERIES_NAME, series->name ? series->name : L"");
        SetDlgItemTextWide(page, IDC_SERIES_Y_LABEL, LoadUiString(IDS_SERIES_Y_VALUES));
        SetDlgItemTextWide(page, IDC_SERIES_Y, series->values ? series->values : L"");
        SetDlgItemTextWide(page, IDC_SERIES_X_LABEL,
                           LoadUiString(ChartFormat.edit.type == CHART_SCATTER ? IDS_SERIES_X_VALUES
                                                                               : IDS_SERIES_X_LABELS));
        SetDlgItemTextWide(page, IDC_SERIES_X, series->categories ? series->categories : L"");
        return TRUE;
    }
    INT_PTR answer = FALSE;
    if (message == WM_NOTIFY && HandleSeriesSheetNotify(page, lParam, LeaveSeriesDataPage, &answer)) return answer;
    return FALSE;
}

// A stored colour as a picker's selection: automatic from 77 up, none for -1.
static int ColourSelection(int colour)
{
    if (colour < 0) return PICKER_NONE;
    return colour >= CHART_AUTOMATIC_COLOUR ? PICKER_AUTOMATIC : colour;
}
// A picker's selection as a stored colour.
static int SelectionColour(int selection)
{
    // PICKER_NONE has to be tested first; any other negative selection is read as automatic.
    if (selection == PICKER_NONE) return -1;
    return selection < 0 ? CHART_AUTOMATIC_COLOUR : selection;
}

static int PickerSelection(HWND page, int id) { return (int)SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0); }
static void SetPickerSelection(HWND page, int id, int value)
{
    SendDlgItemMessageW(page, id, CB_SETCURSEL, (WPARAM)value, 0);
}

static int LeaveSeriesPatternsPage(HWND page)
{
    ChartSeries* series = &SeriesSheet.series;
    int type = ChartFormat.edit.type;
    int lineLike = IsLineLikeChart(type);
    series->linePattern = (uint16_t)PickerSelection(page, IDC_SERIES_LINE_STYLE);
    int line = PickerSelection(page, IDC_SERIES_LINE_COLOUR);
    // A line colour cannot be "none": every negative selection is stored as automatic.
    series->lineColour = (uint16_t)(line < 0 ? CHART_AUTOMATIC_COLOUR : line);
    series->markerType = lineLike ? (uint16_t)PickerSelection(page, IDC_SERIES_MARKER) : 0;
    // All three colours are reset first, and then only those that fit the chart type are set. A
    // colour left from another chart type thus does not survive this page.
    series->fillColour = CHART_AUTOMATIC_COLOUR;
    series->markerBorderColour = series->markerFillColour = CHART_AUTOMATIC_COLOUR;
    int first = SelectionColour(PickerSelection(page, IDC_SERIES_COLOUR1));
    if (lineLike) {
        // The first colour picker serves two purposes: the marker border in line, scatter and
        // radar charts, the fill in others. InitSeriesPatternsPage loads it by the same rule, so
        // both must change together. Markers can keep -1 for "none"; a fill turns it into
        // automatic.
        series->markerBorderColour = first;
        series->markerFillColour = SelectionColour(PickerSelection(page, IDC_SERIES_COLOUR2));
    } else if (type != CHART_SURFACE) {
        series->fillColour = (uint16_t)(first < 0 ? CHART_AUTOMATIC_COLOUR : first);
    }
    return 1;
}

static void InitSeriesPatternsPage(HWND page)
{
    const ChartSeries* series = &SeriesSheet.series;
    int type = ChartFormat.edit.type;
    int lineLike = IsLineLikeChart(type);
    SetDlgItemTextWide(page, IDC_SERIES_LINE_LABEL, LoadUiString(IDS_SERIES_LINE_LABEL));
    SetDlgItemTextWide(page, IDC_SERIES_LINE_COLOUR_LABEL, LoadUiString(IDS_SERIES_COLOUR_LABEL));
    SetDlgItemTextWide(page, IDC_SERIES_MARKER_LABEL,
                       LoadUiString(lineLike ? IDS_SERIES_MARKER_LABEL : IDS_SERIES_AREA_LABEL));
    SetDlgItemTextWide(page, IDC_SERIES_COLOUR1_LABEL,
                       LoadUiString(lineLike ? IDS_SERIES_COLOUR1_LABEL : IDS_SERIES_COLOUR_LABEL));
    SetDlgItemTextWide(page, IDC_SERIES_COLOUR2_LABEL, LoadUiString(IDS_SERIES_COLOUR2_LABEL));
    DlgItemShowFlag lineOnly = lineLike ? DLG_ITEM_SHOWN : DLG_ITEM_HIDDEN;
    ShowDlgItem(page, IDC_SERIES_MARKER, lineOnly);
    ShowDlgItem(page, IDC_SERIES_COLOUR2_LABEL, lineOnly);
    ShowDlgItem(page, IDC_SERIES_COLOUR2, lineOnly);
    // Marker colours may be "none": their lists offer it.
    if (lineLike) {
        SendDlgItemMessageW(page, IDC_SERIES_COLOUR1, CB_SETTOPINDEX, 1, 0);
        SendDlgItemMessageW(page, IDC_SERIES_COLOUR2, CB_SETTOPINDEX, 1, 0);
    }
    SetPickerSelection(page, IDC_SERIES_LINE_STYLE, series->linePattern);
    SetPickerSelection(page, IDC_SERIES_LINE_COLOUR, ColourSelection(series->lineColour));
    SetPickerSelection(page, IDC_SERIES_MARKER, series->markerType);
    SetPickerSelection(page, IDC_SERIES_COLOUR1,
                       ColourSelection(lineLike ? series->markerBorderColour : series->fillColour));
    SetPickerSelection(page, IDC_SERIES_COLOUR2, ColourSelection(series->markerFillColour));
    if (type == CHART_SURFACE) {
        // The loop relies on the ids from the line label to the second colour picker being
        // consecutive, with no unrelated control between them.
        for (int id = IDC_SERIES_LINE_LABEL; id <= IDC_SERIES_COLOUR2; id++) EnableDlgItem(page, id, DLG_ITEM_DISABLED);
    }
}

INT_PTR CALLBACK SeriesPatternsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (message == WM_INITDIALOG) {
        InitSeriesPatternsPage(page);
        return TRUE;
    }
    INT_PTR answer = FALSE;
    if (message == WM_NOTIFY && HandleSeriesSheetNotify(page, lParam, LeaveSeriesPatternsPage, &answer)) return answer;
    return FALSE;
}

// Maps stored flags to a choice the chart type offers, without changing what is stored. In a
// column chart 0x02 shows as 0x01 and 0x16 as 0x10; in a pie chart both stay. Bubble sizes show as
// values outside bubble charts.
int ShownLabelChoice(int type, uint16_t labelFlags)
{
    int choice = labelFlags & LABEL_BITS;
    if (type != CHART_PIE && type != CHART_DOUGHNUT) {
        if (choice == LABEL_PERCENT) choice = LABEL_VALUE;
        else if (choice == LABEL_AND_PERCENT) choice = LABEL_ONLY;
    }
    if (type != CHART_BUBBLE && choice == LABEL_BUBBLE) choice = LABEL_VALUE;
    return choice;
}

static int LeaveSeriesLabelsPage(HWND page)
{
    ChartSeries* series = &SeriesSheet.series;
    uint16_t chosen = 0;
    for (int i = 0; i < SERIES_LABEL_CHOICES; i++) {
        if (IsDlgItemChecked(page, IDC_SERIES_LABEL_FIRST + i)) {
            chosen = LabelChoices[i];
            break;
        }
    }
    // Bits outside the mask are kept: 0x41 with the choice 0x10 gives (0x41 & ~0x37) | 0x10 =
    // 0x50. With no button checked, chosen is 0 and the label bits are cleared.
    series->labelFlags = (uint16_t)((series->labelFlags & ~LABEL_BITS) | chosen);
    return 1;
}

INT_PTR CALLBACK SeriesLabelsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (message == WM_INITDIALOG) {
        int type = ChartFormat.edit.type;
        SetPageTexts(page, IDC_SERIES_LABEL_FIRST, IDS_SERIES_LABEL_FIRST, SERIES_LABEL_CHOICES);
        int choice = ShownLabelChoice(type, SeriesSheet.series.labelFlags);
        for (int i = 0; i < SERIES_LABEL_CHOICES; i++) {
            if (LabelChoices[i] == choice) SetDlgItemCheck(page, IDC_SERIES_LABEL_FIRST + i, 1);
        }
        DlgItemEnableFlag pie = type == CHART_PIE || type == CHART_DOUGHNUT ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED;
        // The offsets 2, 4 and 5 are the positions of the percent, label-and-percent and bubble
        // entries in LabelChoices. ShownLabelChoice rules out the same choices, so a disabled
        // button is not the checked one.
        EnableDlgItem(page, IDC_SERIES_LABEL_FIRST + 2, pie);
        EnableDlgItem(page, IDC_SERIES_LABEL_FIRST + 4, pie);
        EnableDlgItem(page, IDC_SERIES_LABEL_FIRST + 5, type == CHART_BUBBLE ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED);
        return TRUE;
    }
    INT_PTR answer = FALSE;
    if (message == WM_NOTIFY && HandleSeriesSheetNotify(page, lParam, LeaveSeriesLabelsPage, &answer)) return answer;
    return FALSE;
}

// SeriesSheet.series must be filled beforehand. The outcome is taken from applied, which is reset
// here so that an earlier sheet's OK does not count for this one.
int RunSeriesSheet(HWND owner, int isNew)
{
    static const PropertyPageEntry pages[] = {
        {IDD_SERIES_DATA_PAGE, SeriesDataPageProc},
        {IDD_SERIES_PATTERNS_PAGE, SeriesPatternsPageProc},
        {IDD_SERIES_LABELS_PAGE, SeriesLabelsPageProc},
    };
    SeriesSheet.applied = 0;
    RunPropertySheetPages(owner, isNew ? IDS_SERIES_NEW_CAPTION : IDS_SERIES_EDIT_CAPTION, IDS_SERIES_PAGE_FIRST,
                          pages, (int)(sizeof pages / sizeof pages[0]), 0, 0);
    return SeriesSheet.applied ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Series page (660)
// ---------------------------------------------------------------------------

// The series index of the list's selected entry, or -1 when none is selected.
static int SelectedSeries(HWND page)
{
    LRESULT selected = SendDlgItemMessageW(page, IDC_SERIES_LIST, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR) return -1;
    // The list position is not the series index, since dependent series are not listed; the index
    // travels as the entry's item data.
    return (int)SendDlgItemMessageW(page, IDC_SERIES_LIST, LB_GETITEMDATA, (WPARAM)selected, 0);
}

static void ShowSelectedSeriesTexts(HWND page)
{
    int index = SelectedSeries(page);
    const ChartRecord* chart = &ChartFormat.edit;
    // With no selection the index is -1 and both texts are blanked.
    const ChartSeries* series = index >= 0 && index < chart->seriesCount ? &chart->series[index] : NULL;
    SetDlgItemTextWide(page, IDC_SERIES_VALUES_TEXT, series && series->values ? series->values : L"");
    SetDlgItemTextWide(page, IDC_SERIES_CATEGORIES_TEXT, series && series->categories ? series->categories : L"");
}

void FillSeriesNameList(HWND page, int select)
{
    const ChartRecord* chart = &ChartFormat.edit;
    SendDlgItemMessageW(page, IDC_SERIES_LIST, LB_RESETCONTENT, 0, 0);
    SetDlgItemTextWide(page, IDC_SERIES_VALUES_TEXT, L"");
    SetDlgItemTextWide(page, IDC_SERIES_CATEGORIES_TEXT, L"");
    for (int i = 0; i < chart->seriesCount; i++) {
        const ChartSeries* series = &chart->series[i];
        if (series->parentSeries) continue;
        WCHAR name[SERIES_NAME_CAPACITY];
        const WCHAR* shown = series->name;
        if (!shown) {
            wsprintfW(name, LoadUiString(IDS_SERIES_DEFAULT_NAME), i + 1);
            shown = name;
        }
        LRESULT entry = SendDlgItemMessageWide(page, IDC_SERIES_LIST, LB_ADDSTRING, 0, (LPARAM)shown);
        // A negative result is a list box error, so there is no entry to attach the index to.
        if (entry < 0) continue;
        SendDlgItemMessageW(page, IDC_SERIES_LIST, LB_SETITEMDATA, (WPARAM)entry, (LPARAM)i);
        if (i == select) SendDlgItemMessageW(page, IDC_SERIES_LIST, LB_SETCURSEL, (WPARAM)entry, 0);
    }
    // LB_SETCURSEL does not send LBN_SELCHANGE, so the texts have to be refreshed here explicitly.
    ShowSelectedSeriesTexts(page);
    DlgItemEnableFlag any = chart->seriesCount > 0 ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED;
    EnableDlgItem(page, IDC_SERIES_EDIT, any);
    EnableDlgItem(page, IDC_SERIES_DELETE, any);
}

// Works on a copy in SeriesSheet, so a cancelled sheet leaves the chart untouched. An index at or
// past the end means a new series, which joins the chart only when it is stored.
void EditChartSeries(HWND page, int index)
{
    ChartRecord* chart = &ChartFormat.edit;
    int isNew = index >= chart->seriesCount;
    ChartSeries* series = &SeriesSheet.series;
    if (isNew) {
        if (!MakeNewChartSeries(chart, series)) return;
    } else if (index < 0 || !CopyChartSeries(series, &chart->series[index])) {
        return;
    }
    if (!RunSeriesSheet(GetParent(page), isNew)) {
        FreeChartSeries(series);
        memset(series, 0, sizeof *series);
        return;
    }
    int stored = StoreChartSeries(chart, index, series);
    // After a successful store the record is already zeroed and there is nothing to free; when
    // storing failed early it still owns its strings.
    FreeChartSeries(series);
    memset(series, 0, sizeof *series);
    FillSeriesNameList(page, stored > 0 ? stored - 1 : 0);
}

static void DeleteSelectedSeries(HWND page)
{
    int index = SelectedSeries(page);
    if (index < 0) return;
    ChartRecord* chart = &ChartFormat.edit;
    RemoveChartSeries(chart, index);
    // The entry that took the deleted one's place, or the one before when it was the last.
    int select = index;
    while (select >= chart->seriesCount || (select >= 0 && chart->series[select].parentSeries)) select--;
    // When no series is left, select has stepped down to -1, which matches no entry, so the list
    // shows no selection.
    FillSeriesNameList(page, select);
}

static void ActivateSeriesPage(HWND page)
{
    // Set on activation instead of in WM_INITDIALOG, so the wording follows the chart type as it
    // stands each time.
    SetDlgItemTextWide(page, IDC_SERIES_CATEGORIES_LABEL,
                       LoadUiString(ChartFormat.edit.type == CHART_SCATTER ? IDS_SERIES_X_VALUES
                                                                           : IDS_SERIES_X_LABELS));
}

INT_PTR CALLBACK ChartSeriesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetDlgItemTextWide(page, IDC_SERIES_NEW, LoadUiString(IDS_SERIES_NEW_BUTTON));
        SetDlgItemTextWide(page, IDC_SERIES_EDIT, LoadUiString(IDS_SERIES_EDIT_BUTTON));
        SetDlgItemTextWide(page, IDC_SERIES_DELETE, LoadUiString(IDS_SERIES_DELETE_BUTTON));
        SetDlgItemTextWide(page, IDC_SERIES_VALUES_LABEL, LoadUiString(IDS_SERIES_Y_VALUES));
        FillSeriesNameList(page, 0);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        // New passes seriesCount, one past the last index, which EditChartSeries takes as a
        // request for a new series. Edit does nothing without a selection and then reports the
        // command as not handled.
        int id = LOWORD(wParam);
        if (id == IDC_SERIES_LIST && HIWORD(wParam) == LBN_SELCHANGE) ShowSelectedSeriesTexts(page);
        else if (id == IDC_SERIES_NEW) EditChartSeries(page, ChartFormat.edit.seriesCount);
        else if (id == IDC_SERIES_EDIT && SelectedSeries(page) >= 0) EditChartSeries(page, SelectedSeries(page));
        else if (id == IDC_SERIES_DELETE) DeleteSelectedSeries(page);
        else return FALSE;
        return TRUE;
    }
    INT_PTR answer = FALSE;
    if (message == WM_NOTIFY &&
        HandleChartPageNotify(page, lParam, CHART_PAGE_SERIES, ActivateSeriesPage, NULL, &answer))
        return answer;
    return FALSE;
}
