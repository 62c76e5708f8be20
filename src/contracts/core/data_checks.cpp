/*
 * Two maintenance helpers over Parcele and Contract: a read-only grouped query for the area check
 * report, and a guarded move of tarla names into ACT. The move keeps a fixed order: the read-only
 * and user checks, a byte copy of Parcele.dbf to the first free name from FreeParcelBackupName,
 * then one transaction with the log row and both updates. MoveTarlaNames wraps it in a database
 * session of its own and shows only failures.
 */
#include "contracts/core/data_checks.h"

#include "platform/files/output_file.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolvan {

dbase::Result<dbase::QueryResult> AreaCheckQuery(dbase::Database& db) {
    // FULL JOIN keeps parcels whose IDCON matches no contract; they fall into one group whose
    // contract columns are NULL, while SUM gives NULL for a contract with no parcels.
    return db.query(
        QStringLiteral("SELECT A.NUME1, A.NUME2, A.SUPRAFT, A.NRCON, A.NRCPER, A.DATACON, "
                       "SUM(B.SUPRAF) AS SUPPARC "
                       "FROM Contract A FULL JOIN Parcele B ON A.IDCON=B.IDCON "
                       "GROUP BY A.NUME1, A.NUME2, A.SUPRAFT, A.NRCON, A.NRCPER, A.DATACON "
                       "ORDER BY A.NUME1 COLLATE RO, A.NUME2 COLLATE RO"));
}

QString FreeParcelBackupName() {
    const QString folder = appState().programFolder + QStringLiteral("/Old");
    if (!QDir().mkpath(folder))
        return {};
    // Tries 1001 names, ParceleOld0.dbf through ParceleOld1000.dbf, and returns the first that
    // does not exist yet.
    for (int n = 0; n <= 1000; ++n) {
        const QString name = folder + QStringLiteral("/ParceleOld%1.dbf").arg(n);
        if (!QFileInfo::exists(name))
            return name;
    }
    return {};
}

OperationResult MoveTarlaNamesToDeed(dbase::Database& db) {
    const QString title = QStringLiteral("Mutare");
    // A read-only session returns Cancelled before any question is asked.
    if (appState().readOnlySession)
        return OperationResult::cancel();
    if (Mesaj(title, QStringLiteral("\rDoriti sa mutati Denumirea Tarlalei la Act de proprietate?"),
              ButtonDa | ButtonNu, KindWarning) != ResultYes)
        return OperationResult::cancel();
    if (!db.hasTable(QStringLiteral("Parcele")))
        return OperationResult::fail(
            QStringLiteral("Lipseste tabela Parcele din %1!").arg(appState().dataFolder));

    // The move overwrites every title deed: without the copy there would be no way back,
    // so no copy means no move.
    const QString backup = FreeParcelBackupName();
    const QString table = db.tablePath(QStringLiteral("Parcele"));
    if (backup.isEmpty())
        return OperationResult::fail(
            QStringLiteral("Nu s-a putut face copia tabelei Parcele in %1! Mutarea nu s-a facut.")
                .arg(appState().programFolder + QStringLiteral("/Old")));
    // The copy is taken from the table file's raw bytes before the transaction starts, so a
    // statement that fails later still leaves the backup file behind.
    QFile source(table);
    QString error;
    if (!source.open(QIODevice::ReadOnly))
        error = QStringLiteral("Tabela %1 nu poate fi citita: %2").arg(table, source.errorString());
    else if (files::writeWholeFile(backup, source.readAll(), &error))
        error.clear();
    if (!error.isEmpty())
        return OperationResult::fail(
            QStringLiteral("Nu s-a putut face copia tabelei Parcele! Mutarea nu s-a facut.\r") +
            error);

    dbase::Transaction tx(db);
    if (!tx.status())
        return OperationResult::fail(tx.status().error().text());
    if (auto s = AppendLogRow(db, QStringLiteral("Mutare Denumire Tarla la Act de proprietate"));
        !s)
        return OperationResult::fail(s.error().text());
    // ACT must take TARLADEN before TARLADEN is emptied; in the other order every ACT would
    // receive an empty text.
    if (auto s = db.exec(QStringLiteral("UPDATE Parcele SET ACT = TARLADEN")); !s)
        return OperationResult::fail(s.error().text());
    if (auto s = db.exec(QStringLiteral("UPDATE Parcele SET TARLADEN = ''")); !s)
        return OperationResult::fail(s.error().text());
    if (auto s = tx.commit(); !s)
        return OperationResult::fail(s.error().text());

    Mesaj(title, QStringLiteral("\rMutarea s-a facut cu succes!"), ButtonOk, KindInformation);
    return OperationResult::ok(0);
}

void MoveTarlaNames() {
    auto db = dbase::Database::open(appState().dataFolder);
    const OperationResult r =
        db ? MoveTarlaNamesToDeed(**db) : OperationResult::fail(db.error().text());
    // Cancelled results are not shown: the user has already answered the question, or the session
    // is read-only.
    if (r.outcome == OperationResult::Failed)
        Mesaj(QStringLiteral("Mutare"), r.error, ButtonOk, KindError);
}

}  // namespace tolvan
