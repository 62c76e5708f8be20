// Billing a year: the rows of a run equal, lease by lease, what the amount-due editor
// proposes; the leases left out with their reasons; a run repeated adds nothing; a run
// stopped or failing writes nothing.

#include "contracts/core/register_fixture.h"
#include "generated_leases.h"

#include "contracts/core/register.h"
#include "payments/core/amount_due.h"
#include "payments/core/billing.h"
#include "payments/core/payment_operations.h"
#include "platform/text/numbers.h"
#include "startup/core/settings.h"
#include "startup/core/tax_constants.h"

#include <QHash>

#include <functional>
#include <set>
#include <tuple>

using namespace tolvan;
using tolvan::test::RegisterTest;

namespace {

constexpr int kYear = 2025;
constexpr int kLeases = 3000;
// The register the comparison with the editor runs on, as large as a big user's.
constexpr int kLargeRegister = 20000;

class Billing : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        ASSERT_TRUE(test::putGeneratedLeases(*db, leases(), kYear));
        // The year's own constants and wheat price differ from CONST's, and the remembered
        // exchange rates differ from the ones given to the run.
        WriteSetting("CONST", "PRETGRAU", "0.80");
        WriteSetting("CONST", "SALARMIN", "3300");
        WriteSetting(yearSection(kYear), "PRETGRAU", "1.07");
        WriteSetting(yearSection(kYear), "SALARMIN", "1000");
        WriteSetting(yearSection(kYear), "CASSP", "10");
        WriteSetting("CONST", "PretDPEURO", "4.90");
        request.year = kYear;
        request.date = QDate(kYear, 10, 1);
        request.prices = {{DueUnit::Euro, "4.97"}, {DueUnit::Percent, "33.33"}};
    }

    // The editor's "Adauga" for the year: opened on the contract, the year chosen, the run's
    // price typed where the unit shows one, the date set.
    AmountDueValidation editorProposal(const Contract& c) {
        AmountDueForm f = NewAmountDueForm(c, today);
        ChooseDueYear(f, c, kYear);
        if (f.unit && request.prices.contains(*f.unit)) {
            f.price = request.prices.value(*f.unit);
            f.gross = ProposedGross(f, c);
        }
        f.date = request.date;
        return ValidateAmountDue(f, c, LoadTaxConstants(kYear));
    }

    QHash<qint64, Payment> storedForYear() {
        auto r = db->query("SELECT * FROM Plati2 WHERE ANAFERENT = ? AND COALESCE(PLATA, 0) <= 0",
                           {kYear});
        EXPECT_TRUE(r);
        QHash<qint64, Payment> rows;
        for (int i = 0; i < r->rowCount(); ++i) {
            const Payment p = paymentFromRow(*r, i);
            EXPECT_FALSE(rows.contains(p.idcon)) << "two amounts for contract " << p.idcon;
            rows.insert(p.idcon, p);
        }
        return rows;
    }

    virtual int leases() const { return kLeases; }

    BillingRequest request;
};

class LargeRegister : public Billing {
protected:
    int leases() const override { return kLargeRegister; }
};

TEST_F(LargeRegister, RowsEqualTheEditorsProposalLeaseByLease) {
    putPayment(40, 900001, 1500);  // contract 40 already billed for the year (ANAFERENT below)
    ASSERT_TRUE(db->exec("UPDATE Plati2 SET ANAFERENT = ? WHERE IDPLATA = 900001", {kYear}));
    // A payment of the year is no amount due: contract 41 is still billed.
    ASSERT_TRUE(db->exec("INSERT INTO Plati2 (IDCON, IDPLATA, TIPPLATA, ANAFERENT, DEPLATA, PLATA)"
                         " VALUES (41, 900002, 0, ?, 0, 300)", {kYear}));

    auto plan = PlanBilling(*db, request);
    ASSERT_TRUE(plan) << plan.error().text().toStdString();
    ASSERT_EQ(plan->lines.size() + plan->leftOut.size(), kLargeRegister);
    const qint64 logsBefore = count("Log");
    const OperationResult r = RunBilling(*db, *plan);
    ASSERT_TRUE(r.done()) << r.error.toStdString();
    EXPECT_EQ(r.id, plan->lines.size());
    EXPECT_EQ(count("Log") - logsBefore, plan->lines.size());

    const QHash<qint64, Payment> stored = storedForYear();
    QHash<qint64, QString> reasons;
    for (const BillingLeftOut& l : plan->leftOut)
        reasons.insert(l.contract.idcon, l.reason);
    int compared = 0, legal = 0;
    std::set<int> units;
    for (int i = 1; i <= kLargeRegister; ++i) {
        SCOPED_TRACE(i);
        // The contract as the editor gets it: read back from the register.
        auto read = ReadContract(*db, i);
        ASSERT_TRUE(read);
        const Contract& c = *read;
        const bool inForce = c.datacon.isValid() && c.expira.isValid() &&
                             c.datacon <= QDate(kYear, 12, 31) && c.expira >= QDate(kYear, 1, 1);
        const AmountDueValidation v = editorProposal(c);
        if (i == 40 || !inForce || !v.check.accepted() || (v.form.unit == DueUnit::Usd)) {
            // USD has no price given and none remembered: the editor proposes none either.
            EXPECT_TRUE(reasons.contains(i));
            EXPECT_EQ(stored.contains(i), i == 40);
            continue;
        }
        ASSERT_TRUE(stored.contains(i)) << reasons.value(i).toStdString();
        const Payment& s = stored[i];
        const Payment& e = v.row;
        EXPECT_EQ(s.tipplata, e.tipplata);
        EXPECT_EQ(s.docjus, e.docjus);
        EXPECT_EQ(s.datap, e.datap);
        EXPECT_EQ(s.anaferent, e.anaferent);
        EXPECT_EQ(s.produs, e.produs);
        EXPECT_EQ(s.um, e.um);
        EXPECT_EQ(toBani(s.buc), toBani(e.buc));
        EXPECT_EQ(toBani(s.pretu), toBani(e.pretu));
        EXPECT_EQ(toBani(*s.deplata), toBani(*e.deplata));
        EXPECT_EQ(toBani(*s.plata), 0);
        ++compared;
        legal += lessorIsLegalEntity(c);
        units.insert(int(*v.form.unit));
    }
    // The register holds every case the comparison is meant to cover.
    EXPECT_GT(compared, kLargeRegister / 2);
    EXPECT_GT(legal, 10);
    EXPECT_EQ(units, (std::set<int>{0, 1, 2, 3, 5}));

    // The given exchange rates are remembered as the editor remembers an accepted price.
    EXPECT_EQ(ReadSetting("CONST", "PretDPEURO"), "4.97");
    EXPECT_EQ(ReadSetting("CONST", "PretDPProc"), "33.33");
    EXPECT_EQ(ReadSetting("CONST", "PretDPUSD"), "");
}

TEST_F(Billing, LeftOutWithTheirReasonsAndTotalsInBani) {
    putPayment(40, 900001, 1500);
    ASSERT_TRUE(db->exec("UPDATE Plati2 SET ANAFERENT = ? WHERE IDPLATA = 900001", {kYear}));
    auto plan = PlanBilling(*db, request);
    ASSERT_TRUE(plan);
    QHash<qint64, QString> reasons;
    for (const BillingLeftOut& l : plan->leftOut)
        reasons.insert(l.contract.idcon, l.reason);
    // The first lease of the register that is in force and matches.
    const auto first = [](const std::function<bool(const Contract&)>& match) -> qint64 {
        for (int i = 1; i <= kLeases; ++i) {
            const Contract c = test::generatedLease(i, kYear);
            if (c.datacon.isValid() && c.expira.isValid() && c.datacon.year() <= kYear &&
                c.expira.year() >= kYear && match(c))
                return i;
        }
        return 0;
    };
    const auto unit = [](const char* u) {
        return [u](const Contract& c) { return c.tipplata == u && c.valoare > 0 && *c.supraft > 0; };
    };
    const struct {
        qint64 idcon;
        const char* reason;
    } cases[] = {
        {40, "are deja suma De plata pentru anul 2025"},
        {17, "nu este in vigoare in anul 2025"},          // ended
        {23, "nu este in vigoare in anul 2025"},          // starts after the year
        {97, "fara data contractului sau a expirarii"},
        {first(unit("TONE")), "unitatea \"TONE\" nu este una din cele sase"},
        {first(unit("USD")), "fara pret pentru unitatea USD"},
        {first([](const Contract& c) { return c.tipplata == "LEI" && c.valoare == 0; }),
         "valoarea contractului este 0"},
        {first([](const Contract& c) { return c.tipplata == "KG/HA" && c.valoare > 0 && *c.supraft == 0; }),
         "suprafata este 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idcon);
        ASSERT_GT(c.idcon, 0);
        EXPECT_EQ(reasons.value(c.idcon), QString(c.reason));
    }
    // The totals are sums of whole bani, unit by unit, and the unit rows add up to TOTAL.
    const QList<BillingTotals> totals = plan->totals();
    ASSERT_GE(totals.size(), 2);
    BillingTotals sum;
    for (int i = 0; i + 1 < totals.size(); ++i) {
        sum.count += totals[i].count;
        sum.gross += totals[i].gross;
        sum.tax += totals[i].tax;
        sum.cass += totals[i].cass;
        sum.net += totals[i].net;
        EXPECT_EQ(totals[i].gross - totals[i].tax - totals[i].cass, totals[i].net) << totals[i].unit.toStdString();
    }
    const BillingTotals& all = totals.last();
    EXPECT_EQ(all.unit, "TOTAL");
    EXPECT_EQ(all.count, plan->lines.size());
    EXPECT_EQ(std::make_tuple(sum.count, sum.gross, sum.tax, sum.cass, sum.net),
              std::make_tuple(all.count, all.gross, all.tax, all.cass, all.net));
    qint64 net = 0;
    for (const BillingLine& l : plan->lines)
        net += toBani(*l.due.row.deplata);
    EXPECT_EQ(all.net, net);
}

TEST_F(Billing, SecondRunAddsNothingAndAStaleRunSkipsWhatWasBilledSince) {
    auto plan = PlanBilling(*db, request);
    ASSERT_TRUE(plan);
    ASSERT_TRUE(RunBilling(*db, *plan).done());
    const qint64 rows = count("Plati2"), logs = count("Log");

    auto again = PlanBilling(*db, request);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->lines.isEmpty());
    const OperationResult r = RunBilling(*db, *again);
    EXPECT_EQ(r.id, 0);
    // The first preview, run once more (a second window, another workstation): nothing twice.
    const OperationResult stale = RunBilling(*db, *plan);
    ASSERT_TRUE(stale.done());
    EXPECT_EQ(stale.id, 0);
    EXPECT_EQ(count("Plati2"), rows);
    EXPECT_EQ(count("Log"), logs);
}

TEST_F(Billing, StoppedOrFailedRunWritesNothing) {
    auto plan = PlanBilling(*db, request);
    ASSERT_TRUE(plan);
    const int total = int(plan->lines.size());
    for (int stopAt : {0, total / 2, total}) {
        SCOPED_TRACE(stopAt);
        int seen = 0;
        const OperationResult r = RunBilling(*db, *plan, [&](int done, int all) {
            EXPECT_EQ(all, total);
            seen = done;
            return done < stopAt;
        });
        EXPECT_EQ(r.outcome, OperationResult::Cancelled);
        EXPECT_EQ(seen, stopAt);
        EXPECT_EQ(count("Plati2"), 0);
        EXPECT_EQ(count("Log"), 0);
    }
    // The log cannot be written after every amount is: the amounts go too.
    ASSERT_TRUE(db->detach("Log"));
    const OperationResult r = RunBilling(*db, *plan);
    EXPECT_EQ(r.outcome, OperationResult::Failed);
    reopen();
    EXPECT_EQ(count("Plati2"), 0);
    EXPECT_EQ(count("Log"), 0);
    // Nothing remembered from a run that wrote nothing.
    EXPECT_EQ(ReadSetting("CONST", "PretDPEURO"), "4.90");
}

}  // namespace
