// .xls workbooks through the program's own BIFF8 engine.

#include "import/core/sheet_collector.h"
#include "import/core/spreadsheet.h"
#include "platform/xls/workbook.h"

namespace tolvan {

// Every sheet is read, hidden ones too, in workbook order. The first refused or unreadable sheet
// ends the whole read, so no partial book is returned.
dbase::Result<Spreadsheet> ReadXls(const QString& path, const SpreadsheetLimits& limits) {
    xls::Workbook wb;
    if (!wb.open(path))
        return import_detail::fileError(
            path, QStringLiteral("Fisierul nu poate fi citit ca registru .xls: ") + wb.errorString());
    Spreadsheet book;
    book.format = QStringLiteral("xls");
    // The 1904 date system is set once for the workbook and applies to every sheet's dates.
    const bool system1904 = wb.uses1904Dates();
    for (int s = 0; s < wb.sheetCount(); ++s) {
        book.sheets.append(Sheet{wb.sheetName(s), wb.isSheetHidden(s), {}, {}});
        // The reference stays valid while the collector fills this sheet, because nothing is
        // appended to book.sheets until the next loop turn.
        Sheet& sheet = book.sheets.last();
        for (const xls::CellRange& a : wb.mergedAreas(s))
            sheet.merged.append(MergedArea{a.firstRow, a.firstColumn, a.lastRow, a.lastColumn});
        import_detail::SheetCollector rows(&sheet, limits);
        for (int r : wb.rowsWithCells(s)) {
            rows.startRow(r);
            for (int c : wb.columnsWithCells(s, r)) {
                const xls::CellValue v = wb.cell(s, r, c);
                SheetCell cell;
                // Numbers go through numberCell and empty cells are skipped. Every other value
                // type takes its text from toText.
                switch (v.type) {
                case xls::CellValue::Type::Number:
                    cell = import_detail::numberCell(v.number, v.isDate, system1904);
                    break;
                case xls::CellValue::Type::Empty:
                    continue;
                default:
                    cell.text = v.toText();
                    break;
                }
                if (!rows.addCell(c, std::move(cell)))
                    return import_detail::fileError(path, rows.error());
            }
        }
        if (!rows.finish())
            return import_detail::fileError(path, rows.error());
    }
    return book;
}

}  // namespace tolvan
