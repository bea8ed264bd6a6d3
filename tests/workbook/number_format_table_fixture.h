// The number-format table's fixture: known regional codes for new workbooks.
#pragma once

#include "tests/common/test_support.h"

#include <string.h>

// Known regional codes for new workbooks; the previous settings come back after
// each test.
class NumberFormatTableTest : public ModelTest {
protected:
    LocaleSettingsRecord saved;
    void SetUp() override
    {
        ModelTest::SetUp();
        saved = LocaleSettings;
        LocaleSettingsRecord& l = LocaleSettings;
        memset(&l, 0, sizeof l);
        wcscpy(l.decimalSeparator, L".");
        wcscpy(l.thousandsSeparator, L",");
        wcscpy(l.timeSeparator, L":");
        wcscpy(l.dateSeparator, L"-");
        wcscpy(l.currencySymbol, L"$");
        wcscpy(l.shortDateCode, L"yyyy\\-mm\\-dd");
        wcscpy(l.timeCode, L"hh:mm");
        wcscpy(l.dateTimeCode, L"yyyy\\-mm\\-dd hh:mm");
        wcscpy(l.currencyCodes[0], L"\"W\"#,##0;-\"W\"#,##0");
        wcscpy(l.currencyCodes[1], L"\"W\"#,##0;[Red]-\"W\"#,##0");
        wcscpy(l.currencyCodes[2], L"\"W\"#,##0.00;-\"W\"#,##0.00");
        wcscpy(l.currencyCodes[3], L"\"W\"#,##0.00;[Red]-\"W\"#,##0.00");
        wcscpy(l.accountingCodes[0], L"_(* #,##0;_(* -#,##0;_(* \"-\";_(@");
        wcscpy(l.accountingCodes[1], L"_(\"W\"* #,##0;_(\"W\"* -#,##0;_(\"W\"* \"-\";_(@");
        wcscpy(l.accountingCodes[2], L"_(* #,##0.00;_(* -#,##0.00;_(* \"-\"??;_(@");
        wcscpy(l.accountingCodes[3], L"_(\"W\"* #,##0.00;_(\"W\"* -#,##0.00;_(\"W\"* \"-\"??;_(@");
        ASSERT_EQ(1, CreateWorkbook(NULL));
    }
    void TearDown() override
    {
        LocaleSettings = saved;
        ModelTest::TearDown();
    }
    static const NumberFormat* Entry(int id)
    {
        Workbook* book = CurrentWorkbook();
        int index = FindNumberFormat(book, id);
        return index < book->formatCount ? &book->formats[index] : NULL;
    }
};

// A cell of the active sheet with a format and no entered text.
inline void PutCell(int row, int column, uint16_t xf)
{
    ASSERT_EQ(1, SetCellText(0, row, column, NULL, xf, CELL_KEEP_DEPENDENTS, CELL_NO_AUTOFIT));
}

// The index of a new XF that is XF 15 with another number format.
inline uint16_t XfWithFormat(int id)
{
    XfRecord xf = CurrentWorkbook()->xfs[15];
    xf.numberFormat = (uint16_t)id;
    uint16_t index = 0;
    EXPECT_EQ(1, FindOrAddXf(&xf, &index));
    return index;
}

// A1, A2 and A3 formatted "0.00", "#,##0" and "@"; returns the XF of A3.
inline uint16_t PutFormattedColumn()
{
    PutCell(0, 0, XfWithFormat(2));
    PutCell(1, 0, XfWithFormat(3));
    uint16_t text = XfWithFormat(49);
    PutCell(2, 0, text);
    return text;
}
