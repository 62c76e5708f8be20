/*
 * Holds one statement and the rows it returned, with an index of the rows that a client-side
 * filter kept, so callers read rows by their visible position. open() runs the statement and
 * builds that index. It reads through the session it is given, or through one it opens on the data
 * folder for that call. value() reads rows through the index. DistinctValues builds a SELECT
 * DISTINCT on a Query and turns each value into list text through displayText.
 */
#include "datastore/core/query.h"

#include "datastore/core/tables.h"
#include "platform/text/numbers.h"

#include <QDate>
#include <QRegularExpression>

namespace tolvan {

using dbase::Error;

dbase::Status Query::open(dbase::Database* db) {
    // Closing first drops the rows and index of an earlier run, so a failed open leaves the query
    // closed.
    close();
    std::unique_ptr<dbase::Database> own;
    if (!db) {
        auto opened = openDataStore();
        if (!opened)
            return opened.error();
        own = std::move(*opened);
        db = own.get();
    }
    auto r = db->query(sql.join(QLatin1Char(' ')), params);
    if (!r)
        return r.error();
    m_result = std::move(*r);
    // m_visible maps visible rows to result rows: with three rows and a filter keeping rows 0 and
    // 2, it holds {0, 2}, and visible row 1 reads result row 2.
    for (int i = 0; i < m_result->rowCount(); ++i)
        if (!filter || filter(*m_result, i))
            m_visible.append(i);
    return {};
}

QVariant Query::value(int row, const QString& column) const {
    // Any row outside the visible range, or a closed query, yields a null value.
    if (!m_result || row < 0 || row >= m_visible.size())
        return {};
    return m_result->value(m_visible[row], column);
}

QVariant Query::value(int row, int column) const {
    if (!m_result || row < 0 || row >= m_visible.size())
        return {};
    return m_result->value(m_visible[row], column);
}

void ResetQuery(Query& query) {
    query.close();
    query.sql.clear();
    query.params.clear();
    query.filter = nullptr;
}

QString displayText(const QVariant& value) {
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double: return text::formatShortest(value.toDouble());
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    default: return value.toString();
    }
}

dbase::Result<QStringList> DistinctValues(const QString& table, const QString& column,
                                          const QString& condition, const QVariantList& params) {
    // Names become part of the statement, so only plain names are taken.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    if (!plainName.match(table).hasMatch() || !plainName.match(column).hasMatch())
        return Error{QStringLiteral("SQL"), -1, QStringLiteral("nume de tabela sau coloana gresit")};
    Query q;
    q.sql << QStringLiteral("SELECT DISTINCT %1").arg(column) << QStringLiteral("FROM %1").arg(table);
    if (!condition.trimmed().isEmpty())
        q.sql << QStringLiteral("WHERE ") + condition;
    q.sql << QStringLiteral("ORDER BY %1 COLLATE RO").arg(column);
    q.params = params;
    if (auto s = q.open(); !s)
        return s.error();
    QStringList values;
    for (int i = 0; i < q.rowCount(); ++i) {
        const QString v = displayText(q.value(i, 0));
        if (!v.trimmed().isEmpty())
            values.append(v);
    }
    return values;
}

}  // namespace tolvan
