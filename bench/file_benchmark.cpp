// How fast workbook files load and save when they hold many of one kind of
// record, and how much the model holds at most while they load: one line per
// workload with its size, time, rate and the model's peak bytes.
//   file_benchmark.exe [HOSTILE]   HOSTILE: the folder of the hostile workbook
//                                  fixtures; its files are timed too
// The files are made here: defined names, fonts (of known faces or each of
// its own), formats and cell formats by the thousand, Pocket Excel formats and
// cell formats, and sheets of blank cells of the default format or another
// (MULBLANK rows over the whole sheet, single BLANK records, Pocket Excel
// blanks).
#include "bench/bench_timing.h"
#include "files/files.h"
#include "files/workbook_file.h"
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

static void Report(const char* what, double units, const char* unit, double seconds, uint64_t fileBytes)
{
    printf("%-44s %9.0f %-7s %8.3f s %11.0f %s/s  file %7.1f MB  model peak %7.1f MB\n", what, units, unit, seconds,
           seconds > 0 ? units / seconds : 0.0, unit, fileBytes / 1048576.0, CountPeakBytes() / 1048576.0);
    fflush(stdout);
}

// A scratch file beside the program, removed by the destructor.
struct ScratchFile {
    WCHAR path[MAX_PATH];
    HANDLE handle;
    ScratchFile()
    {
        WCHAR folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        GetTempFileNameW(folder, L"cvb", 0, path);
        handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    }
    ~ScratchFile()
    {
        CloseHandle(handle);
        DeleteFileW(path);
    }
    void Empty()
    {
        SetFilePointer(handle, 0, NULL, FILE_BEGIN);
        SetEndOfFile(handle);
    }
    uint64_t Size() { return GetFileSize(handle, NULL); }
};

// Frees every workbook and opens one new empty one.
static void StartOver()
{
    while (OpenWorkbooks.count > 0) {
        OpenWorkbooks.current = OpenWorkbooks.count - 1;
        FreeWorkbook();
        OpenWorkbooks.count--;
    }
    OpenWorkbooks.current = 0;
    CreateWorkbook(L"C:\\bench\\Saved.xls");
}

typedef int (*FileReader)(HANDLE file);
typedef int (*FileWriter)(HANDLE file);

// Saves the current workbook into the file; the seconds taken (negative on failure).
static double TimeSave(ScratchFile& file, FileWriter write)
{
    file.Empty();
    double start = Seconds();
    int written = write(file.handle);
    double seconds = Seconds() - start;
    return written ? seconds : -seconds;
}

// Reads the file into a new workbook, computing every cell as showing the
// sheet would, with the peak counted from the start of the read; the seconds.
static double TimeLoad(ScratchFile& file, FileReader read)
{
    StartOver();
    ResetPeakBytes();
    double start = Seconds();
    int loaded = read(file.handle);
    for (int s = 0; loaded && s < CurrentWorkbook()->sheetCount; s++) {
        GridBody* grid = SheetGrid(s);
        for (int i = 0; grid && i < grid->cells.count; i++) {
            Cell* cell = (Cell*)grid->cells.items[i];
            if (cell->state == CS_DIRTY) EvaluateCell(s, cell);
        }
    }
    double seconds = Seconds() - start;
    return loaded ? seconds : -seconds;
}

static void AppendU16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back((uint8_t)value);
    bytes.push_back((uint8_t)(value >> 8));
}

static void AppendRecord(std::vector<uint8_t>& stream, uint16_t id, const std::vector<uint8_t>& body)
{
    AppendU16(stream, id);
    AppendU16(stream, (uint16_t)body.size());
    stream.insert(stream.end(), body.begin(), body.end());
}

static std::vector<uint8_t> Bof(uint16_t type)
{
    std::vector<uint8_t> body;
    for (uint16_t word : {(uint16_t)0x0600, type, (uint16_t)0x0DBB, (uint16_t)0x07CC, (uint16_t)0, (uint16_t)0,
                          (uint16_t)6, (uint16_t)0}) {
        AppendU16(body, word);
    }
    return body;
}

// Writes a BIFF8 container whose one worksheet holds the cell records.
static void WriteOneSheetFile(ScratchFile& file, const std::vector<uint8_t>& cells)
{
    std::vector<uint8_t> stream;
    AppendRecord(stream, BIFF_BOF, Bof(SUBSTREAM_GLOBALS));
    AppendRecord(stream, BIFF_BOUNDSHEET, {0, 0, 0, 0, 0, 0, 1, 0, 'S'});
    AppendRecord(stream, BIFF_EOF, {});
    AppendRecord(stream, BIFF_BOF, Bof(SUBSTREAM_WORKSHEET));
    stream.insert(stream.end(), cells.begin(), cells.end());
    AppendRecord(stream, BIFF_EOF, {});
    file.Empty();
    WriteCompoundHeader(file.handle, FORMULA_BIFF8);
    BeginCompoundStream();
    WriteStreamBytes(stream.data(), (uint32_t)stream.size());
    FinishCompoundStream();
}

// Defined names, each referring to a cell of its own: saved, then loaded.
static void DefinedNames(int count)
{
    StartOver();
    Workbook* book = CurrentWorkbook();
    AllocZeroed(&book->names, (size_t)count * sizeof(DefinedName));
    for (int i = 0; i < count; i++) {
        WCHAR text[64];
        swprintf(text, 64, L"Name%d", i);
        DupString(&book->names[i].name, text);
        swprintf(text, 64, L"=Sheet1!$A$%d", i % 65536 + 1);
        DupString(&book->names[i].definition, text);
    }
    book->nameCount = count;
    ScratchFile file;
    ResetPeakBytes();
    double saved = TimeSave(file, WriteXlsWorkbook);
    char what[64];
    snprintf(what, sizeof what, "save %d defined names", count);
    Report(what, count, "names", saved, file.Size());
    double loaded = TimeLoad(file, ReadXlsWorkbook);
    snprintf(what, sizeof what, "load %d defined names", count);
    Report(what, count, "names", loaded, file.Size());
}

// Fonts, number formats and cell formats, each cell format naming a font and
// a format of its own: saved as .xls, then loaded. The fonts differ in height,
// or (faces) each has a face of its own that the system does not know.
static void FormattingRecords(int count, int faces)
{
    StartOver();
    Workbook* book = CurrentWorkbook();
    FontRecord font = book->fonts[0];
    XfRecord xf = book->xfs[0];
    ReallocOrComplain(&book->fonts, (size_t)count * sizeof(FontRecord));
    ReallocOrComplain(&book->xfs, (size_t)count * sizeof(XfRecord));
    for (int i = book->fontCount; i < count; i++) {
        book->fonts[i] = font;
        book->fonts[i].height = (uint16_t)(200 + i % 200);
        if (faces) swprintf(book->fonts[i].face, 32, L"Unknown face %d", i);
    }
    book->fontCount = count;
    for (int i = book->xfCount; i < count; i++) {
        WCHAR code[32];
        swprintf(code, 32, L"0.00\"x%d\"", i);
        book->xfs[i] = xf;
        book->xfs[i].font = (uint16_t)i;
        book->xfs[i].numberFormat = (uint16_t)FindOrAddNumberFormat(code);
    }
    book->xfCount = count;
    ScratchFile file;
    ResetPeakBytes();
    double saved = TimeSave(file, WriteXlsWorkbook);
    char what[64];
    snprintf(what, sizeof what, "save %d FONT, FORMAT and XF%s", count, faces ? ", faces" : "");
    Report(what, count, "records", saved, file.Size());
    double loaded = TimeLoad(file, ReadXlsWorkbook);
    snprintf(what, sizeof what, "load %d FONT, FORMAT and XF%s", count, faces ? ", faces" : "");
    Report(what, count, "records", loaded, file.Size());
}

// Number formats and cell formats that use them, with one cell each, as a
// Pocket Excel file: saved, then loaded.
static void PocketFormats(int count)
{
    StartOver();
    Workbook* book = CurrentWorkbook();
    // A cell format: those of styles all go out as the file's XF 0.
    XfRecord xf = book->xfs[DEFAULT_COLUMN_XF];
    ReallocOrComplain(&book->xfs, (size_t)count * sizeof(XfRecord));
    for (int i = book->xfCount; i < count; i++) {
        WCHAR code[32];
        swprintf(code, 32, L"0.0\"p%d\"", i);
        book->xfs[i] = xf;
        book->xfs[i].numberFormat = (uint16_t)FindOrAddNumberFormat(code);
    }
    book->xfCount = count;
    for (int i = 0; i < count; i++) {
        WCHAR* text;
        DupString(&text, L"1");
        SetCellText(0, i % 65536, i / 65536, text, (uint16_t)i, CELL_KEEP_DEPENDENTS, CELL_NO_AUTOFIT);
    }
    book->fileKind = 1;
    ScratchFile file;
    ResetPeakBytes();
    double saved = TimeSave(file, WritePxlWorkbook);
    char what[64];
    snprintf(what, sizeof what, "save Pocket Excel, %d FORMAT and XF", count);
    Report(what, count, "records", saved, file.Size());
    double loaded = TimeLoad(file, ReadPxlWorkbook);
    snprintf(what, sizeof what, "load Pocket Excel, %d FORMAT and XF", count);
    Report(what, count, "records", loaded, file.Size());
    printf("  (loaded %d number formats, %d cell formats)\n", CurrentWorkbook()->formatCount,
           CurrentWorkbook()->xfCount);
}

// Blank cells of the cell format xf (the default one costs nothing), in
// MULBLANK rows of 256 columns over `rows` rows, or in single BLANK records.
static void BlankCells(int rows, int multiple, uint16_t xf)
{
    std::vector<uint8_t> cells;
    for (int row = 0; row < rows; row++) {
        if (multiple) {
            std::vector<uint8_t> body;
            AppendU16(body, (uint16_t)row);
            AppendU16(body, 0);
            for (int column = 0; column < 256; column++) AppendU16(body, xf);
            AppendU16(body, 255);
            AppendRecord(cells, BIFF_MULBLANK, body);
            continue;
        }
        for (int column = 0; column < 16; column++) {
            std::vector<uint8_t> body;
            AppendU16(body, (uint16_t)row);
            AppendU16(body, (uint16_t)column);
            AppendU16(body, xf);
            AppendRecord(cells, BIFF_BLANK, body);
        }
    }
    ScratchFile file;
    WriteOneSheetFile(file, cells);
    double loaded = TimeLoad(file, ReadXlsWorkbook);
    char what[64];
    snprintf(what, sizeof what, multiple ? "load MULBLANK, %d rows of 256%s" : "load BLANK, %d rows of 16%s", rows,
             xf == DEFAULT_COLUMN_XF ? "" : ", formatted");
    Report(what, (double)rows * (multiple ? 256 : 16), "cells", loaded, file.Size());
}

// A Pocket Excel file of blank cells of the default cell format: a workbook of
// that many blank cells is saved and loaded.
static void PocketBlankCells(int count)
{
    StartOver();
    Workbook* book = CurrentWorkbook();
    XfRecord xf = book->xfs[DEFAULT_COLUMN_XF];
    xf.fillPattern = 1;
    uint16_t filled = (uint16_t)book->xfCount;
    ReallocOrComplain(&book->xfs, (size_t)(book->xfCount + 1) * sizeof(XfRecord));
    book->xfs[book->xfCount++] = xf;
    // Saved as formatted blanks, the file then holds its default cell format.
    for (int i = 0; i < count; i++) SetCellText(0, i / 256, i % 256, NULL, filled, CELL_KEEP_DEPENDENTS, CELL_NO_AUTOFIT);
    book->fileKind = 1;
    ScratchFile file;
    TimeSave(file, WritePxlWorkbook);
    double loaded = TimeLoad(file, ReadPxlWorkbook);
    char what[64];
    snprintf(what, sizeof what, "load Pocket Excel, %d blank cells", count);
    Report(what, count, "cells", loaded, file.Size());
}

// Each workbook of the hostile fixtures: loaded (with every cell computed),
// then saved as .xls.
static void HostileFixtures(const char* folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(folder) + "\\*.xls").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        printf("no hostile fixtures in %s\n", folder);
        return;
    }
    do {
        ScratchFile file;
        std::string path = std::string(folder) + "\\" + found.cFileName;
        HANDLE source = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        std::vector<uint8_t> bytes(GetFileSize(source, NULL));
        DWORD read = 0;
        ReadFile(source, bytes.data(), (DWORD)bytes.size(), &read, NULL);
        CloseHandle(source);
        DWORD written = 0;
        WriteFile(file.handle, bytes.data(), read, &written, NULL);
        char what[96];
        double loaded = TimeLoad(file, ReadXlsWorkbook);
        snprintf(what, sizeof what, "load %s%s", found.cFileName, loaded < 0 ? " (refused)" : "");
        Report(what, 1, "files", loaded < 0 ? -loaded : loaded, file.Size());
        if (loaded < 0) continue;
        ScratchFile copy;
        ResetPeakBytes();
        double saved = TimeSave(copy, WriteXlsWorkbook);
        snprintf(what, sizeof what, "save %s%s", found.cFileName, saved < 0 ? " (refused)" : "");
        Report(what, 1, "files", saved < 0 ? -saved : saved, copy.Size());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// The boxes the model shows are counted, not shown.
static int CountBox(const WCHAR* text, const WCHAR* caption, UINT type)
{
    (void)caption, (void)type;
    char narrow[256];
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof narrow, NULL, NULL);
    printf("  (box: %s)\n", narrow);
    return IDOK;
}

int main(int argc, char** argv)
{
    ReadLocaleSettings();
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
    InstallCompilerServices(&TokenCompilerServices);
    MessageBoxHook = CountBox;
    DefinedNames(20000);
    DefinedNames(50000);
    FormattingRecords(50000, 0);
    FormattingRecords(50000, 1);
    PocketFormats(50000);
    BlankCells(65536, 1, DEFAULT_COLUMN_XF);
    BlankCells(65536, 0, DEFAULT_COLUMN_XF);
    BlankCells(65536, 1, DEFAULT_COLUMN_XF + 1);
    BlankCells(65536, 0, DEFAULT_COLUMN_XF + 1);
    PocketBlankCells(1000000);
    if (argc == 2) HostileFixtures(argv[1]);
    return 0;
}
