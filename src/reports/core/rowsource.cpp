/*
 * Gives MemoryRows its padding and bounds checks, and works out each QueryRows column kind once,
 * in the constructor. A kind comes from the type the query result reports for the column. A column
 * with no reported type takes its kind from its values, and a text column with no declared type
 * becomes Date when it holds only ISO dates.
 */
#include "reports/core/rowsource.h"

#include <QDate>

namespace tolvan {

void MemoryRows::addRow(QVariantList values) {
    // Pads missing values with nulls and drops extra ones, so three columns and the row {a} give
    // {a, null, null}.
    values.resize(m_columns.size());
    m_rows.append(std::move(values));
}

QVariant MemoryRows::value(int row, int column) const {
    // A row out of range gives a null QVariant, and QList::value does the same for a column out of
    // range.
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).value(column);
}

namespace {

RowSource::Kind kindOfValue(const QVariant& v) {
    // Any type other than string or date, bool included, counts as a number.
    switch (v.typeId()) {
        case QMetaType::QString:
            return RowSource::Kind::Text;
        case QMetaType::QDate:
            return RowSource::Kind::Date;
        default:
            return RowSource::Kind::Number;
    }
}

bool isIsoDate(const QString& text) {
    return text.size() == 10 && QDate::fromString(text, Qt::ISODate).isValid();
}

// True when the column has a value and every non-null one is a 'YYYY-MM-DD' date.
bool allDates(const dbase::QueryResult& result, int column) {
    bool any = false;
    for (int r = 0; r < result.rowCount(); ++r) {
        const QVariant& v = result.value(r, column);
        if (v.isNull())
            continue;
        if (v.typeId() != QMetaType::QString || !isIsoDate(v.toString()))
            return false;
        any = true;
    }
    return any;
}

}  // namespace

// m_kinds gets one entry per column, in column order, and columnKind falls back to Text past its
// end.
QueryRows::QueryRows(const dbase::QueryResult& result) : m_result(result) {
    for (int c = 0; c < result.columnCount(); ++c) {
        Kind kind = Kind::Text;
        switch (result.columnType(c)) {
            case dbase::ColumnType::Text:
                kind = Kind::Text;
                break;
            case dbase::ColumnType::Date:
                kind = Kind::Date;
                break;
            case dbase::ColumnType::Integer:
            case dbase::ColumnType::Real:
            case dbase::ColumnType::Bool:
                kind = Kind::Number;
                break;
            case dbase::ColumnType::Unknown:
                for (int r = 0; r < result.rowCount(); ++r) {
                    const QVariant& v = result.value(r, c);
                    if (!v.isNull()) {
                        kind = kindOfValue(v);
                        break;
                    }
                }
                break;
        }
        // A Text column from either branch becomes Date only when it has no declared type and
        // allDates finds at least one value.
        if (kind == Kind::Text && result.declaredType(c).isEmpty() && allDates(result, c))
            kind = Kind::Date;
        m_kinds.append(kind);
    }
}

}  // namespace tolvan
