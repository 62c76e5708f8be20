// Declaration 112: the backwards computation with worked figures, the lessors' lines from
// the register, and the workbook written by tolvan-cli from payments recorded through the
// payments core, read back by xlrd.

#include "payment_report_fixture.h"

#include "admin/core/administration.h"
#include "payments/core/amount_due.h"
#include "payments/core/d112.h"
#include "payments/core/payment_operations.h"
#include "payments/core/report_schedule.h"
#include "payments/core/report_summary.h"
#include "platform/text/numbers.h"
#include "startup/core/helpers.h"
#include "startup/core/settings.h"

#include <QProcess>

#include <algorithm>
#include <map>

namespace tolvan::test {
namespace {

using D112 = PaymentReportTest;

// Column `col` of rows `first`..`last` of a sheet, as xlrd reads them.
QStringList column(const XlrdBook& book, const QString& sheet, char col, int first, int last) {
    QStringList values;
    for (int r = first; r <= last; ++r)
        values << book.value(QString("%1!%2%3").arg(sheet).arg(col).arg(r));
    return values;
}

// A valid personal code: born 1 January 1980, county 40, serial n, its check digit.
QString validCnp(int n) {
    const QString first12 = QString("180010140%1").arg(n, 3, 10, QChar('0'));
    const char* weights = "279146358279";
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += first12[i].digitValue() * (weights[i] - '0');
    const int check = sum % 11 == 10 ? 1 : sum % 11;
    return first12 + QString::number(check);
}

// The field of a LibreOffice CSV row ("A" = 0), empty when absent.
QString field(const Csv& rows, int row, char col) {
    if (row < 1 || row > int(rows.size()))
        return {};
    return rows[row - 1].value(col - 'A');
}

TEST(Declaration112, BackwardsFromNetWithTheEditorsRule) {
    TaxConstants shipped;  // 60, 10, 5.5, 3300: F 0.94, threshold 39600 on the base
    TaxConstants noWage = shipped;
    noWage.salarMin = 0;
    struct Case {
        const char* why;
        double net;
        TaxConstants k;
        Declaration112Figures expected;
    };
    const Case cases[] = {
        {"well below the threshold", 9400, shipped, {10000, 6000, 600, 0}},
        {"below the threshold", 37000, shipped, {39362, 23617, 2362, 0}},
        {"gross above 39600, base below it: no contribution", 37300, shipped,
         {39681, 23809, 2381, 0}},
        {"the editor's 50000 (base 30000)", 47000, shipped, {50000, 30000, 3000, 0}},
        // 59862 is the net of 66000 (base at the threshold, contribution withheld) and of
        // 63683 (none): from the net alone the smaller wins; an amount due tells them apart.
        {"a net two grosses give", 59862, shipped, {63683, 38210, 3821, 0}},
        {"the editor's 70000", 63622, shipped, {70000, 42000, 4200, 2178}},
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
    EXPECT_EQ(MonthPeriod(2024, 2), std::pair(QDate(2024, 2, 1), QDate(2024, 2, 29)));
    EXPECT_EQ(MonthPeriod(2026, 12), std::pair(QDate(2026, 12, 1), QDate(2026, 12, 31)));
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

TEST_F(D112, OneLinePerLessorFromThePaymentsOfThePeriod) {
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
    pay(1, 4, kProducePayment, {2026, 3, 10}, 2026, 900, "GRAU", "KG", 1000, 0.9);  // in lei
    due(1, 5, {2026, 3, 2}, 2026, 9400);  // an amount due is no payment
    pay(1, 6, kPaymentOrder, {2026, 2, 28}, 2026, 111);     // before the period
    pay(1, 7, kPaymentOrder, {2026, 4, 1}, 2026, 222);      // after it
    pay(4, 8, kPaymentOrder, {2026, 3, 5}, 2025, 9400);     // for last year
    pay(5, 9, kPaymentOrder, {2026, 3, 5}, 2026, 500);      // not a lease
    pay(6, 10, kPaymentOrder, {2026, 3, 6}, 2026, 940);     // a name of only blanks
    pay(7, 11, kPaymentOrder, {2026, 3, 6}, 2026, 9400);

    auto d = Declaration112Lines(*db, {{2026, 3, 1}, {2026, 3, 31}}, PaymentReportConstants());
    ASSERT_TRUE(d) << d.error().text().toStdString();
    QStringList shown;
    for (const Declaration112Line& l : d->lines)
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
                         // 20000 + 10000 + 7300 + 900 in produce computed as one: 38200; the
                         // amount due of 9400 is not what the editor makes of a gross of 9400,
                         // so the figures come back from the net.
                         "POP|ION|38200|40638|24383|0|2438",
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
        for (const Declaration112Line& line : l->lines)
            names << line.nume;
        EXPECT_EQ(names, c.names) << c.why;
    }
}

TEST_F(D112, WorkbookFromPaymentsRecordedThroughThePaymentsCore) {
    AdministrationValues admin;
    admin.judet = 8;  // BRAILA
    admin.constantsYear = 2025;  // 2026 has no constants of its own
    ASSERT_TRUE(SaveAdministrationSettings(admin));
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
    cli.start(TOLVAN_CLI_PATH, {"payreport", "d112", "MONTH=03.2026", "YEAR=2026", "--out", path});
    ASSERT_TRUE(cli.waitForFinished(120000));
    const QString said = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), 0) << said.toStdString();
    EXPECT_EQ(QString::fromUtf8(cli.readAllStandardOutput()).trimmed(), path);
    // The closing notice: three of the lessors' codes are no CNPs (...01 is one), and 2026
    // has no constants of its own.
    EXPECT_TRUE(said.contains("Declaratia 112 are 4 arendatori.")) << said.toStdString();
    EXPECT_TRUE(said.contains("De verificat: 4")) << said.toStdString();

    const XlrdBook book = readWithXlrd(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    QStringList rows;
    for (int r = 1; r <= 5; ++r) {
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
                        "CIOBANU|VASILE|" + cnp + "03|BRAILA|37300|39681|23809|0|2381|",
                        "DUMITRU|ELENA|" + cnp + "04|BRAILA|63622|70000|42000|2178|4200|",
                    }));
    EXPECT_EQ(book.value("Sheet1!A6"), "TOTAL");
    EXPECT_FALSE(book.has("Sheet1!A7"));
    EXPECT_EQ(column(book, "De verificat", 'A', 2, 6),
              QStringList({"BARBU ANA MARIA", "CIOBANU VASILE", "DUMITRU ELENA", "Anul 2026", ""}));
    EXPECT_EQ(book.value("De verificat!C2"), "CNP invalid");
    EXPECT_TRUE(book.value("De verificat!C5").startsWith("Plati ale unui an fara constantele lui (CONST2026)"));
}

// What the amount-due editor proposes and withholds, what is paid and what the declaration
// says of it agree to the ban, at and around every threshold of two years whose constants
// differ: the contribution's (the base reaching 12 minimum wages), the halves of the tax's
// rounding, and the band of nets that a gross under the contribution and one over it share.
TEST_F(D112, DeclaresWhatTheEditorWithheldAroundEveryThreshold) {
    TaxConstants k2025, k2026;
    k2025.salarMin = 3700;
    k2025.cassp = 10;
    k2026.salarMin = 4050;
    k2026.cassp = 10;
    ASSERT_TRUE(SaveYearConstants(2025, k2025, false));
    ASSERT_TRUE(SaveYearConstants(2026, k2026, false));
    WriteSetting("CONST", "SALARMIN", "3300");  // what an older program reads; not used here

    struct Case {
        int year;
        double gross;
    };
    // 2025: contribution from a gross of 74000 (base 44400); 2026: from 81000 (base 48600).
    // 69277 (2025) and 76188 (2026) net what 74000 and 81000 net, without contribution.
    const Case cases[] = {
        {2025, 1},     {2025, 8},     {2025, 9},     {2025, 75},    {2025, 74.99},
        {2025, 50000}, {2025, 69277}, {2025, 73999}, {2025, 73999.99}, {2025, 74000},
        {2025, 74001}, {2025, 80999}, {2025, 81000}, {2026, 8},     {2026, 9},
        {2026, 73999}, {2026, 74000}, {2026, 76188}, {2026, 80999}, {2026, 80999.99},
        {2026, 81000}, {2026, 81001}, {2026, 123457},
    };
    const QDate start(2020, 1, 1), end(2035, 1, 1);
    struct Withheld {
        TaxResult t;
        double gross;
    };
    std::map<QString, Withheld> byCode;
    qint64 id = 0;
    for (const Case& c : cases) {
        ++id;
        // A LEI lease of 1 ha at the gross: the editor proposes exactly that gross.
        Contract contract = lease(id, QString("ARENDATOR %1").arg(id), id, start, end, 1, c.gross);
        contract.cnp1 = validCnp(int(id));
        putContract(contract);
        AmountDueForm form = NewAmountDueForm(contract, {c.year, 2, 1});
        // The editor proposes whole lei; a gross with bani is typed.
        if (c.gross == std::round(c.gross))
            ASSERT_EQ(form.gross, text::formatFixed(c.gross, 2)) << c.gross;
        else
            form.gross = text::formatShortest(c.gross, 2);
        const TaxConstants k = LoadTaxConstants(c.year);
        const AmountDueValidation v = ValidateAmountDue(form, contract, k);
        ASSERT_TRUE(v.check.accepted()) << c.gross;
        ASSERT_TRUE(AddAmountDue(*db, v.row, v.netText).done());
        // The lessor is paid what the editor left him: half in cash in March, the rest by
        // transfer in April, so one month's declaration holds a share and two months the whole.
        const qint64 net = toBani(v.net);
        const qint64 march = net / 2;
        // (Ids counted down, below those the amounts due take above the largest.)
        pay(id, 900000 - 2 * id, kPaymentOrder, {c.year, 3, 10}, c.year, double(march) / 100);
        pay(id, 899999 - 2 * id, kBankTransfer, {c.year, 4, 10}, c.year, double(net - march) / 100);
        byCode[contract.cnp1] = {ComputeTaxes(c.gross, k), c.gross};
        EXPECT_EQ(v.net, byCode[contract.cnp1].t.net);
    }
    for (int year : {2025, 2026}) {
        auto d = Declaration112Lines(*db, {{year, 3, 1}, {year, 4, 30}}, PaymentReportConstants());
        ASSERT_TRUE(d) << d.error().text().toStdString();
        int lines = 0;
        for (const Declaration112Line& l : d->lines) {
            const Withheld& w = byCode.at(l.cnp);
            SCOPED_TRACE(QString("%1: gross %2").arg(year).arg(w.gross).toStdString());
            ++lines;
            EXPECT_EQ(l.net, w.t.net);
            EXPECT_EQ(l.figures.gross, RoundWhole(w.gross));
            EXPECT_EQ(l.figures.base, RoundWhole(w.t.base));
            EXPECT_EQ(l.figures.tax, w.t.tax);
            EXPECT_EQ(l.figures.contribution, w.t.cass);
        }
        EXPECT_EQ(lines, std::count_if(std::begin(cases), std::end(cases),
                                       [&](const Case& c) { return c.year == year; }));
        EXPECT_TRUE(d->checks.isEmpty()) << d->checks.first().reason.toStdString();
    }
    // One month declares the share paid in it: half of what was withheld, within a leu.
    auto march = Declaration112Lines(*db, {{2025, 3, 1}, {2025, 3, 31}}, PaymentReportConstants());
    ASSERT_TRUE(march);
    for (const Declaration112Line& l : march->lines) {
        const Withheld& w = byCode.at(l.cnp);
        if (w.gross < 70000)
            continue;
        EXPECT_NEAR(l.figures.contribution, w.t.cass / 2, 1) << w.gross;
        EXPECT_NEAR(l.figures.tax, w.t.tax / 2, 1) << w.gross;
        EXPECT_NEAR(l.figures.gross, w.gross / 2, 1) << w.gross;
    }
}

// A register that never stored a constant: a gross of 50000 withholds 3000 tax and no
// contribution, and the declaration says so; a folder with CONST only reads it for every
// year, as before the yearly sections.
TEST_F(D112, WithOnlyConstEveryYearComputesAsBefore) {
    const QDate start(2020, 1, 1), end(2035, 1, 1);
    Contract c = lease(1, "POP ION", 1, start, end, 1, 50000);
    c.cnp1 = validCnp(1);
    putContract(c);
    for (int year : {2024, 2025, 2026}) {
        const AmountDueValidation v =
            ValidateAmountDue(NewAmountDueForm(c, {year, 2, 1}), c, LoadTaxConstants(year));
        EXPECT_EQ(v.net, 47000) << year;
        ASSERT_TRUE(AddAmountDue(*db, v.row, v.netText).done());
        pay(1, 52030 - year, kPaymentOrder, {year, 3, 1}, year, v.net);
        auto d = Declaration112Lines(*db, {{year, 3, 1}, {year, 3, 31}}, PaymentReportConstants());
        ASSERT_TRUE(d);
        ASSERT_EQ(d->lines.size(), 1);
        const Declaration112Figures f = d->lines.first().figures;
        EXPECT_EQ(f.gross, 50000) << year;
        EXPECT_EQ(f.contribution, 0) << year;
        EXPECT_EQ(f.tax, 3000) << year;
    }

    // CONST as an older program stores it: every year reads those values.
    WriteSetting("CONST", "BAZAC", "70");
    WriteSetting("CONST", "IMPOZIT", "16");
    WriteSetting("CONST", "CASSP", "10");
    WriteSetting("CONST", "SALARMIN", "2000");
    WriteSetting("CONST", "PRETGRAU", "0.8");
    TaxConstants before{70, 16, 10, 2000, 0.8};
    Contract wheat = lease(2, "ANTON ANA", 2, start, end, 2, 1000, "KG/HA");
    wheat.cnp1 = validCnp(2);
    putContract(wheat);
    for (int year : {2019, 2024, 2026, 2027}) {
        SCOPED_TRACE(year);
        const TaxConstants k = LoadTaxConstants(year);
        for (const QString& key : taxConstantKeys())
            EXPECT_EQ(k.value(key), before.value(key)) << key.toStdString();
        const AmountDueForm form = NewAmountDueForm(wheat, {year, 2, 1});
        EXPECT_EQ(form.price, "0.80");
        EXPECT_EQ(form.gross, "1600.00");
        const TaxResult t = ComputeTaxes(40000, k);
        EXPECT_EQ(t.tax, 4480);    // 16 % of 28000
        EXPECT_EQ(t.cass, 2400);   // 10 % of 24000, the base reaching 12 x 2000
        EXPECT_EQ(BackwardsFromNet(t.net, k).gross, 40000);
    }
    // Their payments: the same figures for any year.
    pay(1, 500, kPaymentOrder, {2027, 3, 1}, 2019, 33120);
    auto d = Declaration112Lines(*db, {{2027, 3, 1}, {2027, 3, 31}}, PaymentReportConstants());
    ASSERT_TRUE(d);
    ASSERT_EQ(d->lines.size(), 1);
    EXPECT_EQ(d->lines.first().figures.gross, 40000);
    EXPECT_EQ(d->lines.first().figures.contribution, 2400);
    EXPECT_EQ(d->lines.first().figures.tax, 4480);
}

// Rent paid in wheat counts at its value in lei; a parish with a fiscal code has nothing
// withheld and no line; what the accountant must look at goes on "De verificat", its count
// into the closing message; the totals row adds the lines up.
TEST_F(D112, ProduceParishesAndWhatToCheck) {
    TaxConstants k2026;
    ASSERT_TRUE(SaveYearConstants(2026, k2026, false));  // 2025 keeps none of its own
    const QDate start(2020, 1, 1), end(2035, 1, 1);
    auto contract = [&](qint64 id, const QString& name, const QString& code) {
        Contract c = lease(id, name, id, start, end, 1, 10000);
        c.cnp1 = code;
        putContract(c);
        return c;
    };
    const Contract wheat = contract(1, "ALBU ION", validCnp(1));
    const Contract parish = contract(2, "PAROHIA SF NICOLAE", "RO 18547290");
    contract(3, "PAROHIA SF ILIE", "18547291");  // a fiscal code with a wrong check digit
    contract(4, "BARBU ANA", "");
    contract(5, "COSTIN DAN", validCnp(5));
    contract(6, "COSTIN  DANIEL", validCnp(5));  // the same code under another name
    contract(7, "DOBRE IOAN", validCnp(7));
    contract(8, "DOBRE IOAN", validCnp(8));      // the same name with another code

    // The parish: the editor proposes no tax and no contribution, and says why.
    const AmountDueValidation church =
        ValidateAmountDue(NewAmountDueForm(parish, {2026, 2, 1}), parish, LoadTaxConstants(2026));
    EXPECT_EQ(church.net, 10000);
    EXPECT_EQ(ComputeTaxes(10000, k2026, lessorIsLegalEntity(parish)).tax, 0);
    EXPECT_EQ(taxLineLabel(k2026, true), "Impozit: nu se retine (persoana juridica)");
    EXPECT_EQ(taxLineLabel(k2026, false), "Impozit = 10 %");
    ASSERT_TRUE(AddAmountDue(*db, church.row, church.netText).done());
    pay(2, 20, kPaymentOrder, {2026, 3, 2}, 2026, 10000);

    // ALBU ION: 10000 gross, 9400 net, paid 4700 in cash and 5000 kg of wheat at 0.94.
    const AmountDueValidation albu =
        ValidateAmountDue(NewAmountDueForm(wheat, {2026, 2, 1}), wheat, LoadTaxConstants(2026));
    ASSERT_TRUE(AddAmountDue(*db, albu.row, albu.netText).done());
    pay(1, 10, kPaymentOrder, {2026, 3, 1}, 2026, 4700);
    pay(1, 11, kProducePayment, {2026, 3, 5}, 2026, 4700, "GRAU", "KG", 5000, 0.94);
    pay(3, 30, kPaymentOrder, {2026, 3, 3}, 2026, 940);
    pay(4, 40, kPaymentOrder, {2026, 3, 4}, 2026, 940);
    pay(5, 50, kPaymentOrder, {2026, 3, 5}, 2026, 940);
    pay(6, 60, kPaymentOrder, {2026, 3, 6}, 2026, 940);
    pay(7, 70, kPaymentOrder, {2026, 3, 7}, 2026, 940);
    pay(8, 80, kPaymentOrder, {2026, 3, 8}, 2025, 940);  // last year's, without its constants

    const QString path = out("d112.xls");
    const DocumentResult r =
        Declaration112Report(*db, {{2026, 3, 1}, {2026, 3, 31}}, PaymentReportConstants(), path);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_FALSE(user->messages.isEmpty());
    EXPECT_EQ(user->lastMessage().text,
              "Declaratia 112 are 7 arendatori.\rDe verificat: 7 (foaia \"De verificat\").");

    const XlrdBook book = readWithXlrd(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(column(book, "Sheet1", 'A', 2, 9),
              QStringList({"ALBU", "BARBU", "COSTIN", "COSTIN", "DOBRE", "DOBRE", "PAROHIA", "TOTAL"}));
    EXPECT_EQ(column(book, "Sheet1", 'B', 8, 8), QStringList({"SF ILIE"}));
    // The wheat at its value in lei: the whole 9400 and what was withheld from 10000.
    EXPECT_EQ(column(book, "Sheet1", 'E', 2, 2), QStringList({"9400"}));
    EXPECT_EQ(column(book, "Sheet1", 'F', 2, 2), QStringList({"10000"}));
    EXPECT_EQ(column(book, "Sheet1", 'I', 2, 2), QStringList({"600"}));

    QStringList checks;
    for (int row = 2; row <= 9; ++row)
        checks << QString("%1|%2|%3").arg(book.value(QString("De verificat!A%1").arg(row)),
                                          book.value(QString("De verificat!B%1").arg(row)),
                                          book.value(QString("De verificat!C%1").arg(row)));
    EXPECT_EQ(checks, QStringList({
                          "BARBU ANA||CNP lipsa",
                          "COSTIN DAN|" + validCnp(5) + "|Acelasi CNP si la: COSTIN DANIEL",
                          "COSTIN DANIEL|" + validCnp(5) + "|Acelasi CNP si la: COSTIN DAN",
                          "DOBRE IOAN|" + validCnp(7) + "|Acelasi nume cu alt CNP: " + validCnp(8),
                          "DOBRE IOAN|" + validCnp(8) + "|Acelasi nume cu alt CNP: " + validCnp(7),
                          "PAROHIA SF ILIE|18547291|CNP invalid",
                          "Anul 2025||Plati ale unui an fara constantele lui (CONST2025): BAZAC, "
                          "IMPOZIT, CASSP, SALARMIN luate din CONST sau implicite",
                          "||",
                      }));

    if (!haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    const auto csv = libreOfficeCsv({path}, out("csv"));
    const Csv& sheet = csv.at(path).at("Sheet1");
    // 9400 + 6 x 940 net; 10000 + 6 x 1000 gross; 600 + 6 x 60 tax.
    EXPECT_EQ(field(sheet, 9, 'E'), "15040");
    EXPECT_EQ(field(sheet, 9, 'F'), "16000");
    EXPECT_EQ(field(sheet, 9, 'H'), "0");
    EXPECT_EQ(field(sheet, 9, 'I'), "960");
}

// The lease schedule of a year takes that year's constants and wheat price; it, the summary
// and the list of payments mark the lessors with a fiscal code.
TEST_F(D112, LeaseScheduleOfAYearWithItsConstants) {
    TaxConstants k2025;
    k2025.salarMin = 3700;
    k2025.pretGrau = 0.85;
    ASSERT_TRUE(SaveYearConstants(2025, k2025, false));
    Contract parish = lease(1, "PAROHIA SF NICOLAE", 1, {2020, 1, 1}, {2035, 1, 1}, 2, 1000, "KG/HA");
    parish.cnp1 = "RO 18547290";
    putContract(parish);
    PaymentSelection s{2025, kAnyEntry, kAnyEntry, 1, 999999};
    auto rows = LeaseScheduleRows(*db, s, PaymentReportConstants());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->value(0, 7).toString(), "PAROHIA SF NICOLAE (P.J.)");
    EXPECT_EQ(rows->value(0, 15).toDouble(), 0.85);
    const DocumentResult r = LeaseScheduleReport(*db, s, PaymentReportConstants(), out("bordplc.xls"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(user->lastMessage().text.contains("La persoanele juridice (P.J.) nu se retin"));
    const XlrdBook book = readWithXlrd(r.path);
    EXPECT_EQ(book.value("Bord_Plati!S3"), "44400");  // 12 x 3700

    Contract person = lease(2, "POP ION", 2, {2020, 1, 1}, {2035, 1, 1});
    person.cnp1 = validCnp(2);
    putContract(person);
    pay(1, 1, kPaymentOrder, {2025, 3, 1}, 2025, 1700);
    pay(2, 2, kPaymentOrder, {2025, 3, 2}, 2025, 940);
    const DocumentResult summary =
        PaymentSummaryReport(*db, s, {2025, 12, 31}, out("cenplati.xls"));
    ASSERT_TRUE(summary.ok()) << summary.error.toStdString();
    const DocumentResult list = PaymentListReport(*db, {2025, 1, 1}, {2025, 12, 31}, out("lista.xls"));
    ASSERT_TRUE(list.ok()) << list.error.toStdString();
    const XlrdBook cen = readWithXlrd(summary.path);
    const XlrdBook listed = readWithXlrd(list.path);
    for (const XlrdBook* b : {&cen, &listed})
        EXPECT_EQ(column(*b, "Numerar", 'B', 7, 8),
                  QStringList({"PAROHIA SF NICOLAE (P.J.)", "POP ION"}));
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
