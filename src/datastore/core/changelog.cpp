/*
 * Writes and reads the table Log. Each action becomes one row with a fresh IDLOG from NextId, the
 * current date, an HH:mm:ss time, the text and the operator name. Rows are written through a
 * caller's open Database or through a store opened for the one call. PurgeChangeLog drops old ids,
 * and ReadChangeLog returns the rows in id order.
 */
#include "datastore/core/changelog.h"

#include "datastore/core/ids.h"
#include "datastore/core/tables.h"
#include "startup/core/appstate.h"
#include "startup/core/settings.h"

#include <QDateTime>

namespace tolvan {

using dbase::Error;
using dbase::Status;

namespace {

const QString kLog = QStringLiteral("Log");

// Reports a missing Log by its file path under the data folder, with -1 as the error number.
Status missingLog() {
    return Error{tableFile(appState().dataFolder, kLog), -1, QStringLiteral("tabela lipseste")};
}

}  // namespace

Status LogAction(dbase::Database& db, const QString& action) {
    // Checked before an id is taken, so a missing table fails before NextId is called.
    if (!db.hasTable(kLog))
        return missingLog();
    const auto id = NextId(db, kLog, QStringLiteral("IDLOG"));
    if (!id)
        return id.error();
    // Date and time come from one reading of the clock, so a row written at midnight cannot pair
    // one day's date with the next day's time.
    const QDateTime now = QDateTime::currentDateTime();
    return db.exec(
        QStringLiteral("INSERT INTO Log (IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {*id, now.date(), now.time().toString(QStringLiteral("HH:mm:ss")), action,
         appState().operatorName});
}

Status LogActions(dbase::Database& db, const QStringList& actions) {
    if (actions.isEmpty())
        return {};
    if (!db.hasTable(kLog))
        return missingLog();
    // One call reserves actions.size() ids and row i gets first + i: five actions starting at 120
    // use 120 to 124.
    const auto first = NextId(db, kLog, QStringLiteral("IDLOG"), actions.size());
    if (!first)
        return first.error();
    const QDateTime now = QDateTime::currentDateTime();
    // Stops at the first failed insert and returns its status; rows inserted before it are not
    // removed here.
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (auto s = db.exec(QStringLiteral("INSERT INTO Log (IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR) "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             {*first + i, now.date(), now.time().toString(QStringLiteral("HH:mm:ss")),
                              actions[i], appState().operatorName});
            !s)
            return s;
    return {};
}

// Opens its own store for the one row, so the row is written outside any session the caller holds.
Status LogAction(const QString& action) {
    auto db = openDataStore();
    if (!db)
        return db.error();
    return LogAction(**db, action);
}

Status PurgeChangeLog() {
    auto db = openDataStore();
    if (!db)
        return db.error();
    if (!(*db)->hasTable(kLog))
        return missingLog();
    auto count = (*db)->scalar(QStringLiteral("SELECT COUNT(*) FROM Log"));
    if (!count)
        return count.error();
    // Below the limit nothing is deleted.
    if (count->toLongLong() < kChangeLogLimit)
        return {};
    // The last row in file order, as the log was written, not the largest id.
    auto last = (*db)->scalar(QStringLiteral("SELECT IDLOG FROM Log ORDER BY rowid DESC LIMIT 1"));
    if (!last)
        return last.error();
    // With a last id of 5000, rows with ids below 4000 are deleted and ids 4000 to 5000 stay.
    return (*db)->exec(QStringLiteral("DELETE FROM Log WHERE IDLOG < ?"),
                       {last->toLongLong() - kChangeLogLimit});
}

dbase::Result<QList<LogRow>> ReadChangeLog() {
    auto db = openDataStore();
    if (!db)
        return db.error();
    if (!(*db)->hasTable(kLog))
        return missingLog().error();
    auto r = (*db)->query(QStringLiteral(
        "SELECT IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR FROM Log ORDER BY IDLOG, rowid"));
    if (!r)
        return r.error();
    QList<LogRow> rows;
    rows.reserve(r->rowCount());
    for (int i = 0; i < r->rowCount(); ++i)
        rows.append({r->value(i, 0).toLongLong(), r->value(i, 1).toDate(),
                     r->value(i, 2).toString(), r->value(i, 3).toString(),
                     r->value(i, 4).toString()});
    return rows;
}

}  // namespace tolvan
