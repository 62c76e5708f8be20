// Reading: the Workbook stream split into records, the globals, the shared strings and
// each worksheet parsed into the model.
#include "platform/xls/workbook_impl.h"

#include <QStringList>

#include <cmath>
#include <cstring>

namespace tolvan::xls {

using namespace biff;

namespace {

// Formats a record id for error messages; for example 10 gives "0x000a".
QString hex4(int v)
{
    return QStringLiteral("0x%1").arg(v, 4, 16, QLatin1Char('0'));
}

// When bit 1 is set, the upper 30 bits are a signed integer, recovered by a sign-keeping shift.
// Otherwise they are the top 30 bits of a double whose low 34 bits are zero. Bit 0 divides the
// result by 100. Example: 0x1F7 has both bits set, gives 503 >> 2 = 125, and then 1.25.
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

}  // namespace

// Reads records from `start` until the BOF/EOF depth returns to zero. A section therefore ends at
// the EOF matching its first BOF, and nested BOF/EOF pairs such as embedded charts stay inside it.
// Records are appended to `out`; callers pass an empty vector, which the first-record BOF check
// relies on.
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
        // The length is 16-bit, so one record holds at most 65535 data bytes. The bounds test
        // below is done in qint64.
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
        // Caps how many records one section may hold.
        if (out->size() > 20'000'000)
            return fail(QStringLiteral("Workbook stream: too many records"));
    }
}

// The steps run in order: container, stream choice, globals, BIFF8 check, parseGlobals (which
// creates the sheets), then each sheet from its BOUNDSHEET position. `open` is set only when every
// step succeeds; otherwise `error` holds the message.
bool Workbook::Impl::load(const QByteArray& bytes)
{
    if (!readContainer(bytes, &container, &error)) {
        // readContainer has already written `error`; fail adds the file-name prefix.
        fail(error);
        return false;
    }
    // Prefer "Workbook" in any case; a "Book" stream alone is an older format we refuse.
    bool hasBook = false;
    // Storages are skipped. A name spelled exactly "Workbook" replaces any earlier match;
    // otherwise the first other casing found is kept.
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
    // Only a globals BOF with exactly these version and type values is accepted.
    if (bof.data.size() < 4 || u16(bof.data, 0) != 0x0600 || u16(bof.data, 2) != 0x0005)
        return fail(QStringLiteral("not a BIFF8 workbook (Excel 97 or later)"));
    if (!parseGlobals(globalRecs))
        return false;
    // A sheet lies after the globals: a position inside them (0 above all) would read the
    // globals' own records as the sheet, which then holds nothing.
    const Rec& globalsEnd = globalRecs.back();
    // A sheet may start no earlier than the first byte after the globals' closing EOF record.
    const qint64 sheetsStart = globalsEnd.offset + 4 + globalsEnd.data.size();
    for (Sheet& sheet : sheets) {
        const Rec& bound = globals[sheet.boundRecord];
        // BOUNDSHEET data begins with the 32-bit stream position of the sheet's BOF.
        const qint64 at = u32(bound.data, 0);
        if (at < sheetsStart || at + 4 > stream.size() || u16(stream.constData() + at) != kBof)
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

// Copies each globals record into `globals`, except SST, EXTSST and their CONTINUE records, which
// become one empty sstSlot record. Each stored index (boundRecord, window1, xfRecords,
// formatRecords, nameRecords) is taken just before its record is pushed, so it equals that
// record's position in `globals`. EXTERNSHEET entries are resolved to sheets after the loop.
bool Workbook::Impl::parseGlobals(const std::vector<Rec>& recs)
{
    std::vector<int> supbookInternal;  // per SUPBOOK: 1 when it is this workbook
    std::vector<std::array<int, 3>> xti;
    bool haveSst = false;
    for (size_t i = 0; i < recs.size(); ++i) {
        const Rec& r = recs[i];
        const QByteArray& d = r.data;
        // Records the failure and returns true when the data has fewer than n bytes, so the caller
        // returns false at once.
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
            // The SST's CONTINUE records are gathered so that parseSst can read strings split
            // across them. The table itself is not kept; only the slot marks its place.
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
            // The name length is one byte at offset 6, the flags are at 7, and the characters
            // start at 8. For example, a 5-character 8-bit name needs 13 bytes.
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
            // The active sheet is read from offset 10; an out-of-range value is reset to 0 after
            // the loop.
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
            if (d.size() >= 4) {
                xfFormat.push_back(u16(d, 2));
                xfFont.push_back(u16(d, 0));
                xfRecords.push_back(int(globals.size()));
            }
            break;
        case kFont:
            // Height is at offset 0 and weight at 6; a weight of 700 or more counts as bold.
            if (d.size() >= 8)
                fonts.push_back({u16(d, 0), u16(d, 6) >= 700});
            break;
        case kFormat:
            // The number is at 0, the count at 2, the flag at 4 and the characters from 5; a count
            // longer than the data is cut short. A repeated number replaces the earlier code and
            // record index.
            if (d.size() >= 5) {
                const int cch = u16(d, 2);
                const bool wide = quint8(d[4]) & 1;
                QString code;
                for (int k = 0; k < cch && 5 + (k + 1) * (wide ? 2 : 1) <= d.size(); ++k)
                    code += wide ? QChar(u16(d, 5 + 2 * k)) : QChar(quint8(d[5 + k]));
                formats.insert(u16(d, 0), code);
                formatRecords.insert(u16(d, 0), int(globals.size()));
            }
            break;
        case kSupBook:
            // There is one entry per SUPBOOK in file order, so an XTI's first field indexes this
            // vector.
            supbookInternal.push_back(d.size() >= 4 && u16(d, 2) == 0x0401 ? 1 : 0);
            break;
        case kExternSheet: {
            if (tooShort(2))
                return false;
            const int n = u16(d, 0);
            // Each XTI takes 6 bytes: a SUPBOOK index, a first sheet and a last sheet. Entries
            // beyond the data are dropped.
            for (int k = 0; k < n && 2 + 6 * (k + 1) <= d.size(); ++k)
                xti.push_back({u16(d, 2 + 6 * k), u16(d, 4 + 6 * k), u16(d, 6 + 6 * k)});
            break;
        }
        case kName:
            nameRecords.push_back(int(globals.size()));
            break;
        case kEof:
            // With no SST in the file, the slot still goes just before the globals' closing EOF,
            // so a table can be rebuilt there.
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
    // An XTI maps to a sheet only when it names this workbook's SUPBOOK and one existing sheet;
    // every other XTI maps to -1, and XTI order is kept. Example: {0,2,2} with SUPBOOK 0 internal
    // and three sheets gives 2, while {0,1,3} gives -1.
    for (const auto& x : xti) {
        const bool internal = x[0] < int(supbookInternal.size()) && supbookInternal[x[0]];
        ixtiSheet.push_back(internal && x[1] == x[2] && x[1] < int(sheets.size()) ? x[1] : -1);
    }
    if (active < 0 || active >= int(sheets.size()))
        active = 0;
    return true;
}

// The 8-byte header is read and discarded. Each string is a count and flags, then a run count if
// bit 0x08 is set, an extended size if 0x04 is set, the characters (bit 0 means wide), the runs
// and the extended bytes. The load fails at the first string that runs out of data.
bool Workbook::Impl::parseSst(const std::vector<const Rec*>& segs)
{
    Segments in(segs);
    QByteArray head;
    if (!in.bytes(8, &head))
        return fail(QStringLiteral("Workbook stream offset %1: shared string table is too short")
                        .arg(segs.front()->offset));
    // Read to the end of the data rather than trust the counts.
    while (!in.atEnd()) {
        // The position is taken before reading, so the message points at the start of the string.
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
            // An extended size above 1 << 24 is refused before any attempt to read that many
            // bytes.
            if (ext > 1 << 24)
                return damaged();
        }
        SstEntry e;
        // Only characters restart with a flag byte after a CONTINUE boundary; runs and phonetic
        // bytes are read straight across it.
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

// Columns must lie in 0..255. The row's map entry is created if it is missing, and a later record
// for the same cell replaces the earlier one.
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

// A sheet that is not a BIFF8 worksheet is kept entirely as raw items. In a worksheet, other
// records stay raw in order, while INDEX, column widths, DIMENSIONS, cells and merges each
// collapse into one placeholder at their first position, with their content in the model. Shared
// formulas are expanded after the loop, and then every row is indexed.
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
    // A placeholder is added only the first time its flag is raised, so repeated records of one
    // kind share the first position.
    auto addSlot = [&](Slot s, bool& flag) {
        if (!flag)
            sheet.items.push_back({s, Rec()});
        flag = true;
    };
    for (size_t i = 0; i < recs.size(); ++i) {
        Rec r = recs[i];
        // Only BOFs after the sheet's own one count. Everything from a nested BOF through its EOF
        // is kept raw and unparsed.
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
        // The first cell record ensures a DIMENSIONS slot and then the Cells slot, so cells always
        // follow dimensions even in a file with no DIMENSIONS record.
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
        // The CONTINUE data is joined to the local copy `r`, and `i` moves past those records so
        // the loop does not see them again.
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
            // After the first record the INDEX flag is already set, so a DIMENSIONS record with no
            // earlier COLINFO gets the column-width slot just before it.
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
            // The last column is capped at 255. Example: a COLINFO for columns 0..300 fills
            // 0..255. A later COLINFO overrides earlier entries.
            const int last = std::min<int>(u16(d, 2), 255);
            for (int c = first; c <= last; ++c)
                sheet.cols[c] = {true, u16(d, 4), u16(d, 6), u16(d, 8)};
            break;
        }
        case kRow: {
            if (d.size() < 16)
                return damaged("ROW");
            // Only the first 16 bytes are kept, and a row with no cells still gets an entry.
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
            // Minimum lengths are BLANK 6, NUMBER 14, BOOLERR 8, and RK and LABELSST 10. All of
            // them hold the row at 0, the column at 2 and the XF at 4.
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
                // An index too large for int becomes negative and is caught by the first test.
                if (c.sst < 0 || c.sst >= int(sst.size()))
                    return fail(QStringLiteral("sheet \"%1\", Workbook stream offset %2: text "
                                               "cell refers to shared string %3 of %4")
                                    .arg(sheet.name)
                                    .arg(r.offset)
                                    .arg(u32(d, 6))
                                    .arg(sst.size()));
            } else if (r.id == kBoolErr) {
                // The value or code is at offset 6; a nonzero byte at 7 marks an error code.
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
            // The data holds the row, the first column, one entry per cell (a 2-byte XF, plus a
            // 4-byte RK for MULRK) and a trailing 2-byte column. Example: a MULRK of 24 bytes
            // holds (24-6)/6 = 3 cells.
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
            // The count is at 6, the flag at 8 and the characters from 9. Inline text becomes a
            // new sst entry, so each LABEL gets its own index even when the text repeats.
            const int cch = u16(d, 6);
            const bool wide = quint8(d[8]) & 1;
            const int end = 9 + cch * (wide ? 2 : 1);
            if (d.size() < end)
                return damaged("text cell");
            SstEntry e;
            for (int k = 0; k < cch; ++k)
                e.text += wide ? QChar(u16(d, 9 + 2 * k)) : QChar(quint8(d[9 + k]));
            // Runs are optional; an RSTRING whose data ends after the text keeps none.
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
            // The cached result is 8 bytes at offset 6, the grbit is at 14, chn at 16, the
            // expression length at 20 and the tokens from 22. Anything after the tokens is
            // array-constant data.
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
            // Cells starting with PtgExp are resolved after the loop, because a SHRFMLA record
            // comes after the formula that points to it.
            if (startsWithPointer(f->tokens, cce))
                pointerCells.push_back({row, col});
            if (!addCell(sheet, row, col, c, r.offset))
                return false;
            // The Formula is owned by the cell's shared_ptr, so this pointer stays valid while the
            // row map grows.
            lastFormula = f.get();
            break;
        }
        case kShrFmla: {
            if (d.size() < 10 || d.size() < 10 + u16(d, 8))
                return damaged("SHRFMLA");
            const int cce = u16(d, 8);
            // The range is the first and last row (16-bit) and the first and last column (8-bit).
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
            // A CONTINUE joins a formula's tail only after one of its ARRAY, TABLE or STRING
            // records. The CONTINUEs of the FORMULA itself were already merged above.
            if (lastFormula && !lastFormula->tail.empty())
                lastFormula->tail.push_back(r);
            else
                sheet.items.push_back({Slot::Raw, r});
            break;
        case kMergedCells: {
            // The data is a count, then 8 bytes per area. Inverted areas or areas past column 255
            // are dropped, and several MERGEDCELLS records add to one list.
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
            // A missing WINDOW2 is built here and placed just before EOF.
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
            // WINDOW2 comes after the cells, so the dimensions and cells slots are placed before
            // it when no cell record has appeared yet.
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
        // The BOF was just pushed as a raw item, so INDEX sits directly after it.
        if (i == 0) {
            // INDEX and column widths belong near the top even when the file had none.
            addSlot(Slot::Index, haveIndex);
        }
    }
    // This runs when the DIMENSIONS slot was created by a cell record or at EOF, paths that add no
    // column-width slot.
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
        // The anchor's row and column follow the PtgExp byte.
        const int anchorRow = u16(c.f->tokens, 1), anchorCol = u16(c.f->tokens, 3);
        if (c.f->tokens[0] != 0x01)
            continue;
        // The lookup tries the group anchored at the pointed-to cell first (the last match wins),
        // then any group whose range holds this cell.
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
        // Bit 0x08 of grbit is cleared, as the cell no longer points at a group.
        c.f->grbit &= ~0x0008;
        // rebaseShared is given this cell's row and column for the copied tokens; when it reports
        // Unknown, a warning is recorded.
        if (rebaseShared(c.f->tokens, c.f->tokens.size(), row, col) == TokenResult::Unknown)
            noteUnknown(sheet, row, col);
    }
    // Rows are indexed only after the expansion, so each row's reference bounds and the sheet's
    // `forward` set cover the expanded formulas.
    for (auto& [rowNo, row] : sheet.rows)
        indexRow(sheet, rowNo, row);
    return true;
}

// Builds a line such as "Sheet1!B3: …" and adds it once, so repeated calls for one cell do not
// duplicate it.
void Workbook::Impl::noteUnknown(const Sheet& s, int row, int col)
{
    const QString line = s.name + QLatin1Char('!') + cellName(row, col)
                         + QStringLiteral(": formula with tokens this engine does not know; "
                                          "kept unchanged");
    if (!warnings.contains(line))
        warnings << line;
}

}  // namespace tolvan::xls
