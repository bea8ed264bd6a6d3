// Hostile texts for the functions that read or write text: the complex-number,
// base-conversion, text and date routines called with random and mutated
// texts that end right before an inaccessible page, with extreme numbers, and
// with texts thousands of characters long.
#include "tests/common/guarded_memory.h"
#include "tests/common/routine_support.h"

#include <math.h>

#include <random>
#include <string>

namespace {

// What each argument of a routine is given: T a text, N a number.
struct HostileRoutine {
    const char* name;
    FunctionRoutine routine;
    // One letter per argument, in call order. The letter's position is also the index into the
    // guards, texts and numbers, which hold four each, so a string has at most four letters;
    // "TNNT" reads texts 0 and 3 and numbers 1 and 2.
    const char* arguments;
};

const HostileRoutine HostileRoutines[] = {
    // name            routine          arguments
    {"COMPLEX", Fn_COMPLEX, "NNT"},
    {"IMABS", Fn_IMABS, "T"},
    {"IMREAL", Fn_IMREAL, "T"},
    {"IMAGINARY", Fn_IMAGINARY, "T"},
    {"IMARGUMENT", Fn_IMARGUMENT, "T"},
    {"IMCONJUGATE", Fn_IMCONJUGATE, "T"},
    {"IMCOS", Fn_IMCOS, "T"},
    {"IMSIN", Fn_IMSIN, "T"},
    {"IMEXP", Fn_IMEXP, "T"},
    {"IMLN", Fn_IMLN, "T"},
    {"IMLOG10", Fn_IMLOG10, "T"},
    {"IMLOG2", Fn_IMLOG2, "T"},
    {"IMPOWER", Fn_IMPOWER, "TN"},
    {"IMSQRT", Fn_IMSQRT, "T"},
    {"IMDIV", Fn_IMDIV, "TT"},
    {"IMSUB", Fn_IMSUB, "TT"},
    {"IMSUM", Fn_IMSUM, "TTT"},
    {"IMPRODUCT", Fn_IMPRODUCT, "TTT"},
    {"HEX2DEC", Fn_HEX2DEC, "T"},
    {"HEX2BIN", Fn_HEX2BIN, "TN"},
    {"HEX2OCT", Fn_HEX2OCT, "TN"},
    {"DEC2HEX", Fn_DEC2HEX, "NN"},
    {"DEC2BIN", Fn_DEC2BIN, "NN"},
    {"OCT2HEX", Fn_OCT2HEX, "NN"},
    {"BIN2OCT", Fn_BIN2OCT, "NN"},
    {"CHAR", Fn_CHAR, "N"},
    {"CODE", Fn_CODE, "T"},
    {"CLEAN", Fn_CLEAN, "T"},
    {"LOWER", Fn_LOWER, "T"},
    {"UPPER", Fn_UPPER, "T"},
    {"PROPER", Fn_PROPER, "T"},
    {"TRIM", Fn_TRIM, "T"},
    {"LEN", Fn_LEN, "T"},
    {"EXACT", Fn_EXACT, "TT"},
    {"LEFT", Fn_LEFT, "TN"},
    {"RIGHT", Fn_RIGHT, "TN"},
    {"MID", Fn_MID, "TNN"},
    {"REPLACE", Fn_REPLACE, "TNNT"},
    {"REPT", Fn_REPT, "TN"},
    {"CONCATENATE", Fn_CONCATENATE, "TTT"},
    {"T", Fn_T, "T"},
    {"FIND", Fn_FIND, "TTN"},
    {"SEARCH", Fn_SEARCH, "TTN"},
    {"SUBSTITUTE", Fn_SUBSTITUTE, "TTTN"},
    {"DOLLAR", Fn_DOLLAR, "NN"},
    {"FIXED", Fn_FIXED, "NN"},
    {"TEXT", Fn_TEXT, "NT"},
    {"DATEVALUE", Fn_DATEVALUE, "T"},
    {"TIMEVALUE", Fn_TIMEVALUE, "T"},
    {"DATEDIF", Fn_DATEDIF, "NNT"},
};

const wchar_t* const HostilePieces[] = {
    L"0", L"1", L"9", L"12", L"2004", L".", L",", L"+", L"-", L"i", L"j", L"E", L"e", L" ", L"~", L"*", L"?",
    L"@", L"\"", L"#", L"%", L"/", L":", L"[", L"]", L";", L"AM/PM", L"A/P", L"yyyy", L"mmmm", L"dddd", L"h",
    L"ss.00", L"\\", L"_", L"General", L"$", L"abc", L"Dec", L"F", L"ym", L"[Red]", L"[>=5]", L"\x3042", L"\t",
};

const wchar_t* const HostileSeeds[] = {
    L"3+4i", L"-2.5e-3-1.5j", L"i", L"1E308+1E308i", L"7FFFFFFFFF", L"FFFFFFFFFF", L"#,##0.00_);[Red](#,##0.00)",
    L"yyyy-mm-dd hh:mm:ss.00 AM/PM", L"# ?/?", L"0.00E+00", L"12/25/2004 10:00", L"10:30:15.5 PM", L"a~*b?c*",
};

// Values at the edges of conversions: 2147483647 is the largest signed 32-bit integer, 2147483648
// and -2147483649 lie just outside that range, and 1.7976931348623157e308 and
// 4.9406564584124654e-324 are the largest finite and the smallest positive double. All entries are
// finite, so an infinity or NaN in a result was made by the routine.
const double HostileNumbers[] = {
    0, -0.0, 1, -1, 2.5, 3, 10, 255, 256, 1e9, -1e9, 2147483647.0, 2147483648.0, -2147483649.0, 1e15, 1e300,
    -1e300, 1.7976931348623157e308, 4.9406564584124654e-324, 0.9999999999, 127, 128, -400, 32767, 32768,
};

// About one text in three is a seed with one to three edits, which stays close to a whole number,
// date or format; the others are up to eleven pieces joined at random, and no pieces give the
// empty text. The longest possible is eleven times "General", 77 characters.
std::wstring HostileText(std::mt19937& random)
{
    std::wstring text;
    if (random() % 3 == 0) {
        text = HostileSeeds[random() % std::size(HostileSeeds)];
        int edits = 1 + (int)(random() % 3);
        for (int e = 0; e < edits; e++) {
            // The position may equal the length, where only an insertion is possible: "i" with
            // position 1 gets its piece appended. An erase can leave the text empty, and the next
            // edit then inserts at 0.
            size_t at = text.empty() ? 0 : random() % (text.size() + 1);
            if (random() % 2 && at < text.size()) text.erase(at, 1);
            else text.insert(at, HostilePieces[random() % std::size(HostilePieces)]);
        }
        return text;
    }
    int count = (int)(random() % 12);
    for (int i = 0; i < count; i++) text += HostilePieces[random() % std::size(HostilePieces)];
    return text;
}

class HostileFunctionTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        SetTestLocale(TEST_LOCALE_POINT);
        ASSERT_EQ(1, CreateWorkbook(NULL));
    }

    // Calls the routine with its text arguments placed against the guards;
    // the texts are the caller's, so the slots are emptied before they are freed.
    static void CallGuarded(const HostileRoutine& entry, const std::wstring* texts, const double* numbers,
                            GuardedText* guards, CellValue* result)
    {
        CellValue slots[30];
        for (CellValue& slot : slots) slot = CellValue{};
        // Each text goes to the guard of its own position, so a call with three texts, such as
        // IMSUM, has all three in place at once.
        for (int i = 0; entry.arguments[i]; i++) {
            if (entry.arguments[i] == 'T') {
                slots[i].type = VAL_TEXT;
                slots[i].text = (WCHAR*)guards[i].Place(texts[i]);
            } else {
                slots[i].type = VAL_NUMBER;
                slots[i].number = numbers[i];
            }
        }
        EvalContext context{};
        // ExpectSoundResult does not accept VAL_EMPTY, so a routine that returns without setting
        // its result is noticed.
        result->type = VAL_EMPTY;
        entry.routine(slots, result, &context);
    }

    // The assertions return from this helper alone; the caller's loop goes on with its next round,
    // and the trace there names the call that failed.
    static void ExpectSoundResult(const CellValue& result)
    {
        ASSERT_TRUE(result.type == VAL_NUMBER || result.type == VAL_TEXT || result.type == VAL_LOGICAL ||
                    result.type == VAL_ERROR)
            << result.type;
        if (result.type == VAL_NUMBER) {
            EXPECT_TRUE(isfinite(result.number));
        }
        if (result.type == VAL_TEXT) {
            ASSERT_TRUE(result.text != NULL);
        }
        if (result.type == VAL_ERROR) {
            EXPECT_TRUE(result.error >= ERR_NULL && result.error <= ERR_NA) << result.error;
        }
    }
};

// Every routine stays inside its texts, gives a finite number, a text or an
// error, and keeps no block it made.
TEST_F(HostileFunctionTest, TextRoutinesStayInsideTheirTexts)
{
    GuardedText guards[4];
    for (const GuardedText& guard : guards) ASSERT_TRUE(guard.ready());
    // The fixed seed repeats the same calls on every run of a build, so the round number in a
    // trace is enough to find a failing call again.
    std::mt19937 random(20240709);
    // Taken once the guards exist and compared after the loop, when each round's result and texts
    // have gone out of scope; a difference is a block some routine left behind.
    long blocks = CountLiveBlocks();
    for (int round = 0; round < 4000; round++) {
        const HostileRoutine& entry = HostileRoutines[random() % std::size(HostileRoutines)];
        std::wstring texts[4];
        double numbers[4];
        // All four texts and numbers are drawn even when the routine takes one, so changing an
        // entry's argument string does not shift the draws of later rounds.
        for (int i = 0; i < 4; i++) {
            texts[i] = HostileText(random);
            // One number in four is an integer from -1000 to 1000 times 2 raised to a power from
            // -40 to 39, so magnitudes other than 0 reach from about 9e-13 to 5.5e14; the rest
            // come from the table of edge values.
            numbers[i] = random() % 4 == 0 ? ldexp((double)(random() % 2001) - 1000, (int)(random() % 80) - 40)
                                           : HostileNumbers[random() % std::size(HostileNumbers)];
        }
        SCOPED_TRACE(testing::Message() << "round " << round << " " << entry.name << " \"" << texts[0] << "\" \""
                                        << texts[1] << "\" " << numbers[0] << " " << numbers[1]);
        RoutineResult result;
        CallGuarded(entry, texts, numbers, guards, &result.value);
        ExpectSoundResult(result.value);
    }
    EXPECT_EQ(blocks, CountLiveBlocks());
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

// Texts of a hundred thousand characters are read, refused or rendered; how
// fast is measured by bench/function_benchmark on the same texts.
TEST_F(HostileFunctionTest, LongTextsAreReadRefusedOrRendered)
{
    static const struct {
        const char* name;
        const wchar_t* head;
        const wchar_t* repeated;
        const wchar_t* tail;
        // An index into the texts, so it has to name a T of the routine: 2 for COMPLEX with "NNT",
        // 1 for SEARCH, where text 0 is the short text looked for.
        int textArgument;       // which argument gets the long text
    } cases[] = {
        {"COMPLEX", L"", L"i", L"", 2},
        {"IMABS", L"", L"9", L"+1i", 0},
        {"IMABS", L"0.", L"0", L"1-i", 0},
        {"IMABS", L"1e", L"9", L"i", 0},
        {"IMSUM", L"", L" ", L"1", 0},
        {"HEX2DEC", L"", L"F", L"", 0},
        {"PROPER", L"", L"a b", L"", 0},
        {"TRIM", L"", L" ", L"x", 0},
        {"SUBSTITUTE", L"", L"ab", L"", 0},
        {"SEARCH", L"", L"a", L"b", 1},
        {"FIND", L"", L"a", L"b", 1},
        {"TEXT", L"0", L",", L"", 1},
        {"TEXT", L"", L"0", L".0", 1},
        {"TEXT", L"# ", L"?", L"/?", 1},
        {"TEXT", L"", L"[", L"0", 1},
        {"TEXT", L"", L"\"x\"", L"", 1},
        {"TEXT", L"", L"m", L"", 1},
        {"TEXT", L"", L"AM/PM", L"", 1},
        {"TEXT", L"0", L"%", L"", 1},
        {"TEXT", L"", L";", L"", 1},
        {"TEXT", L"", L"@", L"", 1},
        {"DATEVALUE", L"1/", L"1", L"/2004", 0},
        {"TIMEVALUE", L"10:", L"0", L":00", 0},
    };
    // The longest text built below is the DATEVALUE one: 100000 characters of head and repetitions
    // and 5 of tail, 100005 in all. Longer pieces or tails have to keep within the guards' 120000.
    GuardedText guards[4] = {GuardedText(120000), GuardedText(120000), GuardedText(120000), GuardedText(120000)};
    for (const GuardedText& guard : guards) ASSERT_TRUE(guard.ready());
    long blocks = CountLiveBlocks();
    for (const auto& c : cases) {
        const HostileRoutine* entry = NULL;
        for (const HostileRoutine& candidate : HostileRoutines) {
            if (strcmp(candidate.name, c.name) == 0) entry = &candidate;
        }
        ASSERT_TRUE(entry != NULL) << c.name;
        // The head counts toward the 100000 and the last repetition may pass it: "a b" ends at
        // 100002. The tail comes on top.
        std::wstring long_text = c.head;
        while (long_text.size() < 100000) long_text += c.repeated;
        long_text += c.tail;
        std::wstring texts[4] = {L"a", L"b", L"c", L"d"};
        texts[c.textArgument] = long_text;
        double numbers[4] = {1.5, 1, 1, 1};
        SCOPED_TRACE(testing::Message() << c.name << " of \"" << c.head << c.repeated << "...\"");
        RoutineResult result;
        CallGuarded(*entry, texts, numbers, guards, &result.value);
        ExpectSoundResult(result.value);
    }
    EXPECT_EQ(blocks, CountLiveBlocks());
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

}  // namespace
