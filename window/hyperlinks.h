// The main window's title, which follows the current workbook, and following
// the hyperlink of a cell.
#pragma once

#include "workbook/workbook.h"
#include "workbook/services.h"
#include "commands/commands.h"

// ---------------------------------------------------------------------------
// The window title and hyperlinks
// ---------------------------------------------------------------------------

// The main window's title: "Cellvane", then " - " and the current workbook's
// file name when one is open.
void UpdateMainWindowTitle();

// Follows the hyperlink of the cell of the sheet body: opens the workbook file
// it names (relative to the current workbook's folder) as File > Open does,
// closes the earlier workbook when it was untouched, and selects the cells
// the link refers to ("Invalid link" when they do not resolve). Nonzero when
// the file was opened or made current; 0 when the cell has no link or the
// file stage failed (after its message), so the caller acts as without link.
int FollowHyperlink(const GridBody* grid, int row, int column);
