/*
 * Shared steps of the workbook fillers: opening a template, filling detail rows, replacing
 * placeholders, saving a new file and showing it. Opening takes two calls, beginOpening and then
 * readTemplate, and only the second sets m_isOpen; saveNew saves and then closes. Steps that fail
 * leave their text in m_error and return false, and failed() copies in the engine's last error.
 * m_inserted records what placeholder replacement put into cells and is cleared on every Close.
 */
#include "reports/core/workbook_filler.h"

#include "reports/core/readable_layout.h"
#include "startup/core/files.h"
#include "startup/core/interaction.h"

#include <QFileInfo>

#include <algorithm>

namespace tolvan {

// m_outputFile survives Close, so showOutput can open the file after saveNew has closed the
// workbook.
void WorkbookFiller::Close() {
    m_book.close();
    m_inserted.clear();
    m_isOpen = false;
}

bool WorkbookFiller::beginOpening(const QString& path) {
    Close();
    // The error is cleared only at the start of an opening, so errorString still reports a failure
    // after the Close that follows it.
    m_error.clear();
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("Fisierul %1 nu exista.").arg(path);
        return false;
    }
    return true;
}

bool WorkbookFiller::readTemplate(const QString& path) {
    if (!m_book.open(path)) {
        // The engine's reason names the file first; the message names it once, says what
        // happened and what to do.
        QString reason = m_book.errorString();
        // Both the full path and the bare file name are tried as prefixes, the path first. For
        // "/d/m.xls", the reason "m.xls: bad header" becomes "bad header".
        for (const QString& name : {path, QFileInfo(path).fileName()})
            if (reason.startsWith(name + QStringLiteral(": ")))
                reason = reason.mid(name.size() + 2);
        m_error = QStringLiteral("Modelul de raport %1 este deteriorat si nu poate fi folosit "
                                 "(detaliu: %2). Puneti la loc modelul original sau refaceti-l, "
                                 "apoi incercati din nou.")
                      .arg(path, reason);
        m_book.close();
        return false;
    }
    // Sheet index 0 is the workbook's first sheet.
    m_book.setActiveSheet(0);
    m_isOpen = true;
    return true;
}

QString WorkbookFiller::numberedOutput(const QString& stem) {
    const QString name = FreeNumberedFileName(stem, QStringLiteral(".xls"));
    // An empty name tells the caller to stop; it must not save under it.
    if (name.isEmpty())
        m_error = QStringLiteral("Nu exista un nume liber pentru raport (") + stem +
                  QStringLiteral("0.xls ...): inchideti rapoartele deschise.");
    return name;
}

bool WorkbookFiller::requireOpen() {
    if (m_isOpen)
        return true;
    m_error = fill::noOpenFileText();
    return false;
}

bool WorkbookFiller::failed() {
    m_error = m_book.errorString();
    return false;
}

bool WorkbookFiller::replaceInCell(int sheet, int row, int column, const QString& text,
                                   const fill::InsertedText::Spans& spans,
                                   const QString& placeholder, const QString& value,
                                   bool firstOnly) {
    const auto result = fill::InsertedText::replace(text, spans, placeholder, value, firstOnly);
    // No match means no write and no record, so the cell keeps whatever was inserted before.
    if (result.replaced == 0)
        return true;
    if (!m_book.setText(sheet, row, column, result.text))
        return failed();
    m_inserted.record(sheet, row, column, result.text, result.spans);
    return true;
}

bool WorkbookFiller::rowsFit(int sheet, int records) {
    // The detail row takes one record itself. With the last used row at 100 and 5 records, the
    // sheet must reach row 104, and 104 must stay below kMaxRows.
    if (m_book.usedRange(sheet).lastRow + records - 1 >= xls::Workbook::kMaxRows) {
        m_error = fill::tooManyRowsText(records);
        return false;
    }
    return true;
}

bool WorkbookFiller::fillDetailRow(int sheet, int row, const RowSource& rows, int firstRecord) {
    // A firstRecord past the end gives zero records, never a negative count.
    const int records = std::max(rows.rowCount() - firstRecord, 0);
    if (records == 0)
        return true;
    // The markers are read before any copies exist, while the row still holds them.
    const QList<fill::MarkedCell> cells = fill::markedCells(m_book, sheet, row, rows);
    // All copies in one insertion: each row costs the same whatever the sheet holds below.
    if (records > 1 && !m_book.insertRowCopies(sheet, row, row, row, records - 1))
        return failed();
    for (int i = 0; i < records; ++i) {
        if (!fill::writeRecord(m_book, sheet, row + i, cells, rows, firstRecord + i, i + 1,
                               ZeroText))
            return failed();
        fill::processPendingEvents();
    }
    return true;
}

bool WorkbookFiller::saveNew(const QString& path) {
    // The workbook stays open when the file exists, so the caller can try another name.
    if (QFileInfo::exists(path)) {
        m_error = QStringLiteral("Fisierul %1 exista deja.").arg(path);
        return false;
    }
    MakeReadable(m_book);
    if (!m_book.save(path))
        return failed();
    m_outputFile = path;
    // After a save the filler is closed, and a further fill needs a new opening.
    Close();
    return true;
}

bool WorkbookFiller::showOutput() {
    // The report is saved either way; when no program opens it, the interaction has already
    // named the file in full for the user, so a second message would only repeat it.
    ShowDocument(m_outputFile);
    // The result does not depend on whether a program could show the file.
    return true;
}

}  // namespace tolvan
