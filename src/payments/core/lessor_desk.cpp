/*
 * Gathers a lessor's contracts, sums their payment rows year by year in bani and in hundredths of
 * a kilogram, and plans and writes "Plateste tot", one payment per contract with something left
 * for a year. FindLessor and SearchLessors both end in LessorOf, whose Lessor feeds
 * ReadLessorStatement; that statement feeds PlanLessorPayments, whose plan goes to PayLessor.
 * Planning reads no database and only proposes document numbers; PayLessor takes them from the
 * counter as one block just before the write and gives the block back when the write fails.
 */
#include "payments/core/lessor_desk.h"

#include "contracts/core/register.h"
#include "payments/core/payment_operations.h"
#include "startup/core/counter_block.h"
#include "platform/text/numbers.h"

#include <QMap>
#include <QSet>

#include <cmath>

namespace tolvan {
namespace {

// The error names the key as the clerk typed it, blanks included, with -1 as its code.
dbase::Error notFound(const QString& key) {
    return dbase::Error{QStringLiteral("Contract"), -1,
                        QStringLiteral("Nu exista arendator cu CNP sau contract %1.").arg(key)};
}

// Blanks around the unit and its case are ignored, so "kg " counts as kilograms.
bool isKg(const QString& um) { return um.trimmed().compare(QLatin1String("KG"), Qt::CaseInsensitive) == 0; }

// Hundredths of `value`.
qint64 hundredths(double value) { return std::llround(value * 100); }

}  // namespace

// The year is left as it is, so a caller summing into a fresh Balance must set it itself.
void Balance::add(const Balance& b) {
    due += b.due;
    paid += b.paid;
    dueKg += b.dueKg;
    paidKg += b.paidKg;
}

// A year with no rows gives a zero Balance carrying that year, so its left() is 0 and planning
// skips the contract.
Balance ContractBalance::year(qint64 y) const {
    for (const Balance& b : years)
        if (b.year == y)
            return b;
    return Balance{y};
}

dbase::Result<Lessor> LessorOf(dbase::Database& db, const Contract& c) {
    // A code made only of blanks counts as no code, and the lessor is then matched by name among
    // contracts with an empty CNP1.
    const bool byCode = !c.cnp1.trimmed().isEmpty();
    SqlCondition same;
    same.sql = byCode ? QStringLiteral("CNP1 = ?") : QStringLiteral("CNP1 = '' AND NUME1 = ?");
    same.params = {byCode ? c.cnp1 : c.nume1};
    // Ordered by contract date, number and id, so the statement lists a lessor's contracts oldest
    // first; name and code are taken from `c`, not from the rows read.
    auto contracts = ReadContracts(db, same, QStringLiteral("ORDER BY DATACON, NRCON, IDCON"));
    if (!contracts)
        return contracts.error();
    Lessor l;
    l.name = c.nume1;
    l.cnp = c.cnp1;
    l.contracts = *contracts;
    return l;
}

// A code match is tried first, so a key that is both some lessor's CNP1 and a contract id resolves
// to that lessor.
dbase::Result<Lessor> FindLessor(dbase::Database& db, const QString& key) {
    const QString k = key.trimmed();
    if (k.isEmpty())
        return notFound(key);
    SqlCondition code;
    code.sql = QStringLiteral("CNP1 = ?");
    code.params = {k};
    auto byCode = ReadContracts(db, code, QStringLiteral("ORDER BY DATACON, NRCON, IDCON"));
    if (!byCode)
        return byCode.error();
    // The first contract found stands for the lessor; LessorOf reads all of them again by its
    // code.
    if (!byCode->isEmpty())
        return LessorOf(db, byCode->first());
    bool ok = false;
    // Only a key that parses as a whole number is tried as an IDCON, e.g. "17" reads contract 17.
    const qint64 idcon = k.toLongLong(&ok);
    if (!ok)
        return notFound(key);
    auto c = ReadContract(db, idcon);
    // Any failure to read the contract is reported as the key not being found.
    if (!c)
        return notFound(key);
    return LessorOf(db, *c);
}

dbase::Result<QList<Lessor>> SearchLessors(dbase::Database& db, const QString& text) {
    auto found = FindContracts(db, text);
    if (!found)
        return found.error();
    QList<Lessor> lessors;
    QSet<QString> seen;
    for (const Contract& c : *found) {
        // The "N:" and "C:" prefixes keep a name-only lessor apart from a coded one whose code
        // happens to equal that name.
        const QString key = c.cnp1.trimmed().isEmpty() ? QStringLiteral("N:") + c.nume1
                                                       : QStringLiteral("C:") + c.cnp1;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // One query per distinct lessor; a failing one ends the whole search with its error.
        auto l = LessorOf(db, c);
        if (!l)
            return l.error();
        lessors << *l;
    }
    return lessors;
}

dbase::Result<LessorStatement> ReadLessorStatement(dbase::Database& db, const Lessor& lessor) {
    LessorStatement s;
    s.lessor = lessor;
    QMap<qint64, Balance> all;
    for (const Contract& c : lessor.contracts) {
        ContractBalance cb;
        cb.contract = c;
        auto rows = ReadPayments(db, c.idcon);
        if (!rows)
            return rows.error();
        // A contract whose rows fail the remainder check keeps only its error: it has no years and
        // adds nothing to the lessor's totals.
        if (const Remainder r = ContractRemainder(*rows); !r.ok()) {
            cb.error = r.error;
            s.contracts << cb;
            continue;
        }
        QMap<qint64, Balance> years;
        for (const Payment& p : *rows) {
            // A year's Balance is created at its first row; the QMap keeps years in ascending
            // order.
            Balance& b = years[p.anaferent];
            b.year = p.anaferent;
            if (p.isPayment()) {
                b.paid += toBani(*p.plata);
                if (isKg(p.um))
                    b.paidKg += hundredths(p.buc);
            } else {
                b.due += toBani(*p.deplata);
                // The net in kilograms: the net amount at the price the gross was worked at.
                if (isKg(p.um) && p.pretu > 0) {
                    // Kilograms due are worked back from the net amount, e.g. DEPLATA 1500 lei at
                    // PRETU 1.20 gives 1250 kg, stored as 125000 hundredths; a row with no
                    // positive price adds only lei.
                    b.dueKg += hundredths(*p.deplata / p.pretu);
                    cb.produce = true;
                }
            }
        }
        for (const Balance& b : years) {
            cb.years << b;
            cb.total.add(b);
            // Balance::add leaves the year alone, so the lessor-wide entry is given it here.
            all[b.year].year = b.year;
            all[b.year].add(b);
        }
        s.total.add(cb.total);
        s.contracts << cb;
    }
    s.years = all.values();
    return s;
}

// Any contract whose rows could not be summed refuses the whole plan, even when it has nothing
// left for the year asked.
dbase::Result<QList<PlannedPayment>> PlanLessorPayments(const LessorStatement& statement,
                                                        const LessorPaymentRequest& request) {
    QList<PlannedPayment> planned;
    const auto refuse = [](const Contract& c, const QString& why) {
        return dbase::Error{QStringLiteral("Plati2"), -1,
                            QStringLiteral("Contract %1: %2").arg(contractReference(c), why)};
    };
    // With no first number given, the document's counter proposes one; it is not taken yet.
    QString number = request.firstNumber.trimmed().isEmpty()
                         ? ProposedDocumentNumber(request.document)
                         : request.firstNumber.trimmed();
    for (const ContractBalance& cb : statement.contracts) {
        if (!cb.error.isEmpty())
            return refuse(cb.contract, cb.error);
        const qint64 left = cb.year(request.year).left();
        // Contracts paid in full or overpaid for the year get no payment.
        if (left <= 0)
            continue;
        PaymentForm form = NewPaymentForm(request.date, baniText(left));
        form.year = request.year;
        form.date = request.date;
        form.document = request.document;
        form.number = number;
        // Proposed numbers are taken from the counter when the payments are written.
        form.proposedNumber = request.firstNumber.trimmed().isEmpty() ? number : QString();
        if (form.isProduce()) {
            form.product = request.product;
            form.unit = request.unit;
            form.price = request.price;
            const double price = roundBani(EntryNumber(request.price, 8).value_or(0));
            // The quantity is the remainder in lei over the price rounded to bani, e.g. 150000
            // bani left at price 1.20 gives "1250.00"; a price that does not parse or is not
            // positive gives "0".
            form.quantity = price > 0 ? text::formatFixed(roundBani(left / 100.0 / price), 2)
                                      : QStringLiteral("0");
            // What is left is paid, to the ban, whatever the quantity rounds to.
            form.amount = baniText(left);
        }
        // Each form goes through the payment editor's validation, and the first refusal stops the
        // plan naming that contract.
        PlannedPayment p{cb.contract, ValidatePayment(form, cb.contract)};
        if (!p.payment.check.accepted())
            return refuse(cb.contract, p.payment.check.message);
        planned << p;
        // Numbered one after another; a bank transfer keeps the number given.
        if (!documentCounter(request.document).isEmpty())
            number = QString::number(counterAfter(number));
    }
    return planned;
}

OperationResult PayLessor(dbase::Database& db, const QList<PlannedPayment>& payments,
                          QList<qint64>* ids) {
    // An empty plan still goes through AddPayments, so the result has the same shape as for a real
    // write.
    if (payments.isEmpty())
        return AddPayments(db, {}, {});
    // Numbers the program proposed are taken as one block under the counter's lock, as a
    // single payment's are: another clerk may have used them since they were proposed.
    const PaymentForm& first = payments.first().payment.form;
    const QString counter = documentCounter(first.document);
    // Whether numbers are taken from the counter is decided by the first payment alone: a counted
    // document whose number the clerk left as proposed.
    const bool proposed = !counter.isEmpty() && !first.proposedNumber.isEmpty() &&
                          first.number == first.proposedNumber;
    qint64 firstNumber = 0;
    if (proposed) {
        // The block holds one number per payment, starting at `firstNumber`.
        const CounterTaken taken = TakeCounterBlock(counter, {}, payments.size());
        if (!taken)
            return OperationResult::fail(taken.error);
        firstNumber = taken.value;
    }
    QList<Payment> rows;
    QStringList amounts;
    for (qsizetype i = 0; i < payments.size(); ++i) {
        rows << payments[i].payment.row;
        // The numbers planned are replaced by the block taken, firstNumber, firstNumber + 1, and
        // so on, in plan order.
        if (proposed)
            rows.last().nrp = QString::number(firstNumber + i);
        amounts << payments[i].payment.amountText;
    }
    const OperationResult r = AddPayments(db, rows, amounts);
    if (!r.done()) {
        if (proposed)
            GiveBackCounterBlock(counter, firstNumber, payments.size());
        return r;
    }
    if (ids)
        for (qsizetype i = 0; i < payments.size(); ++i)
            *ids << r.id + i;
    // The payments stand; a counter not moved is told, as the editor tells it. A block taken
    // above has moved it already: only the product is remembered.
    OperationResult done = r;
    // The last payment's form is remembered; the second argument is false when the block was
    // taken.
    RememberPayment(payments.last().payment.form, !proposed, &done.error);
    return done;
}

}  // namespace tolvan
