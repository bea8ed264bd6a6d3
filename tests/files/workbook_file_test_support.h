// Workbook files written and read back, streams made record by record, and
// the fixtures made by other spreadsheet programs, for the workbook-file tests.
#pragma once

#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "files/workbook_file.h"
#include "files/files.h"
#include "tests/common/allocation_failures.h"
#include "tests/common/file_support.h"
#include "tests/common/test_support.h"
#include "tests/files/compound_test_support.h"

#ifndef CELLVANE_SHARED_FIXTURES
#error "CELLVANE_SHARED_FIXTURES must name the folder of the fixtures made by other programs"
#endif

// One record of a workbook stream as the file holds it.
struct StreamRecord {
    uint16_t id;
    uint32_t offset;                // stream offset of the header
    std::vector<uint8_t> body;
};

inline void AppendU16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back((uint8_t)value);
    bytes.push_back((uint8_t)(value >> 8));
}

inline void AppendU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    AppendU16(bytes, (uint16_t)value);
    AppendU16(bytes, (uint16_t)(value >> 16));
}

// Appends a record: id, the body's length (or `length` when given) and the body.
inline void AppendRecord(std::vector<uint8_t>& stream, uint16_t id, const std::vector<uint8_t>& body,
                         int length = -1)
{
    AppendU16(stream, id);
    AppendU16(stream, (uint16_t)(length >= 0 ? length : (int)body.size()));
    stream.insert(stream.end(), body.begin(), body.end());
}

// A BIFF8 or BIFF5 BOF body of the substream type.
inline std::vector<uint8_t> BofBody(int version, int type)
{
    std::vector<uint8_t> body;
    AppendU16(body, version == FORMULA_BIFF8 ? 0x0600 : 0x0500);
    AppendU16(body, (uint16_t)type);
    AppendU16(body, 0x0DBB);
    AppendU16(body, 0x07CC);
    if (version == FORMULA_BIFF8) {
        AppendU32(body, 0);
        AppendU32(body, 6);
    }
    return body;
}

// Makes the file a container whose workbook stream holds exactly `stream`.
inline void WriteStreamFile(TempFile& file, int version, const std::vector<uint8_t>& stream)
{
    file.Truncate(0);
    WriteCompoundHeader(file.handle, version);
    BeginCompoundStream();
    if (!stream.empty()) WriteStreamBytes(stream.data(), (uint32_t)stream.size());
    ASSERT_EQ(1, FinishCompoundStream());
}

// The workbook stream of the container in the file, whole.
inline std::vector<uint8_t> ReadWorkbookStream(HANDLE file)
{
    memset(&CompoundReader.fatCache, 0, sizeof CompoundReader.fatCache);
    if (!OpenWorkbookStream(file)) return {};
    return ReadRestOfStream(4096);
}

// The records of a stream, up to where a header or body is cut off.
inline std::vector<StreamRecord> SplitRecords(const std::vector<uint8_t>& stream)
{
    std::vector<StreamRecord> records;
    for (size_t at = 0; at + 4 <= stream.size();) {
        uint16_t id = (uint16_t)(stream[at] | stream[at + 1] << 8);
        uint16_t length = (uint16_t)(stream[at + 2] | stream[at + 3] << 8);
        if (at + 4 + length > stream.size()) break;
        records.push_back({id, (uint32_t)at, std::vector<uint8_t>(stream.begin() + at + 4,
                                                                  stream.begin() + at + 4 + length)});
        at += 4 + length;
    }
    return records;
}

// The records with the id, in stream order.
inline std::vector<StreamRecord> RecordsWithId(const std::vector<StreamRecord>& records, uint16_t id)
{
    std::vector<StreamRecord> found;
    for (const StreamRecord& record : records) {
        if (record.id == id) found.push_back(record);
    }
    return found;
}

// The workbook stream with the records inserted before the EOF of its first sheet.
inline std::vector<uint8_t> WithSheetRecords(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& extra)
{
    std::vector<StreamRecord> records = SplitRecords(stream);
    uint32_t at = 0;
    int eofs = 0;
    for (const StreamRecord& record : records) {
        if (record.id == BIFF_EOF && ++eofs == 2) at = record.offset;
    }
    std::vector<uint8_t> out(stream.begin(), stream.begin() + at);
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), stream.begin() + at, stream.end());
    return out;
}

inline uint16_t BodyU16(const std::vector<uint8_t>& body, size_t at)
{
    return (uint16_t)(body[at] | body[at + 1] << 8);
}

// Opens the workbook stream of the container in the file and reads its
// globals (the BOF first) as the workbook reader does, leaving what they hold
// in LoaderScratch: ReadGlobalsSubstream's result, -1 when there is no stream.
inline int ReadGlobalsOfFile(HANDLE file, int version)
{
    memset(&CompoundReader.fatCache, 0, sizeof CompoundReader.fatCache);
    memset(&BiffRecord, 0, sizeof BiffRecord);
    if (!OpenWorkbookStream(file) || ReadBiffRecord() != BIFF_RECORD_READ) return -1;
    return ReadGlobalsSubstream(version);
}

// Spelling that the formula language allows both ways: the apostrophes
// around sheet names (the sidecars write "'It's'" where formulas double the
// inner one), outside string constants.
inline std::wstring CanonicalFormula(const std::wstring& text)
{
    std::wstring out;
    int inString = 0;
    for (WCHAR c : text) {
        if (c == L'"') inString = !inString;
        if (c != L'\'' || inString) out.push_back(c);
    }
    return out;
}

// A range of one cell ("A1:A1") written as that cell, which means the same.
inline std::wstring OneCellRangesAsCells(const std::wstring& text)
{
    static const std::wregex oneCell(L"(\\$?[A-Z]{1,3}\\$?[0-9]+):\\1(?![0-9])");
    return std::regex_replace(text, oneCell, L"$1");
}

// The path of a workbook of the hostile fixtures; empty when the folder is absent.
inline std::string HostileWorkbookPath(const char* name)
{
    std::string folder = CELLVANE_SHARED_FIXTURES "/hostile/xls";
    if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return "";
    return folder + "/" + name;
}

// The workbook stream with the records inserted before the EOF of its globals.
inline std::vector<uint8_t> WithGlobalsRecords(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& extra)
{
    uint32_t at = 0;
    for (const StreamRecord& record : SplitRecords(stream)) {
        if (record.id == BIFF_EOF) {
            at = record.offset;
            break;
        }
    }
    std::vector<uint8_t> out(stream.begin(), stream.begin() + at);
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), stream.begin() + at, stream.end());
    return out;
}

// Adds a bold font of the face, height and style (colour 10, underlined,
// character set 129); its index.
inline int AddFont(const wchar_t* face, int height, uint16_t style)
{
    Workbook* book = CurrentWorkbook();
    FontRecord* grown = book->fonts;
    EXPECT_TRUE(ReallocOrComplain(&grown, (size_t)(book->fontCount + 1) * sizeof(FontRecord)));
    book->fonts = grown;
    FontRecord* font = &book->fonts[book->fontCount];
    memset(font, 0, sizeof *font);
    wcscpy(font->face, face);
    font->height = (uint16_t)height;
    font->style = style;
    font->weight = 700;
    font->colour = 10;
    font->underline = 1;
    font->charSet = 129;
    font->pitchAndFamily = 0x22;
    return book->fontCount++;
}

// Appends a copy of the cell format; its index.
inline int AddXf(const XfRecord& xf)
{
    Workbook* book = CurrentWorkbook();
    XfRecord* grown = book->xfs;
    EXPECT_TRUE(ReallocOrComplain(&grown, (size_t)(book->xfCount + 1) * sizeof(XfRecord)));
    book->xfs = grown;
    book->xfs[book->xfCount] = xf;
    return book->xfCount++;
}

// Appends a defined name of the scope (0 workbook, else sheet index + 1).
inline void AddDefinedName(const wchar_t* name, const wchar_t* definition, int scope)
{
    Workbook* book = CurrentWorkbook();
    DefinedName* grown = book->names;
    ASSERT_TRUE(ReallocOrComplain(&grown, (size_t)(book->nameCount + 1) * sizeof(DefinedName)));
    book->names = grown;
    DefinedName* entry = &book->names[book->nameCount++];
    memset(entry, 0, sizeof *entry);
    ASSERT_TRUE(DupString(&entry->name, name));
    ASSERT_TRUE(DupString(&entry->definition, definition));
    entry->scope = (uint16_t)scope;
}

// Tests that save the current workbook and read it back into a second one.
class WorkbookFileTest : public ModelTest {
protected:
    TempFile file;

    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Saved.xls"));
    }
    void TearDown() override
    {
        FreeLoaderScratch();
        ExternSheetRanges.count = 0;
        ModelTest::TearDown();
    }
    // Saves workbook 0 in the version and reads the file into a new workbook,
    // which is current afterwards: ReadXlsWorkbook's result.
    int SaveAndReload(int version)
    {
        OpenWorkbooks.current = 0;
        CurrentWorkbook()->biffVersion = (uint8_t)version;
        file.Truncate(0);
        if (!WriteXlsWorkbook(file.handle)) return -1;
        if (!CreateWorkbook(L"C:\\tests\\Loaded.xls")) return -1;
        return ReadXlsWorkbook(file.handle);
    }
    // Reads the bytes as a file into a new workbook: ReadXlsWorkbook's result.
    int LoadBytes(const std::vector<uint8_t>& bytes)
    {
        file.Replace(bytes);
        if (!CreateWorkbook(L"C:\\tests\\Loaded.xls")) return -1;
        return ReadXlsWorkbook(file.handle);
    }
    // Reads a container holding `stream` into a new workbook.
    int LoadStream(int version, const std::vector<uint8_t>& stream)
    {
        WriteStreamFile(file, version, stream);
        if (!CreateWorkbook(L"C:\\tests\\Loaded.xls")) return -1;
        return ReadXlsWorkbook(file.handle);
    }
    // Reads the file into a new workbook with its first, second, ...
    // allocation failing until a read meets no failure (RunEachAllocationFailing);
    // `check` gets ReadXlsWorkbook's result. A refused read must have shown the
    // box. After a failed run the workbooks opened since the read began, which
    // own all that it kept, are closed and the heap holds what it held before.
    // Returns the number of failed runs.
    int LoadEachAllocationFailing(const std::function<void(AllocationFailureRun&, int result)>& check, int limit)
    {
        long before = 0;
        int books = 0, result = 0;
        return RunEachAllocationFailing({
            .prepare =
                [&] {
                    before = CountLiveBlocks();
                    books = OpenWorkbooks.count;
                    ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Loaded.xls"));
                },
            .act = [&] { result = ReadXlsWorkbook(file.handle); },
            .check =
                [&](AllocationFailureRun& run) {
                    if (!result) {
                        EXPECT_TRUE(run.failed) << "a refused read shows the out-of-memory box";
                    }
                    check(run, result);
                    if (!run.failed) return;
                    while (OpenWorkbooks.count > books) {
                        OpenWorkbooks.current = OpenWorkbooks.count - 1;
                        FreeWorkbook();
                        OpenWorkbooks.count--;
                    }
                    OpenWorkbooks.current = 0;
                    run.expectedHeld = before;
                },
            .limit = limit,
        });
    }
    // Frees every workbook and opens a new one to be saved, for the next row.
    void StartOver()
    {
        FreeLoaderScratch();
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Saved.xls"));
    }
    Workbook* Saved() { return &OpenWorkbooks.books[0]; }
    Workbook* Loaded() { return &OpenWorkbooks.books[OpenWorkbooks.count - 1]; }
};
