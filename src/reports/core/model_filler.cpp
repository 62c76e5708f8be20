#include "reports/core/model_filler.h"

#include "reports/core/detailrow.h"

#include <algorithm>

namespace tolvan {

bool ModelFiller::OpenTemplate(const QString& path) {
    ZeroText = QStringLiteral("-");
    return beginOpening(path) && readTemplate(path);
}

bool ModelFiller::ReplaceText(const QString& placeholder, const QString& text) {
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
        if (!replaceInCell(sheet, r, c, trimmed, spans, placeholder, text, true))
            return false;
    }
    return true;
}

bool ModelFiller::ReplaceAmount(const QString& placeholder, double amount) {
    if (!requireOpen())
        return false;
    const QString wanted = placeholder.trimmed().toUpper();
    const int sheet = m_book.activeSheet();
    for (const auto& [r, c] : fill::textCells(m_book, sheet)) {
        const xls::CellValue cell = m_book.cell(sheet, r, c);
        // A cell whose text a replacement put there is a value, not a placeholder.
        if (fill::markerText(cell) != wanted || !m_inserted.spans(sheet, r, c, cell.text).isEmpty())
            continue;
        if (!m_book.setAmount(sheet, r, c, amount))
            return failed();
    }
    return true;
}

bool ModelFiller::FillRows(const RowSource& rows, int firstRecord) {
    if (!requireOpen())
        return false;
    const int sheet = m_book.activeSheet();
    const QList<int> detail = fill::detailRows(m_book, sheet);
    if (detail.isEmpty())
        return true;

    firstRecord = std::max(firstRecord, 0);
    const int records = std::max(rows.rowCount() - firstRecord, 0);
    // Checked before anything changes, so a report too long for a sheet leaves the template
    // as it was instead of stopping half filled.
    if (!rowsFit(sheet, records))
        return false;

    // Every "#DBF" is emptied; the lowest one is the detail row.
    for (int r : detail) {
        if (!m_book.clearCell(sheet, r, fill::detailMarkerColumn(m_book, sheet, r)))
            return failed();
    }
    // Rows move from here on; what was recorded of the cells' texts no longer applies.
    m_inserted.clear();
    const int row = detail.last();
    // No record: the row goes, and totals over it cover nothing.
    if (records == 0)
        return m_book.deleteRows(sheet, row, 1) || failed();
    return fillDetailRow(sheet, row, rows, firstRecord);
}

bool ModelFiller::SaveAs(const QString& path) {
    return requireOpen() && saveNew(path);
}

bool ModelFiller::SaveAndShow() {
    if (!requireOpen())
        return false;
    const QString name = numberedOutput(QStringLiteral("Rap"));
    if (name.isEmpty()) {
        Close();
        return false;
    }
    return saveNew(name) && showOutput();
}

}  // namespace tolvan
