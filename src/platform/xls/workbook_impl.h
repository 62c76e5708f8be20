#pragma once
// The workbook's model, shared by the files that read, write and edit it; not part of the
// library's interface (that is workbook.h). One Impl behind each Workbook; the stream's
// records it does not model ride along in the sheets' items and the globals.

#include "platform/xls/biff.h"
#include "platform/xls/container.h"
#include "platform/xls/formula.h"
#include "platform/xls/workbook.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tolvan::xls {

namespace detail {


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
    std::shared_ptr<detail::Formula> f;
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
                out->append(wide ? QChar(biff::u16(d, m_pos + 2 * i)) : QChar(quint8(d[m_pos + i])));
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

// Builds the Workbook stream; defined where the stream is written.
class Writer;

}  // namespace detail

using namespace detail;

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
    std::vector<quint16> xfFont;
    std::vector<int> xfRecords;      // globals index of each XF, in order
    QHash<int, QString> formats;
    QHash<int, int> formatRecords;   // format number -> globals index of its FORMAT
    struct Font {
        quint16 height = 200;
        bool bold = false;
    };
    std::vector<Font> fonts;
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

}  // namespace tolvan::xls
