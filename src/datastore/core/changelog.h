#pragma once
// The change log: one row in table Log for every change to the register and every printed
// document, trimmed at each start to the most recent ids.

#include "platform/dbase/database.h"
#include "platform/dbase/result.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tolvan {

// Ids kept by PurgeChangeLog below the last one.
inline constexpr int kChangeLogLimit = 1000;

struct LogRow {
    qint64 id = 0;        // IDLOG
    QDate date;           // DATAL
    QString time;         // ORA, "HH:mm:ss"
    QString action;       // ACTIUNE
    QString operatorName; // UTILIZATOR
};

// Appends one row: id from counter IDLOG, today's date and time, the action text and
// appState().operatorName (both cut by their column widths). Called after the change it
// describes has been written.
dbase::Status LogAction(const QString& action);
// The same row written through an open session, so it joins that session's transaction.
dbase::Status LogAction(dbase::Database& db, const QString& action);
// Several rows in that order through an open session, their ids taken as one block (an
// import logs thousands of rows; one settings-file update for all of them).
dbase::Status LogActions(dbase::Database& db, const QStringList& actions);

// When the log holds at least kChangeLogLimit rows, deletes the rows whose id is below
// (id of the last row - kChangeLogLimit). The rows stay in the file as deleted rows; Log is
// never packed.
dbase::Status PurgeChangeLog();

// Every row of the log, oldest first (by id).
dbase::Result<QList<LogRow>> ReadChangeLog();

}  // namespace tolvan
