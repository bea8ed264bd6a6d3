// The formatting records of the globals: the readers of FONT, FORMAT, XF,
// STYLE and PALETTE, CheckFormattingTables after them, and
// WriteFormattingRecords. Font indexes in files skip 4: a file index above 4
// is one more than the model's.
#include "files/workbook_file.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cells.h"
#include "workbook/number_formats.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "resources/resource_ids.h"

// Turns the font, number format, cell format, style and palette records of a workbook stream into
// tables of the current workbook, and writes those tables back. Each reader takes its fields in
// order from the current record and returns 0 only when loading has to stop. The first font or XF
// of a file discards the table already there, a state kept in LoaderScratch together with the
// capacities and the cache of faces. XFs refer to fonts and formats by index or id, and styles to
// XFs, so CheckFormattingTables has to run once all tables are complete. The writers mirror the
// readers' field order and bit layouts.
enum {
    FONT_HEAD_BYTES = 15,
    XF_BIFF8_BYTES = 20,
    XF_BIFF5_BYTES = 16,
    PALETTE_FIRST_ENTRY = 8,
    PALETTE_FILE_COLOURS = 56,
    TEXT_FORMAT_ID = 49,
    MINIMUM_XF_COUNT = 21,      // the cell formats and styles a new workbook has
};

// Grows a table of `count` records of `size` bytes by one zeroed record: 1; 0
// after the box. With a capacity the block grows by half at a time (a file
// may hold tens of thousands of records); without one, by the record.
static int GrowTable(void* table, int32_t* count, int32_t* capacity, size_t size)
{
    // The new address, the count and the capacity are stored only after the reallocation
    // succeeded, so a failure leaves the table's own fields as they were. Pointers into the table
    // go stale with each call, because the block may move.
    uint8_t* grown = *(uint8_t**)table;
    if (!capacity || *count >= *capacity) {
        // From an empty table with a capacity the block holds 9 records, then 9 + 1 + 4 + 8 = 22,
        // then 22 + 1 + 11 + 8 = 42. Without a capacity it is exactly count + 1.
        int32_t wanted = *count + 1 + (capacity ? *count / 2 + 8 : 0);
        if (!ReallocOrComplain(&grown, (size_t)wanted * size)) return 0;
        if (capacity) *capacity = wanted;
    }
    // Reallocated memory is not cleared, and the readers set fields one by one, relying on the
    // rest being zero.
    memset(grown + (size_t)*count * size, 0, size);
    *(uint8_t**)table = grown;
    (*count)++;
    return 1;
}

// The faces that FONT records of the file named, each with the pitch and
// family the system gave for it (or none): asking the system once a face, not
// once a record. The cache is the loader's own, outside the allocation count;
// without memory for it the system is asked each time. Asking costs tens of
// microseconds, so a file is asked about FACE_LOOKUP_LIMIT faces at most: a
// face past them keeps the pitch and family that its FONT record gives, as a
// face the system does not have does.
enum { FACE_LOOKUP_LIMIT = 1024 };
// One answer from the system, kept for missing faces too, so that a font the system lacks is not
// asked for again.
struct FaceEntry {
    WCHAR face[32];
    int32_t known;                  // 1 when the system has the face
    uint8_t pitchAndFamily;
};
// An open-addressing hash table: the slots hold indexes into the entries, which stay in order of
// arrival. The slot count is a power of two, so that the mask can replace a division, and at least
// half the slots stay free, so that a probe for an absent face ends at a -1.
struct FaceCache {
    int32_t count;
    uint32_t mask;                  // slots - 1
    int32_t* slots;                 // entry numbers, -1 free
    FaceEntry* entries;             // mask + 1 of them at most half used
};

// Does nothing without a cache. It clears the shared pointer, so a second call is harmless and a
// later lookup starts a new cache.
void FreeFaceCache()
{
    FaceCache* cache = LoaderScratch.faces;
    if (!cache) return;
    free(cache->slots);
    free(cache->entries);
    free(cache);
    LoaderScratch.faces = NULL;
}

// Stops at the terminator or after 32 characters, the same bound that LookUpFace gives wcsncmp.
// Case counts: two spellings of one face get separate entries.
static uint32_t HashFace(const WCHAR* face)
{
    uint32_t hash = 2166136261u;
    for (int i = 0; i < 32 && face[i]; i++) hash = (hash ^ (uint32_t)face[i]) * 16777619u;
    return hash;
}

// The cache grown to hold one more face; NULL without memory.
static FaceCache* RoomyFaceCache()
{
    // The existing cache is kept while one more entry leaves it at most half full: with 64 slots
    // the 32nd face still fits (32 * 2 = 64), while the 33rd leads to a table of 128.
    FaceCache* cache = LoaderScratch.faces;
    if (cache && (uint32_t)(cache->count + 1) * 2 <= cache->mask + 1) return cache;
    uint32_t slots = cache ? (cache->mask + 1) * 2 : 64;
    FaceCache* fresh = (FaceCache*)calloc(1, sizeof(FaceCache));
    int32_t* table = (int32_t*)malloc((size_t)slots * sizeof(int32_t));
    // Half as many entries as slots are enough, because the test above never lets the count go
    // past that half.
    FaceEntry* entries = (FaceEntry*)malloc((size_t)slots / 2 * sizeof(FaceEntry));
    // The old cache has not been touched yet, so on failure it stays in use for lookups. free
    // accepts the NULL among the three.
    if (!fresh || !table || !entries) {
        free(fresh), free(table), free(entries);
        return NULL;
    }
    // Bytes of 0xFF make each int32_t slot -1, the mark of a free one.
    memset(table, 0xFF, (size_t)slots * sizeof(int32_t));
    fresh->mask = slots - 1;
    fresh->slots = table;
    fresh->entries = entries;
    // The slot of a face depends on the mask, so each entry is hashed again for the larger table.
    // Its index stays the same.
    for (int i = 0; cache && i < cache->count; i++) {
        uint32_t slot = HashFace(cache->entries[i].face) & fresh->mask;
        while (table[slot] >= 0) slot = (slot + 1) & fresh->mask;
        table[slot] = i;
        entries[i] = cache->entries[i];
    }
    fresh->count = cache ? cache->count : 0;
    // The old cache goes only after its entries are copied. FreeFaceCache also clears
    // LoaderScratch.faces, so the new pointer must be stored after it.
    FreeFaceCache();
    LoaderScratch.faces = fresh;
    return fresh;
}

// Asks the system for the face (through the cache): 1 with *pitchAndFamily
// when it has the face, else 0.
static int LookUpFace(const WCHAR* face, uint8_t* pitchAndFamily)
{
    // The output is written only on a cache hit or after asking the system. At the limit 0 comes
    // back with it unset, so callers may use it only when the result is 1.
    FaceCache* cache = LoaderScratch.faces;
    uint32_t slot = 0;
    if (cache) {
        for (slot = HashFace(face) & cache->mask; cache->slots[slot] >= 0; slot = (slot + 1) & cache->mask) {
            const FaceEntry* entry = &cache->entries[cache->slots[slot]];
            if (wcsncmp(entry->face, face, 32) != 0) continue;
            *pitchAndFamily = entry->pitchAndFamily;
            return entry->known;
        }
    }
    if (cache && cache->count >= FACE_LOOKUP_LIMIT) return 0;
    LOGFONTA found;
    // The zeroed name is the test for success: it stays empty unless the enumeration filled in a
    // font.
    memset(&found, 0, sizeof found);
    HDC dc = GetDC(MainChildWindows.main);
    EnumFontsWide(dc, face, EnumFontsProc, (LPARAM)&found);
    ReleaseDC(MainChildWindows.main, dc);
    int known = found.lfFaceName[0] != 0;
    *pitchAndFamily = found.lfPitchAndFamily;
    // The cache may have been replaced here and the old one freed, so both the pointer and the
    // slot found above are out of date. The slot is searched again with the new mask.
    cache = RoomyFaceCache();
    if (cache) {
        FaceEntry* entry = &cache->entries[cache->count];
        memset(entry, 0, sizeof *entry);
        // At most 31 characters go into an entry that was just zeroed, so the name always ends in
        // a terminator.
        wcsncpy(entry->face, face, 31);
        entry->known = known;
        entry->pitchAndFamily = found.lfPitchAndFamily;
        for (slot = HashFace(entry->face) & cache->mask; cache->slots[slot] >= 0; slot = (slot + 1) & cache->mask) {}
        cache->slots[slot] = cache->count++;
    }
    return known;
}

// Adds one font to the table. A record shorter than the fixed head is reported and stops the load,
// as it would leave later font indexes shifted.
int ReadFontRecord(int version)
{
    Workbook* book = CurrentWorkbook();
    if (RecordBytesLeft() < FONT_HEAD_BYTES) {
        ShowMessage(IDS_WORKBOOK_DAMAGED, MB_OK);
        return 0;
    }
    // The first FONT record replaces the fonts the workbook had. The capacity goes back to 0
    // because it described no block of the old table.
    if (!LoaderScratch.fontsRead) {
        FreeFontTable(book);
        LoaderScratch.fontsRead = 1;
        LoaderScratch.fontCapacity = 0;
    }
    if (!GrowTable(&book->fonts, &book->fontCount, &LoaderScratch.fontCapacity, sizeof(FontRecord))) return 0;
    FontRecord* font = &book->fonts[book->fontCount - 1];
    font->height = ReadRecordU16();
    font->style = ReadRecordU16();
    font->colour = ReadRecordU16();
    font->weight = ReadRecordU16();
    // This field is dropped; WriteFontRecords puts 0 in its place, as it does for the byte skipped
    // before the length.
    ReadRecordU16();
    font->underline = ReadRecordU8();
    font->pitchAndFamily = ReadRecordU8();
    font->charSet = ReadRecordU8();
    ReadRecordU8();
    int length = ReadRecordU8();
    ReadBiffString(version, length, font->face, 32);
    uint8_t pitchAndFamily;
    if (LookUpFace(font->face, &pitchAndFamily)) font->pitchAndFamily = pitchAndFamily;
    // Done for the first font only, and after its face and pitch have their final values.
    if (book->fontCount == 1) CreateTabFont();
    return 1;
}

// A record too short for an id and a length is skipped without stopping the load. The length takes
// two bytes in BIFF8 and one before it, which is why the version decides the read.
int ReadFormatRecord(int version)
{
    if (RecordBytesLeft() < 3) return 1;
    uint16_t id = ReadRecordU16();
    int length = version == FORMULA_BIFF8 ? ReadRecordU16() : ReadRecordU8();
    WCHAR* code;
    if (!ReadBiffStringAlloc(version, length, &code)) return 0;
    int ok = SetNumberFormatCode(id, code);
    // The string belongs to this function and is released whether or not the format was stored.
    FreeAndNull(&code);
    return ok;
}

// Unpacks one XF into the model's separate fields. Both layouts share the first eight bytes; after
// them borders and fill are packed differently.
int ReadXfRecord(int version)
{
    Workbook* book = CurrentWorkbook();
    int biff8 = version == FORMULA_BIFF8;
    if (RecordBytesLeft() < (biff8 ? XF_BIFF8_BYTES : XF_BIFF5_BYTES)) {
        ShowMessage(IDS_WORKBOOK_DAMAGED, MB_OK);
        return 0;
    }
    // The styles go together with the XFs, since their indexes refer to the table being replaced.
    if (!LoaderScratch.xfsRead) {
        FreeXfTable(book);
        FreeStyleTable(book);
        LoaderScratch.xfsRead = 1;
        LoaderScratch.xfCapacity = LoaderScratch.styleCapacity = 0;
    }
    if (!GrowTable(&book->xfs, &book->xfCount, &LoaderScratch.xfCapacity, sizeof(XfRecord))) return 0;
    XfRecord* xf = &book->xfs[book->xfCount - 1];
    uint16_t font = ReadRecordU16();
    // File indexes 0 to 3 stay as they are and 5 becomes 4. The range is checked later, in
    // CheckFormattingTables.
    xf->font = font > 4 ? (uint16_t)(font - 1) : font;
    uint16_t format = ReadRecordU16();
    // An id missing from the format table at this moment becomes 0, so a FORMAT record has to be
    // read before the XFs that use it.
    xf->numberFormat = FindNumberFormat(book, format) < book->formatCount ? format : 0;
    // Only the low four bits are kept. The upper twelve are dropped here and rebuilt by
    // WriteXfRecords from XF_STYLE.
    xf->flags = ReadRecordU16() & 0x0F;
    uint8_t alignment = ReadRecordU8();
    xf->horizontalAlign = alignment & 7;
    if (alignment & 8) xf->flags |= XF_WRAP;
    xf->verticalAlign = (alignment >> 4) & 7;
    xf->extraByte = ReadRecordU8();
    if (biff8) {
        ReadRecordU16();
        // With borders 0x00401234 the left style is 4, right 3, top 2, bottom 1, the left colour
        // 64 and the right colour 0.
        uint32_t borders = ReadRecordU32();
        uint32_t more = ReadRecordU32();
        uint16_t colours = ReadRecordU16();
        xf->leftStyle = borders & 0x0F;
        xf->rightStyle = (borders >> 4) & 0x0F;
        xf->topStyle = (borders >> 8) & 0x0F;
        xf->bottomStyle = (borders >> 12) & 0x0F;
        xf->leftColour = (borders >> 16) & 0x7F;
        xf->rightColour = (borders >> 23) & 0x7F;
        xf->topColour = more & 0x7F;
        xf->bottomColour = (more >> 7) & 0x7F;
        xf->fillPattern = (more >> 26) & 0x3F;
        xf->patternColour = colours & 0x7F;
        xf->backgroundColour = (colours >> 7) & 0x7F;
    } else {
        // Here the bottom border shares a word with the fill, and line styles have three bits
        // instead of four. A fill of 0x00C10040 gives pattern colour 64, background 0, pattern 1
        // and bottom style 3.
        uint32_t fill = ReadRecordU32();
        uint32_t lines = ReadRecordU32();
        xf->patternColour = fill & 0x7F;
        xf->backgroundColour = (fill >> 7) & 0x7F;
        xf->fillPattern = (fill >> 16) & 0x3F;
        xf->bottomStyle = (fill >> 22) & 7;
        xf->bottomColour = (fill >> 25) & 0x7F;
        xf->topStyle = lines & 7;
        xf->leftStyle = (lines >> 3) & 7;
        xf->rightStyle = (lines >> 6) & 7;
        xf->topColour = (lines >> 9) & 0x7F;
        xf->leftColour = (lines >> 16) & 0x7F;
        xf->rightColour = (lines >> 23) & 0x7F;
    }
    if (xf->fillPattern == 1) {
        // The model keeps a solid fill's colour as the background colour.
        uint8_t swap = xf->patternColour;
        xf->patternColour = xf->backgroundColour;
        xf->backgroundColour = swap;
    }
    return 1;
}

// Keeps built-in styles only, marked by bit 0x8000. The bit stays in the stored xf, so code that
// needs the index has to mask it off.
int ReadStyleRecord(int)
{
    Workbook* book = CurrentWorkbook();
    if (RecordBytesLeft() < 4) return 1;
    StyleEntry style;
    style.xf = ReadRecordU16();
    style.builtinId = ReadRecordU8();
    style.outlineLevel = ReadRecordU8();
    // User-defined styles are not kept.
    if (!(style.xf & 0x8000)) return 1;
    // Styles read before any XF add to the default table, of exact size.
    int32_t* capacity = LoaderScratch.xfsRead ? &LoaderScratch.styleCapacity : NULL;
    if (!GrowTable(&book->styles, &book->styleCount, capacity, sizeof(StyleEntry))) return 0;
    book->styles[book->styleCount - 1] = style;
    return 1;
}

int ReadPaletteRecord(int)
{
    Workbook* book = CurrentWorkbook();
    if (RecordBytesLeft() < 2) return 1;
    int count = ReadRecordU16();
    if (count > PALETTE_FILE_COLOURS) count = PALETTE_FILE_COLOURS;
    // The count in the file is also held to the bytes present: a count of 56 with 100 bytes left
    // reads 25 colours. Entries past those read keep their colours.
    if (count > RecordBytesLeft() / 4) count = RecordBytesLeft() / 4;
    for (int i = 0; i < count; i++) {
        uint8_t rgb[4];
        ReadRecordBytes(rgb, 4);
        book->palette[PALETTE_FIRST_ENTRY + i] = RGB(rgb[0], rgb[1], rgb[2]);
    }
    return 1;
}

// Makes the cross references valid after loading. The XF table is filled up first, because the
// style check below depends on its final count: in a file with 16 XFs a style for XF 20 is kept.
int CheckFormattingTables()
{
    Workbook* book = CurrentWorkbook();
    // Every cell format the model names without a file's say stays present.
    while (book->xfCount < MINIMUM_XF_COUNT) {
        // A copy by value, since GrowTable may move the array that xfs[0] lives in.
        XfRecord copy;
        if (book->xfCount > 0) {
            copy = book->xfs[0];
        } else {
            memset(&copy, 0, sizeof copy);
            copy.flags = XF_LOCKED;
            copy.verticalAlign = 2;
            copy.patternColour = 64;
            copy.backgroundColour = 65;
        }
        // Without XF records from the file the table has its exact size and no tracked capacity,
        // so it grows by single records.
        int32_t* capacity = LoaderScratch.xfsRead ? &LoaderScratch.xfCapacity : NULL;
        if (!GrowTable(&book->xfs, &book->xfCount, capacity, sizeof(XfRecord))) return 0;
        book->xfs[book->xfCount - 1] = copy;
    }
    for (int i = 0; i < book->xfCount; i++) {
        // An index past the fonts read falls back to the first font instead of reaching outside
        // the table.
        if (book->xfs[i].font >= book->fontCount) book->xfs[i].font = 0;
    }
    int kept = 0;
    for (int i = 0; i < book->styleCount; i++) {
        // Compacts in place and keeps the order; kept never passes i, so no unread entry is
        // overwritten. The mask takes off the built-in bit: 0x8010 is tested as XF 16.
        if ((book->styles[i].xf & 0x0FFF) < book->xfCount) book->styles[kept++] = book->styles[i];
    }
    book->styleCount = kept;
    return 1;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

static void WriteFontRecords(int version, ContinuedRecordBuffer* record)
{
    Workbook* book = CurrentWorkbook();
    for (int i = 0; i < book->fontCount; i++) {
        const FontRecord* font = &book->fonts[i];
        BiffStringForm form;
        // The limit of 255 is what the one-byte count written below can hold.
        MeasureBiffString(version, font->face, 255, &form);
        StartRecord(record, BIFF_FONT);
        AppendRecordU16(record, font->height);
        AppendRecordU16(record, font->style);
        AppendRecordU16(record, font->colour);
        AppendRecordU16(record, font->weight);
        AppendRecordU16(record, 0);
        AppendRecordU8(record, font->underline);
        AppendRecordU8(record, font->pitchAndFamily);
        AppendRecordU8(record, font->charSet);
        AppendRecordU8(record, 0);
        AppendRecordU8(record, (uint8_t)form.count);
        AppendBiffString(record, version, &form);
        EndRecord(record);
    }
}

// 1 when the format is one of the built-in ones with its built-in code.
static int IsUnchangedBuiltinFormat(const NumberFormat* format)
{
    // These three ids count as unchanged whatever their code is, so WriteFormatRecords never
    // writes them.
    if (format->id == 14 || format->id == 20 || format->id == 22) return 1;
    for (const BuiltinNumberFormat& builtin : BuiltinNumberFormats) {
        if (builtin.id != format->id) continue;
        // Letter case makes no difference, and a built-in id without a code counts as changed.
        return format->code && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, format->code, -1, builtin.code,
                                              -1) == CSTR_EQUAL;
    }
    return 0;
}

static void WriteFormatRecords(int version, ContinuedRecordBuffer* record)
{
    Workbook* book = CurrentWorkbook();
    for (int i = 0; i < book->formatCount; i++) {
        const NumberFormat* format = &book->formats[i];
        if (IsUnchangedBuiltinFormat(format)) continue;
        BiffStringForm form;
        MeasureBiffString(version, format->code, 255, &form);
        StartRecord(record, BIFF_FORMAT);
        AppendRecordU16(record, format->id);
        if (version == FORMULA_BIFF8) {
            AppendRecordU16(record, (uint16_t)form.count);
        } else {
            AppendRecordU8(record, (uint8_t)form.count);
        }
        AppendBiffString(record, version, &form);
        EndRecord(record);
    }
}

// Older files have three bits for a line style, so styles above 7 become 3. Unreduced, a left
// style of 9 shifted by 3 would set bit 6, which belongs to the right border.
static uint8_t Biff5LineStyle(uint8_t style)
{
    return style > 7 ? 3 : style;
}

static void WriteXfRecords(int version, ContinuedRecordBuffer* record)
{
    Workbook* book = CurrentWorkbook();
    for (int i = 0; i < book->xfCount; i++) {
        const XfRecord* xf = &book->xfs[i];
        StartRecord(record, BIFF_XF);
        // The inverse of ReadXfRecord: model index 3 is written as 3, and 4 as 5, so that index 4
        // never appears in a file.
        AppendRecordU16(record, (uint16_t)(xf->font >= 4 ? xf->font + 1 : xf->font));
        AppendRecordU16(record, xf->numberFormat);
        uint16_t protection = (uint16_t)(xf->flags & 0x0F);
        // The upper twelve bits are the parent style's index. A style XF has them all set, for no
        // parent; a cell XF gets 0.
        if (xf->flags & XF_STYLE) protection |= 0xFFF0;
        AppendRecordU16(record, protection);
        AppendRecordU8(record, (uint8_t)((xf->horizontalAlign & 7) | ((xf->flags & XF_WRAP) ? 8 : 0) |
                                         (xf->verticalAlign & 7) << 4));
        AppendRecordU8(record, xf->extraByte);
        // Indexes above 63 become the automatic colour of their role, 64 for the pattern and 65
        // for the background. This comes before the swap, while each value still has its model
        // role.
        uint32_t pattern = xf->patternColour > 63 ? 64 : xf->patternColour;
        uint32_t background = xf->backgroundColour > 63 ? 65 : xf->backgroundColour;
        // Undoes the swap made on reading: a solid fill kept as pattern 64 and background 10 is
        // written as pattern 10 and background 64.
        if (xf->fillPattern == 1) {
            uint32_t swap = pattern;
            pattern = background;
            background = swap;
        }
        if (version == FORMULA_BIFF8) {
            AppendRecordU16(record, 0);
            AppendRecordU32(record, (uint32_t)(xf->leftStyle & 0x0F) | (uint32_t)(xf->rightStyle & 0x0F) << 4 |
                                        (uint32_t)(xf->topStyle & 0x0F) << 8 |
                                        (uint32_t)(xf->bottomStyle & 0x0F) << 12 |
                                        (uint32_t)(xf->leftColour & 0x7F) << 16 |
                                        (uint32_t)(xf->rightColour & 0x7F) << 23);
            // The casts come before the shifts because a fill pattern of 32 or more shifted by 26
            // reaches the sign bit of an int.
            AppendRecordU32(record, (uint32_t)(xf->topColour & 0x7F) | (uint32_t)(xf->bottomColour & 0x7F) << 7 |
                                        (uint32_t)(xf->fillPattern & 0x3F) << 26);
            AppendRecordU16(record, (uint16_t)((pattern & 0x7F) | (background & 0x7F) << 7));
        } else {
            AppendRecordU32(record, (pattern & 0x7F) | (background & 0x7F) << 7 |
                                        (uint32_t)(xf->fillPattern & 0x3F) << 16 |
                                        (uint32_t)Biff5LineStyle(xf->bottomStyle) << 22 |
                                        (uint32_t)(xf->bottomColour & 0x7F) << 25);
            AppendRecordU32(record, (uint32_t)Biff5LineStyle(xf->topStyle) |
                                        (uint32_t)Biff5LineStyle(xf->leftStyle) << 3 |
                                        (uint32_t)Biff5LineStyle(xf->rightStyle) << 6 |
                                        (uint32_t)(xf->topColour & 0x7F) << 9 |
                                        (uint32_t)(xf->leftColour & 0x7F) << 16 |
                                        (uint32_t)(xf->rightColour & 0x7F) << 23);
        }
        EndRecord(record);
    }
}

// Writes the tables in the order the readers need: formats before the XFs that name them, and XFs
// before the styles, because the first XF read discards earlier styles. The static buffer is
// shared by all calls, so two of them must not overlap.
void WriteFormattingRecords(int version)
{
    static ContinuedRecordBuffer record;
    Workbook* book = CurrentWorkbook();
    WriteFontRecords(version, &record);
    WriteFormatRecords(version, &record);
    WriteXfRecords(version, &record);
    for (int i = 0; i < book->styleCount; i++) {
        const StyleEntry* style = &book->styles[i];
        // The index goes out low byte first with its built-in bit: 0x8010 becomes 0x10, 0x80.
        // Without that bit ReadStyleRecord would drop the style.
        const uint8_t body[4] = {(uint8_t)style->xf, (uint8_t)(style->xf >> 8), style->builtinId,
                                 style->outlineLevel};
        WriteRecordBytes(BIFF_STYLE, body, 4);
    }
    // A BIFF8 file leaves out a palette equal to the default one; for other versions it is always
    // written.
    if (version == FORMULA_BIFF8 && memcmp(book->palette, DefaultPalette, sizeof DefaultPalette) == 0) return;
    StartRecord(&record, BIFF_PALETTE);
    AppendRecordU16(&record, PALETTE_FILE_COLOURS);
    // Entries 8 to 63 are the 56 colours announced by the count, and the first eight are not
    // stored. The fourth byte only pads each colour to the four bytes that ReadPaletteRecord
    // takes.
    for (int i = PALETTE_FIRST_ENTRY; i < 64; i++) {
        const uint8_t rgb[4] = {GetRValue(book->palette[i]), GetGValue(book->palette[i]), GetBValue(book->palette[i]),
                                0};
        AppendToRecord(&record, rgb, 4);
    }
    EndRecord(&record);
}
