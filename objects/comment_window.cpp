// The comment window: one procedure for the class "Comment" that shows a
// cell's comment in a STATIC child or edits it in an EDIT child, storing an
// edited text when the editor closes. The window shows CR LF line breaks;
// comments keep bare LF, and only a text the user changed is stored.
#include "objects/controls.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cell_blocks.h"
#include "workbook/drawing_objects.h"
#include "workbook/screen_invalidation.h"

#include <string.h>
#include <wchar.h>

static LRESULT CALLBACK CommentEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

enum { COMMENT_CHILD = 1 };

int FindCommentObject(int row, int column)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || sheet->kind != SK_WORKSHEET) return -1;
    for (int i = 0; i < sheet->grid.objectCount; i++) {
        const DrawingObject* object = &sheet->grid.objects[i];
        if (object->type == OT_COMMENT && object->commentRow == row && object->commentColumn == column) return i;
    }
    return -1;
}

// A copy of the text with a CR before every LF that has none, for the window;
// NULL when the copy cannot be had (after the out-of-memory box).
static WCHAR* AddCarriageReturns(const WCHAR* text)
{
    size_t length = wcslen(text), added = 0;
    for (size_t i = 0; i < length; i++) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) added++;
    }
    WCHAR* copy = NULL;
    if (!AllocOrComplain(&copy, (length + added + 1) * sizeof(WCHAR))) return NULL;
    size_t j = 0;
    for (size_t i = 0; i < length; i++) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) copy[j++] = L'\r';
        copy[j++] = text[i];
    }
    copy[j] = 0;
    return copy;
}

// Turns every CR LF of the text back into LF, in place.
static void RemoveCarriageReturns(WCHAR* text)
{
    size_t j = 0;
    for (size_t i = 0; text[i]; i++) {
        if (text[i] == L'\r' && text[i + 1] == L'\n') continue;
        text[j++] = text[i];
    }
    text[j] = 0;
}

static void CreateCommentChild(HWND window, const CREATESTRUCTW* create)
{
    int showing = create->lpCreateParams == (void*)1;
    RECT client;
    GetClientRect(window, &client);
    DWORD style = showing ? WS_CHILD | WS_VISIBLE | SS_NOPREFIX : WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL;
    HWND child = CreateWindowExW(0, showing ? L"STATIC" : L"EDIT", L"", style, 0, 0, client.right, client.bottom,
                                 window, (HMENU)(INT_PTR)COMMENT_CHILD, GetModuleHandleW(NULL), NULL);
    CommentWindow.child = child;
    CommentWindow.discarded = 0;
    if (!child) return;
    HFONT font = GetSharedDrawingTools()->uiFont;
    if (font) SendMessageW(child, WM_SETFONT, (WPARAM)font, FALSE);
    Sheet* sheet = ActiveSheet();
    if (sheet && sheet->kind == SK_WORKSHEET) GetActiveCellOrMergeStart(&sheet->grid, &CommentWindow.cell);
    int comment = FindCommentObject(CommentWindow.cell.row, CommentWindow.cell.column);
    if (comment >= 0 && sheet->grid.objects[comment].text) {
        const WCHAR* text = sheet->grid.objects[comment].text;
        WCHAR* shown = AddCarriageReturns(text);
        SetWindowTextW(child, shown ? shown : text);
        FreeAndNull(&shown);
    }
    if (!showing) {
        SendMessageW(child, EM_SETMODIFY, FALSE, 0);
        SetFocus(child);
        CommentWindow.editProc = (WNDPROC)SetWindowLongPtrW(child, GWLP_WNDPROC, (LONG_PTR)CommentEditProc);
    }
}

// The cell that shows the comment mark: the comment cell, or the cell of its
// row in the last column of the merged range that holds it.
static CellRange CommentMarkCell(const GridBody* grid, CellAddress cell)
{
    CellRange mark = {cell.row, cell.column, cell.row, cell.column};
    int merged = FindMergedRange(grid, cell.row, cell.column);
    if (merged >= 0) mark.firstColumn = mark.lastColumn = grid->merged[merged].lastColumn;
    return mark;
}

// The edited text stored as the comment of the comment cell: a new comment
// for a text where there was none, a changed text for an existing one.
static void StoreCommentText(WCHAR* text)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet || sheet->kind != SK_WORKSHEET) {
        FreeAndNull(&text);
        return;
    }
    CellAddress cell = CommentWindow.cell;
    SheetRange here = {(int16_t)book->activeSheet, {cell.row, cell.column, cell.row, cell.column}};
    int comment = FindCommentObject(cell.row, cell.column);
    if (comment < 0) {
        if (!text[0]) {
            FreeAndNull(&text);
            return;
        }
        PushRangeUndo(UNDO_INSERT_COMMENT, &here);
        DrawingObject object;
        memset(&object, 0, sizeof object);
        object.text = text;
        object.commentRow = cell.row;
        object.commentColumn = cell.column;
        if (CreateCommentObject(book->activeSheet, &object) < 0) {
            FreeAndNull(&object.text);
            return;
        }
        CellRange mark = CommentMarkCell(&sheet->grid, cell);
        InvalidateRange(&mark, RANGE_EXACT);
        book->modified = 1;
        return;
    }
    DrawingObject* object = &sheet->grid.objects[comment];
    if (object->text && wcscmp(object->text, text) == 0) {
        FreeAndNull(&text);
        return;
    }
    PushRangeUndo(UNDO_EDIT_COMMENT, &here);
    FreeAndNull(&object->text);
    object->text = text;
    book->modified = 1;
}

// The editor lost the focus: its text is stored when the user changed it and
// the window closes. Escape marks the edit discarded before it goes away.
static void CloseEditedComment(HWND window)
{
    HWND child = CommentWindow.child;
    if (!child || CommentWindow.discarded) return;
    CommentWindow.discarded = 1;  // one store per window, whatever follows
    if (SendMessageW(child, EM_GETMODIFY, 0, 0)) {
        int length = GetWindowTextLengthW(child);
        WCHAR* text = NULL;
        if (AllocOrComplain(&text, ((size_t)length + 1) * sizeof(WCHAR))) {
            GetWindowTextW(child, text, length + 1);
            text[length] = 0;
            RemoveCarriageReturns(text);
            StoreCommentText(text);
        }
    }
    CommentWindow.child = NULL;
    DestroyWindow(window);
}

LRESULT CALLBACK CommentWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateCommentChild(window, (const CREATESTRUCTW*)lParam);
        return 0;
    case WM_SIZE:
        MoveWindow(GetDlgItem(window, COMMENT_CHILD), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == COMMENT_CHILD && HIWORD(wParam) == EN_KILLFOCUS) CloseEditedComment(window);
        return 0;
    case WM_CTLCOLORSTATIC:
        SetBkColor((HDC)wParam, RGB(255, 255, 255));
        return (LRESULT)GetStockObject(WHITE_BRUSH);
    case WM_DESTROY:
        if (CommentWindow.child && GetParent(CommentWindow.child) == window) CommentWindow.child = NULL;
        if (CommentWindow.showing == window) CommentWindow.showing = NULL;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Subclass procedure of the comment's edit child: Escape closes without storing.
static LRESULT CALLBACK CommentEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous = CommentWindow.editProc;
    if (!previous) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_CHAR && wParam == VK_ESCAPE) {
        CommentWindow.discarded = 1;
        CommentWindow.child = NULL;
        DestroyWindow(GetParent(window));
        return 0;
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, (LONG_PTR)previous);
        CommentWindow.editProc = NULL;
    }
    return CallWindowProcW(previous, window, message, wParam, lParam);
}
