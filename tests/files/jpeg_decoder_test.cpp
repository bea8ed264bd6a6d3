// The JPEG decoder against fixtures made by cjpeg (tests/data/jpeg, with the
// script that made them) and against the same files damaged on purpose. The
// JPEG bytes and the rows it decodes into sit against inaccessible pages.
#include "tests/files/picture_test_support.h"

#include <stdlib.h>

#include <functional>
#include <random>

namespace {

struct Ppm {
    // A header that cannot be read leaves rgb empty, and a file that yields no text leaves both
    // sizes at 0, which the caller's check of the width catches.
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // top row first
};

// The binary PPM that djpeg wrote.
Ppm ReadPpm(const char* name)
{
    Ppm image;
    std::vector<uint8_t> bytes = ReadPictureFixture(name);
    std::string text(bytes.begin(), bytes.end());
    int maximum = 0, used = 0;
    // %n stores a position but does not count towards sscanf's result, so 3 means that both sizes
    // and the maximum were read, and used is then the offset just past the maximum.
    if (sscanf(text.c_str(), "P6 %d %d %d%n", &image.width, &image.height, &maximum, &used) != 3) return image;
    // One whitespace byte divides the header from the pixels, hence the + 1. Skipping more could
    // swallow pixel bytes that happen to look like whitespace.
    image.rgb.assign(bytes.begin() + used + 1, bytes.end());
    return image;
}

// What one decode gave: 0 when the headers were refused.
struct Decoded {
    int parsed = 0;
    JpegContext context;
    // Where the scan's coded bytes begin in the JPEG. The tests also use it to inspect or damage
    // those bytes without touching the headers.
    uint32_t offset = 0;
    // Empty when the headers were refused, but also when they were accepted and the picture is too
    // large to measure or is over the row limit.
    std::vector<uint8_t> rows;  // as decoded, bottom row first
};

// Parses and decodes with the JPEG and the rows each ending at a no-access
// page; rows start filled with 0xA5 so that bytes left alone can be seen.
Decoded DecodeGuarded(const std::vector<uint8_t>& jpeg, uint32_t rowLimit = 64u << 20)
{
    Decoded out;
    GuardedBlock input, output;
    const uint8_t* data = input.Place(jpeg);
    out.parsed = ParseJpegHeaders(&out.context, data, (uint32_t)jpeg.size(), &out.offset);
    if (!out.parsed) return out;
    uint32_t size = 0;
    // The measured size includes a 12-byte core header, which the rows do not need. For 17 x 9
    // pixels a row is 51 bytes padded to 52, so the rows take 468 bytes and size is 480. A picture
    // over the limit returns with parsed set and no rows, so a caller that reads pixels must keep
    // within it.
    if (!MeasureCorePicture(out.context.width, out.context.height, &size) || size - 12 > rowLimit) return out;
    uint8_t* rows = output.Reserve(size - 12, 0xA5);
    DecodeJpegScan(&out.context, data + out.offset, rows);
    // The rows are copied out because the guarded blocks last only until the return.
    out.rows.assign(rows, rows + size - 12);
    return out;
}

COLORREF DecodedPixel(const Decoded& d, int x, int y)
{
    // y counts from the top of the picture although the rows are stored from the bottom, so
    // results compare directly with the top-first reference.
    return RowsPixel(d.rows.data(), d.context.width, d.context.height, x, y);
}

int LargestDifference(COLORREF a, COLORREF b)
{
    // The worst channel decides, so an error in one colour is not averaged away: RGB(220, 30, 30)
    // against RGB(218, 33, 30) gives 3.
    return std::max(
        {abs(GetRValue(a) - GetRValue(b)), abs(GetGValue(a) - GetGValue(b)), abs(GetBValue(a) - GetBValue(b))});
}

// Offset of the n-th (0-based) marker 0xFF code among the header segments, or -1.
int FindMarker(const std::vector<uint8_t>& jpeg, uint8_t code, int n = 0)
{
    // The first segment follows the two-byte start-of-image marker. The loop needs four readable
    // bytes at p, the marker and its length.
    size_t p = 2;
    while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF) {
        // n goes down only on a matching code, because && skips the decrement otherwise; with n =
        // 1 the first match is passed over and the second returned.
        if (jpeg[p + 1] == code && n-- == 0) return (int)p;
        // Coded data follows the scan header and has no segment lengths to step by, so the walk
        // ends here. The test comes after the match so that 0xDA itself can be found.
        if (jpeg[p + 1] == 0xDA) break;
        // The stored length counts its own two bytes but not the marker: a length of 67 moves p on
        // by 69.
        p += 2 + (jpeg[p + 2] << 8 | jpeg[p + 3]);
    }
    return -1;
}

// Offset of the class-and-id byte of the Huffman table with that byte, or -1.
int FindHuffmanTable(const std::vector<uint8_t>& jpeg, uint8_t classAndId)
{
    // One segment may hold several tables and a file several segments, so both are walked until
    // FindMarker runs out of segments.
    for (int n = 0;; n++) {
        int segment = FindMarker(jpeg, 0xC4, n);
        if (segment < 0) return -1;
        size_t end = segment + 2 + (jpeg[segment + 2] << 8 | jpeg[segment + 3]);
        for (size_t p = segment + 4; p + 17 <= end;) {
            if (jpeg[p] == classAndId) return (int)p;
            // The 16 counts give the number of codes of each length, and one symbol byte follows
            // for each code. Counts that add up to 12 make a table of 17 + 12 = 29 bytes, and the
            // next table starts right after it.
            size_t total = 0;
            for (int i = 1; i <= 16; i++) total += jpeg[p + i];
            p += 17 + total;
        }
    }
}

class JpegDecoderTest : public ModelTest {};

TEST_F(JpegDecoderTest, NaturalImagesMatchTheReferenceDecoder)
{
    struct ReferenceCase {
        const char* jpeg;
        const char* reference;
        int mcuSize;
        int restartInterval;
        const char* restartMarkers;     // the RST numbers in the file, in order
    };
    static const ReferenceCase cases[] = {
        {"jpeg/natural-420-restart4.jpg", "jpeg/natural-420-restart4.ppm", 16, 4, "012345670"},
        {"jpeg/natural-444.jpg", "jpeg/natural-444.ppm", 8, 0, ""},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.jpeg);
        std::vector<uint8_t> jpeg = ReadPictureFixture(c.jpeg);
        Ppm reference = ReadPpm(c.reference);
        ASSERT_FALSE(jpeg.empty());
        ASSERT_EQ(128, reference.width);
        Decoded d = DecodeGuarded(jpeg);
        ASSERT_EQ(1, d.parsed);
        EXPECT_EQ(128, d.context.width);
        EXPECT_EQ(72, d.context.height);
        EXPECT_EQ(c.mcuSize, d.context.mcuSize);
        EXPECT_EQ(c.restartInterval, d.context.restartInterval);

        // The file shows what it tests: stuffed 0xFF bytes, and restarts that wrap.
        std::string markers;
        // Within a scan a data byte of 0xFF is followed by a 0 to tell it from a marker; 0xD0 to
        // 0xD7 are the restart markers.
        int stuffed = 0;
        for (size_t i = d.offset; i + 1 < jpeg.size(); i++) {
            if (jpeg[i] != 0xFF) continue;
            stuffed += jpeg[i + 1] == 0;
            if (jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7) markers += (char)('0' + jpeg[i + 1] - 0xD0);
        }
        EXPECT_GT(stuffed, 0);
        // With units of 16 pixels, 128 x 72 makes 8 across and 5 down, 40 in all. A restart every
        // 4 units gives 10 intervals with 9 markers between them, numbered 0 to 7 and then 0
        // again.
        EXPECT_EQ(c.restartMarkers, markers);

        // Both decoders use the fast integer transform. The reference drops the
        // last shift's remainder where this decoder rounds, so its samples lie
        // half a level lower, which the colour matrix makes about one level of
        // red and blue; a wrong coefficient or block is tens of levels off.
        int largest = 0, total = 0;
        for (int y = 0; y < 72; y++)
            for (int x = 0; x < 128; x++) {
                const uint8_t* r = &reference.rgb[3 * (y * 128 + x)];
                int difference = LargestDifference(DecodedPixel(d, x, y), RGB(r[0], r[1], r[2]));
                largest = std::max(largest, difference);
                total += difference;
            }
        EXPECT_LE(largest, 4);
        // The sum must stay under 18,432, an average below 2 a pixel, so an error spread over the
        // whole picture fails even where no pixel exceeds the limit of 4.
        EXPECT_LT(total, 2 * 128 * 72);
    }
}

TEST_F(JpegDecoderTest, SubsampledImageFillsExactlyItsPixels)
{
    Decoded d = DecodeGuarded(ReadPictureFixture("jpeg/steps-420.jpg"));
    ASSERT_EQ(1, d.parsed);
    EXPECT_EQ(17, d.context.width);
    EXPECT_EQ(9, d.context.height);
    // Two units across and one down cover 32 x 16 pixels, so the decoder has to drop 15 columns
    // and 7 rows. The six blocks are four of luma and one for each chroma component.
    EXPECT_EQ(16, d.context.mcuSize);
    EXPECT_EQ(6, d.context.blocksPerMcu);
    ASSERT_EQ(9u * 52, d.rows.size());
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 17; x++) {
            SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
            static const int top[3] = {40, 200, 120}, bottom[3] = {160, 10, 250};
            // The steps change at x = 8 and 16 and at y = 8, so column 16 and row 8 are each one
            // pixel wide. Pixel (16, 8) must be 250, which fails if the clipped edge blocks are
            // misplaced.
            int grey = (y < 8 ? top : bottom)[x < 8 ? 0 : x < 16 ? 1 : 2];
            EXPECT_LE(LargestDifference(DecodedPixel(d, x, y), RGB(grey, grey, grey)), 1);
        }
    // Byte 51 follows the 17 pixels of three bytes. DecodeGuarded's fill must survive there, which
    // shows that no pixel is written past the row's end.
    for (int row = 0; row < 9; row++) EXPECT_EQ(0xA5, d.rows[row * 52 + 51]) << "padding of row " << row;
}

TEST_F(JpegDecoderTest, ChromaBlocksUseTheChromaTable)
{
    Decoded d = DecodeGuarded(ReadPictureFixture("jpeg/quadrants-444.jpg"));
    ASSERT_EQ(1, d.parsed);
    EXPECT_EQ(8, d.context.mcuSize);
    EXPECT_EQ(3, d.context.blocksPerMcu);
    // Tables of ones and of eights, each scaled for the fast transform.
    EXPECT_EQ(4, d.context.quant[0][0]);
    // The first step is scaled by 4 and the next by 4 x 1.387: 5.55 rounds to 6 for the ones, and
    // 44.4 to 44 for the eights. Rounding before multiplying by 8 would give 48.
    EXPECT_EQ(6, d.context.quant[0][1]);
    EXPECT_EQ(32, d.context.quant[1][0]);
    EXPECT_EQ(44, d.context.quant[1][1]);
    static const COLORREF colours[4] = {RGB(220, 30, 30), RGB(30, 200, 40), RGB(40, 50, 210), RGB(230, 220, 40)};
    for (int q = 0; q < 4; q++) {
        SCOPED_TRACE(q);
        // Each quadrant is one 8 x 8 unit, sampled inside at (3, 4), (11, 4), (3, 12) and (11,
        // 12). Chroma scaled by the table of ones would keep an eighth of its strength, and the
        // colours would fall far outside the tolerance.
        EXPECT_LE(LargestDifference(DecodedPixel(d, (q % 2) * 8 + 3, (q / 2) * 8 + 4), colours[q]), 3);
    }
}

// After a damaged first interval the decoder finds RST0 and goes on exactly
// as in the sound file.
TEST_F(JpegDecoderTest, RestartMarkersRecoverFromDamage)
{
    std::vector<uint8_t> jpeg = ReadPictureFixture("jpeg/natural-420-restart4.jpg");
    Decoded sound = DecodeGuarded(jpeg);
    ASSERT_EQ(1, sound.parsed);
    // Looks for RST0 from the start of the scan, since the damage must end before it.
    size_t first = sound.offset;
    while (first + 1 < jpeg.size() && !(jpeg[first] == 0xFF && jpeg[first + 1] == 0xD0)) first++;
    ASSERT_LT(first + 1, jpeg.size());
    // The remainder by 0xFF keeps each written byte at 254 or less, so none of them is an 0xFF
    // that could begin a marker. Every touched byte does change: 0 becomes 13 and 0xFF becomes 6.
    // Ten bytes at either end of the interval are left as they were.
    for (size_t i = sound.offset + 10; i < first - 10; i += 3) jpeg[i] = (uint8_t)(jpeg[i] * 7 + 13) % 0xFF;
    Decoded damaged = DecodeGuarded(jpeg);
    ASSERT_EQ(1, damaged.parsed);
    int changedEarly = 0, changedLater = 0;
    for (int y = 0; y < 72; y++)
        for (int x = 0; x < 128; x++) {
            // There are 8 units to a row and 4 to an interval, so the first interval is the top
            // left 64 x 16 pixels. Pixel (70, 5) lies in unit 4 and must already match.
            int mcu = (y / 16) * 8 + x / 16;
            int changed = !(DecodedPixel(sound, x, y) == DecodedPixel(damaged, x, y));
            (mcu < 4 ? changedEarly : changedLater) += changed;
        }
    EXPECT_GT(changedEarly, 0);
    // Exact equality holds only if the restart resets the DC predictions and the decoder resumes
    // at the right unit; a leftover prediction would shift the levels of what follows.
    EXPECT_EQ(0, changedLater);
}

// Changes a copy of a fixture in place; a null one marks a fixture that is refused as it stands.
typedef std::function<void(std::vector<uint8_t>&)> JpegMutation;

TEST_F(JpegDecoderTest, FilesOutsideTheDecoderAreRefused)
{
    struct RefusedCase {
        const char* name;
        const char* fixture;
        JpegMutation mutate;
    };
    // Offsets from the frame marker: 4 is the sample precision, 5 and 6 the height, 7 and 8 the
    // width. Three bytes for each component start at 10: its id, its sampling and its quantisation
    // table. So 10 + 3 + 1 is the sampling of the second component.
    auto sof = [](std::vector<uint8_t>& j) { return FindMarker(j, 0xC0); };
    // Offset 4 from the scan marker holds the component count; the component ids stand at 5, 7 and
    // 9, each followed by its table choice.
    auto sos = [](std::vector<uint8_t>& j) { return FindMarker(j, 0xDA); };
    const char* steps = "jpeg/steps-420.jpg";
    // Apart from the first three fixtures, each case spoils one thing in a file that otherwise
    // decodes. Renaming a marker or a table id makes it missing without moving any bytes: 0xC0
    // turned into 0xE1 leaves an application segment and no frame. Counts of 255 in all 16 places
    // claim 4,080 codes.
    const std::vector<RefusedCase> cases = {
        {"progressive frame", "jpeg/natural-progressive.jpg", nullptr},
        {"4:2:2 sampling", "jpeg/natural-422.jpg", nullptr},
        {"one component", "jpeg/natural-grey.jpg", nullptr},
        {"12-bit samples", steps, [&](auto& j) { j[sof(j) + 4] = 12; }},
        {"zero height", steps, [&](auto& j) { j[sof(j) + 5] = j[sof(j) + 6] = 0; }},
        {"zero width", steps, [&](auto& j) { j[sof(j) + 7] = j[sof(j) + 8] = 0; }},
        {"chroma sampled 2x2", steps, [&](auto& j) { j[sof(j) + 10 + 3 + 1] = 0x22; }},
        {"luma sampled 4x4", steps, [&](auto& j) { j[sof(j) + 10 + 1] = 0x44; }},
        {"frame quantisation table 2", steps, [&](auto& j) { j[sof(j) + 10 + 2] = 2; }},
        {"16-bit quantisation table", steps, [](auto& j) { j[FindMarker(j, 0xDB) + 4] = 0x10; }},
        {"quantisation table 3", steps, [](auto& j) { j[FindMarker(j, 0xDB) + 4] = 0x03; }},
        {"Huffman table 2", steps, [](auto& j) { j[FindHuffmanTable(j, 0x00)] = 0x02; }},
        {"Huffman class 2", steps, [](auto& j) { j[FindHuffmanTable(j, 0x00)] = 0x20; }},
        {"Huffman counts above 256", steps, [](auto& j) { memset(&j[FindHuffmanTable(j, 0x10) + 1], 255, 16); }},
        {"Huffman codes too many for their length", steps,
         [](auto& j) {
             int t = FindHuffmanTable(j, 0x00);
             // Moving three codes between lengths keeps their sum, so the table still fills its
             // segment and only the code lengths can be the reason for refusal.
             j[t + 1] += 3;   // three codes of one bit, where two is the most,
             j[t + 3] -= 3;   // taken from the five of three bits
         }},
        {"Huffman table never defined", steps, [](auto& j) { j[FindHuffmanTable(j, 0x11)] = 0x10; }},
        {"segment past the file", steps, [](auto& j) { j[FindMarker(j, 0xDB) + 2] = 0xFF; }},
        {"segment length below 2", steps,
         [](auto& j) {
             int q = FindMarker(j, 0xDB);
             // A length of 1 is less than the two bytes of the length field, so stepping by it
             // would land inside that field.
             j[q + 2] = 0;
             j[q + 3] = 1;
         }},
        {"scan before the frame", steps, [&](auto& j) { j[sof(j) + 1] = 0xE1; }},
        {"scan of one component", steps, [&](auto& j) { j[sos(j) + 4] = 1; }},
        {"scan components out of order", steps, [&](auto& j) { std::swap(j[sos(j) + 5], j[sos(j) + 7]); }},
        {"end of image before a scan", steps, [](auto& j) { j.insert(j.begin() + 2, {0xFF, 0xD9}); }},
        {"cut inside the headers", steps, [](auto& j) { j.resize(FindMarker(j, 0xC4) + 30); }},
        {"cut before a scan", steps, [&](auto& j) { j.resize(sos(j)); }},
        {"nothing", steps, [](auto& j) { j.clear(); }},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> jpeg = ReadPictureFixture(c.fixture);
        // Empty input is refused too, so without this check a fixture that could not be read would
        // pass as a refusal.
        ASSERT_FALSE(jpeg.empty());
        if (c.mutate) c.mutate(jpeg);
        EXPECT_EQ(0, DecodeGuarded(jpeg).parsed);
    }
}

// Every cut of the small files and random damage to all of them decode
// without a read or write outside the guarded blocks.
TEST_F(JpegDecoderTest, CutAndDamagedFilesDecodeSafely)
{
    static const char* fixtures[] = {"jpeg/steps-420.jpg", "jpeg/quadrants-444.jpg", "jpeg/natural-420-restart4.jpg",
                                     "jpeg/natural-444.jpg"};
    std::vector<std::vector<uint8_t>> files;
    for (const char* name : fixtures) files.push_back(ReadPictureFixture(name));
    for (size_t f = 0; f < files.size(); f++) {
        SCOPED_TRACE(fixtures[f]);
        // Files over 1,000 bytes are cut at every 11th length to limit the number of decodes;
        // smaller ones are cut at every length, including 0 and the whole file.
        size_t step = files[f].size() > 1000 ? 11 : 1;
        for (size_t length = 0; length <= files[f].size(); length += step) {
            std::vector<uint8_t> cut(files[f].begin(), files[f].begin() + length);
            Decoded d = DecodeGuarded(cut);
            if (d.parsed) {
                // The headers alone set the size of the rows, so a scan cut short, even to
                // nothing, must still return all of them.
                ASSERT_FALSE(d.rows.empty()) << length;
            }
        }
    }
    // The fixed seed gives the same damage on every run, so a failing round can be repeated. Later
    // rounds depend on the numbers drawn by earlier ones, so a round cannot be run alone.
    std::mt19937 random(20240612);
    for (int round = 0; round < 600; round++) {
        SCOPED_TRACE(round);
        std::vector<uint8_t> jpeg = files[round % files.size()];
        int changes = 1 + (int)(random() % 10);
        for (int i = 0; i < changes; i++) {
            size_t at = random() % jpeg.size();
            // Half the changes put in a random byte and half flip one bit, which can leave a
            // header plausible enough to reach the scan.
            jpeg[at] = (random() & 1) ? (uint8_t)random() : (uint8_t)(jpeg[at] ^ (1u << (random() % 8)));
        }
        if (random() % 3 == 0) jpeg.resize(random() % jpeg.size());
        // Damaged size fields can ask for huge pictures; those over 4 MB of rows are parsed but
        // not decoded. The result is ignored, since a refusal and a decode are both acceptable and
        // the guard pages are the test.
        DecodeGuarded(jpeg, 4u << 20);
    }
}

TEST_F(JpegDecoderTest, PictureEntryBecomesTheKeptBitmap)
{
    std::vector<uint8_t> steps = ReadPictureFixture("jpeg/steps-420.jpg");
    // Counted before the entry is made, so the later comparisons cover both the JPEG bytes it held
    // and the bitmap that replaced them.
    long blocks = CountLiveBlocks();
    PictureEntry entry = MakePictureEntry(PICTURE_JPEG, steps);
    ASSERT_EQ(1, DecodeJpegPicture(&entry));
    ExpectCorePicture(entry, 17, 9);
    EXPECT_LE(LargestDifference(PackedDibPixel(entry.data, 0, 0), RGB(40, 40, 40)), 1);
    EXPECT_LE(LargestDifference(PackedDibPixel(entry.data, 16, 8), RGB(250, 250, 250)), 1);
    FreeAndNull(&entry.data);
    EXPECT_EQ(blocks, CountLiveBlocks());

    std::vector<uint8_t> huge = steps;
    int sof = FindMarker(huge, 0xC0);
    // Bytes 5 to 8 are the height and width, which become 65,535 each. At three bytes a pixel the
    // rows would need about 12.9 billion bytes, more than a 32-bit size can hold.
    for (int i = 5; i < 9; i++) huge[sof + i] = 0xFF;
    struct FailureCase {
        const char* name;
        std::vector<uint8_t> bytes;
        int failAllocation;     // 0: none
        // Out-of-memory messages expected: a picture refused for its contents or its size shows
        // none, a failed allocation exactly one.
        int boxes;
    };
    const FailureCase failures[] = {
        {"progressive", ReadPictureFixture("jpeg/natural-progressive.jpg"), 0, 0},
        {"65535 x 65535 pixels", huge, 0, 0},
        {"out of memory", steps, 1, 1},
    };
    for (const FailureCase& c : failures) {
        SCOPED_TRACE(c.name);
        ClearMessageBoxes();
        PictureEntry failing = MakePictureEntry(PICTURE_JPEG, c.bytes);
        // Set only after the entry is made, so that the failure strikes in the decoder, and
        // cleared before the checks.
        SetAllocationFailure(c.failAllocation);
        EXPECT_EQ(0, DecodeJpegPicture(&failing));
        SetAllocationFailure(0);
        // A failed decode must leave the entry empty with its JPEG bytes released, so there is
        // nothing for the caller to free here.
        EXPECT_TRUE(failing.data == NULL);
        EXPECT_EQ(0u, failing.size);
        EXPECT_EQ(c.boxes, CountOutOfMemoryBoxes());
        EXPECT_EQ(blocks, CountLiveBlocks());
    }
}

}  // namespace
