// Writing: the model turned back into a Workbook stream, with the shared strings, INDEX,
// DBCELL and every offset rebuilt.
#include "platform/xls/workbook_impl.h"

#include <cmath>
#include <cstring>

namespace tolvan::xls {

using namespace biff;

namespace detail {

// Writes records into the stream being built and splits long ones into CONTINUE records.
class Writer {
public:
    // The whole stream built so far; pos() is therefore an absolute stream offset, and the INDEX,
    // DBCELL and BOUNDSHEET positions are taken from it and patched back into it later.
    QByteArray out;
    qint64 pos() const { return out.size(); }
    // Splits the data into chunks of at most kMaxRecordData bytes: the first chunk carries `id`
    // and each further chunk is a CONTINUE, so data 2.5 times the limit gives the record and two
    // CONTINUEs. Empty data still gives one record of length 0 because of the do-while.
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
    // Copies a record exactly as held, with no splitting into CONTINUE records.
    void raw(const Rec& r)
    {
        add16(out, r.id);
        add16(out, r.data.size());
        out.append(r.data);
    }
};

}  // namespace detail

namespace {

// The RK form of a value when it is exact, for smaller files.
bool encodeRk(double v, quint32* rk)
{
    // Integers in the signed 30-bit range are shifted left by two with flag bit 0x2 set, so 5
    // becomes (5 << 2) | 2 = 22.
    if (std::isfinite(v) && v == std::floor(v) && v >= -536870912.0 && v <= 536870911.0) {
        *rk = (quint32(qint32(v)) << 2) | 2;
        return true;
    }
    // Otherwise, when the low 32 bits of the double are zero, RK holds the high 32 bits with the
    // two flag bits cleared; for example, 0.5 (0x3FE0000000000000) gives 0x3FE00000.
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    if ((bits & 0xFFFFFFFFull) == 0) {
        *rk = quint32(bits >> 32) & 0xFFFFFFFCu;
        return true;
    }
    // Other values are written by the caller as an 8-byte NUMBER record.
    return false;
}

}  // namespace

// Builds the SST records by hand rather than through Writer::record, because a string's header
// must not split and a CONTINUE that resumes a string's characters needs a leading option byte.
// `order` lists old SST indices by their new index, and `total` counts the text cells that use
// them.
void Workbook::Impl::writeSst(Writer& w, const std::vector<int>& order, int total)
{
    // The EXTSST marks every dsst-th string: its absolute position and its offset within
    // the record that holds it.
    int dsst = 8;
    // Doubles the bucket size until there are at most 1027 EXTSST entries; with 9000 strings, 8
    // gives 1125 buckets and 16 gives 563.
    while ((int(order.size()) + dsst - 1) / dsst > 1027)
        dsst *= 2;
    QByteArray ext;
    add16(ext, dsst);

    QByteArray cur;
    // The SST starts with the number of text cells, then the number of distinct strings.
    add32(cur, total);
    add32(cur, quint32(order.size()));
    quint16 curId = kSst;
    // Emits `cur` as one record under `curId`, and every record after the first becomes a
    // CONTINUE.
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
        // A single character above Latin-1 makes the whole string two bytes per character;
        // otherwise each character is one byte.
        bool wide = false;
        for (QChar ch : e.text)
            if (ch.unicode() > 0xFF) {
                wide = true;
                break;
            }
        const int width = wide ? 2 : 1;
        QByteArray header;
        add16(header, e.text.size());
        // Option flags: 1 for wide, 4 for phonetic data, 8 for formatting runs.
        add8(header, (wide ? 1 : 0) | (e.phonetic.isEmpty() ? 0 : 4) | (e.runs.isEmpty() ? 0 : 8));
        if (!e.runs.isEmpty())
            add16(header, e.runs.size() / 4);
        if (!e.phonetic.isEmpty())
            add32(header, e.phonetic.size());
        // The header and the first character never split.
        if (space() < header.size() + (e.text.isEmpty() ? 0 : width))
            flush();
        // Taken after the possible flush, so the entry points at where the header really lands;
        // w.pos() is where the pending record's 4-byte header will go. A string 100 bytes into
        // `cur` of a record at P gives P + 104 and 104.
        if (n % dsst == 0) {
            add32(ext, quint32(w.pos() + 4 + cur.size()));
            add16(ext, 4 + cur.size());
            add16(ext, 0);
        }
        cur.append(header);
        int i = 0;
        while (i < e.text.size()) {
            // Characters never split: when not even one fits, a new CONTINUE begins with an option
            // byte repeating the width.
            if (space() < width) {
                flush();
                add8(cur, wide ? 1 : 0);
            }
            // Takes as many whole characters as fit; with wide text and 7 bytes free, 3 characters
            // go in and the next pass flushes.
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
        // Each 4-byte run stays whole within one record.
        for (int k = 0; k < e.runs.size(); k += 4) {
            if (space() < 4)
                flush();
            cur.append(e.runs.constData() + k, 4);
        }
        int k = 0;
        // Phonetic bytes may split at any byte, with no option byte.
        while (k < e.phonetic.size()) {
            if (space() == 0)
                flush();
            const int take = std::min<int>(e.phonetic.size() - k, space());
            cur.append(e.phonetic.constData() + k, take);
            k += take;
        }
    }
    // Writes the last SST or CONTINUE record; the EXTSST follows, and it may be split by record().
    flush();
    w.record(kExtSst, ext);
}

// Unmodelled sheets are copied record for record. Modelled ones are rebuilt in their item order,
// and INDEX is patched at the end because the DEFCOLWIDTH and DBCELL positions are known only
// later.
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
    // Sentinels: lastCol stays -1 when no row has cells, which Dimensions then reads as an empty
    // sheet.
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
    // 32 rows per block, one DBCELL each; 70 rows give 3 blocks.
    const int blocks = int((rows.size() + 31) / 32);
    qint64 indexPos = -1, defColPos = 0;
    std::vector<qint64> dbcells;
    // Relies on `sheet` being an element of `sheets`.
    const int sheetIndex = int(&sheet - sheets.data());

    for (const Item& it : sheet.items) {
        switch (it.slot) {
        case Slot::Raw: {
            if (it.rec.id == kDefColWidth)
                defColPos = w.pos();
            if (it.rec.id == kWindow2 && it.rec.data.size() >= 2) {
                // Exactly one selected sheet, or Excel opens with grouped tabs.
                QByteArray d = it.rec.data;
                // Clears the 0x0600 bits on every sheet and sets them only on the active one.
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
            // 16 fixed bytes plus 4 per DBCELL, zero-filled; offset 12 and the DBCELL list are
            // filled in at the end.
            QByteArray d(16 + 4 * blocks, '\0');
            if (!rows.empty()) {
                put32(d, 4, rows.front()->first);
                put32(d, 8, rows.back()->first + 1);
            }
            w.record(kIndex, d);
            break;
        }
        case Slot::ColInfo: {
            // Adjacent set columns with equal width, xf and flags share one COLINFO; columns 2 to
            // 4 alike give a single record for 2..4.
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
            // Only rows with cells count toward the range, and the ends are written one past the
            // last; a sheet with no cells gets all zeros.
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
            // Each block is its ROW records, then the cells row by row, then a DBCELL.
            for (int b = 0; b < blocks; ++b) {
                const size_t from = size_t(b) * 32, to = std::min(rows.size(), from + 32);
                const qint64 firstRowPos = w.pos();
                for (size_t k = from; k < to; ++k) {
                    const int rowNo = rows[k]->first;
                    const Row& row = rows[k]->second;
                    // A row with no stored ROW record gets 16 default bytes with the sheet's
                    // default height. The column range is rewritten from the cells in every case.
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
                // The start of each row's cells, kept for the DBCELL; a row with no cells shares
                // the next row's start.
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
                            // The cell's old SST index mapped to its index in the rebuilt SST.
                            add32(d, remap[c.sst]);
                            w.record(kLabelSst, d);
                            break;
                        case Cell::Bool:
                        case Cell::Error:
                            add8(d, c.code);
                            // One byte of value or error code, then 1 for an error or 0 for a
                            // boolean.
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
                            // The formula's following records are written straight after it,
                            // unchanged.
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
                // The distance from the block's first ROW record to this DBCELL.
                add32(d, quint32(dbPos - firstRowPos));
                // Each ROW record takes 20 bytes here. With 3 rows at P, the cells start at P +
                // 60, so the first offset is 60 - 20 = 40 and each later one is relative to the
                // previous row's cells.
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
            // At most 1027 ranges of 8 bytes each per record; 2500 merges give 1027, 1027 and 446.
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
        // The 4 added skips the INDEX record header; defColPos stays 0 when no DEFCOLWIDTH was
        // seen.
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
    // Sized from the original stream plus some slack.
    w.out.reserve(container.entries[streamEntry].data.size() + 1024);
    std::vector<qint64> boundPos(sheets.size(), -1);
    for (size_t i = 0; i < globals.size(); ++i) {
        const Rec& r = globals[i];
        if (r.sstSlot) {
            // An SST is written only where one existed or where text cells now need it.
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
            // The active tab is set, the first visible tab is pulled back so it is not after the
            // active one, and the selected count is 1, matching the single selected WINDOW2.
            put16(d, 10, active);
            if (u16(d, 12) > active)
                put16(d, 12, active);
            put16(d, 14, 1);
            w.record(kWindow1, d);
        } else if (r.id == kRecalcId && modified && r.data.size() >= 8) {
            QByteArray d = r.data;
            // When the workbook is modified, the 4 bytes at offset 4 of RECALCID are zeroed.
            put32(d, 4, 0);
            w.record(kRecalcId, d);
        } else {
            w.raw(r);
        }
    }
    for (size_t s = 0; s < sheets.size(); ++s) {
        // The sheet's start position goes into its BOUNDSHEET before the sheet is written.
        put32(w.out, boundPos[s], quint32(w.pos()));
        writeSheet(w, sheets[s], remap);
    }
    return w.out;
}

}  // namespace tolvan::xls
