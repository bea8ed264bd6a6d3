// The report of texts that an Excel 95 save could not write exactly: while a
// save collects (BeginInexactTextReport .. EndInexactTextReport), every text
// that the code page best-fit maps or that its field cuts is noted at the
// place being written (SetTextPlace), and the end says once which they were.
#include "files/workbook_file.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/values.h"

#include "resources/resource_ids.h"

#include <string.h>
#include <wchar.h>

enum { LISTED_CELLS = 8, SHEET_SLOTS = 256, INEXACT_CHECK_UNITS = 2048 };

// What one save has noted so far.
static struct {
    int collecting;                 // 1 between Begin and End
    TextPlace place;                // where the text being written belongs
    int cellCount;                  // distinct cells noted
    TextPlace cells[LISTED_CELLS];  // the first of them, in the order written
    TextPlace lastCell;             // the cell noted last, so that its texts count once
    uint8_t sheetNames[SHEET_SLOTS];  // 1 for each sheet whose name was noted
    int otherCount;                 // formats, names, fonts, objects, chart texts
} InexactText;

void BeginInexactTextReport()
{
    memset(&InexactText, 0, sizeof InexactText);
    InexactText.lastCell.kind = TEXT_PLACE_OTHER;
    InexactText.collecting = 1;
}

TextPlace SetTextPlace(TextPlace place)
{
    TextPlace previous = InexactText.place;
    InexactText.place = place;
    return previous;
}

static int SameCell(const TextPlace* a, const TextPlace* b)
{
    return a->kind == TEXT_PLACE_CELL && b->kind == TEXT_PLACE_CELL && a->sheet == b->sheet && a->row == b->row &&
           a->column == b->column;
}

void NoteInexactText()
{
    if (!InexactText.collecting) return;
    const TextPlace* place = &InexactText.place;
    switch (place->kind) {
    case TEXT_PLACE_CELL:
        if (SameCell(place, &InexactText.lastCell)) return;
        if (InexactText.cellCount < LISTED_CELLS) InexactText.cells[InexactText.cellCount] = *place;
        InexactText.cellCount++;
        InexactText.lastCell = *place;
        break;
    case TEXT_PLACE_SHEET_NAME:
        if (place->sheet >= 0 && place->sheet < SHEET_SLOTS) InexactText.sheetNames[place->sheet] = 1;
        break;
    case TEXT_PLACE_UNREPORTED: break;
    default: InexactText.otherCount++; break;
    }
}

void CheckNarrowedText(const WCHAR* text, int length, const uint8_t* bytes, int count)
{
    if (!InexactText.collecting || length <= 0) return;
    // A text is written exactly when its bytes read back as the same text.
    static WCHAR back[INEXACT_CHECK_UNITS + 1];
    if (length > INEXACT_CHECK_UNITS) return;
    int n = WidenCodePageText(bytes, count, back, length + 1);
    if (n != length || wmemcmp(back, text, (size_t)length) != 0) NoteInexactText();
}

// Appends text to out (capacity units, terminator included), cut at the end.
static void AppendReportText(WCHAR* out, int capacity, const WCHAR* text)
{
    size_t used = wcslen(out);
    if ((int)used >= capacity - 1) return;
    wcsncat(out, text, (size_t)capacity - 1 - used);
}

void EndInexactTextReport(InexactTextReportFlag show)
{
    int collected = InexactText.collecting;
    InexactText.collecting = 0;
    if (!collected || show != REPORT_INEXACT_TEXT) return;
    Workbook* book = CurrentWorkbook();
    WCHAR list[1024] = L"";
    if (InexactText.cellCount > 0) {
        WCHAR places[400] = L"";
        int listed = InexactText.cellCount < LISTED_CELLS ? InexactText.cellCount : LISTED_CELLS;
        for (int i = 0; i < listed; i++) {
            const TextPlace* cell = &InexactText.cells[i];
            WCHAR address[16];
            if (i > 0) AppendReportText(places, 400, L", ");
            if (book && cell->sheet >= 0 && cell->sheet < book->sheetCount) {
                AppendReportText(places, 400, book->sheets[cell->sheet]->name);
                AppendReportText(places, 400, L"!");
            }
            AppendReportText(places, 400, FormatCellAddress(cell->row, cell->column, ROW_RELATIVE, COLUMN_RELATIVE,
                                                            address));
        }
        if (InexactText.cellCount > listed) {
            AppendReportText(places, 400, L", ");
            AppendReportText(places, 400, LoadUiString(IDS_INEXACT_MORE_CELLS));
        }
        AppendReportText(list, 1024, LoadUiString(IDS_INEXACT_CELLS));
        AppendReportText(list, 1024, places);
    }
    WCHAR names[400] = L"";
    for (int i = 0; book && i < book->sheetCount && i < SHEET_SLOTS; i++) {
        if (!InexactText.sheetNames[i]) continue;
        if (names[0]) AppendReportText(names, 400, L", ");
        AppendReportText(names, 400, book->sheets[i]->name);
    }
    if (names[0]) {
        if (list[0]) AppendReportText(list, 1024, L"\n");
        AppendReportText(list, 1024, LoadUiString(IDS_INEXACT_SHEET_NAMES));
        AppendReportText(list, 1024, names);
    }
    if (InexactText.otherCount > 0) {
        if (list[0]) AppendReportText(list, 1024, L"\n");
        AppendReportText(list, 1024, LoadUiString(IDS_INEXACT_OTHER_TEXTS));
    }
    if (list[0]) ShowMessageArg(IDS_INEXACT_TEXT, MB_OK, list);
}
