/*
 * Hands out new ids for the tables listed in idColumns. NextId checks the table and column against
 * that list, then takes a block of ids from the counter store. The callback it passes to the store
 * reads the largest stored id with SQL and returns one more.
 */
#include "datastore/core/ids.h"

#include "datastore/core/tables.h"
#include "startup/core/appstate.h"
#include "startup/core/counter_block.h"
#include "startup/core/settings.h"

#include <cmath>

namespace tolvan {

using dbase::Error;

const QList<IdColumn>& idColumns() {
    static const QList<IdColumn> list = {{QStringLiteral("Contract"), QStringLiteral("IDCON")},
                                         {QStringLiteral("Parcele"), QStringLiteral("IDPARC")},
                                         {QStringLiteral("Log"), QStringLiteral("IDLOG")},
                                         {QStringLiteral("Plati2"), QStringLiteral("IDPLATA")}};
    return list;
}

dbase::Result<qint64> LargestId(dbase::Database& db, const IdColumn& id) {
    if (!db.hasTable(id.table))
        return Error{tableFile(appState().dataFolder, id.table), -1,
                     QStringLiteral("tabela lipseste")};
    // Names from idColumns() only, never from outside: they cannot be bound.
    auto max = db.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(id.column, id.table));
    if (!max)
        return max.error();
    // An empty table has no MAX, so it counts as 0 and its next id is 1.
    if (max->isNull())
        return qint64(0);
    bool ok = false;
    const double value = max->toDouble(&ok);
    // Refuses non-numeric and infinite values and anything from 9.0e15 up; a fractional maximum
    // such as 41.6 is floored to 41.
    if (!ok || !std::isfinite(value) || value >= 9.0e15)
        return Error{tableFile(appState().dataFolder, id.table), -1,
                     QStringLiteral("cel mai mare %1 nu este un numar").arg(id.column)};
    return qint64(std::floor(value));
}

dbase::Result<qint64> NextId(dbase::Database& db, const QString& table, const QString& column,
                             qint64 count) {
    const IdColumn* id = nullptr;
    // The match ignores case, so "log" and "idlog" find the Log entry; the listed spelling is the
    // one used afterwards.
    for (const IdColumn& c : idColumns())
        if (c.table.compare(table, Qt::CaseInsensitive) == 0 &&
            c.column.compare(column, Qt::CaseInsensitive) == 0)
            id = &c;
    if (!id)
        return Error{table, -1, QStringLiteral("tabela nu are contor pentru %1").arg(column)};

    std::optional<Error> readError;
    const CounterTaken taken =
        TakeCounterBlock(id->column, [&](QString* error) -> std::optional<qint64> {
            auto largest = LargestId(db, *id);
            if (!largest) {
                readError = largest.error();
                *error = largest.error().text();
                return std::nullopt;
            }
            return *largest + 1;
        },
        count);
    // A read error is returned as the database gave it, with its file path, before the counter's
    // own error text is considered.
    if (readError)
        return *readError;
    if (!taken)
        return Error{QString(), -1, taken.error};
    return taken.value;
}

}  // namespace tolvan
