// Text files as spreadsheet programs save them: fields separated by ";" (Romanian Excel),
// "," or a tab, found from the heading line; quoted fields with doubled quotes and line
// breaks inside; UTF-8 with or without its mark, UTF-16 with its mark (Excel's "Unicode
// text"), otherwise Windows-1250. Cells stay text: the import reads numbers with either
// decimal separator.

#include "import/core/sheet_collector.h"
#include "import/core/spreadsheet.h"
#include "platform/text/cp1250.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace tolvan {
namespace {

using import_detail::fileError;

// The checks run in order: a UTF-8 mark, then a UTF-16 mark in either byte order, then unmarked
// UTF-8 if it decodes without error. Only then is Windows-1250 used, which accepts any bytes and
// so must come last.
QString decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                          : QStringConverter::Utf16BE);
        return utf16(bytes.mid(2));
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return text::fromCp1250(bytes);
}

// The separator the heading line uses most (outside quotes); ";" when it names none.
QChar detectSeparator(const QString& text) {
    int semicolons = 0, commas = 0, tabs = 0;
    bool quoted = false;
    // A doubled quote toggles the state twice and leaves it unchanged, so escaped quotes need no
    // special case. Counting stops at the first line break outside quotes. Example:
    // Nume;Suma;"a,b" counts 2 semicolons and no commas, giving ";".
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\n'))
            break;
        else if (c == QLatin1Char(';'))
            ++semicolons;
        else if (c == QLatin1Char(','))
            ++commas;
        else if (c == QLatin1Char('\t'))
            ++tabs;
    }
    // Ties go to ";": tabs need a strict majority, and commas must outnumber semicolons.
    if (tabs > semicolons && tabs > commas)
        return QLatin1Char('\t');
    if (commas > semicolons)
        return QLatin1Char(',');
    return QLatin1Char(';');
}

}  // namespace

// A NUL byte in a file without a UTF-16 mark is taken to mean a binary file, which is refused
// before decoding.
dbase::Result<Spreadsheet> ReadCsv(const QByteArray& bytes, const QString& name,
                                   const SpreadsheetLimits& limits) {
    if (bytes.contains('\0') && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        return fileError(name, QStringLiteral("Fisierul nu este o foaie de calcul (.xls, .xlsx, "
                                              ".ods sau .csv)."));
    const QString text = decode(bytes);
    const QChar separator = detectSeparator(text);

    Spreadsheet book;
    book.format = QStringLiteral("csv");
    // The book has one visible sheet, named after the file without its extension.
    book.sheets.append(Sheet{QFileInfo(name).completeBaseName(), false, {}, {}});
    import_detail::SheetCollector rows(&book.sheets.last(), limits);

    int row = 0;
    int column = 0;
    int quoteRow = 0;
    bool quoted = false;
    bool wasQuoted = false;
    QString field;
    // Closes the current field. Unquoted fields are trimmed and quoted ones are kept exactly. The
    // column advances with each call, and a false result from the collector stops the read with
    // its error.
    const auto endField = [&]() {
        SheetCell cell;
        cell.text = wasQuoted ? field : field.trimmed();
        field.clear();
        wasQuoted = false;
        return rows.addCell(column++, std::move(cell));
    };
    rows.startRow(0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty()) {
            field.clear();
            quoted = wasQuoted = true;
            quoteRow = row;
        } else if (c == separator) {
            if (!endField())
                return fileError(name, rows.error());
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CRLF counts as one line break, and a lone CR or LF each ends a row. Line breaks
            // inside quotes never reach this branch.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            if (!endField())
                return fileError(name, rows.error());
            column = 0;
            rows.startRow(++row);
        } else {
            field += c;
        }
    }
    // An open quote at the end means the text was cut short. quoteRow + 1 reports the 1-based row
    // where the quote began.
    if (quoted)
        return fileError(name, QStringLiteral("Fisierul se termina in interiorul unui camp intre "
                                              "ghilimele inceput pe randul %1: pare trunchiat.")
                                   .arg(quoteRow + 1));
    // The last field is closed even when there is no final line break. A final line break leaves
    // one empty cell on a new row, which is passed to the collector like any other cell.
    if (!endField() || !rows.finish())
        return fileError(name, rows.error());
    return book;
}

}  // namespace tolvan
