/*
 * Splits a filled report's value total into one total per payment unit. TotalsByUnit sums the
 * value field per trimmed unit text straight from the row source. FindUnitColumns finds the
 * template's marked value and unit cells, and FillRowsWithUnitTotals reads them from the last
 * detail row before FillRows writes records over that row. WriteTotalsByUnit then rewrites the
 * totals row just below the filled rows, making one copy of it for each further unit.
 */
#include "reports/core/unit_totals.h"

#include "reports/core/detailrow.h"

#include <QMap>

#include <cmath>

namespace tolvan {
namespace {

// Case-insensitive lookup of a column by name; the first match wins, and -1 means the source lacks
// the field.
int fieldOf(const RowSource& rows, const QString& name) {
    for (int c = 0; c < rows.columnCount(); ++c)
        if (rows.columnName(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

}  // namespace

QList<UnitTotal> TotalsByUnit(const RowSource& rows) {
    const int value = fieldOf(rows, QStringLiteral("VALOARE"));
    const int unit = fieldOf(rows, QStringLiteral("TIPPLATA"));
    if (value < 0 || unit < 0)
        return {};
    // QMap keeps its keys sorted by their text, and the empty key sorts first. The loop below
    // skips it so the blank unit can be appended last. Each value is rounded to four decimals
    // before it is added, and the sum is rounded again: 1.23456 and 2.00004 become 1.2346 + 2.0000
    // = 3.2346.
    QMap<QString, double> sums;
    for (int i = 0; i < rows.rowCount(); ++i)
        sums[rows.value(i, unit).toString().trimmed()] +=
            std::round(fill::numberOf(rows.value(i, value)) * 10000) / 10000;
    QList<UnitTotal> totals;
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it)
        if (!it.key().isEmpty())
            totals.append({it.key(), std::round(it.value() * 10000) / 10000});
    if (sums.contains(QString()))
        totals.append({QString(), std::round(sums.value(QString()) * 10000) / 10000});
    return totals;
}

UnitColumns FindUnitColumns(const xls::Workbook& book, int sheet, int detailRow) {
    UnitColumns columns;
    // If several cells carry the same marker, only the first one found is kept.
    for (int c : book.columnsWithCells(sheet, detailRow)) {
        const QString marker = fill::markerText(book.cell(sheet, detailRow, c));
        if (marker == QLatin1String("#VALOARE") && columns.value < 0)
            columns.value = c;
        else if (marker == QLatin1String("#TIPPLATA") && columns.unit < 0)
            columns.unit = c;
    }
    return columns;
}

bool WriteTotalsByUnit(xls::Workbook& book, int sheet, int totalRow, const UnitColumns& columns,
                       const QList<UnitTotal>& totals) {
    // Nothing to split counts as success, so the caller's fill is not reported as failed.
    if (columns.value < 0 || columns.unit < 0 || totals.isEmpty())
        return true;
    const xls::CellValue sum = book.cell(sheet, totalRow, columns.value);
    // Only a totals row whose value cell is a SUM formula is touched; any other totals row is left
    // as the model made it.
    if (!sum.isFormula || !sum.formula.contains(QLatin1String("SUM("), Qt::CaseInsensitive))
        return true;
    if (totals.size() == 1)
        return book.setText(sheet, totalRow, columns.unit, totals.first().unit);
    // Three units give two copies of the totals row, placed from totalRow + 1 down, so the totals
    // fill rows totalRow to totalRow + 2.
    const int extra = int(totals.size()) - 1;
    if (!book.insertRowCopies(sheet, totalRow, totalRow, totalRow + 1, extra))
        return false;
    for (int k = 0; k < totals.size(); ++k) {
        const int row = totalRow + k;
        // The copies lose every formula, so their other sums go blank. The value cell of every
        // row, the first included, then gets a fixed amount in place of the SUM.
        if (k > 0) {
            for (int c : book.columnsWithCells(sheet, row))
                if (book.cell(sheet, row, c).isFormula && !book.clearCell(sheet, row, c))
                    return false;
        }
        if (!book.setAmount(sheet, row, columns.value, totals[k].value) ||
            !book.setText(sheet, row, columns.unit, totals[k].unit))
            return false;
    }
    return true;
}

bool FillRowsWithUnitTotals(ModelFiller& filler, const RowSource& rows) {
    if (!filler.IsOpen())
        return filler.FillRows(rows);
    xls::Workbook& book = filler.XCell();
    const int sheet = filler.activeSheet();
    const QList<int> marked = fill::detailRows(book, sheet);
    if (marked.isEmpty())
        return filler.FillRows(rows);
    // When the model marks several detail rows, the totals are split under the last one.
    const int detail = marked.last();
    const UnitColumns columns = FindUnitColumns(book, sheet, detail);
    if (!filler.FillRows(rows))
        return false;
    // The template row took the last record; with none it was removed.
    return WriteTotalsByUnit(book, sheet, detail + rows.rowCount(), columns, TotalsByUnit(rows));
}

}  // namespace tolvan
