// Test support for the object operations, control painters, form controls and
// comment window: a fixture with a workbook, a real main window and fixed
// grid metrics (columns 56 pixels, rows 17), object builders and a bounded
// message pump.
#pragma once

#include <string>
#include <vector>

#include "objects/controls.h"
#include "tests/common/cell_support.h"
#include "tests/common/drawing_support.h"
#include "tests/common/message_pump.h"
#include "tests/objects/chart_test_support.h"

// The cell area of the test main window in client pixels.
enum { TEST_AREA_LEFT = 30, TEST_AREA_TOP = 20, TEST_AREA_RIGHT = 630, TEST_AREA_BOTTOM = 420 };
enum { TEST_COLUMN_WIDTH = 56, TEST_ROW_HEIGHT = 17, TEST_CHAR_WIDTH = 7, TEST_LINE_HEIGHT = 15 };

class ControlTest : public ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // The active sheet's body.
    GridBody* Grid() const;
    // Appends an object of the type with its rectangle set directly (sheet
    // pixels); returns its index.
    int AddObject(int type, RECT rect);
    DrawingObject* Object(int index) const;
    // Types text into a cell of the active sheet as the formula bar would.
    void Enter(int row, int column, const wchar_t* text);
    // The input text of a cell of the active sheet ("" when there is none).
    std::wstring CellText(int row, int column) const;
    // Empties the main window's update region.
    void ValidateAll() const;
    // 1 when the point of the main window's client area waits to be painted.
    bool IsInvalid(int x, int y) const;

    Workbook* book = NULL;
    HWND main = NULL;
};

// The height of "1" in the font the device context holds.
int DigitHeightOf(HDC dc);


// The macros the controls hand to the macro runner's services, recorded by the
// tests' own macro service: the last macro text, context and caller value.
struct ControlMacroCallLog {
    int32_t count;          // calls since the log was cleared
    WCHAR macro[256];       // the last macro text, cut to fit
    WCHAR caller[16];       // the last caller value (the object's number as text)
    EvalContext context;
};
extern ControlMacroCallLog ControlMacroCalls;
