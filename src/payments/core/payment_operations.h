#pragma once
// The statements of the payments window over Plati2: the rows of a contract, the
// remainder still to pay, the product and unit lists of the payment editor, and add,
// change and delete, each one transaction with its change-log row.

#include "contracts/core/operation.h"
#include "contracts/core/records.h"
#include "payments/core/payment_records.h"
#include "platform/dbase/database.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace tolvan {

// The rows of contract `idcon`, ordered by DATAP (then IDPLATA, so equal dates keep the
// order they were added in).
dbase::Result<QList<Payment>> ReadPayments(dbase::Database& db, qint64 idcon);
dbase::Result<Payment> ReadPayment(dbase::Database& db, qint64 idplata);

// Sum of DEPLATA - PLATA over the rows, in bani. A row whose DEPLATA or PLATA is blank
// belongs to neither kind; the sum is then refused (`error` names the row) rather than
// read as 0.
struct Remainder {
    qint64 bani = 0;
    QString error;
    bool ok() const { return error.isEmpty(); }
    QString text() const { return baniText(bani); }  // "0.00", "-12.50"
};
Remainder ContractRemainder(const QList<Payment>& rows);
// The same for the rows of `idcon` as stored.
Remainder ContractRemainder(dbase::Database& db, qint64 idcon);

// The payment editor's lists: the distinct non-blank PRODUS values, sorted; the distinct
// non-blank UM values other than "LEI", sorted.
dbase::Result<QStringList> KnownProducts(dbase::Database& db);
dbase::Result<QStringList> KnownMeasures(dbase::Database& db);

// What makes one more amount due of contract `c` for `year` doubtful, one sentence each (a
// script run twice, a double click, a contract long expired): an amount due already stored
// for that year; a year outside the contract's term (DATACON .. EXPIRA). Empty when there
// is nothing to ask. The window asks "Da"/"Nu" ("Nu" the default); the command line refuses
// unless told --again.
dbase::Result<QStringList> AmountDueDoubts(dbase::Database& db, const Contract& c, qint64 year);

// Writes an amount-due row of contract `row.idcon` with an id from counter IDPLATA and logs
// "Adaugare DE PLATA " + netText + "lei, la Contract " + NRCON.
OperationResult AddAmountDue(dbase::Database& db, const Payment& row, const QString& netText);

// Called before each row is written and once after the last (`done` == `total`); false
// stops the run, and nothing of it is written.
using WriteProgress = std::function<bool(int done, int total)>;
struct NewAmountDue {
    Payment row;      // no IDPLATA yet
    QString netText;  // for the log text
    qint64 nrcon = 0; // the contract's number, for the log text
};
// The (IDCON, ANAFERENT) pairs that have an amount due (a row that pays nothing).
dbase::Result<QSet<QPair<qint64, qint64>>> BilledContractYears(dbase::Database& db);
// Many amounts due in one transaction, each with its log row as AddAmountDue writes it, ids
// consecutive: all of them or none. An amount whose contract already has one for its year
// (read inside the transaction) is left out, so a run repeated adds nothing. Done with the
// number of amounts added in `id`; Cancelled when `progress` stopped it.
OperationResult AddAmountsDue(dbase::Database& db, const QList<NewAmountDue>& amounts,
                              const WriteProgress& progress = {});
// Writes a payment row with a new IDPLATA and logs "Adaugare PLATA: " + document + " nr." +
// number + "=" + amountText + " lei".
OperationResult AddPayment(dbase::Database& db, const Payment& row, const QString& amountText);
// Many payments in one transaction, each logged as AddPayment logs it, ids consecutive: all
// of them or none. Done with the first new IDPLATA.
OperationResult AddPayments(dbase::Database& db, const QList<Payment>& rows,
                            const QStringList& amountTexts);
// Rewrites payment row `idplata` (not IDCON, IDPLATA) and logs "Modificare PLATA: " + the
// old document + " nr." + the new number + "=" + amountText + " lei". An amount-due row is
// refused: it is deleted and added again, never changed.
OperationResult ChangePayment(dbase::Database& db, qint64 idplata, const Payment& row,
                              const QString& amountText);
// Asks "Doriti sa stergeti linia selectata?", then removes row `idplata` and logs
// "Stergere DE PLATA/PLATA " + DOCJUS + " nr." + NRP.
OperationResult DeletePayment(dbase::Database& db, qint64 idplata);

}  // namespace tolvan
