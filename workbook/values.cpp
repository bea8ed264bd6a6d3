// Ownership of tagged values: freeing what a value owns and narrowing area lists.
#include "workbook.h"

void FreeCellValue(CellValue* value)
{
    switch (value->type) {
    case VAL_TEXT:
        FreeAndNull(&value->text);
        break;
    case VAL_AREA_LIST:
        FreeAndNull(&value->areaList.areas);
        break;
    case VAL_ARRAY:
        if (value->array.items) {
            int n = value->array.rows * value->array.columns;
            for (int i = 0; i < n; i++) {
                if (value->array.items[i].type == VAL_TEXT) FreeAndNull(&value->array.items[i].text);
            }
        }
        FreeAndNull(&value->array.items);
        break;
    default:
        break;
    }
}

void CollapseAreaList(CellValue* value)
{
    if (value->type != VAL_AREA_LIST) return;
    MultiAreaRef list = value->areaList;
    if (list.count == 1 && list.areas) {
        value->area.area.sheet = list.sheet;
        value->area.area.range = list.areas[0];
        value->type = VAL_AREA;
    } else {
        value->error = ERR_VALUE;
        value->type = VAL_ERROR;
    }
    FreeAndNull(&list.areas);
}
