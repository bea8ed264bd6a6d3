// Conditional formats of sheet substreams: ReadConditionalFormatRecord takes
// CONDFMT and the CF records after it into the active sheet's conditional
// formats; WriteConditionalFormatRecords writes them back (Excel 97 only).
// A CF belongs to the CONDFMT before it, up to the count that record gave.
// A CF's formulas are written for the top-left cell of the format's ranges,
// the model's texts for A1; the two are moved into each other here.
#include "files/files.h"
#include "files/workbook_file.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/byte_order.h"

#include <string.h>

enum {
    CONDFMT_FIXED_BYTES = 14,
    CF_FIXED_BYTES = 12,
    CF_FONT_BYTES = 118, CF_BORDER_BYTES = 8, CF_PATTERN_BYTES = 4,
    // Offsets within the font block.
    FONT_STYLE = 68, FONT_WEIGHT = 72, FONT_UNDERLINE_BYTE = 76, FONT_COLOUR = 80, FONT_STYLE_NOT_PART = 88,
    FONT_UNDERLINE_NOT_PART = 96, FONT_WEIGHT_NOT_PART = 100,
    BOLD_WEIGHT = 700, NORMAL_WEIGHT = 400,
    LAST_BORDER_STYLE = 13, LAST_FILL_PATTERN = 18,
};
// Option flags of CF.
static const uint32_t CF_LEFT_NOT_PART = 0x00000400, CF_RIGHT_NOT_PART = 0x00000800,
                      CF_TOP_NOT_PART = 0x00001000, CF_BOTTOM_NOT_PART = 0x00002000,
                      CF_PATTERN_NOT_PART = 0x00010000, CF_PATTERN_COLOUR_NOT_PART = 0x00020000,
                      CF_BACKGROUND_NOT_PART = 0x00040000, CF_FONT_BLOCK = 0x04000000,
                      CF_BORDER_BLOCK = 0x10000000, CF_PATTERN_BLOCK = 0x20000000,
                      CF_NOTHING_PART = 0x003FFFFF;     // written before the parts of the condition are cleared
// Style bits of the font block, and its colour when not set.
static const uint32_t STYLE_ITALIC = 0x02, STYLE_STRIKE_OUT = 0x80, COLOUR_NOT_SET = 0xFFFFFFFF;

// The not-part bit of each edge, by ConditionEdge.
static const uint32_t EdgeNotPartBits[4] = {CF_LEFT_NOT_PART, CF_RIGHT_NOT_PART, CF_TOP_NOT_PART,
                                            CF_BOTTOM_NOT_PART};

// The CONDFMT whose CF records are being read: a format of `grid`, which
// takes `conditionsLeft` more.
static struct {
    GridBody* grid;         // NULL: no CONDFMT open
    int32_t format;         // index in the grid's conditional formats
    int32_t conditionsLeft;
} OpenConditionalFormat;

void BeginConditionalFormatRecords()
{
    OpenConditionalFormat.grid = NULL;
}

// The top-left cell of the rectangle around the format's ranges (of which it has one or more).
static CellAddress ConditionalFormatCorner(const ConditionalFormat* format)
{
    CellAddress corner = {format->ranges[0].firstRow, format->ranges[0].firstColumn};
    for (int r = 1; r < format->rangeCount; r++) {
        const CellRange* range = &format->ranges[r];
        if (range->firstRow < corner.row) corner.row = range->firstRow;
        if (range->firstColumn < corner.column) corner.column = range->firstColumn;
    }
    return corner;
}

// CONDFMT: a new conditional format with its ranges and no conditions. One
// without a range in the sheet is not kept, nor are the CF records after it.
static int ReadConditionalFormatHead(GridBody* grid)
{
    OpenConditionalFormat.grid = NULL;
    if (RecordBytesLeft() < CONDFMT_FIXED_BYTES) return 1;
    int conditions = ReadRecordU16();
    int needsRecalc = ReadRecordU16();
    ReadRecordBytes(NULL, 8);
    int count = ReadRecordU16();
    ConditionalFormat format = {};
    format.needsRecalc = needsRecalc;
    if (!AllocOrComplain(&format.ranges, (size_t)(count ? count : 1) * sizeof(CellRange))) return 0;
    // Many ranges go on in CONTINUE records; those before the record's end are kept.
    for (int i = 0; i < count && !BiffRecord.overrun; i++) {
        if (ReadRecordRange(&format.ranges[format.rangeCount])) format.rangeCount++;
    }
    if (format.rangeCount == 0) {
        FreeAndNull(&format.ranges);
        return 1;
    }
    if (!GrowLoadedArray(&grid->conditionalFormats, grid->conditionalFormatCount, sizeof(ConditionalFormat))) {
        FreeAndNull(&format.ranges);
        return 0;
    }
    grid->conditionalFormats[grid->conditionalFormatCount++] = format;
    OpenConditionalFormat.grid = grid;
    OpenConditionalFormat.format = grid->conditionalFormatCount - 1;
    OpenConditionalFormat.conditionsLeft = conditions;
    return 1;
}

static void ReadFontBlock(const uint8_t* block, FormatCondition* condition)
{
    uint32_t style = LoadU32(block + FONT_STYLE);
    uint32_t styleNotPart = LoadU32(block + FONT_STYLE_NOT_PART);
    uint32_t colour = LoadU32(block + FONT_COLOUR);
    condition->fontFlag = 1;
    condition->strikeOut = {!(styleNotPart & STYLE_STRIKE_OUT), (style & STYLE_STRIKE_OUT) ? 1 : 0};
    condition->italic = {!(styleNotPart & STYLE_ITALIC), (style & STYLE_ITALIC) ? 1 : 0};
    condition->bold = {LoadU32(block + FONT_WEIGHT_NOT_PART) == 0, LoadU16(block + FONT_WEIGHT) > NORMAL_WEIGHT};
    condition->underline = {LoadU32(block + FONT_UNDERLINE_NOT_PART) == 0, block[FONT_UNDERLINE_BYTE]};
    condition->colour = colour == COLOUR_NOT_SET ? FontOverride{0, -1} : FontOverride{1, (int32_t)colour};
}

static void ReadBorderBlock(const uint8_t* block, uint32_t flags, FormatCondition* condition)
{
    uint8_t styles[4] = {(uint8_t)(block[0] & 0x0F), (uint8_t)(block[0] >> 4), (uint8_t)(block[1] & 0x0F),
                         (uint8_t)(block[1] >> 4)};
    uint16_t sides = LoadU16(block + 2), ends = LoadU16(block + 4);
    uint8_t colours[4] = {(uint8_t)(sides & 0x7F), (uint8_t)((sides >> 7) & 0x7F), (uint8_t)(ends & 0x7F),
                          (uint8_t)((ends >> 7) & 0x7F)};
    condition->borderFlag = 1;
    // A style the painters do not know leaves the edge as the cell has it.
    for (int edge = 0; edge < 4; edge++) {
        int set = !(flags & EdgeNotPartBits[edge]) && styles[edge] <= LAST_BORDER_STYLE;
        condition->borders[edge] = {set, styles[edge], colours[edge]};
    }
}

static void ReadPatternBlock(const uint8_t* block, uint32_t flags, FormatCondition* condition)
{
    uint16_t colours = LoadU16(block + 2);
    condition->patternFlag = 1;
    int pattern = block[1] >> 2;
    condition->pattern = {!(flags & CF_PATTERN_NOT_PART) && pattern <= LAST_FILL_PATTERN, pattern};
    condition->foreground = {!(flags & CF_PATTERN_COLOUR_NOT_PART), colours & 0x7F};
    condition->background = {!(flags & CF_BACKGROUND_NOT_PART), (colours >> 7) & 0x7F};
}

// The text of the formula at body[at, at + length), written for the corner
// cell, moved to A1 into *slot (NULL for length 0): 1; 0 after the box.
// Relative references wrap around the sheet's edges, so one that points
// above or left of the corner keeps its distance to the tested cell.
static int ReadConditionFormula(const uint8_t* body, int at, int length, CellAddress corner, WCHAR** slot)
{
    if (length == 0) return 1;
    const WCHAR* text = FormulaFromTokens(body + at, (uint16_t)length, length, corner.row, (uint8_t)corner.column,
                                          FORMULA_BIFF8, TOKENS_FROM_FILE);
    *slot = ReanchorFormula(text, (uint16_t)-corner.row, (uint8_t)-corner.column);
    return *slot != NULL;
}

// CF: one more condition of the open conditional format. A record whose
// blocks and formulas do not fit its length is passed over.
static int ReadFormatCondition()
{
    GridBody* grid = OpenConditionalFormat.grid;
    if (!grid || grid != SheetGrid(CurrentWorkbook()->activeSheet) || OpenConditionalFormat.conditionsLeft <= 0 ||
        OpenConditionalFormat.format >= grid->conditionalFormatCount) {
        return 1;
    }
    int length = RecordBytesLeft();
    if (length < CF_FIXED_BYTES) return 1;
    const uint8_t* body = BiffRecord.body + BiffRecord.position;
    int length1 = LoadU16(body + 2), length2 = LoadU16(body + 4);
    uint32_t flags = LoadU32(body + 6);
    int blocks = ((flags & CF_FONT_BLOCK) ? CF_FONT_BYTES : 0) + ((flags & CF_BORDER_BLOCK) ? CF_BORDER_BYTES : 0) +
                 ((flags & CF_PATTERN_BLOCK) ? CF_PATTERN_BYTES : 0);
    if (CF_FIXED_BYTES + blocks + length1 + length2 > length) return 1;
    FormatCondition condition = {};
    condition.type = body[0];
    condition.op = body[1];
    int at = CF_FIXED_BYTES;
    if (flags & CF_FONT_BLOCK) {
        ReadFontBlock(body + at, &condition);
        at += CF_FONT_BYTES;
    }
    if (flags & CF_BORDER_BLOCK) {
        ReadBorderBlock(body + at, flags, &condition);
        at += CF_BORDER_BYTES;
    }
    if (flags & CF_PATTERN_BLOCK) ReadPatternBlock(body + at, flags, &condition);
    ConditionalFormat* format = &grid->conditionalFormats[OpenConditionalFormat.format];
    CellAddress corner = ConditionalFormatCorner(format);
    int ok = ReadConditionFormula(body, length - length2 - length1, length1, corner, &condition.formula1) &&
             ReadConditionFormula(body, length - length2, length2, corner, &condition.formula2);
    ReadRecordBytes(NULL, (uint32_t)length);
    if (ok) ok = GrowLoadedArray(&format->conditions, format->conditionCount, sizeof(FormatCondition));
    if (!ok) {
        FreeAndNull(&condition.formula1);
        FreeAndNull(&condition.formula2);
        return 0;
    }
    format->conditions[format->conditionCount++] = condition;
    OpenConditionalFormat.conditionsLeft--;
    return 1;
}

int ReadConditionalFormatRecord()
{
    GridBody* grid = SheetGrid(CurrentWorkbook()->activeSheet);
    if (!grid) return 1;
    return BiffRecord.id == BIFF_CONDFMT ? ReadConditionalFormatHead(grid) : ReadFormatCondition();
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

static void AppendZeros(ContinuedRecordBuffer* record, int count)
{
    static const uint8_t zeros[64] = {0};
    AppendToRecord(record, zeros, (uint32_t)count);
}

static void AppendFontBlock(ContinuedRecordBuffer* record, const FormatCondition* c)
{
    // The name area, as the format's own writer leaves it.
    AppendZeros(record, 10);
    AppendRecordU16(record, 0x3FE0);
    AppendZeros(record, 6);
    AppendRecordU16(record, 0x3FE0);
    AppendRecordU16(record, 0);
    AppendZeros(record, 42);
    AppendRecordU32(record, COLOUR_NOT_SET);     // height not set
    AppendRecordU32(record, (c->strikeOut.set && c->strikeOut.value ? STYLE_STRIKE_OUT : 0) +
                                (c->italic.set && c->italic.value ? STYLE_ITALIC : 0));
    AppendRecordU32(record, c->bold.set ? (c->bold.value ? BOLD_WEIGHT : NORMAL_WEIGHT) : 0);
    AppendRecordU32(record, c->underline.set ? (uint32_t)c->underline.value : 0);
    AppendRecordU32(record, c->colour.set ? (uint32_t)c->colour.value : COLOUR_NOT_SET);
    AppendRecordU32(record, 0);
    AppendRecordU32(record, 0x18 + (c->strikeOut.set ? 0 : STYLE_STRIKE_OUT) + (c->italic.set ? 0 : STYLE_ITALIC));
    AppendRecordU32(record, 1);
    AppendRecordU32(record, c->underline.set ? 0 : 1);
    AppendRecordU32(record, c->bold.set ? 0 : 1);
    AppendRecordU32(record, 1);
    AppendRecordU32(record, 0);
    AppendRecordU32(record, 0x7FFFFFFF);
    AppendRecordU16(record, 1);
}

static void AppendBorderBlock(ContinuedRecordBuffer* record, const FormatCondition* c)
{
    const BorderOverride* b = c->borders;
    AppendRecordU8(record, (uint8_t)((b[EDGE_LEFT].style & 0x0F) | b[EDGE_RIGHT].style << 4));
    AppendRecordU8(record, (uint8_t)((b[EDGE_TOP].style & 0x0F) | b[EDGE_BOTTOM].style << 4));
    AppendRecordU16(record, (uint16_t)((b[EDGE_LEFT].colour & 0x7F) | (b[EDGE_RIGHT].colour & 0x7F) << 7));
    AppendRecordU16(record, (uint16_t)((b[EDGE_TOP].colour & 0x7F) | (b[EDGE_BOTTOM].colour & 0x7F) << 7));
    AppendRecordU16(record, 0);
}

static void AppendPatternBlock(ContinuedRecordBuffer* record, const FormatCondition* c)
{
    AppendRecordU8(record, 0);
    AppendRecordU8(record, (uint8_t)(c->pattern.value << 2));
    AppendRecordU16(record, (uint16_t)((c->foreground.value & 0x7F) | (c->background.value & 0x7F) << 7 | 0x4000));
}

// The option flags of the condition's blocks.
static uint32_t ConditionFlags(const FormatCondition* c)
{
    if (!c->fontFlag && !c->borderFlag && !c->patternFlag) return 0;
    uint32_t flags = CF_NOTHING_PART;
    for (int edge = 0; edge < 4; edge++) {
        if (c->borders[edge].set) flags &= ~EdgeNotPartBits[edge];
    }
    if (c->pattern.set) flags &= ~CF_PATTERN_NOT_PART;
    if (c->foreground.set) flags &= ~CF_PATTERN_COLOUR_NOT_PART;
    if (c->background.set) flags &= ~CF_BACKGROUND_NOT_PART;
    return flags | (c->fontFlag ? CF_FONT_BLOCK : 0) | (c->borderFlag ? CF_BORDER_BLOCK : 0) |
           (c->patternFlag ? CF_PATTERN_BLOCK : 0);
}

// Compiles a condition's value, moved to the corner cell, into tokens and
// constant data: their joint length (0 for none, or when memory runs out
// after the box).
static uint16_t CompileConditionValue(int sheet, const WCHAR* text, CellAddress corner, uint8_t* bytes)
{
    if (!text) return 0;
    WCHAR* moved = ReanchorFormula(text, corner.row, (uint8_t)corner.column);
    if (!moved) return 0;
    static uint8_t data[FORMULA_EXTRA_CAPACITY];
    uint16_t tokenLength = 0, dataLength = 0;
    int ok = CompileFormula(sheet, moved, FORMULA_BIFF8, CLASS_VALUE, TARGET_WORKBOOK, &tokenLength, bytes,
                            &dataLength, data, COMPILE_ABSOLUTE_REFS, COMPILE_CELL_FORMULA);
    FreeAndNull(&moved);
    if (!ok) return 0;
    memcpy(bytes + tokenLength, data, dataLength);
    return (uint16_t)(tokenLength + dataLength);
}

static void WriteFormatCondition(int sheet, const FormatCondition* c, CellAddress corner)
{
    static ContinuedRecordBuffer record;
    static uint8_t formulas[2][FORMULA_TOKEN_CAPACITY + FORMULA_EXTRA_CAPACITY];
    uint16_t lengths[2] = {CompileConditionValue(sheet, c->formula1, corner, formulas[0]),
                           CompileConditionValue(sheet, c->formula2, corner, formulas[1])};
    uint32_t flags = ConditionFlags(c);
    StartRecord(&record, BIFF_CF);
    AppendRecordU8(&record, (uint8_t)c->type);
    AppendRecordU8(&record, (uint8_t)c->op);
    AppendRecordU16(&record, lengths[0]);
    AppendRecordU16(&record, lengths[1]);
    AppendRecordU32(&record, flags);
    AppendRecordU16(&record, flags ? 2 : 0);
    if (c->fontFlag) AppendFontBlock(&record, c);
    if (c->borderFlag) AppendBorderBlock(&record, c);
    if (c->patternFlag) AppendPatternBlock(&record, c);
    AppendToRecord(&record, formulas[0], lengths[0]);
    AppendToRecord(&record, formulas[1], lengths[1]);
    EndRecord(&record);
}

void WriteConditionalFormatRecords(int version, int sheet)
{
    const GridBody* grid = SheetGrid(sheet);
    if (version != FORMULA_BIFF8 || !grid) return;
    static ContinuedRecordBuffer record;
    for (int i = 0; i < grid->conditionalFormatCount; i++) {
        const ConditionalFormat* format = &grid->conditionalFormats[i];
        if (format->rangeCount <= 0) continue;
        CellRange bounds = format->ranges[0];
        for (int r = 1; r < format->rangeCount; r++) {
            const CellRange* range = &format->ranges[r];
            if (range->firstRow < bounds.firstRow) bounds.firstRow = range->firstRow;
            if (range->lastRow > bounds.lastRow) bounds.lastRow = range->lastRow;
            if (range->firstColumn < bounds.firstColumn) bounds.firstColumn = range->firstColumn;
            if (range->lastColumn > bounds.lastColumn) bounds.lastColumn = range->lastColumn;
        }
        StartRecord(&record, BIFF_CONDFMT);
        AppendRecordU16(&record, (uint16_t)format->conditionCount);
        AppendRecordU16(&record, (uint16_t)format->needsRecalc);
        AppendRecordRange(&record, &bounds);
        AppendRecordU16(&record, (uint16_t)format->rangeCount);
        for (int r = 0; r < format->rangeCount; r++) AppendRecordRange(&record, &format->ranges[r]);
        EndRecord(&record);
        CellAddress corner = {bounds.firstRow, bounds.firstColumn};
        for (int c = 0; c < format->conditionCount; c++) WriteFormatCondition(sheet, &format->conditions[c], corner);
    }
}
