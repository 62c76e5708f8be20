#pragma once
// New ids for the register's tables. Each table numbers its rows from a counter in the
// settings file ([INDEX], named as the id column); the counter alone is not trusted, since
// a settings file restored from an old copy, deleted or damaged would start it again below
// ids in use. So an id is taken under the counter's lock and never at or below the largest
// id already in the table.
//
//   auto id = NextId(db, "Contract", "IDCON");
//   if (!id) return id.error();

#include "platform/dbase/database.h"
#include "platform/dbase/result.h"

#include <QList>
#include <QString>

namespace tolvan {

struct IdColumn {
    QString table;   // Contract, Parcele, Log, Plati2
    QString column;  // its id column, also the name of its counter
};

// The tables numbered by a counter, each with its id column.
const QList<IdColumn>& idColumns();

// The next id of `table`: max(counter, MAX(column) + 1), the counter stored as that plus 1.
// MAX is read through `db` (so rows of its open transaction count) while the counter's lock
// is held. Only the pairs of idColumns() are accepted. An error, and no id, when the table
// is missing or cannot be read, the counter is not a whole number, or the settings file
// cannot be locked, read or written.
// With `count` above 1, the first of that many consecutive ids, all taken at once.
dbase::Result<qint64> NextId(dbase::Database& db, const QString& table, const QString& column,
                             qint64 count = 1);

// The largest id in the table (0 when it is empty), through `db`.
dbase::Result<qint64> LargestId(dbase::Database& db, const IdColumn& id);

}  // namespace tolvan
