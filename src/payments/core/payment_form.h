#pragma once
// The payment editor's rules: the document numbers proposed from the counters DISPOZITIE
// and AVIZ, the remembered products (one settings section per product), the value of a
// payment in produce, and the checks of "&Memoreaza" that turn the editor's fields into a
// payment row of Plati2.

#include "contracts/core/operation.h"
#include "contracts/core/records.h"
#include "payments/core/payment_records.h"
#include "platform/dbase/database.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tolvan {

// The counter that numbers a document: DISPOZITIE for a payment order, AVIZ for a delivery
// note, none (empty) for a bank transfer.
QString documentCounter(const QString& document);
// The number proposed for a new document: the counter's value ("1" when it is missing or
// 0); empty for a bank transfer or when the settings file cannot be read.
QString ProposedDocumentNumber(const QString& document);
// The counter's next value after `number` was used: the number plus 1, or 1 when the
// number is not a whole number ("12A").
qint64 counterAfter(const QString& number);

struct RememberedProduct {
    QString um;
    QString pretu;
};
// The unit and price last used for a product (its section's EXISTA set); nullopt for a
// product never paid in.
std::optional<RememberedProduct> FindRememberedProduct(const QString& product);

// The editor's fields as the user left them.
struct PaymentForm {
    qint64 year = 0;        // "Plata pentru anul"
    QDate date;             // "Data platii"
    QString document;       // "Document justificativ"
    QString number;         // "Numarul"
    QString proposedNumber; // the counter's value the program proposed as the number
    QString product;        // produce panel
    QString unit;
    QString price;
    QString quantity;
    QString amount;         // "Total platit (lei)"

    bool isProduce() const { return document == kProducePayment; }
};

// A new payment: this year, today, a payment order with its proposed number, no product,
// quantity and price "0", the amount proposed as `remainder` (the window's text).
PaymentForm NewPaymentForm(const QDate& today, const QString& remainder);
// A stored payment row in the editor.
PaymentForm PaymentFormFrom(const Payment& p);
// quantity x price with two decimals ("0.00"); empty when either is not a number.
QString produceValue(const QString& quantity, const QString& price);

struct PaymentValidation {
    CheckResult check;  // fields "Document", "NrP", "PretU", "Cant", "Plata"
    PaymentForm form;   // texts and numbers as rewritten by the checks (amounts "0.00")
    Payment row;        // the payment row of contract `c` (no IDPLATA yet), when accepted
    QString amountText; // the amount in its shortest form, as the change log writes it
};

// The checks of "&Memoreaza", in the editor's order. Nothing is stored.
PaymentValidation ValidatePayment(const PaymentForm& form, const Contract& c);

// What an accepted editor stores besides the row: the product's unit and price, and for a
// new payment the counter of its document moved past the number used. False (with
// `error`) when the settings file cannot be written.
bool RememberPayment(const PaymentForm& accepted, bool isNew, QString* error = nullptr);

// Writes an accepted new payment (AddPayment) and remembers it. A number the program
// proposed is taken from its counter under the settings file's lock just before the write,
// since another clerk may have used it after it was proposed: no two documents get one
// number, and the counter never goes back. A number the clerk typed is kept and the counter
// continues after it. `v` gets the number written. A counter that cannot be taken writes
// nothing; a product that cannot be remembered after the write is a `warning`.
OperationResult AddNewPayment(dbase::Database& db, PaymentValidation& v, QString* warning);

}  // namespace tolvan
