// Sheet substreams of worksheets, macro sheets and modules:
// ReadSheetSubstream dispatches each record after the BOF to its reader
// until the EOF; WriteSheetSubstream writes a sheet's records in their fixed
// order, its rows in blocks of 32 with the INDEX and DBCELL records that
// point at them. Charts embedded in a sheet are substreams of their own,
// passed over whole.
#include "files/files.h"
#include "files/workbook_file.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/drawing_objects.h"

#include "resources/resource_ids.h"

enum { ROW_BLOCK_SIZE = 32, LAST_SHEET_ROW = 65535, LAST_BIFF5_ROW = 16383, BIFF_EXTERNNAME_ID = 0x0023 };

// The kinds of record handler of the dispatch table.
enum SheetRecordReader { READ_CELL, READ_ROW_COLUMN, READ_PRINT, READ_DRAWING, READ_MERGED, READ_FILTER,
                         READ_VALIDATION, READ_CONDITIONAL };

static const struct {
    uint16_t id;
    SheetRecordReader reader;
} SheetRecordReaders[] = {
    // id                       reader
    {BIFF_FORMULA,              READ_CELL},
    {0x0206,                    READ_CELL},     // FORMULA as older versions numbered it
    {0x0406,                    READ_CELL},
    {BIFF_PROTECT,              READ_PRINT},
    {BIFF_PASSWORD,             READ_PRINT},
    {BIFF_HEADER,               READ_PRINT},
    {BIFF_FOOTER,               READ_PRINT},
    {BIFF_NOTE,                 READ_DRAWING},
    {BIFF_SELECTION,            READ_ROW_COLUMN},
    {BIFF_LEFTMARGIN,           READ_PRINT},
    {BIFF_RIGHTMARGIN,          READ_PRINT},
    {BIFF_TOPMARGIN,            READ_PRINT},
    {BIFF_BOTTOMMARGIN,         READ_PRINT},
    {BIFF_PRINTHEADERS,         READ_PRINT},
    {BIFF_PRINTGRIDLINES,       READ_PRINT},
    {BIFF_PANE,                 READ_ROW_COLUMN},
    {BIFF_PLS,                  READ_PRINT},
    {BIFF_DEFCOLWIDTH,          READ_ROW_COLUMN},
    {BIFF_OBJ,                  READ_DRAWING},
    {BIFF_COLINFO,              READ_ROW_COLUMN},
    {BIFF_IMDATA,               READ_DRAWING},
    {BIFF_GUTS,                 READ_ROW_COLUMN},
    {BIFF_WSBOOL,               READ_PRINT},
    {BIFF_GRIDSET,              READ_PRINT},
    {BIFF_HCENTER,              READ_PRINT},
    {BIFF_VCENTER,              READ_PRINT},
    {BIFF_STANDARDWIDTH,        READ_ROW_COLUMN},
    {BIFF_FILTERMODE,           READ_FILTER},
    {BIFF_AUTOFILTERINFO,       READ_FILTER},
    {BIFF_AUTOFILTER,           READ_FILTER},
    {BIFF_SCL,                  READ_ROW_COLUMN},
    {BIFF_SETUP,                READ_PRINT},
    {BIFF_COORDLIST,            READ_DRAWING},
    {BIFF_MULRK,                READ_CELL},
    {BIFF_MULBLANK,             READ_CELL},
    {BIFF_RSTRING,              READ_CELL},
    {BIFF_MSODRAWING,           READ_DRAWING},
    {BIFF_MERGEDCELLS,          READ_MERGED},
    {BIFF_LABELSST,             READ_CELL},
    {BIFF_CONDFMT,              READ_CONDITIONAL},
    {BIFF_CF,                   READ_CONDITIONAL},
    {BIFF_DVAL,                 READ_VALIDATION},
    {BIFF_DV,                   READ_VALIDATION},
    {BIFF_BLANK,                READ_CELL},
    {BIFF_NUMBER,               READ_CELL},
    {BIFF_LABEL,                READ_CELL},
    {BIFF_BOOLERR,              READ_CELL},
    {BIFF_STRING,               READ_CELL},
    {BIFF_ROW,                  READ_ROW_COLUMN},
    {BIFF_ARRAY,                READ_CELL},
    {BIFF_DEFAULTROWHEIGHT,     READ_ROW_COLUMN},
    {BIFF_WINDOW2,              READ_ROW_COLUMN},
    {BIFF_RK,                   READ_CELL},
    {BIFF_SHRFMLA,              READ_CELL},
    {BIFF_SHEETLAYOUT,          READ_ROW_COLUMN},
};

// 1 when the id is a BOF of any version.
static int IsBofId(uint16_t id)
{
    return id == 0x0009 || id == 0x0209 || id == 0x0409 || id == BIFF_BOF;
}

// Passes over an embedded substream after its BOF, nested ones included:
// 1 at its EOF; 0 when the stream ends first.
static int SkipEmbeddedSubstream()
{
    for (int depth = 1;;) {
        if (ReadBiffRecord() != BIFF_RECORD_READ) return 0;
        if (IsBofId(BiffRecord.id)) depth++;
        if (BiffRecord.id == BIFF_EOF && --depth == 0) return 1;
    }
}

// A sheet's EXTERNNAME adds an add-in name unless an equal one (letter case
// aside) is listed: 1; 0 after the box.
static int ReadSheetExternName(int version)
{
    Workbook* book = CurrentWorkbook();
    int before = book->addinCount;
    if (!ReadExternNameRecord(version)) return 0;
    if (book->addinCount == before) return 1;
    const WCHAR* added = book->addins[book->addinCount - 1];
    for (int i = 0; i < before; i++) {
        if (added && book->addins[i] &&
            CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, book->addins[i], -1, added, -1) == CSTR_EQUAL) {
            FreeAndNull(&book->addins[book->addinCount - 1]);
            book->addinCount--;
            break;
        }
    }
    return 1;
}

static int DispatchSheetRecord(int version)
{
    uint16_t id = BiffRecord.id;
    int reader = -1;
    for (const auto& row : SheetRecordReaders) {
        if (row.id == id) reader = row.reader;
    }
    if (reader == READ_CELL) return ReadCellRecord(version);
    // A formula's companions come right after it: any other record ends the
    // wait for them, and the cell reader reads nothing of it.
    ReadCellRecord(version);
    if (id == BIFF_EXTERNNAME_ID) return ReadSheetExternName(version);
    if (reader == READ_ROW_COLUMN) return ReadRowColumnRecord(version);
    if (reader == READ_PRINT) return ReadPrintRecord(version);
    if (reader == READ_DRAWING) return ReadDrawingObjectRecord(version);
    if (reader == READ_MERGED) return ReadMergedCellsRecord();
    if (reader == READ_FILTER) return ReadAutoFilterRecord(version);
    if (reader == READ_VALIDATION) return ReadValidationRecord();
    if (reader == READ_CONDITIONAL) return ReadConditionalFormatRecord();
    return 1;
}

int ReadSheetSubstream(int version)
{
    BeginCellRecords();
    BeginConditionalFormatRecords();
    int result = 0;
    for (;;) {
        if (ReadBiffRecord() != BIFF_RECORD_READ) break;
        uint16_t id = BiffRecord.id;
        if (id == BIFF_EOF) {
            // The objects' rectangles follow the sizes of the rows and columns read.
            RecomputeActiveSheetObjectRects();
            result = 1;
            break;
        }
        if (IsBofId(id)) {
            if (!SkipEmbeddedSubstream()) break;
            continue;
        }
        if (!DispatchSheetRecord(version)) {
            result = -1;
            break;
        }
    }
    FinishCellRecords();
    FinishMergedCellRecords();
    return result;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// Where the INDEX slots of the sheet being written lie in the file.
static uint32_t IndexSlotOffsets[(LAST_SHEET_ROW + 1) / ROW_BLOCK_SIZE];

static void WriteCalculationRecords()
{
    static const double delta = 0.001;
    WriteRecordU16(BIFF_CALCMODE, 1);
    WriteRecordU16(BIFF_CALCCOUNT, 100);
    WriteRecordU16(BIFF_REFMODE, 1);
    WriteRecordU16(BIFF_ITERATION, 0);
    WriteRecordBytes(BIFF_DELTA, &delta, 8);
    WriteRecordU16(BIFF_SAVERECALC, 1);
}

// INDEX with one zero slot per row block; the slots' file offsets are kept.
static void WriteIndexRecord(int version, int lastRow, int blocks)
{
    WriteStreamU16(BIFF_INDEX);
    WriteStreamU16((uint16_t)((version == FORMULA_BIFF8 ? 16 : 12) + 4 * blocks));
    WriteStreamU32(0);
    if (version == FORMULA_BIFF8) {
        WriteStreamU32(0);
        WriteStreamU32((uint32_t)lastRow + 1);
    } else {
        WriteStreamU16(0);
        WriteStreamU16((uint16_t)(lastRow + 1));
    }
    WriteStreamU32(0);
    for (int b = 0; b < blocks; b++) {
        IndexSlotOffsets[b] = GetStreamFileOffset();
        WriteStreamU32(0);
    }
}

// The ROW records of the block, its cells and its DBCELL.
static void WriteRowBlock(int version, int sheet, int block, int lastRow, int* cellIndex)
{
    const GridBody* grid = SheetGrid(sheet);
    int first = block * ROW_BLOCK_SIZE;
    int last = first + ROW_BLOCK_SIZE - 1 < lastRow ? first + ROW_BLOCK_SIZE - 1 : lastRow;
    uint32_t blockStart = GetStreamOffset();
    for (int row = first; row <= last; row++) WriteRowRecord(grid, row);
    uint32_t cellOffsets[ROW_BLOCK_SIZE];
    for (int row = first; row <= last; row++) {
        cellOffsets[row - first] = GetStreamOffset();
        WriteRowCells(version, sheet, row, cellIndex);
    }
    uint32_t dbcell = GetStreamOffset();
    PatchStreamU32(dbcell, IndexSlotOffsets[block]);
    int rows = last - first + 1;
    WriteStreamU16(BIFF_DBCELL);
    WriteStreamU16((uint16_t)(4 + 2 * rows));
    WriteStreamU32(dbcell - blockStart);
    for (int i = 0; i < rows; i++) {
        uint32_t from = i == 0 ? blockStart + 20 : cellOffsets[i - 1];
        WriteStreamU16((uint16_t)(cellOffsets[i] - from));
    }
}

void WriteSheetSubstream(int version, int sheet)
{
    Workbook* book = CurrentWorkbook();
    if (sheet < 0 || sheet >= book->sheetCount) return;
    const Sheet* record = book->sheets[sheet];
    if (record->kind != SK_WORKSHEET && record->kind != SK_MACRO) return;
    const GridBody* grid = &record->grid;
    int lastRow = LastUsedRow(sheet);
    // Excel 95 sheets end at row 16,384; the workbook writer has warned of
    // what lies below.
    if (version != FORMULA_BIFF8 && lastRow > LAST_BIFF5_ROW) lastRow = LAST_BIFF5_ROW;
    int blocks = lastRow / ROW_BLOCK_SIZE + 1;
    WriteIndexRecord(version, lastRow, blocks);
    WriteCalculationRecords();
    WritePrintFlagRecords(grid);
    WriteSizeRecords(grid);
    if (version != FORMULA_BIFF8 && (book->country[0] || book->country[1])) {
        WriteRecord2U16(BIFF_COUNTRY, book->country[0], book->country[1]);
    }
    WritePageRecords(version, grid);
    if (version != FORMULA_BIFF8) WriteExternSheets(sheet);
    WriteDefaultColumnWidth(grid);
    WriteAutoFilterRecords(version, sheet);
    WriteColumnRecords(version, sheet, lastRow);
    int cellIndex = 0;
    for (int b = 0; b < blocks; b++) WriteRowBlock(version, sheet, b, lastRow, &cellIndex);
    if (version == FORMULA_BIFF8) {
        WriteSheetObjects8(sheet);
    } else {
        WriteSheetObjects5(sheet);
    }
    WriteViewRecords(version, sheet);
    WriteMergedCellsRecords(version, grid);
    WriteConditionalFormatRecords(version, sheet);
    WriteValidationRecords(version, sheet);
}
