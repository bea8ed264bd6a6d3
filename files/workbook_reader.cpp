// The workbook file reader: ReadXlsWorkbook walks the substreams of the
// workbook stream, hands the globals and each sheet substream to their
// readers and tidies LoaderScratch in every case; it runs no macro (the
// caller that opened the workbook runs its open macro). The n-th sheet
// substream belongs to the n-th BOUNDSHEET; none beyond the sheets the
// globals made is read, and a file with fewer sheet substreams than
// BOUNDSHEETs is refused.
#include "files/workbook_file.h"
#include "files/chart_substream.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"

#include <string.h>
#include <wchar.h>

#include "resources/resource_ids.h"

LoaderScratchRecord LoaderScratch;

// The four BOF ids, by the version code they give.
static const struct {
    uint16_t id;
    int version;            // 0: BIFF5 or BIFF8 by the BOF's version word
} BofIds[] = {
    // id     version
    {0x0009, 2},
    {0x0209, 3},
    {0x0409, 4},
    {0x0809, 0},
};

// The version code of a BOF record id; -1 when the id is no BOF.
static int BofVersionCode(uint16_t id)
{
    for (const auto& row : BofIds) {
        if (row.id == id) return row.version;
    }
    return -1;
}

void FreePictureStore()
{
    for (int i = 0; i < LoaderScratch.pictureCount; i++) FreeAndNull(&LoaderScratch.pictures[i].data);
    FreeAndNull(&LoaderScratch.pictures);
    LoaderScratch.pictureCount = 0;
}

void FreeLoaderScratch()
{
    for (int i = 0; i < LoaderScratch.stringCount; i++) FreeAndNull(&LoaderScratch.strings[i]);
    FreeAndNull(&LoaderScratch.strings);
    FreeAndNull(&LoaderScratch.externSheets);
    for (int i = 0; i < LoaderScratch.externSheetTextCount; i++) FreeAndNull(&LoaderScratch.externSheetTexts[i]);
    FreeAndNull(&LoaderScratch.externSheetTexts);
    FreePictureStore();
    FreeAndNull(&LoaderScratch.objectIds);
    for (int i = 0; i < LoaderScratch.supportingBookCount; i++) FreeAndNull(&LoaderScratch.supportingBooks[i].rest);
    FreeAndNull(&LoaderScratch.supportingBooks);
    FreeFaceCache();
    memset(&LoaderScratch, 0, sizeof LoaderScratch);
    FileExternReferences = {};
}

// Frees the tokens of every defined name.
static void FreeNameTokens()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    for (int i = 0; i < book->nameCount; i++) {
        FreeAndNull(&book->names[i].tokens);
        book->names[i].tokenLength = 0;
        book->names[i].tokenDataLength = 0;
    }
}

int NameFormulasFromTokens(int version)
{
    Workbook* book = CurrentWorkbook();
    for (int i = 0; i < book->nameCount; i++) {
        DefinedName* name = &book->names[i];
        if (name->tokenLength == 0 || !name->tokens) continue;
        const WCHAR* text = FormulaFromTokens(name->tokens, name->tokenLength,
                                              name->tokenLength + name->tokenDataLength, 0, 0, version,
                                              TOKENS_FROM_FILE);
        WCHAR* copy;
        if (!DupString(&copy, text)) return 0;
        FreeAndNull(&name->definition);
        name->definition = copy;
    }
    return 1;
}

// Removes the names "_FilterDatabase" (exact spelling): the writer makes them
// afresh from each sheet's filter.
static void DropFilterDatabaseNames(Workbook* book)
{
    int kept = 0;
    for (int i = 0; i < book->nameCount; i++) {
        if (book->names[i].name && wcscmp(book->names[i].name, L"_FilterDatabase") == 0) {
            FreeDefinedName(&book->names[i]);
            continue;
        }
        book->names[kept++] = book->names[i];
    }
    book->nameCount = kept;
}

// Takes the sheet substream with the BOF just read as sheet `index`: its BOF
// version and kind are set from the BOF, and its records are read into it.
// 1; 0 when the stream ends first; -1 after the out-of-memory box.
static int ReadSheetAt(int index, uint16_t bofVersion, int type)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = book->sheets[index];
    sheet->bofVersion = bofVersion;
    if (sheet->kind != type) {
        WCHAR name[32];
        memcpy(name, sheet->name, sizeof name);
        int visibility = sheet->visibility;
        int active = book->activeSheet;
        book->activeSheet = index;
        InitSheet(type, visibility);
        memcpy(sheet->name, name, sizeof name);
        sheet->bofVersion = bofVersion;
        book->activeSheet = active;
    }
    // The sheet readers fill the active sheet; the load ends with the tab the file names.
    book->activeSheet = index;
    // A chart sheet ends at its first EOF: some writers put a second BOF in it
    // and no second EOF.
    if (type == SUBSTREAM_CHART) return ReadChartSubstream(book->biffVersion, &sheet->chart);
    return ReadSheetSubstream(book->biffVersion);
}

// Reads the BOF just met and its substream: 1 to read on, 0 after the message
// (the load fails), 2 when every sheet has been read.
static int ReadSubstream(int* sheetsRead)
{
    Workbook* book = CurrentWorkbook();
    int code = BofVersionCode(BiffRecord.id);
    if (RecordBytesLeft() < 4) {
        ShowMessage(IDS_WORKBOOK_DAMAGED, MB_OK);
        return 0;
    }
    uint16_t bofVersion = ReadRecordU16();
    uint16_t type = ReadRecordU16();
    if (type == SUBSTREAM_GLOBALS && !LoaderScratch.globalsRead) {
        if (code == 0) code = (bofVersion >> 8) == 5 ? FORMULA_BIFF5 : FORMULA_BIFF8;
        if (code != FORMULA_BIFF5 && code != FORMULA_BIFF8) {
            ShowMessage(IDS_WORKBOOK_VERSION, MB_OK);
            return 0;
        }
        if (RecordBytesLeft() < (code == FORMULA_BIFF8 ? 12 : 4)) {
            ShowMessage(IDS_WORKBOOK_DAMAGED, MB_OK);
            return 0;
        }
        book->fileKind = 2;
        book->biffVersion = (uint8_t)code;
        book->bofVersion = bofVersion;
        book->bofBuild = ReadRecordU16();
        book->bofYear = ReadRecordU16();
        book->fileHistory = code == FORMULA_BIFF8 ? ReadRecordU32() : 0;
        book->lowestVersion = code == FORMULA_BIFF8 ? ReadRecordU32() : 0;
        LoaderScratch.globalsRead = 1;
        if (!ReadGlobalsSubstream(code)) return 0;
    } else if (type == SUBSTREAM_MODULE || type == SUBSTREAM_WORKSHEET || type == SUBSTREAM_MACRO ||
               type == SUBSTREAM_CHART) {
        if (!LoaderScratch.globalsRead || *sheetsRead >= LoaderScratch.sheetCount) {
            ShowMessage(IDS_WORKBOOK_DAMAGED, MB_OK);
            return 0;
        }
        int read = ReadSheetAt((*sheetsRead)++, bofVersion, type);
        if (read == 0) ShowMessage(IDS_WORKBOOK_DAMAGED, MB_OK);
        if (read != 1) return 0;
    }
    // Any other substream's records are passed over one by one by the caller.
    if (LoaderScratch.globalsRead && *sheetsRead == LoaderScratch.sheetCount) return 2;
    return 1;
}

// Tidies the scratch data after a load, successful or not.
static void FinishWorkbookLoad(int success)
{
    Workbook* book = CurrentWorkbook();
    FreeNameTokens();
    DropFilterDatabaseNames(book);
    int activeTab = LoaderScratch.activeTab;
    FreeLoaderScratch();
    if (!success) return;
    book->activeSheet = activeTab < book->sheetCount ? activeTab : 0;
    LayoutMainWindow();
    // The dependents index is built while the user waits for the file anyway,
    // so that the first edit costs what later ones do. Without memory for it
    // (after the box) it is built again when dependents are next marked.
    BuildDependentsIndex();
    RefreshVolatileCells();
    if (ActiveSheet() && ActiveSheet()->kind == SK_WORKSHEET) ShowValidationPrompt();
}

int ReadXlsWorkbook(HANDLE file)
{
    FreeLoaderScratch();
    memset(&BiffRecord, 0, sizeof BiffRecord);
    CompoundReader.fatCache[0].valid = 0;
    CompoundReader.fatCache[1].valid = 0;
    LARGE_INTEGER fileBytes;
    BeginBlankBudget(GetFileSizeEx(file, &fileBytes) ? (uint64_t)fileBytes.QuadPart : 0);
    if (!OpenWorkbookStream(file)) {
        EndBlankBudget();
        ShowMessage(IDS_WORKBOOK_NOT_FOUND, MB_OK);
        return 0;
    }
    int sheetsRead = 0;
    int success = 1;
    for (;;) {
        int result = ReadBiffRecord();
        if (result == BIFF_STREAM_END || (result == BIFF_RECORD_CUT && LoaderScratch.globalsRead)) break;
        if (result == BIFF_RECORD_CUT) {
            ShowMessage(IDS_WORKBOOK_DAMAGED, MB_OK);
            success = 0;
            break;
        }
        if (BofVersionCode(BiffRecord.id) < 0) continue;
        int step = ReadSubstream(&sheetsRead);
        if (step == 0) success = 0;
        if (step != 1) break;
    }
    if (success && !LoaderScratch.globalsRead) {
        ShowMessage(IDS_WORKBOOK_NOT_FOUND, MB_OK);
        success = 0;
    }
    // A sheet-list entry without a substream of its own names a sheet the
    // file does not hold (many such entries make a workbook that no file can
    // take): the file is damaged.
    if (success && sheetsRead < LoaderScratch.sheetCount) {
        ShowMessage(IDS_WORKBOOK_DAMAGED, MB_OK);
        success = 0;
    }
    int64_t blanksLeftOut = EndBlankBudget();
    FinishWorkbookLoad(success);
    if (success && blanksLeftOut > 0) ShowMessage(IDS_BLANK_FORMATS_LEFT_OUT, MB_OK);
    return success;
}
