#include "platform/dbase/sqlite_module.h"

#include "platform/dbase/journal.h"
#include "platform/dbase/key_index.h"
#include "platform/dbase/record_order.h"
#include "platform/dbase/table.h"
#include "platform/text/cp1250.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <string>
#include <string_view>
#include <vector>

namespace tolvan::dbase {

namespace {

// UTF-8 form of each Windows-1250 byte, built once from the shared code page table.
struct Utf8Char {
    char bytes[4];
    int size;
};

const std::array<Utf8Char, 256>& utf8Table() {
    static const std::array<Utf8Char, 256> table = [] {
        std::array<Utf8Char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QByteArray u = text::fromCp1250(&c, 1).toUtf8().left(4);
            std::memcpy(t[size_t(b)].bytes, u.constData(), size_t(u.size()));
            t[size_t(b)].size = int(u.size());
        }
        return t;
    }();
    return table;
}

// The key indexes of a table's file records (key_index.h), kept from one statement to the
// next while the file is provably unchanged (see validCache()).
struct FileId {
    quint64 inode = 0;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    bool operator==(const FileId&) const = default;
};

struct IndexCache {
    bool valid = false;
    TableStamp stamp;
    FileId keyFile;  // the key index file: every commit of ours replaces it
    quint64 generation = 0;
    std::map<int, std::shared_ptr<const KeyIndex>> keys;  // by column
};

// How many records share a value, per column, estimated from a sample of records: what the
// planner needs to tell an id (a record or a few per value) from a year or a contract type
// (thousands per value). Kept until the table's record count moves by a quarter.
struct ColumnStats {
    bool valid = false;
    quint32 sampledAt = 0;             // the record count the sample was taken at
    std::vector<double> rowsPerValue;  // by column
};

struct Vtab : sqlite3_vtab {
    std::unique_ptr<Table> table;
    QString path;
    IndexCache cache;
    ColumnStats stats;
};

// kSorted: the rows of an ORDER BY over several columns (or one text or date column), its terms
// in idxStr as "column descending" pairs.
enum Plan { kScan = 0, kRowid = 1, kSorted = 2, kEqBase = 1000, kOrderBase = 100000 };

struct Cursor : sqlite3_vtab_cursor {
    Vtab* vt = nullptr;
    // The statement's view, taken at the first filter and held until the cursor closes: the
    // readers' lock, the record count and the file mapping.
    bool reading = false;
    quint32 count = 0;
    quint32 inMap = 0;        // records read straight from the mapping
    quint32 indexed = 0;      // records the indexes cover (the file's committed ones)
    const char* records = nullptr;
    std::shared_ptr<const Table::FileMap> map;
    int plan = kScan;
    std::vector<quint32> matches;  // equality candidates, or the order of an ordered scan
    size_t matchPos = 0;
    std::shared_ptr<const KeyIndex> ordered;  // an ordered scan straight over an index
    bool descending = false;
    // Current row.
    quint32 current = 0;
    const char* rec = nullptr;
    bool eof = true;
    std::vector<char> scratch;
    quint32 prefetched = 0;  // records below this have had their pages mapped in
    size_t window = 0;       // bytes the next prefetch maps ahead: grows as the scan goes on
    quint32 readsUpTo = 0;   // the last record the current filter can visit, plus one
    bool dense = false;      // an equality matching many records: map pages in ahead as a scan
};

int setError(sqlite3_vtab* vt, const QString& message) {
    sqlite3_free(vt->zErrMsg);
    vt->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
    return SQLITE_ERROR;
}

int setError(sqlite3_vtab* vt, const Error& e) { return setError(vt, e.text()); }

QString unquote(const char* arg) {
    QString s = QString::fromUtf8(arg).trimmed();
    if (s.size() >= 2 && (s.front() == QLatin1Char('\'') || s.front() == QLatin1Char('"')) &&
        s.back() == s.front()) {
        const QChar q = s.front();
        s = s.mid(1, s.size() - 2);
        s.replace(QString(2, q), QString(q));
    }
    return s;
}

int xConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
             char** err) {
    if (argc != 4) {
        *err = sqlite3_mprintf("dbf: se asteapta un singur argument, calea fisierului .dbf");
        return SQLITE_ERROR;
    }
    const QString path = unquote(argv[3]);
    // Tables of one session share a journal per folder, so one transaction over several
    // tables commits or rolls back as a whole.
    auto journal = aux ? static_cast<JournalSet*>(aux)->forTable(path) : nullptr;
    auto t = Table::open(path, Table::ReadWrite, journal);
    if (!t && QFileInfo::exists(path) && !QFileInfo(path).isWritable())
        t = Table::open(path, Table::ReadOnly, journal);
    if (!t) {
        *err = sqlite3_mprintf("%s", t.error().text().toUtf8().constData());
        return SQLITE_ERROR;
    }
    QString schema = QStringLiteral("CREATE TABLE x(");
    const auto& fields = (*t)->fields();
    for (int i = 0; i < fields.size(); ++i) {
        if (i)
            schema += QLatin1String(", ");
        schema += QLatin1Char('"') + fields[i].name + QLatin1String("\" ") + fields[i].sqlType();
    }
    schema += QLatin1Char(')');
    const int rc = sqlite3_declare_vtab(db, schema.toUtf8().constData());
    if (rc != SQLITE_OK) {
        *err = sqlite3_mprintf("dbf: %s", sqlite3_errmsg(db));
        return rc;
    }
    sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
    auto* vt = new Vtab;
    std::memset(static_cast<sqlite3_vtab*>(vt), 0, sizeof(sqlite3_vtab));
    vt->table = std::move(*t);
    vt->path = path;
    *out = vt;
    return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab* p) {
    auto* vt = static_cast<Vtab*>(p);
    sqlite3_free(vt->zErrMsg);
    delete vt;
    return SQLITE_OK;
}

bool canSort(const QList<Field>& fields, const sqlite3_index_info* info) {
    if (info->nOrderBy < 1)
        return false;
    for (int i = 0; i < info->nOrderBy; ++i) {
        const int col = info->aOrderBy[i].iColumn;
        if (col < 0 || col >= fields.size() || !canOrderBy(fields[col]))
            return false;
    }
    return true;
}

constexpr int kSampleRecords = 128;

// Records per value of every column, from records spread evenly over the file. Distinct values
// are estimated from the sample as Chao's estimator does (values seen once against values seen
// twice); a sample without any repeat is taken for a key, one record per value. Read with
// pread, outside the statement's view: a writer's change in between only moves an estimate.
const std::vector<double>& columnStats(Vtab* vt, quint32 n) {
    ColumnStats& st = vt->stats;
    if (st.valid && n <= st.sampledAt + st.sampledAt / 4 && n >= st.sampledAt - st.sampledAt / 4)
        return st.rowsPerValue;
    Table& t = *vt->table;
    const QList<Field>& fields = t.fields();
    const int L = t.header().recordLength;
    const quint32 samples = qMin<quint32>(n, kSampleRecords);
    std::vector<std::vector<std::string>> values(size_t(fields.size()));
    std::vector<char> rec(static_cast<size_t>(L));
    quint32 live = 0;
    for (quint32 k = 0; k < samples; ++k) {
        const quint32 i = quint32(quint64(k) * n / samples);
        if (!t.readRecords(i, 1, rec.data()) || rec[0] == '*')
            continue;
        ++live;
        for (qsizetype c = 0; c < fields.size(); ++c)
            values[size_t(c)].emplace_back(trimmedField(rec.data() + fields[c].offset, fields[c].width));
    }
    const double liveRows = samples ? double(n) * live / samples : 0;
    st.rowsPerValue.assign(size_t(fields.size()), 1.0);
    for (size_t c = 0; c < values.size() && live > 0; ++c) {
        std::vector<std::string>& v = values[c];
        std::sort(v.begin(), v.end());
        double distinct = 0, once = 0, twice = 0;
        for (size_t i = 0; i < v.size();) {
            size_t j = i;
            while (j < v.size() && v[j] == v[i])
                ++j;
            ++distinct;
            once += j - i == 1;
            twice += j - i == 2;
            i = j;
        }
        if (once == double(live)) {
            distinct = liveRows;
        } else {
            distinct += once * (once - 1) / (2 * (twice + 1));
            distinct = std::min(distinct, liveRows);
        }
        st.rowsPerValue[c] = std::max(1.0, liveRows / std::max(1.0, distinct));
    }
    st.valid = true;
    st.sampledAt = n;
    return st.rowsPerValue;
}

// What a constraint the module does not answer leaves of the rows: equalities as the column's
// statistics say, a range bound a quarter, as SQLite assumes for its own tables.
double constraintShare(const sqlite3_index_info::sqlite3_index_constraint& c, const std::vector<double>& perValue,
                       double rows) {
    if (c.iColumn < 0)
        return c.op == SQLITE_INDEX_CONSTRAINT_EQ ? 1.0 / rows : 1.0;
    switch (c.op) {
    case SQLITE_INDEX_CONSTRAINT_EQ:
    case SQLITE_INDEX_CONSTRAINT_IS:
        return std::min(1.0, perValue[size_t(c.iColumn)] / rows);
    case SQLITE_INDEX_CONSTRAINT_GT:
    case SQLITE_INDEX_CONSTRAINT_GE:
    case SQLITE_INDEX_CONSTRAINT_LT:
    case SQLITE_INDEX_CONSTRAINT_LE:
        return 0.25;
    default:
        return 1.0;
    }
}

int xBestIndex(sqlite3_vtab* p, sqlite3_index_info* info) {
    auto* vt = static_cast<Vtab*>(p);
    auto n = vt->table->recordCount();
    const double rows = n ? std::max(1.0, double(*n)) : 1e6;
    const std::vector<double> none;
    const std::vector<double>& perValue = n ? columnStats(vt, *n) : none;
    // The rows every usable constraint leaves, whichever of them the module answers: the rows
    // SQLite plans the rest of the statement with.
    double share = 1;
    int rowidCons = -1, eqCons = -1;
    double eqRows = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable)
            continue;
        if (!perValue.empty())
            share *= constraintShare(c, perValue, rows);
        if (c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        if (c.iColumn < 0) {
            rowidCons = i;
            continue;
        }
        // One index per table in a plan: the column whose value picks the fewest records.
        const char* coll = sqlite3_vtab_collation(info, i);
        const double r = perValue.empty() ? 10 : perValue[size_t(c.iColumn)];
        if ((!coll || sqlite3_stricmp(coll, "BINARY") == 0) && (eqCons < 0 || r < eqRows)) {
            eqCons = i;
            eqRows = r;
        }
    }
    const double outRows = std::max(1.0, rows * share);
    // A lookup costs its binary search and a record read per candidate, which lies anywhere
    // in the file; a scan reads records one after another. A value shared by most records is
    // cheaper to scan for.
    const double lookupCost = 1 + std::log2(rows + 1) + 2 * eqRows;
    if (rowidCons >= 0) {
        info->idxNum = kRowid;
        info->aConstraintUsage[rowidCons].argvIndex = 1;
        info->aConstraintUsage[rowidCons].omit = 1;
        info->estimatedCost = 1;
        info->estimatedRows = 1;
        info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    } else if (eqCons >= 0 && lookupCost < rows + 1) {
        info->idxNum = kEqBase + info->aConstraint[eqCons].iColumn;
        // SQLite checks the value again: the index only narrows the candidates.
        info->aConstraintUsage[eqCons].argvIndex = 1;
        info->estimatedCost = lookupCost;
        info->estimatedRows = sqlite3_int64(std::min(eqRows, outRows) + 0.5);
    } else if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn >= 0 &&
               vt->table->fields()[info->aOrderBy[0].iColumn].isNumber()) {
        // Rows in the order of a numeric column straight from its index: MAX(IDCON) or
        // ORDER BY IDCON DESC LIMIT 1 reads one record.
        info->idxNum = kOrderBase + info->aOrderBy[0].iColumn * 2 + (info->aOrderBy[0].desc ? 1 : 0);
        info->orderByConsumed = 1;
        info->estimatedCost = rows + 1;
        info->estimatedRows = sqlite3_int64(outRows);
    } else if (canSort(vt->table->fields(), info)) {
        // Sorting record numbers by the order's columns here is much cheaper than SQLite
        // copying every whole row into its sorter (the register opens in contract order).
        QByteArray terms;
        for (int i = 0; i < info->nOrderBy; ++i)
            terms += QByteArray::number(info->aOrderBy[i].iColumn) + ' ' +
                     (info->aOrderBy[i].desc ? '1' : '0') + ',';
        info->idxNum = kSorted;
        info->idxStr = sqlite3_mprintf("%s", terms.constData());
        info->needToFreeIdxStr = 1;
        info->orderByConsumed = 1;
        info->estimatedCost = rows + 1;
        info->estimatedRows = sqlite3_int64(outRows);
    } else {
        info->idxNum = kScan;
        info->estimatedCost = rows + 1;
        info->estimatedRows = sqlite3_int64(outRows);
    }
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab* p, sqlite3_vtab_cursor** out) {
    auto* c = new Cursor;
    std::memset(static_cast<sqlite3_vtab_cursor*>(c), 0, sizeof(sqlite3_vtab_cursor));
    c->vt = static_cast<Vtab*>(p);
    *out = c;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* p) {
    auto* c = static_cast<Cursor*>(p);
    if (c->reading)
        c->vt->table->endRead();
    delete c;
    return SQLITE_OK;
}

// A file modified this recently may change again within its timestamp's granularity (coarse
// kernel clocks, two-second network file systems) without its mtime moving.
constexpr qint64 kSettledNs = qint64(3) * 1000 * 1000 * 1000;

FileId fileId(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// Indexes from an earlier statement still describe the file when its stamp, this handle's
// writes and the key index file are all unchanged. Every commit of ours replaces the key index
// file, so a change by another of our processes is seen even within one clock tick; without
// that file only a table left alone for a few seconds is trusted.
bool validCache(const Vtab* vt, const TableStamp& stamp, const FileId& keyFile) {
    const IndexCache& k = vt->cache;
    if (!k.valid || !(k.stamp == stamp) || !(k.keyFile == keyFile) ||
        k.generation != vt->table->writeGeneration())
        return false;
    if (keyFile.size >= 0)
        return true;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec - stamp.mtimeNs > kSettledNs;
}

// The statement's view of the table, once per cursor: count and records under the readers'
// lock, held until the cursor closes, so another process's change is seen whole or not at all.
int beginView(Cursor* c) {
    if (c->reading)
        return SQLITE_OK;
    Vtab* vt = c->vt;
    Table& t = *vt->table;
    if (auto s = t.beginRead(); !s)
        return setError(vt, s.error());
    c->reading = true;
    auto stamp = t.stamp();
    auto n = stamp ? t.recordCount() : Result<quint32>(stamp.error());
    if (!n)
        return setError(vt, n.error());
    c->count = *n;
    c->inMap = t.recordsInFile(*n);
    const Header& h = t.header();
    auto map = t.mapFile(h.recordOffset(c->inMap));
    if (!map)
        return setError(vt, map.error());
    c->map = *map;
    c->records = c->map->data ? c->map->data + h.headerLength : nullptr;
    c->indexed = qMin(stamp->recordCount(), c->inMap);
    const FileId keyFile = fileId(keyIndexPath(vt->path));
    if (!validCache(vt, *stamp, keyFile)) {
        vt->cache = IndexCache{};
        vt->cache.valid = true;
        vt->cache.stamp = *stamp;
        vt->cache.keyFile = keyFile;
        vt->cache.generation = t.writeGeneration();
    }
    return SQLITE_OK;
}

// Record `i` as this handle sees it; nullptr (with the error set) when it cannot be read.
const char* recordAt(Cursor* c, quint32 i) {
    Table& t = *c->vt->table;
    const int L = t.header().recordLength;
    if (const QByteArray* staged = t.stagedRecord(i)) {
        c->scratch.assign(staged->constData(), staged->constData() + L);
        return c->scratch.data();
    }
    if (i < c->inMap)
        return c->records + size_t(i) * size_t(L);
    c->scratch.resize(size_t(L));
    if (auto s = t.readRecords(i, 1, c->scratch.data()); !s) {
        setError(c->vt, s.error());
        return nullptr;
    }
    return c->scratch.data();
}

// A scan maps in the pages ahead of it in one call instead of a page fault every few pages,
// which is most of a scan's cost on a virtual machine: 64 KB first, doubling up to a megabyte,
// never past the last record the filter can visit, and each page once per statement.
void prefetch(Cursor* c, quint32 i) {
    const quint32 end = qMin(c->inMap, c->readsUpTo);
    if (i >= end || i < c->prefetched)
        return;
    const size_t L = c->vt->table->header().recordLength;
    c->window = c->window ? qMin<size_t>(c->window * 2, size_t(1) << 20) : size_t(64) << 10;
    const quint32 upTo = quint32(qMin<quint64>(end, i + qMax<size_t>(1, c->window / L)));
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = uintptr_t(c->records + size_t(i) * L) & ~(page - 1);
    const uintptr_t to = uintptr_t(c->records + size_t(upTo) * L);
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ);
    c->prefetched = upTo;
}

// Positions the scan on the first live record at or after `i`.
int scanFrom(Cursor* c, quint32 i) {
    for (; i < c->count; ++i) {
        if (i >= c->prefetched)
            prefetch(c, i);
        const char* r = recordAt(c, i);
        if (!r)
            return SQLITE_ERROR;
        if (r[0] != '*') {
            c->current = i;
            c->rec = r;
            c->eof = false;
            return SQLITE_OK;
        }
    }
    c->eof = true;
    return SQLITE_OK;
}

bool blankByte(char ch) { return ch == ' ' || ch == '\0'; }

// The index of column `col` over the committed records: kept from an earlier statement, read
// from the key index file, or built from the mapping (and then written for the next process).
std::shared_ptr<const KeyIndex> keyIndex(Cursor* c, int col) {
    Vtab* vt = c->vt;
    IndexCache& k = vt->cache;
    if (auto it = k.keys.find(col); it != k.keys.end())
        return it->second;
    Table& t = *vt->table;
    const Field& f = t.fields()[col];
    const QString name = f.name.toUpper();
    // The file holds only committed records outside a transaction of this handle; inside
    // one, records it wrote early may be in it, so nothing is read from or written to disk.
    const bool committedFile = !t.inTransaction();
    const KeyIndexes* kept = committedFile ? t.keyIndexes(k.stamp) : nullptr;
    std::shared_ptr<const KeyIndex> ix;
    if (kept && kept->count(name)) {
        ix = std::make_shared<const KeyIndex>(kept->at(name));
    } else {
        auto built = buildKeyIndex(f, c->records, c->indexed, t.header().recordLength);
        if (committedFile && t.keepKeyIndex(k.stamp, name, built))
            k.keyFile = fileId(keyIndexPath(vt->path));
        ix = std::make_shared<const KeyIndex>(std::move(built));
    }
    k.keys[col] = ix;
    return ix;
}

// Records the indexes do not describe for this statement: this handle's staged ones and the
// ones its transaction already wrote past the committed end.
std::vector<quint32> unindexedRecords(const Cursor* c) {
    std::vector<quint32> out;
    for (const auto& [index, bytes] : c->vt->table->stagedRecords())
        if (index < c->count)
            out.push_back(index);
    for (quint32 i = c->indexed; i < c->count; ++i)
        if (!c->vt->table->stagedRecord(i))
            out.push_back(i);
    return out;
}

// The key a value would have in column `f` (KeyIndex), as SQLite compares it; false when
// nothing can match.
bool lookupKey(const Field& f, sqlite3_value* v, double* key) {
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL)
        return false;
    if (f.isNumber()) {
        if (sqlite3_value_numeric_type(v) == SQLITE_TEXT || sqlite3_value_type(v) == SQLITE_BLOB)
            return false;
        *key = sqlite3_value_double(v);
        if (*key == 0)
            *key = 0.0;
        return true;
    }
    const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const QString q = QString::fromUtf8(s ? s : "");
    if (f.type == 'D') {
        if (q.size() != 10 || q.at(4) != QLatin1Char('-') || q.at(7) != QLatin1Char('-'))
            return false;
        *key = textKey((q.left(4) + q.mid(5, 2) + q.mid(8, 2)).toStdString());
        return true;
    }
    if (f.type == 'L')
        return false;
    auto bytes = encodeText(q, 1 << 20);
    if (!bytes)
        return false;
    *key = textKey(trimmedField(bytes->constData(), int(bytes->size())));
    return true;
}

// Moves to the next live candidate of an equality lookup or ordered scan.
int nextMatch(Cursor* c) {
    for (;;) {
        quint32 i = 0;
        if (c->ordered) {
            // Straight over the index: the unkeyed records first (they sort as NULL), then the
            // keys; backwards when descending.
            const KeyIndex& ix = *c->ordered;
            const size_t total = ix.unkeyed.size() + ix.keys.size();
            if (c->matchPos >= total)
                break;
            const size_t at = c->descending ? total - 1 - c->matchPos : c->matchPos;
            i = at < ix.unkeyed.size() ? ix.unkeyed[at] : ix.keys[at - ix.unkeyed.size()].second;
        } else {
            if (c->matchPos >= c->matches.size())
                break;
            i = c->matches[c->matchPos];
        }
        ++c->matchPos;
        if (c->dense)
            prefetch(c, i);
        const char* r = recordAt(c, i);
        if (!r)
            return SQLITE_ERROR;
        if (r[0] == '*')
            continue;
        c->current = i;
        c->rec = r;
        c->eof = false;
        return SQLITE_OK;
    }
    c->eof = true;
    return SQLITE_OK;
}

// Key of column `f` in a record for ordering: nullopt sorts first, as NULL does.
std::optional<double> orderKey(const Field& f, const char* record) {
    bool ok = true;
    const auto v = parseNumberBytes(record + f.offset, f.width, &ok);
    if (!ok || !v)
        return std::nullopt;
    return *v == 0 ? 0.0 : *v;
}

int filterEqual(Cursor* c, int col, int argc, sqlite3_value** argv) {
    c->ordered.reset();
    c->matches.clear();
    c->matchPos = 0;
    const Field& f = c->vt->table->fields()[col];
    double key = 0;
    if (argc < 1 || !lookupKey(f, argv[0], &key))
        return nextMatch(c);
    c->matches = keyIndex(c, col)->matches(key);
    // Matches in record order; when they lie a page or two apart (one lessee holding every
    // contract, the payments of a year), their pages are mapped in as a scan's are, up to the
    // last match. Pages mapped in by an earlier lookup of the statement stay mapped.
    const size_t gap = c->matches.empty() ? 0 : size_t(c->count) / c->matches.size();
    c->dense = c->matches.size() >= 64 &&
               gap * c->vt->table->header().recordLength <= 2 * size_t(sysconf(_SC_PAGESIZE));
    if (c->dense)
        c->readsUpTo = c->matches.back() + 1;
    // SQLite checks every candidate's value again, so records the index does not describe are
    // offered as they are; a staged record that left the key is dropped by that check.
    const std::vector<quint32> extra = unindexedRecords(c);
    if (!extra.empty()) {
        c->matches.insert(c->matches.end(), extra.begin(), extra.end());
        std::sort(c->matches.begin(), c->matches.end());
        c->matches.erase(std::unique(c->matches.begin(), c->matches.end()), c->matches.end());
    }
    return nextMatch(c);
}

int filterOrdered(Cursor* c, int col, bool descending) {
    c->matches.clear();
    c->matchPos = 0;
    c->descending = descending;
    c->ordered = keyIndex(c, col);
    const std::vector<quint32> extra = unindexedRecords(c);
    if (extra.empty())
        return nextMatch(c);
    // This handle's own changes: merge them into one explicit order.
    const Field& f = c->vt->table->fields()[col];
    std::vector<std::pair<std::optional<double>, quint32>> all;
    for (quint32 r : c->ordered->unkeyed)
        all.emplace_back(std::nullopt, r);
    for (const auto& [key, r] : c->ordered->keys)
        all.emplace_back(key, r);
    std::erase_if(all, [&](const auto& e) {
        return std::binary_search(extra.begin(), extra.end(), e.second);
    });
    for (quint32 r : extra) {
        const char* rec = recordAt(c, r);
        if (!rec)
            return SQLITE_ERROR;
        all.emplace_back(orderKey(f, rec), r);
    }
    std::stable_sort(all.begin(), all.end());
    if (descending)
        std::reverse(all.begin(), all.end());
    c->ordered.reset();
    for (const auto& e : all)
        c->matches.push_back(e.second);
    return nextMatch(c);
}

int filterSorted(Cursor* c, const char* idxStr) {
    c->ordered.reset();
    c->matches.clear();
    c->matchPos = 0;
    const QList<Field>& fields = c->vt->table->fields();
    std::vector<OrderTerm> terms;
    for (const QByteArray& t : QByteArray(idxStr ? idxStr : "").split(',')) {
        const QList<QByteArray> parts = t.split(' ');
        if (parts.size() != 2)
            continue;
        const int col = parts[0].toInt();
        if (col < 0 || col >= fields.size())
            return setError(c->vt, QStringLiteral("ordine necunoscuta"));
        terms.push_back({&fields[col], parts[1] == "1"});
    }
    auto order = orderRecords(terms, c->count, [c](quint32 i) {
        prefetch(c, i);
        return recordAt(c, i);
    });
    if (!order)
        return SQLITE_ERROR;
    c->matches = std::move(*order);
    return nextMatch(c);
}

int xFilter(sqlite3_vtab_cursor* p, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
    auto* c = static_cast<Cursor*>(p);
    if (int rc = beginView(c); rc != SQLITE_OK)
        return rc;
    c->plan = idxNum;
    c->eof = true;
    c->dense = false;
    c->readsUpTo = c->count;
    if (idxNum == kRowid) {
        if (argc < 1 || sqlite3_value_numeric_type(argv[0]) != SQLITE_INTEGER)
            return SQLITE_OK;
        const sqlite3_int64 id = sqlite3_value_int64(argv[0]);
        if (id < 1 || id > c->count)
            return SQLITE_OK;
        const char* r = recordAt(c, quint32(id - 1));
        if (!r)
            return SQLITE_ERROR;
        if (r[0] == '*')
            return SQLITE_OK;
        c->current = quint32(id - 1);
        c->rec = r;
        c->eof = false;
        return SQLITE_OK;
    }
    if (idxNum >= kOrderBase) {
        const int code = idxNum - kOrderBase;
        return filterOrdered(c, code / 2, code % 2 == 1);
    }
    if (idxNum >= kEqBase)
        return filterEqual(c, idxNum - kEqBase, argc, argv);
    if (idxNum == kSorted)
        return filterSorted(c, idxStr);
    c->ordered.reset();
    return scanFrom(c, 0);
}

int xNext(sqlite3_vtab_cursor* p) {
    auto* c = static_cast<Cursor*>(p);
    if (c->plan == kRowid) {
        c->eof = true;
        return SQLITE_OK;
    }
    if (c->plan >= kEqBase || c->plan == kSorted)
        return nextMatch(c);
    return scanFrom(c, c->current + 1);
}

int xEof(sqlite3_vtab_cursor* p) { return static_cast<Cursor*>(p)->eof ? 1 : 0; }

int xRowid(sqlite3_vtab_cursor* p, sqlite3_int64* id) {
    *id = sqlite3_int64(static_cast<Cursor*>(p)->current) + 1;
    return SQLITE_OK;
}

void resultError(sqlite3_context* ctx, Cursor* c, const Field& f, const char* what) {
    const qint64 at = c->vt->table->header().recordOffset(c->current) + f.offset;
    const QString msg = Error{c->vt->path, at, QStringLiteral("coloana %1: '%2' %3")
                                                   .arg(f.name,
                                                        QString::fromLatin1(c->rec + f.offset,
                                                                            f.width).trimmed(),
                                                        QString::fromLatin1(what))}
                            .text();
    sqlite3_result_error(ctx, msg.toUtf8().constData(), -1);
}

int xColumn(sqlite3_vtab_cursor* p, sqlite3_context* ctx, int col) {
    auto* c = static_cast<Cursor*>(p);
    if (sqlite3_vtab_nochange(ctx))
        return SQLITE_OK;  // an UPDATE that leaves this column alone keeps its bytes
    const Field& f = c->vt->table->fields()[col];
    const char* v = c->rec + f.offset;
    switch (f.type) {
    case 'C': {
        const std::string_view sv = trimmedField(v, f.width);
        // Text goes to SQLite NUL-terminated (length -1): a value without its terminator is
        // copied once here and grown again by every sqlite3_column_text.
        if (sv.empty()) {
            sqlite3_result_text(ctx, "", -1, SQLITE_STATIC);  // most wide columns are blank
            return SQLITE_OK;
        }
        char buf[256 * 4 + 1];
        char* o = buf;
        const std::string_view part = sv.substr(0, 256);
        const auto& t = utf8Table();
        bool nul = false;
        for (char ch : part) {
            if (quint8(ch) < 0x80) {
                *o++ = ch;
                nul |= ch == '\0';
            } else {
                const Utf8Char& u = t[quint8(ch)];
                std::memcpy(o, u.bytes, 4);
                o += u.size;
            }
        }
        *o = '\0';
        // A NUL inside the value keeps it whole by its length.
        sqlite3_result_text(ctx, buf, nul ? int(o - buf) : -1, SQLITE_TRANSIENT);
        return SQLITE_OK;
    }
    case 'N': case 'F': {
        // Fast path for plain decimals: blanks, optional sign, digits, optional point and
        // digits. Up to 15 digits the integer and 10^d are exact doubles, so one division
        // gives the correctly rounded value, the same as strtod.
        {
            static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                                1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16,
                                                1e17, 1e18};
            int i = 0;
            while (i < f.width && blankByte(v[i]))
                ++i;
            if (i == f.width) {
                sqlite3_result_null(ctx);
                return SQLITE_OK;
            }
            bool neg = false;
            if (v[i] == '-' || v[i] == '+')
                neg = v[i++] == '-';
            sqlite3_int64 n = 0;
            int digits = 0, fraction = -1;
            for (; i < f.width; ++i) {
                if (v[i] >= '0' && v[i] <= '9') {
                    n = n * 10 + (v[i] - '0');
                    ++digits;
                    if (fraction >= 0)
                        ++fraction;
                } else if (v[i] == '.' && fraction < 0) {
                    fraction = 0;
                } else {
                    break;
                }
            }
            int j = i;
            while (j < f.width && blankByte(v[j]))
                ++j;
            if (digits > 0 && digits <= 15 && j == f.width) {
                if (neg)
                    n = -n;
                if (f.isInteger() && fraction <= 0)
                    sqlite3_result_int64(ctx, n);
                else if (fraction <= 0)
                    f.isInteger() ? sqlite3_result_int64(ctx, n) : sqlite3_result_double(ctx, double(n));
                else if (f.isInteger())
                    sqlite3_result_int64(ctx, sqlite3_int64(std::llround(double(n) / kPow10[fraction])));
                else
                    sqlite3_result_double(ctx, double(n) / kPow10[fraction]);
                return SQLITE_OK;
            }
        }
        bool ok = true;
        auto d = parseNumberBytes(v, f.width, &ok);
        if (!ok) {
            resultError(ctx, c, f, "nu este un numar");
            return SQLITE_ERROR;
        }
        if (!d)
            sqlite3_result_null(ctx);
        else if (f.isInteger())
            sqlite3_result_int64(ctx, sqlite3_int64(std::llround(*d)));
        else
            sqlite3_result_double(ctx, *d);
        return SQLITE_OK;
    }
    case 'D': {
        bool blank = true, zeros = true, digits = true;
        for (int i = 0; i < 8; ++i) {
            blank = blank && blankByte(v[i]);
            zeros = zeros && v[i] == '0';
            digits = digits && v[i] >= '0' && v[i] <= '9';
        }
        if (blank || zeros) {
            sqlite3_result_null(ctx);
            return SQLITE_OK;
        }
        const int month = (v[4] - '0') * 10 + (v[5] - '0');
        const int day = (v[6] - '0') * 10 + (v[7] - '0');
        if (!digits || month < 1 || month > 12 || day < 1 || day > 31) {
            resultError(ctx, c, f, "nu este o data");
            return SQLITE_ERROR;
        }
        const char out[10] = {v[0], v[1], v[2], v[3], '-', v[4], v[5], '-', v[6], v[7]};
        sqlite3_result_text(ctx, out, 10, SQLITE_TRANSIENT);
        return SQLITE_OK;
    }
    case 'L':
        switch (v[0]) {
        case 'T': case 't': case 'Y': case 'y': sqlite3_result_int(ctx, 1); break;
        case 'F': case 'f': case 'N': case 'n': sqlite3_result_int(ctx, 0); break;
        default: sqlite3_result_null(ctx);
        }
        return SQLITE_OK;
    default:
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
}

QVariant toVariant(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return QVariant(sqlite3_value_double(v));
    case SQLITE_NULL: return QVariant();
    default: {
        const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QVariant(QString::fromUtf8(s ? s : "", sqlite3_value_bytes(v)));
    }
    }
}

// Encodes the new values into `rec`; columns SQLite reports unchanged keep their bytes.
int encodeRow(Vtab* vt, int argc, sqlite3_value** argv, char* rec) {
    const auto& fields = vt->table->fields();
    for (int i = 0; i < fields.size() && i + 2 < argc; ++i) {
        sqlite3_value* v = argv[i + 2];
        if (sqlite3_value_nochange(v))
            continue;
        if (sqlite3_value_type(v) == SQLITE_BLOB)
            return setError(vt, Error{vt->path, -1, QStringLiteral("coloana %1: valorile binare "
                                                                   "nu pot fi memorate")
                                                        .arg(fields[i].name)});
        if (auto s = encodeField(fields[i], toVariant(v), rec, vt->path); !s) {
            setError(vt, s.error());
            return SQLITE_CONSTRAINT;
        }
    }
    return SQLITE_OK;
}

int xUpdate(sqlite3_vtab* p, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    auto* vt = static_cast<Vtab*>(p);
    Table& t = *vt->table;
    const int L = t.header().recordLength;
    if (argc == 1) {
        const sqlite3_int64 id = sqlite3_value_int64(argv[0]);
        if (auto s = t.setDeleted(quint32(id - 1), true); !s)
            return setError(vt, s.error());
        return SQLITE_OK;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        if (sqlite3_value_type(argv[1]) != SQLITE_NULL)
            return setError(vt, QStringLiteral("%1: numarul inregistrarii (rowid) nu poate fi ales")
                                    .arg(vt->path));
        std::vector<char> rec(size_t(L), ' ');
        if (int rc = encodeRow(vt, argc, argv, rec.data()); rc != SQLITE_OK)
            return rc;
        quint32 first = 0;
        if (auto s = t.appendRaw(QByteArray(rec.data(), L), &first); !s)
            return setError(vt, s.error());
        *rowid = sqlite3_int64(first) + 1;
        return SQLITE_OK;
    }
    const sqlite3_int64 id = sqlite3_value_int64(argv[0]);
    if (sqlite3_value_int64(argv[1]) != id)
        return setError(vt, QStringLiteral("%1: numarul inregistrarii (rowid) nu poate fi schimbat")
                                .arg(vt->path));
    std::vector<char> rec(size_t(L), ' ');
    if (auto s = t.readRecords(quint32(id - 1), 1, rec.data()); !s)
        return setError(vt, s.error());
    if (int rc = encodeRow(vt, argc, argv, rec.data()); rc != SQLITE_OK)
        return rc;
    if (auto s = t.writeRecord(quint32(id - 1), rec.data()); !s)
        return setError(vt, s.error());
    return SQLITE_OK;
}

int xBegin(sqlite3_vtab* p) {
    auto* vt = static_cast<Vtab*>(p);
    if (auto s = vt->table->begin(); !s)
        return setError(vt, s.error());
    return SQLITE_OK;
}

int xSync(sqlite3_vtab* p) {
    auto* vt = static_cast<Vtab*>(p);
    if (auto s = vt->table->prepareCommit(); !s)
        return setError(vt, s.error());
    return SQLITE_OK;
}

int xCommit(sqlite3_vtab* p) {
    auto* vt = static_cast<Vtab*>(p);
    if (auto s = vt->table->commit(); !s)
        return setError(vt, s.error());
    return SQLITE_OK;
}

int xRollback(sqlite3_vtab* p) {
    auto* vt = static_cast<Vtab*>(p);
    if (auto s = vt->table->rollback(); !s)
        return setError(vt, s.error());
    return SQLITE_OK;
}

int xSavepoint(sqlite3_vtab* p, int i) {
    auto* vt = static_cast<Vtab*>(p);
    vt->table->releaseSavepoint(i);
    while (vt->table->savepoint() < i) {
    }
    return SQLITE_OK;
}

int xRelease(sqlite3_vtab* p, int i) {
    static_cast<Vtab*>(p)->table->releaseSavepoint(i);
    return SQLITE_OK;
}

int xRollbackTo(sqlite3_vtab* p, int i) {
    auto* vt = static_cast<Vtab*>(p);
    if (auto s = vt->table->rollbackTo(i); !s)
        return setError(vt, s.error());
    return SQLITE_OK;
}

sqlite3_module makeModule() {
    sqlite3_module m{};
    m.iVersion = 2;
    m.xCreate = xConnect;
    m.xConnect = xConnect;
    m.xBestIndex = xBestIndex;
    m.xDisconnect = xDisconnect;
    m.xDestroy = xDisconnect;  // dropping the SQL table never deletes the file
    m.xOpen = xOpen;
    m.xClose = xClose;
    m.xFilter = xFilter;
    m.xNext = xNext;
    m.xEof = xEof;
    m.xColumn = xColumn;
    m.xRowid = xRowid;
    m.xUpdate = xUpdate;
    m.xBegin = xBegin;
    m.xSync = xSync;
    m.xCommit = xCommit;
    m.xRollback = xRollback;
    m.xSavepoint = xSavepoint;
    m.xRelease = xRelease;
    m.xRollbackTo = xRollbackTo;
    return m;
}

const sqlite3_module kModule = makeModule();

}  // namespace

int registerDbfModule(sqlite3* db, JournalSet* journals) {
    (void)utf8Table();
    return sqlite3_create_module_v2(db, "dbf", &kModule, journals, nullptr);
}

}  // namespace tolvan::dbase
