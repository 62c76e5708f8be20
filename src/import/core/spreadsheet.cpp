/*
 * Gathers the format-neutral parts of the import: SheetCollector turns a reader's stream of rows
 * and cells into a Sheet, the number and date helpers give readers one cell text, and
 * ReadSpreadsheet picks a reader by the file's first bytes. The collector drops blank cells and
 * rows, sorts cells by column and rows by row number, and stops at the first passed column or row
 * limit. Its calls must come in order: startRow for each row, addCell for that row's cells, then
 * finish once. After a limit is passed, error() keeps the first message.
 */
#include "import/core/spreadsheet.h"

#include "import/core/sheet_collector.h"
#include "platform/text/numbers.h"
#include "platform/xls/workbook.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace tolvan {

namespace import_detail {

// A row left open is flushed before the next one starts. flush's result is ignored here because
// the error stays in m_error, and the next addCell or finish reports it.
void SheetCollector::startRow(int row) {
    if (m_open)
        flush();
    m_current = SheetRow{row, {}};
    m_open = true;
}

bool SheetCollector::addCell(int column, SheetCell cell) {
    // Once any limit is passed, every later cell is refused, so a reader stops at the first
    // breach.
    if (!m_error.isEmpty())
        return false;
    // A cell with a number is kept even when its text is blank. Whitespace-only text without a
    // number is dropped, and a row left with no cells is never added.
    if (!cell.number && cell.text.trimmed().isEmpty())
        return true;
    // Columns count from 0, so with maxColumns 1024 the last accepted column is 1023.
    if (column >= m_limits.maxColumns) {
        m_error = QStringLiteral("Foaia \"%1\" are date dincolo de coloana %2 (%3).")
                      .arg(m_sheet->name)
                      .arg(m_limits.maxColumns)
                      .arg(cellReference(m_current.row, column));
        return false;
    }
    cell.column = column;
    m_current.cells.append(std::move(cell));
    return true;
}

bool SheetCollector::flush() {
    // The open flag is cleared first so that finish does not flush the same row twice.
    m_open = false;
    if (m_current.cells.isEmpty())
        return m_error.isEmpty();
    // The row limit counts only kept rows. With maxRows 300000, the 300001st non-empty row is
    // refused, and an earlier message is not overwritten.
    if (m_sheet->rows.size() >= m_limits.maxRows) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Foaia \"%1\" are mai mult de %2 randuri cu date.")
                          .arg(m_sheet->name)
                          .arg(m_limits.maxRows);
        return false;
    }
    // Sorting by column is what lets SheetRow::cell use a binary search. std::sort is not stable,
    // so two cells given for one column keep no fixed order.
    std::sort(m_current.cells.begin(), m_current.cells.end(),
              [](const SheetCell& a, const SheetCell& b) { return a.column < b.column; });
    m_sheet->rows.append(std::move(m_current));
    // m_current is reset after the move, so the next row never starts from a moved-from list.
    m_current = SheetRow{};
    return m_error.isEmpty();
}

bool SheetCollector::finish() {
    if (m_open)
        flush();
    // Because flush's result was ignored, m_error is checked here. The stable sort keeps rows that
    // share a number in the order they arrived.
    if (!m_error.isEmpty())
        return false;
    // Rows may come out of order in a hand-made file; the import reads them top down.
    std::stable_sort(m_sheet->rows.begin(), m_sheet->rows.end(),
                     [](const SheetRow& a, const SheetRow& b) { return a.row < b.row; });
    return true;
}

QString numberText(double value) { return text::formatShortest(value, 10); }

// The day number is kept even when the cell becomes a date. The date is set only when isDate is
// true and dateFromSerial returns a valid date. For example, 45000.5 with isDate false gets
// numberText's text and no date.
SheetCell numberCell(double value, bool isDate, bool system1904) {
    SheetCell c;
    c.number = value;
    if (isDate)
        c.date = dateFromSerial(value, system1904);
    c.text = c.date.isValid() ? c.date.toString(QStringLiteral("dd.MM.yyyy")) : numberText(value);
    return c;
}

dbase::Error fileError(const QString& file, const QString& message) {
    return dbase::Error{file, -1, message};
}

}  // namespace import_detail

// lower_bound needs cells sorted by column, which flush ensures. For columns 0, 2 and 5, a search
// for 3 lands on 5, which does not match, so the result is nullptr.
const SheetCell* SheetRow::cell(int column) const {
    // Rows are short and sorted: a binary search keeps wide rows cheap too.
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const SheetCell& c, int col) { return c.column < col; });
    return it != cells.end() && it->column == column ? &*it : nullptr;
}

QDate dateFromSerial(double serial, bool system1904) {
    // floor drops the time of day. In the 1900 system, serial 1 gives 1899-12-31 plus 1 day, which
    // is 01.01.1900. Serial 61 gives 1899-12-30 plus 61 days, which is 01.03.1900. Serials 59 and
    // 60 both give 28.02.1900. In the 1904 system, serial 1 gives 02.01.1904.
    if (!std::isfinite(serial) || serial < 1 || serial > 2958465)
        return {};
    const qint64 day = qint64(std::floor(serial));
    QDate d;
    if (system1904)
        d = QDate(1904, 1, 1).addDays(day);
    else
        // Day 60 is the 29.02.1900 the 1900 system counts but the calendar never had.
        d = day < 60 ? QDate(1899, 12, 31).addDays(day) : QDate(1899, 12, 30).addDays(day);
    return d.year() >= 1900 && d.year() <= 2999 ? d : QDate();
}

QString cellReference(int row, int column) { return xls::cellName(row, column); }

dbase::Result<Spreadsheet> ReadSpreadsheet(const QString& path, const SpreadsheetLimits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return import_detail::fileError(path, QStringLiteral("Fisierul nu poate fi deschis: ") +
                                                  file.errorString());
    // Eight bytes are enough for both signatures tested below.
    const QByteArray head = file.read(8);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (head.startsWith("PK\x03\x04")) {
        // Reopening starts reading again from the file's first byte. The type name must appear
        // within the first 200 bytes, or the file goes to ReadXlsx, which passes an archive with
        // content.xml and no xl/workbook.xml on to ReadOds.
        file.close();
        // An .ods names its type in its first entry; anything else zipped is tried as .xlsx.
        file.open(QIODevice::ReadOnly);
        const QByteArray start = file.read(200);
        if (start.contains("application/vnd.oasis.opendocument.spreadsheet"))
            return ReadOds(path, limits);
        return ReadXlsx(path, limits);
    }
    // This is the OLE2 container signature, so .xls files are chosen by content whatever their
    // name.
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1"))
        return ReadXls(path, limits);
    // Only CSV is chosen by the file name. Its size is checked against maxUnpacked before the
    // whole file is read into memory.
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt")) {
        if (file.size() > limits.maxUnpacked)
            return import_detail::fileError(path, QStringLiteral("Fisierul este prea mare."));
        // Seeking back to the start is needed because the eight signature bytes were already read.
        file.seek(0);
        return ReadCsv(file.readAll(), path, limits);
    }
    return import_detail::fileError(
        path, QStringLiteral("Fisierul nu este o foaie de calcul (.xls, .xlsx, .ods sau .csv)."));
}

}  // namespace tolvan
