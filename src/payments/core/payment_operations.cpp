#include "payments/core/payment_operations.h"

#include "contracts/core/register.h"
#include "startup/core/interaction.h"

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

OperationResult insert(dbase::Database& db, const Payment& row, const QString& log) {
    // The id is taken inside the transaction, so MAX(IDPLATA) counts this session's rows
    // and the counter's lock keeps two workstations apart.
    dbase::Transaction tx(db);
    if (!tx.status())
        return OperationResult::fail(errorText(tx.status().error()));
    auto id = NewId(db, QStringLiteral("IDPLATA"));
    if (!id)
        return OperationResult::fail(errorText(id.error()));
    Payment p = row;
    p.idplata = *id;
    const QStringList columns = paymentColumns();
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO Plati2 (%1) VALUES (%2)")
                            .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (auto s = db.exec(sql, paymentValues(p)); !s)
        return OperationResult::fail(errorText(s.error()));
    if (auto s = AppendLogRow(db, log); !s)
        return OperationResult::fail(errorText(s.error()));
    if (auto s = tx.commit(); !s)
        return OperationResult::fail(errorText(s.error()));
    return OperationResult::ok(p.idplata);
}

dbase::Result<QStringList> distinct(dbase::Database& db, const QString& sql) {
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

Remainder ContractRemainder(const QList<Payment>& rows) {
    Remainder rest;
    for (const Payment& p : rows) {
        if (!p.deplata || !p.plata) {
            rest.bani = 0;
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
    if (!rows)
        return Remainder{0, errorText(rows.error())};
    return ContractRemainder(*rows);
}

dbase::Result<QStringList> KnownProducts(dbase::Database& db) {
    return distinct(db, QStringLiteral(
                            "SELECT DISTINCT PRODUS FROM Plati2 WHERE PRODUS <> '' ORDER BY PRODUS COLLATE RO"));
}

dbase::Result<QStringList> KnownMeasures(dbase::Database& db) {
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
    if (c.datacon.isValid() && c.expira.isValid() &&
        (year < c.datacon.year() || year > c.expira.year()))
        doubts << QStringLiteral("Anul %1 este in afara perioadei contractului (%2 - %3).")
                      .arg(year)
                      .arg(dateText(c.datacon), dateText(c.expira));
    return doubts;
}

OperationResult AddAmountDue(dbase::Database& db, const Payment& row, const QString& netText) {
    auto contract = ReadContract(db, row.idcon);
    if (!contract)
        return OperationResult::fail(errorText(contract.error()));
    return insert(db, row,
                  QStringLiteral("Adaugare DE PLATA ") + netText +
                      QStringLiteral("lei, la Contract ") + QString::number(contract->nrcon));
}

OperationResult AddPayment(dbase::Database& db, const Payment& row, const QString& amountText) {
    auto contract = ReadContract(db, row.idcon);
    if (!contract)
        return OperationResult::fail(errorText(contract.error()));
    return insert(db, row,
                  QStringLiteral("Adaugare PLATA: ") + row.docjus + QStringLiteral(" nr.") +
                      row.nrp + QLatin1Char('=') + amountText + QStringLiteral(" lei"));
}

OperationResult ChangePayment(dbase::Database& db, qint64 idplata, const Payment& row,
                              const QString& amountText) {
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
    auto stored = ReadPayment(db, idplata);
    if (!stored)
        return OperationResult::fail(errorText(stored.error()));
    if (Mesaj(QStringLiteral("Stergere plata"),
              QStringLiteral("\rDoriti sa stergeti linia selectata?"),
              ButtonDa | ButtonNu | DefaultNu, KindConfirmation) != ResultYes)
        return OperationResult::cancel();
    return write(db, QStringLiteral("DELETE FROM Plati2 WHERE IDPLATA = ?"), {idplata},
                 QStringLiteral("Stergere DE PLATA/PLATA ") + stored->docjus +
                     QStringLiteral(" nr.") + stored->nrp,
                 idplata);
}

}  // namespace tolvan
