/*
 * Plans and writes the billing of one year over the whole lease register. PlanBilling reads every
 * contract and the contract-years already billed. For each lease it tries reasonLeftOut, then
 * builds the editor's form with NewAmountDueForm and ChooseDueYear from a price source fixed for
 * the run, then tries reasonNotProposed and ValidateAmountDue. Each lease becomes either a line or
 * a left-out entry with the first reason found. BillingPlan::totals sums the lines in bani per
 * unit, and RunBilling writes the rows through AddAmountsDue, remembering the given prices only
 * after that succeeds.
 */
#include "payments/core/billing.h"

#include "contracts/core/register.h"
#include "platform/text/numbers.h"
#include "startup/core/tax_constants.h"

#include <algorithm>

namespace tolvan {
namespace {

// Why a lease gets no amount for the year before anything is proposed; empty otherwise.
QString reasonLeftOut(const Contract& c, qint64 year, const QSet<QPair<qint64, qint64>>& billed) {
    const QString y = QString::number(year);
    // `billed` holds (IDCON, year) pairs, and this test comes before the dates, so an already
    // billed lease gets this reason even when its dates are missing.
    if (billed.contains({c.idcon, year}))
        return QStringLiteral("are deja suma De plata pentru anul %1").arg(y);
    if (!c.datacon.isValid() || !c.expira.isValid())
        return QStringLiteral("fara data contractului sau a expirarii");
    // A lease counts when its span overlaps the calendar year at all: signed 2025-10-01 and
    // expiring 2026-03-31 it is billed for 2026; expiring 2025-12-31 it is not.
    if (c.datacon > QDate(int(year), 12, 31) || c.expira < QDate(int(year), 1, 1))
        return QStringLiteral("nu este in vigoare in anul %1").arg(y);
    return {};
}

// Why the editor's proposal for the lease is no amount to bill; empty when it is one.
QString reasonNotProposed(const Contract& c, const AmountDueForm& form) {
    if (!form.unit)
        return QStringLiteral("unitatea \"%1\" nu este una din cele sase").arg(c.tipplata);
    if (c.valoare <= 0)
        return QStringLiteral("valoarea contractului este 0");
    // "PRET FIX" takes the contract's value as the gross, so only that unit may go without an
    // area.
    if (*form.unit != DueUnit::FixedPrice && c.supraft.value_or(0) <= 0)
        return QStringLiteral("suprafata este 0");
    // A priced unit whose source gave an empty or unreadable price reads as 0 and is left out here
    // with its unit named, before ValidateAmountDue would refuse it.
    if (dueUnitHasPrice(*form.unit) && !text::readNumber(form.price).value_or(0))
        return QStringLiteral("fara pret pentru unitatea %1").arg(dueUnits().at(int(*form.unit)));
    return {};
}

}  // namespace

// "4,97" gives "4.97"; "0,004" rounds to no ban and gives empty, as does text EntryNumber refuses.
QString BillingPriceText(const QString& typed) {
    const auto price = EntryNumber(typed, 8);
    if (!price || roundBani(*price) <= 0)
        return {};
    return text::formatFixed(roundBani(*price), 2);
}

// The per-unit rows are indexed by int(unit), the same position reasonNotProposed uses to name a
// unit in dueUnits().
QList<BillingTotals> BillingPlan::totals() const {
    QList<BillingTotals> perUnit;
    for (const QString& u : dueUnits())
        perUnit << BillingTotals{u};
    BillingTotals all{QStringLiteral("TOTAL")};
    for (const BillingLine& l : lines) {
        // Lines hold only accepted validations, and ValidateAmountDue refuses a form without a
        // unit.
        const int at = int(*l.due.form.unit);  // every line has its unit
        for (BillingTotals* t : {&perUnit[at], &all}) {
            ++t->count;
            // Each figure is turned into bani before it is added, so the sums are whole numbers.
            t->gross += toBani(l.due.gross);
            t->tax += toBani(l.due.taxes.tax);
            t->cass += toBani(l.due.taxes.cass);
            t->net += toBani(l.due.taxes.net);
        }
    }
    QList<BillingTotals> result;
    for (const BillingTotals& t : perUnit)
        if (t.count > 0)
            result << t;
    // "TOTAL" is appended even when no line was planned, with a count of 0.
    result << all;
    return result;
}

dbase::Result<BillingPlan> PlanBilling(dbase::Database& db, const BillingRequest& request) {
    BillingPlan plan;
    plan.request = request;
    // What the proposal, the reasons and the preview use of a contract.
    static const QStringList columns = {"IDCON",   "TIPCON",  "NRCON",   "NRCPER", "DATACON",
                                        "EXPIRA",  "NUME1",   "CNP1",    "SUPRAFT", "VALOARE",
                                        "TIPPLATA", "LOC1"};
    // Read in kContractOrder, so lines and leftOut keep the register's order.
    auto contracts = ReadContracts(db, {}, kContractOrder, columns);
    if (!contracts)
        return contracts.error();
    auto billed = BilledContractYears(db);
    if (!billed)
        return billed.error();

    // Read once for the whole run: the editor's proposals with the year's wheat price and the
    // prices given; a unit without a price proposes an empty one.
    const TaxConstants k = LoadTaxConstants(request.year);
    const QString wheat = YearSettingText(int(request.year), QStringLiteral("PRETGRAU"));
    QMap<DueUnit, QString> prices = request.prices;
    // A price given for "KG/HA" wins over the year's wheat price; an empty wheat price is not
    // inserted.
    if (!prices.contains(DueUnit::KgPerHa) && !wheat.isEmpty())
        prices.insert(DueUnit::KgPerHa, wheat);
    // A unit missing from `prices` yields an empty text, not nullopt, so the form's price becomes
    // empty and reasonNotProposed names the unit. The year is ignored because the map already
    // holds request.year's prices.
    const DuePriceSource source = [&prices](DueUnit unit, qint64) -> std::optional<QString> {
        if (unit == DueUnit::Lei)
            return QStringLiteral("1");
        if (unit == DueUnit::FixedPrice)
            return std::nullopt;
        return prices.value(unit);
    };

    for (const Contract& c : *contracts) {
        QString reason = reasonLeftOut(c, request.year, *billed);
        if (reason.isEmpty()) {
            // NewAmountDueForm takes its year from request.date; ChooseDueYear then sets
            // request.year and re-proposes the wheat price and gross for "KG/HA".
            AmountDueForm form = NewAmountDueForm(c, request.date, source);
            ChooseDueYear(form, c, request.year, source);
            reason = reasonNotProposed(c, form);
            if (reason.isEmpty()) {
                const AmountDueValidation v = ValidateAmountDue(form, c, k);
                if (v.check.accepted()) {
                    plan.lines << BillingLine{c, v};
                    continue;
                }
                // A refusal of the editor's checks becomes the reason, with the editor's own
                // message.
                reason = v.check.message;
            }
        }
        plan.leftOut << BillingLeftOut{c, reason};
    }
    return plan;
}

OperationResult RunBilling(dbase::Database& db, const BillingPlan& plan,
                           const WriteProgress& progress) {
    QList<NewAmountDue> amounts;
    amounts.reserve(plan.lines.size());
    for (const BillingLine& l : plan.lines)
        amounts << NewAmountDue{l.due.row, l.due.netText, l.contract.nrcon};
    auto r = AddAmountsDue(db, amounts, progress);
    // A failed or cancelled write returns before any price is remembered.
    if (!r.done())
        return r;
    for (auto it = plan.request.prices.begin(); it != plan.request.prices.end(); ++it) {
        QString error;
        // Only a price some amount was billed at is the editor's accepted price.
        const bool used = std::any_of(plan.lines.begin(), plan.lines.end(), [&](const BillingLine& l) {
            return l.due.form.unit == it.key();
        });
        // The stored price is the given text rounded to bani, 0 when it does not read;
        // RememberDuePrice stores nothing for units other than "PROCENT", "EURO" and "USD".
        if (used && !RememberDuePrice(it.key(), roundBani(text::readNumber(*it).value_or(0)), &error))
            return OperationResult::fail(error);
    }
    return r;
}

}  // namespace tolvan
