#pragma once
// A small query holder for windows that keep a list open (SQL text, bound values, a
// client-side filter and the rows read), ResetQuery, and the distinct values of a column
// that fill the choice lists of filters and editors.

#include "platform/dbase/database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace tolvan {

class Query {
public:
    QStringList sql;          // lines of the statement, joined with a space
    QVariantList params;      // bound to its "?" markers, in order
    // Rows kept by open(): every row when empty; a row passes when it returns true.
    std::function<bool(const dbase::QueryResult&, int row)> filter;

    // Runs the statement on appState().dataFolder (or `db` when given) and keeps the rows.
    dbase::Status open(dbase::Database* db = nullptr);
    void close() { m_result.reset(); m_visible.clear(); }
    bool isOpen() const { return m_result.has_value(); }

    // The rows that passed the filter.
    int rowCount() const { return int(m_visible.size()); }
    QVariant value(int row, const QString& column) const;
    QVariant value(int row, int column) const;
    const dbase::QueryResult* result() const { return m_result ? &*m_result : nullptr; }

private:
    std::optional<dbase::QueryResult> m_result;
    QList<int> m_visible;
};

// Closes the query and clears its SQL text, values and filter.
void ResetQuery(Query& query);

// The distinct values of `column` of `table` in the data folder whose trimmed text is not
// empty, in the column's order, as text the way lists show them: text as stored, numbers in
// their shortest form with ".", dates "dd.MM.yyyy". `condition` is an SQL condition with "?"
// markers for `params` (empty: every row). Table and column must be plain names.
dbase::Result<QStringList> DistinctValues(const QString& table, const QString& column,
                                          const QString& condition = {},
                                          const QVariantList& params = {});

// A value as lists and combo boxes show it (see DistinctValues).
QString displayText(const QVariant& value);

}  // namespace tolvan
