// The pens, brushes and bitmaps shared by the drawing code, made once at
// start-up and deleted at exit. Other files call CreateSharedDrawingTools and
// DeleteSharedDrawingTools, and read SharedDrawingTools.
#include "controls.h"
#include "../workbook/workbook.h"
#include "../workbook/workbooks.h"

SharedDrawingToolSet SharedDrawingTools;

int CreateSharedDrawingTools()
{
    if (!SharedDrawingTools.lightGreyPen) SharedDrawingTools.lightGreyPen = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
    return CreateControlDrawingTools() && SharedDrawingTools.lightGreyPen != NULL;
}

void DeleteSharedDrawingTools()
{
    DeleteGdiObject((HGDIOBJ*)&SharedDrawingTools.lightGreyPen);
    DeleteControlDrawingTools();
}
