// What a workbook looks like on screen and paper: the cells' number formats and fonts, and
// each sheet's page set-up records (SETUP, WSBOOL, FOOTER, LEFTMARGIN, RIGHTMARGIN).
// These records otherwise pass through untouched; only the fields named here change.

#include "platform/xls/workbook_impl.h"

#include <algorithm>
#include <cstring>

namespace tolvan::xls {

using namespace biff;

namespace {

// The built-in number formats that a workbook need not store.
const QHash<int, QString>& builtinFormats()
{
    // The table holds only the built-in codes this file can name. Any other built-in number looks
    // up as an empty string, which cellStyle turns into "General" and changeNumberFormats skips.
    // The function-local static is built once, on first call.
    static const QHash<int, QString> codes = {
        {0, QStringLiteral("General")},  {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},     {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")}, {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},   {11, QStringLiteral("0.00E+00")},
        {14, QStringLiteral("M/D/YY")},  {49, QStringLiteral("@")},
    };
    return codes;
}

// An XLUnicodeString: count, flags, then 8-bit characters when they all fit, else UTF-16.
QByteArray unicodeString(const QString& text)
{
    // The layout is a 16-bit count, a flag byte (0 for 8-bit, 1 for UTF-16), then the characters.
    // For example "Page 1" takes 2+1+6 = 9 bytes. One character at or above U+0100 makes every
    // character two bytes wide.
    QByteArray out;
    add16(out, quint32(text.size()));
    bool narrow = true;
    for (QChar c : text)
        narrow = narrow && c.unicode() < 0x100;
    add8(out, narrow ? 0 : 1);
    for (QChar c : text) {
        if (narrow)
            add8(out, c.unicode());
        else
            add16(out, c.unicode());
    }
    return out;
}

// Reads the layout that unicodeString writes, starting at `at`. Data shorter than the 3-byte
// header gives an empty string. Characters that would run past the data end the loop, so a cut-off
// string comes back shortened rather than failing.
QString readUnicodeString(const QByteArray& d, int at)
{
    if (d.size() < at + 3)
        return {};
    const int cch = u16(d, at);
    const bool wide = quint8(d[at + 2]) & 1;
    QString text;
    for (int k = 0; k < cch && at + 3 + (k + 1) * (wide ? 2 : 1) <= d.size(); ++k)
        text += wide ? QChar(u16(d, at + 3 + 2 * k)) : QChar(quint8(d[at + 3 + k]));
    return text;
}

// The page set-up records in the order a sheet keeps them; each missing one goes before
// the first record that follows it here, or before the column widths and cells.
constexpr quint16 kPageOrder[] = {kWsBool, 0x0014, kFooter, 0x0083, 0x0084, kLeftMargin,
                                  kRightMargin, 0x0028, 0x0029, 0x004D, kSetup};

// These are option bits in SETUP's 16-bit field at data offset 10. Landscape is the absence of the
// portrait bit. While the no-printer-data bit is set, pageSetup leaves paper size, scale and
// orientation at their defaults.
constexpr quint16 kSetupPortrait = 0x0002;
constexpr quint16 kSetupNoPrinterData = 0x0004;
constexpr quint16 kSetupUsePage = 0x0080;
// This flag sits in the first 16 bits of WSBOOL's data.
constexpr quint16 kWsBoolFitToPage = 0x0100;

// Returns the sheet's first raw record with this id, or null. Slotted items (index, widths,
// dimensions, cells, merges) carry empty records and are never matched.
const Rec* findRecord(const Sheet& s, quint16 id)
{
    for (const Item& item : s.items)
        if (item.slot == Slot::Raw && item.rec.id == id)
            return &item.rec;
    return nullptr;
}

// An existing raw record with this id is returned so that it is edited in place. Otherwise a
// record holding `initial` is inserted before the first item that must follow it, or at the end if
// there is none. Example: a sheet holding WSBOOL, SETUP, then DIMENSIONS gets a new LEFTMARGIN
// before SETUP, because SETUP comes after LEFTMARGIN in kPageOrder and WSBOOL comes before it.
Rec& recordFor(Sheet& s, quint16 id, const QByteArray& initial)
{
    for (Item& item : s.items)
        if (item.slot == Slot::Raw && item.rec.id == id)
            return item.rec;
    // Every caller in this file passes an id from kPageOrder, so `me` points into the table and
    // only the entries after it count as later.
    const quint16* me = std::find(std::begin(kPageOrder), std::end(kPageOrder), id);
    size_t at = s.items.size();
    for (size_t k = 0; k < s.items.size(); ++k) {
        const Item& item = s.items[k];
        const bool later = item.slot == Slot::Raw
                           && std::find(me + 1, std::end(kPageOrder), item.rec.id)
                                  != std::end(kPageOrder);
        if (later || item.slot == Slot::ColInfo || item.slot == Slot::Dimensions
            || item.slot == Slot::Cells || (item.slot == Slot::Raw && item.rec.id == kDefColWidth)) {
            at = k;
            break;
        }
    }
    Rec r;
    r.id = id;
    r.data = initial;
    // The returned reference points into s.items, and the next insertion can move it. Each caller
    // finishes with one record before it calls recordFor again.
    return s.items.insert(s.items.begin() + at, Item{Slot::Raw, r})->rec;
}

// The eight bytes of a double as addF64 writes them. They are used for the margins and for the
// doubles in a new SETUP.
QByteArray f64Bytes(double v)
{
    QByteArray b;
    addF64(b, v);
    return b;
}

}  // namespace

// Takes the cell's XF if the cell exists. Otherwise it takes the column's XF if COLINFO set one,
// and otherwise 15. A closed workbook or a bad sheet index returns a default CellStyle.
CellStyle Workbook::cellStyle(int sheet, int row, int column) const
{
    CellStyle style;
    if (!d->open || sheet < 0 || sheet >= int(d->sheets.size()))
        return style;
    const Sheet& s = d->sheets[sheet];
    int xf = 15;
    bool found = false;
    if (auto r = s.rows.find(row); r != s.rows.end()) {
        if (auto c = r->second.cells.find(column); c != r->second.cells.end()) {
            xf = c->second.xf;
            found = true;
        }
    }
    if (!found && column >= 0 && column < kMaxColumns && s.cols[column].set)
        xf = s.cols[column].xf;
    // An XF index beyond those read leaves the format and font at CellStyle's defaults.
    if (xf < int(d->xfFormat.size())) {
        const int ifmt = d->xfFormat[xf];
        // A stored FORMAT overrides the built-in code with the same number. For example, number 14
        // with no FORMAT record gives "M/D/YY".
        style.numberFormat = d->formats.value(ifmt, builtinFormats().value(ifmt));
        if (style.numberFormat.isEmpty())
            style.numberFormat = QStringLiteral("General");
        const int font = d->xfFont[xf];
        // For example, XF font 5 reads fonts[4], and font 2 reads fonts[2].
        const int index = font >= 4 ? font - 1 : font;  // font number 4 is never stored
        if (index >= 0 && index < int(d->fonts.size())) {
            style.fontHeight = d->fonts[index].height;
            style.bold = d->fonts[index].bold;
        }
    }
    return style;
}

// Each XF's current code is passed to `change`; an empty or identical answer leaves that XF alone.
// The order of choice is: a stored format with the wanted code, then a built-in one, then
// rewriting the XF's own custom FORMAT. Returns how many XFs were counted as changed.
int Workbook::changeNumberFormats(const std::function<QString(const QString&)>& change)
{
    if (!d->open)
        return 0;
    int changed = 0;
    for (size_t k = 0; k < d->xfRecords.size(); ++k) {
        const int ifmt = d->xfFormat[k];
        const bool stored = d->formats.contains(ifmt);
        const QString code = stored ? d->formats.value(ifmt) : builtinFormats().value(ifmt);
        if (code.isEmpty())
            continue;
        const QString wanted = change(code);
        if (wanted.isEmpty() || wanted == code)
            continue;
        int target = -1;
        // Takes the first stored format whose code matches exactly. QHash iteration order decides
        // which one wins if two numbers share a code.
        for (auto it = d->formats.constBegin(); it != d->formats.constEnd() && target < 0; ++it)
            if (it.value() == wanted)
                target = it.key();
        if (target < 0)
            target = builtinFormats().key(wanted, -1);
        // A built-in number that the workbook has redefined with another code is rejected, since
        // pointing the XF there would show the stored code instead.
        if (target >= 0 && d->formats.contains(target) && d->formats.value(target) != wanted)
            target = -1;
        // Only stored numbers of 164 and up are rewritten. Because `formats` is updated, a later
        // XF sharing this number passes the new code to `change`.
        if (target < 0 && stored && ifmt >= 164) {
            // A custom format: its code is rewritten, for every cell format that uses it.
            Rec& rec = d->globals[d->formatRecords.value(ifmt)];
            // FORMAT data is the 16-bit format number followed by the string; the whole record
            // body is replaced.
            QByteArray data;
            add16(data, quint32(ifmt));
            data += unicodeString(wanted);
            rec.data = data;
            d->formats.insert(ifmt, wanted);
            target = ifmt;
        }
        if (target < 0)
            continue;
        if (target != ifmt) {
            // The XF's format number sits at data offset 2, the same field that parseGlobals read
            // into xfFormat.
            put16(d->globals[d->xfRecords[k]].data, 2, quint32(target));
            d->xfFormat[k] = quint16(target);
        }
        // Counted both when the XF was repointed and when its own custom format was rewritten.
        d->modified = true;
        ++changed;
    }
    return changed;
}

// Each record that is absent or too short leaves its fields at PageSetup's defaults.
PageSetup Workbook::pageSetup(int sheet) const
{
    PageSetup p;
    if (!d->open || sheet < 0 || sheet >= int(d->sheets.size()))
        return p;
    const Sheet& s = d->sheets[sheet];
    if (const Rec* r = findRecord(s, kSetup); r && r->data.size() >= 12) {
        const QByteArray& b = r->data;
        const quint16 grbit = u16(b, 10);
        if (!(grbit & kSetupNoPrinterData)) {
            p.paperSize = u16(b, 0);
            p.scale = u16(b, 2);
            p.landscape = !(grbit & kSetupPortrait);
        }
        // First page is stored unsigned but read signed, so 0xFFFF comes back as -1. setPageSetup
        // writes it back the same way.
        p.firstPage = qint16(u16(b, 4));
        p.fitWidth = u16(b, 6);
        p.fitHeight = u16(b, 8);
        p.ownPageNumbers = grbit & kSetupUsePage;
    }
    if (const Rec* r = findRecord(s, kWsBool); r && r->data.size() >= 2)
        p.fitToPages = u16(r->data, 0) & kWsBoolFitToPage;
    if (const Rec* r = findRecord(s, kLeftMargin); r && r->data.size() >= 8)
        p.leftMargin = f64(r->data, 0);
    if (const Rec* r = findRecord(s, kRightMargin); r && r->data.size() >= 8)
        p.rightMargin = f64(r->data, 0);
    // An empty FOOTER record gives an empty footer. This matches setPageSetup, which writes an
    // empty record for an empty footer.
    if (const Rec* r = findRecord(s, kFooter); r && !r->data.isEmpty())
        p.footer = readUnicodeString(r->data, 0);
    return p;
}

// Writes SETUP, WSBOOL, both margins and FOOTER, creating each missing one at its kPageOrder
// position. The footer length is checked before anything changes, so a failure leaves the sheet
// untouched.
bool Workbook::setPageSetup(int sheet, const PageSetup& p)
{
    Sheet* s = d->worksheet(sheet);
    if (!s)
        return false;
    if (p.footer.size() > 255)
        return d->fail(QStringLiteral("a footer holds at most 255 characters"));
    {
        // This template is used only when the sheet has no SETUP: 34 zero bytes with 300 at
        // offsets 12 and 14, 0.3 as doubles at 16 and 24, and 1 at 32.
        QByteArray blank(34, '\0');
        put16(blank, 12, 300);  // printer resolutions
        put16(blank, 14, 300);
        std::memcpy(blank.data() + 16, f64Bytes(0.3).constData(), 8);
        std::memcpy(blank.data() + 24, f64Bytes(0.3).constData(), 8);
        put16(blank, 32, 1);
        Rec& setup = recordFor(*s, kSetup, blank);
        // A shorter existing SETUP is padded with zeros, so the writes up to offset 11 stay inside
        // it and the record reaches 34 bytes.
        if (setup.data.size() < 34)
            setup.data.append(QByteArray(34 - setup.data.size(), '\0'));
        QByteArray& b = setup.data;
        put16(b, 0, quint32(p.paperSize));
        put16(b, 2, quint32(p.scale));
        put16(b, 4, quint32(quint16(qint16(p.firstPage))));
        put16(b, 6, quint32(p.fitWidth));
        put16(b, 8, quint32(p.fitHeight));
        // Only the three bits this file owns are cleared and set again; all other bits of the
        // existing field are kept. The no-printer-data bit is always cleared, so pageSetup then
        // reads back the paper size, scale and orientation written here.
        quint16 grbit = u16(b, 10) & ~(kSetupPortrait | kSetupNoPrinterData | kSetupUsePage);
        if (!p.landscape)
            grbit |= kSetupPortrait;
        if (p.ownPageNumbers)
            grbit |= kSetupUsePage;
        put16(b, 10, grbit);
    }
    {
        QByteArray initial;
        add16(initial, 0x04C1);  // the usual outline and grid flags
        Rec& ws = recordFor(*s, kWsBool, initial);
        // An existing WSBOOL shorter than 2 bytes is replaced by the initial flags before the fit
        // bit is changed.
        if (ws.data.size() < 2)
            ws.data = initial;
        const quint16 flags = u16(ws.data, 0);
        put16(ws.data, 0, p.fitToPages ? flags | kWsBoolFitToPage : flags & ~kWsBoolFitToPage);
    }
    // The margins and footer are replaced whole, so recordFor's empty initial data never survives.
    recordFor(*s, kLeftMargin, {}).data = f64Bytes(p.leftMargin);
    recordFor(*s, kRightMargin, {}).data = f64Bytes(p.rightMargin);
    recordFor(*s, kFooter, {}).data = p.footer.isEmpty() ? QByteArray() : unicodeString(p.footer);
    d->modified = true;
    return true;
}

}  // namespace tolvan::xls
