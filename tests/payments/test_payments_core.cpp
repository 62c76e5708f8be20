// The money rules of the payments: tax and contribution withheld, the gross amount
// proposed, the checks of both editors, the document counters, the remembered products and
// prices, the remainder, and add, change and delete with their change-log rows.

#include "contracts/core/register_fixture.h"

#include "payments/core/amount_due.h"
#include "payments/core/payment_form.h"
#include "payments/core/payment_operations.h"
#include "platform/text/numbers.h"
#include "startup/core/settings.h"

#include <QFile>

using namespace tolvan;
using tolvan::test::RegisterTest;

namespace {

// Renders a double with two decimals so tax figures compare as text: 6000 becomes "6000.00", the
// form used by the expected base, tax and cass strings.
QString fixed(double v) { return text::formatFixed(v, 2); }

// ---- tax and gross: pure functions -------------------------------------------------------

struct TaxCase {
    const char* name;
    double gross;
    TaxConstants k;
    // Expected results as text: base, tax and cass with two decimals, and net in the shortest
    // form, which in every case below is a whole number of lei.
    const char* base;
    const char* tax;
    const char* cass;
    const char* net;
};

// With the shipped constants, 70000 gives a base of 60 %, 42000, and a tax of 10 %, 4200. Because
// the base reaches twelve minimum wages, 12 x 3300 = 39600, the cass is 5.5 % of 39600 = 2178, and
// the net is 70000 - 4200 - 2178 = 63622.
TEST(Taxes, WorkedFiguresAndThresholds) {
    const TaxConstants shipped;
    // With salarMin at 0, a gross of 10000 still yields a cass of 0.00 on its base of 6000, as the
    // case using these constants expects.
    TaxConstants noWage;
    noWage.salarMin = 0;
    // A base of 50 % makes 1210 give 605 and a tax of exactly 60.5, the only case that tests how a
    // half leu of tax rounds.
    TaxConstants half;
    half.bazaC = 50;
    // Tax and net are rounded to whole lei. 65998 gives a base of 39598.80, just under 39600, so
    // no cass, and a tax of 3959.88 that becomes 3960, leaving a net of 62038. 1234.56 gives a
    // base of 740.74, a tax of 74 and a net of 1160.56, expected as 1161.
    const TaxCase cases[] = {
        {"10000 with the shipped constants", 10000, shipped, "6000.00", "600.00", "0.00", "9400"},
        {"70000 with the shipped constants", 70000, shipped, "42000.00", "4200.00", "2178.00", "63622"},
        {"LEI 2.5 ha x 800", 2000, shipped, "1200.00", "120.00", "0.00", "1880"},
        // 12 x 3300 = 39600 = 60 % of 66000: the threshold is not above the base.
        {"base exactly at twelve minimum wages", 66000, shipped, "39600.00", "3960.00", "2178.00", "59862"},
        {"one leu below the threshold", 65998, shipped, "39598.80", "3960.00", "0.00", "62038"},
        {"minimum wage 0", 10000, noWage, "6000.00", "600.00", "0.00", "9400"},
        // 10 % of 605 is 60.5: RoundWhole goes up.
        {"tax of half a leu rounds up", 1210, half, "605.00", "61.00", "0.00", "1149"},
        {"amount with bani", 1234.56, shipped, "740.74", "74.00", "0.00", "1161"},
    };
    // SCOPED_TRACE adds the case name to any failure inside the loop, so a failing row can be told
    // apart from the others.
    for (const TaxCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TaxResult r = ComputeTaxes(c.gross, c.k);
        EXPECT_EQ(fixed(r.base), c.base);
        EXPECT_EQ(fixed(r.tax), c.tax);
        EXPECT_EQ(fixed(r.cass), c.cass);
        EXPECT_EQ(text::formatShortest(r.net), c.net);
    }
}

TEST(Taxes, GrossProposalPerUnit) {
    struct Case {
        const char* name;
        DueUnit unit;
        // Inputs are area, value and price; gross is the expected whole-lei result.
        double area, value, price, gross;
    } cases[] = {
        {"LEI: area x value", DueUnit::Lei, 2.5, 800, 1, 2000},
        {"PRET FIX: the value, rounded", DueUnit::FixedPrice, 2.5, 1234.56, 7, 1235},
        {"KG/HA at the wheat price", DueUnit::KgPerHa, 2.5, 1000, 1.2, 3000},
        {"KG/HA without a wheat price", DueUnit::KgPerHa, 2.5, 1000, 0, 0},
        {"EURO at the exchange rate", DueUnit::Euro, 3, 150, 4.97, 2237},
        {"PROCENT", DueUnit::Percent, 1.5, 10, 33.3, 500},
        // 2.0005 x 1000 is 2000.4999... in binary; the half leu still rounds up.
        {"a half leu from a decimal area", DueUnit::Lei, 2.0005, 1000, 1, 2001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeGross(c.unit, c.area, c.value, c.price), c.gross);
    }
}

// ---- editors and operations over a register ----------------------------------------------

class Payments : public RegisterTest {
protected:
    // Every test starts from a register holding contract 5, number 12 of 01.10.2014, paid in LEI
    // for 2.5 ha at 800. A new amount due therefore proposes a gross of 2.5 x 800 = 2000, and with
    // the shipped constants a net of 1880: tax 120 on a base of 1200.
    void SetUp() override {
        RegisterTest::SetUp();
        contract.idcon = 5;
        contract.nrcon = 12;
        contract.datacon = QDate(2014, 10, 1);
        contract.expira = QDate(2034, 10, 1);
        contract.nume1 = "POPESCU ION";
        contract.nume2 = "AGRO SRL";
        contract.tipcon = "ARENDA";
        contract.tipplata = "LEI";
        contract.supraft = 2.5;
        contract.valoare = 800;
        putContract(contract);
    }

    // Builds a validated amount-due row for the fixture contract with the given gross. The test
    // fails with the refusal message if the editor refuses the form. The default 2000 yields the
    // row whose net is 1880.
    Payment dueRow(double gross = 2000) {
        AmountDueForm f = NewAmountDueForm(contract, today);
        f.gross = text::formatShortest(gross);
        auto v = ValidateAmountDue(f, contract, TaxConstants{});
        EXPECT_TRUE(v.check.accepted()) << v.check.message.toStdString();
        return v.row;
    }
    // Validates a cash payment form dated today with the given amount and document number, as the
    // editor does before saving. The row, the normalised form and the amount text come back in the
    // PaymentValidation.
    PaymentValidation cash(const QString& amount, const QString& number = "1") {
        PaymentForm f = NewPaymentForm(today, amount);
        f.number = number;
        return ValidatePayment(f, contract);
    }

    // Tests copy this to build variants, such as another unit or a secondary number, without
    // rereading the register.
    Contract contract;
};

// NewAmountDueForm follows the contract's tipplata and the stored prices. PROCENT takes
// PretDPProc, 33.3 shown as 33.30, so the gross is 2.5 x 800 x 33.3 = 66600. KG/HA takes PRETGRAU,
// giving 2.5 x 800 x 1.2 = 2400, or 0 with no price. PRET FIX proposes the value 800 with no
// price. An unknown unit such as GRAU leaves the unit empty and the gross at 0.
TEST_F(Payments, NewAmountDueFollowsTheContractsUnit) {
    WriteSetting("CONST", "PretDPProc", "33.3");
    struct Case {
        const char* unit;
        const char* setWheat;  // nullptr: no wheat price stored
        std::optional<DueUnit> expected;
        const char* price;
        const char* gross;
    } cases[] = {
        {"LEI", nullptr, DueUnit::Lei, "1.00", "2000.00"},
        {"CALCUL AUTOMAT", nullptr, DueUnit::Lei, "1.00", "2000.00"},
        {"CALCUL AUT", nullptr, DueUnit::Lei, "1.00", "2000.00"},  // as the register stores it
        {"PRET FIX", nullptr, DueUnit::FixedPrice, "", "800.00"},
        {"KG/HA", nullptr, DueUnit::KgPerHa, "", "0.00"},
        {"KG/HA", "1.2", DueUnit::KgPerHa, "1.20", "2400.00"},
        {"PROCENT", nullptr, DueUnit::Percent, "33.30", "66600.00"},
        {"GRAU", nullptr, std::nullopt, "", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + (c.setWheat ? " with a wheat price" : ""));
        // PRETGRAU is rewritten on every pass, to blank when the case has none, so a wheat price
        // set by one case never carries into the next.
        WriteSetting("CONST", "PRETGRAU", c.setWheat ? c.setWheat : "");
        Contract k = contract;
        k.tipplata = c.unit;
        const AmountDueForm f = NewAmountDueForm(k, QDate(2024, 3, 9));
        EXPECT_EQ(f.unit, c.expected);
        EXPECT_EQ(f.price, c.price);
        EXPECT_EQ(f.gross, c.gross);
        EXPECT_EQ(f.year, 2024);
        EXPECT_EQ(f.date, QDate(2024, 3, 9));
        // The description joins the contract number and its date written as dd.MM.yyyy.
        EXPECT_EQ(f.repr, "Contract 12/01.10.2014");
    }
}

// Each case changes one field of an otherwise valid form and expects that field's name and message
// in the refusal. A gross or price that rounds below one ban, such as 0.004, is refused as
// missing, not as incorrect.
TEST_F(Payments, AmountDueChecks) {
    struct Case {
        const char* name;
        std::optional<DueUnit> unit;
        const char* price;
        const char* gross;
        const char* field;  // nullptr: accepted
        const char* message;
    } cases[] = {
        {"gross 0", DueUnit::Lei, "1", "0", "Valoare", "Nu ati scris Valoarea totala!"},
        {"negative gross", DueUnit::Lei, "1", "-5", "Valoare", "Nu ati scris Valoarea totala!"},
        {"a letter in the gross", DueUnit::Lei, "1", "20O0", "Valoare", "Valoare incorecta!"},
        {"no unit chosen", std::nullopt, "1", "2000", "Unitate", "Nu ati ales Unitatea de masura!"},
        {"KG/HA without a price", DueUnit::KgPerHa, "", "2000", "PretU", "Nu ati scris Pretul unitar!"},
        {"a letter in the price", DueUnit::Euro, "4x9", "2000", "PretU", "Valoare incorecta!"},
        {"marks not in threes in the price", DueUnit::Euro, "4.9,5", "2000", "PretU",
         "Valoare incorecta!"},
        {"a gross that rounds to no ban", DueUnit::Lei, "1", "0.004", "Valoare",
         "Nu ati scris Valoarea totala!"},
        {"a price that rounds to no ban", DueUnit::Euro, "0.004", "2000", "PretU",
         "Nu ati scris Pretul unitar!"},
        {"PRET FIX ignores the hidden price", DueUnit::FixedPrice, "0", "1235", nullptr, ""},
        {"LEI", DueUnit::Lei, "", "2000", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmountDueForm f = NewAmountDueForm(contract, today);
        f.unit = c.unit;
        f.price = c.price;
        f.gross = c.gross;
        const auto v = ValidateAmountDue(f, contract, TaxConstants{});
        // A null field marks a case the check accepts. For LEI and PRET FIX the accepted form's
        // price is rewritten to "1", whatever was typed, blank and 0 included.
        if (c.field) {
            EXPECT_EQ(v.check.outcome, CheckResult::Refused);
            EXPECT_EQ(v.check.field, c.field);
            EXPECT_EQ(v.check.message, c.message);
        } else {
            EXPECT_TRUE(v.check.accepted()) << v.check.message.toStdString();
            EXPECT_EQ(v.form.price, "1");
        }
    }
}

// Accepted forms yield these rows. buc is gross / price to two decimals: 1235 / 0.85 = 1452.94 and
// 2237 / 4.97 = 450.10. tipplata is 1 for KG/HA and PROCENT and 0 otherwise. PRET FIX stores a
// unit price of 1 and the gross as buc. deplata is the net, so 2237 gives a base of 1342.2, a tax
// of 134 and a net of 2103.
TEST_F(Payments, AmountDueRowOfEachUnit) {
    struct Case {
        DueUnit unit;
        const char* price;
        const char* gross;
        qint64 tip;
        const char* produs;
        const char* um;
        double pretu, buc, deplata;
    } cases[] = {
        {DueUnit::Lei, "1", "2000", 0, "LEI", "LEI", 1, 2000, 1880},
        {DueUnit::KgPerHa, "0.85", "1235", 1, "CEREALE", "KG", 0.85, 1452.94, 1161},
        {DueUnit::Percent, "2", "1000", 1, "PROCENT", "PROC.", 2, 500, 940},
        {DueUnit::Euro, "4.97", "2237", 0, "EURO", "EURO", 4.97, 450.1, 2103},
        {DueUnit::Usd, "4.5", "900", 0, "USD", "USD", 4.5, 200, 846},
        {DueUnit::FixedPrice, "9", "1235", 0, "LEI - PRET FIX", "LEI", 1, 1235, 1161},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dueUnits().at(int(c.unit)).toStdString());
        AmountDueForm f = NewAmountDueForm(contract, QDate(2024, 3, 9));
        f.unit = c.unit;
        f.price = c.price;
        f.gross = c.gross;
        // The description is trimmed, its inner spaces collapsed, its quotes dropped and the
        // result upper-cased into docjus, so this text is stored as "ARENDA 2024".
        f.repr = "  arenda  \"2024\" ";
        const auto v = ValidateAmountDue(f, contract, TaxConstants{});
        ASSERT_TRUE(v.check.accepted()) << v.check.message.toStdString();
        const Payment& p = v.row;
        EXPECT_EQ(p.tipplata, c.tip);
        EXPECT_EQ(p.produs, c.produs);
        EXPECT_EQ(p.um, c.um);
        EXPECT_DOUBLE_EQ(p.pretu, c.pretu);
        EXPECT_DOUBLE_EQ(p.buc, c.buc);
        EXPECT_EQ(p.deplata, c.deplata);
        // An amount due carries its net in deplata and leaves plata, nrp and scop empty; payment
        // rows, tested further on, have deplata 0 and the amount in plata.
        EXPECT_EQ(p.plata, 0.0);
        EXPECT_EQ(p.docjus, "ARENDA 2024");
        EXPECT_EQ(p.nrp, "");
        EXPECT_EQ(p.scop, "");
        EXPECT_EQ(p.anaferent, 2024);
        EXPECT_EQ(v.netText, text::formatShortest(c.deplata));
    }
}

// Remembered prices are kept in the CONST section, the EURO one under PretDPEURO, and are proposed
// for any year. LEI always proposes 1, and PRET FIX has no price at all (nullopt). KG/HA proposes
// blank even after a remember call that reports success.
TEST_F(Payments, RememberedDuePrices) {
    EXPECT_EQ(ProposedDuePrice(DueUnit::Euro, 2026), "");
    ASSERT_TRUE(RememberDuePrice(DueUnit::Euro, 4.97));
    ASSERT_TRUE(RememberDuePrice(DueUnit::Percent, 33.3));
    ASSERT_TRUE(RememberDuePrice(DueUnit::Usd, 4.5));
    ASSERT_TRUE(RememberDuePrice(DueUnit::KgPerHa, 9));  // the wheat price is the administration's
    EXPECT_EQ(ReadSetting("CONST", "PretDPEURO"), "4.97");
    EXPECT_EQ(ProposedDuePrice(DueUnit::Euro, 2026), "4.97");
    EXPECT_EQ(ProposedDuePrice(DueUnit::Percent, 2026), "33.3");
    EXPECT_EQ(ProposedDuePrice(DueUnit::Usd, 2026), "4.5");
    EXPECT_EQ(ProposedDuePrice(DueUnit::KgPerHa, 2026), "");
    EXPECT_EQ(ProposedDuePrice(DueUnit::Lei, 2026), "1");
    EXPECT_EQ(ProposedDuePrice(DueUnit::FixedPrice, 2026), std::nullopt);
}

// Keys are found as the test writes them, including the lower-case cassp. SALARMIN 0 is read as 0
// rather than treated as absent. A value that does not parse, like IMPOZIT "zece", leaves the
// default of 10.
TEST_F(Payments, TaxConstantsFromTheSettingsFile) {
    // A folder with CONST only: every year reads it.
    const TaxConstants none = LoadTaxConstants(2026);
    EXPECT_EQ(none.bazaC, 60);
    EXPECT_EQ(none.impozit, 10);
    EXPECT_EQ(none.cassp, 5.5);
    EXPECT_EQ(none.salarMin, 3300);
    WriteSetting("CONST", "BAZAC", "70");
    WriteSetting("CONST", "SALARMIN", "0");
    WriteSetting("CONST", "cassp", "10");
    WriteSetting("CONST", "IMPOZIT", "zece");  // not a number: the default stays
    for (const qint64 year : {2019, 2025, 2026}) {
        const TaxConstants k = LoadTaxConstants(year);
        EXPECT_EQ(k.bazaC, 70) << year;
        EXPECT_EQ(k.salarMin, 0) << year;
        EXPECT_EQ(k.cassp, 10) << year;
        EXPECT_EQ(k.impozit, 10) << year;
    }
}

// Each step saves one form through RememberPayment, then reads both proposals. A newly saved whole
// number n moves its own document's counter to n + 1. A change or a bank transfer moves none. A
// number that is not whole brings that document's proposal back to 1.
TEST_F(Payments, DocumentCounters) {
    // A fresh register proposes 1 for both numbered documents, nothing for a bank transfer.
    EXPECT_EQ(ProposedDocumentNumber(kPaymentOrder), "1");
    EXPECT_EQ(ProposedDocumentNumber(kProducePayment), "1");
    EXPECT_EQ(ProposedDocumentNumber(kBankTransfer), "");

    struct Step {
        const char* name;
        const QString& document;
        const char* number;
        bool isNew;
        const char* nextOrder;  // DISPOZITIE proposed afterwards
        const char* nextNote;   // AVIZ proposed afterwards
    } steps[] = {
        {"number 1 saved", kPaymentOrder, "1", true, "2", "1"},
        {"105 typed over 7", kPaymentOrder, "105", true, "106", "1"},
        {"a change never moves a counter", kPaymentOrder, "500", false, "106", "1"},
        {"a bank transfer has no counter", kBankTransfer, "OP 77", true, "106", "1"},
        {"delivery note 1", kProducePayment, "1", true, "106", "2"},
        {"12A is not a whole number", kProducePayment, "12A", true, "106", "1"},
        {"12A on a payment order", kPaymentOrder, "12A", true, "1", "1"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        PaymentForm f = NewPaymentForm(today, "10");
        f.document = s.document;
        f.number = s.number;
        ASSERT_TRUE(RememberPayment(f, s.isNew));
        EXPECT_EQ(ProposedDocumentNumber(kPaymentOrder), s.nextOrder);
        EXPECT_EQ(ProposedDocumentNumber(kProducePayment), s.nextNote);
    }
    // The last step left the payment order proposal at 1, and a new form takes it as its number;
    // an amount of 0.00 has no effect on the proposal.
    EXPECT_EQ(NewPaymentForm(today, "0.00").number, "1");
}

// Checks run in a fixed order and the first failure is reported. The number comes before
// everything, even a zero amount. For produce, the unit price comes next, then the quantity, then
// the amount. A number of only spaces counts as missing, and a negative amount is refused as
// incorrect, not missing.
TEST_F(Payments, PaymentChecksInTheirOrder) {
    struct Case {
        const char* name;
        const QString& document;
        const char* number;
        const char* price;
        const char* quantity;
        const char* amount;
        const char* field;
        const char* message;
    } cases[] = {
        {"no number", kBankTransfer, "  ", "0", "0", "100", "NrP", "Lipseste Numarul documentului!"},
        {"number before amount", kPaymentOrder, "", "0", "0", "0", "NrP", "Lipseste Numarul documentului!"},
        {"produce without a price", kProducePayment, "3", "0", "10", "0", "PretU", "Lipseste Pretul unitar!"},
        {"produce without a quantity", kProducePayment, "3", "1.5", "0", "15", "Cant", "Lipseste Cantitatea!"},
        {"no amount", kPaymentOrder, "3", "0", "0", "0.00", "Plata", "Lipseste Suma platita!"},
        {"a letter in the amount", kPaymentOrder, "3", "0", "0", "1O0", "Plata", "Valoare incorecta!"},
        {"a negative amount", kPaymentOrder, "3", "0", "0", "-100", "Plata", "Valoare incorecta!"},
        {"a letter in the quantity", kProducePayment, "3", "2", "l0", "20", "Cant", "Valoare incorecta!"},
        {"cash ignores the produce panel", kPaymentOrder, "3", "x", "y", "100", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentForm f = NewPaymentForm(today, c.amount);
        f.document = c.document;
        f.number = c.number;
        f.price = c.price;
        f.quantity = c.quantity;
        const auto v = ValidatePayment(f, contract);
        if (c.field) {
            EXPECT_EQ(v.check.outcome, CheckResult::Refused);
            EXPECT_EQ(v.check.field, c.field);
            EXPECT_EQ(v.check.message, c.message);
        } else {
            EXPECT_TRUE(v.check.accepted()) << v.check.message.toStdString();
        }
    }
    // A document name the editor does not know, here CEC, is refused on the Document field.
    PaymentForm unknown = NewPaymentForm(today, "10");
    unknown.document = "CEC";
    EXPECT_EQ(ValidatePayment(unknown, contract).check.field, "Document");
}

// A payment row gets the trimmed number, the form's year and date, and a scop built from that year
// and the contract number, with the trimmed nrcper inserted before the date when present. Produce
// stores the trimmed, upper-cased product and unit, price and quantity, tipplata 1 and plata 1000
// x 0.85 = 850. Both cash documents store a blank product, LEI, price 1 and the amount as
// quantity.
TEST_F(Payments, PaymentRowOfEachDocument) {
    Contract withSecondary = contract;
    withSecondary.nrcper = " A ";
    struct Case {
        const QString& document;
        const Contract& c;
        qint64 tip;
        const char* produs;
        const char* um;
        double pretu, buc, plata;
        const char* scop;
    } cases[] = {
        {kPaymentOrder, contract, 0, "", "LEI", 1, 1880, 1880,
         "Arenda aferenta anului 2023, conform contract nr.12/01.10.2014"},
        {kBankTransfer, withSecondary, 0, "", "LEI", 1, 1880, 1880,
         "Arenda aferenta anului 2023, conform contract nr.12/A/01.10.2014"},
        {kProducePayment, contract, 1, "GRAU", "KG", 0.85, 1000, 850,
         "Arenda aferenta anului 2023, conform contract nr.12/01.10.2014"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document.toStdString());
        PaymentForm f = NewPaymentForm(QDate(2024, 2, 1), "1880");
        f.year = 2023;
        f.document = c.document;
        f.number = " 7 ";
        f.product = " grau ";
        f.unit = "kg";
        f.price = "0.85";
        f.quantity = "1000";
        // For produce the amount is derived from quantity x price, as the editor derives it, so
        // the typed 1880 becomes "850.00".
        if (f.isProduce())
            f.amount = produceValue(f.quantity, f.price);
        const auto v = ValidatePayment(f, c.c);
        ASSERT_TRUE(v.check.accepted()) << v.check.message.toStdString();
        const Payment& p = v.row;
        EXPECT_EQ(p.tipplata, c.tip);
        EXPECT_EQ(p.docjus, c.document);
        EXPECT_EQ(p.nrp, "7");
        EXPECT_EQ(p.datap, QDate(2024, 2, 1));
        EXPECT_EQ(p.anaferent, 2023);
        EXPECT_EQ(p.produs, c.produs);
        EXPECT_EQ(p.um, c.um);
        EXPECT_DOUBLE_EQ(p.pretu, c.pretu);
        EXPECT_DOUBLE_EQ(p.buc, c.buc);
        EXPECT_EQ(p.deplata, 0.0);
        EXPECT_EQ(p.plata, c.plata);
        EXPECT_EQ(p.scop, c.scop);
        // A payment's brut() is its plata; for an amount due it gives back the gross, as the later
        // test shows with 2000.
        EXPECT_DOUBLE_EQ(p.brut(), c.plata);
    }
    // produceValue rounds to bani, so 3.5 x 1.11 = 3.885 gives "3.89". A blank quantity reads as 0
    // and gives "0.00"; a quantity that is not a number gives blank.
    EXPECT_EQ(produceValue("3.5", "1.11"), "3.89");
    EXPECT_EQ(produceValue("", "2"), "0.00");
    EXPECT_EQ(produceValue("x", "2"), "");
}

// RememberPayment records a produce payment's product in a settings section of its own, marked
// EXISTA=DA, with the unit and the price written to two decimals. The lookup trims the name, so "
// PORUMB " finds it.
TEST_F(Payments, RememberedProducts) {
    EXPECT_EQ(FindRememberedProduct("PORUMB"), std::nullopt);
    PaymentForm f = NewPaymentForm(today, "0");
    f.document = kProducePayment;
    f.number = "4";
    f.product = "PORUMB";
    f.unit = "KG";
    f.price = "0.9";
    f.quantity = "100";
    f.amount = "90";
    auto v = ValidatePayment(f, contract);
    ASSERT_TRUE(v.check.accepted());
    ASSERT_TRUE(RememberPayment(v.form, true));
    const auto p = FindRememberedProduct(" PORUMB ");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->um, "KG");
    EXPECT_EQ(p->pretu, "0.90");
    EXPECT_EQ(ReadSetting("PORUMB", "EXISTA"), "DA");
    // A name with a bracket cannot head a settings section: the payment is kept, the product
    // not remembered, and the settings file gains nothing.
    const QByteArray before = [this] {
        QFile s(dataFolder() + "/Tolvan.set");
        return s.open(QIODevice::ReadOnly) ? s.readAll() : QByteArray();
    }();
    f.product = "GRAU]X";
    v = ValidatePayment(f, contract);
    ASSERT_TRUE(v.check.accepted());
    EXPECT_EQ(v.row.produs, "GRAU]X");
    // RememberPayment still reports success; only the product is left out of the settings.
    ASSERT_TRUE(RememberPayment(v.form, false));
    EXPECT_EQ(FindRememberedProduct("GRAU]X"), std::nullopt);
    QFile settings(dataFolder() + "/Tolvan.set");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), before);
    // A cash payment remembers no product.
    PaymentForm c = NewPaymentForm(today, "10");
    c.product = "OVAZ";
    ASSERT_TRUE(RememberPayment(c, true));
    EXPECT_EQ(FindRememberedProduct("OVAZ"), std::nullopt);
}

// Two clerks open the editor at once and both are proposed number 1: the one who saves
// second gets the next number, not a copy; a typed number is kept and numbering goes on
// after it (a new year that starts again at 1 included).
TEST_F(Payments, ProposedNumbersAreTakenWhenThePaymentIsWritten) {
    AddAmountDue(*db, dueRow(), "1880");
    // Validates and adds one form, expecting no warning and a stored nrp equal to the form's
    // number after the add, then returns that number. AddNewPayment can rewrite the number in v,
    // which is how the second form below ends up with 2.
    const auto addCash = [&](PaymentForm f) {
        PaymentValidation v = ValidatePayment(f, contract);
        EXPECT_TRUE(v.check.accepted());
        QString warning;
        const OperationResult r = AddNewPayment(*db, v, &warning);
        EXPECT_TRUE(r.done()) << r.error.toStdString();
        EXPECT_EQ(warning, "");
        EXPECT_EQ(ReadPayment(*db, r.id)->nrp, v.form.number);
        return v.form.number;
    };
    PaymentForm first = NewPaymentForm(today, "10");
    PaymentForm second = NewPaymentForm(today, "10");
    // Both forms were created before either save, so both hold the proposal 1.
    ASSERT_EQ(first.number, "1");
    ASSERT_EQ(second.number, "1");
    EXPECT_EQ(addCash(first), "1");
    // The second form still carries the proposal 1, which the first save has taken, so the add
    // gives it 2 and the next proposal becomes 3.
    EXPECT_EQ(addCash(second), "2");
    EXPECT_EQ(ProposedDocumentNumber(kPaymentOrder), "3");

    PaymentForm typed = NewPaymentForm(today, "10");
    typed.number = "40";
    EXPECT_EQ(addCash(typed), "40");
    EXPECT_EQ(ProposedDocumentNumber(kPaymentOrder), "41");
    typed = NewPaymentForm(today, "10");
    // A typed 1 is kept although payment order 1 already exists, and numbering restarts after it,
    // so the next untouched form is saved as 2.
    typed.number = "1";
    EXPECT_EQ(addCash(typed), "1");
    EXPECT_EQ(addCash(NewPaymentForm(today, "10")), "2");
    // A delivery note takes its own counter.
    PaymentForm note = NewPaymentForm(today, "10");
    note.document = kProducePayment;
    // The note takes the proposal of its own document. Only that counter moves to 2, while the
    // payment order proposal stays at 3.
    note.number = note.proposedNumber = ProposedDocumentNumber(kProducePayment);
    note.product = "GRAU";
    note.unit = "KG";
    note.price = "1";
    note.quantity = "10";
    note.amount = "10";
    EXPECT_EQ(addCash(note), "1");
    EXPECT_EQ(ProposedDocumentNumber(kProducePayment), "2");
    EXPECT_EQ(ProposedDocumentNumber(kPaymentOrder), "3");

    // A counter that is not a whole number hands out nothing and writes nothing.
    ASSERT_TRUE(WriteSetting("INDEX", "DISPOZITIE", "x7"));
    PaymentForm broken = NewPaymentForm(today, "10");
    broken.number = broken.proposedNumber = "7";
    PaymentValidation v = ValidatePayment(broken, contract);
    const qint64 rows = count("Plati2");
    // With a counter that does not parse, the add fails before any insert, so the Plati2 row count
    // is the same as before.
    EXPECT_EQ(AddNewPayment(*db, v, nullptr).outcome, OperationResult::Failed);
    EXPECT_EQ(count("Plati2"), rows);
}

// The amount due is stored with deplata 1880 and enough to give back its gross of 2000 through
// brut(). The remainder is the amounts due less the amounts paid: a payment of 1880 brings it to
// 0, and changing that payment to 1900.5 brings it to -20.50.
TEST_F(Payments, AddChangeDeleteWithTheirLogRows) {
    // Amount due of 2000 lei gross, 1880 net.
    const auto due = AddAmountDue(*db, dueRow(), "1880");
    ASSERT_TRUE(due.done()) << due.error.toStdString();
    auto stored = ReadPayment(*db, due.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->idcon, 5);
    EXPECT_EQ(stored->deplata, 1880.0);
    EXPECT_EQ(stored->plata, 0.0);
    EXPECT_EQ(stored->tipplataText(), "numerar");
    EXPECT_DOUBLE_EQ(stored->brut(), 2000);
    EXPECT_EQ(ContractRemainder(*db, 5).text(), "1880.00");

    // A cash payment of the whole remainder.
    auto v = cash("1880.00", "1");
    ASSERT_TRUE(v.check.accepted());
    const auto paid = AddPayment(*db, v.row, v.amountText);
    ASSERT_TRUE(paid.done()) << paid.error.toStdString();
    // The payment is inserted after the amount due and receives a larger id.
    EXPECT_GT(paid.id, due.id);
    EXPECT_EQ(ContractRemainder(*db, 5).text(), "0.00");

    // Changed into a bank transfer of more than was due: the remainder goes negative.
    PaymentForm f = PaymentFormFrom(*ReadPayment(*db, paid.id));
    EXPECT_EQ(f.amount, "1880.00");  // amounts always with two decimals in the editor
    f.document = kBankTransfer;
    f.number = "OP12";
    f.amount = "1900.5";
    v = ValidatePayment(f, contract);
    ASSERT_TRUE(v.check.accepted());
    const auto changed = ChangePayment(*db, paid.id, v.row, v.amountText);
    ASSERT_TRUE(changed.done()) << changed.error.toStdString();
    EXPECT_EQ(ReadPayment(*db, paid.id)->docjus, kBankTransfer);
    EXPECT_EQ(ContractRemainder(*db, 5).text(), "-20.50");

    // An amount due cannot be changed.
    const auto refused = ChangePayment(*db, due.id, v.row, v.amountText);
    EXPECT_EQ(refused.outcome, OperationResult::Failed);
    EXPECT_EQ(ReadPayment(*db, due.id)->deplata, 1880.0);

    // Delete: "&Nu" keeps the row, "&Da" removes it.
    answer({ResultNo});
    EXPECT_EQ(DeletePayment(*db, paid.id).outcome, OperationResult::Cancelled);
    EXPECT_EQ(user->lastMessage().title, "Stergere plata");
    EXPECT_EQ(user->lastMessage().text, "\rDoriti sa stergeti linia selectata?");
    EXPECT_EQ(user->lastMessage().buttons, ButtonDa | ButtonNu | DefaultNu);
    EXPECT_EQ(user->lastMessage().kind, KindConfirmation);
    EXPECT_EQ(count("Plati2"), 2);
    answer({ResultYes});
    ASSERT_TRUE(DeletePayment(*db, paid.id).done());
    EXPECT_EQ(count("Plati2"), 1);
    EXPECT_EQ(ContractRemainder(*db, 5).text(), "1880.00");

    // Exactly four log rows: the refused change and the cancelled delete leave none, and the
    // delete row names the document as it stood after the change.
    EXPECT_EQ(logTexts(), (QStringList{"Adaugare DE PLATA 1880lei, la Contract 12",
                                       "Adaugare PLATA: DISPOZITIE DE PLATA nr.1=1880 lei",
                                       "Modificare PLATA: DISPOZITIE DE PLATA nr.OP12=1900.5 lei",
                                       "Stergere DE PLATA/PLATA ORDIN DE PLATA nr.OP12"}));
}

// Contract 99 and row 77 do not exist, so all four operations fail, leaving no Plati2 row, no log
// row and, for the delete, no confirmation message.
TEST_F(Payments, NothingWrittenForAMissingContractOrRow) {
    Payment row = dueRow();
    row.idcon = 99;
    EXPECT_EQ(AddAmountDue(*db, row, "1880").outcome, OperationResult::Failed);
    EXPECT_EQ(AddPayment(*db, row, "1880").outcome, OperationResult::Failed);
    EXPECT_EQ(ChangePayment(*db, 77, row, "1").outcome, OperationResult::Failed);
    EXPECT_EQ(DeletePayment(*db, 77).outcome, OperationResult::Failed);
    EXPECT_EQ(count("Plati2"), 0);
    EXPECT_EQ(count("Log"), 0);
    EXPECT_TRUE(user->messages.isEmpty());
}

// While every row has its amounts, the remainder is 100.25 - 0.1 = 100.15. A row inserted with
// DEPLATA left NULL makes the whole remainder fail, with an error naming id 3 and De plata,
// instead of reading the blank as 0.
TEST_F(Payments, RemainderRefusesABlankAmount) {
    EXPECT_EQ(ContractRemainder(*db, 5).text(), "0.00");
    putPayment(5, 1, 100.25);
    ASSERT_TRUE(db->exec("INSERT INTO Plati2 (IDCON, IDPLATA, TIPPLATA, DEPLATA, PLATA) "
                         "VALUES (5, 2, 0, 0, 0.1)"));
    EXPECT_EQ(ContractRemainder(*db, 5).text(), "100.15");
    ASSERT_TRUE(db->exec("INSERT INTO Plati2 (IDCON, IDPLATA, DOCJUS, PLATA) "
                         "VALUES (5, 3, 'ARENDA', 0)"));
    const Remainder r = ContractRemainder(*db, 5);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("id 3")) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains("De plata")) << r.error.toStdString();
}

// The product list is drawn from stored rows, here the amount due's LEI and the payment's PORUMB.
// The measures list holds only T, so the amount due's LEI unit does not appear in it.
TEST_F(Payments, EditorListsOfProductsAndUnits) {
    ASSERT_TRUE(AddAmountDue(*db, dueRow(), "1880").done());
    PaymentForm f = NewPaymentForm(today, "0");
    f.document = kProducePayment;
    f.number = "1";
    f.product = "PORUMB";
    f.unit = "T";
    f.price = "900";
    f.quantity = "1";
    f.amount = "900";
    auto v = ValidatePayment(f, contract);
    ASSERT_TRUE(AddPayment(*db, v.row, v.amountText).done());
    EXPECT_EQ(*KnownProducts(*db), (QStringList{"LEI", "PORUMB"}));
    EXPECT_EQ(*KnownMeasures(*db), (QStringList{"T"}));
}

}  // namespace
