#include "reports/core/texportxlsmodel.h"

#include "reports/core/detailrow.h"
#include "startup/core/files.h"
#include "startup/core/interaction.h"

#include <QFileInfo>

#include <algorithm>

namespace tolvan {

bool TExportXLSModel::OpenTemplate(const QString& path) {
    Close();
    ZeroText = QStringLiteral("-");
    m_error.clear();
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("Fisierul %1 nu exista.").arg(path);
        return false;
    }
    if (!m_book.open(path)) {
        m_error = m_book.errorString();
        m_book.close();
        return false;
    }
    m_book.setActiveSheet(0);
    m_isOpen = true;
    return true;
}

void TExportXLSModel::Close() {
    m_book.close();
    m_inserted.clear();
    m_isOpen = false;
}

bool TExportXLSModel::requireOpen() {
    if (m_isOpen)
        return true;
    m_error = fill::noOpenFileText();
    return false;
}

bool TExportXLSModel::ReplaceText(const QString& placeholder, const QString& text) {
    if (!requireOpen())
        return false;
    // An empty placeholder would be "found" at the start of every cell.
    if (placeholder.isEmpty())
        return true;
    const int sheet = m_book.activeSheet();
    // Only text cells: a formula or a number must not turn into text.
    for (const auto& [r, c] : fill::textCells(m_book, sheet)) {
        const QString stored = m_book.cell(sheet, r, c).text;
        // The cell is written back trimmed; what was put in before moves with it.
        qsizetype lead = 0;
        while (lead < stored.size() && stored[lead].isSpace()) ++lead;
        const QString trimmed = stored.trimmed();
        fill::InsertedText::Spans spans;
        for (auto span : m_inserted.spans(sheet, r, c, stored)) {
            span.start = std::clamp<qsizetype>(span.start - lead, 0, trimmed.size());
            span.end = std::clamp<qsizetype>(span.end - lead, 0, trimmed.size());
            spans.append(span);
        }
        const auto result = fill::InsertedText::replace(trimmed, spans, placeholder, text, true);
        if (result.replaced == 0)
            continue;
        if (!m_book.setText(sheet, r, c, result.text)) {
            m_error = m_book.errorString();
            return false;
        }
        m_inserted.record(sheet, r, c, result.text, result.spans);
    }
    return true;
}

bool TExportXLSModel::ReplaceAmount(const QString& placeholder, double amount) {
    if (!requireOpen())
        return false;
    const QString wanted = placeholder.trimmed().toUpper();
    const int sheet = m_book.activeSheet();
    for (const auto& [r, c] : fill::textCells(m_book, sheet)) {
        const xls::CellValue cell = m_book.cell(sheet, r, c);
        // A cell whose text a replacement put there is a value, not a placeholder.
        if (fill::markerText(cell) != wanted || !m_inserted.spans(sheet, r, c, cell.text).isEmpty())
            continue;
        if (!m_book.setAmount(sheet, r, c, amount)) {
            m_error = m_book.errorString();
            return false;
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

    firstRecord = std::max(firstRecord, 0);
    const int records = std::max(rows.rowCount() - firstRecord, 0);
    // Checked before anything changes, so a report too long for a sheet leaves the template
    // as it was instead of stopping half filled. One record goes into the template row
    // itself, so only the others take new rows: a full sheet still takes one record.
    if (m_book.usedRange(sheet).lastRow + records - 1 >= xls::Workbook::kMaxRows) {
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
    // Rows move from here on; what was recorded of the cells' texts no longer applies.
    m_inserted.clear();
    const int row = detail.last();
    if (records == 0) {
        // No record: the row goes, and totals over it cover nothing.
        if (!m_book.deleteRows(sheet, row, 1)) {
            m_error = m_book.errorString();
            return false;
        }
        return true;
    }
    // Every copy is the unfilled template row, so its markers are read once.
    const QList<fill::MarkedCell> cells = fill::markedCells(m_book, sheet, row, rows);
    // All copies in one insertion above the template row, which takes the last record: each
    // row costs the same whatever the sheet holds below it.
    if (records > 1 && !m_book.insertRowCopies(sheet, row, row, row, records - 1)) {
        m_error = m_book.errorString();
        return false;
    }
    int counter = 0;
    for (int record = firstRecord; record < rows.rowCount(); ++record, ++counter) {
        if (!fill::writeRecord(m_book, sheet, row + counter, cells, rows, record, counter + 1,
                               ZeroText)) {
            m_error = m_book.errorString();
            return false;
        }
        fill::processPendingEvents();
    }
    return true;
}

bool TExportXLSModel::saveTo(const QString& path) {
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
    if (!interaction().openDocument(name)) {
        m_error =
            QStringLiteral("Raportul a fost salvat in %1, dar nu a putut fi deschis.").arg(name);
        return false;
    }
    return true;
}

}  // namespace tolvan
