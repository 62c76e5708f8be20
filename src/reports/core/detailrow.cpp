/*
 * Implements the marker rules the workbook fillers share. It locates "#DBF" detail rows and
 * matches a row's "#NAME" and "%NRCRT" markers against a RowSource's columns. It then writes one
 * record into those cells, handling zero and empty values the same way everywhere. InsertedText
 * keeps, per cell, the character spans a placeholder replacement inserted, so later replacements
 * skip them. An entry counts only while the cell still holds the exact text recorded with it.
 * Scans walk only the cells the workbook reports as present.
 */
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

// Formula and non-text cells yield an empty text, which never equals a marker, so a computed
// "#DBF" never marks a row.
QString markerText(const xls::CellValue& cell) {
    if (cell.isFormula || cell.type != xls::CellValue::Type::Text)
        return {};
    return cell.text.trimmed().toUpper();
}

QList<int> detailRows(const xls::Workbook& book, int sheet) {
    QList<int> found;
    for (int r : book.rowsWithCells(sheet)) {
        if (detailMarkerColumn(book, sheet, r) >= 0)
            found.append(r);
    }
    return found;
}

// Returns the first marker column among the row's present cells; detailRows keeps a row only when
// this is not -1.
int detailMarkerColumn(const xls::Workbook& book, int sheet, int row) {
    for (int c : book.columnsWithCells(sheet, row)) {
        if (markerText(book.cell(sheet, row, c)) == QLatin1String(kDetailMarker))
            return c;
    }
    return -1;
}

QList<std::pair<int, int>> textCells(const xls::Workbook& book, int sheet) {
    QList<std::pair<int, int>> cells;
    for (int r : book.rowsWithCells(sheet)) {
        for (int c : book.columnsWithCells(sheet, r)) {
            const xls::CellValue cell = book.cell(sheet, r, c);
            if (!cell.isFormula && cell.type == xls::CellValue::Type::Text)
                cells.append({r, c});
        }
    }
    return cells;
}

namespace {

// Only the column's low 8 bits are kept (0..255, a sheet's 256 columns) and the row sits from bit
// 8, so rows up to 65535 stay below the sheet's bits. Example: sheet 1, row 3, column 2 gives
// 0x100000302.
quint64 cellKey(int sheet, int row, int column) {
    return (quint64(quint32(sheet)) << 32) | (quint64(quint32(row)) << 8) | quint64(column & 0xff);
}

// Spans are half-open, so [2,5) and [5,8) do not overlap: 5 < 5 fails.
bool overlaps(const InsertedText::Spans& spans, qsizetype start, qsizetype end) {
    for (const InsertedText::Span& s : spans)
        if (s.start < end && start < s.end)
            return true;
    return false;
}

}  // namespace

InsertedText::Spans InsertedText::spans(int sheet, int row, int column,
                                        const QString& text) const {
    const auto it = m_cells.constFind(cellKey(sheet, row, column));
    if (it == m_cells.constEnd() || it->text != text)
        return {};  // never replaced, or written since by other means
    return it->spans;
}

void InsertedText::record(int sheet, int row, int column, const QString& text,
                          const Spans& spans) {
    // An empty span list drops the entry, so the whole cell becomes searchable again.
    if (spans.isEmpty())
        m_cells.remove(cellKey(sheet, row, column));
    else
        m_cells.insert(cellKey(sheet, row, column), {text, spans});
}

InsertedText::Result InsertedText::replace(const QString& text, const Spans& spans,
                                           const QString& placeholder, const QString& value,
                                           bool firstOnly) {
    Result r;
    if (placeholder.isEmpty()) {
        r.text = text;
        r.spans = spans;
        return r;
    }
    // `copied` is the index in `text` up to which characters are already in r.text; a match
    // starting before it overlaps the previous replacement and is skipped.
    qsizetype copied = 0;
    qsizetype shift = 0;  // how far the text after the last replacement has moved
    int next = 0;         // the first old span not yet carried over
    // Old spans are carried in list order, shifted by the growth so far, so they must be sorted by
    // start; a span is never split, because matches touching a span are skipped.
    const auto carrySpansBefore = [&](qsizetype limit) {
        for (; next < spans.size() && spans[next].start < limit; ++next)
            r.spans.append({spans[next].start + shift, spans[next].end + shift});
    };
    for (qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(placeholder, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + placeholder.size();
        if (at < copied || overlaps(spans, at, end))
            continue;
        carrySpansBefore(at);
        r.text += QStringView(text).mid(copied, at - copied);
        // Example: "a#Xb#X", placeholder "#X", value "12", no spans. The first match at 1 gives
        // "a12", span [1,3), copied 3, shift 1. The second at 4 gives "a12b12", span [4,6), copied
        // 6, with replaced 2.
        r.spans.append({r.text.size(), r.text.size() + value.size()});
        r.text += value;
        copied = end;
        shift = r.text.size() - copied;
        ++r.replaced;
        if (firstOnly)
            break;
    }
    // A limit of text.size() + 1 carries every remaining old span, including an empty one at the
    // very end.
    carrySpansBefore(text.size() + 1);
    r.text += QStringView(text).mid(copied);
    return r;
}

// Marker index equals field index, so indexOf picks the first field of a repeated name; columns
// are walked from 0 to the used range's last column.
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
    // A null zeroText counts as an empty text, so the cell is cleared; a numeric zeroText such as
    // 0 is written as a number through numberOf.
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
    // Strings are read only as trimmed ISO dates; any other form gives an invalid date, and
    // writeRecord then tries the value as a number.
    if (value.typeId() == QMetaType::QString)
        return QDate::fromString(value.toString().trimmed(), Qt::ISODate);
    return {};
}

}  // namespace

bool writeRecord(xls::Workbook& book, int sheet, int row, const QList<MarkedCell>& cells,
                 const RowSource& rows, int record, int counter, const QVariant& zeroText) {
    for (const MarkedCell& cell : cells) {
        bool ok = true;
        // Field -1 is the "%NRCRT" cell: the caller's counter is written, not a record value.
        if (cell.field < 0) {
            ok = book.setInteger(sheet, row, cell.column, counter);
        } else {
            const QVariant v = rows.value(record, cell.field);
            switch (rows.columnKind(cell.field)) {
                case RowSource::Kind::Text: {
                    // A null or empty text clears the cell instead of writing an empty string.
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
        // Stops at the first cell the workbook refuses; the cells already written in the row keep
        // their values.
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace tolvan::fill
