// Hostile texts for the readers and writers of text: random and mutated input
// from fixed seeds, placed against an inaccessible page so that any read past
// a text's end faults, and texts thousands of characters long.
#include "tests/common/guarded_memory.h"
#include "tests/common/cell_support.h"

#include <math.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A text of up to maxPieces random pieces, or a seed with a few pieces
// inserted, erased or cut off.
std::wstring MutatedText(std::mt19937& random, const wchar_t* const* pieces, size_t pieceCount,
                                const wchar_t* const* seeds, size_t seedCount, int maxPieces)
{
    std::wstring text;
    if (random() % 2) {
        // The modulus is maxPieces + 1, so that maxPieces itself can be drawn: with 12 the count
        // runs from 0 to 12, and a count of 0 gives the empty text.
        int count = (int)(random() % (maxPieces + 1));
        for (int i = 0; i < count; i++) text += pieces[random() % pieceCount];
        return text;
    }
    text = seeds[random() % seedCount];
    int edits = 1 + (int)(random() % 4);
    for (int e = 0; e < edits; e++) {
        // The position may equal the size, so an insertion can also append. No character stands
        // there to erase, so case 0 then changes nothing, and a cut at the size leaves the text
        // whole.
        size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        // Draws 2 and 3 both fall to the default, so an insertion is as likely as an erasure and a
        // cut together.
        switch (random() % 4) {
        case 0: if (at < text.size()) text.erase(at, 1); break;
        case 1: text.resize(at); break;
        default: text.insert(at, pieces[random() % pieceCount]); break;
        }
    }
    return text;
}

class HostileInputTest : public LocaleTest {
protected:
    void SetUp() override
    {
        LocaleTest::SetUp();
        // A failed assertion here makes GoogleTest skip the test body, so no reader runs without a
        // workbook.
        ASSERT_EQ(1, CreateWorkbook(NULL));
    }
};
// TEST_P bodies run only for an instantiated suite; without this line none of the tests below
// would run.
INSTANTIATE_LOCALE_TESTS(HostileInputTest);

// Every reader of typed values stays inside the text, and a reader given a
// range within a longer text answers as it does for that range alone.
TEST_P(HostileInputTest, ValueReadersStayInsideTheirText)
{
    // Pieces and seeds are written with "." and ","; Localised turns the finished text to the
    // separators in force, so the edits need not know them.
    static const wchar_t* const pieces[] = {
        L"0", L"1", L"7", L"12", L"31", L"2004", L"99999", L".", L",", L"+", L"-", L"%", L"/", L":", L" ", L"  ",
        L"e", L"E", L"(", L")", L"=", L"$", L"AM", L"PM", L"a", L"p", L"Dec", L"January", L"TRUE", L"#N/A",
        L"#DIV/0!", L"A1", L"SUM(", L"\x3042", L"\t",
    };
    static const wchar_t* const seeds[] = {
        L"1,234.5", L"-2.5e-1", L"12.5%", L"12 3/16", L"1 1/4%", L"10:30:15.25 PM", L"12/25/2004 10:00",
        L"Dec 25", L"2004-12-25", L"$1,234.50", L"(100)", L"=SUM(A1:A3)", L"+A1", L"true", L"#n/a", L"1:30.5",
    };
    GuardedText guard;
    ASSERT_TRUE(guard.ready());
    // The same generator builds the texts and picks the ranges. The round number in the trace
    // therefore identifies a failing text, but one more or one fewer draw changes the rounds after
    // it.
    std::mt19937 random(20240702);
    // Taken before the first reader runs and compared after the last round, so a block that a
    // reader keeps shows as a difference.
    long blocks = CountLiveBlocks();
    for (int round = 0; round < 6000; round++) {
        std::wstring text = Localised(MutatedText(random, pieces, std::size(pieces), seeds, std::size(seeds), 12).c_str());
        SCOPED_TRACE(testing::Message() << "round " << round << " \"" << text << '"');
        const WCHAR* placed = guard.Place(text);
        int length = (int)text.size();
        InputClassification found;
        int classification = ClassifyInput(0, placed, &found);
        ASSERT_TRUE(classification >= INPUT_EMPTY && classification <= INPUT_ERROR);
        int format = 0;
        double fraction = 0;
        // A text that is no time is fine here; one that is taken must name one of the five time
        // formats.
        if (ParseTimeText(placed, &fraction, &format)) {
            ASSERT_TRUE(format == 18 || format == 19 || format == 20 || format == 21 || format == 47) << format;
        }
        double serial;
        ParseDateText(placed, &serial);

        // The range readers, on the whole text unterminated and on a range
        // within it, compared with the same range read alone.
        const WCHAR* bare = guard.PlaceUnterminated(text);
        // Start runs from 0 to length and end from start to length, so empty ranges and the whole
        // text both occur. With length 5 and start 3, the second draw is 0 to 2 and end is 3 to 5.
        int start = length ? (int)(random() % (length + 1)) : 0;
        int end = start + (length > start ? (int)(random() % (length - start + 1)) : 0);
        std::wstring alone = text.substr(start, end - start);
        for (NumberThousandsFlag thousands : {NUMBER_THOUSANDS, NUMBER_NO_THOUSANDS}) {
            double whole = 0, inRange = 0, single = 0;
            // The result is dropped: this call is made for the fault that a read past length would
            // cause, as no terminator stops it.
            ParseNumberText(bare, 0, length, &whole, thousands);
            // What follows end must not change the answer: in "1234" the range 0..2 has to read as
            // 12.
            int a = ParseNumberText(text.c_str(), start, end, &inRange, thousands);
            int b = ParseNumberText(alone.c_str(), 0, end - start, &single, thousands);
            ASSERT_EQ(b, a) << start << ".." << end;
            if (a) {
                // NaN is unequal to itself, so two NaN results need a check of their own to count
                // as the same.
                ASSERT_TRUE(inRange == single || (isnan(inRange) && isnan(single)));
            }
        }
        double mixed = 0, mixedInRange = 0, mixedAlone = 0;
        int digits = -1, digitsInRange = -1, digitsAlone = -1;
        ParseMixedFraction(bare, 0, length, &mixed, &digits);
        int a = ParseMixedFraction(text.c_str(), start, end, &mixedInRange, &digitsInRange);
        int b = ParseMixedFraction(alone.c_str(), 0, end - start, &mixedAlone, &digitsAlone);
        ASSERT_EQ(b, a) << start << ".." << end;
        if (a) {
            ASSERT_EQ(mixedAlone, mixedInRange);
            ASSERT_EQ(digitsAlone, digitsInRange);
        }
    }
    EXPECT_EQ(blocks, CountLiveBlocks());
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

// Texts of thousands of characters are read or refused, never overrun.
TEST_P(HostileInputTest, LongValueTextsAreReadOrRefused)
{
    // The longest text below is "-", 30000 times "1,234" and ".5", which makes 150003 characters.
    GuardedText guard(200000);
    ASSERT_TRUE(guard.ready());
    static const struct {
        const wchar_t* head;
        // Written 300, 5000 and 30000 times between head and tail, so that one part of the text
        // grows: with "1 1/", "0" and "5" at 300, the denominator has 301 digits.
        const wchar_t* repeated;
        const wchar_t* tail;
    } cases[] = {
        {L"", L"9", L""},
        {L"1", L"0", L"e-5000"},
        {L"-", L"1,234", L".5"},
        {L".", L"5", L"%"},
        {L"1 ", L"1", L"/7"},
        {L"1 1/", L"0", L"5"},
        {L"", L"1", L":30"},
        {L"10:", L"5", L":20.5 PM"},
        {L"12/", L"1", L"/2004"},
        {L"Dec ", L" ", L"25"},
        {L"$", L"1", L""},
        {L"(", L"1", L")"},
        {L"=", L"(", L"1"},
        {L"=1", L"+1", L""},
        {L"+", L"-", L"1"},
        {L"", L" ", L"1"},
        {L"", L"\x3042", L""},
    };
    for (const auto& c : cases) {
        for (int repeat : {300, 5000, 30000}) {
            std::wstring text = c.head;
            for (int i = 0; i < repeat; i++) text += c.repeated;
            text = Localised((text + c.tail).c_str());
            SCOPED_TRACE(testing::Message() << repeat << " x \"" << c.repeated << '"');
            const WCHAR* placed = guard.Place(text);
            ASSERT_TRUE(placed != NULL);
            double number = 0, value = 0;
            InputClassification found;
            int classification = ClassifyInput(0, placed, &found);
            number = found.number;
            EXPECT_TRUE(classification >= INPUT_EMPTY && classification <= INPUT_ERROR);
            // A number too large for a double must not come back as a number. "1", the zeros and
            // "e-5000" make 1e-4700 at 300 zeros, exactly 1 at 5000 and 1e25000 at 30000, which no
            // double holds.
            if (classification == INPUT_NUMBER) {
                EXPECT_TRUE(isfinite(number));
            }
            ParseDateText(placed, &value);
            ParseTimeText(placed, &value, NULL);
            // This result and those of the parsers around it are dropped; the calls have only to
            // return without a fault or a message box.
            ChooseXfForInput(placed, 0, 0, 0);
            uint16_t id = 0;
            EXPECT_EQ(0, BuildNumberFormatCode(IFK_GIVEN, 0, &id, placed));    // longer than a code may be
            const WCHAR* bare = guard.PlaceUnterminated(text);
            ParseNumberText(bare, 0, (int)text.size(), &value, NUMBER_THOUSANDS);
            ParseMixedFraction(bare, 0, (int)text.size(), &value, NULL);
        }
    }
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

}  // namespace
