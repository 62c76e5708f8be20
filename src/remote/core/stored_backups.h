#pragma once
// The list of backups stored on the server, received as "Stoc.dbf" in the temporary folder.

#include <QDateTime>
#include <QList>
#include <QString>

namespace tolvan {

struct StoredBackup {
    QString id;          // IDSTOC as commands carry it ("1234")
    double dataOra = 0;  // days since 30 December 1899, the time of day as the fraction
    QString observation;
    QDateTime storedAt() const;
};

// IDSTOC as text: digits only for a whole number.
QString StoredBackupIdText(double idstoc);
// Days since 30 December 1899 (the fraction is the time of day) as a date and time.
QDateTime DateFromDayNumber(double days);

// The rows of the list file in file order; false with `error` set when it cannot be read.
bool ReadStoredBackups(const QString& stocFile, QList<StoredBackup>* list, QString* error);
// Removes one row from the local list after the server deleted the backup.
bool DeleteStoredBackupRow(const QString& stocFile, const QString& id, QString* error);

}  // namespace tolvan
