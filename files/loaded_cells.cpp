// Cells that file readers put into the active sheet of the current workbook:
// AppendLoadedCell, AppendLoadedBlank, AppendCellText and AppendLoadedValue. Readers deliver cells
// in row and column order, which makes each an append; a cell out of order
// goes to its sorted place and one at a position already filled replaces it,
// so the cell vector stays sorted and free of duplicates whatever the file says.
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"

enum { LAST_LOADED_ROW = 65535, LAST_LOADED_COLUMN = 255 };

// Puts the cell (taking ownership of text, freed on failure) with an empty
// value and the state `state`: the cell; NULL after the box or for a
// position outside the sheet.
static Cell* PutLoadedCell(WCHAR* text, int row, int column, uint16_t xf)
{
    Workbook* book = CurrentWorkbook();
    int sheet = book ? book->activeSheet : -1;
    GridBody* grid = SheetGrid(sheet);
    if (!grid || row < 0 || row > LAST_LOADED_ROW || column < 0 || column > LAST_LOADED_COLUMN) {
        FreeAndNull(&text);
        return NULL;
    }
    // A repeated cell is emptied and reused, so the vector keeps no duplicates.
    int existed;
    Cell* cell = PutCellInput(&grid->cells, row, column, text, xf, &existed);
    if (!cell) return NULL;
    if (existed) {
        FreeCellValue(&cell->value);
        cell->value.type = VAL_EMPTY;
        FreeAndNull(&cell->displayText);
    }
    cell->state = CS_DIRTY;
    return cell;
}

int AppendLoadedCell(WCHAR* text, int row, int column, uint16_t xf)
{
    Cell* cell = PutLoadedCell(text, row, column, xf);
    return cell && ScanFormulaPrecedents(CurrentWorkbook()->activeSheet, cell);
}

// The formatted blanks the running load may still keep, and those it left out.
static struct {
    int32_t running;
    int64_t left;
    int64_t dropped;
} BlankBudget;

void BeginBlankBudget(uint64_t fileBytes)
{
    BlankBudget.running = 1;
    BlankBudget.left = FORMATTED_BLANK_FLOOR + (int64_t)(4 * fileBytes / FormattedBlankCost());
    BlankBudget.dropped = 0;
}

int64_t EndBlankBudget()
{
    int64_t dropped = BlankBudget.dropped;
    BlankBudget = {};
    return dropped;
}

int AppendLoadedBlank(int row, int column, uint16_t xf)
{
    Workbook* book = CurrentWorkbook();
    GridBody* grid = SheetGrid(book ? book->activeSheet : -1);
    if (grid && column >= 0 && column <= LAST_LOADED_COLUMN) {
        ColumnInfo info;
        GetColumnInfo(&grid->columns, column, &info);
        int index;
        // A blank that empties a cell read before it is always kept: it costs no cell.
        if (!FindCell(&grid->cells, row, column, &index)) {
            if (xf == info.xf) return 1;
            if (BlankBudget.running && BlankBudget.left <= 0) {
                BlankBudget.dropped++;
                return 1;
            }
            if (BlankBudget.running) BlankBudget.left--;
        }
    }
    return AppendLoadedCell(NULL, row, column, xf);
}

int AppendCellText(const WCHAR* text, int row, int column, uint16_t xf)
{
    WCHAR* copy = NULL;
    if (!DupString(&copy, text)) return 0;
    return AppendLoadedCell(copy, row, column, xf);
}

int AppendLoadedValue(WCHAR* text, int row, int column, uint16_t xf, CellValue* value, CellState state)
{
    Cell* cell = PutLoadedCell(text, row, column, xf);
    if (!cell) {
        FreeCellValue(value);
        return 0;
    }
    cell->value = *value;
    value->type = VAL_EMPTY;
    cell->state = state;
    NoteCellChange();
    return ScanFormulaPrecedents(CurrentWorkbook()->activeSheet, cell);
}
