/*
 * Runs SQL over the dBase files of a folder through an in-memory SQLite connection on which a dbf
 * virtual-table module and a collation are registered. open() attaches each .dbf file as a temp
 * virtual table, and attach, detach and refresh keep m_tables, keyed by lower-cased name, in step
 * with those tables. forEachRow prepares one statement, binds its parameters, converts each column
 * to a QVariant and passes every row to a sink; query collects those rows into a QueryResult.
 * Results are checked against the journal set's commit error, and Transaction wraps BEGIN, COMMIT
 * and ROLLBACK around exec.
 */
#include "platform/dbase/database.h"

#include "platform/dbase/journal.h"
#include "platform/dbase/sql_collation.h"
#include "platform/dbase/sqlite_module.h"
#include "platform/dbase/table.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

namespace tolvan::dbase {

namespace {

// SQLite's message as is: the module's own messages already name the file and offset.
Error sqlError(sqlite3* db, const QString&) {
    return Error{QString(), -1, QString::fromUtf8(sqlite3_errmsg(db))};
}

// Doubles each double quote and wraps the whole name in double quotes: a"b becomes "a""b".
QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Doubles each single quote and wraps the text in single quotes: O'Neil becomes 'O''Neil'.
QString quoteLiteral(const QString& text) {
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Binds one value at a 1-based index. An invalid or null QVariant becomes NULL, a date becomes
// 'yyyy-MM-dd' text, a byte array becomes a blob, and any other type becomes its toString() text.
// SQLITE_TRANSIENT makes SQLite copy the bytes, because each local QByteArray is destroyed on
// return.
int bindValue(sqlite3_stmt* st, int i, const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, i);
    switch (v.typeId()) {
    case QMetaType::Bool: return sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::LongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::ULong:
        return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::ULongLong: return sqlite3_bind_int64(st, i, sqlite3_int64(v.toULongLong()));
    case QMetaType::Double: case QMetaType::Float: return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::QDate: {
        const QByteArray d = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        return sqlite3_bind_text(st, i, d.constData(), int(d.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
}

// Tests run in order, so a DECIMAL, FLOAT or NUMERIC with zero decimals counts as Integer:
// "DECIMAL(10,0)" leaves "0" after the comma and gives Integer, "DECIMAL(10,2)" gives Real, and
// "DECIMAL(10)" has no comma and gives Real.
ColumnType typeFromDecl(const QString& decl) {
    const QString d = decl.trimmed().toUpper();
    if (d.isEmpty())
        return ColumnType::Unknown;
    if (d == QLatin1String("DATE"))
        return ColumnType::Date;
    if (d == QLatin1String("BOOLEAN"))
        return ColumnType::Bool;
    if (d.startsWith(QLatin1String("DECIMAL")) || d.startsWith(QLatin1String("FLOAT")) ||
        d.startsWith(QLatin1String("NUMERIC"))) {
        const int comma = d.indexOf(QLatin1Char(','));
        if (comma > 0 && d.mid(comma + 1).remove(QLatin1Char(')')).trimmed().toInt() == 0)
            return ColumnType::Integer;
        return ColumnType::Real;
    }
    // Checked after the decimal kinds, so INTEGER, BIGINT and any other type containing INT become
    // Integer.
    if (d.contains(QLatin1String("INT")))
        return ColumnType::Integer;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")) ||
        d.contains(QLatin1String("CLOB")))
        return ColumnType::Text;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("DOUB")))
        return ColumnType::Real;
    return ColumnType::Unknown;
}

// 'YYYY-MM-DD' read from its ten characters: the register reads thousands of dates at once.
QDate isoDate(const QString& t) {
    // A wrong length, a separator other than '-' at positions 4 and 7, or a non-digit in any
    // number place gives an invalid QDate.
    if (t.size() != 10 || t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-'))
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const char16_t ch = t[i].unicode();
            if (ch < u'0' || ch > u'9')
                return {};
            // Digits accumulate left to right: for "2024" the year goes 2, 20, 202, 2024.
            parts[p] = parts[p] * 10 + (ch - u'0');
        }
    return QDate(parts[0], parts[1], parts[2]);  // invalid for a day the calendar lacks
}

// Finalises the statement on every return path; sqlite3_finalize does nothing for a null pointer,
// so a Stmt that was never prepared can be destroyed too.
struct Stmt {
    sqlite3_stmt* st = nullptr;
    ~Stmt() { sqlite3_finalize(st); }
};

}  // namespace

int QueryResult::columnIndex(const QString& name) const {
    // Callers ask for columns by name for every row: the exact spelling is one hash lookup.
    if (auto it = m_byName.constFind(name); it != m_byName.cend())
        return it.value();
    // The case-insensitive fallback scans from column 0. With duplicate names the first column
    // wins on both paths, because m_byName keeps only the first column of each exact name.
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An unknown column (index -1) or a row out of range yields a reference to a static null QVariant
// instead of an error.
const QVariant& QueryResult::value(int row, int column) const {
    static const QVariant kNull;
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
        return kNull;
    return m_rows[row][column];
}

const QVariant& QueryResult::value(int row, const QString& column) const {
    return value(row, columnIndex(column));
}

// Fails when the folder is missing, when SQLite cannot start, when registering the module or
// collation fails, or when the first refresh cannot attach a file. On failure the unique_ptr
// deletes the half-built Database, and its destructor closes the connection.
Result<std::unique_ptr<Database>> Database::open(const QString& folder) {
    std::unique_ptr<Database> db(new Database);
    db->m_folder = QDir(folder).absolutePath();
    if (!QFileInfo(db->m_folder).isDir())
        return Error{folder, -1, QStringLiteral("dosarul de date nu exista")};
    // One connection per session, used by one thread: no connection mutex around each call.
    if (sqlite3_open_v2(":memory:", &db->m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return Error{folder, -1, QStringLiteral("SQLite nu poate fi pornit")};
    // Extended result codes make prepare and step report detailed codes; the checks here compare
    // only against SQLITE_OK, SQLITE_ROW and SQLITE_DONE.
    sqlite3_extended_result_codes(db->m_db, 1);
    // The journal set must exist before the module is registered, because the module is handed its
    // address. ~Database closes the connection in its body, before m_journals is destroyed.
    db->m_journals = std::make_unique<JournalSet>();
    if (registerDbfModule(db->m_db, db->m_journals.get()) != SQLITE_OK ||
        registerRoCollation(db->m_db) != SQLITE_OK)
        return sqlError(db->m_db, folder);
    if (auto s = db->refresh(); !s)
        return s.error();
    return db;
}

Database::~Database() {
    if (m_db)
        sqlite3_close_v2(m_db);
}

// A commit point that could not be written makes the statement that committed fail, though
// SQLite itself takes no error from a commit.
Status Database::commitOutcome(Status statementStatus) {
    // takeCommitError is called every time. A statement that already failed keeps its own error;
    // only a successful one is replaced by a commit error.
    if (auto e = m_journals->takeCommitError(); e && statementStatus)
        return *e;
    return statementStatus;
}

// Names keep their case as attached and are sorted without regard to case.
QStringList Database::tables() const {
    QStringList names;
    for (const auto& v : m_tables)
        names.append(v.first);
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool Database::hasTable(const QString& name) const { return m_tables.contains(key(name)); }

// Returns an empty string for a name that is not attached, from the default pair in the hash.
QString Database::tablePath(const QString& name) const {
    return m_tables.value(key(name)).second;
}

// The name defaults to completeBaseName: "Contract.dbf" gives "Contract" and "a.b.dbf" gives
// "a.b". An attachment with the same name in any case is dropped first, and the new one is created
// in SQLite's temp schema with the quoted absolute path as the module argument.
Status Database::attach(const QString& path, const QString& name) {
    const QString n = name.isEmpty() ? QFileInfo(path).completeBaseName() : name;
    if (hasTable(n))
        if (auto s = detach(n); !s)
            return s;
    const QString sql = QStringLiteral("CREATE VIRTUAL TABLE temp.%1 USING dbf(%2)")
                            .arg(quoteIdent(n), quoteLiteral(QFileInfo(path).absoluteFilePath()));
    if (auto s = execPlain(sql); !s)
        return Error{QString(), -1, s.error().message};  // the module's text names the file
    // m_tables changes only after SQLite has created the virtual table.
    m_tables.insert(key(n), {n, QFileInfo(path).absoluteFilePath()});
    return {};
}

// The DROP uses the stored spelling of the name, not the one the caller passed.
Status Database::detach(const QString& name) {
    if (!hasTable(name))
        return Error{name, -1, QStringLiteral("tabela nu este atasata")};
    if (auto s = execPlain(QStringLiteral("DROP TABLE temp.%1").arg(quoteIdent(m_tables.value(key(name)).first)));
        !s)
        return s;
    m_tables.remove(key(name));
    return {};
}

// Only attachments whose file lay in this folder and is gone are dropped; a file attached from
// elsewhere stays attached even if it is missing. New files whose suffix reads dbf in any case are
// attached under their base name. The first failure stops the pass, and changes made before it
// stay.
Status Database::refresh() {
    const QDir dir(m_folder);
    QHash<QString, QString> present;  // lower name -> path
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files))
        if (fi.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0)
            present.insert(key(fi.completeBaseName()), fi.absoluteFilePath());
    for (const QString& k : m_tables.keys()) {
        const QString path = m_tables.value(k).second;
        if (QFileInfo(path).absolutePath() == m_folder && !QFileInfo::exists(path))
            if (auto s = detach(k); !s)
                return s;
    }
    for (auto it = present.cbegin(); it != present.cend(); ++it)
        if (!m_tables.contains(it.key()))
            if (auto s = attach(it.value()); !s)
                return s;
    return {};
}

// Refuses when a file of that name exists in any letter case, then writes the file with
// Table::create and attaches it under `name`.
Status Database::createTable(const QString& name, const QList<Field>& fields) {
    const QString path = QDir(m_folder).filePath(name + QStringLiteral(".dbf"));
    for (const QFileInfo& fi : QDir(m_folder).entryInfoList(QDir::Files))
        if (fi.fileName().compare(name + QStringLiteral(".dbf"), Qt::CaseInsensitive) == 0)
            return Error{fi.absoluteFilePath(), -1, QStringLiteral("tabela exista deja")};
    if (auto s = Table::create(path, fields); !s)
        return s;
    return attach(path, name);
}

// Opens the file read-only on each call, so the layout is read from disk rather than from SQLite.
Result<QList<Field>> Database::fields(const QString& table) const {
    if (!hasTable(table))
        return Error{table, -1, QStringLiteral("tabela nu este atasata")};
    auto t = Table::open(tablePath(table), Table::ReadOnly);
    if (!t)
        return t.error();
    return (*t)->fields();
}

namespace {

// Runs `op` on the table's file while it is detached, then attaches it again under its stored name
// whether `op` succeeded or not; an error from `op` wins over an error from attaching again.
template <class Op>
Status exclusive(Database& db, const QString& table, Op op) {
    if (!db.hasTable(table))
        return Error{table, -1, QStringLiteral("tabela nu este atasata")};
    if (db.inTransaction())
        return Error{table, -1, QStringLiteral("operatia nu poate rula intr-o tranzactie")};
    const QString path = db.tablePath(table);
    // Finds the stored spelling with an anchored, case-insensitive match: asking for "contract"
    // returns "Contract". The name as given is used when nothing matches.
    const QString name = db.tables().filter(QRegularExpression(
        QStringLiteral("^%1$").arg(QRegularExpression::escape(table)),
        QRegularExpression::CaseInsensitiveOption)).value(0, table);
    if (auto s = db.detach(table); !s)
        return s;
    Status result = op(path);
    if (auto s = db.attach(path, name); !s && result)
        return s;
    return result;
}

}  // namespace

Status Database::pack(const QString& table) {
    return exclusive(*this, table, [](const QString& p) { return dbase::pack(p); });
}

Status Database::restructure(const QString& table, const QList<Field>& newFields) {
    return exclusive(*this, table,
                     [&](const QString& p) { return dbase::restructure(p, newFields); });
}

Status Database::addFields(const QString& table, const QList<Field>& fields) {
    return exclusive(*this, table, [&](const QString& p) { return dbase::addFields(p, fields); });
}

Status Database::dropFields(const QString& table, const QStringList& names) {
    return exclusive(*this, table, [&](const QString& p) { return dbase::dropFields(p, names); });
}

Status Database::widenField(const QString& table, const QString& column, int newWidth) {
    return exclusive(*this, table,
                     [&](const QString& p) { return dbase::widenField(p, column, newWidth); });
}

// Runs a ';'-separated script one statement at a time: each prepare takes one statement and sets
// `tail` to the rest. Rows are stepped through and discarded. A statement with placeholders is
// rejected because nothing binds them here, and statements before a failing one stay executed.
Status Database::execPlain(const QString& sql) {
    const QByteArray text = sql.toUtf8();
    const char* at = text.constData();
    const char* end = at + text.size();
    while (at < end) {
        Stmt s;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(m_db, at, int(end - at), &s.st, &tail) != SQLITE_OK)
            return sqlError(m_db, {});
        at = tail;
        if (!s.st)
            continue;  // blanks or a comment
        if (sqlite3_bind_parameter_count(s.st) > 0)
            return Error{QString(), -1, QStringLiteral("instructiunea are parametri fara valori")};
        int rc;
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            return sqlError(m_db, {});
    }
    return {};
}

// Without params the script path runs and the commit error is checked here; with params the
// statement goes through query, whose forEachRow does that check.
Status Database::exec(const QString& sql, const QVariantList& params) {
    if (params.isEmpty())
        return commitOutcome(execPlain(sql));
    auto r = query(sql, params);
    return r.status();
}

// Refuses text that holds more than one statement, and a placeholder count other than
// params.size().
Result<QueryResult> Database::forEachRow(const QString& sql, const QVariantList& params,
                                        const RowSink& sink) {
    const QByteArray text = sql.toUtf8();
    Stmt s;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &s.st, &tail) != SQLITE_OK)
        return sqlError(m_db, QStringLiteral("SQL"));
    if (!s.st)
        return Error{QStringLiteral("SQL"), -1, QStringLiteral("instructiune goala")};
    // Example: "SELECT 1; " leaves the tail "; ", which trims to ";" and is accepted, while
    // "SELECT 1; SELECT 2" is refused.
    if (tail && QByteArray(tail).trimmed().size() > 0 &&
        QByteArray(tail).trimmed() != QByteArray(";"))
        return Error{QStringLiteral("SQL"), -1,
                     QStringLiteral("o singura instructiune este permisa cu parametri")};
    if (sqlite3_bind_parameter_count(s.st) != params.size())
        return Error{QStringLiteral("SQL"), -1,
                     QStringLiteral("instructiunea are %1 parametri, s-au dat %2")
                         .arg(sqlite3_bind_parameter_count(s.st)).arg(params.size())};
    for (int i = 0; i < params.size(); ++i)
        if (bindValue(s.st, i + 1, params[i]) != SQLITE_OK)
            return sqlError(m_db, QStringLiteral("SQL"));
    QueryResult r;
    // Column metadata is built before the first step; sqlite3_column_decltype is null for
    // expressions, which then get an empty declared type and Unknown.
    const int n = sqlite3_column_count(s.st);
    for (int c = 0; c < n; ++c) {
        r.m_names.append(QString::fromUtf8(sqlite3_column_name(s.st, c)));
        const char* decl = sqlite3_column_decltype(s.st, c);
        r.m_declTypes.append(decl ? QString::fromUtf8(decl) : QString());
        r.m_types.append(typeFromDecl(r.m_declTypes.back()));
        if (!r.m_byName.contains(r.m_names.back()))
            r.m_byName.insert(r.m_names.back(), c);
    }
    QVariantList row;
    for (;;) {
        const int rc = sqlite3_step(s.st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            return sqlError(m_db, QStringLiteral("SQL"));
        row.clear();
        row.reserve(n);
        for (int c = 0; c < n; ++c) {
            // Each value is converted by its own storage class, not by its column's declared type.
            // Text in a DATE column becomes a QDate when isoDate accepts it and otherwise stays
            // text: "2024-03-01" becomes a date, while "" stays a string.
            switch (sqlite3_column_type(s.st, c)) {
            case SQLITE_INTEGER: row.append(QVariant(qint64(sqlite3_column_int64(s.st, c)))); break;
            case SQLITE_FLOAT: row.append(QVariant(sqlite3_column_double(s.st, c))); break;
            case SQLITE_NULL: row.append(QVariant()); break;
            case SQLITE_BLOB:
                row.append(QByteArray(static_cast<const char*>(sqlite3_column_blob(s.st, c)),
                                      sqlite3_column_bytes(s.st, c)));
                break;
            default: {
                const QString t = QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(s.st, c)),
                    sqlite3_column_bytes(s.st, c));
                if (r.m_types[c] == ColumnType::Date) {
                    const QDate d = isoDate(t);
                    row.append(d.isValid() ? QVariant(d) : QVariant(t));
                } else {
                    row.append(t);
                }
            }
            }
        }
        if (!sink(r, row))
            return r;  // the caller has what it wanted; the statement is finalised unfinished
    }
    // Reached only after every row was read; a commit error found now fails the query even though
    // each step succeeded.
    if (auto c = commitOutcome({}); !c)
        return c.error();
    return r;
}

// Collects every row through forEachRow, then gives Unknown columns a type from their first
// non-null value: qint64 gives Integer, double gives Real, and anything else, blobs included,
// gives Text. SELECT COUNT(*) thus gets Integer, while a column that is NULL in every row stays
// Unknown.
Result<QueryResult> Database::query(const QString& sql, const QVariantList& params) {
    QList<QVariantList> rows;
    auto r = forEachRow(sql, params, [&rows](const QueryResult&, const QVariantList& row) {
        rows.append(row);
        return true;
    });
    if (!r)
        return r;
    r->m_rows = std::move(rows);
    const int n = r->columnCount();
    // Expressions carry no declared type: take it from the first non-null value.
    for (int c = 0; c < n; ++c) {
        if (r->m_types[c] != ColumnType::Unknown)
            continue;
        for (const QVariantList& row : r->m_rows) {
            const QVariant& v = row[c];
            if (v.isNull())
                continue;
            r->m_types[c] = v.typeId() == QMetaType::LongLong ? ColumnType::Integer
                            : v.typeId() == QMetaType::Double ? ColumnType::Real
                                                              : ColumnType::Text;
            break;
        }
    }
    return r;
}

// An error from the query is passed on; an empty result gives a null QVariant.
Result<QVariant> Database::scalar(const QString& sql, const QVariantList& params) {
    auto r = query(sql, params);
    if (!r)
        return r.error();
    return r->rowCount() ? r->value(0, 0) : QVariant();
}

// Reads the 32-bit little-endian record count at offset 4 of the dBase header: the bytes 10 27 00
// 00 give 0x2710, that is 10000.
Result<qint64> Database::storedRecords(const QString& table) const {
    const QString path = tablePath(table);
    QFile f(path);
    char head[8];
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly) || f.read(head, 8) != 8)
        return Error{path.isEmpty() ? table : path, -1, QStringLiteral("tabela nu poate fi citita")};
    const auto* p = reinterpret_cast<const quint8*>(head + 4);
    return qint64(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
}

// sqlite3_changes64 counts the rows changed by the most recent INSERT, UPDATE or DELETE on this
// connection.
qint64 Database::changes() const { return sqlite3_changes64(m_db); }

// SQLite leaves autocommit mode between BEGIN and COMMIT or ROLLBACK.
bool Database::inTransaction() const { return !sqlite3_get_autocommit(m_db); }

// The transaction is open only if BEGIN worked; m_begin keeps its error otherwise.
Transaction::Transaction(Database& db) : m_db(db) {
    m_begin = db.exec(QStringLiteral("BEGIN"));
    m_open = m_begin.ok();
}

// Rolls back an uncommitted transaction and discards the result of the ROLLBACK.
Transaction::~Transaction() {
    if (m_open)
        (void)rollback();
}

// When the transaction is not open, returns BEGIN's error if BEGIN failed and otherwise an error
// saying there is no open transaction. A failed COMMIT leaves m_open set, so the destructor still
// rolls back.
Status Transaction::commit() {
    if (!m_open)
        return m_begin.ok() ? Status(Error{QStringLiteral("SQL"), -1,
                                           QStringLiteral("tranzactia nu este deschisa")})
                            : m_begin;
    Status s = m_db.exec(QStringLiteral("COMMIT"));
    if (s)
        m_open = false;
    return s;
}

// m_open is cleared before ROLLBACK runs, so a ROLLBACK that fails is not tried again by the
// destructor.
Status Transaction::rollback() {
    if (!m_open)
        return {};
    m_open = false;
    return m_db.exec(QStringLiteral("ROLLBACK"));
}

}  // namespace tolvan::dbase
