// Declaration 112: the backwards computation with worked figures, the lessors' lines from
// the register, and the workbook written by tolvan-cli from payments recorded through the
// payments core, read back by xlrd.

#include "payment_report_fixture.h"

#include "admin/core/administration.h"
#include "payments/core/d112.h"
#include "payments/core/payment_operations.h"

#include <QProcess>

namespace tolvan::test {
namespace {

using D112 = PaymentReportTest;

TEST(Declaration112, BackwardsFromNetWithWorkedFigures) {
    PaymentReportConstants shipped;  // 60, 10, 5.5, 3300: F 0.94, threshold 39600, C0 2178
    PaymentReportConstants noWage = shipped;
    noWage.salarMin = 0;
    struct Case {
        const char* why;
        double net;
        PaymentReportConstants k;
        Declaration112Figures expected;
    };
    const Case cases[] = {
        {"well below the threshold", 9400, shipped, {10000, 6000, 600, 0}},
        {"below the threshold", 37000, shipped, {39362, 23617, 2362, 0}},
        {"gross just above it: raised by C0 / F", 37300, shipped, {41998, 25199, 2520, 2178}},
        {"the amount-due editor's 70000", 63622, shipped, {70000, 42000, 4200, 2178}},
        {"gross 39599.99, just below", 37223.99, shipped, {39600, 23760, 2376, 0}},
        {"gross exactly at the threshold", 37224, shipped, {41917, 25150, 2515, 2178}},
        {"a minimum wage of 0: the contribution is 0 too", 9400, noWage, {10000, 6000, 600, 0}},
        {"nothing paid", 0, shipped, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Declaration112Figures f = BackwardsFromNet(c.net, c.k);
        EXPECT_EQ(f.gross, c.expected.gross) << c.why;
        EXPECT_EQ(f.base, c.expected.base) << c.why;
        EXPECT_EQ(f.tax, c.expected.tax) << c.why;
        EXPECT_EQ(f.contribution, c.expected.contribution) << c.why;
    }
}

TEST(Declaration112, NameSplitIntoFamilyAndGivenNames) {
    const std::pair<QString, std::pair<QString, QString>> cases[] = {
        {"POP ION", {"POP", "ION"}},
        {"  POP   ION    VASILE ", {"POP", "ION VASILE"}},
        {"POPESCU", {"POPESCU", ""}},
        {"   ", {"", ""}},
        {"", {"", ""}},
    };
    for (const auto& [name, split] : cases)
        EXPECT_EQ(SplitLessorName(name), split) << name.toStdString();
}

TEST_F(D112, OneLinePerLessorFromThePaymentsInMoneyOfThePeriod) {
    const QDate start(2020, 1, 1), end(2035, 1, 1);
    putContract(lease(1, "POP ION", 1, start, end));
    const QString code = lease(1, "", 0, start, end).cnp1;
    Contract second = lease(2, "POP ION", 2, start, end);  // same name and code as 1
    second.cnp1 = code;
    putContract(second);
    Contract spaced = lease(3, "POP   ION", 3, start, end);  // same code, extra blanks
    spaced.cnp1 = code;
    putContract(spaced);
    putContract(lease(4, "ANTON", 4, start, end));
    Contract loan = lease(5, "BADEA ANA", 5, start, end);
    loan.tipcon = "COMODAT";
    putContract(loan);
    putContract(lease(6, "   ", 6, start, end));
    Contract other = lease(7, "COSMA DAN", 7, start, end);
    other.nume2 = "SC CAMPIA SA";
    putContract(other);

    pay(1, 1, kPaymentOrder, {2026, 3, 1}, 2026, 20000);    // first day of the period
    pay(2, 2, kBankTransfer, {2026, 3, 31}, 2026, 10000);   // last day, by transfer
    pay(3, 3, kPaymentOrder, {2026, 3, 15}, 2026, 7300);    // blanks: the same lessor
    pay(1, 4, kProducePayment, {2026, 3, 10}, 2026, 900, "GRAU", "KG", 1000, 0.9);
    due(1, 5, {2026, 3, 2}, 2026, 9400);
    pay(1, 6, kPaymentOrder, {2026, 2, 28}, 2026, 111);     // before the period
    pay(1, 7, kPaymentOrder, {2026, 4, 1}, 2026, 222);      // after it
    pay(4, 8, kPaymentOrder, {2026, 3, 5}, 2025, 9400);     // for last year
    pay(5, 9, kPaymentOrder, {2026, 3, 5}, 2026, 500);      // not a lease
    pay(6, 10, kPaymentOrder, {2026, 3, 6}, 2026, 940);     // a name of only blanks
    pay(7, 11, kPaymentOrder, {2026, 3, 6}, 2026, 9400);

    auto lines = Declaration112Lines(*db, {{2026, 3, 1}, {2026, 3, 31}}, PaymentReportConstants());
    ASSERT_TRUE(lines) << lines.error().text().toStdString();
    QStringList shown;
    for (const Declaration112Line& l : *lines)
        shown << QString("%1|%2|%3|%4|%5|%6|%7")
                     .arg(l.nume, l.prenume)
                     .arg(l.net)
                     .arg(l.figures.gross)
                     .arg(l.figures.base)
                     .arg(l.figures.contribution)
                     .arg(l.figures.tax);
    EXPECT_EQ(shown, QStringList({
                         "||940|1000|600|0|60",
                         "ANTON||9400|10000|6000|0|600",
                         "COSMA|DAN|9400|10000|6000|0|600",
                         // 20000 + 10000 + 7300 computed as one: 37300 -> 41998.
                         "POP|ION|37300|41998|25199|2178|2520",
                     }));
    EXPECT_EQ(user->progressDescriptions, QStringList({"Creez D112..."}));

    struct Case {
        const char* why;
        Declaration112Selection s;
        QStringList names;
    };
    const Case cases[] = {
        {"a year", {{2026, 1, 1}, {2026, 12, 31}, "2025"}, {"ANTON"}},
        {"a lessor", {{2026, 1, 1}, {2026, 12, 31}, kAnyEntry, "POP   ION"}, {"POP"}},
        {"a lessee", {{2026, 1, 1}, {2026, 12, 31}, kAnyEntry, kAnyEntry, "SC CAMPIA SA"}, {"COSMA"}},
        {"an empty period", {{2026, 5, 1}, {2026, 5, 31}}, {}},
    };
    for (const Case& c : cases) {
        auto l = Declaration112Lines(*db, c.s, PaymentReportConstants());
        ASSERT_TRUE(l) << c.why;
        QStringList names;
        for (const Declaration112Line& line : *l)
            names << line.nume;
        EXPECT_EQ(names, c.names) << c.why;
    }
}

TEST_F(D112, WorkbookFromPaymentsRecordedThroughThePaymentsCore) {
    AdministrationValues admin;
    admin.judet = 8;  // BRAILA
    SaveAdministrationSettings(admin);
    const QDate start(2020, 1, 1), end(2035, 1, 1);
    const double nets[] = {9400, 37000, 37300, 63622};
    const char* names[] = {"ALBU ION", "BARBU  ANA MARIA", "CIOBANU VASILE", "DUMITRU ELENA"};
    for (int i = 0; i < 4; ++i) {
        putContract(lease(i + 1, names[i], i + 1, start, end));
        Payment p;
        p.idcon = i + 1;
        p.tipplata = 0;
        p.docjus = i % 2 ? kBankTransfer : kPaymentOrder;
        p.nrp = QString::number(i + 1);
        p.datap = {2026, 3, 10 + i};
        p.anaferent = 2026;
        p.um = "LEI";
        p.buc = nets[i];
        p.pretu = 1;
        p.deplata = 0;
        p.plata = nets[i];
        const auto added = AddPayment(*db, p, QString::number(nets[i], 'f', 2));
        ASSERT_TRUE(added.done()) << added.error.toStdString();
    }
    db.reset();  // the command line works on its own session

    const QString path = out("d112.xls");
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOLVAN_HOME", m_dir.path());
    env.insert("XDG_CONFIG_HOME", m_dir.path() + "/cfg");
    cli.setProcessEnvironment(env);
    cli.start(TOLVAN_CLI_PATH, {"payreport", "d112", "FROM=01.03.2026", "TO=31.03.2026", "YEAR=2026",
                                "--out", path});
    ASSERT_TRUE(cli.waitForFinished(120000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(cli.readAllStandardOutput()).trimmed(), path);

    const XlrdBook book = readWithXlrd(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    QStringList rows;
    for (int r = 1; r <= 6; ++r) {
        QStringList cells;
        for (char c = 'A'; c <= 'J'; ++c)
            cells << book.value(QString("Sheet1!%1%2").arg(c).arg(r));
        rows << cells.join('|');
    }
    const QString cnp = "18001011234";
    EXPECT_EQ(rows, QStringList({
                        "numefam|prenume|cnp|casa_asig|plata_net|plata_brut|baza_calcul|cass|impozit|",
                        "ALBU|ION|" + cnp + "01|BRAILA|9400|10000|6000|0|600|",
                        "BARBU|ANA MARIA|" + cnp + "02|BRAILA|37000|39362|23617|0|2362|",
                        "CIOBANU|VASILE|" + cnp + "03|BRAILA|37300|41998|25199|2178|2520|",
                        "DUMITRU|ELENA|" + cnp + "04|BRAILA|63622|70000|42000|2178|4200|",
                        "|||||||||",
                    }));
}

TEST_F(D112, CommandLineRefusalsUseTheDialogsWords) {
    putContract(lease(1, "POP ION", 1, {2020, 1, 1}, {2035, 1, 1}));
    pay(1, 1, kPaymentOrder, {2026, 3, 1}, 2026, 9400);
    db.reset();
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {{"d112", "FROM=31.03.2026", "TO=01.03.2026"}, 2, "Perioada incorecta!"},
        {{"listaplati", "FROM=31.03.2026", "TO=01.03.2026"}, 2, "Perioada incorecta!"},
        {{"bordplc", "NRFROM=10", "NRTO=9"}, 2, "Numerele de contract sunt incorecte!"},
        {{"cenplati", "YEAR=2026", "COLOR=red"}, 2, "Cheie necunoscuta"},
        {{"d112", "LESSOR=   "}, 2, "nu este in lista"},
        {{"bordplati", "YEAR=2019"}, 2, "Nu ati ales Anul aferent!"},
        {{"unknown"}, 2, "Raport necunoscut"},
        {{"bordplc", "YEAR=2026", "LESSOR=POP ION"}, 0, "treceti Pretul unitar!"},
    };
    for (const Case& c : cases) {
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOLVAN_HOME", m_dir.path());
        env.insert("XDG_CONFIG_HOME", m_dir.path() + "/cfg");
        cli.setProcessEnvironment(env);
        cli.start(TOLVAN_CLI_PATH, QStringList({"payreport"}) + c.args);
        ASSERT_TRUE(cli.waitForFinished(120000));
        const QString said = QString::fromUtf8(cli.readAllStandardError());
        EXPECT_EQ(cli.exitCode(), c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
    }
}

}  // namespace
}  // namespace tolvan::test
