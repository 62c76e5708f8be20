#pragma once
// The records a filler writes into a report: named, typed columns and rows of values.
// Reports hand the fillers a query result (QueryRows); tests and reports that build their
// rows in code use MemoryRows.

#include "platform/dbase/database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tolvan {

class RowSource {
public:
    // How a column's values are written: Text as text, every other kind as a number
    // (a date as its day number).
    enum class Kind { Text, Number, Date };

    virtual ~RowSource() = default;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual Kind columnKind(int column) const = 0;
    virtual int rowCount() const = 0;
    // QString, a number (qint64, int, double, bool), QDate, or a null QVariant.
    virtual QVariant value(int row, int column) const = 0;
};

// Rows held in memory; every row has one value per column.
class MemoryRows : public RowSource {
public:
    struct Column {
        QString name;
        Kind kind = Kind::Text;
    };

    MemoryRows() = default;
    explicit MemoryRows(QList<Column> columns) : m_columns(std::move(columns)) {}
    // Rows taken as they are: each must hold one value per column.
    MemoryRows(QList<Column> columns, QList<QVariantList> rows)
        : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

    void addRow(QVariantList values);

    int columnCount() const override { return int(m_columns.size()); }
    QString columnName(int column) const override { return m_columns.value(column).name; }
    Kind columnKind(int column) const override { return m_columns.value(column).kind; }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int column) const override;

private:
    QList<Column> m_columns;
    QList<QVariantList> m_rows;
};

// A query result as a row source; the result must outlive it. Character columns are Text,
// DATE columns Date, the rest numbers. An expression column (no declared type) whose values
// are all 'YYYY-MM-DD' dates is Date (SQL hands MIN(DATACON) back as such text); otherwise
// it takes the kind of its first non-null value.
class QueryRows : public RowSource {
public:
    explicit QueryRows(const dbase::QueryResult& result);

    int columnCount() const override { return m_result.columnCount(); }
    QString columnName(int column) const override { return m_result.columnName(column); }
    Kind columnKind(int column) const override { return m_kinds.value(column, Kind::Text); }
    int rowCount() const override { return m_result.rowCount(); }
    QVariant value(int row, int column) const override { return m_result.value(row, column); }

private:
    const dbase::QueryResult& m_result;
    QList<Kind> m_kinds;
};

}  // namespace tolvan
