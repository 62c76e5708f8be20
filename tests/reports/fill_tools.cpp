/*
 * Runs the Python tools the fillers' tests compare against: makeTemplate writes a template with
 * xlwt through python(), readWithXlrd parses the text of xlrdDump() into the cell and merge maps
 * of XlrdBook, and two helpers give dates and numbers in the form xlrd reports.
 */
#include "reports/fill_tools.h"

#include <QLocale>

namespace tolvan::test {

QString makeTemplate(const QString& path, const QString& pythonSpec) {
    // The spec is read with ast.literal_eval, so it must be a plain literal; a text value starting
    // with '=' becomes a formula without that sign.
    static const char* const kScript = R"PY(
import sys, ast, xlwt
layout = ast.literal_eval(sys.argv[2])
styles = {'': xlwt.Style.default_style,
          'num': xlwt.easyxf(num_format_str='0.00'),
          'date': xlwt.easyxf(num_format_str='DD.MM.YYYY')}
wb = xlwt.Workbook()
for sh in layout['sheets']:
    ws = wb.add_sheet(sh['name'])
    for cell in sh.get('cells', []):
        r, c, v = cell[0], cell[1], cell[2]
        style = styles[cell[3] if len(cell) > 3 else '']
        if isinstance(v, str) and v.startswith('='):
            ws.write(r, c, xlwt.Formula(v[1:]), style)
        else:
            ws.write(r, c, v, style)
    for r1, r2, c1, c2 in sh.get('merges', []):
        ws.merge(r1, r2, c1, c2)
    for c, w in sh.get('widths', []):
        ws.col(c).width = w
wb.save(sys.argv[1])
)PY";
    const ToolRun run = python(QString::fromUtf8(kScript), {path, pythonSpec});
    return run.ok ? QString() : QStringLiteral("xlwt: ") + run.err;
}

XlrdBook readWithXlrd(const QString& path) {
    XlrdBook book;
    const ToolRun run = xlrdDump(path);
    book.ok = run.ok;
    book.error = run.err;
    // Lines starting "merge " keep the rest as a merge, "width " lines are dropped, and any other
    // line is split at its first tab into key and value; a line without a tab, or starting with
    // one, is ignored.
    for (const QString& line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("merge "))) {
            book.merges << line.mid(6);
            continue;
        }
        if (line.startsWith(QLatin1String("width ")))
            continue;
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            book.cells[line.left(tab)] = line.mid(tab + 1);
    }
    return book;
}

// The count of days from the base day in the code is the serial number the workbook stores for a
// date.
int dayNumber(const QDate& date) {
    return int(QDate(1899, 12, 30).daysTo(date));
}

// A whole value drops its fraction, so 2.0 gives "2"; other values use the shortest text that
// reads back the same, such as "2.5".
QString xlrdNumber(double value) {
    if (value == qint64(value))
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace tolvan::test
