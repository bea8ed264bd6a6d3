// Lookup and reference functions through formulas entered in cells: table
// searches over areas and arrays, the kinds they compare, the rows they search,
// positions picked and built as references, address texts, and the hyperlink
// list that HYPERLINK keeps.
#include "tests/common/allocation_failures.h"
#include "tests/common/cell_support.h"
#include "workbook/cell_blocks.h"

#include <wchar.h>

namespace {

class LookupFormulaTest : public FormulaTest {};

TEST_F(LookupFormulaTest, VerticalAndHorizontalTableSearches)
{
    // Every table lies in rows 1 to 3, so searches stop there.
    PutColumn(SHEET1, L"A1", {L"10", L"20", L"30"});
    PutColumn(SHEET1, L"B1", {L"ten", L"twenty", L"thirty"});
    PutColumn(SHEET1, L"D1", {L"30", L"20", L"10"});  // not sorted
    PutColumn(SHEET1, L"E1", {L"x30", L"x20", L"x10"});
    PutColumn(SHEET1, L"G1", {L"a", L"B", L"c"});
    PutColumn(SHEET1, L"H1", {L"1", L"2", L"3"});
    PutRow(SHEET1, L"J1", {L"'2", L"text two"});
    PutRow(SHEET1, L"M1", {L"10", L"20", L"30"});
    PutRow(SHEET1, L"M2", {L"p", L"q", L"r"});
    PutRow(SHEET1, L"M3", {L"x", L"y", L"z"});
    static const CellCase cases[] = {
        {L"=VLOOKUP(25,A1:B3,2,TRUE)", L"'twenty'"},
        {L"=VLOOKUP(25,A1:B3,2)", L"'twenty'"},
        {L"=VLOOKUP(25,A1:B3,2,FALSE)", L"#N/A"},
        {L"=VLOOKUP(30,A1:B3,2,FALSE)", L"'thirty'"},
        {L"=VLOOKUP(5,A1:B3,2)", L"#N/A"},
        {L"=VLOOKUP(99,A1:B3,2)", L"'thirty'"},
        {L"=VLOOKUP(25,D1:E3,2,TRUE)", L"'x10'"},  // the search runs up from the bottom
        {L"=VLOOKUP(\"b\",G1:H3,2,FALSE)", L"2"},
        {L"=VLOOKUP(\"C\",G1:H3,2,FALSE)", L"3"},
        {L"=VLOOKUP(\"bb\",G1:H3,2)", L"2"},
        {L"=VLOOKUP(2,J1:K1,2,FALSE)", L"#N/A"},  // the number does not match the text 2
        {L"=VLOOKUP(\"2\",J1:K1,2,FALSE)", L"'text two'"},
        {L"=VLOOKUP(20,A1:B3,1.9,FALSE)", L"20"},
        {L"=VLOOKUP(20,A1:B3,3,FALSE)", L"#REF!"},
        {L"=VLOOKUP(20,A1:B3,0)", L"#VALUE!"},
        {L"=VLOOKUP(1/0,A1:B3,2)", L"#DIV/0!"},
        {L"=VLOOKUP(20,5,1)", L"#N/A"},
        {L"=VLOOKUP(20,(A1:B3,D1:E3),2)", L"#VALUE!"},
        {L"=VLOOKUP(30,A1:B65536,2,FALSE)", L"'thirty'"},
        {L"=VLOOKUP(25,A1:B65536,2)", L"'twenty'"},
        {L"=VLOOKUP(2,{1,\"a\";2,\"b\"},2,FALSE)", L"'b'"},
        {L"=VLOOKUP(0,{1,\"a\";2,\"b\"},2,TRUE)", L"#N/A"},
        {L"=VLOOKUP(TRUE,{FALSE,\"f\";TRUE,\"t\"},2)", L"'t'"},
        {L"=VLOOKUP(FALSE,{FALSE,\"f\";TRUE,\"t\"},2)", L"'f'"},
        {L"=VLOOKUP(1,{FALSE,\"f\";TRUE,\"t\"},2)", L"#N/A"},  // a number is no logical
        {L"=HLOOKUP(25,M1:O3,2)", L"'q'"},
        {L"=HLOOKUP(25,M1:O3,3,FALSE)", L"#N/A"},
        {L"=HLOOKUP(30,M1:O3,3,FALSE)", L"'z'"},
        {L"=HLOOKUP(20,M1:O3,0)", L"#VALUE!"},
        {L"=HLOOKUP(20,M1:O3,4)", L"#REF!"},
        {L"=HLOOKUP(2,{1,2;\"a\",\"b\"},2,FALSE)", L"'b'"},
        // The index is held against the table as written: row 5 lies below
        // the data and is empty, while row 11 is outside the table.
        {L"=HLOOKUP(20,M1:O10,5,FALSE)", L"0"},
        {L"=HLOOKUP(20,M1:O10,11,FALSE)", L"#REF!"},
        {L"=HLOOKUP(20,M5:O10,1,FALSE)", L"#N/A"},  // no row of this table holds data
    };
    RunCells(cases);
}

TEST_F(LookupFormulaTest, ErrorsMetWhileSearching)
{
    PutRow(SHEET1, L"A1", {L"1", L"=1/0", L"7"});
    PutRow(SHEET1, L"A2", {L"p", L"q", L"r"});
    PutColumn(SHEET1, L"E1", {L"1", L"=1/0", L"7"});
    PutColumn(SHEET1, L"F1", {L"p", L"q", L"r"});
    static const CellCase cases[] = {
        {L"=HLOOKUP(7,A1:C2,2,FALSE)", L"#DIV/0!"},
        {L"=HLOOKUP(5,A1:C2,2)", L"#DIV/0!"},
        {L"=HLOOKUP(8,A1:C2,2)", L"'r'"},  // found before the error is reached
        {L"=VLOOKUP(7,E1:F3,2,FALSE)", L"'r'"},  // an error cell only fails to match
        {L"=VLOOKUP(7,E1:F3,2)", L"'r'"},
        {L"=VLOOKUP(5,E1:F3,2)", L"#DIV/0!"},
        {L"=VLOOKUP(7,{1,\"p\";#DIV/0!,\"q\";7,\"r\"},2,FALSE)", L"#DIV/0!"},
    };
    RunCells(cases);
}

TEST_F(LookupFormulaTest, SearchReadsCellsThatAreNotComputedYet)
{
    PutColumn(SHEET1, L"A1", {L"1", L"2", L"3"});
    PutColumn(SHEET1, L"B1", {L"=A1*10", L"=A2*10", L"=A3*10"});
    Put(L"D1", L"=VLOOKUP(20,B1:C3,1,FALSE)");
    Put(L"D2", L"=MATCH(30,B1:B3,0)");
    Put(L"D3", L"=LOOKUP(25,B1:B3,A1:A3)");
    EXPECT_EQ(L"20", ValueAt(SHEET1, L"D1"));
    // Changing A2 leaves B2 dirty until a search reads it.
    Put(L"A2", L"5");
    EXPECT_EQ(L"#N/A", ValueAt(SHEET1, L"D1"));
    EXPECT_EQ(L"3", ValueAt(SHEET1, L"D2"));
    EXPECT_EQ(L"1", ValueAt(SHEET1, L"D3"));
}

// Exact searches of a table that has not changed share one index of it: a
// recalculation of 600 searches builds it once, and a change of one cell of
// the table is seen by the next search. Each value is the first row holding
// the key, texts found whatever their case.
TEST_F(LookupFormulaTest, ExactSearchesOfAnUnchangedTableShareOneIndex)
{
    const int rows = 300;
    std::vector<int> keys(rows + 1);
    for (int r = 0; r < rows; r++) keys[r] = r * 7 % rows;  // every key once, out of order
    keys[rows] = keys[5];                                     // and one key twice: the first row counts
    for (int r = 0; r <= rows; r++) {
        EnterCell(SHEET1, r, 0, std::to_wstring(keys[r]).c_str());
        EnterCell(SHEET1, r, 1, (L"v" + std::to_wstring(r)).c_str());
    }
    EnterCell(SHEET1, rows + 1, 0, L"Key");
    EnterCell(SHEET1, rows + 1, 1, L"text");
    for (int k = 0; k < rows; k++) {
        EnterCell(SHEET1, k, 3, (L"=VLOOKUP(" + std::to_wstring(k) + L",$A$1:$B$400,2,FALSE)").c_str());
        EnterCell(SHEET1, k, 4, (L"=MATCH(" + std::to_wstring(k) + L",$A$1:$A$400,0)").c_str());
    }
    auto expectFirstRows = [&]() {
        for (int k = 0; k < rows; k++) {
            SCOPED_TRACE(k);
            int first = -1;
            for (int r = 0; r <= rows && first < 0; r++) {
                if (keys[r] == k) first = r;
            }
            ASSERT_EQ(first < 0 ? L"#N/A" : L"'v" + std::to_wstring(first) + L"'", ValueAt(SHEET1, k, 3));
            ASSERT_EQ(first < 0 ? L"#N/A" : std::to_wstring(first + 1), ValueAt(SHEET1, k, 4));
        }
    };
    LookupIndexCounts before = CountLookupIndexes();
    RecalculateWorkbook();
    expectFirstRows();
    LookupIndexCounts after = CountLookupIndexes();
    EXPECT_LE(2 * rows, after.searched - before.searched);
    EXPECT_EQ(1, after.built - before.built);
    EXPECT_EQ(L"'text'", Compute(L"=VLOOKUP(\"KEY\",$A$1:$B$400,2,FALSE)"));

    // The row of key 5 changes: its duplicate further down is found now.
    keys[5] = 1000;
    Put(L"A6", L"1000");
    expectFirstRows();
    EXPECT_EQ(L"'v5'", Compute(L"=VLOOKUP(1000,$A$1:$B$400,2,FALSE)"));
}

// Approximate VLOOKUP, HLOOKUP and MATCH over tables sorted, unsorted and of
// mixed kinds give what the scan of the rules gives: VLOOKUP and HLOOKUP the
// last entry of the key's kind not greater than it, unless an error lies
// further on; MATCH the entries passed before the first greater (less) one.
// A table that turns unsorted through an edit is seen so at once.
TEST_F(LookupFormulaTest, ApproximateSearchesGiveTheScansResultsSortedOrNot)
{
    // An entry: n = number, t = text, b = logical, e = #DIV/0!, - = empty.
    struct Entry {
        char kind;
        double number = 0;
        const wchar_t* text = nullptr;
    };
    // clang-format off
    static const struct {
        const char* name;
        std::vector<Entry> entries;
    } tables[] = {
        {"rising numbers with repeats", {{'n', 1}, {'n', 3}, {'n', 3}, {'n', 3}, {'n', 7}, {'n', 10}, {'n', 10}, {'n', 15}}},
        {"unsorted numbers", {{'n', 9}, {'n', 2}, {'n', 14}, {'n', 3}, {'n', 3}, {'n', 1}, {'n', 12}, {'n', 5}}},
        {"falling numbers", {{'n', 15}, {'n', 12}, {'n', 12}, {'n', 8}, {'n', 5}, {'n', 2}, {'n', 1}}},
        {"rising texts whatever their case", {{'t', 0, L"apple"}, {'t', 0, L"Banana"}, {'t', 0, L"banana"},
                                              {'t', 0, L"Cherry"}, {'t', 0, L"date"}, {'t', 0, L"Zebra"}}},
        {"mixed kinds, each rising, with gaps",
         {{'n', 1}, {'t', 0, L"b"}, {'-'}, {'b', 0}, {'n', 4}, {'t', 0, L"d"}, {'n', 4}, {'-'}, {'b', 1},
          {'n', 9}, {'t', 0, L"x"}}},
        {"mixed kinds, numbers unsorted",
         {{'n', 6}, {'t', 0, L"q"}, {'n', 2}, {'b', 1}, {'n', 8}, {'t', 0, L"c"}, {'n', 3}}},
        {"rising numbers with an error inside",
         {{'n', 1}, {'n', 2}, {'n', 4}, {'e'}, {'n', 6}, {'n', 8}, {'n', 11}}},
    };
    // clang-format on
    std::vector<CellValue> keys;
    for (int k = -1; k <= 32; k++) keys.push_back(NumberValue(k / 2.0));
    for (const wchar_t* text : {L"a", L"apple", L"b", L"BANANA", L"c", L"cz", L"e", L"zz", L"zzz"})
        keys.push_back(TextValue(text));
    keys.push_back(LogicalValue(0));
    keys.push_back(LogicalValue(1));
    auto compare = [](const Entry& e, const CellValue& key) {  // -2: other kind
        if (key.type == VAL_NUMBER) return e.kind != 'n' ? -2 : e.number < key.number ? -1 : e.number > key.number;
        if (key.type == VAL_LOGICAL) return e.kind != 'b' ? -2 : (e.number != 0) - (key.logical != 0);
        if (e.kind != 't') return -2;
        int order = _wcsicmp(e.text, key.text);
        return order < 0 ? -1 : order > 0;
    };
    auto keyText = [](const CellValue& key) {
        if (key.type == VAL_NUMBER) return std::to_wstring(key.number);
        if (key.type == VAL_LOGICAL) return std::wstring(key.logical ? L"TRUE" : L"FALSE");
        return L"\"" + std::wstring(key.text) + L"\"";
    };
    for (const auto& table : tables) {
        for (int edited = 0; edited <= 1; edited++) {
            SCOPED_TRACE(testing::Message() << table.name << (edited ? ", its fourth entry then made 100" : ""));
            std::vector<Entry> entries = table.entries;
            if (edited) entries[3] = {'n', 100};
            int n = (int)entries.size();
            // Down column A with labels in B, and across row 20 with labels in row 21.
            for (int i = 0; i < n; i++) {
                const Entry& e = entries[i];
                std::wstring text = e.kind == 'n'   ? std::to_wstring(e.number)
                                    : e.kind == 't' ? std::wstring(e.text)
                                    : e.kind == 'b' ? std::wstring(e.number ? L"TRUE" : L"FALSE")
                                    : e.kind == 'e' ? std::wstring(L"=1/0")
                                                    : std::wstring();
                if (text.empty()) {
                    SheetRange down = {SHEET1, {(uint16_t)i, 0, (uint16_t)i, 0}};
                    SheetRange across = {SHEET1, {19, (uint8_t)i, 19, (uint8_t)i}};
                    DeleteCellsInRange(&down);
                    DeleteCellsInRange(&across);
                } else {
                    EnterCell(SHEET1, i, 0, text.c_str());
                    EnterCell(SHEET1, 19, i, text.c_str());
                }
                std::wstring label = L"r" + std::to_wstring(i);
                EnterCell(SHEET1, i, 1, label.c_str());
                EnterCell(SHEET1, 20, i, label.c_str());
            }
            std::wstring column = L"A1:B" + std::to_wstring(n),
                         row = L"A20:" + std::wstring(1, (wchar_t)(L'A' + n - 1)) + L"21";
            std::wstring line = L"A1:A" + std::to_wstring(n);
            for (const CellValue& key : keys) {
                SCOPED_TRACE(testing::Message() << "key " << keyText(key).c_str());
                // From the far end back: an error ends the search with itself.
                std::wstring lookup = L"#N/A";
                for (int i = n - 1; i >= 0; i--) {
                    if (entries[i].kind == 'e') {
                        lookup = L"#DIV/0!";
                        break;
                    }
                    int order = compare(entries[i], key);
                    if (order == -1 || order == 0) {
                        lookup = L"'r" + std::to_wstring(i) + L"'";
                        break;
                    }
                }
                EXPECT_EQ(lookup, Compute((L"=VLOOKUP(" + keyText(key) + L"," + column + L",2)").c_str()));
                EXPECT_EQ(lookup, Compute((L"=HLOOKUP(" + keyText(key) + L"," + row + L",2,TRUE)").c_str()));
                for (int type : {1, -1}) {
                    int passed = 0;
                    while (passed < n && compare(entries[passed], key) != type) passed++;
                    std::wstring match = passed == 0 ? L"#N/A" : std::to_wstring(passed);
                    EXPECT_EQ(
                        match,
                        Compute(
                            (L"=MATCH(" + keyText(key) + L"," + line + L"," + std::to_wstring(type) + L")").c_str()))
                        << "match type " << type;
                }
            }
        }
    }
    for (CellValue& key : keys) FreeCellValue(&key);
}

TEST_F(LookupFormulaTest, MatchWithEveryMatchTypeOverMixedKinds)
{
    PutRow(SHEET1, L"A1", {L"1", L"2", L"4", L"5"});
    PutRow(SHEET1, L"A2", {L"5", L"4", L"2", L"1"});
    PutRow(SHEET1, L"A3", {L"5", L"4", L"2"});
    PutRow(SHEET1, L"A4", {L"1", L"b", L"TRUE", L"3", L"d"});
    static const CellCase cases[] = {
        {L"=MATCH(3,A1:D1,1)", L"2"},
        {L"=MATCH(3,A1:D1)", L"2"},
        {L"=MATCH(4,A1:D1)", L"3"},
        {L"=MATCH(9,A1:D1,0.5)", L"4"},
        {L"=MATCH(3,A2:D2,-1)", L"2"},
        {L"=MATCH(9,A2:D2,-1)", L"#N/A"},
        {L"=MATCH(4,A3:C3,0)", L"2"},
        {L"=MATCH(3,A3:C3,0)", L"#N/A"},
        {L"=MATCH(0,A1:B1,1)", L"#N/A"},
        {L"=MATCH(3,A1:B2)", L"#N/A"},  // two rows and two columns
        {L"=MATCH(25,{10,20,30,40},1)", L"2"},
        {L"=MATCH(\"b\",{\"a\",\"b\",\"c\"},0)", L"2"},
        // An exact match of a pattern: * any run, ? one character, ~ takes the next one as it is.
        {L"=MATCH(\"B*\",{\"a\",\"bc\",\"bd\"},0)", L"2"},
        {L"=MATCH(\"?d\",{\"a\",\"bc\",\"bd\"},0)", L"3"},
        {L"=MATCH(\"~*\",{\"a*\",\"*\"},0)", L"2"},
        {L"=MATCH(\"x*\",{\"a\",\"b\"},0)", L"#N/A"},
        {L"=MATCH(\"d*\",A4:E4,0)", L"5"},
        {L"=MATCH(5,{1,2,3},0)", L"#N/A"},
        {L"=MATCH(2,{1;2;3},0)", L"2"},
        {L"=MATCH(2,7)", L"#N/A"},
        {L"=MATCH(1/0,A1:D1)", L"#DIV/0!"},
        // Entries of other kinds are passed over but counted.
        {L"=MATCH(2,A4:E4,1)", L"3"},
        {L"=MATCH(\"c\",A4:E4,1)", L"4"},
        {L"=MATCH(\"B\",A4:E4,0)", L"2"},
        {L"=MATCH(TRUE,A4:E4,0)", L"3"},
        {L"=MATCH(3,A4:E4,-1)", L"#N/A"},
        {L"=MATCH(9,A4:E4)", L"5"},
        // A column stops at the sheet's last used row.
        {L"=MATCH(9,A1:A65536)", L"4"},
        {L"=MATCH(5,A1:A65536,0)", L"2"},
        {L"=MATCH(1,A10:A20,0)", L"#N/A"},
        {L"=MATCH(1,A10:A20,1)", L"#N/A"},
    };
    RunCells(cases);
}

TEST_F(LookupFormulaTest, LookupFollowsTheShapeOfItsRanges)
{
    PutColumn(SHEET1, L"A1", {L"1", L"2", L"3", L"4", L"5"});
    PutColumn(SHEET1, L"B1", {L"b1", L"b2", L"b3", L"b4", L"b5"});
    PutRow(SHEET1, L"D1", {L"1", L"2", L"3", L"4", L"5"});
    PutRow(SHEET1, L"D2", {L"r1", L"r2", L"r3", L"r4", L"r5"});
    PutColumn(SHEET1, L"J1", {L"j1", L"j2"});
    // One row of data, read through whole columns.
    PutRow(SHEET2, L"A1", {L"7", L"3", L"seven"});
    static const CellCase cases[] = {
        {L"=LOOKUP(3,A1:B5)", L"'b3'"},
        {L"=LOOKUP(3.5,A1:B5)", L"'b3'"},
        {L"=LOOKUP(9,A1:B5)", L"'b5'"},
        {L"=LOOKUP(0,A1:B5)", L"#N/A"},
        {L"=LOOKUP(3,D1:H2)", L"'r3'"},
        {L"=LOOKUP(3,A1:A5,D2:H2)", L"'r3'"},
        {L"=LOOKUP(2,A1:A5,J1:J2)", L"'j2'"},
        {L"=LOOKUP(3,A1:A5,J1:J2)", L"0"},  // beyond the result range
        {L"=LOOKUP(4.5,{1,2,3,4,5},{\"a\",\"b\",\"c\",\"d\",\"e\"})", L"'d'"},
        {L"=LOOKUP(3,{1,5,2,3})", L"1"},  // the search stops at the first greater entry
        {L"=LOOKUP(\"B\",{\"a\",\"b\",\"c\"})", L"'b'"},
        {L"=LOOKUP(2,5)", L"#N/A"},
        {L"=LOOKUP(2,A1:A5,5)", L"#N/A"},
        {L"=LOOKUP(#REF!,A1:A5)", L"#REF!"},
        {L"=LOOKUP(8,Sheet2!A1:C65536)", L"'seven'"},  // down column A, not along row 1
    };
    RunCells(cases);
}

TEST_F(LookupFormulaTest, IndexPicksFromAreasListsAndArrays)
{
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            Put(SHEET1, DescribeCellPosition(r, c).c_str(), std::to_wstring(r * 3 + c + 1).c_str());
        }
    }
    static const CellCase areas[] = {
        {L"=INDEX(A1:C3,2,0)", L"0!A2:C2"},
        {L"=INDEX(A1:C3,2)", L"0!A2:C2"},
        {L"=INDEX(A1:C3,0,3)", L"0!C1:C3"},
        {L"=INDEX(A1:C3,2,3)", L"0!C2"},
        {L"=INDEX(A1:C3,0,0)", L"0!A1:C3"},
        {L"=INDEX(A1:C3,3.9,1)", L"0!A3"},
        {L"=INDEX(A1:C3,4)", L"#REF!"},
        {L"=INDEX(A1:C3,0,4)", L"#REF!"},
        {L"=INDEX(A1:C3,-1)", L"#REF!"},
        {L"=INDEX(A1:C3,1,1,2)", L"#REF!"},
        {L"=INDEX(A1:C3,1,1,0)", L"#VALUE!"},
        {L"=INDEX((A1:B2,C3:C4),1,1,2)", L"0!C3"},
        {L"=INDEX((A1:B2,C3:C4),2,0,2)", L"0!C4"},
        {L"=INDEX((A1:B2,C3:C4),0,2)", L"0!B1:B2"},
        {L"=INDEX((A1:B2,C3:C4),1,1,3)", L"#REF!"},
        {L"=INDEX(Sheet2!A1:B2,2,2)", L"1!B2"},
        {L"=INDEX({1,2,3;4,5,6},2,3)", L"6"},
        {L"=INDEX({1,2,3;4,5,6},2)", L"{4,5,6}"},
        {L"=INDEX({1,2,3;4,5,6},0,2)", L"{2;5}"},
        {L"=INDEX({1,2;3,4})", L"{1,2;3,4}"},
        {L"=INDEX({1,2;3,4},3,1)", L"#REF!"},
        {L"=INDEX({\"a\",\"b\"},1,2)", L"'b'"},
        {L"=INDEX(7)", L"7"},
        {L"=INDEX(7,1,1)", L"7"},
        {L"=INDEX(7,2)", L"#REF!"},
        {L"=INDEX(7,1,1,2)", L"#REF!"},
    };
    RunExpressions(areas);
    static const CellCase cells[] = {
        {L"=INDEX(A1:C3,2,3)", L"6"},
        {L"=INDEX(A1:C3,3,0)", L"#VALUE!"},  // a row of three cannot be one value in CW1
        {L"=INDEX({\"a\",\"b\"},2)", L"#REF!"},
    };
    RunCells(cells);
}

TEST_F(LookupFormulaTest, OffsetMovesReferencesWithinTheSheet)
{
    Put(L"B2", L"42");
    static const CellCase areas[] = {
        {L"=OFFSET(A1,1,1)", L"0!B2"},
        {L"=OFFSET(A1:B2,1,1)", L"0!B2:C3"},
        {L"=OFFSET(A1,0,0,3,2)", L"0!A1:B3"},
        {L"=OFFSET(C3,-2,-2)", L"0!A1"},
        {L"=OFFSET(A1,1.9,0)", L"0!A2"},
        {L"=OFFSET(A1,-1,0)", L"#REF!"},
        {L"=OFFSET(A1,0,-1)", L"#REF!"},
        {L"=OFFSET(A65536,0,0,2)", L"#REF!"},
        {L"=OFFSET(A65535,1,0)", L"0!A65536"},
        {L"=OFFSET(A65535,2,0)", L"#REF!"},
        {L"=OFFSET(IV1,0,1)", L"#REF!"},
        {L"=OFFSET(A1,0,0,1,256)", L"0!A1:IV1"},
        {L"=OFFSET(A1,1E+10,0)", L"#REF!"},
        // An area smaller than one cell is no reference.
        {L"=OFFSET(A1,0,0,0)", L"#REF!"},
        {L"=OFFSET(B2,0,0,1,-1)", L"#REF!"},
        {L"=OFFSET(Sheet2!B2,1,1)", L"1!C3"},
        {L"=OFFSET((B2),1,1)", L"0!C3"},
        {L"=OFFSET((A1,B2),1,1)", L"#REF!"},
        {L"=OFFSET(1,1,1)", L"#REF!"},
    };
    RunExpressions(areas);
    EXPECT_EQ(L"42", Compute(L"=OFFSET(A1,1,1)"));
}

TEST_F(LookupFormulaTest, IndirectReadsA1AndR1C1Texts)
{
    AddName(L"Data", L"=Sheet2!$A$1:$A$3");
    AddName(L"Here", L"=$B$2");
    Put(SHEET2, L"B1", L"on two");
    Put(SHEET1, L"B1", L"on one");
    static const CellCase areas[] = {
        {L"=INDIRECT(\"A1\")", L"0!A1"},
        {L"=INDIRECT(\"a1:b2\")", L"0!A1:B2"},
        {L"=INDIRECT(\"A1\",FALSE)", L"#REF!"},
        {L"=INDIRECT(\"R2C3\",FALSE)", L"0!C2"},
        {L"=INDIRECT(\"R1C1:R2C2\",FALSE)", L"0!A1:B2"},
        {L"=INDIRECT(\"R2C3\")", L"#REF!"},
        {L"=INDIRECT(\"Sheet2!B2\")", L"1!B2"},
        {L"=INDIRECT(\"'My Sheet'!A1:B2\")", L"2!A1:B2"},
        {L"=INDIRECT(\"Data\")", L"1!A1:A3"},
        {L"=INDIRECT(\"Here\")", L"0!B2"},
        {L"=INDIRECT(\"nonsense\")", L"#REF!"},
        {L"=INDIRECT(\"A1+1\")", L"#REF!"},
        {L"=INDIRECT(\"\")", L"#REF!"},
        {L"=INDIRECT(\"Chart1!A1\")", L"#REF!"},
        // Addresses read back, with a sheet name that needs apostrophes.
        {L"=INDIRECT(ADDRESS(1,1,1,TRUE,\"It's\"))", L"3!A1"},
        {L"=INDIRECT(ADDRESS(2,3,4,FALSE),FALSE)", L"0!C2"},
    };
    RunExpressions(areas);
    static const CellCase onSheet2[] = {
        {L"=INDIRECT(\"A1\")", L"1!A1"},
    };
    RunExpressions(onSheet2, SHEET2);
    EXPECT_EQ(L"'on one'", Compute(L"=INDIRECT(\"B1\")"));
    EXPECT_EQ(L"'on two'", Compute(L"=INDIRECT(\"B1\")", L"CW1", SHEET2));
}

TEST_F(LookupFormulaTest, AddressTexts)
{
    static const CellCase cases[] = {
        {L"=ADDRESS(2,3)", L"'$C$2'"},
        {L"=ADDRESS(2,3,2)", L"'C$2'"},
        {L"=ADDRESS(2,3,3)", L"'$C2'"},
        {L"=ADDRESS(2,3,4)", L"'C2'"},
        {L"=ADDRESS(2,3,5)", L"'C2'"},
        {L"=ADDRESS(2,3,1,FALSE)", L"'R2C3'"},
        {L"=ADDRESS(2,3,2,FALSE)", L"'R2C[3]'"},
        {L"=ADDRESS(2,3,3,FALSE)", L"'R[2]C3'"},
        {L"=ADDRESS(2,3,4,FALSE)", L"'R[2]C[3]'"},
        {L"=ADDRESS(2,3,0,FALSE)", L"'R2C3'"},
        {L"=ADDRESS(2.9,3.9)", L"'$C$2'"},
        {L"=ADDRESS(65536,256)", L"'$IV$65536'"},
        {L"=ADDRESS(65536,256,4,FALSE)", L"'R[65536]C[256]'"},
        {L"=ADDRESS(1,1,1,TRUE,\"My Sheet\")", L"''My Sheet'!$A$1'"},
        {L"=ADDRESS(1,1,1,TRUE,\"Sheet2\")", L"'Sheet2!$A$1'"},
        {L"=ADDRESS(1,1,1,TRUE,\"It's\")", L"''It''s'!$A$1'"},
        {L"=ADDRESS(1,1,4,FALSE,\"2024\")", L"''2024'!R[1]C[1]'"},
        {L"=ADDRESS(0,1)", L"#VALUE!"},
        {L"=ADDRESS(1,0)", L"#VALUE!"},
        {L"=ADDRESS(65537,1)", L"#VALUE!"},
        {L"=ADDRESS(1,257)", L"#VALUE!"},
    };
    RunCells(cases);
}

TEST_F(LookupFormulaTest, ChooseAndTheMeasuresOfReferences)
{
    static const CellCase cases[] = {
        {L"=CHOOSE(3,10,20)", L"0"},
        {L"=CHOOSE(30,1)", L"#VALUE!"},
        {L"=CHOOSE(0,1)", L"#VALUE!"},
        {L"=CHOOSE(2.9,\"a\",\"b\",\"c\")", L"'b'"},
        {L"=CHOOSE(2,1/0,5)", L"5"},
        {L"=CHOOSE(1,1/0,5)", L"#DIV/0!"},
        {L"=COLUMN(C1:E1)", L"3"},
        {L"=ROW(B2:B4)", L"2"},
        {L"=ROW((B3))", L"3"},
        {L"=ROW((A1,B2))", L"#REF!"},
        {L"=ROWS(A1:B5)", L"5"},
        {L"=COLUMNS(A1:B5)", L"2"},
        {L"=ROWS(A1:A65536)", L"65536"},
        {L"=ROWS({1,2;3,4;5,6})", L"3"},
        {L"=COLUMNS({1,2;3,4;5,6})", L"2"},
        {L"=ROWS(7)", L"1"},
        {L"=ROWS((A1:B2,C3))", L"#REF!"},
        {L"=COLUMNS((A1:B2,C3))", L"#REF!"},
        {L"=AREAS((A1:B2,C3))", L"2"},
        {L"=AREAS(A1:B2)", L"1"},
        {L"=AREAS(1)", L"#REF!"},
    };
    RunCells(cases);
    EXPECT_EQ(L"3", Compute(L"=COLUMN()", L"C5"));
    EXPECT_EQ(L"5", Compute(L"=ROW()", L"C5"));

    EnterArrayFormula(L"F1", L"F3", L"=ROW(B2:B4)");
    EXPECT_EQ(L"2", ValueAt(SHEET1, L"F1"));
    EXPECT_EQ(L"3", ValueAt(SHEET1, L"F2"));
    EXPECT_EQ(L"4", ValueAt(SHEET1, L"F3"));
    EnterArrayFormula(L"G1", L"I1", L"=COLUMN(B1:D1)");
    EXPECT_EQ(L"2", ValueAt(SHEET1, L"G1"));
    EXPECT_EQ(L"4", ValueAt(SHEET1, L"I1"));
    static const CellCase arrays[] = {
        {L"=ROW(B2:B4)", L"{2;3;4}"},
        {L"=COLUMN(B1:D1)", L"{2,3,4}"},
        {L"=ROW(A1:A65536)", L"#N/A"},  // no array holds 65536 rows
        {L"=COLUMN()", L"101"},
    };
    RunExpressions(arrays, SHEET1, 1);
}

TEST_F(LookupFormulaTest, TransposeTurnsRangesAndArrays)
{
    PutRow(SHEET1, L"A1", {L"1", L"a"});
    PutRow(SHEET1, L"A2", {L"2", L"b"});
    PutRow(SHEET1, L"A3", {L"3", L""});
    static const CellCase cases[] = {
        {L"=TRANSPOSE({1,2,3;4,5,6})", L"{1,4;2,5;3,6}"},
        {L"=TRANSPOSE({\"x\",\"y\"})", L"{'x';'y'}"},
        {L"=TRANSPOSE(A1:B3)", L"{1,2,3;'a','b',empty}"},
        {L"=TRANSPOSE(5)", L"5"},
        {L"=TRANSPOSE((A1:B2,C3))", L"#VALUE!"},
    };
    RunExpressions(cases, SHEET1, 1);
    EnterArrayFormula(L"D1", L"F2", L"=TRANSPOSE(A1:B3)");
    EXPECT_EQ(L"3", ValueAt(SHEET1, L"F1"));
    EXPECT_EQ(L"'b'", ValueAt(SHEET1, L"E2"));
}

TEST_F(LookupFormulaTest, ResultsThatCannotBeAllocatedAreNotAvailable)
{
    static const CellCase cases[] = {
        {L"=ADDRESS(1,1,1,TRUE,\"My Sheet\")", L"''My Sheet'!$A$1'"},
        {L"=TRANSPOSE({1,\"a\";2,\"b\"})", L"{1,2;'a','b'}"},
        {L"=INDEX({1,\"a\";2,\"b\"},0,2)", L"{'a';'b'}"},
        {L"=ROW(A1:A3)", L"{1;2;3}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        std::wstring value;
        RunEachAllocationFailing({
            .act = [&] { value = Evaluated(c.formula, Context(SHEET1, 0, 100, 1), 0); },
            .check =
                [&](AllocationFailureRun& run) {
                    EXPECT_EQ(run.heldBefore, CountLiveBlocks());
                    if (!run.failed) {
                        EXPECT_EQ(c.expected, value);
                        return;
                    }
                    // The value that could not be made, or a part of it, is #N/A.
                    EXPECT_NE(std::wstring::npos, value.find(L"#N/A")) << value;
                },
            .limit = 100,
        });
    }
}

class HyperlinkTest : public LookupFormulaTest {
protected:
    // The sheet's hyperlink list as cell=target entries.
    static std::vector<std::wstring> Links(int sheet)
    {
        std::vector<std::wstring> list;
        GridBody* grid = SheetGrid(sheet);
        for (int i = 0; i < grid->hyperlinkCount; i++) {
            const Hyperlink& link = grid->hyperlinks[i];
            std::wstring target = link.target ? link.target : L"(null)";
            list.push_back(DescribeCellPosition(link.row, link.column) + L"=" + target);
        }
        return list;
    }
};

TEST_F(HyperlinkTest, KeepsOneEntryPerCellThroughRecalculation)
{
    Put(L"A1", L"http://first");
    EXPECT_EQ(L"'shown'", Compute(L"=HYPERLINK(A1,\"shown\")", L"B2"));
    EXPECT_EQ(std::vector<std::wstring>{L"B2=http://first"}, Links(SHEET1));
    SheetRange b2 = {SHEET1, {1, 1, 1, 1}};
    Cell* cell = FindCellAt(&b2);
    ASSERT_NE(nullptr, cell);
    for (int i = 0; i < 3; i++) {
        cell->state = CS_DIRTY;
        EXPECT_EQ(L"'shown'", ValueAt(SHEET1, L"B2"));
    }
    EXPECT_EQ(std::vector<std::wstring>{L"B2=http://first"}, Links(SHEET1));

    // The entry follows the latest link location.
    Put(L"A1", L"http://second");
    EXPECT_EQ(L"'shown'", ValueAt(SHEET1, L"B2"));
    EXPECT_EQ(std::vector<std::wstring>{L"B2=http://second"}, Links(SHEET1));

    // Without a friendly name the location is shown; each cell has its own entry.
    EXPECT_EQ(L"'#top'", Compute(L"=HYPERLINK(\"#top\")", L"C3"));
    EXPECT_EQ(L"'x'", Compute(L"=HYPERLINK(\"#x\",\"x\")", L"C3", SHEET2));
    EXPECT_EQ((std::vector<std::wstring>{L"B2=http://second", L"C3=#top"}), Links(SHEET1));
    EXPECT_EQ(std::vector<std::wstring>{L"C3=#x"}, Links(SHEET2));

    // New text in the cell removes its entry.
    Put(L"B2", L"plain");
    EXPECT_EQ(std::vector<std::wstring>{L"C3=#top"}, Links(SHEET1));
}

TEST_F(HyperlinkTest, EntriesThatCannotBeMadeAreLeftAsTheyWere)
{
    static const struct {
        const wchar_t* before;  // the cell's entry before the run; NULL for none
        const wchar_t* after;
    } cases[] = {
        {NULL, L"C5=#new"},      // the list grows
        {L"#old", L"C5=#new"},   // the entry gets the new target
    };
    EvalContext context = Context(SHEET1, 4, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before ? c.before : L"no entry");
        std::vector<std::wstring> previous;
        if (c.before) previous.push_back(std::wstring(L"C5=") + c.before);
        std::wstring value;
        RunEachAllocationFailing({
            .prepare =
                [&] {
                    FreeHyperlinks(SheetGrid(SHEET1));
                    if (c.before) Evaluated(std::wstring(L"=HYPERLINK(\"") + c.before + L"\")", context);
                },
            .act = [&] { value = Evaluated(L"=HYPERLINK(\"#new\",\"shown\")", context); },
            .check =
                [&](AllocationFailureRun& run) {
                    std::vector<std::wstring> links = Links(SHEET1);
                    if (!run.failed) {
                        EXPECT_EQ(L"'shown'", value);
                        EXPECT_EQ(std::vector<std::wstring>{c.after}, links);
                        return;
                    }
                    // The shown text is whole or #N/A, the list is made or as it was,
                    // and the failure shows in one of them.
                    EXPECT_TRUE(value == L"'shown'" || value == L"#N/A") << value;
                    EXPECT_TRUE(links == previous || links == std::vector<std::wstring>{c.after});
                    EXPECT_FALSE(value == L"'shown'" && links != previous);
                    // A grown list holds one more block; a failed run holds none more.
                    run.expectedHeld = run.heldBefore + (links.size() > previous.size() ? 2 : 0);
                },
            .limit = 100,
        });
    }
}

}  // namespace
