// Every formula of the sample that two other spreadsheet programs computed,
// evaluated here and compared with their common value. Rows where this
// program's own rules give another value on purpose are listed with the reason.
#include "tests/common/cell_support.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#ifndef CELLVANE_TEST_DATA
#error "CELLVANE_TEST_DATA must name the folder of the test data"
#endif

namespace {

// Reads a CSV of formulas with their expected types and values, evaluates each formula through the
// interpreter and compares the outcome. ReadSample turns the UTF-8 file into rows by way of
// SplitCsvLine. For each row the test first asks KnownValue whether another result is expected
// here; if not, Matches compares by the row's type letter. Each result is released before the next
// formula runs.
struct SampleRow {
    std::wstring family, formula, type, value;
};

// Splits one CSV line; quoted fields may hold commas and doubled quotes.
std::vector<std::wstring> SplitCsvLine(const std::wstring& line)
{
    // One field exists from the start, so back() is valid at once and an empty field still counts.
    std::vector<std::wstring> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); i++) {
        wchar_t c = line[i];
        if (quoted) {
            // The doubled quote must be tested before the closing one, or =VALUE(""12%"") inside
            // quotes would end its field at the first inner quote.
            if (c == L'"' && i + 1 < line.size() && line[i + 1] == L'"') {
                fields.back() += L'"';
                i++;
            } else if (c == L'"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == L'"') {
            quoted = true;
        } else if (c == L',') {
            fields.emplace_back();
        } else if (c != L'\r') {
            // A carriage return outside quotes is dropped, so files with either line ending read
            // alike.
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<SampleRow> ReadSample()
{
    std::vector<SampleRow> rows;
    FILE* file = fopen(CELLVANE_TEST_DATA "/formulas-sample.csv", "rb");
    // No rows come back when the file cannot be opened; the size check in the test turns that into
    // a failure.
    if (!file) return rows;
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    fclose(file);
    // The first call only measures. With the length passed explicitly, no terminator is counted.
    int wide = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), NULL, 0);
    std::wstring text(wide, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), &text[0], wide);
    size_t start = 0;
    bool header = true;
    while (start < text.size()) {
        // Lines are cut before quotes are looked at, so a quoted field cannot span two lines.
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        if (header) {
            header = false;
            continue;
        }
        if (line.empty()) continue;
        std::vector<std::wstring> f = SplitCsvLine(line);
        // Only lines with exactly four fields become rows.
        if (f.size() == 4) rows.push_back({f[0], f[1], f[2], f[3]});
    }
    return rows;
}

// Rows whose value differs here by design, with the reason.
const struct {
    // Compared character for character with the formula after CSV unquoting, so spacing and case
    // must match the sample.
    const wchar_t* formula;
    // Must be spelled as DescribeValue writes it.
    const wchar_t* value;   // this program's value
    const char* reason;
} KnownDifferences[] = {
    {L"=AVERAGEA(1,TRUE,\"x\")", L"#VALUE!",
     "a text given directly is converted to a number by the argument's letter before the call"},
    {L"=RANK(3.5,{7,3.5,3.5,1,2},1)", L"#REF!", "the second argument must be a reference"},
    {L"=VALUE(\"12%\")", L"#VALUE!", "a percent sign is no part of a number read from text"},
};

const wchar_t* KnownValue(const std::wstring& formula)
{
    for (const auto& d : KnownDifferences) {
        if (formula == d.formula) return d.value;
    }
    return nullptr;
}

// 1 when the value matches the expected text of the given type.
bool Matches(const CellValue& value, const std::wstring& type, const std::wstring& expected)
{
    if (type == L"n") {
        if (value.type != VAL_NUMBER) return false;
        double want = wcstod(expected.c_str(), nullptr);
        // The tolerance is relative, 2e-7 for an expected 200, and becomes absolute when the
        // expected value is practically zero.
        double scale = fabs(want) > 1e-300 ? fabs(want) : 1.0;
        return fabs(value.number - want) <= 1e-9 * scale;
    }
    if (type == L"s") return value.type == VAL_TEXT && expected == value.text;
    // Any nonzero logical counts as true.
    if (type == L"b") return value.type == VAL_LOGICAL && (value.logical != 0) == (expected == L"TRUE");
    if (type == L"e") return value.type == VAL_ERROR && expected == ErrorCodeText(value.error);
    // An unknown type letter fails its row instead of passing unnoticed.
    return false;
}

}  // namespace

class SampleFormulasTest : public FormulaTest {};

TEST_F(SampleFormulasTest, EveryRowAgreesWithTheOtherPrograms)
{
    std::vector<SampleRow> rows = ReadSample();
    // Without this check an unreadable file would let the loop run zero times and the test pass.
    ASSERT_GT(rows.size(), 100u) << "the sample could not be read";
    for (const SampleRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.family << ": " << row.formula);
        CellValue out = {};
        EvalContext context = Context();
        EvaluateFormula(row.formula.c_str(), 0, (int)row.formula.size(), &out, &context);
        // For a listed formula the sample's own value is ignored, and the listed one must be met
        // exactly.
        if (const wchar_t* known = KnownValue(row.formula)) {
            EXPECT_EQ(known, DescribeValue(out));
        } else {
            EXPECT_TRUE(Matches(out, row.type, row.value))
                << "expected " << row.value << ", got " << DescribeValue(out);
        }
        FreeCellValue(&out);
    }
}
