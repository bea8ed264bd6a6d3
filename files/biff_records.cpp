// The framing of BIFF records: the bounded record cursor that every reader
// reads through (ReadBiffRecord, ReadNextContinue, ReadRecord..., strings) and
// the writer's record routines (StartRecord, AppendToRecord, whole records,
// BOF and EOF, BIFF strings). A read never passes the current part's body.
#include "files/workbook_file.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/byte_order.h"

#include <string.h>
#include <wchar.h>

BiffRecordCursor BiffRecord;

// Reads the next record header, read ahead or from the stream: 1; 0 at the
// end of the stream (*cut = 1 when it ended inside the header).
static int TakeRecordHeader(uint16_t* id, uint16_t* length, int* cut)
{
    *cut = 0;
    if (BiffRecord.pendingHeader) {
        BiffRecord.pendingHeader = 0;
        *id = BiffRecord.nextId;
        *length = BiffRecord.nextLength;
        return 1;
    }
    uint8_t header[4];
    uint32_t got = ReadStreamBytes(header, 4);
    if (got < 4) {
        *cut = got != 0;
        return 0;
    }
    *id = LoadU16(header);
    *length = LoadU16(header + 2);
    return 1;
}

// Loads a body of `length` bytes as the current part: 1; 0 when the stream
// ends first.
static int LoadRecordBody(uint16_t length)
{
    BiffRecord.position = 0;
    BiffRecord.length = 0;
    if (ReadStreamBytes(BiffRecord.body, length) < length) return 0;
    BiffRecord.length = length;
    return 1;
}

int ReadBiffRecord()
{
    for (;;) {
        uint16_t id, length;
        int cut;
        if (!TakeRecordHeader(&id, &length, &cut)) return cut ? BIFF_RECORD_CUT : BIFF_STREAM_END;
        if (length > BIFF_MAX_RECORD) {
            // Too long for any record: passed over by its length.
            CompoundReader.position += length < CompoundReader.size - CompoundReader.position
                                           ? length
                                           : CompoundReader.size - CompoundReader.position;
            continue;
        }
        BiffRecord.id = id;
        BiffRecord.overrun = 0;
        return LoadRecordBody(length) ? BIFF_RECORD_READ : BIFF_RECORD_CUT;
    }
}

int ReadNextContinue()
{
    uint16_t id, length;
    int cut;
    if (!TakeRecordHeader(&id, &length, &cut)) return 0;
    if (id != BIFF_CONTINUE || length > BIFF_MAX_RECORD) {
        BiffRecord.pendingHeader = 1;
        BiffRecord.nextId = id;
        BiffRecord.nextLength = length;
        return 0;
    }
    if (!LoadRecordBody(length)) {
        BiffRecord.overrun = 1;
        return 0;
    }
    return 1;
}

int ReadRecordBytes(void* out, uint32_t count)
{
    if (count > (uint32_t)RecordBytesLeft()) {
        BiffRecord.overrun = 1;
        if (out) memset(out, 0, count);
        BiffRecord.position = BiffRecord.length;
        return 0;
    }
    if (out) memcpy(out, BiffRecord.body + BiffRecord.position, count);
    BiffRecord.position = (uint16_t)(BiffRecord.position + count);
    return 1;
}

uint8_t ReadRecordU8()
{
    uint8_t value;
    ReadRecordBytes(&value, 1);
    return value;
}

uint16_t ReadRecordU16()
{
    uint8_t bytes[2];
    ReadRecordBytes(bytes, 2);
    return LoadU16(bytes);
}

uint32_t ReadRecordU32()
{
    uint8_t bytes[4];
    ReadRecordBytes(bytes, 4);
    return (uint32_t)LoadU16(bytes) | (uint32_t)LoadU16(bytes + 2) << 16;
}

double ReadRecordDouble()
{
    double value;
    ReadRecordBytes(&value, 8);
    return value;
}

int ReadContinuedBytes(void* out, uint32_t count)
{
    uint8_t* to = (uint8_t*)out;
    while (count > (uint32_t)RecordBytesLeft()) {
        uint32_t part = (uint32_t)RecordBytesLeft();
        ReadRecordBytes(to, part);
        if (to) to += part;
        count -= part;
        if (!ReadNextContinue()) {
            if (to) memset(to, 0, count);
            BiffRecord.overrun = 1;
            return 0;
        }
    }
    return ReadRecordBytes(to, count);
}

int SkipContinuedBytes(uint32_t count)
{
    return ReadContinuedBytes(NULL, count);
}

static UINT ConversionCodePage()
{
    Workbook* book = CurrentWorkbook();
    UINT codePage = book && book->conversionCodePage ? book->conversionCodePage : CP_ACP;
    return IsValidCodePage(codePage) ? codePage : CP_ACP;
}

// One unit per byte into out (capacity units, terminator included).
static int WidenBytes(const uint8_t* bytes, int count, WCHAR* out, int capacity)
{
    int n = 0;
    for (; n < count && n < capacity - 1; n++) out[n] = bytes[n];
    out[n] = 0;
    return n;
}

int WidenCodePageText(const uint8_t* bytes, int count, WCHAR* out, int capacity)
{
    if (capacity < 1) return 0;
    if (count <= 0) {
        out[0] = 0;
        return 0;
    }
    UINT codePage = ConversionCodePage();
    int n = MultiByteToWideChar(codePage, 0, (const char*)bytes, count, out, capacity - 1);
    // A text longer than the room is cut: shorter beginnings are tried, from
    // the longest that two bytes a character could fill.
    int prefix = count < 2 * (capacity - 1) ? count : 2 * (capacity - 1);
    for (; n <= 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER && prefix > 0; prefix--) {
        n = MultiByteToWideChar(codePage, 0, (const char*)bytes, prefix, out, capacity - 1);
    }
    // A text the code page cannot convert at all is taken byte by byte.
    if (n <= 0) return WidenBytes(bytes, count, out, capacity);
    out[n] = 0;
    return n;
}

int NarrowCodePageText(const WCHAR* text, int length, uint8_t* out, int capacity)
{
    if (length == 0) return 0;
    int n = WideCharToMultiByte(ConversionCodePage(), 0, text, length, (char*)out, capacity, NULL, NULL);
    if (n <= 0) return -1;
    CheckNarrowedText(text, length, out, n);
    return n;
}

// Reads the string body into out (capacity units) from the current part.
static void ReadStringBody(int version, int count, WCHAR* out, int capacity)
{
    out[0] = 0;
    int flag = version == FORMULA_BIFF8 ? ReadRecordU8() : 2;
    if (BiffRecord.overrun) return;
    int left = RecordBytesLeft();
    const uint8_t* at = BiffRecord.body + BiffRecord.position;
    if (flag == 1) {
        int units = count < left / 2 ? count : left / 2;
        if (units > capacity - 1) units = capacity - 1;
        for (int i = 0; i < units; i++) out[i] = (WCHAR)LoadU16(at + 2 * i);
        out[units] = 0;
        // A string cut by the record's end takes the rest of the record.
        ReadRecordBytes(NULL, (uint32_t)(count <= left / 2 ? 2 * count : left));
        return;
    }
    int bytes = count < left ? count : left;
    if (flag == 0) {
        WidenBytes(at, bytes, out, capacity);
    } else {
        WidenCodePageText(at, bytes, out, capacity);
    }
    ReadRecordBytes(NULL, (uint32_t)bytes);
}

int ReadBiffString(int version, int count, WCHAR* out, int capacity)
{
    ReadStringBody(version, count, out, capacity);
    return 1;
}

int ReadBiffStringAlloc(int version, int count, WCHAR** out)
{
    // A converted text has at most one unit per byte.
    int capacity = count + 1;
    if (!AllocOrComplain(out, (size_t)capacity * sizeof(WCHAR))) return 0;
    ReadStringBody(version, count, *out, capacity);
    return 1;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

void StartRecord(ContinuedRecordBuffer* record, uint16_t id)
{
    record->id = id;
    record->length = 0;
    record->streamOffset = GetStreamOffset();
}

void EndRecord(ContinuedRecordBuffer* record)
{
    WriteStreamU16(record->id);
    WriteStreamU16(record->length);
    WriteStreamBytes(record->body, record->length);
}

void AppendToRecord(ContinuedRecordBuffer* record, const void* bytes, uint32_t count)
{
    const uint8_t* from = (const uint8_t*)bytes;
    while (record->length + count > BIFF_MAX_RECORD) {
        uint32_t fits = BIFF_MAX_RECORD - record->length;
        memcpy(record->body + record->length, from, fits);
        record->length = BIFF_MAX_RECORD;
        from += fits;
        count -= fits;
        EndRecord(record);
        StartRecord(record, BIFF_CONTINUE);
    }
    if (count) memcpy(record->body + record->length, from, count);
    record->length = (uint16_t)(record->length + count);
}

void AppendRecordU8(ContinuedRecordBuffer* record, uint8_t value)
{
    AppendToRecord(record, &value, 1);
}

void AppendRecordU16(ContinuedRecordBuffer* record, uint16_t value)
{
    uint8_t bytes[2] = {(uint8_t)value, (uint8_t)(value >> 8)};
    AppendToRecord(record, bytes, 2);
}

void AppendRecordU32(ContinuedRecordBuffer* record, uint32_t value)
{
    AppendRecordU16(record, (uint16_t)value);
    AppendRecordU16(record, (uint16_t)(value >> 16));
}

void WriteRecordBytes(uint16_t id, const void* body, uint16_t length)
{
    WriteStreamU16(id);
    WriteStreamU16(length);
    if (length) WriteStreamBytes(body, length);
}

void WriteRecordU16(uint16_t id, uint16_t value)
{
    WriteStreamU16(id);
    WriteStreamU16(2);
    WriteStreamU16(value);
}

void WriteRecord2U16(uint16_t id, uint16_t first, uint16_t second)
{
    WriteStreamU16(id);
    WriteStreamU16(4);
    WriteStreamU16(first);
    WriteStreamU16(second);
}

void WriteEmptyRecord(uint16_t id)
{
    WriteRecordBytes(id, NULL, 0);
}

void WriteEofRecord()
{
    WriteEmptyRecord(BIFF_EOF);
}

// The BOF of a substream of the type for the version (16 bytes in BIFF8, 8 in BIFF5).
static void WriteBofRecord(int version, int type)
{
    Workbook* book = CurrentWorkbook();
    WriteStreamU16(BIFF_BOF);
    WriteStreamU16(version == FORMULA_BIFF8 ? 16 : 8);
    uint16_t bofVersion = type == SUBSTREAM_GLOBALS ? (version == FORMULA_BIFF8 ? 0x0600 : 0x0500) : 0x0600;
    WriteStreamU16(bofVersion);
    WriteStreamU16((uint16_t)type);
    WriteStreamU16(book->bofBuild);
    WriteStreamU16(book->bofYear);
    if (version == FORMULA_BIFF8) {
        WriteStreamU32(book->fileHistory);
        WriteStreamU32(book->lowestVersion);
    }
}

void BeginSubstream(int version, int type, int sheet)
{
    if (type != SUBSTREAM_GLOBALS && sheet >= 0 && sheet < 256) {
        PatchStreamU32(GetStreamOffset(), CompoundWriter.boundSheetOffsets[sheet]);
    }
    WriteBofRecord(version, type);
}

int HasWideChars(const WCHAR* text)
{
    for (; text && *text; text++) {
        if (*text > 0xFF) return 1;
    }
    return 0;
}

void MeasureBiffString(int version, const WCHAR* text, int limit, BiffStringForm* form)
{
    if (!text) text = L"";
    form->text = text;
    int length = (int)wcslen(text);
    if (version == FORMULA_BIFF8) {
        if (length > limit) length = limit;
        form->count = length;
        form->wide = 0;
        for (int i = 0; i < length; i++) {
            if (text[i] > 0xFF) form->wide = 1;
        }
        form->bytes = 1 + (form->wide ? 2 : 1) * length;
        return;
    }
    int capacity = limit < (int)sizeof form->narrow ? limit : (int)sizeof form->narrow;
    int whole = length;
    // At least one byte per character: longer texts cannot fit.
    if (length > capacity) length = capacity;
    int n = 0;
    for (; length > 0; length--) {
        // Cut at whole characters: a shorter text is tried until it fits.
        n = NarrowCodePageText(text, length, form->narrow, capacity);
        if (n > 0) break;
    }
    form->count = n > 0 ? n : 0;
    form->bytes = form->count;
    form->wide = 0;
    if (length < whole) NoteInexactText();
}

void AppendBiffString(ContinuedRecordBuffer* record, int version, const BiffStringForm* form)
{
    if (version != FORMULA_BIFF8) {
        AppendToRecord(record, form->narrow, (uint32_t)form->count);
        return;
    }
    AppendRecordU8(record, form->wide ? 1 : 0);
    uint8_t units[2 * 256];
    // In pieces, so that any length passes through a small buffer.
    for (int i = 0; i < form->count;) {
        int n = 0;
        for (; i < form->count && n + 2 <= (int)sizeof units; i++) {
            WCHAR c = form->text[i];
            units[n++] = (uint8_t)c;
            if (form->wide) units[n++] = (uint8_t)(c >> 8);
        }
        AppendToRecord(record, units, (uint32_t)n);
    }
}
