// tolvan-cli's payment commands as scripts use them: the tax computation, amounts due and
// payments with the editors' proposals and refusals, and two processes paying into one
// data folder at the same time.

#include "contracts/core/register_fixture.h"

#include "generated_leases.h"
#include "payments/core/payment_operations.h"
#include "payments/core/payment_records.h"
#include "startup/core/tax_constants.h"
#include "startup/core/settings.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <QProcess>
#include <QSet>

using namespace tolvan;
using tolvan::test::RegisterTest;

namespace {

// Result of one CLI call: exit code and trimmed standard output and error. Tests compare out
// against exact strings, so the trimming is what lets them leave off the final newline the CLI
// prints.
struct CliRun {
    int code = -1;
    QString out, err;
};

// Every test in this fixture starts with contract id 5: 2.5 ha at 800 LEI, dated 01.10.2014,
// running to 2034. That makes a gross of 2000, and most expected figures below are derived from
// it.
class PaymentCli : public RegisterTest {
protected:
    // The number, series and date set here come back as the justifying text "CONTRACT
    // 12/A/01.10.2014" and inside the payment purpose checked in AmountDueAndPayments.
    void SetUp() override {
        RegisterTest::SetUp();
        Contract c;
        c.idcon = 5;
        c.nrcon = 12;
        c.nrcper = "A";
        c.datacon = QDate(2014, 10, 1);
        c.expira = QDate(2034, 10, 1);
        c.nume1 = "POPESCU ION";
        c.nume2 = "AGRO SRL";
        c.tipcon = "ARENDA";
        c.tipplata = "LEI";
        c.supraft = 2.5;
        c.valoare = 800;
        putContract(c);
    }
    // Both home and config point into the test's folder m_dir, so each CLI process reads and
    // writes that test's data and settings and nothing else on the machine.
    void start(QProcess& p, const QStringList& args) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOLVAN_HOME", m_dir.path());
        env.insert("TOLVAN_CONFIG_HOME", m_dir.path() + "/config");
        p.setProcessEnvironment(env);
        p.start(TOLVAN_CLI_PATH, args);
    }
    // A timeout is an EXPECT, not an ASSERT: a hung call fails the test, but whatever the process
    // printed is still returned to the caller's checks.
    CliRun run(const QStringList& args) {
        QProcess p;
        start(p, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }
    // Current year as text. An amount due added without YEAR is filed under today's year
    // (anaferent == today.year() below).
    QString year() const { return QString::number(today.year()); }
};

// The expected figures follow one rule: base is BAZAC % of gross, tax is IMPOZIT % of base, and
// cass is CASSP % of 12 x SALARMIN once the base reaches that, else 0. For 70000: base 42000 ≥
// 39600 (12 x 3300), so cass is 5.5 % of 39600 = 2178 and net is 70000 − 4200 − 2178 = 63622.
TEST_F(PaymentCli, TaxComputationWithTheSettingsConstants) {
    CliRun r = run({"due", "compute", "70000"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "base=42000.00\ntax=4200.00\ncass=2178.00\nnet=63622");
    // For 2000 the base is only 1200, far below the threshold, so no cass: net is 2000 − 120 =
    // 1880. This is the same net the contract's amount due gets later.
    r = run({"due", "compute", "2000"});
    EXPECT_EQ(r.out, "base=1200.00\ntax=120.00\ncass=0.00\nnet=1880");
    // The administration's constants, as stored in the settings file.
    WriteSetting("CONST", "BAZAC", "100");
    // With BAZAC 100 the base equals the gross, and 12 x 1000 = 12000 is reached exactly. Cass is
    // therefore charged at equality: 5.5 % of 12000 = 660, net 12000 − 1200 − 660 = 10140.
    WriteSetting("CONST", "SALARMIN", "1000");
    r = run({"due", "compute", "12000"});
    EXPECT_EQ(r.out, "base=12000.00\ntax=1200.00\ncass=660.00\nnet=10140");

    // Code 1 is a value the CLI refuses ("1O00" with a letter O, a negative amount). Code 2 is a
    // malformed call (missing amount, unknown subcommand). In neither case may anything reach
    // standard output.
    struct Bad {
        QStringList args;
        int code;
    } bad[] = {{{"due", "compute", "1O00"}, 1},
               {{"due", "compute", "-5"}, 1},
               {{"due", "compute"}, 2},
               {{"due", "subtract", "5"}, 2}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args.join(' ').toStdString());
        r = run(b.args);
        EXPECT_EQ(r.code, b.code);
        EXPECT_EQ(r.out, "");
    }
}

// The constants of a year: shown with where each comes from, set with the administration's
// checks, used by "due compute YEAR=" and by an amount due of that year.
TEST_F(PaymentCli, ConstantsByYear) {
    const QString current = year();
    const QString last = QString::number(today.year() - 1);
    WriteSetting("CONST", "SALARMIN", "3300");
    CliRun r = run({"tax", "show", last});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "BAZAC=60 (from default)\nIMPOZIT=10 (from default)\nCASSP=5.5 (from default)"
                     "\nSALARMIN=3300 (from CONST)\nPRETGRAU=1 (from default)");

    // Keys are matched without regard to case (cassp). The values go to the year's own section
    // CONST<year>, which then takes precedence over CONST in "tax show".
    r = run({"tax", "set", last, "SALARMIN=3700", "cassp=10", "PRETGRAU=0.95"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = run({"tax", "show", last});
    EXPECT_EQ(r.out, "BAZAC=60 (from default)\nIMPOZIT=10 (from default)\nCASSP=10 (from CONST" + last +
                         ")\nSALARMIN=3700 (from CONST" + last + ")\nPRETGRAU=0.95 (from CONST" + last + ")");
    // Another year is not the current one: CONST and this year stay as they were.
    EXPECT_EQ(ReadSetting("CONST", "SALARMIN"), "3300");
    // "tax show" without a year shows the current year. Index 3 is the SALARMIN line, in the fixed
    // order BAZAC, IMPOZIT, CASSP, SALARMIN, PRETGRAU.
    EXPECT_EQ(run({"tax", "show"}).out.split('\n').at(3), "SALARMIN=3300 (from CONST)");
    // The current year goes into CONST too, for an older program.
    ASSERT_EQ(run({"tax", "set", current, "SALARMIN=4050"}).code, 0);
    // Setting the current year writes both CONST and CONST<year>, as the two reads here expect.
    EXPECT_EQ(ReadSetting("CONST", "SALARMIN"), "4050");
    EXPECT_EQ(ReadSetting("CONST" + current, "SALARMIN"), "4050");

    // Gross 80000: base 48000 reaches 12 x 3700 last year (contribution 10 % of 44400), not
    // 12 x 4050 this year.
    r = run({"due", "compute", "80000", "YEAR=" + last});
    EXPECT_EQ(r.out, "base=48000.00\ntax=4800.00\ncass=4440.00\nnet=70760");
    // The year key is accepted in lower case too. This year 12 x 4050 = 48600 is above the base
    // 48000, so cass is 0 and net is 80000 − 4800 = 75200.
    r = run({"due", "compute", "80000", "year=" + current});
    EXPECT_EQ(r.out, "base=48000.00\ntax=4800.00\ncass=0.00\nnet=75200");
    // Without YEAR the computation uses the current year's constants, so it must match the line
    // above.
    EXPECT_EQ(run({"due", "compute", "80000"}).out, r.out);

    // An amount due of last year in KG/HA: last year's wheat price and constants.
    r = run({"due", "add", "5", "YEAR=" + last, "UNIT=KG/HA"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    auto row = ReadPayment(*db, r.out.toLongLong());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->pretu, 0.95);  // 2.5 ha x 800 kg x 0.95 = 1900 gross, 1786 net
    EXPECT_EQ(row->deplata, 1786.0);

    // Value errors exit 1 and usage errors exit 2. Each message is matched only as a substring of
    // standard error. The unknown key COMUNA is expected to get a message mentioning BAZAC.
    struct Bad {
        QStringList args;
        int code;
        const char* says;
    } bad[] = {{{"tax", "set", last, "SALARMIN=37OO"}, 1, "nu este un numar"},
               {{"tax", "set", last, "CASSP=101"}, 1, "este peste 100"},
               {{"tax", "set", last, "SALARMIN=3700", "BAZAC=-1"}, 1, "negativ"},
               {{"tax", "set", last, "COMUNA=X"}, 2, "BAZAC"},
               {{"tax", "set", "25", "CASSP=10"}, 2, "nu este un an"},
               {{"tax", "set", last}, 2, "tax show"},
               {{"tax", "show", "anul"}, 2, "nu este un an"},
               {{"due", "compute", "100", "YEAR=99"}, 1, "YEAR"},
               {{"due", "compute", "100", "AN=2025"}, 2, "due compute"}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args.join(' ').toStdString());
        r = run(b.args);
        EXPECT_EQ(r.code, b.code);
        EXPECT_TRUE(r.err.contains(b.says)) << r.err.toStdString();
    }
    // Nothing of the refused calls was written.
    EXPECT_EQ(ReadSetting("CONST" + last, "SALARMIN"), "3700");
    EXPECT_EQ(ReadSetting("CONST" + last, "BAZAC"), "");
}

TEST_F(PaymentCli, AmountDueAndPayments) {
    // The amount due proposed from the contract: 2.5 ha x 800 lei, 1880 net.
    CliRun r = run({"due", "add", "5"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const qint64 due = r.out.toLongLong();
    auto row = ReadPayment(*db, due);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->deplata, 1880.0);
    EXPECT_EQ(row->docjus, "CONTRACT 12/A/01.10.2014");
    EXPECT_EQ(row->anaferent, today.year());
    // Remainder is the amounts due minus what was paid. With no payment yet it is the whole 1880.
    EXPECT_EQ(run({"pay", "remainder", "5"}).out, "1880.00");

    // EURO at a typed rate, remembered for the next amount; a second amount for the year.
    r = run({"due", "add", "5", "UNIT=EURO", "PRICE=5", "YEAR=" + year(), "DATE=01.02.2024",
             "REPR=arenda euro", "--again"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    row = ReadPayment(*db, r.out.toLongLong());
    EXPECT_EQ(row->produs, "EURO");
    EXPECT_DOUBLE_EQ(row->brut(), 10000);  // 2.5 x 800 x 5
    // Gross 10000 gives base 6000, tax 600, no cass (6000 < 39600), so net 9400.
    EXPECT_EQ(row->deplata, 9400.0);
    EXPECT_EQ(row->datap, QDate(2024, 2, 1));
    // The typed EURO rate is kept in CONST under PretDPEURO.
    EXPECT_EQ(ReadSetting("CONST", "PretDPEURO"), "5");

    // A cash payment of the remainder, numbered from the counter.
    r = run({"pay", "add", "5", "DOC=DISPOZITIE DE PLATA"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const qint64 cash = r.out.toLongLong();
    row = ReadPayment(*db, cash);
    EXPECT_EQ(row->nrp, "1");
    EXPECT_EQ(row->plata, 11280.0);
    EXPECT_EQ(row->scop, "Arenda aferenta anului " + year() + ", conform contract nr.12/A/01.10.2014");
    EXPECT_EQ(run({"pay", "remainder", "5"}).out, "0.00");
    EXPECT_EQ(PeekCounter("DISPOZITIE"), "2");

    // Produce: the value is quantity x price; the product's unit and price are remembered.
    r = run({"pay", "add", "5", "DOC=PLATA IN PRODUSE", "PRODUCT=grau", "UNIT=kg", "PRICE=0.85",
             "QTY=100"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // GRAU in capitals finds the product typed as grau above. The remembered unit (stored as KG)
    // and price 0.85 are reused, so 10 x 0.85 = 8.5. A typed NR=40 moves the AVIZ counter to 41.
    r = run({"pay", "add", "5", "DOC=PLATA IN PRODUSE", "PRODUCT=GRAU", "QTY=10", "NR=40"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    row = ReadPayment(*db, r.out.toLongLong());
    EXPECT_EQ(row->um, "KG");
    EXPECT_EQ(row->plata, 8.5);
    EXPECT_EQ(row->tipplata, 1);
    EXPECT_EQ(PeekCounter("AVIZ"), "41");
    // 1880 + 9400 − 11280 − 85 − 8.5 = −93.50. An overpayment shows as a negative remainder.
    EXPECT_EQ(run({"pay", "remainder", "5"}).out, "-93.50");

    // A change keeps the counter where it was.
    r = run({"pay", "change", QString::number(cash), "NR=77", "AMOUNT=11000"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadPayment(*db, cash)->nrp, "77");
    EXPECT_EQ(PeekCounter("DISPOZITIE"), "2");
    EXPECT_EQ(run({"pay", "remainder", "5"}).out, "186.50");
    // An amount-due row has no paid amount to change. The CLI refuses with code 1 and leaves its
    // PLATA at 0.
    r = run({"pay", "change", QString::number(due), "AMOUNT=5"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(ReadPayment(*db, due)->plata, 0.0);

    // Delete asks; without --yes the answer is no.
    r = run({"pay", "delete", QString::number(cash)});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Doriti sa stergeti linia selectata?")) << r.err.toStdString();
    EXPECT_EQ(count("Plati2"), 5);
    r = run({"pay", "delete", QString::number(cash), "--yes"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(count("Plati2"), 4);

    reopen();
    // One log line per write, in order. A deletion is logged under the number the row had last
    // (77), not its first.
    EXPECT_EQ(logTexts(), (QStringList{
                              "Adaugare DE PLATA 1880lei, la Contract 12",
                              "Adaugare DE PLATA 9400lei, la Contract 12",
                              "Adaugare PLATA: DISPOZITIE DE PLATA nr.1=11280 lei",
                              "Adaugare PLATA: PLATA IN PRODUSE nr.1=85 lei",
                              "Adaugare PLATA: PLATA IN PRODUSE nr.40=8.5 lei",
                              "Modificare PLATA: DISPOZITIE DE PLATA nr.77=11000 lei",
                              "Stergere DE PLATA/PLATA DISPOZITIE DE PLATA nr.77",
                          }));
}

TEST_F(PaymentCli, BadInputIsRefusedAndNothingWritten) {
    // One existing row, so the final counts can show that none of the refused calls below added a
    // row.
    putPayment(5, 1, 100);
    struct Case {
        const char* name;
        QStringList args;
        int code;
        const char* err;
    } cases[] = {
        {"a letter in an amount", {"pay", "add", "5", "DOC=ORDIN DE PLATA", "NR=1", "AMOUNT=1O0"}, 1,
         "Problema ! AMOUNT: Valoare incorecta!"},
        {"a negative gross", {"due", "add", "5", "GROSS=-5"}, 1,
         "Problema ! GROSS: Nu ati scris Valoarea totala!"},
        {"a letter in the gross", {"due", "add", "5", "GROSS=2OOO"}, 1,
         "Problema ! GROSS: Valoare incorecta!"},
        {"KG/HA without a wheat price", {"due", "add", "5", "UNIT=KG/HA"}, 1,
         "Problema ! GROSS: Nu ati scris Valoarea totala!"},
        {"KG/HA with a gross but no price", {"due", "add", "5", "UNIT=KG/HA", "GROSS=100"}, 1,
         "Problema ! PRICE: Nu ati scris Pretul unitar!"},
        {"an unknown unit", {"due", "add", "5", "UNIT=GALBENI"}, 1, "Problema ! UNIT: Valoare incorecta!"},
        {"an unknown document type", {"pay", "add", "5", "DOC=CEC", "AMOUNT=5"}, 1,
         "Problema ! DOC: Document justificativ necunoscut!"},
        {"no document type", {"pay", "add", "5", "AMOUNT=5"}, 1,
         "Problema ! DOC: Document justificativ necunoscut!"},
        {"a bank transfer without a number", {"pay", "add", "5", "DOC=ORDIN DE PLATA"}, 1,
         "Problema ! NR: Lipseste Numarul documentului!"},
        {"produce without a quantity", {"pay", "add", "5", "DOC=PLATA IN PRODUSE", "PRICE=2"}, 1,
         "Problema ! QTY: Lipseste Cantitatea!"},
        {"a year outside the list", {"pay", "add", "5", "DOC=ORDIN DE PLATA", "NR=1", "YEAR=1999"}, 1,
         "Problema ! YEAR: Valoare incorecta!"},
        {"a date that is not one", {"due", "add", "5", "DATE=31.02.2024"}, 1,
         "Problema ! DATE: Data incorecta (zz.ll.aaaa)!"},
        {"a contract that does not exist", {"due", "add", "99"}, 1, "Contractul cu id 99 nu exista."},
        {"payment to a contract that does not exist", {"pay", "add", "99", "DOC=ORDIN DE PLATA", "NR=1", "AMOUNT=5"}, 1,
         "Contractul cu id 99 nu exista."},
        {"remainder of a contract that does not exist", {"pay", "remainder", "99"}, 1,
         "Contractul cu id 99 nu exista."},
        {"a payment that does not exist", {"pay", "change", "99", "AMOUNT=5"}, 1,
         "Linia de plata cu id 99 nu exista."},
        {"an unknown field", {"pay", "add", "5", "SUMA=5"}, 2, "pay add: argument necunoscut SUMA=5"},
        {"no id", {"pay", "remainder"}, 2, "pay remainder: lipseste id-ul"},
        {"an amount below a ban", {"due", "add", "5", "GROSS=0,004"}, 1,
         "Problema ! GROSS: Nu ati scris Valoarea totala!"},
        {"an amount past the amount columns", {"due", "add", "5", "GROSS=12345678.90"}, 1,
         "Problema ! GROSS: Valoarea totala poate fi cel mult 9999999.99!"},
        {"a quantity past its column", {"due", "add", "5", "UNIT=EURO", "PRICE=0,5", "GROSS=6000000"}, 1,
         "Problema ! GROSS: Cantitatea (Valoare / Pret unitar) ar trece de 9999999.99"},
        {"a price below a ban", {"due", "add", "5", "UNIT=EURO", "PRICE=0,004", "GROSS=100"}, 1,
         "Problema ! PRICE: Nu ati scris Pretul unitar!"},
        {"thousands not in threes", {"due", "add", "5", "UNIT=EURO", "PRICE=1.23,4"}, 1,
         "Problema ! PRICE: Valoare incorecta!"},
        {"a payment past its column",
         {"pay", "add", "5", "DOC=ORDIN DE PLATA", "NR=1", "AMOUNT=10.000.000"}, 1,
         "Problema ! AMOUNT: Suma platita poate fi cel mult 9999999.99!"},
        {"a unit longer than its column",
         {"pay", "add", "5", "DOC=PLATA IN PRODUSE", "PRODUCT=grau", "UNIT=kilograme", "PRICE=1",
          "QTY=1"}, 1, "Problema ! UNIT: Text prea lung (9 caractere): coloana UM tine cel mult 5."},
        {"a text longer than its column", {"due", "add", "5", "REPR=" + QString(33, 'A')}, 1,
         "Problema ! REPR: Text prea lung (33 caractere): coloana DOCJUS tine cel mult 32."},
    };
    // Every refusal must exit with its code, print nothing on standard output and name the field
    // in its message. In the cases, a gross that rounds below a ban counts as missing. A dotted
    // grouping must come in threes. The quantity check divides gross by price: 6000000 / 0.5 =
    // 12000000 exceeds the 9999999.99 a column holds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    }
    reopen();
    EXPECT_EQ(count("Plati2"), 1);
    EXPECT_EQ(count("Log"), 0);
    // Refused calls use up no document number: the DISPOZITIE counter still stands where the one
    // existing row left it.
    EXPECT_EQ(PeekCounter("DISPOZITIE"), "1");

    // A row with a blank DEPLATA: the remainder cannot be known, so it is not proposed.
    ASSERT_TRUE(db->exec("INSERT INTO Plati2 (IDCON, IDPLATA, DOCJUS, PLATA) VALUES (5, 2, 'X', 0)"));
    reopen();
    CliRun r = run({"pay", "remainder", "5"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.contains("Linia de plata cu id 2 (X) nu are completata suma De plata"))
        << r.err.toStdString();
    // A payment without AMOUNT needs the remainder, so it is refused for the same reason and
    // writes no row and no log line.
    r = run({"pay", "add", "5", "DOC=DISPOZITIE DE PLATA"});
    EXPECT_EQ(r.code, 1);
    reopen();
    EXPECT_EQ(count("Plati2"), 2);
    EXPECT_EQ(count("Log"), 0);
}

// Numbers as a clerk types them, rounded as the columns keep them, up to what the columns hold.
TEST_F(PaymentCli, AmountsAsTyped) {
    // A rate with three decimals is kept with two before the quantity is worked out, so PRETU
    // x BUC is the gross amount; the remembered rate is the stored one.
    CliRun r = run({"due", "add", "5", "UNIT=EURO", "PRICE=4,976"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    auto row = ReadPayment(*db, r.out.toLongLong());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->pretu, 4.98);
    EXPECT_EQ(row->buc, 2000.0);  // 2.5 ha x 800
    EXPECT_DOUBLE_EQ(row->brut(), 9960);
    EXPECT_EQ(ReadSetting("CONST", "PretDPEURO"), "4.98");

    // The largest amount the columns hold is taken, grouped as an accountant writes it.
    r = run({"due", "add", "5", "GROSS=9.999.999,99", "--again"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    row = ReadPayment(*db, r.out.toLongLong());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->buc, 9999999.99);
    EXPECT_EQ(row->pretu, 1.0);
    r = run({"pay", "add", "5", "DOC=ORDIN DE PLATA", "NR=7", "AMOUNT=1.234,50"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadPayment(*db, r.out.toLongLong())->plata, 1234.5);
}

// A script run twice, or an amount for a year the contract does not cover: refused unless
// --again says it is meant (--yes does not).
TEST_F(PaymentCli, SecondAmountOrYearOutsideTheTermNeedsAgain) {
    // The first amount due for the year. The repeat below is refused with code 1 even with --yes,
    // and its message points to --again.
    CliRun r = run({"due", "add", "5"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = run({"due", "add", "5", "--yes"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.contains("Contractul are deja o suma De plata pentru anul " + year() + "."))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--again")) << r.err.toStdString();
    reopen();
    EXPECT_EQ(count("Plati2"), 1);
    // A payment of that year is no amount due: it raises no doubt.
    r = run({"pay", "add", "5", "DOC=DISPOZITIE DE PLATA", "AMOUNT=100"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = run({"due", "add", "5", "--again"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    reopen();
    // Three rows, each with its own log line: two amounts due and one payment.
    EXPECT_EQ(count("Plati2"), 3);
    EXPECT_EQ(count("Log"), 3);

    Contract ended;
    ended.idcon = 6;
    ended.nrcon = 13;
    ended.datacon = QDate(2014, 10, 1);
    // The term ends on 01.10 of last year, so the current year, the default for "due add", lies
    // outside it.
    ended.expira = QDate(today.year() - 1, 10, 1);
    ended.nume1 = "IONESCU ANA";
    ended.nume2 = "AGRO SRL";
    ended.tipcon = "ARENDA";
    ended.tipplata = "LEI";
    ended.supraft = 1;
    ended.valoare = 500;
    putContract(ended);
    r = run({"due", "add", "6"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QString("Anul %1 este in afara perioadei contractului (01.10.2014 - "
                                       "01.10.%2).")
                                   .arg(today.year())
                                   .arg(today.year() - 1)))
        << r.err.toStdString();
    reopen();
    EXPECT_EQ(count("Plati2", "IDCON = 6"), 0);
    // A year inside the term is accepted without --again.
    r = run({"due", "add", "6", "YEAR=" + QString::number(today.year() - 1)});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // --again also lets a year outside the term through, here the current year.
    r = run({"due", "add", "6", "--again"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    reopen();
    EXPECT_EQ(count("Plati2", "IDCON = 6"), 2);
}

TEST_F(PaymentCli, PrintPaymentDocumentsAndSituation) {
    // Three rows are added. The first is the amount due and gets IDPLATA 1, which the refusal
    // "print payment 1" below relies on.
    ASSERT_EQ(run({"due", "add", "5"}).code, 0);
    const CliRun cash = run({"pay", "add", "5", "DOC=DISPOZITIE DE PLATA", "AMOUNT=100"});
    ASSERT_EQ(cash.code, 0) << cash.err.toStdString();
    const CliRun produce = run({"pay", "add", "5", "DOC=PLATA IN PRODUSE", "PRODUCT=GRAU",
                                "UNIT=KG", "PRICE=1", "QTY=5"});
    ASSERT_EQ(produce.code, 0) << produce.err.toStdString();

    // A cash payment is printed to an .rtf in the data folder and its path is written to standard
    // output.
    CliRun r = run({"print", "payment", cash.out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, m_dir.path() + "/DP0.rtf");
    EXPECT_TRUE(QFile::exists(r.out));
    // A produce payment is printed as an .xls instead.
    r = run({"print", "payment", produce.out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(".xls") && QFile::exists(r.out)) << r.out.toStdString();
    const QString out = m_dir.path() + "/situatie.xls";
    // The situation is printed to the path given with --out. A second run to the same path is
    // refused below.
    r = run({"print", "situation", "5", "--out", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, out);
    EXPECT_TRUE(QFile::exists(out));
    // The contract's own documents are still printed by the same command.
    r = run({"print", "contract", "5"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();

    struct Bad {
        QStringList args;
        int code;
    } bad[] = {{{"print", "payment", "1"}, 1},  // the amount due has no document
               {{"print", "payment", "99"}, 1},
               {{"print", "situation", "99"}, 1},
               {{"print", "situation", "5", "--out", out}, 1},  // never over an existing file
               {{"print", "payment"}, 2},
               {{"print", "receipt", "5"}, 2}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args.join(' ').toStdString());
        r = run(b.args);
        EXPECT_EQ(r.code, b.code) << r.err.toStdString();
        EXPECT_EQ(r.out, "");
    }
    reopen();
    // Three "Vizualizare/Listare" entries are expected in the log after the prints above.
    EXPECT_EQ(logTexts().filter("Vizualizare/Listare").size(), 3);
}

// Two workstations paying into one data folder at once: every row gets its own id and
// every payment order its own number.
TEST_F(PaymentCli, TwoProcessesAddFiveHundredPaymentsEach) {
    // An amount due of 1880 for the 1000 payments of 1.25 to draw on.
    putPayment(5, 1, 1880);
    const int perProcess = 500;
    // The output file is passed as $0 of sh -c. Each iteration appends the id printed by one CLI
    // call, and "|| exit 1" stops the loop at the first failed call so the exit code shows it.
    const QString script =
        QStringLiteral("for i in $(seq %1); do \"%2\" pay add 5 \"DOC=DISPOZITIE DE PLATA\" "
                       "AMOUNT=1.25 >> \"$0\" || exit 1; done")
            .arg(perProcess)
            .arg(TOLVAN_CLI_PATH);
    QProcess a, b;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOLVAN_HOME", m_dir.path());
    env.insert("TOLVAN_CONFIG_HOME", m_dir.path() + "/config");
    a.setProcessEnvironment(env);
    b.setProcessEnvironment(env);
    // Both loops start at once on the same folder, so their CLI calls interleave and contend for
    // the same database and counters.
    a.start("/bin/sh", {"-c", script, m_dir.path() + "/a.txt"});
    b.start("/bin/sh", {"-c", script, m_dir.path() + "/b.txt"});
    // Up to 15 minutes each, for 500 separate CLI starts per loop.
    ASSERT_TRUE(a.waitForFinished(900000));
    ASSERT_TRUE(b.waitForFinished(900000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

    // A set: two calls that printed the same id would leave fewer than 1000 entries.
    QSet<qint64> printed;
    for (const char* name : {"/a.txt", "/b.txt"}) {
        QFile f(m_dir.path() + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                printed.insert(line.toLongLong());
    }
    reopen();
    EXPECT_EQ(printed.size(), 2 * perProcess);
    EXPECT_EQ(count("Plati2", "PLATA > 0"), 2 * perProcess);
    // 1000 payment ids plus the 1880 row's, all distinct.
    EXPECT_EQ(*db->scalar("SELECT COUNT(DISTINCT IDPLATA) FROM Plati2"), 2 * perProcess + 1);
    // Only the CLI's payments are logged: the row added directly by putPayment has no log line.
    EXPECT_EQ(count("Log"), 2 * perProcess);
    // Each payment order its own number, 1 to 1000, and the counter after the last.
    EXPECT_EQ(*db->scalar("SELECT COUNT(DISTINCT NRP) FROM Plati2 WHERE PLATA > 0"),
              2 * perProcess);
    EXPECT_EQ(*db->scalar("SELECT MAX(CAST(NRP AS INTEGER)) FROM Plati2"), 2 * perProcess);
    // The counter started at 1, so 1000 numbers leave it at 1001.
    EXPECT_EQ(PeekCounter("DISPOZITIE"), QString::number(2 * perProcess + 1));
    // 1880 - 1000 x 1.25
    EXPECT_EQ(ContractRemainder(*db, 5).text(), "630.00");
    EXPECT_EQ(run({"pay", "remainder", "5"}).out, "630.00");
}


// ---- lessor show | pay: the lessor's desk --------------------------------------------------

// A lessor with three contracts (LEI, KG/HA, PRET FIX) owed for last year, paid at the desk:
// three payments, one file of payment orders, nothing left.
TEST_F(PaymentCli, LessorWithThreeContractsPaidAtTheDesk) {
    const QString last = QString::number(today.year() - 1);
    // A wheat price only for last year, used by the KG/HA contract below.
    WriteSetting(yearSection(today.year() - 1), "PRETGRAU", "1.07");
    Contract c;
    c.tipcon = "ARENDA";
    c.datacon = QDate(2014, 10, 1);
    c.expira = QDate(2034, 10, 1);
    c.nume1 = "POPESCU ION";
    c.cnp1 = "1800101221144";
    c.nume2 = "AGRO SRL";
    c.supraft = 2;
    c.valoare = 1000;
    // The same lessor gets three contracts, nrcon 26 to 28, each with last year's amount due. Each
    // is 2 ha at 1000, differing only in unit.
    for (const auto& [id, unit] : {std::pair{6, "LEI"}, {7, "KG/HA"}, {8, "PRET FIX"}}) {
        c.idcon = id;
        c.nrcon = 20 + id;
        c.tipplata = unit;
        putContract(c);
        const CliRun due = run({"due", "add", QString::number(id), "YEAR=" + last});
        ASSERT_EQ(due.code, 0) << due.err.toStdString();
    }
    // By CNP or by any of the contracts: the same three.
    CliRun shown = run({"lessor", "show", "1800101221144"});
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    EXPECT_EQ(run({"lessor", "show", "7"}).out, shown.out);
    QStringList lines = shown.out.split('\n');
    // Kilogram columns are filled only for the KG/HA contract and left empty otherwise.
    EXPECT_EQ(lines.first(), "IDCON,CONTRACT,AN,DE_PLATA,PLATIT,REST,DE_PLATA_KG,PLATIT_KG,REST_KG");
    // 2000 lei gross: 1880 net; KG/HA 2000 kg x 1.07 = 2140 gross, 2012 net (1880.37 kg);
    // PRET FIX 1000 gross, 940 net.
    EXPECT_TRUE(lines.contains("6,26/01.10.2014," + last + ",1880.00,0.00,1880.00,,,")) << shown.out.toStdString();
    EXPECT_TRUE(lines.contains("7,27/01.10.2014," + last + ",2012.00,0.00,2012.00,1880.37,0.00,1880.37"))
        << shown.out.toStdString();
    // The total row carries the lessor's name: 1880 + 2012 + 940 = 4832.
    EXPECT_EQ(lines.last(), ",POPESCU ION,TOTAL,4832.00,0.00,4832.00,1880.37,0.00,1880.37");
    // The same data as JSON, with the CNP and totals as strings.
    const CliRun json = run({"lessor", "show", "6", "--format", "json"});
    ASSERT_EQ(json.code, 0);
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(o["cnp"].toString(), "1800101221144");
    EXPECT_EQ(o["contracts"].toArray().size(), 3);
    EXPECT_EQ(o["total"].toObject()["left"].toString(), "4832.00");

    // Without --yes nothing is paid.
    const QString folder = m_dir.path() + "/semnat";
    QDir().mkpath(folder);
    // Without --yes the desk payment is answered no: exit 1 and no paid row.
    CliRun paid = run({"lessor", "pay", "1800101221144", "YEAR=" + last, "DOC=DISPOZITIE DE PLATA",
                       "--out", folder});
    EXPECT_EQ(paid.code, 1);
    reopen();
    EXPECT_EQ(count("Plati2", "PLATA > 0"), 0);

    // The three payment orders must take 41, 42 and 43 in the order their rows are added.
    SetCounter("DISPOZITIE", 41);
    paid = run({"lessor", "pay", "1800101221144", "YEAR=" + last, "DOC=DISPOZITIE DE PLATA",
                "--out", folder, "--yes"});
    ASSERT_EQ(paid.code, 0) << paid.err.toStdString();
    lines = paid.out.split('\n');
    // Three output lines for the payments and a fourth with the path of the one payment-order file
    // written under --out.
    ASSERT_EQ(lines.size(), 4) << paid.out.toStdString();
    EXPECT_TRUE(lines[3].startsWith(folder + "/") && lines[3].endsWith(".rtf")) << lines[3].toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    reopen();
    auto numbers = db->query("SELECT NRP FROM Plati2 WHERE PLATA > 0 ORDER BY IDPLATA");
    ASSERT_TRUE(numbers);
    QStringList nrp;
    for (int i = 0; i < numbers->rowCount(); ++i)
        nrp << numbers->value(i, 0).toString();
    EXPECT_EQ(nrp, (QStringList{"41", "42", "43"}));
    EXPECT_EQ(logTexts().filter("Vizualizare/Listare DISPOZITIE DE PLATA POPESCU ION").size(), 3);
    shown = run({"lessor", "show", "8"});
    // Lei paid in full. The kilogram columns still show 1880.37 left, since the payment was in
    // cash.
    EXPECT_EQ(shown.out.split('\n').last(), ",POPESCU ION,TOTAL,4832.00,4832.00,0.00,1880.37,0.00,1880.37");
    for (const char* id : {"6", "7", "8"})
        EXPECT_EQ(run({"pay", "remainder", id}).out, "0.00");
    // Nothing left: a second run pays nothing.
    paid = run({"lessor", "pay", "6", "YEAR=" + last, "DOC=DISPOZITIE DE PLATA", "--yes"});
    EXPECT_EQ(paid.code, 1);
    EXPECT_EQ(paid.out, "");

    struct Bad {
        QStringList args;
        int code;
    } bad[] = {{{"lessor", "show", "99"}, 1},
               {{"lessor", "show", "6", "--format", "xml"}, 2},
               {{"lessor", "show"}, 2},
               {{"lessor", "pay", "6", "DOC=DISPOZITIE DE PLATA", "--yes"}, 2},
               {{"lessor", "pay", "6", "YEAR=" + last, "DOC=CEC", "--yes"}, 1},
               {{"lessor", "pay", "6", "YEAR=" + last, "DOC=PLATA IN PRODUSE", "--yes"}, 1},
               {{"lessor", "pay", "6", "YEAR=" + last, "DOC=DISPOZITIE DE PLATA", "--out",
                 m_dir.path() + "/absent", "--yes"}, 1},
               {{"lessor", "count"}, 2}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args.join(' ').toStdString());
        const CliRun r = run(b.args);
        EXPECT_EQ(r.code, b.code) << r.err.toStdString();
        EXPECT_EQ(r.out, "");
    }
}

// ---- due run: billing a year -------------------------------------------------------------

class BillingCli : public PaymentCli {
protected:
    // Contract 5 is removed, so only the 2000 generated leases for 2025 are billed, with last
    // year's wheat price as the KG/HA rate.
    void SetUp() override {
        PaymentCli::SetUp();
        ASSERT_TRUE(db->exec("DELETE FROM Contract"));
        ASSERT_TRUE(test::putGeneratedLeases(*db, kLeases, kBillingYear));
        WriteSetting(yearSection(kBillingYear), "PRETGRAU", "1.07");
    }
    // Counts 2025 rows with no paid amount, that is the amounts due a billing run writes.
    qint64 billed() {
        return count("Plati2", "ANAFERENT = ? AND COALESCE(PLATA, 0) <= 0", {kBillingYear});
    }
    // Every file of the program folder (data, settings) with its bytes.
    QHash<QString, QByteArray> folderBytes() const {
        QHash<QString, QByteArray> files;
        QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                files.insert(it.filePath(), f.readAll());
        }
        return files;
    }
    static constexpr int kLeases = 2000;
    static constexpr int kBillingYear = 2025;
    const QString yearArg = "YEAR=2025";
};

TEST_F(BillingCli, DryRunWritesNothingThenTheRunBillsOnce) {
    reopen();
    const QHash<QString, QByteArray> before = folderBytes();
    // A dry run with prices for the EURO and PROCENT units. It must leave every file as it was and
    // print the plan as CSV.
    CliRun r = run({"due", "run", yearArg, "PRICE.EURO=4,97", "PRICE.PROCENT=33.33", "--dry-run"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(folderBytes(), before);
    const QStringList lines = r.out.split('\n');
    EXPECT_EQ(lines.first(), "TIP,UNITATE,NUMAR,BRUT,IMPOZIT,CASS,NET,IDCON,NRCON,ARENDATOR,MOTIV");
    // The TOTAL row has the header's 11 fields. Field 2 is the number of amounts planned and field
    // 6 the net total.
    const QStringList total = lines.filter(QRegularExpression("^TOTAL,")).value(0).split(',');
    ASSERT_EQ(total.size(), 11) << r.out.toStdString();
    const qint64 planned = total[2].toLongLong();
    EXPECT_GT(planned, kLeases / 2);
    // Every lease is either counted or left out with its reason.
    EXPECT_EQ(planned + lines.filter(QRegularExpression("^EXCLUS,")).size(), kLeases);
    EXPECT_TRUE(lines.contains("EXCLUS,USD,,,,,,4,4,ARENDATOR 4,fara pret pentru unitatea USD"))
        << r.out.toStdString();

    // Without --yes the question is answered "Nu": nothing written.
    r = run({"due", "run", yearArg, "PRICE.EURO=4,97", "PRICE.PROCENT=33.33"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(folderBytes(), before);

    r = run({"due", "run", yearArg, "DATE=01.10.2025", "PRICE.EURO=4,97", "PRICE.PROCENT=33.33",
             "--yes"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The real run prints how many amounts it wrote, which must equal the preview's count. DATE
    // sets DATAP on every row.
    EXPECT_EQ(r.out, QString::number(planned));
    reopen();
    EXPECT_EQ(billed(), planned);
    EXPECT_EQ(count("Plati2", "DATAP <> '2025-10-01'"), 0);
    EXPECT_EQ(count("Log", "ACTIUNE LIKE 'Adaugare DE PLATA %'"), planned);
    // The preview's net total is the sum of the rows written, to the ban.
    auto net = db->scalar("SELECT SUM(CAST(ROUND(DEPLATA * 100) AS INTEGER)) FROM Plati2");
    ASSERT_TRUE(net);
    EXPECT_EQ(baniText(net->toLongLong()), total[6]);

    // A second run finds the year already billed, writes nothing and prints 0.
    r = run({"due", "run", yearArg, "PRICE.EURO=4,97", "PRICE.PROCENT=33.33", "--yes"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "0");
    reopen();
    EXPECT_EQ(billed(), planned);
}

TEST_F(BillingCli, WrongCallsAreRefused) {
    reopen();
    const QHash<QString, QByteArray> before = folderBytes();
    struct Bad {
        QStringList args;
        int code;
        const char* err;
    } bad[] = {
        {{"due", "run", "--yes"}, 2, ""},
        {{"due", "run", "YEAR=25", "--yes"}, 1, "Problema ! YEAR"},
        {{"due", "run", yearArg, "PRICE.EURO=abc", "--yes"}, 1, "Problema ! PRICE.EURO"},
        {{"due", "run", yearArg, "PRICE.USD=0", "--yes"}, 1, "Problema ! PRICE.USD"},
        {{"due", "run", yearArg, "PRICE.LEI=2", "--yes"}, 2, "argument necunoscut"},
        {{"due", "run", yearArg, "DATE=31.02.2025", "--yes"}, 1, "Problema ! DATE"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args.join(' ').toStdString());
        const CliRun r = run(b.args);
        EXPECT_EQ(r.code, b.code);
        EXPECT_TRUE(r.err.contains(b.err)) << r.err.toStdString();
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(folderBytes(), before);
}

// A run killed at any moment leaves the year billed entirely or not at all, once the next
// session has rolled its journal back.
TEST_F(BillingCli, KilledRunLeavesAllOrNothing) {
    // The fixture's connection is closed so that only the CLI holds the data while it is killed.
    db.reset();
    const CliRun preview = run({"due", "run", yearArg, "--dry-run"});
    const qint64 planned =
        preview.out.split('\n').filter(QRegularExpression("^TOTAL,")).value(0).section(',', 2, 2).toLongLong();
    ASSERT_GT(planned, 0);
    // Kills at increasing delays, to land at different stages of the run. After each kill the next
    // session must see either no amounts or all of them.
    for (int delay : {20, 80, 160, 320, 640}) {
        SCOPED_TRACE(delay);
        QProcess p;
        start(p, {"due", "run", yearArg, "--yes"});
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(delay);
        p.kill();
        p.waitForFinished();
        reopen();
        const qint64 n = billed();
        EXPECT_TRUE(n == 0 || n == planned) << n;
        if (n == planned) {
            // A run that finished before the kill is undone, so the next delay starts from an
            // unbilled year again.
            ASSERT_TRUE(db->exec("DELETE FROM Plati2"));  // billed whole: start again
        }
        db.reset();
    }
    // Leaves db open again after the last reset in the loop.
    reopen();
}

}  // namespace
