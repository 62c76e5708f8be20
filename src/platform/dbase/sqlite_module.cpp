#include "platform/dbase/sqlite_module.h"

#include "platform/dbase/table.h"
#include "platform/text/cp1250.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvan::dbase {

namespace {

// UTF-8 form of each Windows-1250 byte, built once from the shared code page table.
const std::array<std::string, 256>& utf8Table() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            t[size_t(b)] = text::fromCp1250(&c, 1).toStdString();
        }
        return t;
    }();
    return table;
}

struct Vtab : sqlite3_vtab {
    std::unique_ptr<Table> table;
    QString path;
};

enum Plan { kScan = 0, kRowid = 1, kEqBase = 1000 };

struct Cursor : sqlite3_vtab_cursor {
    Vtab* vt = nullptr;
    bool snapshotTaken = false;
    quint32 count = 0;  // records visible when the statement first read the table
    int plan = kScan;
    // Scan: a block of consecutive records.
    std::vector<char> block;
    quint32 blockFirst = 0, blockCount = 0;
    // Equality lookups: the whole table in memory and a sorted index over one column.
    std::vector<char> image;
    int indexedColumn = -1;
    std::vector<std::pair<double, quint32>> numIndex;
    std::vector<std::pair<std::string_view, quint32>> textIndex;
    std::vector<quint32> matches;
    size_t matchPos = 0;
    // Current row.
    quint32 current = 0;
    const char* rec = nullptr;
    bool eof = true;
    std::vector<char> single;  // the record of a rowid lookup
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

int xConnect(sqlite3* db, void*, int argc, const char* const* argv, sqlite3_vtab** out,
             char** err) {
    if (argc != 4) {
        *err = sqlite3_mprintf("dbf: se asteapta un singur argument, calea fisierului .dbf");
        return SQLITE_ERROR;
    }
    const QString path = unquote(argv[3]);
    auto t = Table::open(path, Table::ReadWrite);
    if (!t && QFileInfo::exists(path) && !QFileInfo(path).isWritable())
        t = Table::open(path, Table::ReadOnly);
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

// Counts once per statement: a cursor lives for one statement.
int takeSnapshot(Cursor* c) {
    if (c->snapshotTaken)
        return SQLITE_OK;
    auto n = c->vt->table->recordCount();
    if (!n)
        return setError(c->vt, n.error());
    c->count = *n;
    c->snapshotTaken = true;
    return SQLITE_OK;
}

int loadBlock(Cursor* c, quint32 first) {
    const int L = c->vt->table->header().recordLength;
    const quint32 per = std::max<quint32>(1, quint32((1 << 20) / L));
    const quint32 k = std::min(per, c->count - first);
    c->block.resize(size_t(k) * L);
    if (auto s = c->vt->table->readRecords(first, k, c->block.data()); !s)
        return setError(c->vt, s.error());
    c->blockFirst = first;
    c->blockCount = k;
    return SQLITE_OK;
}

// Positions the scan on the first live record at or after `i`.
int scanFrom(Cursor* c, quint32 i) {
    const int L = c->vt->table->header().recordLength;
    for (; i < c->count; ++i) {
        if (i < c->blockFirst || i >= c->blockFirst + c->blockCount)
            if (int rc = loadBlock(c, i); rc != SQLITE_OK)
                return rc;
        const char* r = c->block.data() + size_t(i - c->blockFirst) * L;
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
    int e = width;
    while (e > 0 && blankByte(p[e - 1]))
        --e;
    return {p, size_t(e)};
}

int buildIndex(Cursor* c, int col) {
    const Table& t = *c->vt->table;
    const int L = t.header().recordLength;
    if (c->image.empty() && c->count) {
        c->image.resize(size_t(c->count) * L);
        if (auto s = c->vt->table->readRecords(0, c->count, c->image.data()); !s)
            return setError(c->vt, s.error());
    }
    const Field& f = t.fields()[col];
    c->indexedColumn = col;
    c->numIndex.clear();
    c->textIndex.clear();
    for (quint32 i = 0; i < c->count; ++i) {
        const char* r = c->image.data() + size_t(i) * L;
        if (r[0] == '*')
            continue;
        if (f.isNumber()) {
            bool ok = true;
            auto v = parseNumberBytes(r + f.offset, f.width, &ok);
            if (v)
                c->numIndex.emplace_back(*v == 0 ? 0.0 : *v, i);
        } else {
            c->textIndex.emplace_back(trimmedText(r + f.offset, f.width), i);
        }
    }
    std::sort(c->numIndex.begin(), c->numIndex.end());
    std::sort(c->textIndex.begin(), c->textIndex.end());
    return SQLITE_OK;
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
    const int L = c->vt->table->header().recordLength;
    c->current = c->matches[c->matchPos++];
    c->rec = c->image.data() + size_t(c->current) * L;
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
        if (id < 1 || id > c->count)
            return SQLITE_OK;
        const int L = c->vt->table->header().recordLength;
        c->single.resize(size_t(L));
        if (auto s = c->vt->table->readRecords(quint32(id - 1), 1, c->single.data()); !s)
            return setError(c->vt, s.error());
        if (c->single[0] == '*')
            return SQLITE_OK;
        c->current = quint32(id - 1);
        c->rec = c->single.data();
        c->eof = false;
        return SQLITE_OK;
    }
    if (idxNum >= kEqBase) {
        const int col = idxNum - kEqBase;
        if (c->indexedColumn != col)
            if (int rc = buildIndex(c, col); rc != SQLITE_OK)
                return rc;
        c->matches.clear();
        c->matchPos = 0;
        const Field& f = c->vt->table->fields()[col];
        double num = 0;
        std::string text;
        if (argc >= 1 && lookupKey(f, argv[0], &num, &text)) {
            if (f.isNumber()) {
                auto it = std::lower_bound(c->numIndex.begin(), c->numIndex.end(),
                                           std::make_pair(num, quint32(0)));
                for (; it != c->numIndex.end() && it->first == num; ++it)
                    c->matches.push_back(it->second);
            } else {
                auto it = std::lower_bound(c->textIndex.begin(), c->textIndex.end(),
                                           std::make_pair(std::string_view(text), quint32(0)));
                for (; it != c->textIndex.end() && it->first == text; ++it)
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
            std::string s;
            s.reserve(sv.size() * 2);
            for (char ch : sv)
                s += t[quint8(ch)];
            sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
        }
        return SQLITE_OK;
    }
    case 'N': case 'F': {
        if (f.isInteger()) {
            // Fast path for whole numbers: blanks, optional sign, digits.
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
            int digits = 0;
            while (i < f.width && v[i] >= '0' && v[i] <= '9') {
                n = n * 10 + (v[i++] - '0');
                ++digits;
            }
            int j = i;
            while (j < f.width && blankByte(v[j]))
                ++j;
            if (digits > 0 && j == f.width) {
                sqlite3_result_int64(ctx, neg ? -n : n);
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

int registerDbfModule(sqlite3* db) {
    (void)utf8Table();
    return sqlite3_create_module_v2(db, "dbf", &kModule, nullptr, nullptr);
}

}  // namespace tolvan::dbase
