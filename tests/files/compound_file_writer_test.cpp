// The compound-file writer: containers written here are checked sector by
// sector and read back through the reader.
#include "tests/files/compound_test_support.h"
#include "workbook/wide_files.h"

#include <string.h>

#include <string>

namespace {

// What a written container holds, found by walking it as a reader would.
struct WrittenLayout {
    std::string fault;                  // empty when every sector is accounted for
    std::vector<uint32_t> fatSectors;   // in DIFAT order
    std::vector<uint32_t> difatSectors;
    std::vector<uint32_t> stream;       // the workbook stream's chain
};

// Checks that the file's sectors are the directory, the FAT and DIFAT sectors
// (each marked so in the FAT) and the chain of directory entry 1, each exactly
// once, that every other FAT entry is free, and that the chain ends where
// entry 1's size says.
WrittenLayout CheckWrittenLayout(const std::vector<uint8_t>& bytes)
{
    WrittenLayout layout;
    // The header and the directory take 512 bytes each, so a shorter file has no directory to
    // read. A tail that is not a whole sector is a fault too.
    if (bytes.size() < 1024 || bytes.size() % 512 != 0) {
        layout.fault = "file size " + std::to_string(bytes.size());
        return layout;
    }
    uint32_t sectors = (uint32_t)(bytes.size() / 512 - 1);
    const uint8_t* header = bytes.data();
    // Sector 0 starts after the 512-byte header, so sector s lies at (s + 1) * 512; sector 130,
    // for instance, is at 131 * 512. There is no range check here, so callers compare s with the
    // sector count first.
    auto sector = [&](uint32_t s) { return bytes.data() + (size_t)(s + 1) * 512; };
    // 0x2C holds the number of FAT sectors, 0x48 the number of DIFAT sectors, and 0x44 (next line)
    // the first DIFAT sector.
    uint32_t fatCount = LoadLittleU32(header + 0x2C), difatCount = LoadLittleU32(header + 0x48);
    uint32_t difat = LoadLittleU32(header + 0x44);
    for (uint32_t i = 0; i < 109; i++) {
        uint32_t entry = LoadLittleU32(header + 0x4C + 4 * i);
        if (i < fatCount) layout.fatSectors.push_back(entry);
        else if (entry != COMPOUND_FREE_SECTOR) layout.fault = "header DIFAT entry " + std::to_string(i);
    }
    // The header's count bounds this walk, not the chain's end mark, so a chain that loops back
    // cannot keep it going. Of the 128 words in a DIFAT sector, 127 name FAT sectors and the last
    // links to the next DIFAT sector.
    for (uint32_t d = 0; d < difatCount; d++) {
        if (difat >= sectors) {
            layout.fault = "DIFAT sector " + std::to_string(difat);
            return layout;
        }
        layout.difatSectors.push_back(difat);
        for (uint32_t i = 0; i < 127; i++) {
            uint32_t entry = LoadLittleU32(sector(difat) + 4 * i);
            if (layout.fatSectors.size() < fatCount) layout.fatSectors.push_back(entry);
            else if (entry != COMPOUND_FREE_SECTOR) layout.fault = "DIFAT slot " + std::to_string(i);
        }
        difat = LoadLittleU32(sector(difat) + 4 * 127);
    }
    // With no DIFAT sectors the loop is skipped and this tests the header's own first-DIFAT field,
    // which must then hold the end mark as well.
    if (difat != COMPOUND_END_OF_CHAIN) layout.fault = "DIFAT chain end";
    if (layout.fatSectors.size() != fatCount) layout.fault = "FAT sector count";
    // The FAT is put together from this list, so a wrong list would make everything below
    // meaningless.
    if (!layout.fault.empty()) return layout;

    std::vector<uint32_t> fat;
    for (uint32_t f : layout.fatSectors) {
        if (f >= sectors) {
            layout.fault = "FAT sector " + std::to_string(f);
            return layout;
        }
        // FAT sectors are joined in DIFAT order, 128 entries each, so the index into fat is the
        // sector number: entry 2 of the second FAT sector describes sector 130.
        for (uint32_t i = 0; i < 128; i++) fat.push_back(LoadLittleU32(sector(f) + 4 * i));
    }
    // From here fat is indexed by any sector of the file, so it needs at least one entry for each.
    if (fat.size() < sectors) {
        layout.fault = "FAT too small";
        return layout;
    }
    std::vector<int> claimed(sectors, 0);
    // Counts a sector as used and faults it if it was used before. The range test comes first
    // because it guards claimed[s]. The increment yields the old count, so the first claim passes
    // and a second one fails. A mark of 0 means that the FAT entry is not compared, as for stream
    // sectors, whose entries are links.
    auto claim = [&](uint32_t s, uint32_t mark, const char* what) {
        if (s >= sectors || claimed[s]++) {
            layout.fault = std::string(what) + " sector " + std::to_string(s);
        } else if (mark != 0 && fat[s] != mark) {
            layout.fault = std::string(what) + " sector " + std::to_string(s) + " unmarked";
        }
    };
    // The directory is a single sector, so its FAT entry is an end mark rather than a link.
    claim(0, COMPOUND_END_OF_CHAIN, "directory");
    for (uint32_t f : layout.fatSectors) claim(f, COMPOUND_FAT_SECTOR, "FAT");
    for (uint32_t d : layout.difatSectors) claim(d, COMPOUND_DIFAT_SECTOR, "DIFAT");
    // Starts at the first sector given by directory entry 1, 128 bytes into the directory. A chain
    // that loops claims some sector twice, and the fault set by that claim ends the walk.
    for (uint32_t s = LoadLittleU32(sector(0) + 128 + 0x74); s != COMPOUND_END_OF_CHAIN && layout.fault.empty(); s = fat[s]) {
        claim(s, 0, "stream");
        layout.stream.push_back(s);
    }
    if (!layout.fault.empty()) return layout;
    // The recorded size counts the padding: a 100-byte stream has eight sectors and a size of
    // 4096.
    if (LoadLittleU32(sector(0) + 128 + 0x78) != layout.stream.size() * 512) layout.fault = "stream size";
    for (uint32_t s = 0; s < sectors; s++) {
        if (!claimed[s]) layout.fault = "sector " + std::to_string(s) + " unused";
    }
    // The last FAT sector usually describes more sectors than exist. With 203 sectors and two FAT
    // sectors, entries 203 to 255 must be free.
    for (size_t s = sectors; s < fat.size(); s++) {
        if (fat[s] != COMPOUND_FREE_SECTOR) layout.fault = "FAT entry " + std::to_string(s) + " beyond the file";
    }
    return layout;
}

// Sector numbers first to last, both included, of each range.
std::vector<uint32_t> SectorRanges(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges)
{
    std::vector<uint32_t> sectors;
    for (const auto& range : ranges) {
        for (uint32_t s = range.first; s <= range.second; s++) sectors.push_back(s);
    }
    return sectors;
}

// Only WriteCompoundHeader is given the file handle; the calls after it work on state the writer
// keeps. The order is therefore header, BeginCompoundStream, stream writes, FinishCompoundStream,
// and one container has to be finished before the next is begun.
class CompoundWriterTest : public ModelTest {
protected:
    TempFile file;

    // Writes a container whose stream holds `data`, in pieces of `piece` bytes.
    int WriteContainer(const std::vector<uint8_t>& data, uint32_t piece = 1000, int version = 8)
    {
        WriteCompoundHeader(file.handle, version);
        BeginCompoundStream();
        // The piece must not be 0, or the loop would not advance. The last piece is cut to what
        // remains: 3500 bytes in pieces of 1000 end with one of 500. Empty data makes no write
        // call at all.
        for (size_t at = 0; at < data.size(); at += piece) {
            uint32_t n = data.size() - at < piece ? (uint32_t)(data.size() - at) : piece;
            WriteStreamBytes(data.data() + at, n);
        }
        return FinishCompoundStream();
    }

    // The stream as written: `data` padded with zeros to whole sectors, at least eight.
    static std::vector<uint8_t> Padded(std::vector<uint8_t> data)
    {
        // Rounds up to whole sectors: 513 bytes need 2, which the minimum raises to 8, while 65 *
        // 512 + 3 bytes need 66. Eight sectors are 4096 bytes, the cutoff the header states at
        // 0x38, below which a stream would belong in the mini stream.
        size_t sectors = (data.size() + 511) / 512;
        data.resize((sectors < 8 ? 8 : sectors) * 512, 0);
        return data;
    }

    // Opens the written file with the reader and reads the whole stream.
    std::vector<uint8_t> ReadBack()
    {
        // An EXPECT rather than an ASSERT, because a fatal assertion cannot be used in a function
        // that returns a value.
        EXPECT_EQ(1, OpenWorkbookStream(file.handle));
        return ReadRestOfStream(1000);
    }
};

TEST_F(CompoundWriterTest, TheLayoutCheckerFindsMisplacedSectors)
{
    ASSERT_EQ(1, WriteContainer(PatternBytes(200 * 512, 1)));
    std::vector<uint8_t> bytes = file.Contents();
    ASSERT_EQ("", CheckWrittenLayout(bytes).fault);
    // With 200 stream sectors the directory is sector 0, the FAT sectors are 1 and 130, and the
    // stream fills 2 to 129 and 131 to 202. Entry 2 of the second FAT sector is thus that sector's
    // own mark. Linking entry 5 to 3 makes the chain run 2, 3, 4, 5, 3. Header slot 2 is the first
    // unused one, and entry 100 of the second FAT sector stands for sector 228, past the last
    // sector, 202.
    static const struct {
        uint32_t offset;
        uint32_t value;
        const char* fault;
    } cases[] = {
        {(131 * 512) + 4 * 2, COMPOUND_FREE_SECTOR, "FAT sector 130 unmarked"},
        {(2 * 512) + 4 * 5, 3, "stream sector 3"},
        {0x4C + 4 * 2, 3, "header DIFAT entry 2"},
        {(131 * 512) + 4 * 100, 0, "FAT entry 228 beyond the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case damages a fresh copy, so that its fault cannot come from an earlier one.
        std::vector<uint8_t> damaged = bytes;
        StoreLittleU32(&damaged[c.offset], c.value);
        EXPECT_EQ(c.fault, CheckWrittenLayout(damaged).fault);
    }
}

TEST_F(CompoundWriterTest, StreamsOfEverySizeReadBackPadded)
{
    // The sizes lie on and around the 64-byte mini sector, the 512-byte sector and the 4096-byte
    // cutoff. The last, 128 sectors, fills sectors 2 to 129 and so ends right where the second FAT
    // sector goes.
    static const uint32_t sizes[] = {0, 1, 63, 64, 511, 512, 513, 4095, 4096, 4097, 65 * 512 + 3, 128 * 512};
    // One byte at a time, exactly one sector, and a piece that spans several sectors in one call.
    for (uint32_t piece : {1u, 512u, 5000u}) {
        for (uint32_t size : sizes) {
            for (int version : {8, 7}) {
                SCOPED_TRACE(testing::Message() << "size " << size << " piece " << piece << " version " << version);
                std::vector<uint8_t> data = PatternBytes(size, size);
                // Cases run from long to short as well, and nothing of a longer container may
                // remain behind a shorter one.
                file.Truncate(0);
                ASSERT_EQ(1, WriteContainer(data, piece, version));
                std::vector<uint8_t> bytes = file.Contents();
                ASSERT_EQ("", CheckWrittenLayout(bytes).fault);
                EXPECT_EQ(Padded(data), ReadBack());
                // Even a one-byte stream must be read through the ordinary FAT, since padding
                // lifts its size to the cutoff.
                EXPECT_EQ(0, CompoundReader.mini);
            }
        }
    }
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

TEST_F(CompoundWriterTest, SectorsFollowTheFixedLayout)
{
    // FAT sector n describes sectors 128n to 128n + 127 and stands after the first two sectors of
    // that block: 1 for the first block, where the directory precedes it, then 130 and 258. If the
    // stream ends after only one sector of a new block, the FAT sector follows at once, which is
    // why 127 stream sectors put it at 129.
    static const struct {
        const char* what;
        uint32_t sectors;                       // of stream bytes written
        std::vector<uint32_t> stream;
        std::vector<uint32_t> fats;
    } cases[] = {
        {"padded to eight sectors", 3, SectorRanges({{2, 9}}), {1}},
        {"filling the first block", 126, SectorRanges({{2, 127}}), {1}},
        {"last sector opens a block", 127, SectorRanges({{2, 128}}), {1, 129}},
        {"second block begins", 128, SectorRanges({{2, 129}}), {1, 130}},
        {"two hundred sectors", 200, SectorRanges({{2, 129}, {131, 202}}), {1, 130}},
        {"third block", 300, SectorRanges({{2, 129}, {131, 257}, {259, 303}}), {1, 130, 258}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        file.Truncate(0);
        ASSERT_EQ(1, WriteContainer(PatternBytes(c.sectors * 512, 4)));
        std::vector<uint8_t> bytes = file.Contents();
        WrittenLayout layout = CheckWrittenLayout(bytes);
        ASSERT_EQ("", layout.fault);
        EXPECT_EQ(c.stream, layout.stream);
        EXPECT_EQ(c.fats, layout.fatSectors);
        EXPECT_EQ(c.fats.size(), LoadLittleU32(&bytes[0x2C]));
        EXPECT_EQ(0u, layout.difatSectors.size());
        // Header, directory, FAT sectors and stream: for 200 stream sectors that is 1 + 1 + 2 +
        // 200 = 204 units of 512 bytes.
        EXPECT_EQ((1 + 1 + c.fats.size() + c.stream.size()) * 512, bytes.size());
    }
}

TEST_F(CompoundWriterTest, TheHeaderAndDirectoryAreWrittenAsFixed)
{
    // left, right and child are directory entry numbers, start is a sector number and size is in
    // bytes.
    struct ExpectedEntry {
        std::wstring name;
        uint8_t type;
        uint32_t left, right, child, start, size, last;
    };
    const uint32_t none = COMPOUND_FREE_SECTOR, end = COMPOUND_END_OF_CHAIN;
    for (int version : {8, 7}) {
        SCOPED_TRACE(version);
        file.Truncate(0);
        ASSERT_EQ(1, WriteContainer(PatternBytes(100, 1), 1000, version));
        std::vector<uint8_t> bytes = file.Contents();
        static const uint8_t fixedHeader[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3E, 0, 3, 0, 0xFE, 0xFF, 9, 0, 6, 0};
        EXPECT_EQ(0, memcmp(bytes.data(), fixedHeader, sizeof fixedHeader));
        // A 100-byte stream needs one FAT sector, named in the first DIFAT slot at 0x4C. The
        // second slot at 0x50 and the last at 0x1FC (0x4C + 4 * 108) must be free.
        static const struct {
            uint32_t offset;
            uint32_t value;
        } fields[] = {
            {0x28, 0}, {0x2C, 1}, {0x30, 0}, {0x34, 0}, {0x38, 0x1000}, {0x3C, 0xFFFFFFFE},
            {0x40, 0}, {0x44, 0xFFFFFFFE}, {0x48, 0}, {0x4C, 1}, {0x50, 0xFFFFFFFF}, {0x1FC, 0xFFFFFFFF},
        };
        for (const auto& field : fields) EXPECT_EQ(field.value, LoadLittleU32(&bytes[field.offset])) << field.offset;

        // The root's child is entry 2, with entry 1 on its left and 3 on its right. Compound files
        // order names by length first, so both "Workbook" and "Book" sort before the longer
        // summary names. The last name is split in two literals because the D would otherwise be
        // read as a further digit of the hex escape.
        const ExpectedEntry entries[4] = {
            {L"Root Entry", 5, none, none, 2, end, 0, 0xFFFFFFFF},
            {version == 8 ? L"Workbook" : L"Book", 2, none, none, none, 2, 4096, 11},
            {L"\x05SummaryInformation", 2, 1, 3, none, end, 0, 0},
            {L"\x05" L"DocumentSummaryInformation", 2, none, none, none, end, 0, 0},
        };
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            const uint8_t* e = &bytes[512 + 128 * i];
            const ExpectedEntry& x = entries[i];
            // Names fill a 64-byte field padded with zeros. Copying two bytes a character relies
            // on the 16-bit wchar_t of Windows. The length checked below counts the terminator: 18
            // bytes for "Workbook".
            uint8_t name[64] = {0};
            memcpy(name, x.name.c_str(), x.name.size() * 2);
            EXPECT_EQ(0, memcmp(e, name, 64));
            EXPECT_EQ((x.name.size() + 1) * 2, (size_t)(e[0x40] | e[0x41] << 8));
            EXPECT_EQ(x.type, e[0x42]);
            EXPECT_EQ(1, e[0x43]);
            EXPECT_EQ(x.left, LoadLittleU32(e + 0x44));
            EXPECT_EQ(x.right, LoadLittleU32(e + 0x48));
            EXPECT_EQ(x.child, LoadLittleU32(e + 0x4C));
            for (int k = 0x50; k < 0x74; k++) EXPECT_EQ(0, e[k]) << k;   // class id, state bits, times
            EXPECT_EQ(x.start, LoadLittleU32(e + 0x74));
            EXPECT_EQ(x.size, LoadLittleU32(e + 0x78));
            EXPECT_EQ(x.last, LoadLittleU32(e + 0x7C));
        }
    }
}

TEST_F(CompoundWriterTest, ValuesAreWrittenLittleEndianAndCounted)
{
    WriteCompoundHeader(file.handle, 8);
    BeginCompoundStream();
    // The offset counts stream bytes only, so it is 0 although the header, directory and first FAT
    // sector lie before the stream in the file.
    EXPECT_EQ(0u, GetStreamOffset());
    WriteStreamU8(0x12);
    WriteStreamU16(0x3456);
    WriteStreamU32(0x789ABCDE);
    EXPECT_EQ(7u, GetStreamOffset());
    WriteStreamZeros(5);
    WriteStreamU8(0xFF);
    WriteStreamZeros(1030);     // across two sector ends
    WriteStreamU16(0xA55A);
    // 7 + 5 + 1 + 1030 + 2: zeros count like any other bytes.
    EXPECT_EQ(1045u, GetStreamOffset());
    ASSERT_EQ(1, FinishCompoundStream());

    std::vector<uint8_t> expected = {0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0, 0, 0, 0, 0, 0xFF};
    expected.resize(expected.size() + 1030, 0);
    expected.push_back(0x5A);
    expected.push_back(0xA5);
    EXPECT_EQ(Padded(expected), ReadBack());
}

TEST_F(CompoundWriterTest, PatchesReachFieldsWrittenEarlier)
{
    // A patch is accepted once all four bytes of the field are written, that is when at + 4 <=
    // patchAfter. 508 + 4 fits in 512; 510 + 4 does not fit in 513, though three of its bytes are
    // there.
    static const struct {
        const char* what;
        uint32_t at;            // stream offset of the field
        uint32_t patchAfter;    // stream bytes written when it is patched
        uint32_t total;
        int accepted;
    } cases[] = {
        {"in the current sector", 100, 200, 3000, 1},
        {"in a written sector", 100, 2000, 3000, 1},
        {"the last bytes of a full buffer", 508, 512, 3000, 1},
        {"across two written sectors", 510, 2000, 3000, 1},
        {"across into the current sector", 510, 600, 3000, 1},
        {"across the second block's FAT sector", 128 * 512 - 2, 129 * 512, 130 * 512, 1},
        {"across it, into the current sector", 128 * 512 - 3, 128 * 512 + 1, 130 * 512, 1},
        {"at the start of the sector after a full one", 1024, 1028, 3000, 1},
        {"not yet written", 100, 102, 3000, 0},
        {"into a sector not yet begun", 510, 512, 3000, 0},
        {"partly written", 510, 513, 3000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> data = PatternBytes(c.total, 6);
        file.Truncate(0);
        WriteCompoundHeader(file.handle, 8);
        BeginCompoundStream();
        WriteStreamBytes(data.data(), c.at);
        // A patch is addressed by file offset, so it must be noted before the field is written.
        // For at = 128 * 512 - 2 the field starts in the last two bytes of sector 129, and its
        // other half belongs at the start of sector 131, because sector 130 is a FAT sector.
        uint32_t field = GetStreamFileOffset();
        WriteStreamBytes(data.data() + c.at, c.patchAfter - c.at);
        EXPECT_EQ(c.accepted, PatchStreamU32(0xC0FFEE11, field));
        WriteStreamBytes(data.data() + c.patchAfter, c.total - c.patchAfter);
        ASSERT_EQ(1, FinishCompoundStream());
        ASSERT_EQ("", CheckWrittenLayout(file.Contents()).fault);
        // A refused patch must leave the stream as it was, so the expected data changes only for
        // accepted ones.
        if (c.accepted) StoreLittleU32(&data[c.at], 0xC0FFEE11);
        EXPECT_EQ(Padded(data), ReadBack());
    }
}

TEST_F(CompoundWriterTest, PatchesOutsideTheStreamAreRefused)
{
    // 130 * 512 + 10 bytes take 131 sectors: 2 to 129 and 131 to 133, with only 10 bytes in the
    // last. A field at byte 8 of sector 133 would need 12.
    std::vector<uint8_t> data = PatternBytes(130 * 512 + 10, 8);
    ASSERT_EQ(1, WriteContainer(data));
    std::vector<uint8_t> unpatched = file.Contents();

    static const struct {
        const char* what;
        uint32_t offset;
    } cases[] = {
        {"header", 0x30},
        {"header end", 508},
        {"directory", 512 + 128 + 0x74},
        {"directory end", 1022},
        {"first FAT sector", 1024 + 8},
        {"second FAT sector", 131 * 512 + 8},
        {"beyond what is written", (133 + 1) * 512 + 8},
        {"beyond the file", 0x7FFFFFF0},
    };
    file.Truncate(0);
    WriteCompoundHeader(file.handle, 8);
    BeginCompoundStream();
    WriteStreamBytes(data.data(), (uint32_t)data.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(0, PatchStreamU32(0x12345678, c.offset));
    }
    ASSERT_EQ(1, FinishCompoundStream());
    // Comparing whole files also shows that the refused patches left the header, directory and FAT
    // untouched.
    EXPECT_EQ(unpatched, file.Contents());
}

TEST_F(CompoundWriterTest, FatSectorsBeyondTheHeaderGoIntoDifatSectors)
{
    // The header names 109 FAT sectors; FAT sector 109 (block 109, sectors
    // 13952 on) is named by a DIFAT sector standing just before it, and FAT
    // sector 236 by a second one linked from the first.
    static const struct {
        uint32_t sectors;   // of stream bytes
        uint32_t fatCount;
        std::vector<uint32_t> difats;
    } cases[] = {
        {13960, 110, {13954}},
        {30080, 237, {13954, 30210}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sectors);
        std::vector<uint8_t> data = PatternBytes(c.sectors * 512, 2);
        std::vector<uint32_t> sectorStarts;
        file.Truncate(0);
        WriteCompoundHeader(file.handle, 8);
        BeginCompoundStream();
        for (uint32_t k = 0; k < c.sectors; k++) {
            // Taken at a sector boundary, the offset is already that of the next stream sector,
            // past any FAT or DIFAT sector in between.
            sectorStarts.push_back(GetStreamFileOffset());
            WriteStreamBytes(&data[k * 512], 512);
        }
        // A field across the stream sectors on both sides of the DIFAT and FAT sectors.
        uint32_t straddling = 0;
        for (uint32_t k = 0; k < c.sectors; k++) {
            // Sector 13953 is the last stream sector before DIFAT sector 13954 and FAT sector
            // 13955, so the stream goes on at 13956. Were no start to match, straddling would stay
            // 0 and the assertion below would stop the test.
            if (sectorStarts[k] == (13953 + 1) * 512) straddling = k;
        }
        ASSERT_EQ((13956u + 1) * 512, sectorStarts[straddling + 1]);
        EXPECT_EQ(1, PatchStreamU32(0xA1B2C3D4, sectorStarts[straddling] + 510));
        StoreLittleU32(&data[straddling * 512 + 510], 0xA1B2C3D4);
        ASSERT_EQ(1, FinishCompoundStream());

        std::vector<uint8_t> bytes = file.Contents();
        WrittenLayout layout = CheckWrittenLayout(bytes);
        ASSERT_EQ("", layout.fault);
        EXPECT_EQ(c.fatCount, layout.fatSectors.size());
        EXPECT_EQ(c.difats, layout.difatSectors);
        // Each DIFAT sector stands directly before the first FAT sector it names: FAT sector 109
        // is at 13955 and FAT sector 236 at 30211.
        for (size_t d = 0; d < c.difats.size(); d++) EXPECT_EQ(c.difats[d] + 1, layout.fatSectors[109 + 127 * d]);
        EXPECT_EQ(c.sectors, layout.stream.size());
        EXPECT_EQ(Padded(data), ReadBack());

        // The reader gives up on a DIFAT that the header does not describe truly.
        const uint32_t lastDifat = c.difats.back();
        // A link on from the last DIFAT sector in use is never followed.
        const int oneDifat = c.difats.size() == 1;
        // Slot 0 of the last DIFAT sector names a FAT sector the file needs, so both damages to it
        // must stop the opening. The two link damages hit the first DIFAT sector: with two in use
        // the second can no longer be reached, with one the link does not matter.
        const struct {
            const char* what;
            uint32_t offset;
            uint32_t value;
            int opens;
        } damages[] = {
            {"too few DIFAT sectors", 0x48, (uint32_t)c.difats.size() - 1, 0},
            {"DIFAT beyond the file", 0x44, 900000, 0},
            {"DIFAT slot free", (lastDifat + 1) * 512, COMPOUND_FREE_SECTOR, 0},
            {"DIFAT slot beyond the file", (lastDifat + 1) * 512, 0x00FFFFFF, 0},
            {"DIFAT chain loops", (c.difats[0] + 1) * 512 + 4 * 127, c.difats[0], oneDifat},
            {"DIFAT chain leaves the file", (c.difats[0] + 1) * 512 + 4 * 127, 0x00FFFFFF, oneDifat},
        };
        for (const auto& d : damages) {
            SCOPED_TRACE(d.what);
            uint8_t value[4];
            StoreLittleU32(value, d.value);
            file.Overwrite(d.offset, value, 4);
            EXPECT_EQ(d.opens, OpenWorkbookStream(file.handle));
            // Puts the original bytes back. That the file then opens again shows that the damage
            // alone caused the refusal, and the next case starts from a sound file.
            file.Overwrite(d.offset, &bytes[d.offset], 4);
            EXPECT_EQ(1, OpenWorkbookStream(file.handle));
        }
    }
}

TEST_F(CompoundWriterTest, AFailedWriteIsReportedOnceAtTheEnd)
{
    // Write sharing is needed because the fixture's own handle to the same file is open for
    // writing; without it this open would fail.
    HANDLE readOnly = CreateFileWide(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, readOnly);
    static const struct {
        const char* what;
        int readOnly;       // else no file at all
    } cases[] = {
        {"read-only handle", 1},
        {"no file", 0},
    };
    std::vector<uint8_t> data = PatternBytes(3000, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearMessageBoxes();
        WriteCompoundHeader(c.readOnly ? readOnly : INVALID_HANDLE_VALUE, 8);
        BeginCompoundStream();
        // 3000 bytes span several sectors, so writes fail well before the end. The call returns
        // nothing, and the failure shows only in the result of FinishCompoundStream and in a
        // single message box.
        WriteStreamBytes(data.data(), (uint32_t)data.size());
        EXPECT_EQ(0, FinishCompoundStream());
        EXPECT_EQ(1u, RecordedMessageBoxes().size());
        EXPECT_EQ(1, CountMessageBoxes(L"Unable to write output file"));
    }
    CloseHandle(readOnly);

    // The next save starts afresh.
    ClearMessageBoxes();
    // A failure still remembered from the saves above would make this one return 0.
    ASSERT_EQ(1, WriteContainer(data));
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
    EXPECT_EQ(Padded(data), ReadBack());
}

TEST_F(CompoundWriterTest, WritingAndReadingTakeNoHeapMemory)
{
    // Neither side allocates, so no allocation failure can stop them.
    long before = CountLiveBlocks();
    // Built before allocation failure is switched on. These 70000 bytes take 137 sectors, so the
    // save passes the second FAT sector too. The vector is still alive at the final count, which
    // therefore matches only if vector memory is not part of it.
    std::vector<uint8_t> data = PatternBytes(70000, 3);
    SetAllocationFailure(1);
    ASSERT_EQ(1, WriteContainer(data));
    EXPECT_EQ(Padded(data), ReadBack());
    SetAllocationFailure(0);
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
    EXPECT_EQ(before, CountLiveBlocks());
}

}  // namespace
