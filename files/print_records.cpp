// Print settings and protection of sheet substreams: ReadPrintRecord reads
// the print flags, header and footer, margins, printer settings (PLS), page
// set-up, fit to page and protection into the active sheet; the two writers
// put them back. Printer settings are kept as a 220-byte DEVMODEW followed
// by the driver's own bytes; Excel 95 files hold the narrow DEVMODEA.
#include "files/files.h"
#include "files/workbook_file.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/byte_order.h"

#include <string.h>
#include <wchar.h>

// The parts of a DEVMODE that the conversion between its forms moves.
enum {
    DEVMODE_WIDE_SIZE = 220,        // bytes of DEVMODEW; the driver's bytes follow
    DEVMODE_NAME_CHARS = 32,
    DEVMODE_NARROW_SIZE_FIELD = 36, DEVMODE_WIDE_SIZE_FIELD = 68,
    DEVMODE_NARROW_COLLATE = 68, DEVMODE_WIDE_COLLATE = 100,
    DEVMODE_NARROW_FORM = 70, DEVMODE_WIDE_FORM = 102,
    DEVMODE_NARROW_REST = 102, DEVMODE_WIDE_REST = 166,
    DEVMODE_FORM_GROWTH = 64,       // the wide form is this much larger
};
enum { WSBOOL_FIT_TO_PAGE = 0x0100, SETUP_BYTES = 34, HEADER_FOOTER_LIMIT = 255 };

static GridBody* ActiveGrid()
{
    return SheetGrid(CurrentWorkbook()->activeSheet);
}

// Reads a HEADER or FOOTER text into *slot, replacing the text there: 1; 0
// after the box.
static int ReadHeaderFooterText(int version, WCHAR** slot)
{
    if (RecordBytesLeft() == 0) return 1;
    int count = version == FORMULA_BIFF8 ? ReadRecordU16() : ReadRecordU8();
    WCHAR* text;
    if (!ReadBiffStringAlloc(version, count, &text)) return 0;
    FreeAndNull(slot);
    *slot = text;
    return 1;
}

// Reads the PLS body (the environment word read) into a new printer-settings
// block: 1; 0 after the box. A DEVMODE whose size fields do not fit the
// record or the wide form is not kept.
static int ReadPrinterSettings(int version, PrintSettings* print, uint32_t bodyLeft, const uint8_t* body)
{
    int wide = version == FORMULA_BIFF8;
    uint32_t sizeField = wide ? DEVMODE_WIDE_SIZE_FIELD : DEVMODE_NARROW_SIZE_FIELD;
    if (bodyLeft < sizeField + 4) return 1;
    uint32_t size = LoadU16(body + sizeField);
    uint32_t extra = LoadU16(body + sizeField + 2);
    uint32_t least = wide ? DEVMODE_WIDE_REST : DEVMODE_NARROW_REST;
    uint32_t most = wide ? DEVMODE_WIDE_SIZE : DEVMODE_WIDE_SIZE - DEVMODE_FORM_GROWTH;
    if (size < least || size > most || size + extra > bodyLeft) return 1;
    uint8_t* block;
    if (!AllocZeroed(&block, DEVMODE_WIDE_SIZE + extra)) return 0;
    if (wide) {
        memcpy(block, body, size);
    } else {
        WCHAR name[DEVMODE_NAME_CHARS];
        memset(name, 0, sizeof name);
        WidenCodePageText(body, (int)strnlen((const char*)body, DEVMODE_NAME_CHARS), name, DEVMODE_NAME_CHARS);
        memcpy(block, name, sizeof name);
        memcpy(block + 2 * DEVMODE_NAME_CHARS, body + DEVMODE_NAME_CHARS, DEVMODE_NARROW_COLLATE - DEVMODE_NAME_CHARS);
        memcpy(block + DEVMODE_WIDE_COLLATE, body + DEVMODE_NARROW_COLLATE, 2);
        memset(name, 0, sizeof name);
        WidenCodePageText(body + DEVMODE_NARROW_FORM,
                          (int)strnlen((const char*)body + DEVMODE_NARROW_FORM, DEVMODE_NAME_CHARS), name,
                          DEVMODE_NAME_CHARS);
        memcpy(block + DEVMODE_WIDE_FORM, name, sizeof name);
        memcpy(block + DEVMODE_WIDE_REST, body + DEVMODE_NARROW_REST, size - DEVMODE_NARROW_REST);
        StoreU16(block + DEVMODE_WIDE_SIZE_FIELD, (uint16_t)(size + DEVMODE_FORM_GROWTH));
    }
    memcpy(block + DEVMODE_WIDE_SIZE, body + size, extra);
    print->printerSettings = block;
    print->printerSettingsSize = DEVMODE_WIDE_SIZE + extra;
    return 1;
}

static int ReadPlsRecord(int version, PrintSettings* print)
{
    // Only the sheet's first PLS is taken, and only for Windows.
    if (print->printerSettings || RecordBytesLeft() < 2 || ReadRecordU16() != 0) return 1;
    // The DEVMODE and the driver's bytes may go on in CONTINUE records.
    static uint8_t body[0x10000];
    uint32_t length = 0;
    for (;;) {
        uint32_t part = (uint32_t)RecordBytesLeft();
        if (length + part > sizeof body) return 1;
        ReadRecordBytes(body + length, part);
        length += part;
        if (!ReadNextContinue()) break;
    }
    return ReadPrinterSettings(version, print, length, body);
}

int ReadPrintRecord(int version)
{
    GridBody* grid = ActiveGrid();
    if (!grid) return 1;
    PrintSettings* print = &grid->print;
    int left = RecordBytesLeft();
    uint16_t id = BiffRecord.id;
    if (id == BIFF_HEADER) return ReadHeaderFooterText(version, &print->header);
    if (id == BIFF_FOOTER) return ReadHeaderFooterText(version, &print->footer);
    if (id == BIFF_PLS) return ReadPlsRecord(version, print);
    if (id >= BIFF_LEFTMARGIN && id <= BIFF_BOTTOMMARGIN) {
        if (left >= 8) print->margins[id - BIFF_LEFTMARGIN] = ReadRecordDouble();
        return 1;
    }
    if (id == BIFF_SETUP) {
        if (left < SETUP_BYTES) return 1;
        print->setupPresent = 1;
        ReadRecordBytes(print->setup, SETUP_BYTES);
        return 1;
    }
    if (left < 2) return 1;
    uint16_t value = ReadRecordU16();
    switch (id) {
    case BIFF_PRINTHEADERS: print->printHeaders = value & 0xFF; break;
    case BIFF_PRINTGRIDLINES: print->printGridlines = value & 0xFF; break;
    case BIFF_GRIDSET: print->gridlinesSet = value & 0xFF; break;
    case BIFF_HCENTER: print->centreHorizontally = value & 0xFF; break;
    case BIFF_VCENTER: print->centreVertically = value & 0xFF; break;
    case BIFF_WSBOOL: print->fitToPage = (value & WSBOOL_FIT_TO_PAGE) != 0; break;
    case BIFF_PROTECT:
        grid->viewFlags &= ~(uint32_t)SVF_PROTECTED;
        if (value == 1) grid->viewFlags |= SVF_PROTECTED;
        break;
    case BIFF_PASSWORD: grid->password = value; break;
    default: break;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

void WritePrintFlagRecords(const GridBody* grid)
{
    WriteRecordU16(BIFF_PRINTHEADERS, (uint16_t)grid->print.printHeaders);
    WriteRecordU16(BIFF_PRINTGRIDLINES, (uint16_t)grid->print.printGridlines);
    WriteRecordU16(BIFF_GRIDSET, (uint16_t)grid->print.gridlinesSet);
}

static void WriteHeaderFooterRecord(int version, uint16_t id, const WCHAR* text)
{
    if (!text) {
        WriteEmptyRecord(id);
        return;
    }
    static BiffStringForm form;
    static ContinuedRecordBuffer record;
    MeasureBiffString(version, text, HEADER_FOOTER_LIMIT, &form);
    StartRecord(&record, id);
    if (version == FORMULA_BIFF8) AppendRecordU16(&record, (uint16_t)form.count);
    else AppendRecordU8(&record, (uint8_t)form.count);
    AppendBiffString(&record, version, &form);
    EndRecord(&record);
}

// A name of the wide DEVMODE as 32 code-page bytes.
static void AppendNarrowName(ContinuedRecordBuffer* record, const uint8_t* wideName)
{
    WCHAR name[DEVMODE_NAME_CHARS + 1];
    memcpy(name, wideName, 2 * DEVMODE_NAME_CHARS);
    name[DEVMODE_NAME_CHARS] = 0;
    uint8_t bytes[DEVMODE_NAME_CHARS];
    memset(bytes, 0, sizeof bytes);
    int length = (int)wcslen(name);
    // A name that its 32 bytes cannot hold whole is cut at a whole character;
    // the printer's own names are no text of the user's.
    TextPlace before = SetTextPlace({TEXT_PLACE_UNREPORTED, -1, 0, 0});
    while (length > 0 && NarrowCodePageText(name, length, bytes, DEVMODE_NAME_CHARS) < 0) length--;
    SetTextPlace(before);
    AppendToRecord(record, bytes, DEVMODE_NAME_CHARS);
}

static void WritePlsRecord(int version, const PrintSettings* print)
{
    const uint8_t* block = print->printerSettings;
    if (!block || print->printerSettingsSize < DEVMODE_WIDE_SIZE) return;
    uint32_t size = LoadU16(block + DEVMODE_WIDE_SIZE_FIELD);
    uint32_t extra = print->printerSettingsSize - DEVMODE_WIDE_SIZE;
    if (size < DEVMODE_WIDE_REST || size > DEVMODE_WIDE_SIZE) return;
    static ContinuedRecordBuffer record;
    StartRecord(&record, BIFF_PLS);
    AppendRecordU16(&record, 0);
    if (version == FORMULA_BIFF8) {
        AppendToRecord(&record, block, size);
    } else {
        AppendNarrowName(&record, block);
        uint8_t middle[DEVMODE_WIDE_COLLATE + 2 - 2 * DEVMODE_NAME_CHARS];
        memcpy(middle, block + 2 * DEVMODE_NAME_CHARS, sizeof middle);
        StoreU16(middle + DEVMODE_WIDE_SIZE_FIELD - 2 * DEVMODE_NAME_CHARS, (uint16_t)(size - DEVMODE_FORM_GROWTH));
        AppendToRecord(&record, middle, sizeof middle);
        AppendNarrowName(&record, block + DEVMODE_WIDE_FORM);
        AppendToRecord(&record, block + DEVMODE_WIDE_REST, size - DEVMODE_WIDE_REST);
    }
    AppendToRecord(&record, block + DEVMODE_WIDE_SIZE, extra);
    EndRecord(&record);
}

void WritePageRecords(int version, const GridBody* grid)
{
    const PrintSettings* print = &grid->print;
    WriteRecordU16(BIFF_WSBOOL, print->fitToPage ? 0x05C1 : 0x04C1);
    WriteHeaderFooterRecord(version, BIFF_HEADER, print->header);
    WriteHeaderFooterRecord(version, BIFF_FOOTER, print->footer);
    WriteRecordU16(BIFF_HCENTER, (uint16_t)print->centreHorizontally);
    WriteRecordU16(BIFF_VCENTER, (uint16_t)print->centreVertically);
    for (int i = 0; i < 4; i++) {
        if (print->margins[i] == 0) continue;
        WriteStreamU16((uint16_t)(BIFF_LEFTMARGIN + i));
        WriteStreamU16(8);
        WriteStreamBytes(&print->margins[i], 8);
    }
    WritePlsRecord(version, print);
    if (print->setupPresent) WriteRecordBytes(BIFF_SETUP, print->setup, SETUP_BYTES);
    if (grid->viewFlags & SVF_PROTECTED) {
        WriteRecordU16(BIFF_PROTECT, 1);
        WriteRecordU16(BIFF_PASSWORD, grid->password);
    }
}
