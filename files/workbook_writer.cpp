// The workbook file writer: WriteXlsWorkbook lays out the compound file,
// writes the globals and then one substream per sheet (its body or its
// chart, then SCL and SHEETLAYOUT), and finishes the container. The BOUNDSHEET of each sheet receives its BOF's stream offset.
#include "files/workbook_file.h"
#include "files/chart_substream.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"

#include "resources/resource_ids.h"

// Saves the current workbook through an open file handle in one of two BIFF versions.
// WriteXlsWorkbook brackets the work, and WriteXlsStream runs the order the format needs: header,
// stream start, globals, sheets, finish. The record helpers take no handle, so they may run only
// while the compound stream is open. A result of 0 means the save did not succeed.
enum { BOUNDSHEET_TABLE_SIZE = 256, BIFF5_LAST_ROW = 16383 };

static int GreatestCommonDivisor(int a, int b)
{
    while (b) {
        int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// Zoom is a percentage reduced to lowest terms: 75 shares 25 with 100 and becomes 3/4.
void ReduceSclFraction(int zoom, uint16_t* numerator, uint16_t* denominator)
{
    int divisor = GreatestCommonDivisor(zoom, 100);
    if (divisor == 0) divisor = 1;
    *numerator = (uint16_t)(zoom / divisor);
    *denominator = (uint16_t)(100 / divisor);
}

static void WriteSclRecord(int zoom)
{
    uint16_t numerator, denominator;
    ReduceSclFraction(zoom, &numerator, &denominator);
    WriteRecord2U16(BIFF_SCL, numerator, denominator);
}

static void WriteSheetLayoutRecord(uint8_t tabColour)
{
    const uint32_t body[5] = {0x00000862, 0, 0, 20, tabColour};
    // The length 20 covers the five 32-bit values of body and must change with their count.
    WriteStreamU16(BIFF_SHEETLAYOUT);
    WriteStreamU16(20);
    for (uint32_t value : body) WriteStreamU32(value);
}

// Excel 95 sheets end at row 16,384: says once that rows below are left out.
static void WarnOfRowsBeyondBiff5(const Workbook* book)
{
    for (int i = 0; i < book->sheetCount; i++) {
        int kind = book->sheets[i]->kind;
        // Row indexes count from 0, so index 16383 is still kept and 16384 is the first one
        // reported.
        if ((kind == SK_WORKSHEET || kind == SK_MACRO) && LastUsedRow(i) > BIFF5_LAST_ROW) {
            ShowMessage(IDS_ROWS_BEYOND_BIFF5, MB_OK);
            return;
        }
    }
}

static int WriteXlsStream(HANDLE file)
{
    Workbook* book = CurrentWorkbook();
    // Tested before anything is written, so a refused workbook leaves the file untouched.
    if (book->sheetCount > BOUNDSHEET_TABLE_SIZE) {
        ShowMessage(IDS_TOO_MANY_SHEETS, MB_OK);
        return 0;
    }
    int version = book->biffVersion == FORMULA_BIFF5 ? FORMULA_BIFF5 : FORMULA_BIFF8;
    if (version == FORMULA_BIFF5) {
        WarnOfRowsBeyondBiff5(book);
        BeginInexactTextReport();
    }
    WriteCompoundHeader(file, version);
    BeginCompoundStream();
    // Once begun, the stream is finished even when collecting the strings fails.
    if (version == FORMULA_BIFF8 && !CollectSharedStrings()) {
        FinishCompoundStream();
        return 0;
    }
    WriteGlobalsSubstream(version);
    for (int i = 0; i < book->sheetCount; i++) {
        const Sheet* sheet = book->sheets[i];
        BeginSubstream(version, sheet->kind, i);
        if (sheet->kind == SK_CHART) WriteChartSheetSubstream(version, i);
        else WriteSheetSubstream(version, i);
        // A zoom of 0 stands for 100 and is written as 1/1.
        if (version == FORMULA_BIFF8 || sheet->zoom != 100) WriteSclRecord(sheet->zoom ? sheet->zoom : 100);
        if (sheet->tabColour) WriteSheetLayoutRecord(sheet->tabColour);
        WriteEofRecord();
    }
    int written = FinishCompoundStream();
    EndInexactTextReport(written ? REPORT_INEXACT_TEXT : DISCARD_INEXACT_TEXT);
    return written;
}

int WriteXlsWorkbook(HANDLE file)
{
    // The early returns sit in WriteXlsStream, so EndNameSave runs after failures too.
    BeginNameSave();
    int written = WriteXlsStream(file);
    EndNameSave();
    return written;
}
