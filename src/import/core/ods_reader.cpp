// .ods workbooks (OpenDocument): the tables of content.xml, read as a stream with
// QXmlStreamReader. Repeated rows and cells are expanded only when they hold a value, so a
// sheet that ends in a million empty rows costs nothing.

#include "import/core/sheet_collector.h"
#include "import/core/spreadsheet.h"
#include "import/core/zip_parts.h"

#include <QSet>
#include <QXmlStreamReader>

namespace tolvan {
namespace {

using import_detail::fileError;

// An attribute by its local name, whatever its prefix ("table:name").
QStringView attr(const QXmlStreamReader& xml, QLatin1StringView name) {
    // Only the local name is compared, so the prefix and namespace are ignored and the first match
    // wins. An absent attribute gives an empty view.
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == name)
            return a.value();
    return {};
}

int repeat(const QXmlStreamReader& xml, QLatin1StringView name) {
    // A repeat that is missing, unparsable, zero or negative counts as 1, because toInt gives 0
    // when it cannot parse.
    const int n = attr(xml, name).toInt();
    return n > 1 ? n : 1;
}

// The text of a <text:p> and what it contains: spaces, tabs and line breaks as written.
void readParagraph(QXmlStreamReader& xml, QString* out) {
    // Depth starts at 1 because the reader stands on the <text:p> start. The loop ends just after
    // its matching end element, so nested spans add their text without being closed early.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            *out += xml.text();
        } else if (xml.isStartElement()) {
            ++depth;
            // <text:s text:c="3"/> adds three spaces, and a plain <text:s/> adds one. Its own end
            // element brings depth back down.
            if (xml.name() == QLatin1String("s"))
                *out += QString(repeat(xml, QLatin1String("c")), QLatin1Char(' '));
            else if (xml.name() == QLatin1String("tab"))
                *out += QLatin1Char('\t');
            else if (xml.name() == QLatin1String("line-break"))
                *out += QLatin1Char('\n');
            else if (xml.name() == QLatin1String("annotation")) {
                xml.skipCurrentElement();  // a comment is not the cell's value
                // skipCurrentElement consumes through the annotation's end element, which the loop
                // therefore never sees, so depth is lowered here instead.
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
}

}  // namespace

dbase::Result<Spreadsheet> ReadOds(const QString& path, const SpreadsheetLimits& limits) {
    import_detail::ZipParts zip(path, limits);
    if (!zip.open())
        return fileError(path, zip.error());
    auto device = zip.part(QStringLiteral("content.xml"));
    if (!device)
        return fileError(path, zip.error() + QStringLiteral(" Nu este un registru .ods."));

    Spreadsheet book;
    book.format = QStringLiteral("ods");
    // These are the names of table styles whose properties say display="false". A table that uses
    // one is marked hidden, but only styles read before that table count.
    QSet<QString> hiddenStyles;
    QString style;  // the table style being read
    std::optional<import_detail::SheetCollector> rows;
    QXmlStreamReader xml(device.get());
    // `row` is the last row already given to the collector, and -1 means none yet, so a table's
    // first row is 0.
    int row = -1, column = 0, rowRepeat = 1;
    QList<SheetCell> rowCells;  // the current row's cells, before its repetition is known
    QString error;
    const auto endRow = [&]() {
        // An empty row only moves `row` forward. A row repeated a million times with no values
        // costs one addition.
        if (rowCells.isEmpty()) {
            row += rowRepeat;
            return true;
        }
        // A row with values is given out once for each repetition, with the same cells each time.
        // With row 4 and a repeat of 3, rows 5, 6 and 7 get them.
        for (int k = 0; k < rowRepeat; ++k) {
            rows->startRow(++row);
            for (const SheetCell& c : rowCells)
                if (!rows->addCell(c.column, c))
                    return false;
        }
        return true;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView n = xml.name();
            if (n == QLatin1String("style") && attr(xml, QLatin1String("family")) == QLatin1String("table")) {
                style = attr(xml, QLatin1String("name")).toString();
            } else if (n == QLatin1String("table-properties") &&
                       attr(xml, QLatin1String("display")) == QLatin1String("false")) {
                hiddenStyles.insert(style);
            } else if (n == QLatin1String("table") && xml.namespaceUri().endsWith(QLatin1String(":table:1.0"))) {
                const QString name = attr(xml, QLatin1String("name")).toString();
                book.sheets.append(Sheet{name, hiddenStyles.contains(attr(xml, QLatin1String("style-name")).toString()),
                                         {}, {}});
                rows.emplace(&book.sheets.last(), limits);
                row = -1;
            } else if (n == QLatin1String("table-row") && rows) {
                rowRepeat = repeat(xml, QLatin1String("number-rows-repeated"));
                column = 0;
                rowCells.clear();
            } else if ((n == QLatin1String("table-cell") || n == QLatin1String("covered-table-cell")) && rows) {
                const int cellRepeat = repeat(xml, QLatin1String("number-columns-repeated"));
                const int spanRows = attr(xml, QLatin1String("number-rows-spanned")).toInt();
                const int spanColumns = attr(xml, QLatin1String("number-columns-spanned")).toInt();
                // The current row is row + 1. With row 4 and column 2, a cell spanning 2 rows and
                // 3 columns gives an area from row 5, column 2 to row 6, column 4.
                if (spanRows > 1 || spanColumns > 1)
                    book.sheets.last().merged.append(MergedArea{row + 1, column, row + std::max(spanRows, 1),
                                                                column + std::max(spanColumns, 1) - 1});
                const QString type = attr(xml, QLatin1String("value-type")).toString();
                SheetCell cell;
                if (type == QLatin1String("float") || type == QLatin1String("percentage") ||
                    type == QLatin1String("currency")) {
                    bool ok = false;
                    const double v = attr(xml, QLatin1String("value")).toDouble(&ok);
                    // A value that does not parse leaves the cell without a number, and it then
                    // takes its shown text below.
                    if (ok)
                        cell = import_detail::numberCell(v, false, false);
                } else if (type == QLatin1String("date")) {
                    const QDate d = QDate::fromString(attr(xml, QLatin1String("date-value")).left(10).toString(),
                                                      Qt::ISODate);
                    if (d.isValid()) {
                        cell.date = d;
                        // The number is the day count from 1899-12-30, so 1900-01-01 gives 2. Any
                        // time part was cut off by left(10).
                        cell.number = double(QDate(1899, 12, 30).daysTo(d));
                        cell.text = d.toString(QStringLiteral("dd.MM.yyyy"));
                    }
                } else if (type == QLatin1String("boolean")) {
                    cell.text = attr(xml, QLatin1String("boolean-value")) == QLatin1String("true")
                                    ? QStringLiteral("TRUE")
                                    : QStringLiteral("FALSE");
                }
                // The paragraphs: the value of a text cell, the shown text of the others.
                QString shown;
                int paragraphs = 0;
                // This reads up to the cell's own end element. Several paragraphs are joined with
                // line breaks, and any other child is skipped whole.
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isEndElement() && (xml.name() == QLatin1String("table-cell") ||
                                               xml.name() == QLatin1String("covered-table-cell")))
                        break;
                    if (xml.isStartElement() && xml.name() == QLatin1String("p")) {
                        if (paragraphs++ > 0)
                            shown += QLatin1Char('\n');
                        readParagraph(xml, &shown);
                    } else if (xml.isStartElement()) {
                        xml.skipCurrentElement();  // annotations and drawings
                    }
                }
                // Text cells, and number cells whose value did not parse, take the shown text.
                // Booleans keep TRUE/FALSE, and dates keep their dd.MM.yyyy text.
                if (!cell.number && cell.text.isEmpty())
                    cell.text = shown;
                // Empty cells are not stored, but they still move `column` by their repeat count.
                const bool empty = !cell.number && cell.text.trimmed().isEmpty();
                if (!empty) {
                    // Only cells with values are checked, so empty cells repeated to the sheet's
                    // edge pass. With maxColumns 1024, a value at column 1020 repeated 5 times
                    // fails, since 1025 > 1024.
                    if (column + cellRepeat > limits.maxColumns) {
                        error = QStringLiteral("Foaia \"%1\" are date dincolo de coloana %2.")
                                    .arg(book.sheets.last().name)
                                    .arg(limits.maxColumns);
                        // This break leaves the outer loop, so reading stops and the error is
                        // returned.
                        break;
                    }
                    for (int k = 0; k < cellRepeat; ++k) {
                        cell.column = column + k;
                        rowCells.append(cell);
                    }
                }
                column += cellRepeat;
            }
        } else if (xml.isEndElement() && rows) {
            if (xml.name() == QLatin1String("table-row")) {
                if (!endRow()) {
                    error = rows->error();
                    break;
                }
            } else if (xml.name() == QLatin1String("table")) {
                // finish completes the sheet. Resetting `rows` makes content between tables be
                // ignored until the next table starts.
                if (!rows->finish()) {
                    error = rows->error();
                    break;
                }
                rows.reset();
            }
        }
    }
    if (!error.isEmpty())
        return fileError(path, error);
    // When the zip reported an error of its own, that message is given instead of the XML
    // parser's.
    if (xml.hasError())
        return fileError(path, !zip.error().isEmpty()
                                   ? zip.error()
                                   : QStringLiteral("Partea \"content.xml\" este deteriorata (randul %1): %2")
                                         .arg(xml.lineNumber())
                                         .arg(xml.errorString()));
    return book;
}

}  // namespace tolvan
