// Sheet geometry: lookup of column and row records, the width and height in force
// for a column or row, and pixel positions measured from the sheet's top-left at
// the active sheet's zoom. Column widths are in 1/256 of the character width (the
// "0" of the workbook's default font, GridMetrics.columnUnit), row heights in twips; every conversion to pixels rounds as MulDiv does, so that
// cells and objects derived from these routines line up exactly.
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/services.h"

// Column widths (1/256 character) times the column unit (1/1024 pixel a character).
enum { COLUMN_UNIT_DIVISOR = 256 * 1024 };

static uint32_t ColumnKey(const void* record)
{
    return ((const ColumnInfo*)record)->column;
}

static uint32_t RowKey(const void* record)
{
    return ((const RowInfo*)record)->row;
}

int SearchColumnInfo(const SortedVector* columns, int column, int* index)
{
    return SearchSortedVector(columns, (uint32_t)column, ColumnKey, index);
}

int SearchRowInfo(const SortedVector* rows, int row, int* index)
{
    return SearchSortedVector(rows, (uint32_t)row, RowKey, index);
}

void GetColumnInfo(const SortedVector* columns, int column, ColumnInfo* out)
{
    int index;
    if (SearchColumnInfo(columns, column, &index)) {
        *out = *(const ColumnInfo*)columns->items[index];
        return;
    }
    out->column = (uint8_t)column;
    out->flags = COLUMN_DEFAULT_WIDTH;
    out->width = 0;
    out->xf = DEFAULT_COLUMN_XF;
}

void GetRowInfo(const SortedVector* rows, int row, RowInfo* out)
{
    int index;
    if (SearchRowInfo(rows, row, &index)) {
        *out = *(const RowInfo*)rows->items[index];
        return;
    }
    out->row = (uint16_t)row;
    out->flags = ROW_DEFAULT_HEIGHT;
    out->height = 0;
}

uint16_t DefaultColumnWidth(const GridBody* grid)
{
    return (grid->viewFlags & SVF_STANDARD_WIDTH) ? (uint16_t)STANDARD_COLUMN_WIDTH : grid->defaultColumnWidth;
}

uint16_t DefaultRowHeight(const GridBody* grid)
{
    return (grid->viewFlags & SVF_STANDARD_HEIGHT) ? (uint16_t)STANDARD_ROW_HEIGHT : grid->defaultRowHeight;
}

int GetColumnWidth(int sheet, int column)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return STANDARD_COLUMN_WIDTH;
    ColumnInfo info;
    GetColumnInfo(&grid->columns, column, &info);
    if (info.flags & COLUMN_HIDDEN) return 0;
    if (!(info.flags & COLUMN_DEFAULT_WIDTH)) return info.width;
    return DefaultColumnWidth(grid);
}

int GetRowHeight(int sheet, int row)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return STANDARD_ROW_HEIGHT;
    RowInfo info;
    GetRowInfo(&grid->rows, row, &info);
    if (info.flags & ROW_HIDDEN) return 0;
    if (!(info.flags & ROW_DEFAULT_HEIGHT)) return info.height;
    return DefaultRowHeight(grid);
}

int GetColumnPixelWidth(int sheet, int column)
{
    UpdateGridMetrics();
    return MulDiv(GridMetrics.columnUnit, GetColumnWidth(sheet, column), COLUMN_UNIT_DIVISOR);
}

int GetRowPixelHeight(int sheet, int row)
{
    UpdateGridMetrics();
    return MulDiv(GetRowHeight(sheet, row), GridMetrics.pixelsPerInchY, 1440);
}

// One column or row record as the position walk sees it.
struct AxisRecord {
    int key;
    uint32_t flags;     // ColumnInfoFlag bits; row records use the same two
    int size;           // stored width or height
};
typedef AxisRecord (*AxisRecordReader)(const void* record);
static_assert((uint32_t)COLUMN_DEFAULT_WIDTH == (uint32_t)ROW_DEFAULT_HEIGHT &&
                  (uint32_t)COLUMN_HIDDEN == (uint32_t)ROW_HIDDEN,
              "one walk serves both axes");

static AxisRecord ReadColumnRecord(const void* record)
{
    const ColumnInfo* info = (const ColumnInfo*)record;
    return {info->column, info->flags, info->width};
}

static AxisRecord ReadRowRecord(const void* record)
{
    const RowInfo* info = (const RowInfo*)record;
    return {info->row, info->flags, info->height};
}

// The pixels before index `target` on one axis: each record before it adds its
// own rounded size (nothing when hidden; a default-size record counts as default),
// and the default size, rounded once, is multiplied by the remaining count.
static int RecordsPixelOffset(const SortedVector* records, AxisRecordReader read, int target, int defaultSize, int pixels,
                      int unit)
{
    int sum = 0;
    int counted = 0;
    for (int i = 0; i < records->count; i++) {
        AxisRecord record = read(records->items[i]);
        if (record.key >= target) break;
        if (record.flags & COLUMN_HIDDEN) {
            counted++;
        } else if (!(record.flags & COLUMN_DEFAULT_WIDTH)) {
            sum += MulDiv(pixels, record.size, unit);
            counted++;
        }
    }
    return sum + (target - counted) * MulDiv(pixels, defaultSize, unit);
}

int GetColumnX(int sheet, int column, int fraction)
{
    UpdateGridMetrics();
    int cw = GridMetrics.columnUnit;
    GridBody* grid = SheetGrid(sheet);
    int x = grid ? RecordsPixelOffset(&grid->columns, ReadColumnRecord, column, DefaultColumnWidth(grid), cw,
                                      COLUMN_UNIT_DIVISOR)
                 : column * MulDiv(cw, STANDARD_COLUMN_WIDTH, COLUMN_UNIT_DIVISOR);
    if (fraction) x += MulDiv(fraction, GetColumnPixelWidth(sheet, column), 1024);
    return x;
}

int GetRowY(int sheet, int row, int fraction)
{
    UpdateGridMetrics();
    int v = GridMetrics.pixelsPerInchY;
    GridBody* grid = SheetGrid(sheet);
    int y = grid ? RecordsPixelOffset(&grid->rows, ReadRowRecord, row, DefaultRowHeight(grid), v, 1440)
                 : row * MulDiv(v, STANDARD_ROW_HEIGHT, 1440);
    if (fraction) y += MulDiv(fraction, GetRowPixelHeight(sheet, row), 256);
    return y;
}

void GetRangePixelRect(int sheet, const CellRange* range, RECT* out)
{
    out->left = GetColumnX(sheet, range->firstColumn, 0);
    out->top = GetRowY(sheet, range->firstRow, 0);
    out->right = GetColumnX(sheet, range->lastColumn, 1024);
    out->bottom = GetRowY(sheet, range->lastRow, 256);
}
