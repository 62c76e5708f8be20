// .xlsx workbooks (Office Open XML): the sheet list, shared strings and number formats, and
// each sheet's cells, read as streams with QXmlStreamReader.

#include "import/core/sheet_collector.h"
#include "import/core/spreadsheet.h"
#include "import/core/zip_parts.h"
#include "platform/xls/workbook.h"

#include <QHash>
#include <QXmlStreamReader>

namespace tolvan {
namespace {

using import_detail::fileError;

// One <sheet> entry of workbook.xml. relId is resolved through the relationships to find the
// sheet's part.
struct SheetEntry {
    QString name;
    bool hidden = false;
    QString relId;
};

QStringView attr(const QXmlStreamReader& xml, QLatin1StringView name) {
    return xml.attributes().value(name);
}

// An attribute by local name whatever its prefix ("r:id").
QString prefixedAttr(const QXmlStreamReader& xml, QLatin1StringView localName) {
    // Only a prefixed attribute matches, so a plain "id" is ignored. The first prefixed match
    // wins.
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == localName && !a.prefix().isEmpty())
            return a.value().toString();
    return {};
}

// "B12" -> row 11, column 1; false when it is not a cell reference.
bool parseReference(QStringView ref, int* row, int* column) {
    // The letters are read as a base-26 number with no zero digit. "B12" gives c=2 and r=12, which
    // is row 11, column 1. "AA1" gives c=27, which is column 26. The bounds stop the counters
    // before they can overflow.
    int c = 0, r = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > 1 << 20)
            return false;
        ++i;
    }
    // A reference of only letters, such as "B", or only digits, such as "12", is refused.
    if (i == 0 || i == ref.size())
        return false;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit())
            return false;
        r = r * 10 + ref[i].digitValue();
        if (r > 1 << 21)
            return false;
    }
    // Row 0, as in "A0", is refused, so the row result is never negative.
    if (r < 1)
        return false;
    *row = r - 1;
    *column = c - 1;
    return true;
}

// The text of an <si> or <is>: its <t> texts, phonetic runs left out.
QString readRichText(QXmlStreamReader& xml) {
    // The reader must stand on the <si> or <is> start element. Its name is the end to look for.
    // The counter skips <t> elements nested at any depth inside <rPh>.
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// read opens the zip and then runs readWorkbook, which fills the sheet list, relationship targets,
// shared strings and date styles. Only after that does it run readSheet for each sheet, whose
// cells look up m_strings and m_dateStyles.
class XlsxReader {
public:
    XlsxReader(const QString& path, const SpreadsheetLimits& limits)
        : m_path(path), m_limits(limits), m_zip(path, limits) {}

    dbase::Result<Spreadsheet> read();

private:
    // Runs the XML of a part; false with m_error set when it is missing or broken.
    template <class Handler>
    bool parse(const QString& part, Handler handle, bool required = true);
    bool readWorkbook();
    bool readSheet(const SheetEntry& entry, const QString& part, Sheet* sheet);
    dbase::Error fail() const { return fileError(m_path, m_error); }

    QString m_path;
    SpreadsheetLimits m_limits;
    import_detail::ZipParts m_zip;
    QString m_error;
    QList<SheetEntry> m_sheets;
    QHash<QString, QString> m_targets;  // relationship id -> part
    QString m_sharedStringsPart = QStringLiteral("xl/sharedStrings.xml");
    QString m_stylesPart = QStringLiteral("xl/styles.xml");
    QStringList m_strings;
    QList<bool> m_dateStyles;  // per cell format (s="n")
    bool m_1904 = false;
};

template <class Handler>
bool XlsxReader::parse(const QString& part, Handler handle, bool required) {
    // A missing optional part returns true and leaves m_error unchanged. A missing required part
    // returns false with a message.
    if (!m_zip.contains(part)) {
        if (required)
            m_error = QStringLiteral("Lipseste partea \"%1\": nu este un registru .xlsx.").arg(part);
        return !required;
    }
    auto device = m_zip.part(part);
    if (!device) {
        m_error = m_zip.error();
        return false;
    }
    QXmlStreamReader xml(device.get());
    // A handler that returns false has already set m_error itself.
    if (!handle(xml))
        return false;
    if (xml.hasError()) {
        // A limit or a damaged entry stops the device first; its reason is the one to show.
        m_error = !m_zip.error().isEmpty()
                      ? m_zip.error()
                      : QStringLiteral("Partea \"%1\" este deteriorata (randul %2): %3")
                            .arg(part)
                            .arg(xml.lineNumber())
                            .arg(xml.errorString());
        return false;
    }
    return true;
}

// A target with a leading slash counts from the archive root. Any other target is joined to base
// and its "/../" steps are removed. "xl/" with "worksheets/sheet1.xml" gives
// "xl/worksheets/sheet1.xml", and "xl/" with "../x" gives "x".
QString partPath(const QString& base, const QString& target) {
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QString p = base + target;
    // "xl/../x" as some writers put it.
    while (p.contains(QLatin1String("/../"))) {
        const int at = p.indexOf(QLatin1String("/../"));
        const int start = p.lastIndexOf(QLatin1Char('/'), at - 1);
        p.remove(start + 1, at + 4 - start - 1);
    }
    return p;
}

bool XlsxReader::readWorkbook() {
    // workbook.xml and its relationships are required. Shared strings and styles are optional, and
    // their default paths give way to targets named in the relationships.
    if (!parse(QStringLiteral("xl/workbook.xml"), [this](QXmlStreamReader& xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("workbookPr")) {
                    const QStringView d = attr(xml, QLatin1String("date1904"));
                    // Only "1" or "true" turn on the 1904 system. Any other value, or none, keeps
                    // the 1900 system.
                    m_1904 = d == QLatin1String("1") || d == QLatin1String("true");
                } else if (xml.name() == QLatin1String("sheet")) {
                    // A missing state or "visible" means the sheet is shown. Any other state, such
                    // as "hidden", marks it hidden.
                    const QStringView state = attr(xml, QLatin1String("state"));
                    m_sheets.append(SheetEntry{attr(xml, QLatin1String("name")).toString(),
                                               !state.isEmpty() && state != QLatin1String("visible"),
                                               prefixedAttr(xml, QLatin1String("id"))});
                }
            }
            return true;
        }))
        return false;
    if (!parse(QStringLiteral("xl/_rels/workbook.xml.rels"), [this](QXmlStreamReader& xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
                    continue;
                const QString target =
                    partPath(QStringLiteral("xl/"), attr(xml, QLatin1String("Target")).toString());
                const QStringView type = attr(xml, QLatin1String("Type"));
                // Every relationship is kept by its Id so sheets can find their parts. The Type
                // suffix picks out the shared-strings and styles parts.
                m_targets.insert(attr(xml, QLatin1String("Id")).toString(), target);
                if (type.endsWith(QLatin1String("/sharedStrings")))
                    m_sharedStringsPart = target;
                else if (type.endsWith(QLatin1String("/styles")))
                    m_stylesPart = target;
            }
            return true;
        }))
        return false;
    // Strings are appended in document order, so a cell's "s" index points into this list.
    if (!parse(m_sharedStringsPart, [this](QXmlStreamReader& xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                    m_strings.append(readRichText(xml));
            }
            return true;
        }, false))
        return false;
    // xf entries outside cellXfs are skipped by the flag. Each xf inside cellXfs is appended in
    // order, so its position equals a cell's s attribute. A numFmt is found only if it comes
    // before cellXfs in the part.
    return parse(m_stylesPart, [this](QXmlStreamReader& xml) {
        QHash<int, QString> codes;
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("numFmt"))
                    codes.insert(attr(xml, QLatin1String("numFmtId")).toInt(),
                                 attr(xml, QLatin1String("formatCode")).toString());
                else if (xml.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                    // A format listed in numFmts is judged by its code whatever its id
                    // (Gnumeric numbers its own from 100); 164 marks it as not built in.
                    const int id = attr(xml, QLatin1String("numFmtId")).toInt();
                    m_dateStyles.append(codes.contains(id) ? xls::isDateFormat(164, codes.value(id))
                                                           : xls::isDateFormat(id, {}));
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        return true;
    }, false);
}

bool XlsxReader::readSheet(const SheetEntry& entry, const QString& part, Sheet* sheet) {
    import_detail::SheetCollector rows(sheet, m_limits);
    return parse(part, [&](QXmlStreamReader& xml) {
        // These values carry one cell's state from its <c> start to its end. They are reset at
        // each new <c>.
        int row = -1;
        int column = -1;
        QString type;
        int style = 0;
        QString value;
        bool haveValue = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const QStringView n = xml.name();
                if (n == QLatin1String("row")) {
                    const int r = attr(xml, QLatin1String("r")).toInt();
                    // A row without r follows the previous one, so the first such row is 0.
                    // Resetting the column makes the row's first unreferenced cell column 0.
                    row = r > 0 ? r - 1 : row + 1;
                    column = -1;
                    rows.startRow(row);
                } else if (n == QLatin1String("c")) {
                    // A cell without r takes the next column: after column 2 it is 3. Only the
                    // column of a reference is used, and the cell goes into the current row.
                    int r = row, c = column + 1;
                    const QStringView ref = attr(xml, QLatin1String("r"));
                    if (!ref.isEmpty() && !parseReference(ref, &r, &c)) {
                        m_error = QStringLiteral("Foaia \"%1\": referinta de celula gresita \"%2\".")
                                      .arg(entry.name, ref.toString());
                        return false;
                    }
                    column = c;
                    type = attr(xml, QLatin1String("t")).toString();
                    style = attr(xml, QLatin1String("s")).toInt();
                    value.clear();
                    haveValue = false;
                } else if (n == QLatin1String("v")) {
                    value = xml.readElementText();
                    haveValue = true;
                } else if (n == QLatin1String("is")) {
                    value = readRichText(xml);
                    haveValue = true;
                } else if (n == QLatin1String("mergeCell")) {
                    const QString ref = attr(xml, QLatin1String("ref")).toString();
                    const QStringList ends = ref.split(QLatin1Char(':'));
                    MergedArea a;
                    if (ends.size() == 2 && parseReference(ends[0], &a.firstRow, &a.firstColumn) &&
                        parseReference(ends[1], &a.lastRow, &a.lastColumn))
                        sheet->merged.append(a);
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("c") && haveValue) {
                SheetCell cell;
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int i = value.toInt(&ok);
                    // When the shared-strings part is missing, m_strings is empty, so any "s" cell
                    // fails here.
                    if (!ok || i < 0 || i >= m_strings.size()) {
                        m_error = QStringLiteral("Foaia \"%1\", celula %2: text inexistent.")
                                      .arg(entry.name, cellReference(row, column));
                        return false;
                    }
                    cell.text = m_strings[i];
                } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str") ||
                           type == QLatin1String("e")) {
                    cell.text = value;
                } else if (type == QLatin1String("b")) {
                    // Only "1" is TRUE. Every other value is FALSE.
                    cell.text = value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else {
                    // A cell with no type or type "n" is tried as a number. value() returns false
                    // for a style index out of range, so such a cell is never a date. Text that
                    // does not parse as a number is kept as text.
                    bool ok = false;
                    const double v = value.trimmed().toDouble(&ok);
                    if (ok)
                        cell = import_detail::numberCell(v, m_dateStyles.value(style), m_1904);
                    else
                        cell.text = value;
                }
                if (!rows.addCell(column, std::move(cell))) {
                    m_error = rows.error();
                    return false;
                }
            }
        }
        // finish runs only when the XML is sound, so a broken part reports the XML error from
        // parse rather than a limit.
        if (!xml.hasError() && !rows.finish()) {
            m_error = rows.error();
            return false;
        }
        return true;
    });
}

dbase::Result<Spreadsheet> XlsxReader::read() {
    if (!m_zip.open()) {
        m_error = m_zip.error();
        return fail();
    }
    // This catches an .ods that ReadSpreadsheet sent here because its type name was not in the
    // first 200 bytes.
    if (!m_zip.contains(QStringLiteral("xl/workbook.xml")) && m_zip.contains(QStringLiteral("content.xml")))
        return ReadOds(m_path, m_limits);
    if (!readWorkbook())
        return fail();
    Spreadsheet book;
    book.format = QStringLiteral("xlsx");
    for (const SheetEntry& entry : m_sheets) {
        const QString part = m_targets.value(entry.relId);
        if (part.isEmpty() || !m_zip.contains(part))
            continue;  // a chart sheet or a dangling entry holds no cells to read
        book.sheets.append(Sheet{entry.name, entry.hidden, {}, {}});
        // The pointer to the last sheet stays valid during readSheet, because no sheet is appended
        // until it returns.
        if (!readSheet(entry, part, &book.sheets.last()))
            return fail();
    }
    return book;
}

}  // namespace

dbase::Result<Spreadsheet> ReadXlsx(const QString& path, const SpreadsheetLimits& limits) {
    return XlsxReader(path, limits).read();
}

}  // namespace tolvan
