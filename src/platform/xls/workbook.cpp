#include "platform/xls/workbook.h"

#include "platform/files/output_file.h"
#include "platform/text/numbers.h"
#include "platform/xls/biff.h"
#include "platform/xls/container.h"
#include "platform/xls/formula.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <set>

namespace tolvan::xls {

using namespace biff;

namespace {

// A record as read: id, data (without the 4-byte header) and where it started, for errors.
struct Rec {
    quint16 id = 0;
    QByteArray data;
    qint64 offset = -1;
    bool sstSlot = false;  // marks where the rebuilt SST and EXTSST go
};

struct SstEntry {
    QString text;
    QByteArray runs;      // 4 bytes per formatting run
    QByteArray phonetic;  // extended (phonetic) data, byte-exact
};

struct Formula {
    QByteArray result = QByteArray(8, '\0');  // cached value
    quint16 grbit = 0;
    quint32 chn = 0;
    QByteArray tokens;           // parsed expression
    QByteArray extra;            // data of array constants, after the expression
    std::vector<Rec> tail;       // ARRAY, TABLE, STRING and their CONTINUE records
};

struct Cell {
    enum Kind : quint8 { Blank, Number, Text, Bool, Error, Formula };
    Kind kind = Blank;
    quint8 code = 0;  // Bool value or error code
    quint16 xf = 15;
    double number = 0;
    int sst = -1;
    std::shared_ptr<xls::Formula> f;
};

constexpr int kUnbounded = INT_MAX;

struct Row {
    bool hasRecord = false;
    QByteArray rec;  // ROW data; its row and column bounds are rewritten on save
    std::map<int, Cell> cells;
    // Largest row and column referenced by this row's formulas (-1: none, kUnbounded: not
    // known), so edits skip rows they cannot touch.
    int maxRefRow = -1;
    int maxRefCol = -1;
};

struct ColEntry {
    bool set = false;
    quint16 width = 0;
    quint16 xf = 15;
    quint16 flags = 0;
};

struct Area {
    int r1, r2, c1, c2;
};

enum class Slot { Raw, Index, ColInfo, Dimensions, Cells, Merged };

struct Item {
    Slot slot = Slot::Raw;
    Rec rec;
};

struct Sheet {
    QString name;
    int boundRecord = -1;  // index of its BOUNDSHEET in the globals
    bool modelled = false; // a worksheet whose cells we model (charts etc. stay raw)
    std::vector<Item> items;
    std::map<int, Row> rows;
    std::array<ColEntry, 256> cols;
    std::vector<Area> merges;
    int defColWidth = 8;
    int standardWidth = -1;
    int defaultRowHeight = 255;
    // Rows whose formulas reach below themselves (or cannot be bounded): the only rows above
    // a row edit whose formulas can change, so inserting near the end stays cheap.
    std::set<int> forward;
};

QString hex4(int v)
{
    return QStringLiteral("0x%1").arg(v, 4, 16, QLatin1Char('0'));
}

// Reader over a record and its CONTINUE records, as the SST stores strings across them.
class Segments {
public:
    explicit Segments(std::vector<const Rec*> recs) : m_recs(std::move(recs)) {}
    bool atEnd()
    {
        while (m_seg < m_recs.size() && m_pos >= m_recs[m_seg]->data.size()) {
            ++m_seg;
            m_pos = 0;
        }
        return m_seg >= m_recs.size();
    }
    qint64 offset() const
    {
        return m_seg < m_recs.size() ? m_recs[m_seg]->offset + 4 + m_pos : -1;
    }
    bool bytes(int n, QByteArray* out)
    {
        out->clear();
        while (n > 0) {
            if (atEnd())
                return false;
            const QByteArray& d = m_recs[m_seg]->data;
            const int take = std::min<int>(n, d.size() - m_pos);
            out->append(d.constData() + m_pos, take);
            m_pos += take;
            n -= take;
        }
        return true;
    }
    // Characters resume after a record break with a fresh 8-bit/16-bit flag byte.
    bool chars(int cch, bool wide, QString* out)
    {
        out->clear();
        out->reserve(cch);
        while (cch > 0) {
            if (m_pos >= segSize()) {
                if (!nextSeg() || segSize() == 0)
                    return false;
                wide = quint8(m_recs[m_seg]->data[m_pos++]) & 1;
            }
            const QByteArray& d = m_recs[m_seg]->data;
            const int width = wide ? 2 : 1;
            const int avail = (d.size() - m_pos) / width;
            if (avail == 0)
                return false;
            const int take = std::min(cch, avail);
            for (int i = 0; i < take; ++i) {
                out->append(wide ? QChar(u16(d, m_pos + 2 * i)) : QChar(quint8(d[m_pos + i])));
            }
            m_pos += take * width;
            cch -= take;
        }
        return true;
    }

private:
    int segSize() const { return m_seg < m_recs.size() ? int(m_recs[m_seg]->data.size()) : 0; }
    bool nextSeg()
    {
        if (m_seg + 1 >= m_recs.size())
            return false;
        ++m_seg;
        m_pos = 0;
        return true;
    }
    std::vector<const Rec*> m_recs;
    size_t m_seg = 0;
    int m_pos = 0;
};

// Writes records into the stream being built and splits long ones into CONTINUE records.
class Writer {
public:
    QByteArray out;
    qint64 pos() const { return out.size(); }
    void record(quint16 id, const QByteArray& data)
    {
        int at = 0;
        bool first = true;
        do {
            const int n = std::min<int>(data.size() - at, kMaxRecordData);
            add16(out, first ? id : quint16(kContinue));
            add16(out, n);
            out.append(data.constData() + at, n);
            at += n;
            first = false;
        } while (at < data.size());
    }
    void raw(const Rec& r)
    {
        add16(out, r.id);
        add16(out, r.data.size());
        out.append(r.data);
    }
};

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
            ++i;
        } else if (c == QLatin1Char('[')) {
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

double decodeRk(quint32 rk)
{
    double v;
    if (rk & 2) {
        v = double(qint32(rk) >> 2);
    } else {
        quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100.0 : v;
}

// The RK form of a value when it is exact, for smaller files.
bool encodeRk(double v, quint32* rk)
{
    if (std::isfinite(v) && v == std::floor(v) && v >= -536870912.0 && v <= 536870911.0) {
        *rk = (quint32(qint32(v)) << 2) | 2;
        return true;
    }
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    if ((bits & 0xFFFFFFFFull) == 0) {
        *rk = quint32(bits >> 32) & 0xFFFFFFFCu;
        return true;
    }
    return false;
}

// Cell-block rule for merged areas and array ranges: an area starting at or below the
// insertion point moves down, one spanning it grows.
bool moveBlock(const AxisEdit& e, int* a, int* b)
{
    if (e.insert) {
        if (*a >= e.at) {
            if (*a + e.count > e.limit())
                return false;
            *a += e.count;
            *b = std::min(*b + e.count, e.limit());
        } else if (*b >= e.at) {
            *b = std::min(*b + e.count, e.limit());
        }
        return true;
    }
    int na = *a, nb = *b;
    if (na == 0 && nb == e.limit())
        return true;
    if (!e.moveRange(&na, &nb))
        return false;
    *a = na;
    *b = nb;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------

struct Workbook::Impl {
    QString fileName;
    QString error;
    bool open = false;
    bool modified = false;
    Container container;
    int streamEntry = -1;
    std::vector<Rec> globals;
    int window1 = -1;
    bool hadSst = false;
    bool date1904 = false;
    std::vector<SstEntry> sst;
    QHash<QString, int> plainSst;
    bool sstIndexed = false;
    std::vector<quint16> xfFormat;
    QHash<int, QString> formats;
    SheetOfIxti ixtiSheet;
    std::vector<int> nameRecords;  // globals index of each NAME, in order
    std::vector<Sheet> sheets;
    int active = 0;
    QStringList warnings;

    bool fail(const QString& message)
    {
        error = fileName.isEmpty() ? message : fileName + QStringLiteral(": ") + message;
        return false;
    }

    bool load(const QByteArray& bytes);
    bool readRecords(const QByteArray& stream, qint64 start, std::vector<Rec>* out, bool globals);
    bool parseGlobals(const std::vector<Rec>& recs);
    bool parseSst(const std::vector<const Rec*>& segs);
    bool parseSheet(Sheet& sheet, const std::vector<Rec>& recs);
    bool addCell(Sheet& sheet, int row, int col, Cell cell, qint64 offset);

    QByteArray buildStream();
    void writeSst(Writer& w, const std::vector<int>& order, int total);
    void writeSheet(Writer& w, Sheet& sheet, const std::vector<int>& remap);

    Sheet* worksheet(int index);
    Cell* cellForWrite(int sheet, int row, int col);
    int sstFor(const QString& text);
    CellValue valueOf(const Cell& c) const;
    QString formulaText(const Formula& f) const;
    bool xfIsDate(int xf) const;

    void applyEdit(const AxisEdit& e);
    void copyRows(int sheetIndex, const AxisEdit& e, int first, int last, int copies,
                  const std::vector<Area>& blockMerges);
    void copyColumns(int sheetIndex, const AxisEdit& e, int first, int last, int copies,
                     const std::vector<Area>& blockMerges,
                     const std::array<ColEntry, 256>& colsBefore);
    void noteUnknown(const Sheet& s, int row, int col);
    // A copy of `c` moved dRow rows and dCol columns, to be placed at (row, col): relative
    // references in a formula move with it; a piece of an array formula keeps its value.
    Cell copiedCell(Sheet& s, const Cell& c, int dRow, int dCol, int row, int col);
    void indexRow(Sheet& s, int rowNo, Row& r);
    void editFormulas(Sheet& owner, bool here, int rowNo, Row& row, const AxisEdit& e);
};

// --- reading ---------------------------------------------------------------------------

bool Workbook::Impl::readRecords(const QByteArray& stream, qint64 start, std::vector<Rec>* out,
                                 bool isGlobals)
{
    qint64 pos = start;
    int depth = 0;
    const qint64 size = stream.size();
    while (true) {
        if (pos + 4 > size)
            return fail(QStringLiteral("Workbook stream offset %1: truncated, no end of %2")
                            .arg(pos)
                            .arg(isGlobals ? QStringLiteral("workbook globals")
                                           : QStringLiteral("sheet")));
        Rec r;
        r.offset = pos;
        r.id = u16(stream.constData() + pos);
        const int len = u16(stream.constData() + pos + 2);
        if (pos + 4 + len > size)
            return fail(QStringLiteral("Workbook stream offset %1: record %2 of %3 bytes runs "
                                       "past the end of the stream")
                            .arg(pos)
                            .arg(hex4(r.id))
                            .arg(len));
        r.data = stream.mid(pos + 4, len);
        pos += 4 + len;
        if (out->empty() && r.id != kBof)
            return fail(QStringLiteral("Workbook stream offset %1: a section does not begin "
                                       "with BOF")
                            .arg(r.offset));
        if (r.id == kBof)
            ++depth;
        else if (r.id == kEof)
            --depth;
        out->push_back(std::move(r));
        if (depth == 0)
            return true;
        if (out->size() > 20'000'000)
            return fail(QStringLiteral("Workbook stream: too many records"));
    }
}

bool Workbook::Impl::load(const QByteArray& bytes)
{
    if (!readContainer(bytes, &container, &error)) {
        fail(error);
        return false;
    }
    // Prefer "Workbook" in any case; a "Book" stream alone is an older format we refuse.
    bool hasBook = false;
    for (size_t i = 0; i < container.entries.size(); ++i) {
        const ContainerEntry& e = container.entries[i];
        if (e.storage)
            continue;
        if (e.name.compare("Workbook", Qt::CaseInsensitive) == 0) {
            if (streamEntry < 0 || e.name == "Workbook")
                streamEntry = int(i);
        } else if (e.name.compare("Book", Qt::CaseInsensitive) == 0) {
            hasBook = true;
        }
    }
    if (streamEntry < 0)
        return fail(hasBook ? QStringLiteral("an Excel 5/95 workbook; only Excel 97 and later "
                                             "(BIFF8) workbooks can be read")
                            : QStringLiteral("no Workbook stream: not an Excel workbook"));
    const QByteArray& stream = container.entries[streamEntry].data;
    std::vector<Rec> globalRecs;
    if (!readRecords(stream, 0, &globalRecs, true))
        return false;
    const Rec& bof = globalRecs.front();
    if (bof.data.size() < 4 || u16(bof.data, 0) != 0x0600 || u16(bof.data, 2) != 0x0005)
        return fail(QStringLiteral("not a BIFF8 workbook (Excel 97 or later)"));
    if (!parseGlobals(globalRecs))
        return false;
    for (Sheet& sheet : sheets) {
        const Rec& bound = globals[sheet.boundRecord];
        const qint64 at = u32(bound.data, 0);
        if (at + 4 > stream.size() || u16(stream.constData() + at) != kBof)
            return fail(QStringLiteral("sheet \"%1\": its position %2 in the Workbook stream "
                                       "holds no sheet")
                            .arg(sheet.name)
                            .arg(at));
        std::vector<Rec> recs;
        if (!readRecords(stream, at, &recs, false))
            return false;
        if (!parseSheet(sheet, recs))
            return false;
    }
    open = true;
    return true;
}

bool Workbook::Impl::parseGlobals(const std::vector<Rec>& recs)
{
    std::vector<int> supbookInternal;  // per SUPBOOK: 1 when it is this workbook
    std::vector<std::array<int, 3>> xti;
    bool haveSst = false;
    for (size_t i = 0; i < recs.size(); ++i) {
        const Rec& r = recs[i];
        const QByteArray& d = r.data;
        auto tooShort = [&](int n) {
            if (d.size() >= n)
                return false;
            fail(QStringLiteral("Workbook stream offset %1: record %2 is too short")
                     .arg(r.offset)
                     .arg(hex4(r.id)));
            return true;
        };
        switch (r.id) {
        case kFilePass:
            return fail(QStringLiteral("the workbook is password-protected (encrypted)"));
        case kSst: {
            if (haveSst)
                return fail(QStringLiteral("Workbook stream offset %1: a second shared string "
                                           "table")
                                .arg(r.offset));
            haveSst = true;
            hadSst = true;
            std::vector<const Rec*> segs{&r};
            while (i + 1 < recs.size() && recs[i + 1].id == kContinue)
                segs.push_back(&recs[++i]);
            if (!parseSst(segs))
                return false;
            Rec slot;
            slot.sstSlot = true;
            globals.push_back(slot);
            continue;
        }
        case kExtSst:
            while (i + 1 < recs.size() && recs[i + 1].id == kContinue)
                ++i;
            continue;  // rebuilt after the SST
        case kBoundSheet: {
            if (tooShort(8))
                return false;
            Sheet s;
            const int cch = quint8(d[6]);
            const bool wide = quint8(d[7]) & 1;
            if (d.size() < 8 + cch * (wide ? 2 : 1))
                return fail(QStringLiteral("Workbook stream offset %1: sheet name runs past "
                                           "its record")
                                .arg(r.offset));
            for (int k = 0; k < cch; ++k)
                s.name += wide ? QChar(u16(d, 8 + 2 * k)) : QChar(quint8(d[8 + k]));
            s.boundRecord = int(globals.size());
            sheets.push_back(std::move(s));
            break;
        }
        case kWindow1:
            if (d.size() >= 16) {
                window1 = int(globals.size());
                active = u16(d, 10);
            }
            break;
        case kDateMode:
            if (d.size() >= 2)
                date1904 = u16(d, 0) == 1;
            break;
        case kXf:
            if (d.size() >= 4)
                xfFormat.push_back(u16(d, 2));
            break;
        case kFormat:
            if (d.size() >= 5) {
                const int cch = u16(d, 2);
                const bool wide = quint8(d[4]) & 1;
                QString code;
                for (int k = 0; k < cch && 5 + (k + 1) * (wide ? 2 : 1) <= d.size(); ++k)
                    code += wide ? QChar(u16(d, 5 + 2 * k)) : QChar(quint8(d[5 + k]));
                formats.insert(u16(d, 0), code);
            }
            break;
        case kSupBook:
            supbookInternal.push_back(d.size() >= 4 && u16(d, 2) == 0x0401 ? 1 : 0);
            break;
        case kExternSheet: {
            if (tooShort(2))
                return false;
            const int n = u16(d, 0);
            for (int k = 0; k < n && 2 + 6 * (k + 1) <= d.size(); ++k)
                xti.push_back({u16(d, 2 + 6 * k), u16(d, 4 + 6 * k), u16(d, 6 + 6 * k)});
            break;
        }
        case kName:
            nameRecords.push_back(int(globals.size()));
            break;
        case kEof:
            if (!haveSst && i + 1 == recs.size()) {  // the globals' own end, not a nested one
                Rec slot;
                slot.sstSlot = true;
                globals.push_back(slot);
            }
            break;
        default:
            break;
        }
        globals.push_back(r);
    }
    for (const auto& x : xti) {
        const bool internal = x[0] < int(supbookInternal.size()) && supbookInternal[x[0]];
        ixtiSheet.push_back(internal && x[1] == x[2] && x[1] < int(sheets.size()) ? x[1] : -1);
    }
    if (active < 0 || active >= int(sheets.size()))
        active = 0;
    return true;
}

bool Workbook::Impl::parseSst(const std::vector<const Rec*>& segs)
{
    Segments in(segs);
    QByteArray head;
    if (!in.bytes(8, &head))
        return fail(QStringLiteral("Workbook stream offset %1: shared string table is too short")
                        .arg(segs.front()->offset));
    // Read to the end of the data rather than trust the counts.
    while (!in.atEnd()) {
        const qint64 at = in.offset();
        auto damaged = [&] {
            return fail(QStringLiteral("Workbook stream offset %1: shared string %2 is damaged")
                            .arg(at)
                            .arg(sst.size()));
        };
        QByteArray h;
        if (!in.bytes(3, &h))
            return damaged();
        const int cch = u16(h, 0);
        const quint8 flags = quint8(h[2]);
        int runs = 0;
        qint64 ext = 0;
        if (flags & 0x08) {
            if (!in.bytes(2, &h))
                return damaged();
            runs = u16(h, 0);
        }
        if (flags & 0x04) {
            if (!in.bytes(4, &h))
                return damaged();
            ext = u32(h, 0);
            if (ext > 1 << 24)
                return damaged();
        }
        SstEntry e;
        if (!in.chars(cch, flags & 1, &e.text))
            return damaged();
        if (runs && !in.bytes(4 * runs, &e.runs))
            return damaged();
        if (ext && !in.bytes(int(ext), &e.phonetic))
            return damaged();
        sst.push_back(std::move(e));
    }
    return true;
}

bool Workbook::Impl::addCell(Sheet& sheet, int row, int col, Cell cell, qint64 offset)
{
    if (col < 0 || col > 255)
        return fail(QStringLiteral("Workbook stream offset %1: cell column %2 is past the last "
                                   "column")
                        .arg(offset)
                        .arg(col));
    sheet.rows[row].cells[col] = std::move(cell);
    return true;
}

bool Workbook::Impl::parseSheet(Sheet& sheet, const std::vector<Rec>& recs)
{
    const Rec& bof = recs.front();
    sheet.modelled = bof.data.size() >= 4 && u16(bof.data, 0) == 0x0600
                     && u16(bof.data, 2) == 0x0010;
    if (!sheet.modelled) {
        for (const Rec& r : recs)
            sheet.items.push_back({Slot::Raw, r});
        return true;
    }
    bool haveIndex = false, haveCols = false, haveDims = false, haveCells = false,
         haveMerged = false, haveWindow = false;
    struct Shared {
        Area range;
        QByteArray tokens, extra;
    };
    std::vector<Shared> shared;
    std::vector<std::pair<int, int>> pointerCells;  // formulas beginning with PtgExp
    Formula* lastFormula = nullptr;
    int depth = 0;
    auto addSlot = [&](Slot s, bool& flag) {
        if (!flag)
            sheet.items.push_back({s, Rec()});
        flag = true;
    };
    for (size_t i = 0; i < recs.size(); ++i) {
        Rec r = recs[i];
        if (i > 0 && r.id == kBof)
            ++depth;
        if (depth > 0) {  // an embedded chart: carried through as it is
            if (r.id == kEof)
                --depth;
            sheet.items.push_back({Slot::Raw, r});
            continue;
        }
        const QByteArray& d = r.data;
        auto damaged = [&](const char* what) {
            return fail(QStringLiteral("sheet \"%1\", Workbook stream offset %2: %3 record is "
                                       "damaged")
                            .arg(sheet.name)
                            .arg(r.offset)
                            .arg(QLatin1String(what)));
        };
        const bool cellRecord = r.id == kRow || r.id == kBlank || r.id == kMulBlank
                                || r.id == kNumber || r.id == kRk || r.id == kMulRk
                                || r.id == kLabelSst || r.id == kLabel || r.id == kRString
                                || r.id == kBoolErr || r.id == kFormula || r.id == kShrFmla
                                || r.id == kArray || r.id == kTable || r.id == kString
                                || r.id == kDbCell;
        if (cellRecord) {
            if (!haveDims)
                addSlot(Slot::Dimensions, haveDims);
            addSlot(Slot::Cells, haveCells);
        }
        // ARRAY, TABLE, STRING (and CONTINUE) records belong to the formula before them.
        if (r.id != kContinue && r.id != kString && r.id != kArray && r.id != kTable
            && r.id != kShrFmla && r.id != kFormula)
            lastFormula = nullptr;
        if (r.id == kFormula || r.id == kShrFmla || r.id == kArray) {
            // Long expressions continue in CONTINUE records.
            while (i + 1 < recs.size() && recs[i + 1].id == kContinue)
                r.data += recs[++i].data;
        }
        switch (r.id) {
        case kIndex:
            addSlot(Slot::Index, haveIndex);
            break;
        case kDbCell:
            break;
        case kDimensions:
            if (!haveCols && haveIndex)
                addSlot(Slot::ColInfo, haveCols);
            addSlot(Slot::Dimensions, haveDims);
            break;
        case kDefColWidth:
            if (d.size() >= 2)
                sheet.defColWidth = u16(d, 0);
            sheet.items.push_back({Slot::Raw, r});
            break;
        case kStandardWidth:
            if (d.size() >= 2)
                sheet.standardWidth = u16(d, 0);
            sheet.items.push_back({Slot::Raw, r});
            break;
        case kDefaultRowHeight:
            if (d.size() >= 4)
                sheet.defaultRowHeight = u16(d, 2);
            sheet.items.push_back({Slot::Raw, r});
            break;
        case kColInfo: {
            if (d.size() < 10)
                return damaged("COLINFO");
            addSlot(Slot::ColInfo, haveCols);
            const int first = u16(d, 0);
            const int last = std::min<int>(u16(d, 2), 255);
            for (int c = first; c <= last; ++c)
                sheet.cols[c] = {true, u16(d, 4), u16(d, 6), u16(d, 8)};
            break;
        }
        case kRow: {
            if (d.size() < 16)
                return damaged("ROW");
            Row& row = sheet.rows[u16(d, 0)];
            row.hasRecord = true;
            row.rec = d.left(16);
            break;
        }
        case kBlank:
        case kNumber:
        case kRk:
        case kLabelSst:
        case kBoolErr: {
            const int need = r.id == kBlank ? 6 : r.id == kNumber ? 14 : r.id == kBoolErr ? 8 : 10;
            if (d.size() < need)
                return damaged("cell");
            Cell c;
            c.xf = u16(d, 4);
            if (r.id == kNumber) {
                c.kind = Cell::Number;
                c.number = f64(d, 6);
            } else if (r.id == kRk) {
                c.kind = Cell::Number;
                c.number = decodeRk(u32(d, 6));
            } else if (r.id == kLabelSst) {
                c.kind = Cell::Text;
                c.sst = int(u32(d, 6));
                if (c.sst < 0 || c.sst >= int(sst.size()))
                    return fail(QStringLiteral("sheet \"%1\", Workbook stream offset %2: text "
                                               "cell refers to shared string %3 of %4")
                                    .arg(sheet.name)
                                    .arg(r.offset)
                                    .arg(u32(d, 6))
                                    .arg(sst.size()));
            } else if (r.id == kBoolErr) {
                c.kind = d[7] ? Cell::Error : Cell::Bool;
                c.code = quint8(d[6]);
            }
            if (!addCell(sheet, u16(d, 0), u16(d, 2), c, r.offset))
                return false;
            break;
        }
        case kMulBlank:
        case kMulRk: {
            const int each = r.id == kMulRk ? 6 : 2;
            if (d.size() < 6 + each || (d.size() - 6) % each != 0)
                return damaged(r.id == kMulRk ? "MULRK" : "MULBLANK");
            const int row = u16(d, 0);
            const int first = u16(d, 2);
            const int n = (d.size() - 6) / each;
            for (int k = 0; k < n; ++k) {
                Cell c;
                c.xf = u16(d, 4 + each * k);
                if (r.id == kMulRk) {
                    c.kind = Cell::Number;
                    c.number = decodeRk(u32(d, 6 + each * k));
                }
                if (!addCell(sheet, row, first + k, c, r.offset))
                    return false;
            }
            break;
        }
        case kLabel:
        case kRString: {
            if (d.size() < 9)
                return damaged("text cell");
            const int cch = u16(d, 6);
            const bool wide = quint8(d[8]) & 1;
            const int end = 9 + cch * (wide ? 2 : 1);
            if (d.size() < end)
                return damaged("text cell");
            SstEntry e;
            for (int k = 0; k < cch; ++k)
                e.text += wide ? QChar(u16(d, 9 + 2 * k)) : QChar(quint8(d[9 + k]));
            if (r.id == kRString && d.size() >= end + 2) {
                const int runs = u16(d, end);
                if (d.size() < end + 2 + 4 * runs)
                    return damaged("RSTRING");
                e.runs = d.mid(end + 2, 4 * runs);
            }
            Cell c;
            c.kind = Cell::Text;
            c.xf = u16(d, 4);
            c.sst = int(sst.size());
            sst.push_back(std::move(e));
            if (!addCell(sheet, u16(d, 0), u16(d, 2), c, r.offset))
                return false;
            break;
        }
        case kFormula: {
            if (d.size() < 22)
                return damaged("FORMULA");
            const int cce = u16(d, 20);
            if (d.size() < 22 + cce)
                return damaged("FORMULA");
            const int row = u16(d, 0), col = u16(d, 2);
            Cell c;
            c.kind = Cell::Formula;
            c.xf = u16(d, 4);
            auto f = std::make_shared<Formula>();
            f->result = d.mid(6, 8);
            f->grbit = u16(d, 14);
            f->chn = u32(d, 16);
            f->tokens = d.mid(22, cce);
            f->extra = d.mid(22 + cce);
            c.f = f;
            if (startsWithPointer(f->tokens, cce))
                pointerCells.push_back({row, col});
            if (!addCell(sheet, row, col, c, r.offset))
                return false;
            lastFormula = f.get();
            break;
        }
        case kShrFmla: {
            if (d.size() < 10 || d.size() < 10 + u16(d, 8))
                return damaged("SHRFMLA");
            const int cce = u16(d, 8);
            shared.push_back({{u16(d, 0), u16(d, 2), quint8(d[4]), quint8(d[5])},
                              d.mid(10, cce),
                              d.mid(10 + cce)});
            break;
        }
        case kArray:
        case kTable:
        case kString:
            if (lastFormula)
                lastFormula->tail.push_back(r);
            // A stray one belongs to no formula and is dropped.
            break;
        case kContinue:
            if (lastFormula && !lastFormula->tail.empty())
                lastFormula->tail.push_back(r);
            else
                sheet.items.push_back({Slot::Raw, r});
            break;
        case kMergedCells: {
            if (d.size() < 2 || d.size() < 2 + 8 * u16(d, 0))
                return damaged("MERGEDCELLS");
            addSlot(Slot::Merged, haveMerged);
            for (int k = 0; k < u16(d, 0); ++k) {
                const int o = 2 + 8 * k;
                Area a{u16(d, o), u16(d, o + 2), u16(d, o + 4), u16(d, o + 6)};
                if (a.r1 <= a.r2 && a.c1 <= a.c2 && a.c2 <= 255)
                    sheet.merges.push_back(a);
            }
            break;
        }
        case kEof:
            if (!haveDims)
                addSlot(Slot::Dimensions, haveDims);
            if (!haveCells)
                addSlot(Slot::Cells, haveCells);
            if (!haveWindow) {
                // Every sheet needs its window settings; Excel fails to print without them.
                Rec window;
                window.id = kWindow2;
                add16(window.data, 0x06B6 & ~0x0600);
                add16(window.data, 0);
                add16(window.data, 0);
                add16(window.data, 0x40);
                window.data.append(QByteArray(10, '\0'));
                sheet.items.push_back({Slot::Raw, window});
            }
            sheet.items.push_back({Slot::Raw, r});
            break;
        case kWindow2:
            haveWindow = true;
            if (!haveCells) {
                if (!haveDims)
                    addSlot(Slot::Dimensions, haveDims);
                addSlot(Slot::Cells, haveCells);
            }
            sheet.items.push_back({Slot::Raw, r});
            break;
        default:
            sheet.items.push_back({Slot::Raw, r});
            break;
        }
        if (i == 0) {
            // INDEX and column widths belong near the top even when the file had none.
            addSlot(Slot::Index, haveIndex);
        }
    }
    if (!haveCols) {
        // Column widths go just before DIMENSIONS.
        for (size_t k = 0; k < sheet.items.size(); ++k)
            if (sheet.items[k].slot == Slot::Dimensions) {
                sheet.items.insert(sheet.items.begin() + k, Item{Slot::ColInfo, Rec()});
                break;
            }
    }
    // Shared formulas become plain ones, so edits never shift a shared group.
    for (auto [row, col] : pointerCells) {
        Cell& c = sheet.rows[row].cells[col];
        const int anchorRow = u16(c.f->tokens, 1), anchorCol = u16(c.f->tokens, 3);
        if (c.f->tokens[0] != 0x01)
            continue;
        const Shared* found = nullptr;
        for (const Shared& s : shared)
            if (s.range.r1 == anchorRow && s.range.c1 == anchorCol)
                found = &s;
        if (!found)
            for (const Shared& s : shared)
                if (row >= s.range.r1 && row <= s.range.r2 && col >= s.range.c1
                    && col <= s.range.c2)
                    found = &s;
        if (!found)
            continue;  // an array formula member: stays as it is
        c.f->tokens = found->tokens;
        c.f->extra = found->extra;
        c.f->grbit &= ~0x0008;
        if (rebaseShared(c.f->tokens, c.f->tokens.size(), row, col) == TokenResult::Unknown)
            noteUnknown(sheet, row, col);
    }
    for (auto& [rowNo, row] : sheet.rows)
        indexRow(sheet, rowNo, row);
    return true;
}

void Workbook::Impl::noteUnknown(const Sheet& s, int row, int col)
{
    const QString line = s.name + QLatin1Char('!') + cellName(row, col)
                         + QStringLiteral(": formula with tokens this engine does not know; "
                                          "kept unchanged");
    if (!warnings.contains(line))
        warnings << line;
}

// --- writing ---------------------------------------------------------------------------

void Workbook::Impl::writeSst(Writer& w, const std::vector<int>& order, int total)
{
    // The EXTSST marks every dsst-th string: its absolute position and its offset within
    // the record that holds it.
    int dsst = 8;
    while ((int(order.size()) + dsst - 1) / dsst > 1027)
        dsst *= 2;
    QByteArray ext;
    add16(ext, dsst);

    QByteArray cur;
    add32(cur, total);
    add32(cur, quint32(order.size()));
    quint16 curId = kSst;
    auto flush = [&] {
        add16(w.out, curId);
        add16(w.out, cur.size());
        w.out.append(cur);
        cur.clear();
        curId = kContinue;
    };
    auto space = [&] { return kMaxRecordData - int(cur.size()); };
    for (size_t n = 0; n < order.size(); ++n) {
        const SstEntry& e = sst[order[n]];
        bool wide = false;
        for (QChar ch : e.text)
            if (ch.unicode() > 0xFF) {
                wide = true;
                break;
            }
        const int width = wide ? 2 : 1;
        QByteArray header;
        add16(header, e.text.size());
        add8(header, (wide ? 1 : 0) | (e.phonetic.isEmpty() ? 0 : 4) | (e.runs.isEmpty() ? 0 : 8));
        if (!e.runs.isEmpty())
            add16(header, e.runs.size() / 4);
        if (!e.phonetic.isEmpty())
            add32(header, e.phonetic.size());
        // The header and the first character never split.
        if (space() < header.size() + (e.text.isEmpty() ? 0 : width))
            flush();
        if (n % dsst == 0) {
            add32(ext, quint32(w.pos() + 4 + cur.size()));
            add16(ext, 4 + cur.size());
            add16(ext, 0);
        }
        cur.append(header);
        int i = 0;
        while (i < e.text.size()) {
            if (space() < width) {
                flush();
                add8(cur, wide ? 1 : 0);
            }
            const int take = std::min<int>(e.text.size() - i, space() / width);
            for (int k = 0; k < take; ++k) {
                const ushort u = e.text[i + k].unicode();
                if (wide)
                    add16(cur, u);
                else
                    add8(cur, u);
            }
            i += take;
        }
        for (int k = 0; k < e.runs.size(); k += 4) {
            if (space() < 4)
                flush();
            cur.append(e.runs.constData() + k, 4);
        }
        int k = 0;
        while (k < e.phonetic.size()) {
            if (space() == 0)
                flush();
            const int take = std::min<int>(e.phonetic.size() - k, space());
            cur.append(e.phonetic.constData() + k, take);
            k += take;
        }
    }
    flush();
    w.record(kExtSst, ext);
}

void Workbook::Impl::writeSheet(Writer& w, Sheet& sheet, const std::vector<int>& remap)
{
    if (!sheet.modelled) {
        for (const Item& it : sheet.items)
            w.raw(it.rec);
        return;
    }
    // Rows that get a ROW record: those with one or with cells.
    std::vector<std::pair<const int, Row>*> rows;
    rows.reserve(sheet.rows.size());
    int firstCol = 256, lastCol = -1;
    for (auto& entry : sheet.rows) {
        if (!entry.second.hasRecord && entry.second.cells.empty())
            continue;
        rows.push_back(&entry);
        if (!entry.second.cells.empty()) {
            firstCol = std::min(firstCol, entry.second.cells.begin()->first);
            lastCol = std::max(lastCol, entry.second.cells.rbegin()->first);
        }
    }
    const int blocks = int((rows.size() + 31) / 32);
    qint64 indexPos = -1, defColPos = 0;
    std::vector<qint64> dbcells;
    const int sheetIndex = int(&sheet - sheets.data());

    for (const Item& it : sheet.items) {
        switch (it.slot) {
        case Slot::Raw: {
            if (it.rec.id == kDefColWidth)
                defColPos = w.pos();
            if (it.rec.id == kWindow2 && it.rec.data.size() >= 2) {
                // Exactly one selected sheet, or Excel opens with grouped tabs.
                QByteArray d = it.rec.data;
                quint16 flags = u16(d, 0) & ~0x0600;
                if (sheetIndex == active)
                    flags |= 0x0600;
                put16(d, 0, flags);
                w.record(kWindow2, d);
            } else {
                w.raw(it.rec);
            }
            break;
        }
        case Slot::Index: {
            indexPos = w.pos();
            QByteArray d(16 + 4 * blocks, '\0');
            if (!rows.empty()) {
                put32(d, 4, rows.front()->first);
                put32(d, 8, rows.back()->first + 1);
            }
            w.record(kIndex, d);
            break;
        }
        case Slot::ColInfo: {
            int c = 0;
            while (c < 256) {
                if (!sheet.cols[c].set) {
                    ++c;
                    continue;
                }
                const ColEntry& e = sheet.cols[c];
                int last = c;
                while (last + 1 < 256 && sheet.cols[last + 1].set
                       && sheet.cols[last + 1].width == e.width
                       && sheet.cols[last + 1].xf == e.xf
                       && sheet.cols[last + 1].flags == e.flags)
                    ++last;
                QByteArray d;
                add16(d, c);
                add16(d, last);
                add16(d, e.width);
                add16(d, e.xf);
                add16(d, e.flags);
                add16(d, 0);
                w.record(kColInfo, d);
                c = last + 1;
            }
            break;
        }
        case Slot::Dimensions: {
            QByteArray d;
            const bool any = lastCol >= 0;
            int firstRow = 0, lastRow = -1;
            for (auto* r : rows)
                if (!r->second.cells.empty()) {
                    if (lastRow < 0)
                        firstRow = r->first;
                    lastRow = r->first;
                }
            add32(d, any ? firstRow : 0);
            add32(d, any ? lastRow + 1 : 0);
            add16(d, any ? firstCol : 0);
            add16(d, any ? lastCol + 1 : 0);
            add16(d, 0);
            w.record(kDimensions, d);
            break;
        }
        case Slot::Cells: {
            for (int b = 0; b < blocks; ++b) {
                const size_t from = size_t(b) * 32, to = std::min(rows.size(), from + 32);
                const qint64 firstRowPos = w.pos();
                for (size_t k = from; k < to; ++k) {
                    const int rowNo = rows[k]->first;
                    const Row& row = rows[k]->second;
                    QByteArray d = row.hasRecord ? row.rec : QByteArray(16, '\0');
                    if (!row.hasRecord) {
                        put16(d, 6, sheet.defaultRowHeight);
                        put32(d, 12, 0x0100);
                    }
                    put16(d, 0, rowNo);
                    put16(d, 2, row.cells.empty() ? 0 : row.cells.begin()->first);
                    put16(d, 4, row.cells.empty() ? 0 : row.cells.rbegin()->first + 1);
                    w.record(kRow, d);
                }
                std::vector<qint64> cellStarts;
                for (size_t k = from; k < to; ++k) {
                    cellStarts.push_back(w.pos());
                    const int rowNo = rows[k]->first;
                    for (const auto& [col, c] : rows[k]->second.cells) {
                        QByteArray d;
                        add16(d, rowNo);
                        add16(d, col);
                        add16(d, c.xf);
                        switch (c.kind) {
                        case Cell::Blank:
                            w.record(kBlank, d);
                            break;
                        case Cell::Number: {
                            quint32 rk;
                            if (encodeRk(c.number, &rk)) {
                                add32(d, rk);
                                w.record(kRk, d);
                            } else {
                                addF64(d, c.number);
                                w.record(kNumber, d);
                            }
                            break;
                        }
                        case Cell::Text:
                            add32(d, remap[c.sst]);
                            w.record(kLabelSst, d);
                            break;
                        case Cell::Bool:
                        case Cell::Error:
                            add8(d, c.code);
                            add8(d, c.kind == Cell::Error ? 1 : 0);
                            w.record(kBoolErr, d);
                            break;
                        case Cell::Formula: {
                            const Formula& f = *c.f;
                            d.append(f.result);
                            add16(d, f.grbit);
                            add32(d, f.chn);
                            add16(d, f.tokens.size());
                            d.append(f.tokens);
                            d.append(f.extra);
                            w.record(kFormula, d);
                            for (const Rec& t : f.tail)
                                w.raw(t);
                            break;
                        }
                        }
                    }
                }
                const qint64 dbPos = w.pos();
                dbcells.push_back(dbPos);
                QByteArray d;
                add32(d, quint32(dbPos - firstRowPos));
                qint64 prev = firstRowPos + 20;  // the second ROW record of the block
                for (qint64 s : cellStarts) {
                    add16(d, quint32(s - prev));
                    prev = s;
                }
                w.record(kDbCell, d);
            }
            break;
        }
        case Slot::Merged: {
            for (size_t k = 0; k < sheet.merges.size(); k += 1027) {
                const size_t n = std::min<size_t>(1027, sheet.merges.size() - k);
                QByteArray d;
                add16(d, n);
                for (size_t m = k; m < k + n; ++m) {
                    add16(d, sheet.merges[m].r1);
                    add16(d, sheet.merges[m].r2);
                    add16(d, sheet.merges[m].c1);
                    add16(d, sheet.merges[m].c2);
                }
                w.record(kMergedCells, d);
            }
            break;
        }
        }
    }
    if (indexPos >= 0) {
        put32(w.out, indexPos + 4 + 12, quint32(defColPos));
        for (size_t k = 0; k < dbcells.size(); ++k)
            put32(w.out, indexPos + 4 + 16 + 4 * k, quint32(dbcells[k]));
    }
}

QByteArray Workbook::Impl::buildStream()
{
    // Shared strings still in use, in the order the cells meet them.
    std::vector<int> remap(sst.size(), -1);
    std::vector<int> order;
    int total = 0;
    for (const Sheet& s : sheets)
        for (const auto& [r, row] : s.rows)
            for (const auto& [c, cell] : row.cells)
                if (cell.kind == Cell::Text) {
                    if (remap[cell.sst] < 0) {
                        remap[cell.sst] = int(order.size());
                        order.push_back(cell.sst);
                    }
                    ++total;
                }
    if (modified) {
        // Stale cached results: ask every reader to compute the formulas again.
        for (Sheet& s : sheets)
            for (auto& [r, row] : s.rows)
                for (auto& [c, cell] : row.cells)
                    if (cell.kind == Cell::Formula)
                        cell.f->grbit |= 0x0001;
    }
    Writer w;
    w.out.reserve(container.entries[streamEntry].data.size() + 1024);
    std::vector<qint64> boundPos(sheets.size(), -1);
    for (size_t i = 0; i < globals.size(); ++i) {
        const Rec& r = globals[i];
        if (r.sstSlot) {
            if (hadSst || !order.empty())
                writeSst(w, order, total);
            continue;
        }
        if (r.id == kBoundSheet) {
            for (size_t s = 0; s < sheets.size(); ++s)
                if (sheets[s].boundRecord == int(i))
                    boundPos[s] = w.pos() + 4;
            w.raw(r);
        } else if (int(i) == window1) {
            QByteArray d = r.data;
            put16(d, 10, active);
            if (u16(d, 12) > active)
                put16(d, 12, active);
            put16(d, 14, 1);
            w.record(kWindow1, d);
        } else if (r.id == kRecalcId && modified && r.data.size() >= 8) {
            QByteArray d = r.data;
            put32(d, 4, 0);
            w.record(kRecalcId, d);
        } else {
            w.raw(r);
        }
    }
    for (size_t s = 0; s < sheets.size(); ++s) {
        put32(w.out, boundPos[s], quint32(w.pos()));
        writeSheet(w, sheets[s], remap);
    }
    return w.out;
}

// --- model helpers ---------------------------------------------------------------------

Sheet* Workbook::Impl::worksheet(int index)
{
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

Cell* Workbook::Impl::cellForWrite(int sheetIndex, int row, int col)
{
    Sheet* s = worksheet(sheetIndex);
    if (!s)
        return nullptr;
    if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxColumns) {
        error = QStringLiteral("cell (%1, %2) is outside the sheet").arg(row).arg(col);
        return nullptr;
    }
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
    if (c.kind == Cell::Formula) {
        c.f.reset();
        c.kind = Cell::Blank;
        indexRow(*s, row, r);
    }
    c.kind = Cell::Blank;
    modified = true;
    return &c;
}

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

bool Workbook::Impl::xfIsDate(int xf) const
{
    if (xf < 0 || xf >= int(xfFormat.size()))
        return false;
    const int ifmt = xfFormat[xf];
    return isDateFormat(ifmt, formats.value(ifmt));
}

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
        const int cch = quint8(d[3]);
        const bool wide = quint8(d[14]) & 1;
        if (u16(d, 0) & 0x0020) {
            static const char* const kBuiltin[] = {
                "Consolidate_Area", "Auto_Open", "Auto_Close", "Extract", "Database",
                "Criteria", "Print_Area", "Print_Titles", "Recorder", "Data_Form",
                "Auto_Activate", "Auto_Deactivate", "Sheet_Title", "_FilterDatabase"};
            const int code = d.size() > 15 ? quint8(d[15]) : -1;
            return code >= 0 && code < 14 ? QString::fromLatin1(kBuiltin[code]) : QString();
        }
        QString name;
        for (int k = 0; k < cch && 15 + (k + 1) * (wide ? 2 : 1) <= d.size(); ++k)
            name += wide ? QChar(u16(d, 15 + 2 * k)) : QChar(quint8(d[15 + k]));
        return name;
    };
    return renderFormula(f.tokens, f.tokens.size(), ctx);
}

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

void Workbook::Impl::indexRow(Sheet& s, int rowNo, Row& r)
{
    int mr = -1, mc = -1;
    for (const auto& [col, c] : r.cells) {
        if (c.kind != Cell::Formula)
            continue;
        int fr, fc;
        if (!referenceExtent(c.f->tokens, c.f->tokens.size(), &fr, &fc) || !c.f->tail.empty()) {
            mr = mc = kUnbounded;
            break;
        }
        mr = std::max(mr, fr);
        mc = std::max(mc, fc);
    }
    r.maxRefRow = mr;
    r.maxRefCol = mc;
    if (mr > rowNo)
        s.forward.insert(rowNo);
    else
        s.forward.erase(rowNo);
}

void Workbook::Impl::editFormulas(Sheet& owner, bool here, int rowNo, Row& row,
                                  const AxisEdit& e)
{
    const int extent = e.rows ? row.maxRefRow : row.maxRefCol;
    if (extent < e.at)
        return;
    bool changed = false;
    for (auto& [col, c] : row.cells) {
        if (c.kind != Cell::Formula)
            continue;
        Formula& f = *c.f;
        const TokenResult res = xls::applyEdit(f.tokens, f.tokens.size(), e, here, ixtiSheet);
        if (res == TokenResult::Unknown)
            noteUnknown(owner, rowNo, col);
        changed |= res == TokenResult::Changed;
        for (Rec& t : f.tail) {
            if ((t.id != kArray && t.id != kTable) || t.data.size() < 6 || !here)
                continue;
            int a = e.rows ? u16(t.data, 0) : quint8(t.data[4]);
            int b = e.rows ? u16(t.data, 2) : quint8(t.data[5]);
            if (moveBlock(e, &a, &b)) {
                if (e.rows) {
                    put16(t.data, 0, a);
                    put16(t.data, 2, b);
                } else {
                    t.data[4] = char(a);
                    t.data[5] = char(b);
                }
            }
            if (t.id == kArray && t.data.size() >= 14 && t.data.size() >= 14 + u16(t.data, 12)) {
                QByteArray tok = t.data.mid(14, u16(t.data, 12));
                if (xls::applyEdit(tok, tok.size(), e, true, ixtiSheet) == TokenResult::Changed)
                    t.data.replace(14, tok.size(), tok);
            }
            changed = true;
        }
    }
    if (changed)
        indexRow(owner, rowNo, row);
}

// Moves cells, rows, widths, merged areas and every reference for one structural edit.
void Workbook::Impl::applyEdit(const AxisEdit& e)
{
    Sheet& s = sheets[e.sheet];
    modified = true;
    if (e.rows) {
        std::map<int, Row> moved;
        for (auto it = s.rows.lower_bound(e.at); it != s.rows.end();) {
            const int np = e.movePosition(it->first);
            auto node = s.rows.extract(it++);
            if (np >= 0) {
                node.key() = np;
                moved.insert(std::move(node));
            }
        }
        s.rows.merge(moved);
        std::vector<int> keys;
        for (auto it = s.forward.lower_bound(e.at); it != s.forward.end();) {
            const int np = e.movePosition(*it);
            it = s.forward.erase(it);
            if (np >= 0)
                keys.push_back(np);
        }
        s.forward.insert(keys.begin(), keys.end());
    } else {
        for (auto& [r, row] : s.rows) {
            std::map<int, Cell> moved;
            for (auto it = row.cells.lower_bound(e.at); it != row.cells.end();) {
                const int np = e.movePosition(it->first);
                auto node = row.cells.extract(it++);
                if (np >= 0) {
                    node.key() = np;
                    moved.insert(std::move(node));
                }
            }
            row.cells.merge(moved);
        }
        std::array<ColEntry, 256> cols{};
        for (int c = 0; c < 256; ++c) {
            const int np = e.movePosition(c);
            if (np >= 0)
                cols[np] = s.cols[c];
        }
        if (e.insert)  // inserted columns start with the sheet's default width
            for (int c = e.at; c < std::min(256, e.at + e.count); ++c)
                cols[c] = ColEntry{};
        s.cols = cols;
    }
    std::vector<Area> merges;
    for (Area a : s.merges) {
        bool keep = e.rows ? moveBlock(e, &a.r1, &a.r2) : moveBlock(e, &a.c1, &a.c2);
        if (keep)
            merges.push_back(a);
    }
    s.merges = merges;

    // Formulas: 2-D references on the edited sheet, 3-D ones anywhere, names. A row edit
    // touches the rows at and below it and the rows above that reach down into it.
    for (size_t si = 0; si < sheets.size(); ++si) {
        Sheet& other = sheets[si];
        const bool here = int(si) == e.sheet;
        if (!e.rows) {
            for (auto& [rowNo, row] : other.rows)
                editFormulas(other, here, rowNo, row, e);
            continue;
        }
        std::vector<int> visit;
        for (int r : other.forward) {
            if (here && r >= e.at)
                break;
            auto found = other.rows.find(r);
            if (found != other.rows.end() && (here || found->second.maxRefRow == kUnbounded))
                visit.push_back(r);
        }
        for (int r : visit) {
            auto found = other.rows.find(r);
            if (found != other.rows.end())
                editFormulas(other, here, r, found->second, e);
        }
        if (here)
            for (auto it = other.rows.lower_bound(e.at); it != other.rows.end(); ++it)
                editFormulas(other, here, it->first, it->second, e);
    }
    for (int idx : nameRecords) {
        QByteArray& d = globals[idx].data;
        if (d.size() < 15)
            continue;
        const int cch = quint8(d[3]);
        const int cce = u16(d, 4);
        const int start = 15 + cch * ((quint8(d[14]) & 1) ? 2 : 1);
        if (start + cce > d.size())
            continue;
        QByteArray tok = d.mid(start, cce);
        if (xls::applyEdit(tok, cce, e, false, ixtiSheet) == TokenResult::Changed)
            d.replace(start, cce, tok);
    }
    // Raw records that point at cells: conditional formats, hyperlinks, notes.
    for (Item& it : s.items) {
        QByteArray& d = it.rec.data;
        if (it.slot != Slot::Raw)
            continue;
        if (it.rec.id == kCondFmt && d.size() >= 14) {
            const int n = u16(d, 12);
            if (d.size() < 14 + 8 * n)
                continue;
            bool all = true;
            for (int k = 0; k < n; ++k) {
                const int o = 14 + 8 * k + (e.rows ? 0 : 4);
                int a = u16(d, o), b = u16(d, o + 2);
                if (moveBlock(e, &a, &b)) {
                    put16(d, o, a);
                    put16(d, o + 2, b);
                } else {
                    all = false;
                }
            }
            if (all) {
                const int o = 4 + (e.rows ? 0 : 4);
                int a = u16(d, o), b = u16(d, o + 2);
                if (moveBlock(e, &a, &b)) {
                    put16(d, o, a);
                    put16(d, o + 2, b);
                }
            }
        } else if (it.rec.id == kHLink && d.size() >= 8) {
            const int o = e.rows ? 0 : 4;
            int a = u16(d, o), b = u16(d, o + 2);
            if (moveBlock(e, &a, &b)) {
                put16(d, o, a);
                put16(d, o + 2, b);
            }
        } else if (it.rec.id == kNote && d.size() >= 4) {
            const int o = e.rows ? 0 : 2;
            const int np = e.movePosition(u16(d, o));
            if (np >= 0)
                put16(d, o, np);
        }
    }
}

void Workbook::Impl::copyRows(int sheetIndex, const AxisEdit& e, int first, int last,
                              int copies, const std::vector<Area>& blockMerges)
{
    Sheet& s = sheets[sheetIndex];
    const int height = last - first + 1;
    for (int k = 0; k < copies; ++k) {
        for (int i = first; i <= last; ++i) {
            const int dest = e.at + k * height + (i - first);
            const int src = e.movePosition(i);
            auto found = s.rows.find(src);
            if (found == s.rows.end())
                continue;
            Row copy;
            copy.hasRecord = found->second.hasRecord;
            copy.rec = found->second.rec;
            for (const auto& [col, c] : found->second.cells)
                copy.cells.emplace(col, copiedCell(s, c, dest - src, 0, dest, col));
            Row& placed = s.rows[dest] = std::move(copy);
            indexRow(s, dest, placed);
        }
        for (const Area& a : blockMerges) {
            const int base = e.at + k * height - first;
            s.merges.push_back({a.r1 + base, a.r2 + base, a.c1, a.c2});
        }
    }
}

Cell Workbook::Impl::copiedCell(Sheet& s, const Cell& c, int dRow, int dCol, int row, int col)
{
    Cell nc = c;
    if (c.kind != Cell::Formula)
        return nc;
    if (startsWithPointer(c.f->tokens, c.f->tokens.size())) {
        // A piece of an array or table formula: the copy keeps its value.
        CellValue v = valueOf(c);
        nc.f.reset();
        nc.kind = v.type == CellValue::Type::Number ? Cell::Number : Cell::Blank;
        nc.number = v.number;
        if (v.type == CellValue::Type::Text) {
            nc.kind = Cell::Text;
            nc.sst = sstFor(v.text);
        }
        return nc;
    }
    nc.f = std::make_shared<Formula>(*c.f);
    nc.f->tail.erase(std::remove_if(nc.f->tail.begin(), nc.f->tail.end(),
                                    [](const Rec& t) { return t.id != kString && t.id != kContinue; }),
                     nc.f->tail.end());
    if (moveRelative(nc.f->tokens, nc.f->tokens.size(), dRow, dCol) == TokenResult::Unknown)
        noteUnknown(s, row, col);
    return nc;
}

void Workbook::Impl::copyColumns(int sheetIndex, const AxisEdit& e, int first, int last,
                                 int copies, const std::vector<Area>& blockMerges,
                                 const std::array<ColEntry, 256>& colsBefore)
{
    Sheet& s = sheets[sheetIndex];
    const int width = last - first + 1;
    for (int k = 0; k < copies; ++k) {
        for (int i = first; i <= last; ++i) {
            const int dest = e.at + k * width + (i - first);
            const int src = e.movePosition(i);
            s.cols[dest] = colsBefore[i];
            for (auto& [rowNo, row] : s.rows) {
                auto found = row.cells.find(src);
                if (found == row.cells.end())
                    continue;
                const bool formula = found->second.kind == Cell::Formula;
                row.cells[dest] = copiedCell(s, found->second, 0, dest - src, rowNo, dest);
                if (formula)
                    indexRow(s, rowNo, row);
            }
        }
        for (const Area& a : blockMerges) {
            const int base = e.at + k * width - first;
            s.merges.push_back({a.r1, a.r2, a.c1 + base, a.c2 + base});
        }
    }
}

// ---------------------------------------------------------------------------------------

QString CellValue::toText() const
{
    switch (type) {
    case Type::Empty: return QString();
    case Type::Number: return text::formatShortest(number, 10);
    case Type::Text: return text;
    case Type::Bool: return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Type::Error: return text;
    }
    return QString();
}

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

QString cellName(int row, int column)
{
    return columnName(column) + QString::number(row + 1);
}

Workbook::Workbook() : d(std::make_unique<Impl>()) {}
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

bool Workbook::open(const QString& path)
{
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
    d = std::make_unique<Impl>();
}

QByteArray Workbook::saveToBytes()
{
    if (!d->open) {
        d->error = QStringLiteral("no workbook is open");
        return QByteArray();
    }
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
    int firstRow = -1, lastRow = -1, firstCol = 256, lastCol = -1;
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
    if (!std::isfinite(value)) {
        d->error = QStringLiteral("a cell cannot hold an infinite or undefined number");
        return false;
    }
    Cell* c = d->cellForWrite(sheet, row, column);
    if (!c)
        return false;
    c->kind = Cell::Number;
    c->number = value == 0 ? 0.0 : value;
    return true;
}

bool Workbook::setInteger(int sheet, int row, int column, qint64 value)
{
    return setNumber(sheet, row, column, double(value));
}

bool Workbook::setAmount(int sheet, int row, int column, double amount)
{
    return setNumber(sheet, row, column, std::round(amount * 10000.0) / 10000.0);
}

bool Workbook::setDate(int sheet, int row, int column, const QDate& date)
{
    if (!date.isValid()) {
        d->error = QStringLiteral("not a valid date");
        return false;
    }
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
    return d->cellForWrite(sheet, row, column) != nullptr;
}

namespace {

bool checkSpan(Workbook::Impl& d, int first, int last, int limit, const char* what)
{
    if (first < 0 || last < first || last > limit) {
        d.error = QStringLiteral("%1 %2..%3 are outside the sheet")
                      .arg(QLatin1String(what))
                      .arg(first)
                      .arg(last);
        return false;
    }
    return true;
}

}  // namespace

bool Workbook::insertRowCopies(int sheet, int first, int last, int destination, int copies)
{
    Sheet* s = d->worksheet(sheet);
    if (!s || !checkSpan(*d, first, last, kMaxRows - 1, "rows")
        || !checkSpan(*d, destination, destination, kMaxRows - 1, "rows"))
        return false;
    if (copies <= 0)
        return true;
    const qint64 count = qint64(last - first + 1) * copies;
    // Only cells count: width and height records pushed off the sheet are dropped (some
    // writers describe every row or column up to the last).
    int lastUsed = -1;
    for (auto it = s->rows.rbegin(); it != s->rows.rend(); ++it)
        if (!it->second.cells.empty()) {
            lastUsed = it->first;
            break;
        }
    if (destination + count > kMaxRows
        || (lastUsed >= destination && lastUsed + count > kMaxRows - 1)) {
        d->error = QStringLiteral("inserting %1 rows would push cells past row %2")
                       .arg(count)
                       .arg(kMaxRows);
        return false;
    }
    std::vector<Area> blockMerges;
    for (const Area& a : s->merges)
        if (a.r1 >= first && a.r2 <= last)
            blockMerges.push_back(a);
    AxisEdit e{true, true, destination, int(count), sheet};
    d->applyEdit(e);
    d->copyRows(sheet, e, first, last, copies, blockMerges);
    return true;
}

bool Workbook::insertRows(int sheet, int at, int count)
{
    Sheet* s = d->worksheet(sheet);
    if (!s || !checkSpan(*d, at, at, kMaxRows - 1, "rows"))
        return false;
    if (count <= 0)
        return true;
    int lastUsed = -1;
    for (auto it = s->rows.rbegin(); it != s->rows.rend(); ++it)
        if (!it->second.cells.empty()) {
            lastUsed = it->first;
            break;
        }
    if (at + qint64(count) > kMaxRows || (lastUsed >= at && lastUsed + qint64(count) > kMaxRows - 1)) {
        d->error = QStringLiteral("inserting %1 rows would push cells past row %2")
                       .arg(count)
                       .arg(kMaxRows);
        return false;
    }
    d->applyEdit({true, true, at, count, sheet});
    return true;
}

bool Workbook::deleteRows(int sheet, int at, int count)
{
    Sheet* s = d->worksheet(sheet);
    if (!s || !checkSpan(*d, at, at, kMaxRows - 1, "rows"))
        return false;
    if (count <= 0)
        return true;
    d->applyEdit({true, false, at, std::min(count, kMaxRows - at), sheet});
    return true;
}

bool Workbook::insertColumnCopies(int sheet, int first, int last, int destination, int copies)
{
    Sheet* s = d->worksheet(sheet);
    if (!s || !checkSpan(*d, first, last, kMaxColumns - 1, "columns")
        || !checkSpan(*d, destination, destination, kMaxColumns - 1, "columns"))
        return false;
    if (copies <= 0)
        return true;
    const qint64 count = qint64(last - first + 1) * copies;
    int lastUsed = -1;
    for (const auto& [r, row] : s->rows)
        if (!row.cells.empty())
            lastUsed = std::max(lastUsed, row.cells.rbegin()->first);
    if (destination + count > kMaxColumns
        || (lastUsed >= destination && lastUsed + count > kMaxColumns - 1)) {
        d->error = QStringLiteral("inserting %1 columns would push cells past column %2")
                       .arg(count)
                       .arg(kMaxColumns);
        return false;
    }
    std::vector<Area> blockMerges;
    for (const Area& a : s->merges)
        if (a.c1 >= first && a.c2 <= last)
            blockMerges.push_back(a);
    const std::array<ColEntry, 256> colsBefore = s->cols;
    AxisEdit e{false, true, destination, int(count), sheet};
    d->applyEdit(e);
    d->copyColumns(sheet, e, first, last, copies, blockMerges, colsBefore);
    return true;
}

bool Workbook::insertColumns(int sheet, int at, int count)
{
    Sheet* s = d->worksheet(sheet);
    if (!s || !checkSpan(*d, at, at, kMaxColumns - 1, "columns"))
        return false;
    if (count <= 0)
        return true;
    int lastUsed = -1;
    for (const auto& [r, row] : s->rows)
        if (!row.cells.empty())
            lastUsed = std::max(lastUsed, row.cells.rbegin()->first);
    if (at + qint64(count) > kMaxColumns
        || (lastUsed >= at && lastUsed + qint64(count) > kMaxColumns - 1)) {
        d->error = QStringLiteral("inserting %1 columns would push cells past column %2")
                       .arg(count)
                       .arg(kMaxColumns);
        return false;
    }
    d->applyEdit({false, true, at, count, sheet});
    return true;
}

bool Workbook::deleteColumns(int sheet, int at, int count)
{
    Sheet* s = d->worksheet(sheet);
    if (!s || !checkSpan(*d, at, at, kMaxColumns - 1, "columns"))
        return false;
    if (count <= 0)
        return true;
    d->applyEdit({false, false, at, std::min(count, kMaxColumns - at), sheet});
    return true;
}

int Workbook::columnWidth(int sheet, int column) const
{
    const Sheet* s = d->worksheet(sheet);
    if (!s || column < 0 || column >= kMaxColumns)
        return 0;
    const ColEntry& c = s->cols[column];
    if (c.set)
        return (c.flags & 1) ? 0 : c.width;
    if (s->standardWidth >= 0)
        return s->standardWidth;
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
    return u16(r->second.rec, 6) & 0x7FFF;
}

QStringList Workbook::warnings() const
{
    return d->warnings;
}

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
