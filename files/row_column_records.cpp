// Row, column and view records of sheet substreams: ReadRowColumnRecord
// reads ROW, COLINFO, the default sizes, GUTS, WINDOW2, PANE, SELECTION, SCL
// and SHEETLAYOUT into the active sheet; the writers put back GUTS, the
// default sizes, DIMENSIONS, COLINFO, ROW, WINDOW2, PANE and SELECTION.
// Every position read is bounded by the sheet's 65,536 rows and 256 columns.
#include "files/files.h"
#include "files/workbook_file.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/cell_blocks.h"
#include "workbook/workbooks.h"
#include "workbook/formulas.h"

#include <string.h>

// Loading dispatches on the current record's id and moves fields from the shared record cursor
// into the active sheet's grid, skipping a record that is too short without reporting failure. The
// result is 0 only when storing a row or a column fails. WINDOW2 has to be read before PANE,
// because the pane reader needs the frozen flag and the frozen origin that WINDOW2 leaves in the
// grid. Writing turns the same fields back into records, joining neighbouring equal columns into
// runs and undoing the pane arithmetic of the reader.
enum { LAST_SHEET_ROW = 65535, LAST_SHEET_COLUMN = 255, LARGEST_ROW_HEIGHT = 8180 };
// Option bits of ROW and WINDOW2 as the file holds them.
enum { ROW_RECORD_HIDDEN = 0x20, ROW_RECORD_SET_BY_HAND = 0x40 };
// WriteViewRecords adds these same bits as the plain numbers 1, 2, 4 and 8, so the two must stay
// in step.
enum { WINDOW2_FORMULAS = 0x01, WINDOW2_GRIDLINES = 0x02, WINDOW2_HEADERS = 0x04, WINDOW2_FROZEN = 0x08 };

// The flag when the condition holds, else 0.
static uint32_t FlagIf(int condition, uint32_t flag)
{
    return condition ? flag : 0;
}

static GridBody* ActiveGrid()
{
    return SheetGrid(CurrentWorkbook()->activeSheet);
}

// A column read from a file, held to the sheet's last column.
static uint8_t SheetColumn(uint16_t column)
{
    // The limit has to come before the cast: column 300 becomes 255, where the cast alone would
    // give 44.
    return (uint8_t)(column > LAST_SHEET_COLUMN ? (uint16_t)LAST_SHEET_COLUMN : column);
}

// Replaces an index the workbook has no XF for with the default one. The test uses the count at
// the time of the call, so the workbook's XFs must be counted before the records that refer to
// them are read.
uint16_t LoadedXfIndex(uint16_t xf)
{
    return xf < CurrentWorkbook()->xfCount ? xf : (uint16_t)DEFAULT_COLUMN_XF;
}

static int ReadRowRecord(GridBody* grid)
{
    if (RecordBytesLeft() < 16) return 1;
    uint16_t row = ReadRecordU16();
    // The fields are taken in file order, so these four bytes must be stepped over to reach the
    // height; WriteRowRecord puts 0 and 256 in them.
    ReadRecordBytes(NULL, 4);
    // The top bit is not part of the height: 0x80FF gives 255.
    uint16_t height = ReadRecordU16() & 0x7FFF;
    ReadRecordBytes(NULL, 4);
    uint16_t options = ReadRecordU16();
    uint32_t flags = FlagIf(options & ROW_RECORD_HIDDEN, ROW_HIDDEN) | FlagIf(options & ROW_RECORD_SET_BY_HAND, ROW_SET_BY_HAND);
    return PutRowInfo(&grid->rows, row, flags, height);
}

static int ReadColumnInfoRecord(GridBody* grid)
{
    // Ten bytes are enough because the last word of the 12 that WriteColumnRecords puts out is not
    // read.
    if (RecordBytesLeft() < 10) return 1;
    int first = ReadRecordU16();
    int last = ReadRecordU16();
    uint16_t width = ReadRecordU16();
    uint16_t xf = LoadedXfIndex(ReadRecordU16());
    uint16_t options = ReadRecordU16();
    // Columns past the sheet's last are not kept; a range that starts past
    // it or runs backwards names none.
    if (last > LAST_SHEET_COLUMN) last = LAST_SHEET_COLUMN;
    // Columns 250 to 300 were cut to 250 to 255 above; 256 to 256 became 256 to 255 and stops
    // here.
    if (first > last) return 1;
    // A width of 0 is kept as the default width, for which the writer later puts out the sheet's
    // default instead of 0.
    uint32_t flags = FlagIf(width == 0, COLUMN_DEFAULT_WIDTH) | FlagIf(options & 1, COLUMN_HIDDEN);
    for (int column = first; column <= last; column++) {
        // A failure part way leaves the columns before it already set.
        if (!SetColumnInfo(&grid->columns, column, flags, width, xf)) return 0;
    }
    return 1;
}

// Sets the active sheet's zoom from an SCL fraction: numerator x 100 /
// denominator clamped to 10 to 400; 100 for a denominator of 0.
static void SetZoomFromScl(int numerator, int denominator)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet) return;
    int zoom = denominator == 0 ? 100 : MulDiv(numerator, 100, denominator);
    // The limits are applied before the value is narrowed to 16 bits, since 65535 / 1 gives
    // 6553500. A fraction of 3/4 gives 75, and 1/20 gives 5, which is raised to 10.
    sheet->zoom = (uint16_t)(zoom < 10 ? 10 : zoom > 400 ? 400 : zoom);
}

static void ReadWindow2Record(GridBody* grid)
{
    if (RecordBytesLeft() < 6) return;
    uint16_t options = ReadRecordU16();
    uint16_t top = ReadRecordU16();
    uint8_t left = SheetColumn(ReadRecordU16());
    // The other view flags, such as the sheet's protection, come from other records and must
    // survive this one.
    uint32_t kept = grid->viewFlags & ~(uint32_t)(SVF_SHOW_FORMULAS | SVF_GRIDLINES | SVF_HEADERS | SVF_FROZEN);
    grid->viewFlags = kept | FlagIf(options & WINDOW2_FORMULAS, SVF_SHOW_FORMULAS) |
                      FlagIf(options & WINDOW2_GRIDLINES, SVF_GRIDLINES) | FlagIf(options & WINDOW2_HEADERS, SVF_HEADERS) |
                      FlagIf(options & WINDOW2_FROZEN, SVF_FROZEN);
    // In a frozen view the position belongs to the frozen area, and the scrolling pane's own
    // origin comes later from PANE.
    if (grid->viewFlags & SVF_FROZEN) {
        grid->frozen = {top, left};
    } else {
        grid->scrollOrigin = {top, left};
    }
}

// One axis of a frozen pane of `count` rows or columns after *frozenFirst:
// the first row or column past the frozen ones in *split (held at the
// sheet's edge, so the view never addresses one the sheet lacks) and the
// scrolling pane's first in *origin; without frozen ones the frozen area's
// first becomes the scrolling pane's.
static void PlacePaneAxis(int count, int paneFirst, int last, int* frozenFirst, int* split, int* origin)
{
    // With 3 frozen rows from row 2, the split is row 5. A pane said to start at row 0 is moved to
    // 5, so it never shows frozen rows again, while one starting at row 10 stays there.
    if (count != 0) {
        *split = count + *frozenFirst > last ? last : count + *frozenFirst;
        *origin = paneFirst < *split ? *split : paneFirst;
    } else {
        *split = 0;
        *origin = *frozenFirst;
        *frozenFirst = 0;
    }
}

static void ReadPaneRecord(GridBody* grid)
{
    // The flag tested is the one the sheet's WINDOW2 set, so a PANE read before it is ignored.
    if (!(grid->viewFlags & SVF_FROZEN) || RecordBytesLeft() < 8) return;
    int x = ReadRecordU16();
    int y = ReadRecordU16();
    uint16_t top = ReadRecordU16();
    uint8_t left = SheetColumn(ReadRecordU16());
    // Plain ints hold the positions while they are worked out, because a start plus a count can
    // exceed the 8-bit column and 16-bit row fields before it is limited.
    int frozenColumn = grid->frozen.column, splitColumn, originColumn;
    int frozenRow = grid->frozen.row, splitRow, originRow;
    // The counts come as columns then rows, but the pane's first cell as row then column, hence x
    // goes with left and y with top.
    PlacePaneAxis(x, left, LAST_SHEET_COLUMN, &frozenColumn, &splitColumn, &originColumn);
    PlacePaneAxis(y, top, LAST_SHEET_ROW, &frozenRow, &splitRow, &originRow);
    grid->frozen = {(uint16_t)frozenRow, (uint8_t)frozenColumn};
    grid->split = {(uint16_t)splitRow, (uint8_t)splitColumn};
    grid->scrollOrigin = {(uint16_t)originRow, (uint8_t)originColumn};
}

static void ReadSelectionRecord(GridBody* grid)
{
    if (RecordBytesLeft() < 9) return;
    ReadRecordU8();
    uint16_t row = ReadRecordU16();
    uint8_t column = SheetColumn(ReadRecordU16());
    int active = ReadRecordU16();
    int count = ReadRecordU16();
    // Only the references the record holds are read.
    if (count > RecordBytesLeft() / 6) count = RecordBytesLeft() / 6;
    grid->activeCell = {row, column};
    // The active cell alone is the selection unless the loop finds a usable range at the active
    // index; a reversed range or an index past the count leaves it so.
    grid->selection = {row, column, row, column};
    for (int i = 0; i < count; i++) {
        CellRange range;
        // A reference takes six bytes, two for each row and one for each column, so its columns
        // need no limiting.
        range.firstRow = ReadRecordU16();
        range.lastRow = ReadRecordU16();
        range.firstColumn = ReadRecordU8();
        range.lastColumn = ReadRecordU8();
        if (i == active && range.firstRow <= range.lastRow && range.firstColumn <= range.lastColumn) {
            grid->selection = range;
        }
    }
}

// Reads the current record, whose position must still be at the start of its body. Returns 1 also
// when there is no grid, the id is not handled or the body is too short.
int ReadRowColumnRecord(int version)
{
    (void)version;
    GridBody* grid = ActiveGrid();
    if (!grid) return 1;
    int left = RecordBytesLeft();
    switch (BiffRecord.id) {
    case BIFF_ROW: return ReadRowRecord(grid);
    case BIFF_COLINFO: return ReadColumnInfoRecord(grid);
    case BIFF_DEFCOLWIDTH: {
        if (left < 2) break;
        // Whole characters, held to the 255 that a width in 1/256 can say.
        uint16_t characters = ReadRecordU16();
        grid->viewFlags &= ~(uint32_t)SVF_STANDARD_WIDTH;
        // The limit keeps the product within 16 bits: 255 * 256 is 65280, while 256 * 256 would
        // wrap to 0.
        grid->defaultColumnWidth = (uint16_t)((characters > 255 ? 255 : characters) * 256);
        break;
    }
    // This width is already in 1/256 of a character. It shares its field with DEFCOLWIDTH, so the
    // later of the two records wins.
    case BIFF_STANDARDWIDTH:
        if (left < 2) break;
        grid->viewFlags &= ~(uint32_t)SVF_STANDARD_WIDTH;
        grid->defaultColumnWidth = ReadRecordU16();
        break;
    case BIFF_DEFAULTROWHEIGHT: {
        if (left < 4) break;
        uint16_t options = ReadRecordU16();
        uint16_t height = ReadRecordU16();
        grid->viewFlags &= ~(uint32_t)(SVF_STANDARD_HEIGHT | SVF_UNSYNCED_HEIGHT);
        if (options & 1) grid->viewFlags |= SVF_UNSYNCED_HEIGHT;
        // A height of 9000 is stored as 8180.
        grid->defaultRowHeight = height > LARGEST_ROW_HEIGHT ? (uint16_t)LARGEST_ROW_HEIGHT : height;
        break;
    }
    case BIFF_GUTS:
        if (left < 8) break;
        for (uint16_t& word : grid->print.gutters) word = ReadRecordU16();
        break;
    case BIFF_WINDOW2: ReadWindow2Record(grid); break;
    case BIFF_PANE: ReadPaneRecord(grid); break;
    case BIFF_SELECTION: ReadSelectionRecord(grid); break;
    case BIFF_SCL: {
        if (left < 4) break;
        // The numerator is read in its own statement because C++ does not fix the order in which
        // arguments are evaluated; two reads in one call could swap the fraction.
        int numerator = ReadRecordU16();
        SetZoomFromScl(numerator, ReadRecordU16());
        break;
    }
    case BIFF_SHEETLAYOUT:
        // The byte is looked at in place, 16 past the position, without moving the position.
        if (left >= 17) ActiveSheet()->tabColour = BiffRecord.body[BiffRecord.position + 16];
        break;
    default: break;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

void WriteSizeRecords(const GridBody* grid)
{
    WriteStreamU16(BIFF_GUTS);
    WriteStreamU16(8);
    // The length of 8 written above must match the size of the gutters array, as must the reader's
    // test for 8 bytes.
    for (uint16_t word : grid->print.gutters) WriteStreamU16(word);
    WriteRecord2U16(BIFF_DEFAULTROWHEIGHT, (uint16_t)(grid->viewFlags & SVF_UNSYNCED_HEIGHT ? 1 : 0),
                    DefaultRowHeight(grid));
}

// 1 when the two column records make one COLINFO run.
static int ContinuesColumnRun(const ColumnInfo* a, const ColumnInfo* b)
{
    // Other flags do not split a run, but a gap does: equal columns 2, 3 and 5 make the runs 2 to
    // 3 and 5.
    uint32_t kinds = COLUMN_DEFAULT_WIDTH | COLUMN_HIDDEN;
    return b->column == a->column + 1 && (a->flags & kinds) == (b->flags & kinds) && a->width == b->width &&
           a->xf == b->xf;
}

void WriteDefaultColumnWidth(const GridBody* grid)
{
    // The division drops any fraction of a character: 2340 / 256 is written as 9, which reads back
    // as 2304.
    WriteRecordU16(BIFF_DEFCOLWIDTH, (uint16_t)(DefaultColumnWidth(grid) / 256));
}

// Finds the next run at or after *index and moves *index past it. Start with 0 and call until it
// returns 0, which leaves *first and *last unset. The columns must be in ascending order.
int NextColumnRun(const SortedVector* columns, int* index, const ColumnInfo** first, const ColumnInfo** last)
{
    int i = *index;
    while (i < columns->count) {
        const ColumnInfo* info = (const ColumnInfo*)columns->items[i];
        // A visible column of default width with XF 0 needs no COLINFO. Such a column cannot slip
        // into a later run either, since it would have to match that run's flags and XF.
        if (!(info->flags & COLUMN_DEFAULT_WIDTH) || info->xf != 0 || (info->flags & COLUMN_HIDDEN)) break;
        i++;
    }
    if (i >= columns->count) {
        *index = i;
        return 0;
    }
    int end = i + 1;
    while (end < columns->count &&
           ContinuesColumnRun((const ColumnInfo*)columns->items[end - 1], (const ColumnInfo*)columns->items[end])) {
        end++;
    }
    *first = (const ColumnInfo*)columns->items[i];
    *last = (const ColumnInfo*)columns->items[end - 1];
    *index = end;
    return 1;
}

void WriteColumnRecords(int version, int sheet, int lastRow)
{
    const GridBody* grid = SheetGrid(sheet);
    int lastColumn = LastUsedColumn(sheet);
    WriteStreamU16(BIFF_DIMENSIONS);
    // DIMENSIONS holds one past the last row, so a last row of 65535 gives 65536, which needs the
    // 32-bit fields of BIFF8.
    if (version == FORMULA_BIFF8) {
        WriteStreamU16(14);
        WriteStreamU32(0);
        WriteStreamU32((uint32_t)lastRow + 1);
    } else {
        WriteStreamU16(10);
        WriteStreamU16(0);
        WriteStreamU16((uint16_t)(lastRow + 1));
    }
    WriteStreamU16(0);
    WriteStreamU16((uint16_t)(lastColumn + 1));
    WriteStreamU16(0);
    int index = 0;
    const ColumnInfo *first, *last;
    while (NextColumnRun(&grid->columns, &index, &first, &last)) {
        WriteStreamU16(BIFF_COLINFO);
        WriteStreamU16(12);
        WriteStreamU16(first->column);
        WriteStreamU16(last->column);
        // Columns of default width take the sheet's present default, not the width stored with
        // them.
        WriteStreamU16(first->flags & COLUMN_DEFAULT_WIDTH ? DefaultColumnWidth(grid) : first->width);
        WriteStreamU16(first->xf);
        WriteStreamU16(first->flags & COLUMN_HIDDEN ? 1 : 0);
        WriteStreamU16(0);
    }
}

void WriteRowRecord(const GridBody* grid, int row)
{
    uint16_t standard = DefaultRowHeight(grid);
    uint16_t height = standard;
    // A row without stored information is written as visible and with the default height.
    uint16_t options = 0x0001;
    int index;
    if (SearchRowInfo(&grid->rows, row, &index)) {
        const RowInfo* info = (const RowInfo*)grid->rows.items[index];
        if (!(info->flags & ROW_DEFAULT_HEIGHT)) height = info->height;
        // Bit 0 is the opposite of hidden: a plain visible row gives 0x0101, a hidden row set by
        // hand 0x0160.
        options = (uint16_t)(0x0100 | FlagIf(info->flags & ROW_HIDDEN, ROW_RECORD_HIDDEN) |
                             FlagIf(!(info->flags & ROW_HIDDEN), 0x01) |
                             FlagIf(info->flags & ROW_SET_BY_HAND, ROW_RECORD_SET_BY_HAND));
    }
    WriteStreamU16(BIFF_ROW);
    WriteStreamU16(16);
    WriteStreamU16((uint16_t)row);
    WriteStreamU16(0);
    // These 0 and 256 stand for the row's column extent, and the row reader skips them.
    WriteStreamU16(256);
    WriteStreamU16(height);
    WriteStreamU32(0);
    WriteStreamU16(options);
    WriteStreamU16(0);
}

void WriteViewRecords(int version, int sheet)
{
    const GridBody* grid = SheetGrid(sheet);
    uint32_t view = grid->viewFlags;
    int frozen = (view & SVF_FROZEN) != 0;
    // A frozen view with headers and gridlines gives 0xBE; the additions below make it 0x1BE, or
    // 0x7BE on the active sheet.
    int options = 0xB0 + (frozen ? 8 : 0) + (view & SVF_HEADERS ? 4 : 0) + (view & SVF_GRIDLINES ? 2 : 0) +
                  (view & SVF_SHOW_FORMULAS ? 1 : 0);
    if (sheet == CurrentWorkbook()->activeSheet) options |= 0x0600;
    if (frozen) options |= 0x0100;
    // Undoes PlacePaneAxis: an axis without a split had its frozen start moved into the scroll
    // origin, so it is taken back from there.
    uint16_t top = frozen && grid->split.row ? grid->frozen.row : grid->scrollOrigin.row;
    uint16_t left = frozen && grid->split.column ? grid->frozen.column : grid->scrollOrigin.column;
    WriteStreamU16(BIFF_WINDOW2);
    // The length must equal what follows: three words and then 12 bytes for BIFF8, or 4 otherwise.
    WriteStreamU16(version == FORMULA_BIFF8 ? 18 : 10);
    WriteStreamU16((uint16_t)options);
    WriteStreamU16(top);
    WriteStreamU16(left);
    if (version == FORMULA_BIFF8) {
        WriteStreamU32(0x40);
        WriteStreamZeros(8);
    } else {
        WriteStreamU32(0);
    }
    if (frozen) {
        // PANE holds counts, not positions: a split at 5 with the frozen area starting at 2 gives
        // 3.
        int x = grid->split.column ? grid->split.column - grid->frozen.column : 0;
        int y = grid->split.row ? grid->split.row - grid->frozen.row : 0;
        WriteStreamU16(BIFF_PANE);
        WriteStreamU16(10);
        WriteStreamU16((uint16_t)x);
        WriteStreamU16((uint16_t)y);
        WriteStreamU16(grid->scrollOrigin.row);
        WriteStreamU16(grid->scrollOrigin.column);
        // The pane number is 0 when both axes are split, 1 for columns alone, 2 for rows alone and
        // 3 for neither.
        WriteStreamU16((uint16_t)((y == 0 ? 1 : 0) + (x != 0 ? 0 : 2)));
    }
    WriteStreamU16(BIFF_SELECTION);
    // The 15 bytes are nine of fixed fields and one six-byte reference, which the active index of
    // 0 names.
    WriteStreamU16(15);
    WriteStreamU8(3);
    WriteStreamU16(grid->activeCell.row);
    WriteStreamU16(grid->activeCell.column);
    WriteStreamU16(0);
    WriteStreamU16(1);
    WriteStreamU16(grid->selection.firstRow);
    WriteStreamU16(grid->selection.lastRow);
    WriteStreamU8(grid->selection.firstColumn);
    WriteStreamU8(grid->selection.lastColumn);
}
