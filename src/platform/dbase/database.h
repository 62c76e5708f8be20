#pragma once
// SQL over the dBase tables of a data folder, for the rest of the program.
//
//   auto db = Database::open(dataFolder);          // attaches every .dbf present
//   if (!db) return db.error().text();
//   auto r = db->query("SELECT IDCON, NUME1 FROM Contract WHERE DATACON >= ?",
//                      {QDate(2024, 1, 1)});
//   for (int i = 0; i < r->rowCount(); ++i) use(r->value(i, "NUME1").toString());
//
//   Transaction tx(*db);                             // BEGIN; ROLLBACK unless committed
//   if (auto s = db->exec("DELETE FROM Parcele WHERE IDCON = ?", {id}); !s) return s;
//   if (auto s = db->exec("DELETE FROM Contract WHERE IDCON = ?", {id}); !s) return s;
//   return tx.commit();
//
// Each table is named by its file name without ".dbf" (case as on disk). SQLite temporary
// tables (CREATE TEMP TABLE) work alongside for report work tables. Parameters are bound,
// never pasted into SQL: QString -> text, integers -> INTEGER, double -> REAL, QDate ->
// 'YYYY-MM-DD', bool -> 0/1, null QVariant -> NULL.

#include "platform/dbase/format.h"
#include "platform/dbase/result.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct sqlite3;

namespace tolvan::dbase {

class JournalSet;

// Kind of a result column, from its declared type (or, for expressions, its values).
enum class ColumnType { Text, Integer, Real, Date, Bool, Unknown };

class QueryResult {
public:
    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return int(m_names.size()); }
    const QStringList& columnNames() const { return m_names; }
    QString columnName(int c) const { return m_names.value(c); }
    // Declared type as written in the table ("CHAR(40)", "DECIMAL(10,2)", "DATE"); empty for
    // expressions.
    QString declaredType(int c) const { return m_declTypes.value(c); }
    ColumnType columnType(int c) const { return m_types.value(c, ColumnType::Unknown); }
    int columnIndex(const QString& name) const;  // case-insensitive; -1 when absent

    // Values: QString, qint64, double, QDate (DATE columns), or null QVariant for NULL.
    const QVariant& value(int row, int column) const;
    const QVariant& value(int row, const QString& column) const;
    const QVariantList& row(int r) const { return m_rows.at(r); }

private:
    friend class Database;
    QStringList m_names;
    QHash<QString, int> m_byName;  // first column of each exact name
    QStringList m_declTypes;
    QList<ColumnType> m_types;
    QList<QVariantList> m_rows;
};

// Reads the rows of a result one after another by column name, finding each name's position
// once. Records read the same columns in the same order for every row, so the n-th name asked
// for is recognised by its address and the position found at the first row is reused (a
// register reads 33 columns of tens of thousands of rows). Names must be string literals.
class RowReader {
public:
    explicit RowReader(const QueryResult& result) : m_result(result) {}
    // A row of the result, or a row handed over by forEachRow with `result` as its columns.
    void setRow(int row) { setRow(m_result.row(row)); }
    void setRow(const QVariantList& row) {
        m_row = &row;
        m_next = 0;
    }
    const QVariant& value(const char* column) {
        if (m_next >= m_slots.size() || m_slots[m_next].name != column) {
            m_slots.resize(m_next);
            m_slots.append({column, m_result.columnIndex(QLatin1String(column))});
        }
        const int at = m_slots[m_next++].column;
        static const QVariant kNull;
        return m_row && at >= 0 && at < m_row->size() ? m_row->at(at) : kNull;
    }

private:
    struct Slot {
        const char* name;
        int column;
    };
    const QueryResult& m_result;
    const QVariantList* m_row = nullptr;
    qsizetype m_next = 0;
    QList<Slot> m_slots;
};

class Database {
public:
    // Opens an SQL session over the folder and attaches every .dbf file in it.
    static Result<std::unique_ptr<Database>> open(const QString& folder);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& folder() const { return m_folder; }
    QStringList tables() const;                  // attached table names
    bool hasTable(const QString& name) const;    // case-insensitive
    QString tablePath(const QString& name) const;

    // Attaches one file (a table created later, or a file outside the folder) under `name`
    // (default: its base name). Replaces an attachment of the same name.
    Status attach(const QString& path, const QString& name = {});
    Status detach(const QString& name);
    // Attaches files that appeared in the folder and drops attachments whose file is gone.
    Status refresh();

    // Creates a new table file in the folder and attaches it.
    Status createTable(const QString& name, const QList<Field>& fields);
    // The records the table's file holds, deleted ones included, from its header: room to
    // reserve before reading a whole table (not a count of rows).
    Result<qint64> storedRecords(const QString& table) const;
    // Table layout as stored (names, types, widths, decimals).
    Result<QList<Field>> fields(const QString& table) const;
    // Exclusive operations: detach, operate on the file, attach again. They fail at once
    // when another process (or another Database) has the table open, and inside a transaction.
    Status pack(const QString& table);
    Status restructure(const QString& table, const QList<Field>& newFields);
    Status addFields(const QString& table, const QList<Field>& fields);
    Status dropFields(const QString& table, const QStringList& names);
    Status widenField(const QString& table, const QString& column, int newWidth);

    // Runs one statement (or several separated by ';' when `params` is empty).
    Status exec(const QString& sql, const QVariantList& params = {});
    Result<QueryResult> query(const QString& sql, const QVariantList& params = {});
    // Runs one statement and hands each row to `sink` as SQLite produces it, so a result of
    // any size takes the memory of one row; `sink` returns false to stop. The result carries
    // the columns (names, declared types) and no rows.
    using RowSink = std::function<bool(const QueryResult& columns, const QVariantList& row)>;
    Result<QueryResult> forEachRow(const QString& sql, const QVariantList& params,
                                   const RowSink& sink);
    // The first column of the first row, or a null QVariant when there is no row.
    Result<QVariant> scalar(const QString& sql, const QVariantList& params = {});
    qint64 changes() const;  // rows changed by the last exec

    bool inTransaction() const;
    sqlite3* handle() const { return m_db; }

private:
    Database() = default;
    Status execPlain(const QString& sql);
    QString key(const QString& name) const { return name.toLower(); }

    Status commitOutcome(Status statementStatus);

    QString m_folder;
    std::unique_ptr<JournalSet> m_journals;
    sqlite3* m_db = nullptr;
    QHash<QString, std::pair<QString, QString>> m_tables;  // lower name -> (name, path)
};

// BEGIN on construction; ROLLBACK on destruction unless commit() succeeded.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    const Status& status() const { return m_begin; }  // whether BEGIN worked
    Status commit();
    Status rollback();

private:
    Database& m_db;
    Status m_begin;
    bool m_open = false;
};

}  // namespace tolvan::dbase
