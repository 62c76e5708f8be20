/*
 * Reads the server's list of stored backups from its dBase file and removes single rows from it.
 * Both operations open the file's folder as a database and attach the file under the name "Stoc",
 * so the SQL uses one table name whatever the file is called on disk. Values come back as doubles:
 * StoredBackupIdText turns IDSTOC into the text commands use, and DateFromDayNumber turns DATAORA
 * into a UTC date and time.
 */
#include "remote/core/stored_backups.h"

#include "platform/dbase/database.h"

#include <QFileInfo>

#include <cmath>

namespace tolvan {

QDateTime StoredBackup::storedAt() const {
    return DateFromDayNumber(dataOra);
}

QString StoredBackupIdText(double idstoc) {
    // A whole number below 1e15 prints without a fraction (1234.0 as "1234"). Anything else uses
    // up to 15 significant digits (12.5 as "12.5").
    if (std::isfinite(idstoc) && idstoc == std::floor(idstoc) && std::fabs(idstoc) < 1e15)
        return QString::number(qint64(idstoc));
    return QString::number(idstoc, 'g', 15);
}

QDateTime DateFromDayNumber(double days) {
    // Non-finite values, and values beyond 3e6 days, give an invalid QDateTime. Because of this
    // limit, 3e6 × 86400000 ms still fits in qint64 when rounded.
    if (!std::isfinite(days) || std::fabs(days) > 3e6)
        return {};
    // Day 0 is 30 December 1899 at 00:00 UTC. For example, 1.25 is 86400000 + 21600000 ms, which
    // is 31 December 1899 at 06:00.
    const qint64 ms = qint64(std::llround(days * 86400000.0));
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC).addMSecs(ms).toUTC();
}

namespace {

// The list file attached under the table name the queries use, whatever its case on disk.
std::unique_ptr<dbase::Database> openList(const QString& stocFile, QString* error) {
    auto db = dbase::Database::open(QFileInfo(stocFile).absolutePath());
    if (!db) {
        *error = db.error().text();
        return nullptr;
    }
    if (auto s = (*db)->attach(stocFile, QStringLiteral("Stoc")); !s) {
        *error = s.error().text();
        return nullptr;
    }
    return std::move(*db);
}

}  // namespace

bool ReadStoredBackups(const QString& stocFile, QList<StoredBackup>* list, QString* error) {
    // The list is cleared first, so on any failure the caller gets an empty list.
    list->clear();
    if (!QFileInfo(stocFile).isFile()) {
        *error = QStringLiteral("Lipseste lista salvarilor (%1).").arg(stocFile);
        return false;
    }
    auto db = openList(stocFile, error);
    if (!db)
        return false;
    auto rows = db->query(QStringLiteral("SELECT IDSTOC, DATAORA, OBS FROM Stoc"));
    if (!rows) {
        *error = rows.error().text();
        return false;
    }
    for (int i = 0; i < rows->rowCount(); ++i) {
        StoredBackup b;
        // Going through StoredBackupIdText makes a whole IDSTOC read as plain digits.
        b.id = StoredBackupIdText(rows->value(i, 0).toDouble());
        b.dataOra = rows->value(i, 1).toDouble();
        b.observation = rows->value(i, 2).toString();
        list->append(b);
    }
    return true;
}

bool DeleteStoredBackupRow(const QString& stocFile, const QString& id, QString* error) {
    auto db = openList(stocFile, error);
    if (!db)
        return false;
    // The text id is turned back into a number for the comparison. A text that is not a number
    // converts to 0.
    if (auto s = db->exec(QStringLiteral("DELETE FROM Stoc WHERE IDSTOC = ?"), {id.toDouble()});
        !s) {
        *error = s.error().text();
        return false;
    }
    return true;
}

}  // namespace tolvan
