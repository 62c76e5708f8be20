/*
 * Implements ExportFiller on top of WorkbookFiller. OpenTemplate picks the output name and reads
 * the template. SelectSheet, ReplaceValue, the row-copying calls and FillRows edit the active
 * sheet, and Finish saves and optionally shows the result. ReplaceValue records in m_inserted what
 * each replacement put in, so a later placeholder is never matched inside a value. Every call that
 * moves rows clears that record first, since its keys are cell positions.
 */
#include "reports/core/export_filler.h"

#include "platform/text/numbers.h"
#include "reports/core/detailrow.h"

#include <QDate>
#include <QFileInfo>

namespace tolvan {

QString valueText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QDate:
            return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        case QMetaType::Double:
        case QMetaType::Float:
            return text::formatShortest(value.toDouble());
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        default:
            return value.isNull() ? QString() : value.toString();
    }
}

bool ExportFiller::OpenTemplate(const QString& path, const QString& outputFile) {
    if (!beginOpening(path))
        return false;
    // An empty name stops the open here, before the template is read.
    m_outputFile = outputFile.isEmpty() ? numberedOutput(QStringLiteral("XLSTmp")) : outputFile;
    if (m_outputFile.isEmpty())
        return false;
    if (!readTemplate(path)) {
        m_error = QStringLiteral("Sablonul %1 nu poate fi citit: %2")
                      .arg(QFileInfo(path).fileName(), m_error);
        return false;
    }
    // Reset on every successful open, so a zero text set for one template never carries into the
    // next.
    ZeroText = QString();
    return true;
}

bool ExportFiller::SelectSheet(int n) {
    if (!requireOpen())
        return false;
    // An n outside 1..sheetCount returns true with the active sheet unchanged; only a refused
    // setActiveSheet fails.
    if (n >= 1 && n <= m_book.sheetCount() && !m_book.setActiveSheet(n - 1))
        return failed();
    return true;
}

namespace {

// Invalid dates and empty texts clear the cell, and every integer type goes through setInteger as
// a 64-bit value. Anything else is written as its valueText.
bool writeTyped(xls::Workbook& book, int sheet, int row, int column, const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QDate:
            return value.toDate().isValid() ? book.setDate(sheet, row, column, value.toDate())
                                            : book.clearCell(sheet, row, column);
        case QMetaType::Double:
        case QMetaType::Float:
            return book.setNumber(sheet, row, column, value.toDouble());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return book.setInteger(sheet, row, column, value.toLongLong());
        case QMetaType::Bool:
            return book.setBool(sheet, row, column, value.toBool());
        default: {
            const QString text = valueText(value);
            return text.isEmpty() ? book.clearCell(sheet, row, column)
                                  : book.setText(sheet, row, column, text);
        }
    }
}

}  // namespace

bool ExportFiller::ReplaceValue(const QString& placeholder, const QVariant& value) {
    if (!requireOpen())
        return false;
    // An empty placeholder would match between every two characters.
    if (placeholder.isEmpty())
        return true;
    const QString wanted = placeholder.toUpper();
    const QString insert = valueText(value);
    const int sheet = m_book.activeSheet();
    for (const auto& [r, c] : fill::textCells(m_book, sheet)) {
        const QString text = m_book.cell(sheet, r, c).text;
        // Text a replacement put in is a value: never searched for placeholders again.
        const fill::InsertedText::Spans spans = m_inserted.spans(sheet, r, c, text);
        // A whole-cell match is taken only when the cell holds no inserted text; the value then
        // keeps its own type.
        if (spans.isEmpty() && text.toUpper() == wanted) {
            if (!writeTyped(m_book, sheet, r, c, value))
                return failed();
            const xls::CellValue now = m_book.cell(sheet, r, c);
            // Only a text result is recorded, as one span covering the whole cell; a number, date
            // or bool cell has no text to search later.
            if (now.type == xls::CellValue::Type::Text)
                m_inserted.record(sheet, r, c, now.text, {{0, now.text.size()}});
            continue;
        }
        // Otherwise every occurrence inside the longer text becomes valueText, with the cell's
        // earlier inserted spans passed along so they are skipped.
        if (!replaceInCell(sheet, r, c, text, spans, placeholder, insert, false))
            return false;
    }
    return true;
}

bool ExportFiller::CopyRowBlock(int first, int destination, int count) {
    if (!requireOpen())
        return false;
    if (count < 1)
        return true;
    m_inserted.clear();  // rows move
    // Arguments are 1-based: first 3, count 2 copies rows 3..4 (indices 2..3) once, inserted at
    // index destination - 1.
    if (!m_book.insertRowCopies(m_book.activeSheet(), first - 1, first + count - 2, destination - 1,
                                1))
        return failed();
    return true;
}

bool ExportFiller::InsertRowCopies(int row, int count) {
    if (!requireOpen())
        return false;
    if (count < 1)
        return true;
    m_inserted.clear();  // rows move
    // Example: row 5, count 3 inserts three copies of index 4 at index 4.
    if (!m_book.insertRowCopies(m_book.activeSheet(), row - 1, row - 1, row - 1, count))
        return failed();
    return true;
}

bool ExportFiller::FillRows(const RowSource& rows) {
    if (!requireOpen())
        return false;
    const int sheet = m_book.activeSheet();
    int detail = -1;
    int markerColumn = -1;
    // The first row with "#DBF" in rowsWithCells order is the detail row; any later "#DBF" row is
    // left as it is.
    for (int r : m_book.rowsWithCells(sheet)) {
        markerColumn = fill::detailMarkerColumn(m_book, sheet, r);
        if (markerColumn >= 0) {
            detail = r;
            break;
        }
    }
    // Without a detail row the call succeeds and changes nothing.
    if (detail < 0)
        return true;
    // Rows move from here on; what was recorded of the cells' texts no longer applies.
    m_inserted.clear();

    const int records = rows.rowCount();
    // The fit is checked before any edit, so a report too tall for the sheet leaves the workbook
    // untouched.
    if (!rowsFit(sheet, records))
        return false;
    // The marker cell is emptied before the row is filled, so "#DBF" does not remain in the
    // output.
    if (!m_book.clearCell(sheet, detail, markerColumn))
        return failed();
    return fillDetailRow(sheet, detail, rows, 0);
}

bool ExportFiller::Finish(bool show) {
    // Short-circuits: nothing is saved without an open workbook, and the file is shown only after
    // saveNew succeeded.
    return requireOpen() && saveNew(m_outputFile) && (!show || showOutput());
}

}  // namespace tolvan
