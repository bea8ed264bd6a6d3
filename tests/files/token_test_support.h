// Set-up shared by the token tests: byte strings written as hex, token bytes
// placed against an unreadable page so that any read past them faults, and
// the formula-test workbook (Sheet1, Sheet2, "My Sheet", "It's", Chart1,
// Macro1) with the names and add-in functions the cases use.
#pragma once

#include "files/files.h"
#include "tests/common/guarded_memory.h"
#include "tests/common/cell_support.h"

#include <string>
#include <vector>

// "1E 01 00" as bytes; "*" repeats the byte before it: "00*7" is seven zeros.
inline std::vector<uint8_t> HexBytes(const char* hex)
{
    std::vector<uint8_t> bytes;
    for (const char* p = hex; *p;) {
        if (*p == ' ') {
            p++;
        } else if (*p == '*') {
            int count = (int)strtol(p + 1, (char**)&p, 10);
            uint8_t last = bytes.back();
            for (int i = 1; i < count; i++) bytes.push_back(last);
        } else {
            bytes.push_back((uint8_t)strtol(std::string(p, 2).c_str(), NULL, 16));
            p += 2;
        }
    }
    return bytes;
}

// The eight bytes of a double, as a token or array value holds them.
inline std::vector<uint8_t> DoubleBytes(double value)
{
    std::vector<uint8_t> bytes(8);
    memcpy(bytes.data(), &value, 8);
    return bytes;
}

inline std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The text of tokens followed by their constant-array data, read from guarded bytes.
inline std::wstring TextOfTokens(const std::vector<uint8_t>& tokens, const std::vector<uint8_t>& data, int version,
                                 FormulaTokenSource source = TOKENS_FROM_COMPILER, int baseRow = 0, int baseColumn = 0)
{
    GuardedBlock bytes(Joined(tokens, data));
    return FormulaFromTokens(bytes.data(), (uint16_t)tokens.size(), bytes.length(), (uint16_t)baseRow,
                             (uint8_t)baseColumn, version, source);
}

// Hex text of bytes, for messages that show what a compiler wrote.
inline std::string DescribeBytes(const uint8_t* bytes, int length)
{
    std::string text;
    char unit[4];
    for (int i = 0; i < length; i++) {
        snprintf(unit, sizeof unit, i ? " %02X" : "%02X", bytes[i]);
        text += unit;
    }
    return text;
}

inline std::string DescribeBytes(const std::vector<uint8_t>& bytes)
{
    return DescribeBytes(bytes.data(), (int)bytes.size());
}

// The formula-test workbook with two defined names (Rate for the workbook,
// Local for Sheet2), a workbook without add-in names unless a test adds them.
class TokenTest : public FormulaTest {
protected:
    void SetUp() override
    {
        FormulaTest::SetUp();
        AddName(L"Rate", L"=Sheet1!$A$1");
        AddName(L"Local", L"=$C$1", SHEET2 + 1);
    }
    void TearDown() override
    {
        FileExternReferences = {};
        FormulaTest::TearDown();
    }
    // Notes the add-in functions as formulas that use them would.
    void UseAddIns(std::initializer_list<const wchar_t*> names)
    {
        for (const wchar_t* name : names) {
            NoteAddInFunctionUse(FindAddInFunction(name, 0, (int)wcslen(name), LOOKUP_WHOLE_TEXT));
        }
    }
};
