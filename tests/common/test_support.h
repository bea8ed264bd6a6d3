// Shared test support: message boxes recorded and answered instead of shown,
// and a fixture that starts every test from an empty process state.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbook/workbook.h"

// Every box the program shows while a test runs, in order.
struct RecordedMessageBox {
    std::wstring text;
    UINT type;
};

// Boxes shown since the last ClearMessageBoxes().
const std::vector<RecordedMessageBox>& RecordedMessageBoxes();
void ClearMessageBoxes();
// The answers given to the next boxes, in order; IDOK (or IDYES) once they run out.
void QueueMessageBoxAnswers(std::vector<int> answers);
// The number of recorded boxes whose text is exactly `text`.
int CountMessageBoxes(const wchar_t* text);

// Frees every open workbook and resets the process-wide records.
void ResetModelState();

// Base fixture: empty model before and after each test, no allocation failure armed.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
