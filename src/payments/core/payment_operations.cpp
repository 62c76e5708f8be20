/*
 * Reads and writes the Plati2 rows of the payments window. Each change passes through one of two
 * helpers that put the statement and its change-log row into one dbase::Transaction. write handles
 * a single update or delete. insert adds new rows, taking consecutive IDPLATA values from NextId
 * inside the transaction; a filter may drop rows first and a progress callback may stop the run.
 * Returning before commit leaves the transaction uncommitted. Amount-due rows and payment rows
 * share the table: a row with DEPLATA set and PLATA blank or not above 0 counts as an amount due.
 */
#include "payments/core/payment_operations.h"

#include "contracts/core/register.h"
#include "datastore/core/changelog.h"
#include "datastore/core/ids.h"
#include "startup/core/interaction.h"

#include <QPair>
#include <QSet>

namespace tolvan {
namespace {

QString errorText(const dbase::Error& e) { return e.text(); }

dbase::Error notFound(qint64 idplata) {
    return dbase::Error{QStringLiteral("Plati2"), -1,
                        QStringLiteral("Linia de plata cu id %1 nu exista.").arg(idplata)};
}

// The row statement and its log row as one change.
OperationResult write(dbase::Database& db, const QString& sql, const QVariantList& params,
                      const QString& log, qint64 resultId) {
    // Statement, log row, commit, in that order: if the log row fails, the changed row is not
    // committed either.
    dbase::Transaction tx(db);
    if (!tx.status())
        return OperationResult::fail(errorText(tx.status().error()));
    if (auto s = db.exec(sql, params); !s)
        return OperationResult::fail(errorText(s.error()));
    if (auto s = AppendLogRow(db, log); !s)
        return OperationResult::fail(errorText(s.error()));
    if (auto s = tx.commit(); !s)
        return OperationResult::fail(errorText(s.error()));
    return OperationResult::ok(resultId);
}

QString insertSql() {
    // One "?" per column, so paymentValues must give its values in the order and count of
    // paymentColumns; three columns A, B, C give "INSERT INTO Plati2 (A, B, C) VALUES (?, ?, ?)".
    const QStringList columns = paymentColumns();
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO Plati2 (%1) VALUES (%2)")
        .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

// Called inside the transaction before ids are taken: may drop rows (and their log texts)
// that the stored rows make unwanted.
using RowFilter = std::function<dbase::Status(QList<Payment>& rows, QStringList& logs)>;

// Rows and their log texts as one change. The ids are taken inside the transaction, so
// MAX(IDPLATA) counts this session's rows and the counter's lock keeps two workstations
// apart. `progress` may stop the run before any row: nothing is then written. Done with the
// first new id, `written` the number of rows.
OperationResult insert(dbase::Database& db, QList<Payment> rows, QStringList logs,
                       const WriteProgress& progress, const RowFilter& filter = {},
                       qsizetype* written = nullptr) {
    dbase::Transaction tx(db);
    if (!tx.status())
        return OperationResult::fail(errorText(tx.status().error()));
    // The filter runs before NextId, so dropped rows take no ids, and `written` counts only the
    // rows kept.
    if (filter)
        if (auto s = filter(rows, logs); !s)
            return OperationResult::fail(errorText(s.error()));
    if (written)
        *written = rows.size();
    // Nothing is left to write, so no id is taken and nothing is committed.
    if (rows.isEmpty())
        return OperationResult::ok(0);
    auto first = NextId(db, QStringLiteral("Plati2"), QStringLiteral("IDPLATA"), rows.size());
    if (!first)
        return OperationResult::fail(errorText(first.error()));
    const QString sql = insertSql();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // For three rows progress sees (0,3), (1,3) and (2,3) before the rows, then (3,3) once the
        // log rows are in.
        if (progress && !progress(int(i), int(rows.size())))
            return OperationResult::cancel();  // the transaction rolls back
        // With a first id of 100, the rows get 100, 101 and 102.
        rows[i].idplata = *first + i;
        if (auto s = db.exec(sql, paymentValues(rows[i])); !s)
            return OperationResult::fail(errorText(s.error()));
    }
    // The log rows are written together after all rows, in the order of `logs`.
    if (auto s = LogActions(db, logs); !s)
        return OperationResult::fail(errorText(s.error()));
    if (progress && !progress(int(rows.size()), int(rows.size())))
        return OperationResult::cancel();
    if (auto s = tx.commit(); !s)
        return OperationResult::fail(errorText(s.error()));
    return OperationResult::ok(*first);
}

OperationResult insert(dbase::Database& db, const Payment& row, const QString& log) {
    return insert(db, QList<Payment>{row}, QStringList{log}, {});
}

// No space goes before "lei": net "120.00" and contract 15 give "Adaugare DE PLATA 120.00lei, la
// Contract 15".
QString amountDueLog(const QString& netText, qint64 nrcon) {
    return QStringLiteral("Adaugare DE PLATA ") + netText + QStringLiteral("lei, la Contract ") +
           QString::number(nrcon);
}

dbase::Result<QStringList> distinct(dbase::Database& db, const QString& sql) {
    // Returns the first column of every row as text, in the query's order.
    auto r = db.query(sql);
    if (!r)
        return r.error();
    QStringList list;
    for (int i = 0; i < r->rowCount(); ++i)
        list << r->value(i, 0).toString();
    return list;
}

}  // namespace

dbase::Result<QList<Payment>> ReadPayments(dbase::Database& db, qint64 idcon) {
    auto r = db.query(
        QStringLiteral("SELECT * FROM Plati2 WHERE IDCON = ? ORDER BY DATAP, IDPLATA"), {idcon});
    if (!r)
        return r.error();
    QList<Payment> rows;
    rows.reserve(r->rowCount());
    for (int i = 0; i < r->rowCount(); ++i)
        rows << paymentFromRow(*r, i);
    return rows;
}

dbase::Result<Payment> ReadPayment(dbase::Database& db, qint64 idplata) {
    auto r = db.query(QStringLiteral("SELECT * FROM Plati2 WHERE IDPLATA = ?"), {idplata});
    if (!r)
        return r.error();
    if (r->rowCount() == 0)
        return notFound(idplata);
    return paymentFromRow(*r, 0);
}

// Stops at the first row with a blank DEPLATA or PLATA and returns 0 with the error. Example: an
// amount due of 100.00 (PLATA 0) and a payment of 40.00 (DEPLATA 0) give 10000 - 4000 = 6000 bani,
// shown as 60.00.
Remainder ContractRemainder(const QList<Payment>& rows) {
    Remainder rest;
    for (const Payment& p : rows) {
        if (!p.deplata || !p.plata) {
            rest.bani = 0;
            // %3 names the blank side: "Platit" when DEPLATA is there, so PLATA is missing;
            // otherwise "De plata".
            rest.error = QStringLiteral(
                             "Linia de plata cu id %1 (%2) nu are completata suma %3; restul de "
                             "plata nu poate fi calculat.")
                             .arg(p.idplata)
                             .arg(p.docjus, p.deplata ? QStringLiteral("Platit")
                                                      : QStringLiteral("De plata"));
            return rest;
        }
        rest.bani += toBani(*p.deplata) - toBani(*p.plata);
    }
    return rest;
}

Remainder ContractRemainder(dbase::Database& db, qint64 idcon) {
    auto rows = ReadPayments(db, idcon);
    // A failed read is reported through `error` with 0 bani, never as a remainder.
    if (!rows)
        return Remainder{0, errorText(rows.error())};
    return ContractRemainder(*rows);
}

dbase::Result<QStringList> KnownProducts(dbase::Database& db) {
    return distinct(db, QStringLiteral(
                            "SELECT DISTINCT PRODUS FROM Plati2 WHERE PRODUS <> '' ORDER BY PRODUS COLLATE RO"));
}

dbase::Result<QStringList> KnownMeasures(dbase::Database& db) {
    // LEI is left out because ValidatePayment writes it on every money payment.
    return distinct(db, QStringLiteral("SELECT DISTINCT UM FROM Plati2 WHERE UM <> '' AND "
                                       "UM <> 'LEI' ORDER BY UM COLLATE RO"));
}

dbase::Result<QStringList> AmountDueDoubts(dbase::Database& db, const Contract& c, qint64 year) {
    QStringList doubts;
    // An amount-due row is one that pays nothing (isPayment).
    auto same = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Plati2 WHERE IDCON = ? AND "
                                         "ANAFERENT = ? AND DEPLATA IS NOT NULL AND "
                                         "COALESCE(PLATA, 0) <= 0"),
                          {c.idcon, year});
    if (!same)
        return same.error();
    if (same->toLongLong() > 0)
        doubts << QStringLiteral("Contractul are deja o suma De plata pentru anul %1.").arg(year);
    // The term is checked only when both dates are valid; a contract 2019 to 2023 asked for 2024
    // gets the second doubt.
    if (c.datacon.isValid() && c.expira.isValid() &&
        (year < c.datacon.year() || year > c.expira.year()))
        doubts << QStringLiteral("Anul %1 este in afara perioadei contractului (%2 - %3).")
                      .arg(year)
                      .arg(dateText(c.datacon), dateText(c.expira));
    return doubts;
}

OperationResult AddAmountDue(dbase::Database& db, const Payment& row, const QString& netText) {
    // Reading the contract refuses a row for a missing contract before anything is written, and
    // gives NRCON for the log text.
    auto contract = ReadContract(db, row.idcon);
    if (!contract)
        return OperationResult::fail(errorText(contract.error()));
    return insert(db, row, amountDueLog(netText, contract->nrcon));
}

dbase::Result<QSet<QPair<qint64, qint64>>> BilledContractYears(dbase::Database& db) {
    auto r = db.query(QStringLiteral("SELECT DISTINCT IDCON, ANAFERENT FROM Plati2 WHERE "
                                     "DEPLATA IS NOT NULL AND COALESCE(PLATA, 0) <= 0"));
    if (!r)
        return r.error();
    QSet<QPair<qint64, qint64>> billed;
    for (int i = 0; i < r->rowCount(); ++i)
        billed.insert({r->value(i, 0).toLongLong(), r->value(i, 1).toLongLong()});
    return billed;
}

OperationResult AddAmountsDue(dbase::Database& db, const QList<NewAmountDue>& amounts,
                              const WriteProgress& progress) {
    // Rows and logs are built side by side, so index i of each belongs to the same amount; the
    // filter keeps them in step.
    QList<Payment> rows;
    QStringList logs;
    rows.reserve(amounts.size());
    for (const NewAmountDue& a : amounts) {
        rows << a.row;
        logs << amountDueLog(a.netText, a.nrcon);
    }
    // What another run or workstation billed since the rows were proposed is read again
    // under the transaction, so nothing is billed twice.
    const RowFilter unbilled = [&db](QList<Payment>& rows, QStringList& logs) -> dbase::Status {
        auto billed = BilledContractYears(db);
        if (!billed)
            return billed.error();
        QList<Payment> keptRows;
        QStringList keptLogs;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (billed->contains({rows[i].idcon, rows[i].anaferent}))
                continue;
            // Adding the kept pair means that when one batch holds two amounts for the same
            // contract and year, only the first is written.
            billed->insert({rows[i].idcon, rows[i].anaferent});
            keptRows << rows[i];
            keptLogs << logs[i];
        }
        rows = keptRows;
        logs = keptLogs;
        return {};
    };
    qsizetype written = 0;
    const OperationResult r = insert(db, rows, logs, progress, unbilled, &written);
    // On success the result carries the count, not an id: five amounts with two already billed
    // give 3.
    return r.done() ? OperationResult::ok(written) : r;
}

static QString paymentLog(const Payment& row, const QString& amountText) {
    return QStringLiteral("Adaugare PLATA: ") + row.docjus + QStringLiteral(" nr.") + row.nrp +
           QLatin1Char('=') + amountText + QStringLiteral(" lei");
}

OperationResult AddPayment(dbase::Database& db, const Payment& row, const QString& amountText) {
    // As in AddAmountDue, a missing contract fails before the transaction starts.
    auto contract = ReadContract(db, row.idcon);
    if (!contract)
        return OperationResult::fail(errorText(contract.error()));
    return insert(db, row, paymentLog(row, amountText));
}

OperationResult AddPayments(dbase::Database& db, const QList<Payment>& rows,
                            const QStringList& amountTexts) {
    QStringList logs;
    // A missing amount text leaves the amount part of that row's log empty; AddPayments does not
    // read the contracts.
    for (qsizetype i = 0; i < rows.size(); ++i)
        logs << paymentLog(rows[i], amountTexts.value(i));
    return insert(db, rows, logs, {});
}

OperationResult ChangePayment(dbase::Database& db, qint64 idplata, const Payment& row,
                              const QString& amountText) {
    // The stored row decides the kind and keeps its IDCON, so `row.idcon` is never written.
    auto stored = ReadPayment(db, idplata);
    if (!stored)
        return OperationResult::fail(errorText(stored.error()));
    if (!stored->isPayment())
        return OperationResult::fail(
            QStringLiteral("Linia cu id %1 este o suma de plata; ea nu se modifica, se sterge si "
                           "se adauga din nou.")
                .arg(idplata));
    Payment p = row;
    p.idcon = stored->idcon;
    p.idplata = idplata;
    QStringList sets;
    QVariantList params;
    const QStringList columns = paymentColumns();
    const QVariantList values = paymentValues(p);
    // The SET values follow the column order without IDCON and IDPLATA, and idplata is added last
    // to fill the WHERE mark.
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i] == QLatin1String("IDCON") || columns[i] == QLatin1String("IDPLATA"))
            continue;
        sets << columns[i] + QStringLiteral(" = ?");
        params << values[i];
    }
    params << idplata;
    return write(db,
                 QStringLiteral("UPDATE Plati2 SET %1 WHERE IDPLATA = ?")
                     .arg(sets.join(QStringLiteral(", "))),
                 params,
                 QStringLiteral("Modificare PLATA: ") + stored->docjus + QStringLiteral(" nr.") +
                     p.nrp + QLatin1Char('=') + amountText + QStringLiteral(" lei"),
                 idplata);
}

OperationResult DeletePayment(dbase::Database& db, qint64 idplata) {
    // A missing row fails before the question is asked; any answer other than Yes cancels.
    auto stored = ReadPayment(db, idplata);
    if (!stored)
        return OperationResult::fail(errorText(stored.error()));
    if (Mesaj(QStringLiteral("Stergere plata"),
              QStringLiteral("\rDoriti sa stergeti linia selectata?"),
              ButtonDa | ButtonNu | DefaultNu, KindConfirmation) != ResultYes)
        return OperationResult::cancel();
    // Either kind of row is deleted. The log text comes from the row read before the delete.
    return write(db, QStringLiteral("DELETE FROM Plati2 WHERE IDPLATA = ?"), {idplata},
                 QStringLiteral("Stergere DE PLATA/PLATA ") + stored->docjus +
                     QStringLiteral(" nr.") + stored->nrp,
                 idplata);
}

}  // namespace tolvan
