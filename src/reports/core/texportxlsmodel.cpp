/*
 * TExportXLSModel fills an xls template in place. OpenTemplate loads the template and makes its
 * first sheet active. ReplaceText and ReplaceAmount then swap placeholders, FillRows turns the
 * "#DBF" detail row into one row per record, and SaveAs or SaveAndShow write a new file and close
 * the workbook. Every step after opening checks m_isOpen through requireOpen and leaves its
 * failure text in m_error. ZeroText is reset to "-" at each opening and handed to writeRecord for
 * every record.
 */
#include "reports/core/texportxlsmodel.h"

#include "reports/core/detailrow.h"
#include "startup/core/files.h"
#include "startup/core/interaction.h"

#include <QFileInfo>

namespace tolvan {

bool TExportXLSModel::OpenTemplate(const QString& path) {
    // Closing first means a previous workbook never stays open, and each template starts with a
    // fresh ZeroText and error.
    Close();
    ZeroText = QStringLiteral("-");
    m_error.clear();
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("Fisierul %1 nu exista.").arg(path);
        return false;
    }
    if (!m_book.open(path)) {
        m_error = m_book.errorString();
        // A workbook that failed to open is closed again, and m_isOpen stays false.
        m_book.close();
        return false;
    }
    m_book.setActiveSheet(0);
    m_isOpen = true;
    return true;
}

void TExportXLSModel::Close() {
    m_book.close();
    m_isOpen = false;
}

bool TExportXLSModel::requireOpen() {
    if (m_isOpen)
        return true;
    m_error = fill::noOpenFileText();
    return false;
}

// Each text cell gets at most its first case-insensitive match replaced and is written back
// trimmed: "  Judet #JUD " with "#jud" and "Alba" becomes "Judet Alba".
bool TExportXLSModel::ReplaceText(const QString& placeholder, const QString& text) {
    if (!requireOpen())
        return false;
    // An empty placeholder would be "found" at the start of every cell.
    if (placeholder.isEmpty())
        return true;
    const int sheet = m_book.activeSheet();
    const xls::CellRange used = m_book.usedRange(sheet);
    // The scan covers the active sheet from row 0 and column 0 to the used range's last row and
    // column.
    for (int r = 0; r <= used.lastRow; ++r) {
        for (int c = 0; c <= used.lastColumn; ++c) {
            // Only text cells: a formula or a number must not turn into text.
            const xls::CellValue cell = m_book.cell(sheet, r, c);
            if (cell.isFormula || cell.type != xls::CellValue::Type::Text)
                continue;
            QString value = cell.text.trimmed();
            const int at = value.indexOf(placeholder, 0, Qt::CaseInsensitive);
            if (at < 0)
                continue;
            value.replace(at, placeholder.size(), text);
            if (!m_book.setText(sheet, r, c, value)) {
                m_error = m_book.errorString();
                return false;
            }
        }
    }
    return true;
}

bool TExportXLSModel::ReplaceAmount(const QString& placeholder, double amount) {
    if (!requireOpen())
        return false;
    // A cell is replaced with the number when fill::markerText of that cell equals the trimmed,
    // upper-cased placeholder. Every matching cell of the active sheet gets the amount.
    const QString wanted = placeholder.trimmed().toUpper();
    const int sheet = m_book.activeSheet();
    const xls::CellRange used = m_book.usedRange(sheet);
    for (int r = 0; r <= used.lastRow; ++r) {
        for (int c = 0; c <= used.lastColumn; ++c) {
            if (fill::markerText(m_book.cell(sheet, r, c)) != wanted)
                continue;
            if (!m_book.setAmount(sheet, r, c, amount)) {
                m_error = m_book.errorString();
                return false;
            }
        }
    }
    return true;
}

bool TExportXLSModel::FillRows(const RowSource& rows, int firstRecord) {
    if (!requireOpen())
        return false;
    const int sheet = m_book.activeSheet();
    const QList<int> detail = fill::detailRows(m_book, sheet);
    if (detail.isEmpty())
        return true;

    // A negative start counts as 0, and a start past the last row gives 0 records. With 10 rows
    // and firstRecord 3 there are 7 records.
    firstRecord = std::max(firstRecord, 0);
    const int records = std::max(rows.rowCount() - firstRecord, 0);
    // Checked before anything changes, so a report too long for a sheet leaves the template
    // as it was instead of stopping half filled.
    if (m_book.usedRange(sheet).lastRow + records >= xls::Workbook::kMaxRows) {
        m_error = fill::tooManyRowsText(records);
        return false;
    }

    // Every "#DBF" is emptied; the lowest one is the detail row.
    for (int r : detail) {
        if (!m_book.clearCell(sheet, r, fill::detailMarkerColumn(m_book, sheet, r))) {
            m_error = m_book.errorString();
            return false;
        }
    }
    int row = detail.last();
    // Every copy is the unfilled template row, so its markers are read once.
    const QList<fill::MarkedCell> cells = fill::markedCells(m_book, sheet, row, rows);

    int counter = 0;
    for (int record = firstRecord; record < rows.rowCount(); ++record) {
        // The counter numbers the filled rows from 1, whatever firstRecord is.
        ++counter;
        // The copy stands at `row`, the template row moves to row + 1.
        if (!m_book.insertRowCopies(sheet, row, row, row, 1)) {
            m_error = m_book.errorString();
            return false;
        }
        fill::processPendingEvents();
        if (!fill::writeRecord(m_book, sheet, row, cells, rows, record, counter, ZeroText)) {
            m_error = m_book.errorString();
            return false;
        }
        ++row;
    }
    // The unfilled template row below the last filled one.
    if (!m_book.deleteRows(sheet, row, 1)) {
        m_error = m_book.errorString();
        return false;
    }
    return true;
}

bool TExportXLSModel::saveTo(const QString& path) {
    // Never replaces an existing file. On failure the workbook stays open, and on success the path
    // is kept and the workbook closed.
    if (QFileInfo::exists(path)) {
        m_error = QStringLiteral("Fisierul %1 exista deja.").arg(path);
        return false;
    }
    if (!m_book.save(path)) {
        m_error = m_book.errorString();
        return false;
    }
    m_outputFile = path;
    Close();
    return true;
}

bool TExportXLSModel::SaveAs(const QString& path) {
    if (!requireOpen())
        return false;
    return saveTo(path);
}

bool TExportXLSModel::SaveAndShow() {
    if (!requireOpen())
        return false;
    const QString name = FreeNumberedFileName(QStringLiteral("Rap"), QStringLiteral(".xls"));
    if (name.isEmpty()) {
        Close();
        m_error = QStringLiteral(
            "Nu exista un nume liber pentru raport (Rap0.xls ...): "
            "inchideti rapoartele deschise.");
        return false;
    }
    if (!saveTo(name))
        return false;
    // By now the file is saved and m_outputFile set, so a failure to open it still leaves a report
    // that FinishModel finds on disk.
    if (!interaction().openDocument(name)) {
        m_error =
            QStringLiteral("Raportul a fost salvat in %1, dar nu a putut fi deschis.").arg(name);
        return false;
    }
    return true;
}

}  // namespace tolvan
