// Set-up shared by the tests of cell blocks, pasting, shifting and undo: the
// records anchored to cells placed directly, readable descriptions of range
// lists and of a whole sheet (so that a sheet can be compared with itself
// before and after an action), and a check that the sheet's sorted vectors
// and counts are consistent.
#pragma once

#include "tests/common/cell_support.h"

#include <algorithm>
#include <string>
#include <vector>

// A range list described by the cells it covers: touching ranges joined and
// the result in row order, so that lists covering the same cells compare equal.
inline std::wstring DescribeCoverage(int count, const CellRange* ranges)
{
    std::vector<CellRange> joined(ranges, ranges + count);
    int32_t n = count;
    if (n > 0) MergeAdjacentRanges(&n, joined.data());
    joined.resize((size_t)n);
    std::sort(joined.begin(), joined.end(), [](const CellRange& a, const CellRange& b) {
        return a.firstRow != b.firstRow ? a.firstRow < b.firstRow : a.firstColumn < b.firstColumn;
    });
    return DescribeRanges(n, joined.data());
}

class BlockTest : public FormulaTest {
protected:
    static GridBody* Grid(int sheet = SHEET1) { return &CurrentWorkbook()->sheets[sheet]->grid; }

    // The entered text of a cell, "(none)" without a cell, "(null)" without text.
    static std::wstring TextAt(int sheet, const wchar_t* cell)
    {
        Cell* found = CellAt(sheet, cell);
        if (!found) return L"(none)";
        return found->inputText ? found->inputText : L"(null)";
    }

    static void AddMerged(int sheet, const wchar_t* range)
    {
        CellRange r = R(range);
        ASSERT_EQ(1, AddMergedRange(sheet, &r));
    }

    // A list-validation entry whose first formula tells rules apart.
    static void AddValidation(int sheet, const wchar_t* formula, std::vector<const wchar_t*> ranges)
    {
        GridBody* grid = Grid(sheet);
        ASSERT_EQ(1, ReallocOrComplain(&grid->validations, (size_t)(grid->validationCount + 1) * sizeof(ValidationEntry)));
        ValidationEntry* entry = &grid->validations[grid->validationCount++];
        memset(entry, 0, sizeof *entry);
        entry->rule.type = 3;
        entry->rule.showError = 1;
        DupString(&entry->rule.formula1, formula);
        DupString(&entry->rule.errorText, L"no");
        for (const wchar_t* range : ranges) {
            ASSERT_EQ(1, ReallocOrComplain(&entry->ranges, (size_t)(entry->rangeCount + 1) * sizeof(CellRange)));
            entry->ranges[entry->rangeCount++] = R(range);
        }
    }

    // A conditional format with one formula condition that tells formats apart.
    static void AddConditionalFormat(int sheet, const wchar_t* formula, std::vector<const wchar_t*> ranges)
    {
        GridBody* grid = Grid(sheet);
        ASSERT_EQ(1, ReallocOrComplain(&grid->conditionalFormats,
                                       (size_t)(grid->conditionalFormatCount + 1) * sizeof(ConditionalFormat)));
        ConditionalFormat* format = &grid->conditionalFormats[grid->conditionalFormatCount++];
        memset(format, 0, sizeof *format);
        format->needsRecalc = 1;
        ASSERT_EQ(1, AllocZeroed(&format->conditions, sizeof(FormatCondition)));
        format->conditionCount = 1;
        format->conditions[0].type = 2;
        DupString(&format->conditions[0].formula1, formula);
        format->conditions[0].fontFlag = 1;
        format->conditions[0].bold = {1, 1};
        for (const wchar_t* range : ranges) {
            ASSERT_EQ(1, ReallocOrComplain(&format->ranges, (size_t)(format->rangeCount + 1) * sizeof(CellRange)));
            format->ranges[format->rangeCount++] = R(range);
        }
    }

    static void AddComment(int sheet, const wchar_t* cell, const wchar_t* text)
    {
        CellRange at = R(cell);
        DrawingObject comment = {};
        DupString(&comment.text, text);
        DupString(&comment.author, L"kim");
        comment.commentRow = at.firstRow;
        comment.commentColumn = at.firstColumn;
        ASSERT_LE(0, CreateCommentObject(sheet, &comment));
    }

    static void AddHyperlink(int sheet, const wchar_t* cell, const wchar_t* target)
    {
        GridBody* grid = Grid(sheet);
        CellRange at = R(cell);
        ASSERT_EQ(1, ReallocOrComplain(&grid->hyperlinks, (size_t)(grid->hyperlinkCount + 1) * sizeof(Hyperlink)));
        Hyperlink* link = &grid->hyperlinks[grid->hyperlinkCount++];
        link->row = at.firstRow;
        link->column = at.firstColumn;
        link->target = NULL;
        DupString(&link->target, target);
    }

    static void HideRow(int sheet, int row1)
    {
        ASSERT_EQ(1, PutRowInfo(&Grid(sheet)->rows, row1 - 1, ROW_HIDDEN, 255));
    }

    static void HideColumn(int sheet, int column0)
    {
        ASSERT_EQ(1, SetColumnInfo(&Grid(sheet)->columns, column0, COLUMN_HIDDEN, 2048, 15));
    }

    // The ranges of the first validation entry whose formula is `formula`, or "(none)".
    static std::wstring ValidationRanges(int sheet, const wchar_t* formula)
    {
        GridBody* grid = Grid(sheet);
        for (int i = 0; i < grid->validationCount; i++) {
            const ValidationEntry* e = &grid->validations[i];
            if (AreWideStringsEqual(e->rule.formula1, formula)) return DescribeRanges(e->rangeCount, e->ranges);
        }
        return L"(none)";
    }

    static std::wstring ConditionalRanges(int sheet, const wchar_t* formula)
    {
        GridBody* grid = Grid(sheet);
        for (int i = 0; i < grid->conditionalFormatCount; i++) {
            const ConditionalFormat* f = &grid->conditionalFormats[i];
            if (f->conditionCount > 0 && AreWideStringsEqual(f->conditions[0].formula1, formula))
                return DescribeRanges(f->rangeCount, f->ranges);
        }
        return L"(none)";
    }

    // The cells of comments, in object order.
    static std::wstring CommentCells(int sheet)
    {
        GridBody* grid = Grid(sheet);
        std::wstring text;
        for (int i = 0; i < grid->objectCount; i++) {
            const DrawingObject* o = &grid->objects[i];
            if (o->type != OT_COMMENT) continue;
            if (!text.empty()) text += L",";
            text += DescribeCellPosition(o->commentRow, o->commentColumn) + L"=" + (o->text ? o->text : L"");
        }
        return text;
    }

    // Everything of a sheet that an action may change and its undo must bring
    // back, one line per record.
    static std::wstring Snapshot(int sheet)
    {
        Sheet* s = CurrentWorkbook()->sheets[sheet];
        GridBody* g = &s->grid;
        std::wstring text = L"name " + std::wstring(s->name) + L" zoom " + std::to_wstring(s->zoom) + L" view " +
                            std::to_wstring(g->viewFlags) + L"\n";
        for (int i = 0; i < g->cells.count; i++) {
            const Cell* c = (const Cell*)g->cells.items[i];
            CellValue value = {};
            GetCellValue(sheet, (Cell*)c, &value);
            text += L"cell " + DescribeCellPosition(c->row, c->column) + L" [" + (c->inputText ? c->inputText : L"(null)") +
                    L"] " + DescribeValue(value) + L" xf " + std::to_wstring(c->format) + L"\n";
            FreeCellValue(&value);
        }
        for (int i = 0; i < g->rows.count; i++) {
            const RowInfo* r = (const RowInfo*)g->rows.items[i];
            text += L"row " + std::to_wstring(r->row + 1) + L" " + std::to_wstring(r->flags) + L" " +
                    std::to_wstring(r->height) + L"\n";
        }
        for (int i = 0; i < g->columns.count; i++) {
            const ColumnInfo* c = (const ColumnInfo*)g->columns.items[i];
            text += L"column " + std::to_wstring(c->column) + L" " + std::to_wstring(c->flags) + L" " +
                    std::to_wstring(c->width) + L" " + std::to_wstring(c->xf) + L"\n";
        }
        std::vector<std::wstring> records;
        for (int i = 0; i < g->mergedCount; i++) records.push_back(L"merged " + DescribeRange(g->merged[i]));
        for (int i = 0; i < g->arrayFormulaCount; i++) records.push_back(L"array " + DescribeRange(g->arrayFormulas[i].range));
        for (int i = 0; i < g->objectCount; i++) {
            const DrawingObject* o = &g->objects[i];
            if (o->type == OT_COMMENT)
                records.push_back(L"comment " + DescribeCellPosition(o->commentRow, o->commentColumn) + L" " +
                                  (o->text ? o->text : L""));
        }
        for (int i = 0; i < g->validationCount; i++) {
            const ValidationEntry* e = &g->validations[i];
            records.push_back(L"validation [" + std::wstring(e->rule.formula1 ? e->rule.formula1 : L"") + L"] " +
                              DescribeCoverage(e->rangeCount, e->ranges));
        }
        for (int i = 0; i < g->conditionalFormatCount; i++) {
            const ConditionalFormat* f = &g->conditionalFormats[i];
            records.push_back(L"format [" + std::wstring(f->conditions[0].formula1 ? f->conditions[0].formula1 : L"") +
                              L"] " + DescribeCoverage(f->rangeCount, f->ranges));
        }
        for (int i = 0; i < g->hyperlinkCount; i++)
            records.push_back(L"link " + DescribeCellPosition(g->hyperlinks[i].row, g->hyperlinks[i].column));
        std::sort(records.begin(), records.end());
        for (const auto& line : records) text += line + L"\n";
        text += L"split " + DescribeCellPosition(g->split.row, g->split.column) + L" active " +
                DescribeCellPosition(g->activeCell.row, g->activeCell.column) + L" selection " +
                DescribeRange(g->selection) + L"\n";
        return text;
    }

    // The snapshot without its row records: an action that refits the rows
    // it wrote, and its undo, give rows without a record one with the height
    // they had.
    static std::wstring SnapshotWithoutRows(int sheet)
    {
        std::wstring all = Snapshot(sheet), kept;
        for (size_t start = 0; start < all.size();) {
            size_t end = all.find(L'\n', start);
            end = end == std::wstring::npos ? all.size() : end + 1;
            if (all.compare(start, 4, L"row ") != 0) kept += all.substr(start, end - start);
            start = end;
        }
        return kept;
    }

    // Makes the range the selection with its first cell active.
    static void SelectCells(const wchar_t* range, int sheet = SHEET1)
    {
        Grid(sheet)->selection = R(range);
        Grid(sheet)->activeCell = {Grid(sheet)->selection.firstRow, Grid(sheet)->selection.firstColumn};
    }

    // The sheet's vectors are sorted without duplicates and every counted
    // array exists: what any failure part-way must leave behind.
    static void ExpectConsistentSheet(int sheet)
    {
        GridBody* g = Grid(sheet);
        for (int i = 1; i < g->cells.count; i++) {
            const Cell* a = (const Cell*)g->cells.items[i - 1];
            const Cell* b = (const Cell*)g->cells.items[i];
            ASSERT_TRUE(a->row < b->row || (a->row == b->row && a->column < b->column)) << "cell " << i;
        }
        for (int i = 1; i < g->rows.count; i++)
            ASSERT_LT(((const RowInfo*)g->rows.items[i - 1])->row, ((const RowInfo*)g->rows.items[i])->row);
        for (int i = 1; i < g->columns.count; i++)
            ASSERT_LT(((const ColumnInfo*)g->columns.items[i - 1])->column, ((const ColumnInfo*)g->columns.items[i])->column);
        ASSERT_TRUE(g->mergedCount == 0 || g->merged);
        ASSERT_TRUE(g->arrayFormulaCount == 0 || g->arrayFormulas);
        ASSERT_TRUE(g->objectCount == 0 || g->objects);
        for (int i = 0; i < g->validationCount; i++)
            ASSERT_TRUE(g->validations[i].rangeCount == 0 || g->validations[i].ranges);
        for (int i = 0; i < g->conditionalFormatCount; i++)
            ASSERT_TRUE(g->conditionalFormats[i].rangeCount == 0 || g->conditionalFormats[i].ranges);
    }
};
