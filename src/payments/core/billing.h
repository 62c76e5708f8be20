#pragma once
// Billing a year: every lease in force during the year with no amount due for it gets one,
// proposed as the amount-due editor proposes it (the contract's unit, the year's constants
// and wheat price, the prices given for the run), shown first as a preview and then written
// in one transaction.
//
//   BillingRequest r{2026, QDate(2026, 10, 1), {{DueUnit::Euro, "4.97"}}};
//   auto plan = PlanBilling(db, r);          // plan->lines, plan->leftOut, plan->totals()
//   auto done = RunBilling(db, *plan);       // done.id: the number of amounts added

#include "contracts/core/operation.h"
#include "contracts/core/records.h"
#include "payments/core/amount_due.h"
#include "payments/core/payment_operations.h"
#include "platform/dbase/database.h"

#include <QDate>
#include <QMap>
#include <QList>
#include <QString>

namespace tolvan {

struct BillingRequest {
    qint64 year = 0;
    QDate date;                       // "Data adaugarii" of every amount
    QMap<DueUnit, QString> prices;    // given prices; "KG/HA" else takes the year's wheat price
};

struct BillingLine {
    Contract contract;
    AmountDueValidation due;  // the row, the gross, tax, contribution and net
};

struct BillingLeftOut {
    Contract contract;
    QString reason;
};

// Counts and sums of one unit (or of all), in bani.
struct BillingTotals {
    QString unit;  // "LEI", ..., or "TOTAL"
    int count = 0;
    qint64 gross = 0, tax = 0, cass = 0, net = 0;
};

struct BillingPlan {
    BillingRequest request;
    QList<BillingLine> lines;        // in the register's order
    QList<BillingLeftOut> leftOut;   // in the register's order
    // One row per unit present, in the units' order, then "TOTAL".
    QList<BillingTotals> totals() const;
};

// The given price of a unit as the editor's price field reads it ("4,97" too); empty when
// it is no positive number with at most 8 integer digits.
QString BillingPriceText(const QString& typed);

// The amounts the run would add and every lease of the register left out, with its reason.
// Reads only.
dbase::Result<BillingPlan> PlanBilling(dbase::Database& db, const BillingRequest& request);

// Writes the plan's amounts in one transaction (all or none), one log row each, and
// remembers the given prices of "PROCENT", "EURO" and "USD" as the editor does. Done with
// the number of amounts added in `id`; Cancelled when `progress` stopped it.
OperationResult RunBilling(dbase::Database& db, const BillingPlan& plan,
                           const WriteProgress& progress = {});

}  // namespace tolvan
