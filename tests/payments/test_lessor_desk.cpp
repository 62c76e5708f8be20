// The lessor's desk: a lessor's contracts found by code, by contract or by name without
// diacritics; what each is due, was paid and has left by year, in lei and kilograms; and
// "Plateste tot": one payment per contract with something left, numbered one after another,
// all or none.

#include "contracts/core/register_fixture.h"

#include "payments/core/lessor_desk.h"
#include "payments/core/payment_form.h"
#include "payments/core/payment_operations.h"
#include "startup/core/settings.h"

using namespace tolvan;
using tolvan::test::RegisterTest;

namespace {

class LessorDesk : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        // Three leases of one lessor (one code), in three units, the third under another
        // spelling of his name; another lessor; two known by name only, one name spelled
        // with and one without diacritics.
        lease(1, "POPESCU ION", "1800101221144", "LEI");
        lease(2, "POPESCU ION", "1800101221144", "KG/HA");
        lease(3, "POPESCU I. ION", "1800101221144", "PRET FIX");
        lease(4, "POPA ANA", "2800101221147", "LEI");
        lease(5, QString::fromUtf8("ŞTEFAN ILIE"), "", "LEI");
        lease(6, QString::fromUtf8("ŞTEFAN ILIE"), "", "LEI");
        lease(7, "STEFAN ILIE", "", "LEI");
        // 2024: 1880 due, 1000 paid. 2025: 1880 due on contract 1; 940 lei due in kg at
        // 1.07 lei/kg on contract 2, 500 kg paid (535 lei); 2500 due on contract 3.
        row(1, 2024, "LEI", 1, 1880, 1880, 0);
        row(1, 2024, "LEI", 1, 1000, 0, 1000);
        row(1, 2025, "LEI", 1, 1880, 1880, 0);
        row(2, 2025, "KG", 1.07, 1046.73, 940, 0);
        row(2, 2025, "KG", 1.07, 500, 0, 535);
        row(3, 2025, "LEI", 1, 2500, 2500, 0);
        row(4, 2025, "LEI", 1, 700, 700, 0);
    }
    void lease(qint64 id, const QString& name, const QString& cnp, const QString& unit) {
        Contract c;
        c.idcon = id;
        c.nrcon = 10 + id;
        c.tipcon = "ARENDA";
        c.datacon = QDate(2020, 1, 1);
        c.expira = QDate(2030, 1, 1);
        c.nume1 = name;
        c.cnp1 = cnp;
        c.nume2 = "AGRO SRL";
        c.tipplata = unit;
        c.supraft = 2;
        c.valoare = 1000;
        putContract(c);
    }
    void row(qint64 idcon, qint64 year, const char* um, double pretu, double buc, double deplata,
             double plata) {
        ASSERT_TRUE(db->exec("INSERT INTO Plati2 (IDCON, IDPLATA, TIPPLATA, DOCJUS, ANAFERENT, UM, "
                             "PRETU, BUC, DEPLATA, PLATA, DATAP) VALUES (?, ?, 0, 'X', ?, ?, ?, ?, ?, ?, ?)",
                             {idcon, ++m_id, year, um, pretu, buc, deplata, plata, QDate(year, 10, 1)}));
    }
    static QList<qint64> ids(const Lessor& l) {
        QList<qint64> list;
        for (const Contract& c : l.contracts)
            list << c.idcon;
        return list;
    }
    qint64 m_id = 0;
};

TEST_F(LessorDesk, OneLessorIsEveryContractOfHisCodeOrOfHisNameWithoutCode) {
    const struct {
        const char* key;
        QList<qint64> contracts;
    } cases[] = {
        {"1800101221144", {1, 2, 3}},  // by code, whatever the spelling of the name
        {"3", {1, 2, 3}},              // by one of the contracts
        {"4", {4}},
        {"5", {5, 6}},                 // no code: the same name exactly
        {"7", {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto l = FindLessor(*db, c.key);
        ASSERT_TRUE(l) << l.error().text().toStdString();
        EXPECT_EQ(ids(*l), c.contracts);
    }
    for (const char* unknown : {"99", "1800101221145", "", "POPESCU"}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(FindLessor(*db, unknown));
    }
    // By name, as the register's lessor box finds it: no regard to diacritics or case.
    auto found = SearchLessors(*db, "stefan ilie");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2);
    // Two lessors: in the Romanian order "S" comes before "Ş".
    EXPECT_EQ(ids(found->at(0)), QList<qint64>{7});
    EXPECT_EQ(ids(found->at(1)), (QList<qint64>{5, 6}));
    found = SearchLessors(*db, "popescu");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1);
    EXPECT_EQ(ids(found->first()), (QList<qint64>{1, 2, 3}));
}

TEST_F(LessorDesk, DuePaidAndLeftByYearInLeiAndKilograms) {
    auto l = FindLessor(*db, "1");
    ASSERT_TRUE(l);
    auto s = ReadLessorStatement(*db, *l);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->contracts.size(), 3);
    const ContractBalance& lei = s->contracts[0];
    const ContractBalance& kg = s->contracts[1];
    EXPECT_FALSE(lei.produce);
    EXPECT_TRUE(kg.produce);
    EXPECT_EQ(lei.year(2024).left(), 88000);
    EXPECT_EQ(lei.year(2025).left(), 188000);
    EXPECT_EQ(lei.total.left(), 276000);
    EXPECT_EQ(kg.year(2025).left(), 40500);
    // 940 lei net at 1.07 lei/kg: 878.50 kg; 500 kg paid.
    EXPECT_EQ(kg.year(2025).dueKg, 87850);
    EXPECT_EQ(kg.year(2025).paidKg, 50000);
    EXPECT_EQ(kg.year(2025).leftKg(), 37850);
    ASSERT_EQ(s->years.size(), 2);
    EXPECT_EQ(s->years[0].year, 2024);
    EXPECT_EQ(s->years[1].left(), 188000 + 40500 + 250000);
    EXPECT_EQ(s->total.due, 188000 + 188000 + 94000 + 250000);
    EXPECT_EQ(s->total.paid, 100000 + 53500);
    EXPECT_EQ(s->total.left(), s->years[0].left() + s->years[1].left());
}

TEST_F(LessorDesk, PayEverythingLeftNumberedOneAfterAnotherAllOrNone) {
    SetCounter("DISPOZITIE", 7);
    auto l = FindLessor(*db, "1800101221144");
    ASSERT_TRUE(l);
    auto s = ReadLessorStatement(*db, *l);
    ASSERT_TRUE(s);
    LessorPaymentRequest r{2025, QDate(2025, 11, 3), kPaymentOrder};
    auto planned = PlanLessorPayments(*s, r);
    ASSERT_TRUE(planned) << planned.error().text().toStdString();
    ASSERT_EQ(planned->size(), 3);
    QStringList numbers, amounts;
    for (const PlannedPayment& p : *planned) {
        numbers << p.payment.row.nrp;
        amounts << p.payment.amountText;
    }
    EXPECT_EQ(numbers, (QStringList{"7", "8", "9"}));
    EXPECT_EQ(amounts, (QStringList{"1880", "405", "2500"}));

    // The log cannot be written: no payment either, and no number used.
    ASSERT_TRUE(db->detach("Log"));
    EXPECT_FALSE(PayLessor(*db, *planned).done());
    reopen();
    EXPECT_EQ(count("Plati2", "PLATA > 0 AND ANAFERENT = 2025"), 1);
    EXPECT_EQ(ReadSetting("INDEX", "DISPOZITIE"), "7");

    QList<qint64> written;
    const OperationResult done = PayLessor(*db, *planned, &written);
    ASSERT_TRUE(done.done()) << done.error.toStdString();
    EXPECT_EQ(written.size(), 3);
    EXPECT_EQ(ReadSetting("INDEX", "DISPOZITIE"), "10");
    EXPECT_EQ(logTexts().filter("Adaugare PLATA: DISPOZITIE DE PLATA nr.").size(), 3);
    auto after = ReadLessorStatement(*db, *l);
    ASSERT_TRUE(after);
    for (const ContractBalance& c : after->contracts)
        EXPECT_EQ(c.year(2025).left(), 0) << c.contract.idcon;
    // The year before is untouched; a second "Plateste tot" for 2025 has nothing to pay.
    EXPECT_EQ(after->contracts[0].year(2024).left(), 88000);
    auto again = PlanLessorPayments(*after, r);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isEmpty());
}

// Another clerk takes number 7 between the plan and "Plateste tot": the lessor's payments
// are numbered after it, never with it.
TEST_F(LessorDesk, ProposedNumbersAreTakenWhenThePaymentsAreWritten) {
    SetCounter("DISPOZITIE", 7);
    auto l = FindLessor(*db, "1800101221144");
    ASSERT_TRUE(l);
    auto s = ReadLessorStatement(*db, *l);
    ASSERT_TRUE(s);
    auto planned = PlanLessorPayments(*s, {2025, QDate(2025, 11, 3), kPaymentOrder});
    ASSERT_TRUE(planned);
    ASSERT_EQ(planned->size(), 3);
    EXPECT_EQ(NextCounter("DISPOZITIE"), "7");
    QList<qint64> written;
    ASSERT_TRUE(PayLessor(*db, *planned, &written).done());
    QStringList numbers;
    for (qint64 id : written)
        numbers << ReadPayment(*db, id)->nrp;
    EXPECT_EQ(numbers, (QStringList{"8", "9", "10"}));
    EXPECT_EQ(ReadSetting("INDEX", "DISPOZITIE"), "11");
}

TEST_F(LessorDesk, ProduceAndRefusals) {
    auto l = FindLessor(*db, "2");
    ASSERT_TRUE(l);
    auto s = ReadLessorStatement(*db, *l);
    ASSERT_TRUE(s);
    // In produce: the quantity at the price, the amount exactly what is left.
    LessorPaymentRequest produce{2025, QDate(2025, 11, 3), kProducePayment, "GRAU", "KG", "1,07"};
    auto planned = PlanLessorPayments(*s, produce);
    ASSERT_TRUE(planned) << planned.error().text().toStdString();
    ASSERT_EQ(planned->size(), 3);
    EXPECT_EQ(planned->at(1).payment.row.buc, 378.5);
    EXPECT_EQ(toBani(*planned->at(1).payment.row.plata), 40500);
    EXPECT_EQ(planned->at(0).payment.row.buc, 1757.01);  // 1880 / 1.07
    EXPECT_EQ(toBani(*planned->at(0).payment.row.plata), 188000);

    // Without a price the editor's check refuses, naming the contract.
    produce.price.clear();
    planned = PlanLessorPayments(*s, produce);
    ASSERT_FALSE(planned);
    EXPECT_TRUE(planned.error().text().contains("11/01.01.2020")) << planned.error().text().toStdString();
    // A row without PLATA: nothing is summed for that contract and nothing paid.
    ASSERT_TRUE(db->exec("INSERT INTO Plati2 (IDCON, IDPLATA, TIPPLATA, ANAFERENT, DEPLATA) "
                         "VALUES (3, 999, 0, 2025, 10)"));
    s = ReadLessorStatement(*db, *l);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->contracts[2].error.isEmpty());
    EXPECT_FALSE(PlanLessorPayments(*s, {2025, QDate(2025, 11, 3), kPaymentOrder}));
}

}  // namespace
