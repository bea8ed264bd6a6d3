// The compound-file reader on containers built here: streams in ordinary and
// mini sectors, sectors placed forwards and backwards, directories of several
// sectors, and damaged containers that must not be read.
#include "tests/files/compound_test_support.h"

#include <string.h>

#include <algorithm>
#include <functional>

namespace {

// One directory entry of a built container; entry 0 is the root.
struct FixtureEntry {
    std::wstring name;
    uint8_t type;                   // 1 storage, 2 stream, 5 root
    std::vector<uint8_t> data;      // of a stream
    uint32_t child = COMPOUND_FREE_SECTOR;
};

// Where each chain's sectors go: in rising order, or the last sector first so
// that only the FAT tells the order.
enum FixtureOrder { SECTORS_FORWARDS, SECTORS_BACKWARDS };

// A built container and where its parts went, for tests that damage it.
struct CompoundFixture {
    std::vector<uint8_t> bytes;
    uint32_t fatSectorCount = 0;
    std::vector<uint32_t> directory;        // sectors of the directory chain
    std::vector<uint32_t> miniFat;          // sectors of the mini-FAT chain
    std::vector<uint32_t> miniStream;       // sectors of the mini stream
    std::vector<std::vector<uint32_t>> chains;  // per entry: its sectors, or its mini sectors

    uint8_t* Sector(uint32_t sector) { return &bytes[(sector + 1) * 512]; }
    uint8_t* Entry(uint32_t index) { return Sector(directory[index / 4]) + 128 * (index % 4); }
    void SetFat(uint32_t sector, uint32_t value) { StoreLittleU32(Sector(sector / 128) + 4 * (sector % 128), value); }
    void SetMiniFat(uint32_t mini, uint32_t value) { StoreLittleU32(Sector(miniFat[mini / 128]) + 4 * (mini % 128), value); }
    void SetHeader(uint32_t offset, uint32_t value) { StoreLittleU32(&bytes[offset], value); }
};

// Chains of sector numbers handed out from one counter in the order of FixtureOrder.
std::vector<uint32_t> TakeChain(uint32_t* next, uint32_t length, FixtureOrder order)
{
    std::vector<uint32_t> chain(length);
    for (uint32_t i = 0; i < length; i++) chain[i] = *next + (order == SECTORS_FORWARDS ? i : length - 1 - i);
    *next += length;
    return chain;
}

// Links a chain in a FAT (or mini FAT) held as a vector of entries.
void LinkChain(std::vector<uint32_t>* fat, const std::vector<uint32_t>& chain)
{
    for (size_t i = 0; i < chain.size(); i++) {
        (*fat)[chain[i]] = i + 1 < chain.size() ? chain[i + 1] : COMPOUND_END_OF_CHAIN;
    }
}

// Puts a stream's bytes into the sectors of its chain.
void StoreChainData(CompoundFixture* f, const std::vector<uint32_t>& chain, const std::vector<uint8_t>& data)
{
    for (size_t i = 0; i < chain.size(); i++) {
        size_t n = data.size() - i * 512 < 512 ? data.size() - i * 512 : 512;
        memcpy(f->Sector(chain[i]), data.data() + i * 512, n);
    }
}

// A version-3 container with FAT sectors first, then the directory, mini FAT,
// mini stream and the ordinary streams, each chain placed in `order`.
CompoundFixture BuildCompound(const std::vector<FixtureEntry>& entries, FixtureOrder order)
{
    CompoundFixture f;
    f.chains.resize(entries.size());

    uint32_t miniCount = 0;
    std::vector<uint32_t> miniFatEntries;
    for (size_t i = 1; i < entries.size(); i++) {
        size_t size = entries[i].data.size();
        if (entries[i].type != 2 || size == 0 || size >= 4096) continue;
        f.chains[i] = TakeChain(&miniCount, (uint32_t)((size + 63) / 64), order);
    }
    uint32_t miniFatLength = (miniCount + 127) / 128, miniStreamLength = (miniCount + 7) / 8;
    uint32_t directoryLength = (uint32_t)((entries.size() + 3) / 4), streamSectors = 0;
    for (size_t i = 1; i < entries.size(); i++) {
        if (entries[i].data.size() >= 4096) streamSectors += (uint32_t)((entries[i].data.size() + 511) / 512);
    }
    uint32_t others = directoryLength + miniFatLength + miniStreamLength + streamSectors;
    uint32_t fats = 1;
    while (fats * 128 < fats + others) fats++;
    f.fatSectorCount = fats;

    uint32_t next = fats;
    f.directory = TakeChain(&next, directoryLength, order);
    f.miniFat = TakeChain(&next, miniFatLength, order);
    f.miniStream = TakeChain(&next, miniStreamLength, order);
    for (size_t i = 1; i < entries.size(); i++) {
        if (entries[i].data.size() >= 4096) f.chains[i] = TakeChain(&next, (uint32_t)((entries[i].data.size() + 511) / 512), order);
    }

    f.bytes.assign((size_t)(next + 1) * 512, 0);
    std::vector<uint32_t> fat(fats * 128, COMPOUND_FREE_SECTOR), miniFat(miniFatLength * 128, COMPOUND_FREE_SECTOR);
    for (uint32_t i = 0; i < fats; i++) fat[i] = COMPOUND_FAT_SECTOR;
    LinkChain(&fat, f.directory);
    LinkChain(&fat, f.miniFat);
    LinkChain(&fat, f.miniStream);
    std::vector<uint8_t> miniData((size_t)miniStreamLength * 512, 0);
    for (size_t i = 1; i < entries.size(); i++) {
        const std::vector<uint8_t>& data = entries[i].data;
        if (data.size() >= 4096) {
            LinkChain(&fat, f.chains[i]);
            StoreChainData(&f, f.chains[i], data);
        } else if (!data.empty()) {
            LinkChain(&miniFat, f.chains[i]);
            for (size_t k = 0; k < f.chains[i].size(); k++) {
                size_t n = data.size() - k * 64 < 64 ? data.size() - k * 64 : 64;
                memcpy(&miniData[f.chains[i][k] * 64], data.data() + k * 64, n);
            }
        }
    }
    for (uint32_t i = 0; i < fats; i++) memcpy(f.Sector(i), &fat[i * 128], 512);
    for (uint32_t i = 0; i < miniFatLength; i++) memcpy(f.Sector(f.miniFat[i]), &miniFat[i * 128], 512);
    StoreChainData(&f, f.miniStream, miniData);

    for (size_t i = 0; i < entries.size(); i++) {
        uint8_t* e = f.Entry((uint32_t)i);
        const FixtureEntry& entry = entries[i];
        memcpy(e, entry.name.c_str(), (entry.name.size() + 1) * 2);
        e[0x40] = (uint8_t)((entry.name.size() + 1) * 2);
        e[0x42] = entry.type;
        e[0x43] = 1;
        StoreLittleU32(e + 0x44, COMPOUND_FREE_SECTOR);
        StoreLittleU32(e + 0x48, COMPOUND_FREE_SECTOR);
        StoreLittleU32(e + 0x4C, entry.child);
        uint32_t start = COMPOUND_END_OF_CHAIN, size = (uint32_t)entry.data.size();
        if (i == 0) {
            if (!f.miniStream.empty()) start = f.miniStream[0];
            size = miniCount * 64;
        } else if (!f.chains[i].empty()) {
            start = f.chains[i][0];
        }
        StoreLittleU32(e + 0x74, start);
        StoreLittleU32(e + 0x78, size);
    }

    static const uint8_t head[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    memcpy(&f.bytes[0], head, sizeof head);
    f.bytes[0x18] = 0x3E;
    f.bytes[0x1A] = 3;
    f.bytes[0x1C] = 0xFE;
    f.bytes[0x1D] = 0xFF;
    f.bytes[0x1E] = 9;
    f.bytes[0x20] = 6;
    f.SetHeader(0x2C, fats);
    f.SetHeader(0x30, f.directory[0]);
    f.SetHeader(0x38, 4096);
    f.SetHeader(0x3C, f.miniFat.empty() ? COMPOUND_END_OF_CHAIN : f.miniFat[0]);
    f.SetHeader(0x40, miniFatLength);
    f.SetHeader(0x44, COMPOUND_END_OF_CHAIN);
    for (uint32_t i = 0; i < 109; i++) f.SetHeader(0x4C + 4 * i, i < fats ? i : COMPOUND_FREE_SECTOR);
    return f;
}

FixtureEntry Root(uint32_t child = 1)
{
    return {L"Root Entry", 5, {}, child};
}

FixtureEntry Stream(const wchar_t* name, uint32_t size, uint32_t seed)
{
    return {name, 2, PatternBytes(size, seed)};
}

class CompoundReaderTest : public ModelTest {
protected:
    TempFile file;

    // Writes the container and opens its workbook stream.
    int Open(const std::vector<uint8_t>& bytes)
    {
        file.Replace(bytes);
        return OpenWorkbookStream(file.handle);
    }
};

TEST_F(CompoundReaderTest, StreamsAroundTheSectorSizesReadBackWhole)
{
    static const uint32_t sizes[] = {0, 1, 63, 64, 65, 511, 512, 4095, 4096, 4097, 70000};
    for (FixtureOrder order : {SECTORS_FORWARDS, SECTORS_BACKWARDS}) {
        for (uint32_t size : sizes) {
            SCOPED_TRACE(testing::Message() << "size " << size << " order " << order);
            CompoundFixture f = BuildCompound(
                {Root(), Stream(L"Before", 300, 1), Stream(L"Workbook", size, 2), Stream(L"After", 5000, 3)}, order);
            ASSERT_EQ(1, Open(f.bytes));
            EXPECT_EQ(size, CompoundReader.size);
            EXPECT_EQ((int32_t)(size < 4096), CompoundReader.mini);
            EXPECT_EQ(PatternBytes(size, 2), ReadRestOfStream());
            EXPECT_EQ(size, CompoundReader.position);
        }
    }
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

TEST_F(CompoundReaderTest, AnyEntryOfAManySectorDirectoryCanHoldTheStream)
{
    // Streams on both sides of the mini-stream cutoff; each in turn is made the
    // workbook stream, so that it stands in each of three directory sectors.
    static const uint32_t sizes[] = {0, 1, 63, 64, 4095, 4096, 4097, 200, 9000, 640, 3000};
    const int count = sizeof sizes / sizeof sizes[0];
    for (FixtureOrder order : {SECTORS_FORWARDS, SECTORS_BACKWARDS}) {
        for (int chosen = 0; chosen < count; chosen++) {
            SCOPED_TRACE(testing::Message() << "entry " << chosen + 1 << " order " << order);
            std::vector<FixtureEntry> entries = {Root()};
            std::vector<std::wstring> names(count);
            for (int i = 0; i < count; i++) {
                names[i] = i == chosen ? L"Workbook" : L"Stream" + std::to_wstring(i);
                entries.push_back(Stream(names[i].c_str(), sizes[i], i));
            }
            ASSERT_EQ(1, Open(BuildCompound(entries, order).bytes));
            EXPECT_EQ(PatternBytes(sizes[chosen], chosen), ReadRestOfStream());
        }
    }
}

TEST_F(CompoundReaderTest, MiniSectorsBeyondTheFirstMiniFatSector)
{
    // 130 mini sectors of other streams come first, so the workbook stream
    // lives in mini sectors 130 to 145, described by the second mini-FAT sector;
    // a second case starts it at 120 so that its chain crosses into that sector.
    static const struct {
        uint32_t padding;   // bytes of the stream before it: 64 each mini sector
        uint32_t firstMini;
    } cases[] = {
        {130 * 64, 130},
        {120 * 64, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstMini);
        std::vector<FixtureEntry> entries = {Root()};
        uint32_t left = c.padding;
        for (int i = 0; left > 0; i++) {
            uint32_t size = left < 4032 ? left : 4032;
            entries.push_back(Stream((L"Pad" + std::to_wstring(i)).c_str(), size, i));
            left -= size;
        }
        entries.push_back(Stream(L"Workbook", 1000, 9));
        CompoundFixture f = BuildCompound(entries, SECTORS_FORWARDS);
        ASSERT_EQ(c.firstMini, f.chains.back().front());
        ASSERT_EQ(2u, f.miniFat.size());
        ASSERT_EQ(1, Open(f.bytes));
        EXPECT_EQ(PatternBytes(1000, 9), ReadRestOfStream(64));
    }
}

TEST_F(CompoundReaderTest, TheStreamIsChosenByItsExactName)
{
    static const struct {
        const wchar_t* first;
        const wchar_t* second;
        int expected;       // which of the two is read; 0 = neither
    } cases[] = {
        {L"Workbook", L"Book", 1},
        {L"Book", L"Workbook", 2},      // "Workbook" is searched through the whole directory first
        {L"Book", L"Other", 1},
        {L"Other", L"Book", 2},
        {L"WORKBOOK", L"workbook", 0},  // case matters
        {L"BOOK", L"book", 0},
        {L"Workbooks", L"Work", 0},
        {L"Other", L"Workbook", 2},
    };
    for (const auto& c : cases) {
        for (uint32_t size : {100u, 5000u}) {
            SCOPED_TRACE(testing::Message() << c.first << " " << c.second << " " << size);
            CompoundFixture f =
                BuildCompound({Root(), Stream(c.first, size, 1), Stream(c.second, size, 2)}, SECTORS_BACKWARDS);
            ASSERT_EQ(c.expected != 0, Open(f.bytes));
            EXPECT_EQ(c.expected ? PatternBytes(size, c.expected) : std::vector<uint8_t>(), ReadRestOfStream());
        }
    }
}

TEST_F(CompoundReaderTest, AStreamInsideNestedStoragesIsFound)
{
    // The directory is searched entry by entry; the storage tree is not walked.
    CompoundFixture f = BuildCompound({Root(1), {L"Outer", 1, {}, 2}, {L"Inner", 1, {}, 3},
                                       Stream(L"Workbook", 777, 4), Stream(L"Other", 5000, 5)},
                                      SECTORS_FORWARDS);
    ASSERT_EQ(1, Open(f.bytes));
    EXPECT_EQ(PatternBytes(777, 4), ReadRestOfStream());
}

TEST_F(CompoundReaderTest, BookIsReadWhenTheWorkbookStreamIsDamaged)
{
    CompoundFixture f = BuildCompound({Root(), Stream(L"Workbook", 5000, 1), Stream(L"Book", 5000, 2)},
                                      SECTORS_FORWARDS);
    f.SetFat(f.chains[1][3], f.chains[1][1]);
    ASSERT_EQ(1, Open(f.bytes));
    EXPECT_EQ(PatternBytes(5000, 2), ReadRestOfStream());
}

TEST_F(CompoundReaderTest, ReadsStopAtTheEndAndSkipsMoveThePosition)
{
    for (uint32_t size : {1000u, 5000u}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> data = PatternBytes(size, 7);
        ASSERT_EQ(1, Open(BuildCompound({Root(), Stream(L"Workbook", size, 7)}, SECTORS_BACKWARDS).bytes));
        uint8_t buffer[16];
        CompoundReader.position += 700;     // skip across sectors and mini sectors
        ASSERT_EQ(16u, ReadStreamBytes(buffer, 16));
        EXPECT_EQ(0, memcmp(buffer, &data[700], 16));
        CompoundReader.position = size - 4;
        EXPECT_EQ(4u, ReadStreamBytes(buffer, 10));
        EXPECT_EQ(0, memcmp(buffer, &data[size - 4], 4));
        EXPECT_EQ(0u, ReadStreamBytes(buffer, 10));
        CompoundReader.position = 3;        // back to the start: read again from the first sector
        ASSERT_EQ(2u, ReadStreamBytes(buffer, 2));
        EXPECT_EQ(data[3], buffer[0]);
        CompoundReader.position = size + 100;
        EXPECT_EQ(0u, ReadStreamBytes(buffer, 10));
        EXPECT_EQ(0u, ReadStreamBytes(buffer, 1));
    }
}

TEST_F(CompoundReaderTest, DamagedContainersAreNotRead)
{
    // The workbook stream is entry 5, in the second directory sector; entry 1
    // holds a small stream so that the mini stream exists for both sizes.
    typedef std::function<void(CompoundFixture&)> Damage;
    static const struct {
        const char* what;
        uint32_t size;      // of the workbook stream
        Damage damage;
    } cases[] = {
        {"signature", 6000, [](CompoundFixture& f) { f.bytes[3] ^= 1; }},
        {"sector shift", 6000, [](CompoundFixture& f) { f.bytes[0x1E] = 12; }},
        {"mini sector shift", 1000, [](CompoundFixture& f) { f.bytes[0x20] = 7; }},
        {"shorter than a header", 6000, [](CompoundFixture& f) { f.bytes.resize(300); }},
        {"only a header", 6000, [](CompoundFixture& f) { f.bytes.resize(512); }},
        {"directory beyond the file", 6000, [](CompoundFixture& f) { f.SetHeader(0x30, 100000); }},
        {"directory is a mark", 6000, [](CompoundFixture& f) { f.SetHeader(0x30, COMPOUND_FAT_SECTOR); }},
        {"directory chain loops", 6000, [](CompoundFixture& f) { f.SetFat(f.directory[0], f.directory[0]); }},
        {"directory chain leaves the file", 6000, [](CompoundFixture& f) { f.SetFat(f.directory[0], 0x7FFFFFF0); }},
        {"directory chain is free", 6000, [](CompoundFixture& f) { f.SetFat(f.directory[0], COMPOUND_FREE_SECTOR); }},
        {"FAT sector not named", 6000, [](CompoundFixture& f) { f.SetHeader(0x4C, COMPOUND_FREE_SECTOR); }},
        {"FAT sector beyond the file", 6000, [](CompoundFixture& f) { f.SetHeader(0x4C, 5000000); }},
        {"size beyond the file", 6000, [](CompoundFixture& f) { StoreLittleU32(f.Entry(5) + 0x78, 0x7FFFFFFF); }},
        {"size of all ones", 6000, [](CompoundFixture& f) { StoreLittleU32(f.Entry(5) + 0x78, 0xFFFFFFFF); }},
        {"size beyond the chain", 6000, [](CompoundFixture& f) { StoreLittleU32(f.Entry(5) + 0x78, 6145); }},
        {"start beyond the file", 6000, [](CompoundFixture& f) { StoreLittleU32(f.Entry(5) + 0x74, 90000); }},
        {"start is end of chain", 6000, [](CompoundFixture& f) { StoreLittleU32(f.Entry(5) + 0x74, COMPOUND_END_OF_CHAIN); }},
        {"stream chain loops", 6000, [](CompoundFixture& f) { f.SetFat(f.chains[5][11], f.chains[5][2]); }},
        {"stream chain loops after its size", 6000, [](CompoundFixture& f) { f.SetFat(f.chains[5][11], f.chains[5][0]); }},
        {"stream chain leaves the file", 6000, [](CompoundFixture& f) { f.SetFat(f.chains[5][4], 0x00FFFFFF); }},
        {"stream chain ends early", 6000, [](CompoundFixture& f) { f.SetFat(f.chains[5][4], COMPOUND_END_OF_CHAIN); }},
        {"stream chain is free", 6000, [](CompoundFixture& f) { f.SetFat(f.chains[5][4], COMPOUND_FREE_SECTOR); }},
        {"mini chain loops", 1000, [](CompoundFixture& f) { f.SetMiniFat(f.chains[5][9], f.chains[5][3]); }},
        {"mini chain ends early", 1000, [](CompoundFixture& f) { f.SetMiniFat(f.chains[5][9], COMPOUND_END_OF_CHAIN); }},
        {"mini sector without mini-FAT entry", 1000, [](CompoundFixture& f) { f.SetMiniFat(f.chains[5][2], 128); }},
        {"mini sector beyond the mini stream", 1000, [](CompoundFixture& f) { f.SetMiniFat(f.chains[5][2], 127); }},
        {"mini start beyond the mini FAT", 1000, [](CompoundFixture& f) { StoreLittleU32(f.Entry(5) + 0x74, 4000); }},
        {"mini size beyond the chain", 1000, [](CompoundFixture& f) { StoreLittleU32(f.Entry(5) + 0x78, 1025); }},
        {"mini stream beyond the file", 1000, [](CompoundFixture& f) { StoreLittleU32(f.Entry(0) + 0x74, 80000); }},
        {"mini stream loops", 1000, [](CompoundFixture& f) { f.SetFat(f.miniStream[1], f.miniStream[0]); }},
        {"mini stream too short", 1000, [](CompoundFixture& f) { f.SetFat(f.miniStream[0], COMPOUND_END_OF_CHAIN); }},
        {"mini FAT beyond the file", 1000, [](CompoundFixture& f) { f.SetHeader(0x3C, 80000); }},
        {"mini FAT loops", 1000, [](CompoundFixture& f) { f.SetFat(f.miniFat[0], f.miniFat[0]); }},
        {"no mini FAT", 1000, [](CompoundFixture& f) { f.SetHeader(0x3C, COMPOUND_END_OF_CHAIN); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CompoundFixture f = BuildCompound({Root(), Stream(L"Small", 200, 1), Stream(L"Big", 5000, 2),
                                           Stream(L"Third", 100, 3), Stream(L"Empty", 0, 4),
                                           Stream(L"Workbook", c.size, 5)},
                                          SECTORS_FORWARDS);
        c.damage(f);
        EXPECT_EQ(0, Open(f.bytes));
        uint8_t buffer[8];
        EXPECT_EQ(0u, ReadStreamBytes(buffer, sizeof buffer));
    }
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

TEST_F(CompoundReaderTest, ATruncatedFileIsRefusedOrGivesAPrefixOfItsStream)
{
    static const struct {
        const char* what;
        uint32_t size;
        FixtureOrder order;
    } cases[] = {
        {"mini stream", 1000, SECTORS_FORWARDS},
        {"mini stream, backwards", 1000, SECTORS_BACKWARDS},
        {"ordinary stream", 4600, SECTORS_FORWARDS},
        {"ordinary stream, backwards", 4600, SECTORS_BACKWARDS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> data = PatternBytes(c.size, 3);
        CompoundFixture f = BuildCompound({Root(), Stream(L"Workbook", c.size, 3)}, c.order);
        ASSERT_EQ(1, Open(f.bytes));
        ASSERT_EQ(data, ReadRestOfStream());
        for (uint32_t length = (uint32_t)f.bytes.size(); length-- > 0;) {
            // Every cut inside the header; past it, the cuts at and beside each
            // 64-byte boundary, where a mini sector or a sector loses its end or
            // is left one byte short or long (a cut further inside a sector
            // leaves it short as those do).
            if (length >= 512 && (length + 1) % 64 > 2) continue;
            file.Truncate(length);
            if (!OpenWorkbookStream(file.handle)) continue;
            std::vector<uint8_t> read = ReadRestOfStream(100);
            ASSERT_LE(read.size(), data.size()) << length;
            ASSERT_TRUE(std::equal(read.begin(), read.end(), data.begin())) << length;
        }
    }
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

}  // namespace
