// The owner-drawn chooser controls of the formatting dialogs and their pop-up
// grids, and the two previews of the Format Cells pages (the border exemplar
// and the font preview): their window procedures and what a page sets on them.
#pragma once

#include "commands/commands.h"

#include <windows.h>

// The selection values and window values of a picker: PickerValue and
// PickerWindowValue in commands/commands.h, which the pages share.
// The start-arrow picker of the Format Object line page draws its arrowheads on the left.
enum { START_ARROW_PICKER_ID = 917 };

LRESULT CALLBACK ColorPickerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PatternPickerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK BorderPickerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LinePickerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MarkerPickerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ArrowPickerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ColorPickerListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PatternPickerListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK BorderPickerListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LinePickerListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MarkerPickerListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ArrowPickerListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The pop-up list open now (one at a time), NULL when none.
HWND OpenPickerList();

// WM_PAINT and WM_PRINTCLIENT of the controls here: the painter draws on the
// window's paint context or on the one the message gives. 0.
typedef void (*ControlPainter)(HWND window, int kind, HDC dc);
LRESULT PaintControlWindow(HWND window, UINT message, WPARAM wParam, ControlPainter painter, int kind);

// The screen position of the message being handled, in the window's client coordinates.
void GetMessagePointInClient(HWND window, POINT* out);

// ---------------------------------------------------------------------------
// The border exemplar and the font preview
// ---------------------------------------------------------------------------

struct FormatCellsState;
// The exemplar's window value (offset 0) is the page's FormatCellsState; a
// click sends the parent WM_COMMAND with the exemplar's id and the edge
// (FormatEdge) as lParam, and changes nothing itself.
LRESULT CALLBACK BorderExemplarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The shape of the sample: that of the active sheet's selection, one cell in
// the restricted sheet or when the selection is known to be merged.
enum ExemplarShape { EXEMPLAR_SINGLE, EXEMPLAR_ROW, EXEMPLAR_COLUMN, EXEMPLAR_BLOCK, EXEMPLAR_SHAPE_COUNT };
ExemplarShape ChooseExemplarShape(const FormatCellsState* state);
// The edge (FormatEdge) a click at (x, y) of a client area of width x height chooses.
int ChooseExemplarEdge(ExemplarShape shape, int width, int height, int x, int y);

// The Font page's controls the preview reads.
enum FontPageControl {
    FONT_PAGE_FACE_LIST = 512,
    FONT_PAGE_SIZE_EDIT = 515,
    FONT_PAGE_COLOUR_PICKER = 517,
    FONT_PAGE_BOLD = 518,
    FONT_PAGE_ITALIC = 519,
    FONT_PAGE_UNDERLINE = 520,
    FONT_PAGE_STRIKE_OUT = 521,
    FONT_PAGE_PREVIEW = 523,
};
// The preview's window value (offset 0) is the Font page (its parent when
// 0); it paints a sample in the page's font at the active sheet's zoom.
LRESULT CALLBACK FontPreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The font the preview paints with, made from the page's controls; the caller deletes it.
HFONT MakeFontPreviewFont(HWND page, COLORREF* colour);
