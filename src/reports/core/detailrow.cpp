#include "reports/core/detailrow.h"

#include "platform/text/numbers.h"

#include <QCoreApplication>
#include <QDate>

#include <cmath>

namespace tolvan::fill {

QString noOpenFileText() {
    return QStringLiteral("There is no open file");
}

QString tooManyRowsText(int records) {
    return QStringLiteral(
               "Raportul nu incape in foaia de calcul: %1 inregistrari depasesc "
               "cele %2 de randuri ale unei foi .xls.")
        .arg(records)
        .arg(xls::Workbook::kMaxRows);
}

void processPendingEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QString markerText(const xls::CellValue& cell) {
    if (cell.isFormula || cell.type != xls::CellValue::Type::Text)
        return {};
    return cell.text.trimmed().toUpper();
}

QList<int> detailRows(const xls::Workbook& book, int sheet) {
    QList<int> found;
    const xls::CellRange used = book.usedRange(sheet);
    if (used.empty())
        return found;
    for (int r = used.firstRow; r <= used.lastRow; ++r) {
        if (detailMarkerColumn(book, sheet, r) >= 0)
            found.append(r);
    }
    return found;
}

int detailMarkerColumn(const xls::Workbook& book, int sheet, int row) {
    const xls::CellRange used = book.usedRange(sheet);
    for (int c = 0; c <= used.lastColumn; ++c) {
        if (markerText(book.cell(sheet, row, c)) == QLatin1String(kDetailMarker))
            return c;
    }
    return -1;
}

QList<MarkedCell> markedCells(const xls::Workbook& book, int sheet, int row,
                              const RowSource& rows) {
    QStringList markers;
    for (int f = 0; f < rows.columnCount(); ++f)
        markers << QLatin1Char('#') + rows.columnName(f).toUpper();

    QList<MarkedCell> cells;
    const xls::CellRange used = book.usedRange(sheet);
    for (int c = 0; c <= used.lastColumn; ++c) {
        const QString marker = markerText(book.cell(sheet, row, c));
        if (marker.isEmpty())
            continue;
        if (marker == QLatin1String(kCounterMarker)) {
            cells.append({c, -1});
            continue;
        }
        const int field = markers.indexOf(marker);
        if (field >= 0)
            cells.append({c, field});
    }
    return cells;
}

double numberOf(const QVariant& value) {
    bool ok = false;
    double n = 0;
    switch (value.typeId()) {
        case QMetaType::QString: {
            const auto parsed = text::parseNumber(value.toString());
            ok = parsed.has_value();
            n = parsed.value_or(0);
            break;
        }
        case QMetaType::Bool:
            ok = true;
            n = value.toBool() ? 1 : 0;
            break;
        default:
            n = value.toDouble(&ok);
            break;
    }
    return ok && std::isfinite(n) ? n : 0;
}

namespace {

bool writeZero(xls::Workbook& book, int sheet, int row, int column, const QVariant& zeroText) {
    if (zeroText.typeId() == QMetaType::QString || zeroText.isNull()) {
        const QString text = zeroText.toString();
        return text.isEmpty() ? book.clearCell(sheet, row, column)
                              : book.setText(sheet, row, column, text);
    }
    return book.setNumber(sheet, row, column, numberOf(zeroText));
}

QDate dateOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QString)
        return QDate::fromString(value.toString().trimmed(), Qt::ISODate);
    return {};
}

}  // namespace

bool writeRecord(xls::Workbook& book, int sheet, int row, const QList<MarkedCell>& cells,
                 const RowSource& rows, int record, int counter, const QVariant& zeroText) {
    for (const MarkedCell& cell : cells) {
        bool ok = true;
        if (cell.field < 0) {
            ok = book.setInteger(sheet, row, cell.column, counter);
        } else {
            const QVariant v = rows.value(record, cell.field);
            switch (rows.columnKind(cell.field)) {
                case RowSource::Kind::Text: {
                    const QString text = v.isNull() ? QString() : v.toString();
                    ok = text.isEmpty() ? book.clearCell(sheet, row, cell.column)
                                        : book.setText(sheet, row, cell.column, text);
                    break;
                }
                case RowSource::Kind::Date: {
                    const QDate date = dateOf(v);
                    if (date.isValid())
                        ok = book.setDate(sheet, row, cell.column, date);
                    else if (double n = numberOf(v); n != 0)
                        ok = book.setNumber(sheet, row, cell.column, n);
                    else
                        ok = writeZero(book, sheet, row, cell.column, zeroText);
                    break;
                }
                case RowSource::Kind::Number:
                    if (double n = numberOf(v); n != 0)
                        ok = book.setNumber(sheet, row, cell.column, n);
                    else
                        ok = writeZero(book, sheet, row, cell.column, zeroText);
                    break;
            }
        }
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace tolvan::fill
