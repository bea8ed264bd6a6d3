// The internal clipboard block: which open workbook it was taken from.
#include "workbook.h"

InternalClipboardRecord InternalClipboard;

void DropClipboardBlockOfWorkbook(int index)
{
    if (!InternalClipboard.present) return;
    if (InternalClipboard.workbook == index) {
        InternalClipboard.present = 0;
        InternalClipboard.workbook = -1;
    } else if (InternalClipboard.workbook > index) {
        InternalClipboard.workbook--;
    }
}
