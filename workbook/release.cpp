// Release of everything a workbook owns, part by part, in the order of its
// ownership tree. Every routine tolerates NULL texts, empty vectors and
// partially built records, and may run twice over the same record.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cell_blocks.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "workbook/number_formats.h"

#include <string.h>

// Releases the heap blocks and GDI handles held by the current workbook and its sheets, clearing
// pointers, handles and counts on the way. FreeWorkbook drops the derived indexes first, then
// names and tables, then hands each sheet slot to FreeSheet, which picks the parts to release by
// the sheet's kind. The smaller routines work from the inside out: the texts of a record go before
// the array that holds the record. An array's pointer and its count are cleared together, because
// most loops trust the count alone. DeleteDrawingObject also serves single deletions and keeps the
// stored object indexes in step.
void DeleteGdiObject(HGDIOBJ* handle)
{
    if (*handle) {
        DeleteObject(*handle);
        *handle = NULL;
    }
}

static void FreeMacroEntry(MacroEntry* entry)
{
    FreeAndNull(&entry->name);
    entry->set = 0;
}

void FreeDefinedName(DefinedName* name)
{
    FreeAndNull(&name->name);
    FreeAndNull(&name->definition);
    FreeAndNull(&name->tokens);
    name->tokenLength = 0;
}

static void FreeNumberFormatTable(Workbook* book)
{
    for (int i = 0; i < book->formatCount; i++) {
        NumberFormat* format = &book->formats[i];
        // The code of a constant format is not this table's to free; its pointer simply goes with
        // the array. The display code is freed for constant formats too.
        if (!format->constant) FreeAndNull(&format->code);
        FreeAndNull(&format->displayCode);
    }
    FreeAndNull(&book->formats);
    book->formatCount = 0;
    FreeNumberFormatIndex(book);
}

void FreeXfTable(Workbook* book)
{
    FreeAndNull(&book->xfs);
    book->xfCount = 0;
}

void FreeStyleTable(Workbook* book)
{
    FreeAndNull(&book->styles);
    book->styleCount = 0;
}

void FreeFontTable(Workbook* book)
{
    for (int i = 0; i < book->fontCount; i++) {
        // The handles are GDI objects, not heap blocks, so they need DeleteObject, and they must
        // go before the array that holds them is freed.
        DeleteGdiObject((HGDIOBJ*)&book->fonts[i].screenFont);
        DeleteGdiObject((HGDIOBJ*)&book->fonts[i].printerFont);
        book->fonts[i].cachedZoom = 0;
    }
    FreeAndNull(&book->fonts);
    book->fontCount = 0;
}

void FreeChartSeries(ChartSeries* series)
{
    FreeAndNull(&series->name);
    FreeAndNull(&series->nameFormula);
    FreeAndNull(&series->categories);
    FreeAndNull(&series->values);
}

void FreeChartRecord(ChartRecord* chart)
{
    for (int i = 0; i < chart->seriesCount; i++) FreeChartSeries(&chart->series[i]);
    FreeAndNull(&chart->series);
    // The loop above reads series without testing it for NULL, so the count has to drop to 0 along
    // with the pointer; a second call then does no iteration.
    chart->seriesCount = 0;
    FreeAndNull(&chart->title);
    FreeAndNull(&chart->categoryAxis.title);
    FreeAndNull(&chart->valueAxis.title);
    FreeAndNull(&chart->fontMap);
    chart->fontMapCount = 0;
}

void FreeObjectParts(DrawingObject* object)
{
    FreeAndNull(&object->macro);
    FreeAndNull(&object->linkedCell);
    FreeAndNull(&object->inputRange);
    FreeAndNull(&object->text);
    FreeAndNull(&object->author);
    for (int i = 0; i < object->propertyCount; i++) {
        // Only the low 12 bits of an id hold the property number; the upper bits must not affect
        // the test. An id of 0x8145, for example, gives 0x145, which is 325.
        uint32_t number = object->properties[i].id & 0xFFF;
        if (number == 325 || number == 326) {
            // For these two numbers the integer value holds the address of a heap block.
            // FreeAndNull clears only the local copy of that address, so the property's value is
            // zeroed separately.
            void* block = (void*)(uintptr_t)object->properties[i].value;
            FreeAndNull(&block);
            object->properties[i].value = 0;
        }
    }
    FreeAndNull(&object->properties);
    object->propertyCount = 0;
    if (object->type == OT_CHART) FreeChartRecord(&object->chart);
    FreeAndNull(&object->picture.data);
    object->picture.size = 0;
}

// Frees what the object owns and corrects the selection as if the object had already left the
// array. The array itself is unchanged, so the caller has to close the gap.
static void FreeSheetObject(Sheet* sheet, int index)
{
    GridBody* grid = &sheet->grid;
    FreeObjectParts(&grid->objects[index]);
    // With object 3 going, a selection of 3 becomes -1, a selection of 5 becomes 4 and a selection
    // of 2 stays.
    if (grid->selectedObject == index) grid->selectedObject = -1;
    else if (grid->selectedObject > index) grid->selectedObject--;
}

void DeleteDrawingObject(Sheet* sheet, int index)
{
    GridBody* grid = &sheet->grid;
    if (index < 0 || index >= grid->objectCount) return;
    FreeSheetObject(sheet, index);
    // Moves the records behind the gap down by one, with the count still the old one: of 5 objects
    // with index 1 going, 5 - 1 - 1 = 3 records move. The ranges overlap, hence memmove. The last
    // slot keeps a stale copy of the moved pointers, which the lowered count puts out of reach.
    memmove(&grid->objects[index], &grid->objects[index + 1],
            (size_t)(grid->objectCount - index - 1) * sizeof(DrawingObject));
    grid->objectCount--;
    if (grid->listArrowObject == index) grid->listArrowObject = -1;
    else if (grid->listArrowObject > index) grid->listArrowObject--;
}

void FreeSheetObjects(Sheet* sheet)
{
    GridBody* grid = &sheet->grid;
    for (int i = 0; i < grid->objectCount; i++) FreeObjectParts(&grid->objects[i]);
    FreeAndNull(&grid->objects);
    grid->objectCount = 0;
}

// 1 for the drop arrow of one filter column: one column wide, no horizontal offsets.
static int IsOneCellArrow(const DrawingObject* object)
{
    return object->placement == 1 && object->bottomRight.column == object->topLeft.column + 1 &&
           object->topLeft.xOffset == 0 && object->bottomRight.xOffset == 0;
}

// Sets the defaults of an unused criterion. Nothing is freed here, so texts the record owns must
// be released before the call or their pointers are lost.
void ResetFilterCriterion(FilterCriterion* criterion)
{
    memset(criterion, 0, sizeof *criterion);
    criterion->top = 1;
    criterion->count = 10;
}

void FreeAutoFilter(Sheet* sheet)
{
    GridBody* grid = &sheet->grid;
    // Bit 0 guards the filter range: only when it is set are the range and the criteria read. The
    // criteria array has one entry per column of the range, so columns 2 to 4 give 4 - 2 + 1 = 3
    // entries.
    if (grid->filterFlags & 1) {
        int columns = grid->filterRange.lastColumn - grid->filterRange.firstColumn + 1;
        if (grid->filterCriteria) {
            for (int i = 0; i < columns; i++) {
                FreeAndNull(&grid->filterCriteria[i].conditions[0].text);
                FreeAndNull(&grid->filterCriteria[i].conditions[1].text);
            }
        }
        FreeAndNull(&grid->filterCriteria);
        // Runs from the end because DeleteDrawingObject moves later objects down by one. Going
        // upwards, the object that slides into slot i would be skipped.
        for (int i = grid->objectCount - 1; i >= 0; i--) {
            if (IsOneCellArrow(&grid->objects[i])) DeleteDrawingObject(sheet, i);
        }
    }
    grid->filterFlags = 0;
}

// Takes the cell out of the change tracking, the index and the formula programs while its record
// is still intact, then frees its parts and the record. The last call clears only the local
// parameter, so the caller must drop its own pointer to the cell.
void FreeCell(Cell* cell)
{
    NoteCellChange();
    ForgetIndexedCell(cell);
    DropFormulaProgram(cell);
    FreeAndNull(&cell->inputText);
    FreeCellValue(&cell->value);
    FreeAndNull(&cell->displayText);
    FreeAndNull(&cell->precedents);
    FreeAndNull(&cell);
}

// Frees every record of a vector and the item array.
static void FreeVectorRecords(SortedVector* vector)
{
    // For cells the slots are already NULL when this runs and only the array is left to free;
    // column and row records are freed here as single blocks.
    for (int i = 0; i < vector->count; i++) FreeAndNull(&vector->items[i]);
    FreeAndNull(&vector->items.block);
    // Resets the whole items member, not just its block pointer, so that nothing in it still
    // describes the freed array.
    vector->items = {};
    vector->count = 0;
    vector->capacity = 0;
}

void FreeCells(SortedVector* cells)
{
    for (int i = 0; i < cells->count; i++) {
        FreeCell((Cell*)cells->items[i]);
        // FreeCell cannot clear this slot itself. Left as it was, the pointer would be freed a
        // second time by FreeVectorRecords.
        cells->items[i] = NULL;
    }
    FreeVectorRecords(cells);
}

void FreeColumnInfos(SortedVector* columns)
{
    FreeVectorRecords(columns);
}

void FreeRowInfos(SortedVector* rows)
{
    FreeVectorRecords(rows);
}

void FreeArrayFormulas(GridBody* grid)
{
    for (int i = 0; i < grid->arrayFormulaCount; i++) FreeAndNull(&grid->arrayFormulas[i].text);
    FreeAndNull(&grid->arrayFormulas);
    grid->arrayFormulaCount = 0;
}

void FreeValidationRule(ValidationRule* rule)
{
    FreeAndNull(&rule->inputTitle);
    FreeAndNull(&rule->errorTitle);
    FreeAndNull(&rule->inputText);
    FreeAndNull(&rule->errorText);
    FreeAndNull(&rule->formula1);
    FreeAndNull(&rule->formula2);
}

void FreeValidationRules(GridBody* grid)
{
    for (int i = 0; i < grid->validationCount; i++) {
        FreeValidationRule(&grid->validations[i].rule);
        FreeAndNull(&grid->validations[i].ranges);
        grid->validations[i].rangeCount = 0;
    }
    FreeAndNull(&grid->validations);
    grid->validationCount = 0;
}

void FreeMergedRanges(GridBody* grid)
{
    FreeAndNull(&grid->merged);
    grid->mergedCount = 0;
}

void FreeHyperlinks(GridBody* grid)
{
    for (int i = 0; i < grid->hyperlinkCount; i++) FreeAndNull(&grid->hyperlinks[i].target);
    FreeAndNull(&grid->hyperlinks);
    grid->hyperlinkCount = 0;
}

void FreeConditionalFormat(ConditionalFormat* format)
{
    FreeAndNull(&format->ranges);
    format->rangeCount = 0;
    // Tests the array as well as the count, so a record whose count was set before its conditions
    // were allocated is passed over.
    for (int c = 0; c < format->conditionCount && format->conditions; c++) {
        FreeAndNull(&format->conditions[c].formula1);
        FreeAndNull(&format->conditions[c].formula2);
    }
    FreeAndNull(&format->conditions);
    format->conditionCount = 0;
}

void FreeConditionalFormats(GridBody* grid)
{
    for (int i = 0; i < grid->conditionalFormatCount; i++) FreeConditionalFormat(&grid->conditionalFormats[i]);
    FreeAndNull(&grid->conditionalFormats);
    grid->conditionalFormatCount = 0;
}

static void FreePrintSettings(PrintSettings* print)
{
    FreeAndNull(&print->header);
    FreeAndNull(&print->footer);
    FreeAndNull(&print->printerSettings);
    print->printerSettingsSize = 0;
}

// Releases one sheet of the current workbook and leaves NULL in its slot. The sheet count and the
// other slots stay as they are, so a caller that removes a single sheet has to close the gap. An
// invalid index or an empty slot does nothing.
void FreeSheet(int index)
{
    Workbook* book = CurrentWorkbook();
    if (!book || index < 0 || index >= book->sheetCount || !book->sheets[index]) return;
    Sheet* sheet = book->sheets[index];
    FreeMacroEntry(&sheet->activateMacro);
    FreeMacroEntry(&sheet->deactivateMacro);
    // A chart sheet keeps its content in the chart record, and a module has only print settings to
    // release. All other kinds own a full grid.
    if (sheet->kind == SK_CHART) {
        FreeChartRecord(&sheet->chart);
    } else if (sheet->kind == SK_MODULE) {
        FreePrintSettings(&sheet->grid.print);
    } else {
        GridBody* grid = &sheet->grid;
        FreeAutoFilter(sheet);
        FreeSheetObjects(sheet);
        FreeCells(&grid->cells);
        FreeColumnInfos(&grid->columns);
        FreeRowInfos(&grid->rows);
        FreeArrayFormulas(grid);
        FreeValidationRules(grid);
        FreeMergedRanges(grid);
        FreeHyperlinks(grid);
        FreeConditionalFormats(grid);
        FreePrintSettings(&grid->print);
    }
    FreeAndNull(&book->sheets[index]);
}

// Empties the current workbook but frees neither the Workbook record itself nor its entry among
// the open workbooks.
void FreeWorkbook()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    DropDependentsIndex(book);
    FreeSpareStacks(book);
    FreeCleanRanges(book);
    FreeLookupIndexes(book);
    FreeAndNull(&book->path);
    for (int i = 0; i < book->nameCount; i++) FreeDefinedName(&book->names[i]);
    FreeAndNull(&book->names);
    book->nameCount = 0;
    for (int i = 0; i < book->addinCount; i++) FreeAndNull(&book->addins[i]);
    FreeAndNull(&book->addins);
    book->addinCount = 0;
    FreeNumberFormatTable(book);
    FreeXfTable(book);
    FreeStyleTable(book);
    FreeFontTable(book);
    // FreeSheet looks up the current workbook again and checks the index against sheetCount, so
    // the count and the current workbook must stay unchanged until this loop ends.
    for (int i = 0; i < book->sheetCount; i++) FreeSheet(i);
    FreeAndNull(&book->sheets);
    book->sheetCount = 0;
    DeleteGdiObject((HGDIOBJ*)&book->tabFont);
    FreeMacroEntry(&book->activateMacro);
    FreeMacroEntry(&book->deactivateMacro);

    // Undo records and the clipboard block are found through OpenWorkbooks.current, which must
    // therefore still denote the workbook being released.
    DropUndoRecordsOfWorkbook(OpenWorkbooks.current);
    DropClipboardBlockOfWorkbook(OpenWorkbooks.current);
}
