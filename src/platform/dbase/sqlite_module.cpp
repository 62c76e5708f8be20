#include "platform/dbase/sqlite_module.h"

#include "platform/dbase/journal.h"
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
#include <sys/stat.h>
#include <time.h>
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

// The records of a table as one statement reads them, and the equality indexes built over
// them. Shared between statements while the file is provably unchanged (see tableImage()).
struct Image {
    std::unique_ptr<char[]> bytes;
    quint32 count = 0;
    struct Index {
        std::vector<std::pair<double, quint32>> num;
        std::vector<std::pair<std::string_view, quint32>> text;
    };
    std::map<int, std::shared_ptr<const Index>> indexes;  // by column
};

struct Vtab : sqlite3_vtab {
    std::unique_ptr<Table> table;
    QString path;
    // Kept from an earlier statement, with what the file looked like when it was read.
    std::shared_ptr<Image> cached;
    struct stat cachedStat {};
    quint64 cachedGeneration = 0;
};

enum Plan { kScan = 0, kRowid = 1, kEqBase = 1000 };

struct Cursor : sqlite3_vtab_cursor {
    Vtab* vt = nullptr;
    bool snapshotTaken = false;
    std::shared_ptr<Image> image;  // read once per statement
    int plan = kScan;
    std::shared_ptr<const Image::Index> index;
    int indexedColumn = -1;
    std::vector<quint32> matches;
    size_t matchPos = 0;
    // Current row.
    quint32 current = 0;
    const char* rec = nullptr;
    bool eof = true;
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

int xBestIndex(sqlite3_vtab* p, sqlite3_index_info* info) {
    auto* vt = static_cast<Vtab*>(p);
    auto n = vt->table->recordCount();
    const double rows = n ? double(*n) : 1e6;
    int rowidCons = -1, eqCons = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        if (c.iColumn < 0) {
            rowidCons = i;
        } else if (eqCons < 0) {
            const char* coll = sqlite3_vtab_collation(info, i);
            if (!coll || sqlite3_stricmp(coll, "BINARY") == 0)
                eqCons = i;
        }
    }
    if (rowidCons >= 0) {
        info->idxNum = kRowid;
        info->aConstraintUsage[rowidCons].argvIndex = 1;
        info->aConstraintUsage[rowidCons].omit = 1;
        info->estimatedCost = 1;
        info->estimatedRows = 1;
        info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    } else if (eqCons >= 0) {
        info->idxNum = kEqBase + info->aConstraint[eqCons].iColumn;
        // SQLite checks the value again: the index only narrows the candidates.
        info->aConstraintUsage[eqCons].argvIndex = 1;
        info->estimatedCost = 10 + std::log2(rows + 1);
        info->estimatedRows = 10;
    } else {
        info->idxNum = kScan;
        info->estimatedCost = rows + 1;
        info->estimatedRows = sqlite3_int64(rows) + 1;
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
    delete static_cast<Cursor*>(p);
    return SQLITE_OK;
}

constexpr qint64 kMaxCachedBytes = qint64(512) << 20;
// A file modified this recently may change again within its timestamp's granularity (coarse
// kernel clocks, two-second network file systems) without its mtime moving.
constexpr qint64 kSettledNs = qint64(3) * 1000 * 1000 * 1000;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The records of the table for one statement: read from the file, or the copy an earlier
// statement read when size, times, inode, record count and this handle's writes all show the
// file unchanged since.
int tableImage(Cursor* c) {
    Vtab* vt = c->vt;
    Table& t = *vt->table;
    // The count and the records are read under the readers' lock: a writer elsewhere is seen
    // before or after its change, never half-way.
    if (auto s = t.beginRead(); !s)
        return setError(vt, s.error());
    struct ReadEnd {
        Table& t;
        ~ReadEnd() { t.endRead(); }
    } readEnd{t};
    auto n = t.recordCount();
    if (!n)
        return setError(vt, n.error());
    struct stat st {};
    const bool statOk = ::stat(QFile::encodeName(vt->path).constData(), &st) == 0;
    if (statOk && vt->cached && vt->cached->count == *n && sameFile(st, vt->cachedStat) &&
        vt->cachedGeneration == t.writeGeneration() && !t.inTransaction()) {
        c->image = vt->cached;
        return SQLITE_OK;
    }
    vt->cached.reset();
    auto img = std::make_shared<Image>();
    const size_t bytes = size_t(*n) * t.header().recordLength;
    img->bytes.reset(new char[bytes ? bytes : 1]);
    img->count = *n;
    if (auto s = t.readRecords(0, *n, img->bytes.get()); !s)
        return setError(vt, s.error());
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 ageNs = (qint64(now.tv_sec) - st.st_mtim.tv_sec) * 1000000000LL +
                         (now.tv_nsec - st.st_mtim.tv_nsec);
    if (statOk && ageNs > kSettledNs && qint64(bytes) <= kMaxCachedBytes && !t.inTransaction()) {
        vt->cached = img;
        vt->cachedStat = st;
        vt->cachedGeneration = t.writeGeneration();
    }
    c->image = std::move(img);
    return SQLITE_OK;
}

int takeSnapshot(Cursor* c) {
    if (c->snapshotTaken)
        return SQLITE_OK;
    if (int rc = tableImage(c); rc != SQLITE_OK)
        return rc;
    c->snapshotTaken = true;
    return SQLITE_OK;
}

const char* recordAt(const Cursor* c, quint32 i) {
    return c->image->bytes.get() + size_t(i) * c->vt->table->header().recordLength;
}

// Positions the scan on the first live record at or after `i`.
int scanFrom(Cursor* c, quint32 i) {
    for (; i < c->image->count; ++i) {
        const char* r = recordAt(c, i);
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

std::string_view trimmedText(const char* p, int width) {
    static const std::string kBlanks(256, ' ');
    if (width > 0 && !blankByte(p[width - 1]))
        return {p, size_t(width)};
    if (width <= 256 && std::memcmp(p, kBlanks.data(), size_t(width)) == 0)
        return {};  // wide blank columns are common: compare them in one go
    int e = width;
    while (e > 0 && blankByte(p[e - 1]))
        --e;
    return {p, size_t(e)};
}

void useIndex(Cursor* c, int col) {
    Image& img = *c->image;
    auto it = img.indexes.find(col);
    if (it == img.indexes.end()) {
        const Field& f = c->vt->table->fields()[col];
        auto idx = std::make_shared<Image::Index>();
        for (quint32 i = 0; i < img.count; ++i) {
            const char* r = recordAt(c, i);
            if (r[0] == '*')
                continue;
            if (f.isNumber()) {
                bool ok = true;
                auto v = parseNumberBytes(r + f.offset, f.width, &ok);
                if (v)
                    idx->num.emplace_back(*v == 0 ? 0.0 : *v, i);
            } else {
                idx->text.emplace_back(trimmedText(r + f.offset, f.width), i);
            }
        }
        std::sort(idx->num.begin(), idx->num.end());
        std::sort(idx->text.begin(), idx->text.end());
        it = img.indexes.emplace(col, std::move(idx)).first;
    }
    c->index = it->second;
    c->indexedColumn = col;
}

// The key a value would have in column `f`, as SQLite compares it; false when nothing can match.
bool lookupKey(const Field& f, sqlite3_value* v, double* num, std::string* text) {
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL)
        return false;
    if (f.isNumber()) {
        if (sqlite3_value_numeric_type(v) == SQLITE_TEXT || sqlite3_value_type(v) == SQLITE_BLOB)
            return false;
        *num = sqlite3_value_double(v);
        if (*num == 0)
            *num = 0.0;
        return true;
    }
    const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const QString q = QString::fromUtf8(s ? s : "");
    if (f.type == 'D') {
        if (q.size() != 10 || q.at(4) != QLatin1Char('-') || q.at(7) != QLatin1Char('-'))
            return false;
        *text = (q.left(4) + q.mid(5, 2) + q.mid(8, 2)).toStdString();
        return true;
    }
    if (f.type == 'L')
        return false;
    auto bytes = encodeText(q, 1 << 20);
    if (!bytes)
        return false;
    std::string_view sv(bytes->constData(), size_t(bytes->size()));
    while (!sv.empty() && blankByte(sv.back()))
        sv.remove_suffix(1);
    *text = std::string(sv);
    return true;
}

int nextMatch(Cursor* c) {
    if (c->matchPos >= c->matches.size()) {
        c->eof = true;
        return SQLITE_OK;
    }
    c->current = c->matches[c->matchPos++];
    c->rec = recordAt(c, c->current);
    c->eof = false;
    return SQLITE_OK;
}

int xFilter(sqlite3_vtab_cursor* p, int idxNum, const char*, int argc, sqlite3_value** argv) {
    auto* c = static_cast<Cursor*>(p);
    if (int rc = takeSnapshot(c); rc != SQLITE_OK)
        return rc;
    c->plan = idxNum;
    c->eof = true;
    if (idxNum == kRowid) {
        if (argc < 1 || sqlite3_value_numeric_type(argv[0]) != SQLITE_INTEGER)
            return SQLITE_OK;
        const sqlite3_int64 id = sqlite3_value_int64(argv[0]);
        if (id < 1 || id > c->image->count)
            return SQLITE_OK;
        const char* r = recordAt(c, quint32(id - 1));
        if (r[0] == '*')
            return SQLITE_OK;
        c->current = quint32(id - 1);
        c->rec = r;
        c->eof = false;
        return SQLITE_OK;
    }
    if (idxNum >= kEqBase) {
        const int col = idxNum - kEqBase;
        if (c->indexedColumn != col)
            useIndex(c, col);
        c->matches.clear();
        c->matchPos = 0;
        const Field& f = c->vt->table->fields()[col];
        double num = 0;
        std::string text;
        if (argc >= 1 && lookupKey(f, argv[0], &num, &text)) {
            if (f.isNumber()) {
                const auto& ix = c->index->num;
                auto it = std::lower_bound(ix.begin(), ix.end(), std::make_pair(num, quint32(0)));
                for (; it != ix.end() && it->first == num; ++it)
                    c->matches.push_back(it->second);
            } else {
                const auto& ix = c->index->text;
                auto it = std::lower_bound(ix.begin(), ix.end(),
                                           std::make_pair(std::string_view(text), quint32(0)));
                for (; it != ix.end() && it->first == text; ++it)
                    c->matches.push_back(it->second);
            }
        }
        return nextMatch(c);
    }
    return scanFrom(c, 0);
}

int xNext(sqlite3_vtab_cursor* p) {
    auto* c = static_cast<Cursor*>(p);
    if (c->plan == kRowid) {
        c->eof = true;
        return SQLITE_OK;
    }
    if (c->plan >= kEqBase)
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
        const std::string_view sv = trimmedText(v, f.width);
        if (sv.empty()) {
            sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);  // most wide columns are blank
            return SQLITE_OK;
        }
        bool ascii = true;
        for (char ch : sv)
            if (quint8(ch) >= 0x80 || ch == '\0') {
                ascii = false;
                break;
            }
        if (ascii) {
            sqlite3_result_text(ctx, sv.data(), int(sv.size()), SQLITE_TRANSIENT);
        } else {
            const auto& t = utf8Table();
            char buf[256 * 4];
            std::string_view part = sv.substr(0, 256);
            char* o = buf;
            for (char ch : part) {
                const Utf8Char& u = t[quint8(ch)];
                std::memcpy(o, u.bytes, 4);
                o += u.size;
            }
            const std::string_view s(buf, size_t(o - buf));
            sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
        }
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
