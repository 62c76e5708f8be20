#include "reports/core/texpxlsole.h"

#include "platform/text/numbers.h"
#include "reports/core/detailrow.h"
#include "startup/core/files.h"
#include "startup/core/interaction.h"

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

bool TExpXLSOLE::OpenTemplate(const QString& path, const QString& outputFile) {
    Close();
    m_error.clear();
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("Fisierul %1 nu exista.").arg(path);
        return false;
    }
    m_outputFile = outputFile.isEmpty()
                       ? FreeNumberedFileName(QStringLiteral("XLSTmp"), QStringLiteral(".xls"))
                       : outputFile;
    if (m_outputFile.isEmpty()) {
        m_error = QStringLiteral(
            "Nu exista un nume liber pentru raport (XLSTmp0.xls ...): "
            "inchideti rapoartele deschise.");
        return false;
    }
    if (!m_book.open(path)) {
        m_error = QStringLiteral("Sablonul %1 nu poate fi citit: %2")
                      .arg(QFileInfo(path).fileName(), m_book.errorString());
        m_book.close();
        return false;
    }
    m_book.setActiveSheet(0);
    ZeroText = QString();
    m_isOpen = true;
    return true;
}

void TExpXLSOLE::Close() {
    m_book.close();
    m_inserted.clear();
    m_isOpen = false;
}

bool TExpXLSOLE::requireOpen() {
    if (m_isOpen)
        return true;
    m_error = fill::noOpenFileText();
    return false;
}

bool TExpXLSOLE::failed() {
    m_error = m_book.errorString();
    return false;
}

bool TExpXLSOLE::SelectSheet(int n) {
    if (!requireOpen())
        return false;
    if (n >= 1 && n <= m_book.sheetCount() && !m_book.setActiveSheet(n - 1))
        return failed();
    return true;
}

namespace {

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

bool TExpXLSOLE::ReplaceValue(const QString& placeholder, const QVariant& value) {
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
        if (spans.isEmpty() && text.toUpper() == wanted) {
            if (!writeTyped(m_book, sheet, r, c, value))
                return failed();
            const xls::CellValue now = m_book.cell(sheet, r, c);
            if (now.type == xls::CellValue::Type::Text)
                m_inserted.record(sheet, r, c, now.text, {{0, now.text.size()}});
            continue;
        }
        const auto result = fill::InsertedText::replace(text, spans, placeholder, insert, false);
        if (result.replaced == 0)
            continue;
        if (!m_book.setText(sheet, r, c, result.text))
            return failed();
        m_inserted.record(sheet, r, c, result.text, result.spans);
    }
    return true;
}

bool TExpXLSOLE::CopyRowBlock(int first, int destination, int count) {
    if (!requireOpen())
        return false;
    if (count < 1)
        return true;
    m_inserted.clear();  // rows move
    if (!m_book.insertRowCopies(m_book.activeSheet(), first - 1, first + count - 2, destination - 1,
                                1))
        return failed();
    return true;
}

bool TExpXLSOLE::InsertRowCopies(int row, int count) {
    if (!requireOpen())
        return false;
    if (count < 1)
        return true;
    m_inserted.clear();  // rows move
    if (!m_book.insertRowCopies(m_book.activeSheet(), row - 1, row - 1, row - 1, count))
        return failed();
    return true;
}

bool TExpXLSOLE::FillRows(const RowSource& rows) {
    if (!requireOpen())
        return false;
    const int sheet = m_book.activeSheet();
    const xls::CellRange used = m_book.usedRange(sheet);
    int detail = -1;
    int markerColumn = -1;
    for (int r : m_book.rowsWithCells(sheet)) {
        markerColumn = fill::detailMarkerColumn(m_book, sheet, r);
        if (markerColumn >= 0) {
            detail = r;
            break;
        }
    }
    if (detail < 0)
        return true;
    // Rows move from here on; what was recorded of the cells' texts no longer applies.
    m_inserted.clear();

    const int records = rows.rowCount();
    if (records > 1 && used.lastRow + records - 1 >= xls::Workbook::kMaxRows) {
        m_error = fill::tooManyRowsText(records);
        return false;
    }
    if (!m_book.clearCell(sheet, detail, markerColumn))
        return failed();
    const QList<fill::MarkedCell> cells = fill::markedCells(m_book, sheet, detail, rows);

    // One insertion for all rows; the last record is written into the template row.
    if (records > 1 && !m_book.insertRowCopies(sheet, detail, detail, detail, records - 1))
        return failed();
    for (int record = 0; record < records; ++record) {
        if (!fill::writeRecord(m_book, sheet, detail + record, cells, rows, record, record + 1,
                               ZeroText))
            return failed();
        fill::processPendingEvents();
    }
    return true;
}

bool TExpXLSOLE::Finish(bool show) {
    if (!requireOpen())
        return false;
    if (QFileInfo::exists(m_outputFile)) {
        m_error = QStringLiteral("Fisierul %1 exista deja.").arg(m_outputFile);
        return false;
    }
    if (!m_book.save(m_outputFile))
        return failed();
    Close();
    if (show && !interaction().openDocument(m_outputFile)) {
        m_error = QStringLiteral("Raportul a fost salvat in %1, dar nu a putut fi deschis.")
                      .arg(m_outputFile);
        return false;
    }
    return true;
}

}  // namespace tolvan
