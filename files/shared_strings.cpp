// The shared-string table of BIFF8 files: ReadSharedStrings reads the SST and
// its CONTINUE records into LoaderScratch; CollectSharedStrings and
// WriteSharedStrings build WriterStrings from the text cells and write SST and
// EXTSST. WriterStrings keeps each distinct text once, in first-use order,
// with a hash index beside it for the lookups.
#include "files/workbook_file.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/values.h"

#include <stdint.h>
#include <string.h>
#include <wchar.h>

WriterStringTable WriterStrings;

enum {
    SST_STRING_MINIMUM = 3,     // bytes of the smallest string: count and flags
    SST_MAX_CHARACTERS = 65535, // the count field's limit
    EXTSST_BUCKET_LIMIT = 1027, // buckets that fit one EXTSST record
    WRITER_STRING_STEP = 256,
};

// Open-addressed index of WriterStrings: slot holds string index + 1, 0 = empty.
static struct {
    int32_t capacity;       // a power of two, at least twice the strings
    int32_t* slots;         // owned
} WriterStringIndex;

// Reads the characters of one string (the header read) into text: the count
// read; fewer when the record and its CONTINUE records end first.
static int ReadSharedStringCharacters(WCHAR* text, int count, int wide)
{
    int got = 0;
    while (got < count) {
        int left = RecordBytesLeft();
        if (left == 0) {
            if (!ReadNextContinue()) break;
            // A CONTINUE inside a string starts with the string's new flags.
            if (RecordBytesLeft() > 0) wide = ReadRecordU8() & 1;
            continue;
        }
        const uint8_t* at = BiffRecord.body + BiffRecord.position;
        if (!wide) {
            int n = count - got < left ? count - got : left;
            for (int i = 0; i < n; i++) text[got + i] = at[i];
            got += n;
            ReadRecordBytes(NULL, (uint32_t)n);
        } else if (left >= 2) {
            int n = count - got < left / 2 ? count - got : left / 2;
            for (int i = 0; i < n; i++) text[got + i] = (WCHAR)(at[2 * i] | at[2 * i + 1] << 8);
            got += n;
            ReadRecordBytes(NULL, (uint32_t)(2 * n));
        } else {
            // A 16-bit character split by the record's end is joined with the next part.
            uint8_t unit[2];
            if (!ReadContinuedBytes(unit, 2)) break;
            text[got++] = (WCHAR)(unit[0] | unit[1] << 8);
        }
    }
    text[got] = 0;
    return got;
}

int ReadSharedStrings()
{
    // A second table replaces the first: the cells read after it index it alone.
    for (int i = 0; i < LoaderScratch.stringCount; i++) FreeAndNull(&LoaderScratch.strings[i]);
    FreeAndNull(&LoaderScratch.strings);
    LoaderScratch.stringCount = 0;
    if (RecordBytesLeft() < 8) return 1;
    ReadRecordU32();
    uint32_t unique = ReadRecordU32();
    // Every string takes at least three bytes of what is left of the stream,
    // which bounds the count a damaged file can ask for.
    uint64_t bytesLeft = (uint64_t)RecordBytesLeft() + (CompoundReader.size - CompoundReader.position);
    uint64_t bound = bytesLeft / SST_STRING_MINIMUM;
    uint64_t count = unique < bound ? unique : bound;
    if (count == 0) return 1;
    if (count * sizeof(WCHAR*) > SIZE_MAX / 2) {
        ShowOutOfMemory();
        return 0;
    }
    if (!AllocZeroed(&LoaderScratch.strings, (size_t)count * sizeof(WCHAR*))) return 0;
    LoaderScratch.stringCount = (int32_t)count;
    for (int32_t k = 0; k < LoaderScratch.stringCount; k++) {
        uint8_t header[3];
        if (!ReadContinuedBytes(header, 3)) break;
        int characters = header[0] | header[1] << 8;
        int flags = header[2];
        uint8_t sizes[6] = {0};
        uint32_t runs = 0, extension = 0;
        if (flags & 0x08) {
            if (!ReadContinuedBytes(sizes, 2)) break;
            runs = (uint32_t)(sizes[0] | sizes[1] << 8);
        }
        if (flags & 0x04) {
            if (!ReadContinuedBytes(sizes + 2, 4)) break;
            extension = (uint32_t)sizes[2] | (uint32_t)sizes[3] << 8 | (uint32_t)sizes[4] << 16 |
                        (uint32_t)sizes[5] << 24;
        }
        WCHAR* text;
        if (!AllocOrComplain(&text, (size_t)(characters + 1) * sizeof(WCHAR))) return 0;
        LoaderScratch.strings[k] = text;
        if (ReadSharedStringCharacters(text, characters, flags & 1) < characters) break;
        // Rich-text runs and phonetic data are not kept.
        if (!SkipContinuedBytes(4 * runs) || !SkipContinuedBytes(extension)) break;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

void FreeWriterStrings()
{
    for (int i = 0; i < WriterStrings.count; i++) FreeAndNull(&WriterStrings.strings[i]);
    FreeAndNull(&WriterStrings.strings);
    FreeAndNull(&WriterStringIndex.slots);
    WriterStringIndex.capacity = 0;
    memset(&WriterStrings, 0, sizeof WriterStrings);
}

static uint32_t HashText(const WCHAR* text)
{
    uint32_t hash = 2166136261u;
    for (; *text; text++) hash = (hash ^ *text) * 16777619u;
    return hash;
}

// The slot of text in the index: the slot holding it, or the empty slot where it goes.
static int32_t* FindWriterStringSlot(const WCHAR* text)
{
    uint32_t mask = (uint32_t)WriterStringIndex.capacity - 1;
    for (uint32_t i = HashText(text) & mask;; i = (i + 1) & mask) {
        int32_t* slot = &WriterStringIndex.slots[i];
        if (*slot == 0 || wcscmp(WriterStrings.strings[*slot - 1], text) == 0) return slot;
    }
}

// Doubles the index and files every string again: 1; 0 after the box.
static int GrowWriterStringIndex()
{
    int32_t capacity = WriterStringIndex.capacity ? 2 * WriterStringIndex.capacity : 1024;
    int32_t* slots;
    if (!AllocZeroed(&slots, (size_t)capacity * sizeof(int32_t))) return 0;
    FreeAndNull(&WriterStringIndex.slots);
    WriterStringIndex.slots = slots;
    WriterStringIndex.capacity = capacity;
    for (int i = 0; i < WriterStrings.count; i++) *FindWriterStringSlot(WriterStrings.strings[i]) = i + 1;
    return 1;
}

// Counts one reference to text and files it when it is new: 1; 0 after the box.
static int AddWriterString(const WCHAR* text)
{
    if (2 * (WriterStrings.count + 1) > WriterStringIndex.capacity && !GrowWriterStringIndex()) return 0;
    WriterStrings.references++;
    int32_t* slot = FindWriterStringSlot(text);
    if (*slot) return 1;
    if (WriterStrings.count == WriterStrings.capacity) {
        WCHAR** grown = WriterStrings.strings;
        if (!ReallocOrComplain(&grown, (size_t)(WriterStrings.capacity + WRITER_STRING_STEP) * sizeof(WCHAR*))) {
            return 0;
        }
        WriterStrings.strings = grown;
        WriterStrings.capacity += WRITER_STRING_STEP;
    }
    if (!DupString(&WriterStrings.strings[WriterStrings.count], text)) return 0;
    WriterStrings.count++;
    *slot = WriterStrings.count;
    return 1;
}

int CollectSharedStrings()
{
    Workbook* book = CurrentWorkbook();
    for (int s = 0; s < book->sheetCount; s++) {
        const Sheet* sheet = book->sheets[s];
        if (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO) continue;
        for (int i = 0; i < sheet->grid.cells.count; i++) {
            const Cell* cell = (const Cell*)sheet->grid.cells.items[i];
            if (!cell->inputText) continue;
            // The texts the cell writer looks up, as it decides them.
            WrittenCell written;
            ClassifyWrittenCell(s, cell, &written);
            if (written.kind == INPUT_TEXT && !AddWriterString(written.text)) return 0;
        }
    }
    return 1;
}

void WriteSharedStrings()
{
    static ContinuedRecordBuffer record;
    static uint8_t extsst[BIFF_MAX_RECORD];
    int count = WriterStrings.count;
    int bucket = (count + EXTSST_BUCKET_LIMIT - 1) / EXTSST_BUCKET_LIMIT;
    if (bucket < 8) bucket = 8;
    int extsstLength = 2;
    extsst[0] = (uint8_t)bucket;
    extsst[1] = (uint8_t)(bucket >> 8);

    StartRecord(&record, BIFF_SST);
    AppendRecordU32(&record, WriterStrings.references);
    AppendRecordU32(&record, (uint32_t)count);
    for (int k = 0; k < count; k++) {
        const WCHAR* text = WriterStrings.strings[k];
        int wide = HasWideChars(text);
        int unit = wide ? 2 : 1;
        size_t length = wcslen(text);
        int characters = length > SST_MAX_CHARACTERS ? SST_MAX_CHARACTERS : (int)length;
        if (BIFF_MAX_RECORD - record.length < SST_STRING_MINIMUM + unit) {
            EndRecord(&record);
            StartRecord(&record, BIFF_CONTINUE);
        }
        if (k % bucket == 0) {
            uint32_t offset = record.streamOffset + 4 + record.length;
            uint16_t inRecord = (uint16_t)(record.length + 4);
            uint8_t* entry = extsst + extsstLength;
            for (int b = 0; b < 4; b++) entry[b] = (uint8_t)(offset >> (8 * b));
            entry[4] = (uint8_t)inRecord;
            entry[5] = (uint8_t)(inRecord >> 8);
            entry[6] = entry[7] = 0;
            extsstLength += 8;
        }
        AppendRecordU16(&record, (uint16_t)characters);
        AppendRecordU8(&record, (uint8_t)wide);
        for (int done = 0; done < characters;) {
            int room = (BIFF_MAX_RECORD - record.length) / unit;
            if (room == 0) {
                EndRecord(&record);
                StartRecord(&record, BIFF_CONTINUE);
                AppendRecordU8(&record, (uint8_t)wide);
                continue;
            }
            uint8_t piece[BIFF_MAX_RECORD];
            int n = characters - done < room ? characters - done : room;
            for (int i = 0; i < n; i++) {
                piece[unit * i] = (uint8_t)text[done + i];
                if (wide) piece[2 * i + 1] = (uint8_t)(text[done + i] >> 8);
            }
            AppendToRecord(&record, piece, (uint32_t)(n * unit));
            done += n;
        }
    }
    if (record.length > 0) EndRecord(&record);
    WriteRecordBytes(BIFF_EXTSST, extsst, (uint16_t)extsstLength);
}

int FindWriterString(const WCHAR* text)
{
    if (WriterStringIndex.capacity == 0) return -1;
    int32_t slot = *FindWriterStringSlot(text);
    return slot - 1;
}
