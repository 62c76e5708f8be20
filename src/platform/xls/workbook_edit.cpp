// Row and column edits: insertions, copies and deletions, with the formulas, merged areas
// and every other reference of the workbook moved by the reference rule.
#include "platform/xls/workbook_impl.h"

#include <algorithm>

namespace tolvan::xls {

using namespace biff;

namespace {

// Cell-block rule for merged areas and array ranges: an area starting at or below the
// insertion point moves down, one spanning it grows.
bool moveBlock(const AxisEdit& e, int* a, int* b)
{
    // Insert: an area starting at or below the insertion point shifts down by count, and false
    // means its first row or column would pass limit(). An area starting above but ending at or
    // below the point only grows. Either way the end is clamped to limit(). Example: at 5, count
    // 3, area 2..6 becomes 2..9, while area 5..6 becomes 8..9.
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
    // Delete: the range rule of AxisEdit decides. Working on copies leaves *a and *b untouched
    // when moveRange refuses, which callers read as "drop the area".
    int na = *a, nb = *b;
    // An area covering the whole axis (0 to limit()) is kept as it is, not shrunk.
    if (na == 0 && nb == e.limit())
        return true;
    if (!e.moveRange(&na, &nb))
        return false;
    *a = na;
    *b = nb;
    return true;
}

}  // namespace

void Workbook::Impl::indexRow(Sheet& s, int rowNo, Row& r)
{
    // Records the furthest row and column any formula in this row refers to. Rows whose extent is
    // at or above an edit point can then be skipped.
    int mr = -1, mc = -1;
    for (const auto& [col, c] : r.cells) {
        if (c.kind != Cell::Formula)
            continue;
        int fr, fc;
        // An extent that cannot be worked out, or a formula with trailing records, makes the row
        // kUnbounded so that every edit visits it.
        if (!referenceExtent(c.f->tokens, c.f->tokens.size(), &fr, &fc) || !c.f->tail.empty()) {
            mr = mc = kUnbounded;
            break;
        }
        mr = std::max(mr, fr);
        mc = std::max(mc, fc);
    }
    r.maxRefRow = mr;
    r.maxRefCol = mc;
    // s.forward holds the rows whose formulas reach below their own row. Row edits use it to find
    // rows above the edit point that still need their references moved.
    if (mr > rowNo)
        s.forward.insert(rowNo);
    else
        s.forward.erase(rowNo);
}

void Workbook::Impl::editFormulas(Sheet& owner, bool here, int rowNo, Row& row,
                                  const AxisEdit& e)
{
    // Nothing in this row reaches the edit point, so no token can change. This relies on
    // maxRefRow/maxRefCol being kept current by indexRow.
    const int extent = e.rows ? row.maxRefRow : row.maxRefCol;
    if (extent < e.at)
        return;
    bool changed = false;
    for (auto& [col, c] : row.cells) {
        if (c.kind != Cell::Formula)
            continue;
        Formula& f = *c.f;
        // A result of Unknown leaves the tokens as they were and adds a line to warnings().
        const TokenResult res = xls::applyEdit(f.tokens, f.tokens.size(), e, here, ixtiSheet);
        if (res == TokenResult::Unknown)
            noteUnknown(owner, rowNo, col);
        changed |= res == TokenResult::Changed;
        for (Rec& t : f.tail) {
            // Only array and table records on the edited sheet are moved. Their bytes 0–3 hold the
            // first and last row (16-bit), and bytes 4–5 hold the first and last column (8-bit).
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
            // An array record carries its own token block at offset 14, with its length at 12. It
            // is edited only when the record holds that many bytes.
            if (t.id == kArray && t.data.size() >= 14 && t.data.size() >= 14 + u16(t.data, 12)) {
                QByteArray tok = t.data.mid(14, u16(t.data, 12));
                if (xls::applyEdit(tok, tok.size(), e, true, ixtiSheet) == TokenResult::Changed)
                    t.data.replace(14, tok.size(), tok);
            }
            // Any array or table record counts as a change, so the row is re-indexed below.
            changed = true;
        }
    }
    // Re-indexing keeps maxRefRow/maxRefCol and s.forward true to the rewritten tokens.
    if (changed)
        indexRow(owner, rowNo, row);
}

// Moves cells, rows, widths, merged areas and every reference for one structural edit.
void Workbook::Impl::applyEdit(const AxisEdit& e)
{
    // Order matters: cells and rows are re-keyed first, then merged areas, then formula tokens,
    // names and raw records. Callers that copy rows or columns do so after this, into the gap it
    // opens.
    Sheet& s = sheets[e.sheet];
    modified = true;
    if (e.rows) {
        std::map<int, Row> moved;
        // Rows at or after the edit point are pulled out, re-keyed and collected apart. They are
        // merged back only at the end, so a new key never meets a row not yet moved. A negative
        // new position (a deleted row) drops the row.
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
        // The forward-row set is re-keyed the same way, so it keeps matching the rows' new
        // numbers.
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
        // Column widths are rebuilt by position. Deleted columns are dropped, and the slots they
        // free at the end keep the zero-initialised ColEntry.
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
    // A merged area that moveBlock refuses is dropped. On insert, that is one that would start
    // past the last row or column.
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
        // Rows of s.forward above the edit point on the edited sheet are collected first, because
        // editFormulas may re-index rows and so change s.forward while it is being walked. On
        // other sheets only rows with an unbounded extent are taken.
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
        // On the edited sheet every row at or after the edit point is visited, forward or not.
        if (here)
            for (auto it = other.rows.lower_bound(e.at); it != other.rows.end(); ++it)
                editFormulas(other, here, it->first, it->second, e);
    }
    // NAME records, as the code reads them: byte 3 is the name length, bytes 4–5 are the token
    // length, and the name starts at 15. Bit 0 of byte 14 marks two-byte characters, and the
    // tokens follow the name. Too-short records are skipped.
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
        // Names are not tied to one sheet, so here is false.
        if (xls::applyEdit(tok, cce, e, false, ixtiSheet) == TokenResult::Changed)
            d.replace(start, cce, tok);
    }
    // Raw records that point at cells: conditional formats, hyperlinks, notes.
    for (Item& it : s.items) {
        QByteArray& d = it.rec.data;
        if (it.slot != Slot::Raw)
            continue;
        // CONDFMT: bytes 12–13 count the ranges, each eight bytes from offset 14 (rows first, then
        // columns). Bytes 4–11 hold the bounding range in the same layout.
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
            // The bounding range is moved only when every range moved. If any was refused, it is
            // left as it was.
            if (all) {
                const int o = 4 + (e.rows ? 0 : 4);
                int a = u16(d, o), b = u16(d, o + 2);
                if (moveBlock(e, &a, &b)) {
                    put16(d, o, a);
                    put16(d, o + 2, b);
                }
            }
        } else if (it.rec.id == kHLink && d.size() >= 8) {
            // HLINK starts with its row pair, then its column pair, moved as one block.
            const int o = e.rows ? 0 : 4;
            int a = u16(d, o), b = u16(d, o + 2);
            if (moveBlock(e, &a, &b)) {
                put16(d, o, a);
                put16(d, o + 2, b);
            }
        } else if (it.rec.id == kNote && d.size() >= 4) {
            // NOTE holds one row (bytes 0–1) and one column (bytes 2–3). A note on a deleted
            // position keeps its old value.
            const int o = e.rows ? 0 : 2;
            const int np = e.movePosition(u16(d, o));
            if (np >= 0)
                put16(d, o, np);
        }
    }
}

// Runs after applyEdit has opened count rows at e.at, so the source rows may already have moved.
// e.movePosition(i) finds where row i now is. Example: rows 7..7, destination 7, 99 copies: the
// source moves to 106 and copies fill 7..105.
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
            // A missing source row leaves its copy slot empty.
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
            // blockMerges hold the coordinates from before the edit, so base maps original row
            // first onto the start of copy k.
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
    // A formula that points at a shared, array or table formula is not copied as such. The copy
    // keeps the computed value as a number or text, and any other value becomes a blank that keeps
    // the format.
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
    // A fresh Formula, so editing the copy's tokens never touches the source cell's.
    nc.f = std::make_shared<Formula>(*c.f);
    // Of the trailing records only STRING and CONTINUE (the cached text result) are kept. Array
    // and table records stay with the original.
    nc.f->tail.erase(std::remove_if(nc.f->tail.begin(), nc.f->tail.end(),
                                    [](const Rec& t) { return t.id != kString && t.id != kContinue; }),
                     nc.f->tail.end());
    if (moveRelative(nc.f->tokens, nc.f->tokens.size(), dRow, dCol) == TokenResult::Unknown)
        noteUnknown(s, row, col);
    return nc;
}

// Same scheme as copyRows. colsBefore is the width table from before applyEdit, so widths are read
// by original column i, while cells are read at their moved position.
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
                // Only a copied formula can change the row's reference extent, so only then is the
                // row re-indexed.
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

namespace {

// limit is inclusive. The message names the span as given, for errorString().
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
    // Zero or negative copies succeed without changing anything.
    if (copies <= 0)
        return true;
    // Computed in 64 bits so that a large copies value cannot overflow before the bound check.
    // After the check it fits in int.
    const qint64 count = qint64(last - first + 1) * copies;
    // Only cells count: width and height records pushed off the sheet are dropped (some
    // writers describe every row or column up to the last).
    int lastUsed = -1;
    for (auto it = s->rows.rbegin(); it != s->rows.rend(); ++it)
        if (!it->second.cells.empty()) {
            lastUsed = it->first;
            break;
        }
    // Two refusals: the inserted block itself must fit (destination + count ≤ 65536), and the last
    // row holding cells, if it moves, must stay within row 65535. Example: last cell row 65000,
    // destination 10, count 600 → 65600 is refused.
    if (destination + count > kMaxRows
        || (lastUsed >= destination && lastUsed + count > kMaxRows - 1)) {
        d->error = QStringLiteral("inserting %1 rows would push cells past row %2")
                       .arg(count)
                       .arg(kMaxRows);
        return false;
    }
    // Merged areas wholly inside the source rows are taken before the edit moves them. They are
    // the ones each copy reproduces.
    std::vector<Area> blockMerges;
    for (const Area& a : s->merges)
        if (a.r1 >= first && a.r2 <= last)
            blockMerges.push_back(a);
    // Fields as used here: rows, insert, at, count, sheet.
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
    // Same two bounds as insertRowCopies, with 64-bit sums.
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
    // The count is clamped to the rows left from at. Example: at 65530, count 100 → 6 rows.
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
    // Same 64-bit count and bound rule as for rows, against 256 columns. lastUsed is the highest
    // column holding a cell in any row.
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
    // Taken before applyEdit rebuilds s.cols, so copies get the source columns' original widths.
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
    // Clamped like deleteRows: at 250, count 20 → 6 columns.
    d->applyEdit({false, false, at, std::min(count, kMaxColumns - at), sheet});
    return true;
}

}  // namespace tolvan::xls
