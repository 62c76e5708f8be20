#pragma once
// The lessor's desk: one lessor is every contract with the same CNP1 (the same NUME1 where
// CNP1 is blank); what each of those contracts is due, was paid and has left, year by year,
// in lei and, for leases paid in kilograms, in kilograms of net produce; and "Plateste tot",
// one payment per contract with something left, written together.
//
//   auto lessor = FindLessor(db, "1800101000017");    // or a contract id: "17"
//   auto statement = ReadLessorStatement(db, *lessor);
//   statement->total.left();                           // bani

#include "contracts/core/operation.h"
#include "contracts/core/records.h"
#include "payments/core/payment_form.h"
#include "payments/core/payment_records.h"
#include "platform/dbase/database.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tolvan {

struct Lessor {
    QString name;  // NUME1 of the first contract
    QString cnp;   // CNP1; blank when the lessor is known by name only
    QList<Contract> contracts;
};

// The lessor of contract `c`: every contract with its CNP1, or with its NUME1 when that is blank.
dbase::Result<Lessor> LessorOf(dbase::Database& db, const Contract& c);
// The lessor whose code (CNP1) is `key`; else the lessor of contract IDCON `key`. An error
// naming the key when neither is found.
dbase::Result<Lessor> FindLessor(dbase::Database& db, const QString& key);
// The lessors of the contracts `text` finds (the name without regard to diacritics or case,
// or the CNP by its beginning, as the register's lessor box finds them), each once, in the
// order found.
dbase::Result<QList<Lessor>> SearchLessors(dbase::Database& db, const QString& text);

// Sums of one year (or of all), in bani and in hundredths of a kilogram.
struct Balance {
    qint64 year = 0;      // 0 for a total
    qint64 due = 0;       // DEPLATA of the amounts due
    qint64 paid = 0;      // PLATA of the payments
    qint64 dueKg = 0;     // net produce due: DEPLATA / PRETU of amounts due in KG
    qint64 paidKg = 0;    // BUC of payments in KG
    qint64 left() const { return due - paid; }
    qint64 leftKg() const { return dueKg - paidKg; }
    void add(const Balance& b);
};

struct ContractBalance {
    Contract contract;
    QList<Balance> years;  // oldest first
    Balance total;
    QString error;         // a row without DEPLATA or PLATA: nothing summed, nothing paid
    bool produce = false;  // an amount due in kilograms
    Balance year(qint64 y) const;  // the year's sums (zero when none)
};

struct LessorStatement {
    Lessor lessor;
    QList<ContractBalance> contracts;
    QList<Balance> years;  // every contract together, oldest first
    Balance total;
};

dbase::Result<LessorStatement> ReadLessorStatement(dbase::Database& db, const Lessor& lessor);

// "Plateste tot": what is paid and how.
struct LessorPaymentRequest {
    qint64 year = 0;                 // the year paid; its remainder per contract is paid
    QDate date;                      // "Data platii"
    QString document;                // one of paymentDocuments()
    QString product, unit, price;    // a payment in produce: quantity = remainder / price
    QString firstNumber;             // empty: the document's counter
};

struct PlannedPayment {
    Contract contract;
    PaymentValidation payment;  // the row and the form as the payment editor checks them
};

// One payment per contract with something left for the year, numbered one after another
// from the counter (or `firstNumber`), each through the payment editor's checks. An error
// when a check refuses one (naming the contract) or a contract's rows cannot be summed.
dbase::Result<QList<PlannedPayment>> PlanLessorPayments(const LessorStatement& statement,
                                                        const LessorPaymentRequest& request);

// Writes the payments in one transaction (all or none), one log row each, and remembers the
// product as the editor does. Proposed numbers are taken from the counter as one block just
// before the write (given back when the write fails and nobody took one since); a first
// number given by the clerk is kept and the counter moved past the last.
// Done with the first new IDPLATA; the new ids in `ids`.
OperationResult PayLessor(dbase::Database& db, const QList<PlannedPayment>& payments,
                          QList<qint64>* ids = nullptr);

}  // namespace tolvan
