// Shared test support: message boxes recorded and answered instead of shown,
// and a fixture that starts every test from an empty process state.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cell_blocks.h"
#include "workbook/number_formats.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "workbook/drawing_objects.h"
#include "workbook/services.h"
#include "workbook/screen_invalidation.h"

// Every box the program shows while a test runs, in order.
struct RecordedMessageBox {
    std::wstring text;
    UINT type;
    std::wstring caption;   // empty for the system's default caption
};

// Boxes shown since the last ClearMessageBoxes().
const std::vector<RecordedMessageBox>& RecordedMessageBoxes();
// The MessageBoxHook every model test starts with: it records the box for
// RecordedMessageBoxes and answers it without showing it.
int RecordMessageBox(const WCHAR* text, const WCHAR* caption, UINT type);
void ClearMessageBoxes();
// The answers given to the next boxes, in order; IDOK (or IDYES) once they run out.
void QueueMessageBoxAnswers(std::vector<int> answers);
// The number of recorded boxes whose text is exactly `text`.
int CountMessageBoxes(const wchar_t* text);

// Installs the service tables of the layers this test executable links (each
// test folder defines it); called once before the first test.
void InstallTestServices();

// The bytes of the file at the path; empty when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// Frees every open workbook and resets the process-wide records: the model's
// here, those of the layers the executable links through ResetLinkedRecords.
void ResetModelState();
// Resets the process-wide records of the layers above the model that this
// test executable links (each test folder defines it in linked_records.cpp).
void ResetLinkedRecords();

// Puts LocaleSettings back to what the system reports and the local clock back
// to the real one (part of ResetModelState).
void ResetLocaleSettings();

// Known regional values the value tests are written for: English day and month
// names, month-day-year order, "/" and ":" separators, "$", AM/PM, negative
// currency mode 0. POINT has "." decimals, "," thousands and "," list separator;
// COMMA has "," decimals, "." thousands and ";" list separator.
enum TestLocale { TEST_LOCALE_POINT, TEST_LOCALE_COMMA };
void SetTestLocale(TestLocale locale);
// Sets a raw regional value and derives the codes afresh.
void SetLocaleValue(WCHAR* field, int capacity, const wchar_t* value);
#define SET_LOCALE(field, value) SetLocaleValue(LocaleSettings.field, (int)(sizeof LocaleSettings.field / sizeof(WCHAR)), value)
// Text written with "." for the decimal separator, "," for the thousands
// separator and "|" for the list separator, in the current locale's characters.
std::wstring Localised(const wchar_t* text);
// Makes the local clock report this date (ResetModelState restores the real clock).
void SetTestClock(int year, int month, int day);

// Base fixture: empty model before and after each test, no allocation failure armed.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Base fixture of tests that run once under each TestLocale, with the clock on 15 June 2024.
class LocaleTest : public ModelTest, public ::testing::WithParamInterface<TestLocale> {
protected:
    void SetUp() override;
};
// Names the locale in the test name.
std::string TestLocaleName(const ::testing::TestParamInfo<TestLocale>& info);
#define INSTANTIATE_LOCALE_TESTS(suite) \
    INSTANTIATE_TEST_SUITE_P(Locales, suite, ::testing::Values(TEST_LOCALE_POINT, TEST_LOCALE_COMMA), TestLocaleName)
