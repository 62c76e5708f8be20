/*
 * Reads, edits and writes a BIFF8 workbook held in a Workbook::Impl. open and openFromBytes load
 * bytes into the model, the getters read its sheet, row and cell maps, and every value setter goes
 * through cellForWrite, which picks the new cell's format, drops any formula and marks the book
 * modified. Values come back as CellValue through valueOf, which renders formulas with
 * renderFormula, passing it sheet and NAME lookups. saveToBytes copies the loaded container and
 * swaps in a freshly built stream before writing it. Failures do not throw: they return false,
 * null or empty and leave a message in the Impl's error string.
 */
#include "platform/xls/workbook.h"

#include "platform/files/output_file.h"
#include "platform/text/numbers.h"
#include "platform/xls/workbook_impl.h"

#include <QFile>

#include <cmath>

namespace tolvan::xls {

using namespace biff;

// Built-in format indices in the listed ranges are dates outright, and other built-ins below 164
// are not. A custom code counts as a date when d, m, y, h or s appears outside quotes, brackets
// and backslash escapes. Examples: "yyyy-mm-dd" is true at its first y; "0 \"days\"" is false
// because its d is quoted; "[Red]0" is false.
bool isDateFormat(int ifmt, const QString& code)
{
    if ((ifmt >= 14 && ifmt <= 22) || (ifmt >= 45 && ifmt <= 47) || (ifmt >= 27 && ifmt <= 36)
        || (ifmt >= 50 && ifmt <= 58))
        return true;
    if (ifmt < 164 || code.isEmpty())
        return false;
    bool quoted = false;
    bool bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (quoted) {
        } else if (c == QLatin1Char('\\')) {
            // Skips the escaped character, so "\d" is a literal d and not a day field.
            ++i;
        } else if (c == QLatin1Char('[')) {
            // Text between brackets is not examined for date letters.
            bracket = true;
        } else if (c == QLatin1Char(']')) {
            bracket = false;
        } else if (!bracket) {
            const QChar l = c.toLower();
            if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')
                || l == QLatin1Char('h') || l == QLatin1Char('s'))
                return true;
        }
    }
    return false;
}

// --- model helpers ---------------------------------------------------------------------

Sheet* Workbook::Impl::worksheet(int index)
{
    // Every model accessor passes through here. Errors number sheets from 1, so index 2 in a
    // two-sheet book reads "sheet 3 does not exist (the workbook has 2)".
    if (!open) {
        error = QStringLiteral("no workbook is open");
        return nullptr;
    }
    if (index < 0 || index >= int(sheets.size())) {
        error = QStringLiteral("sheet %1 does not exist (the workbook has %2)")
                    .arg(index + 1)
                    .arg(sheets.size());
        return nullptr;
    }
    if (!sheets[index].modelled) {
        error = QStringLiteral("sheet \"%1\" is not a worksheet").arg(sheets[index].name);
        return nullptr;
    }
    return &sheets[index];
}

// Returns the cell, created if absent, ready for the caller to set its kind and payload. A new
// cell takes the row's format when the ROW record's 32-bit field at offset 12 has bit 0x80 set
// (format in bits 16–27), else the column's when set, else Cell's default. An existing cell keeps
// its format.
Cell* Workbook::Impl::cellForWrite(int sheetIndex, int row, int col)
{
    Sheet* s = worksheet(sheetIndex);
    if (!s)
        return nullptr;
    if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxColumns) {
        error = QStringLiteral("cell (%1, %2) is outside the sheet").arg(row).arg(col);
        return nullptr;
    }
    // operator[] adds an empty row entry when the row is not yet present.
    Row& r = s->rows[row];
    auto it = r.cells.find(col);
    if (it == r.cells.end()) {
        Cell c;
        if (r.hasRecord && (u32(r.rec, 12) & 0x80))
            c.xf = (u32(r.rec, 12) >> 16) & 0x0FFF;
        else if (s->cols[col].set)
            c.xf = s->cols[col].xf;
        it = r.cells.emplace(col, c).first;
    }
    Cell& c = it->second;
    // A formula cell loses its Formula object and is re-indexed only after its kind is Blank, so
    // indexRow sees it without the formula.
    if (c.kind == Cell::Formula) {
        c.f.reset();
        c.kind = Cell::Blank;
        indexRow(*s, row, r);
    }
    // Leaving the cell Blank is what makes clearCell a bare call to this method.
    c.kind = Cell::Blank;
    modified = true;
    return &c;
}

// On first use, the lookup is built from existing entries without rich-text runs or phonetic data,
// so only plain strings are reused. Known text returns its index; new text is appended. If two
// plain entries share a text, the later index is kept because insert replaces.
int Workbook::Impl::sstFor(const QString& text)
{
    if (!sstIndexed) {
        for (size_t i = 0; i < sst.size(); ++i)
            if (sst[i].runs.isEmpty() && sst[i].phonetic.isEmpty())
                plainSst.insert(sst[i].text, int(i));
        sstIndexed = true;
    }
    auto it = plainSst.constFind(text);
    if (it != plainSst.constEnd())
        return it.value();
    sst.push_back({text, {}, {}});
    plainSst.insert(text, int(sst.size() - 1));
    return int(sst.size() - 1);
}

// An xf outside xfFormat is never a date. Built-in formats have no entry in formats and give an
// empty code, so isDateFormat decides them by index alone.
bool Workbook::Impl::xfIsDate(int xf) const
{
    if (xf < 0 || xf >= int(xfFormat.size()))
        return false;
    const int ifmt = xfFormat[xf];
    return isDateFormat(ifmt, formats.value(ifmt));
}

// Codes outside the table print in decimal, for example 0x30 gives "#ERR48".
static QString errorName(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#ERR%1").arg(code);
    }
}

// Sheet names come from ixtiSheet; an index that is out of range or maps to -1 gives "". NAME
// lookups are 1-based into nameRecords.
QString Workbook::Impl::formulaText(const Formula& f) const
{
    RenderContext ctx;
    ctx.sheetOfIxti = [this](int ixti) {
        if (ixti >= 0 && ixti < int(ixtiSheet.size()) && ixtiSheet[ixti] >= 0)
            return sheets[ixtiSheet[ixti]].name;
        return QString();
    };
    ctx.nameOfIndex = [this](int index) -> QString {
        if (index < 1 || index > int(nameRecords.size()))
            return QString();
        const QByteArray& d = globals[nameRecords[index - 1]].data;
        if (d.size() < 15)
            return QString();
        // In the NAME record, byte 3 is the character count, bit 0 of byte 14 selects 16-bit
        // characters, and the name starts at byte 15.
        const int cch = quint8(d[3]);
        const bool wide = quint8(d[14]) & 1;
        // With the built-in flag set, the byte at 15 is a code into kBuiltin; codes 14 and above
        // give "".
        if (u16(d, 0) & 0x0020) {
            static const char* const kBuiltin[] = {
                "Consolidate_Area", "Auto_Open", "Auto_Close", "Extract", "Database",
                "Criteria", "Print_Area", "Print_Titles", "Recorder", "Data_Form",
                "Auto_Activate", "Auto_Deactivate", "Sheet_Title", "_FilterDatabase"};
            const int code = d.size() > 15 ? quint8(d[15]) : -1;
            return code >= 0 && code < 14 ? QString::fromLatin1(kBuiltin[code]) : QString();
        }
        QString name;
        // Stops at cch characters or when the next character would not fit, so a short record
        // gives a shorter name instead of reading past the end.
        for (int k = 0; k < cch && 15 + (k + 1) * (wide ? 2 : 1) <= d.size(); ++k)
            name += wide ? QChar(u16(d, 15 + 2 * k)) : QChar(quint8(d[15 + k]));
        return name;
    };
    return renderFormula(f.tokens, f.tokens.size(), ctx);
}

// A formula's cached result is 8 bytes. When bytes 6–7 are not 0xFFFF, the whole field is a
// double. Otherwise byte 0 picks the type: 0 string, 1 bool, 2 error (both read from byte 2), 3
// empty text.
CellValue Workbook::Impl::valueOf(const Cell& c) const
{
    CellValue v;
    switch (c.kind) {
    case Cell::Blank:
        break;
    case Cell::Number:
        v.type = CellValue::Type::Number;
        v.number = c.number;
        v.isDate = xfIsDate(c.xf);
        break;
    case Cell::Text:
        v.type = CellValue::Type::Text;
        v.text = sst[c.sst].text;
        break;
    case Cell::Bool:
        v.type = CellValue::Type::Bool;
        v.number = c.code ? 1 : 0;
        break;
    case Cell::Error:
        v.type = CellValue::Type::Error;
        v.text = errorName(c.code);
        break;
    case Cell::Formula: {
        const Formula& f = *c.f;
        v.isFormula = true;
        v.formula = formulaText(f);
        const QByteArray& res = f.result;
        if (u16(res, 6) != 0xFFFF) {
            v.type = CellValue::Type::Number;
            v.number = f64(res, 0);
            v.isDate = xfIsDate(c.xf);
        } else if (res[0] == 0) {
            v.type = CellValue::Type::Text;
            for (size_t k = 0; k < f.tail.size(); ++k)
                if (f.tail[k].id == kString && f.tail[k].data.size() >= 3) {
                    std::vector<const Rec*> segs{&f.tail[k]};
                    for (size_t m = k + 1; m < f.tail.size() && f.tail[m].id == kContinue; ++m)
                        segs.push_back(&f.tail[m]);
                    Segments in(segs);
                    QByteArray h;
                    in.bytes(3, &h);
                    in.chars(u16(h, 0), quint8(h[2]) & 1, &v.text);
                }
        } else if (res[0] == 1) {
            v.type = CellValue::Type::Bool;
            v.number = res[2] ? 1 : 0;
        } else if (res[0] == 2) {
            v.type = CellValue::Type::Error;
            v.text = errorName(quint8(res[2]));
        } else if (res[0] == 3) {
            v.type = CellValue::Type::Text;
        }
        break;
    }
    }
    return v;
}

// ---------------------------------------------------------------------------------------

QString CellValue::toText() const
{
    // Bool is stored in number, so any nonzero value prints TRUE.
    switch (type) {
    case Type::Empty: return QString();
    case Type::Number: return text::formatShortest(number, 10);
    case Type::Text: return text;
    case Type::Bool: return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Type::Error: return text;
    }
    return QString();
}

// Bijective base 26 from column 0. Column 27 traces as c=28, rem 1 gives 'B', c=1, rem 0 gives
// 'A', so the result is "AB". A negative column gives "".
QString columnName(int column)
{
    QString s;
    int c = column + 1;
    while (c > 0) {
        const int rem = (c - 1) % 26;
        s.prepend(QChar('A' + rem));
        c = (c - 1) / 26;
    }
    return s;
}

// Takes 0-based indices: (7, 7) gives "H8".
QString cellName(int row, int column)
{
    return columnName(column) + QString::number(row + 1);
}

// Impl is complete in this file, so the unique_ptr's destructor and moves are defined here.
Workbook::Workbook() : d(std::make_unique<Impl>()) {}
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

bool Workbook::open(const QString& path)
{
    // Reading the whole file into memory first leaves all parsing to openFromBytes.
    close();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        d->error = path + QStringLiteral(": cannot be opened (%1)").arg(file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    return openFromBytes(bytes, path);
}

bool Workbook::openFromBytes(const QByteArray& bytes, const QString& nameForErrors)
{
    close();
    d->fileName = nameForErrors;
    // On failure the half-loaded model is replaced by a fresh Impl that keeps only the message, so
    // isOpen stays false.
    if (!d->load(bytes)) {
        const QString message = d->error;
        d = std::make_unique<Impl>();
        d->error = message;
        return false;
    }
    return true;
}

bool Workbook::isOpen() const
{
    return d->open;
}

void Workbook::close()
{
    // Replacing the Impl drops every unsaved edit.
    d = std::make_unique<Impl>();
}

QByteArray Workbook::saveToBytes()
{
    if (!d->open) {
        d->error = QStringLiteral("no workbook is open");
        return QByteArray();
    }
    // Working on a copy leaves the loaded container untouched. Only the workbook stream entry is
    // replaced; other entries are written back as loaded.
    Container out = d->container;
    out.entries[d->streamEntry].data = d->buildStream();
    QByteArray bytes;
    QString err;
    if (!writeContainer(out, &bytes, &err)) {
        d->error = err;
        return QByteArray();
    }
    return bytes;
}

bool Workbook::save(const QString& path)
{
    const QByteArray bytes = saveToBytes();
    // An empty array means saveToBytes failed and has already set the error.
    if (bytes.isEmpty())
        return false;
    // Through the program's one writer: a link in the output's place is refused, and a
    // failure carries the system's reason (a full disk, no permission).
    return files::writeWholeFile(path, bytes, &d->error);
}

QString Workbook::errorString() const
{
    return d->error;
}

int Workbook::sheetCount() const
{
    return d->open ? int(d->sheets.size()) : 0;
}

bool Workbook::isSheetHidden(int sheet) const
{
    if (!d->open || sheet < 0 || sheet >= int(d->sheets.size()))
        return false;
    const int at = d->sheets[sheet].boundRecord;
    // An out-of-range or short BOUNDSHEET record reads as visible.
    if (at < 0 || at >= int(d->globals.size()) || d->globals[at].data.size() < 5)
        return false;
    return (quint8(d->globals[at].data[4]) & 3) != 0;  // hidden or very hidden
}

QList<CellRange> Workbook::mergedAreas(int sheet) const
{
    QList<CellRange> out;
    if (!d->open || sheet < 0 || sheet >= int(d->sheets.size()))
        return out;
    for (const Area& a : d->sheets[sheet].merges)
        out.append(CellRange{a.r1, a.c1, a.r2, a.c2});
    return out;
}

bool Workbook::uses1904Dates() const
{
    return d->open && d->date1904;
}

QString Workbook::sheetName(int sheet) const
{
    if (!d->open || sheet < 0 || sheet >= int(d->sheets.size()))
        return QString();
    return d->sheets[sheet].name;
}

int Workbook::activeSheet() const
{
    return d->active;
}

bool Workbook::setActiveSheet(int sheet)
{
    if (!d->open || sheet < 0 || sheet >= int(d->sheets.size())) {
        d->error = QStringLiteral("sheet %1 does not exist").arg(sheet + 1);
        return false;
    }
    if (d->active != sheet)
        d->active = sheet;
    return true;
}

CellRange Workbook::usedRange(int sheet) const
{
    CellRange range;
    const Sheet* s = d->worksheet(sheet);
    if (!s)
        return range;
    // firstCol starts at 256, above any column, so the first non-empty row always lowers it.
    int firstRow = -1, lastRow = -1, firstCol = 256, lastCol = -1;
    // Rows come in ascending order, so the first non-empty row is the top. Columns are the minimum
    // and maximum of each row's first and last cell keys. A sheet with no cells returns the
    // default CellRange.
    for (const auto& [r, row] : s->rows) {
        if (row.cells.empty())
            continue;
        if (firstRow < 0)
            firstRow = r;
        lastRow = r;
        firstCol = std::min(firstCol, row.cells.begin()->first);
        lastCol = std::max(lastCol, row.cells.rbegin()->first);
    }
    if (lastRow < 0)
        return range;
    return {firstRow, firstCol, lastRow, lastCol};
}

CellValue Workbook::cell(int sheet, int row, int column) const
{
    const Sheet* s = d->worksheet(sheet);
    if (!s)
        return {};
    // A missing row or cell gives an empty CellValue without setting an error.
    auto r = s->rows.find(row);
    if (r == s->rows.end())
        return {};
    auto c = r->second.cells.find(column);
    if (c == r->second.cells.end())
        return {};
    return d->valueOf(c->second);
}

QList<int> Workbook::rowsWithCells(int sheet) const
{
    QList<int> rows;
    if (const Sheet* s = d->worksheet(sheet))
        for (const auto& [r, row] : s->rows)
            if (!row.cells.empty())
                rows << r;
    return rows;
}

QList<int> Workbook::columnsWithCells(int sheet, int row) const
{
    QList<int> cols;
    const Sheet* s = d->worksheet(sheet);
    if (!s)
        return cols;
    auto r = s->rows.find(row);
    if (r != s->rows.end())
        for (const auto& [c, cell] : r->second.cells)
            cols << c;
    return cols;
}

bool Workbook::setText(int sheet, int row, int column, const QString& text)
{
    Cell* c = d->cellForWrite(sheet, row, column);
    if (!c)
        return false;
    // 32767 characters is the cap on a cell's text.
    if (text.size() > 32767) {
        d->error = QStringLiteral("a cell holds at most 32767 characters");
        return false;
    }
    c->kind = Cell::Text;
    c->sst = d->sstFor(text);
    return true;
}

bool Workbook::setNumber(int sheet, int row, int column, double value)
{
    // Checked before cellForWrite, so a rejected value leaves the cell as it was.
    if (!std::isfinite(value)) {
        d->error = QStringLiteral("a cell cannot hold an infinite or undefined number");
        return false;
    }
    Cell* c = d->cellForWrite(sheet, row, column);
    if (!c)
        return false;
    c->kind = Cell::Number;
    // -0.0 compares equal to 0, so negative zero is stored as +0.0.
    c->number = value == 0 ? 0.0 : value;
    return true;
}

bool Workbook::setInteger(int sheet, int row, int column, qint64 value)
{
    // Integers above 2^53 in magnitude round to the nearest double.
    return setNumber(sheet, row, column, double(value));
}

bool Workbook::setAmount(int sheet, int row, int column, double amount)
{
    // Rounds half away from zero to four decimals: 2.71828 becomes 27182.8, then 27183, then
    // 2.7183.
    return setNumber(sheet, row, column, std::round(amount * 10000.0) / 10000.0);
}

bool Workbook::setDate(int sheet, int row, int column, const QDate& date)
{
    if (!date.isValid()) {
        d->error = QStringLiteral("not a valid date");
        return false;
    }
    // Stores a day serial from the base date. In the 1900 system, 2000-01-01 gives 36526; in the
    // 1904 system, 1904-01-01 gives 0. Earlier dates give negative serials.
    const QDate base = d->date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    return setNumber(sheet, row, column, double(base.daysTo(date)));
}

bool Workbook::setBool(int sheet, int row, int column, bool value)
{
    Cell* c = d->cellForWrite(sheet, row, column);
    if (!c)
        return false;
    c->kind = Cell::Bool;
    c->code = value ? 1 : 0;
    return true;
}

bool Workbook::clearCell(int sheet, int row, int column)
{
    // The cell stays as a blank entry that keeps its format, so it still counts in usedRange and
    // rowsWithCells.
    return d->cellForWrite(sheet, row, column) != nullptr;
}

int Workbook::columnWidth(int sheet, int column) const
{
    const Sheet* s = d->worksheet(sheet);
    if (!s || column < 0 || column >= kMaxColumns)
        return 0;
    const ColEntry& c = s->cols[column];
    // A hidden column reports 0 even though its stored width is kept.
    if (c.set)
        return (c.flags & 1) ? 0 : c.width;
    if (s->standardWidth >= 0)
        return s->standardWidth;
    // defColWidth is multiplied by 256 to match the units of stored widths; for example, 8 gives
    // 2048.
    return s->defColWidth * 256;
}

bool Workbook::setColumnWidth(int sheet, int column, int width)
{
    Sheet* s = d->worksheet(sheet);
    if (!s)
        return false;
    if (column < 0 || column >= kMaxColumns || width < 0 || width > 65535) {
        d->error = QStringLiteral("column %1 width %2 is not possible").arg(column).arg(width);
        return false;
    }
    ColEntry& c = s->cols[column];
    if (!c.set) {
        c.set = true;
        // A column set for the first time is seeded with the default width, so a column hidden
        // before ever being sized still has a width to return to.
        c.width = quint16(s->standardWidth >= 0 ? s->standardWidth : s->defColWidth * 256);
    }
    // A hidden column keeps its width, so showing it again restores it.
    if (width == 0) {
        c.flags |= 1;
    } else {
        c.flags &= ~1;
        c.width = quint16(width);
    }
    d->modified = true;
    return true;
}

bool Workbook::hasColumnWidth(int sheet, int column) const
{
    const Sheet* s = d->worksheet(sheet);
    return s && column >= 0 && column < kMaxColumns && s->cols[column].set;
}

bool Workbook::isColumnHidden(int sheet, int column) const
{
    const Sheet* s = d->worksheet(sheet);
    return s && column >= 0 && column < kMaxColumns && s->cols[column].set
           && (s->cols[column].flags & 1);
}

int Workbook::rowHeight(int sheet, int row) const
{
    const Sheet* s = d->worksheet(sheet);
    if (!s)
        return 0;
    auto r = s->rows.find(row);
    if (r == s->rows.end() || !r->second.hasRecord)
        return s->defaultRowHeight;
    // The height is bits 0–14 of the 16-bit field at offset 6 of the ROW record. Rows without a
    // record use the sheet default.
    return u16(r->second.rec, 6) & 0x7FFF;
}

QStringList Workbook::warnings() const
{
    return d->warnings;
}

// Lines look like "Sheet1!H8\t=SUM(H8:H12)\t60"; the formula field appears only for formula cells.
// Each column with a set width adds a line like "Sheet1!B:B\twidth 2048". A hidden column reads
// "width 0 hidden" because columnWidth returns 0 for it.
QStringList dumpWorkbook(const Workbook& book)
{
    QStringList lines;
    for (int s = 0; s < book.sheetCount(); ++s) {
        const QString prefix = book.sheetName(s) + QLatin1Char('!');
        for (int r : book.rowsWithCells(s))
            for (int c : book.columnsWithCells(s, r)) {
                const CellValue v = book.cell(s, r, c);
                if (v.isEmpty())
                    continue;
                QString line = prefix + cellName(r, c) + QLatin1Char('\t');
                if (v.isFormula)
                    line += v.formula + QLatin1Char('\t');
                line += v.toText();
                lines << line;
            }
        for (int c = 0; c < Workbook::kMaxColumns; ++c) {
            if (!book.hasColumnWidth(s, c))
                continue;
            const int width = book.columnWidth(s, c);
            lines << prefix + columnName(c) + QLatin1Char(':') + columnName(c)
                         + QStringLiteral("\twidth ") + QString::number(width)
                         + (book.isColumnHidden(s, c) ? QStringLiteral(" hidden") : QString());
        }
    }
    return lines;
}


}  // namespace tolvan::xls
