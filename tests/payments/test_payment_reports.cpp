// The four payment reports on a register of their own: the rows they select, the workbooks
// read back by xlrd (an independent reader) and recalculated by LibreOffice.

#include "payment_report_fixture.h"

#include "contracts/core/register.h"
#include "payments/core/d112.h"
#include "payments/core/report_schedule.h"
#include "payments/core/report_summary.h"

#include <QFile>
#include <QFileInfo>

namespace tolvan::test {
namespace {

// An expiry far beyond every year tested keeps the lease in force unless a case says otherwise.
const QDate kFar(2035, 12, 31);

// The shipped constants for every year, the wheat price 0.9.
PaymentReportConstants shippedConstants() {
    // ofYear answers for any year asked with pretGrau 0.9, the price that turns KG/HA contracts
    // into lei.
    PaymentReportConstants k;
    k.ofYear = [](int year) {
        YearConstants y;
        y.year = year;
        y.values.pretGrau = 0.9;
        return y;
    };
    k.county = "BRAILA";
    return k;
}

// Column `col` of rows `first`..`last` of a sheet, as xlrd reads them.
QStringList column(const XlrdBook& book, const QString& sheet, const QString& col, int first,
                   int last) {
    // Reads the cells "sheet!colN" for N from first to last; for example, column(book, "Plati",
    // "F", 7, 8) reads Plati!F7 and Plati!F8. Cells absent from the book come back as empty
    // strings, as the expected lists with "" show.
    QStringList values;
    for (int r = first; r <= last; ++r)
        values << book.value(QString("%1!%2%3").arg(sheet, col).arg(r));
    return values;
}

// The field of a LibreOffice CSV row ("A" = 0), empty when absent.
QString field(const Csv& rows, int row, char col) {
    // Rows count from 1 and columns are letters, so field(sheet, 11, 'I') is rows[10].value(8). A
    // row out of range, like a column out of range, yields an empty string.
    if (row < 1 || row > int(rows.size()))
        return {};
    return rows[row - 1].value(col - 'A');
}

using PaymentReports = PaymentReportTest;

// For 2026, a lease is listed when it is signed on or before 1 June and expires after 1 January.
// An expiry on 1 January itself is excluded and 2 January is included. Leases with no expiry and
// contracts of another type are excluded.
TEST_F(PaymentReports, LeaseScheduleTakesLeasesInForceByFirstJuneAndFirstJanuary) {
    struct Case {
        const char* why;
        QDate datacon;
        QDate expira;
        const char* tipcon;
        bool listed;
    };
    const Case cases[] = {
        {"signed on 1 June", {2026, 6, 1}, kFar, "ARENDA", true},
        {"signed on 2 June", {2026, 6, 2}, kFar, "ARENDA", false},
        {"expires on 1 January", {2020, 1, 1}, {2026, 1, 1}, "ARENDA", false},
        {"expires on 2 January", {2020, 1, 1}, {2026, 1, 2}, "ARENDA", true},
        {"not a lease", {2020, 1, 1}, kFar, "COMODAT", false},
        {"no expiry date", {2020, 1, 1}, {}, "ARENDA", false},
    };
    QStringList expected;
    // Case i becomes contract i+1 with number 100+i, so the listed numbers name the cases. Only
    // 100 and 103 are expected.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        Contract c = lease(i + 1, QString("ARENDATOR %1").arg(i + 1), 100 + i, cases[i].datacon,
                           cases[i].expira);
        c.tipcon = cases[i].tipcon;
        putContract(c);
        if (cases[i].listed)
            expected << QString::number(100 + i);
    }
    PaymentSelection s;
    s.year = 2026;
    auto rows = LeaseScheduleRows(*db, s, shippedConstants());
    ASSERT_TRUE(rows) << rows.error().text().toStdString();
    QStringList numbers;
    // Column 1 of the rows holds the contract number.
    for (int r = 0; r < rows->rowCount(); ++r)
        numbers << rows->value(r, 1).toString();
    EXPECT_EQ(numbers, expected);
}

TEST_F(PaymentReports, LeaseScheduleSelectionNarrowsByNamesAndNumbers) {
    putContract(lease(1, "POP ION", 5, {2020, 1, 1}, kFar));
    putContract(lease(2, "POP ION", 50, {2020, 1, 1}, kFar));
    Contract other = lease(3, "ANTON VASILE", 500, {2020, 1, 1}, kFar);
    other.nume2 = "SC CAMPIA SA";
    putContract(other);

    struct Case {
        const char* why;
        const char* lessor;
        const char* lessee;
        qint64 from;
        qint64 to;
        QStringList numbers;
    };
    // "* indiferent *" drops that name filter. A bound of 0 is no bound: 0..49 keeps only number
    // 5, and 0..0 keeps all three. The range 6..500 includes both ends, keeping 50 and 500.
    const Case cases[] = {
        {"the dialog's defaults", "* indiferent *", "* indiferent *", 1, 999999, {"5", "50", "500"}},
        {"a lessor", "POP ION", "* indiferent *", 1, 999999, {"5", "50"}},
        {"a lessee", "* indiferent *", "SC CAMPIA SA", 1, 999999, {"500"}},
        {"both bounds", "* indiferent *", "* indiferent *", 6, 500, {"50", "500"}},
        {"a bound of 0 adds nothing", "* indiferent *", "* indiferent *", 0, 49, {"5"}},
        {"both bounds 0", "* indiferent *", "* indiferent *", 0, 0, {"5", "50", "500"}},
    };
    for (const Case& c : cases) {
        // The aggregate order is year, lessor, lessee, lower number, upper number.
        PaymentSelection s{2026, c.lessor, c.lessee, c.from, c.to};
        auto rows = LeaseScheduleRows(*db, s, shippedConstants());
        ASSERT_TRUE(rows);
        QStringList numbers;
        for (int r = 0; r < rows->rowCount(); ++r)
            numbers << rows->value(r, 1).toString();
        EXPECT_EQ(numbers, c.numbers) << c.why;
    }
    // A lower bound above the upper one is refused with a message. Equal bounds return an empty
    // string, meaning accepted.
    EXPECT_EQ(checkNumberRange(7, 6), "Numerele de contract sunt incorecte!");
    EXPECT_EQ(checkNumberRange(7, 7), "");
}

TEST_F(PaymentReports, LeaseScheduleValuesPerUnitAndTheSheetsTaxes) {
    // lease() here also takes area, value per unit and unit. This contract is 2 ha at 1000 KG/HA,
    // so VALOARE is 2000 kg priced at pretGrau 0.9.
    Contract grain = lease(1, "POP ION", 10, {2025, 3, 1}, kFar, 2, 1000, "KG/HA");
    grain.adresa1 = "STR. MARE 1";
    grain.loc1 = "VADENI";
    grain.jud1 = "BRAILA";
    grain.ciseria = "XB";
    grain.cinr = "123456";
    putContract(grain);
    Contract euro = lease(2, "ANTON VASILE", 11, {2025, 3, 1}, kFar, 3, 150, "EURO");
    euro.adresa1 = "STR. MICA 2";
    putContract(euro);
    putContract(lease(3, "DINU ANA", 12, {2025, 3, 1}, kFar, 2.5, 800, "LEI"));
    putContract(lease(4, "ENE MARIA", 13, {2025, 3, 1}, kFar, 4, 1234.56, "PRET FIX"));

    PaymentSelection s;
    s.year = 2026;
    auto rows = LeaseScheduleRows(*db, s, shippedConstants());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rowCount(), 4);
    // Ordered by unit: EURO, KG/HA, LEI, PRET FIX.
    struct Expect {
        const char* unit;
        double valoare;
        double pretu;
        const char* address;
        const char* card;
    };
    // VALOARE is area × value for KG/HA and LEI (2 × 1000 and 2.5 × 800). For EURO and PRET FIX it
    // is the value itself. PRETU is 0.9 only for KG/HA and 1 otherwise. The address and the
    // identity card are joined only from fields that were set.
    const Expect expected[] = {
        {"EURO", 150, 1, "STR. MICA 2", ""},
        {"KG/HA", 2000, 0.9, "STR. MARE 1 loc.VADENI jud.BRAILA", "XB 123456"},
        {"LEI", 2000, 1, "", ""},
        {"PRET FIX", 1234.56, 1, "", ""},
    };
    // Finds a column by name. An unknown name returns −1, and reading that column does not yield
    // the expected values.
    auto col = [&](const char* name) {
        for (int c = 0; c < rows->columnCount(); ++c)
            if (rows->columnName(c) == name)
                return c;
        return -1;
    };
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(rows->value(r, col("UM")).toString(), expected[r].unit);
        EXPECT_DOUBLE_EQ(rows->value(r, col("VALOARE")).toDouble(), expected[r].valoare) << r;
        EXPECT_DOUBLE_EQ(rows->value(r, col("PRETU")).toDouble(), expected[r].pretu) << r;
        EXPECT_EQ(rows->value(r, col("ADRESA1")).toString(), expected[r].address) << r;
        EXPECT_EQ(rows->value(r, col("CI")).toString(), expected[r].card) << r;
    }

    const QString path = out("bordplc.xls");
    // Writing the schedule shows one information message reminding the user to enter unit prices
    // for non-lei contracts. The file is not opened.
    const DocumentResult r = LeaseScheduleReport(*db, s, shippedConstants(), path);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->lastMessage().title, "Borderou Plati");
    EXPECT_EQ(user->lastMessage().text, "\rLa Contractele care nu sunt in lei, treceti Pretul unitar!");
    EXPECT_EQ(user->lastMessage().kind, KindInformation);
    EXPECT_TRUE(user->openedDocuments.isEmpty());

    const XlrdBook book = readWithXlrd(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(book.value("Bord_Plati!A1"), "Arendas : toti arendasii");
    EXPECT_EQ(book.value("Bord_Plati!I5"), "ANUL 2026");
    EXPECT_EQ(column(book, "Bord_Plati", "S", 1, 4), QStringList({"60", "10", "39600", "5.5"}));
    // Lines sit in rows 10–13, numbered 1–4 in the unit order of the rows above, with TOTAL in row
    // 14.
    EXPECT_EQ(column(book, "Bord_Plati", "A", 10, 13), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(column(book, "Bord_Plati", "B", 10, 13),
              QStringList({"ANTON VASILE", "POP ION", "DINU ANA", "ENE MARIA"}));
    EXPECT_EQ(book.value("Bord_Plati!H14"), "TOTAL");
    EXPECT_TRUE(leftMarkers(book).isEmpty()) << leftMarkers(book).join(", ").toStdString();

    if (!haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    const auto csv = libreOfficeCsv({path}, out("csv"));
    const Csv& sheet = csv.at(path).at("Bord_Plati");
    // KG/HA: 2 ha x 1000 kg/ha at 0.9 lei/kg is a gross of 1800 lei: base 1080, tax 108, no
    // contribution, net 1692 lei or 1880 kg.
    EXPECT_EQ(field(sheet, 11, 'I'), "1080");
    EXPECT_EQ(field(sheet, 11, 'J'), "108");
    EXPECT_EQ(field(sheet, 11, 'K'), "0");
    EXPECT_EQ(field(sheet, 11, 'M'), "1692");
    EXPECT_EQ(field(sheet, 11, 'L'), "1880");
    // LEI: 2.5 ha x 800 = 2000 gross, net 1880; PRET FIX 1234.56 gross, net 1161.
    EXPECT_EQ(field(sheet, 12, 'M'), "1880");
    // The kilogram column shows "-" for a lei contract.
    EXPECT_EQ(field(sheet, 12, 'L'), "-");
    EXPECT_EQ(field(sheet, 13, 'M'), "1161");
    // Row 10, the EURO line, nets 141, so the recalculated total in row 14 is 141 + 1692 + 1880 +
    // 1161 = 4874.
    EXPECT_EQ(field(sheet, 14, 'M'), QString::number(141 + 1692 + 1880 + 1161));
}

TEST_F(PaymentReports, LeaseScheduleWithoutItsTemplateEndsWithTheFillersError) {
    putContract(lease(1, "POP ION", 10, {2025, 3, 1}, kFar));
    // Without BordPLC.xls the report fails with the filler's error naming the template. It shows
    // no message and leaves no output file.
    ASSERT_TRUE(QFile::remove(dataFolder() + "/BordPLC.xls"));
    PaymentSelection s;
    s.year = 2026;
    const DocumentResult r = LeaseScheduleReport(*db, s, shippedConstants(), out("bordplc.xls"));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("BordPLC.xls")) << r.error.toStdString();
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(out("bordplc.xls")));
}

TEST_F(PaymentReports, ProduceScheduleHasOneBlockPerProductAndTheUnpaidContracts) {
    const QDate signedAt(2024, 1, 10);
    putContract(lease(1, "ANTON ION", 1, signedAt, kFar));
    putContract(lease(2, "BADEA ANA", 2, signedAt, kFar));
    putContract(lease(3, "COSMA DAN", 3, signedAt, kFar));
    putContract(lease(4, "DINU PAUL", 4, signedAt, kFar));
    putContract(lease(5, "ENE MARIA", 5, signedAt, kFar));
    Contract loan = lease(6, "FILIP RADU", 6, signedAt, kFar);
    loan.tipcon = "COMODAT";
    putContract(loan);
    // Two payments of one product make one line; the year decides, not the date.
    pay(1, 1, kProducePayment, {2026, 9, 1}, 2026, 900, "GRAU", "KG", 1000, 0.9);
    pay(1, 2, kProducePayment, {2027, 1, 5}, 2026, 450, "GRAU", "KG", 500, 0.9);
    pay(3, 3, kProducePayment, {2026, 9, 2}, 2026, 90, "GRAU", "KG", 100, 0.9);
    pay(2, 4, kProducePayment, {2026, 10, 1}, 2026, 1600, "PORUMB", "KG", 2000, 0.8);
    pay(4, 5, kPaymentOrder, {2026, 10, 1}, 2026, 5000);          // money only: neither sheet
    pay(5, 6, kProducePayment, {2025, 10, 1}, 2025, 700, "GRAU", "KG", 700, 1);  // other year
    // ENE MARIA only has a due amount and FILIP RADU's contract is a loan. Both end on the unpaid
    // sheet, while DINU PAUL was paid in money and appears nowhere.
    due(5, 7, {2026, 1, 5}, 2026, 9400);                           // due, not paid

    const QString path = out("bordplati.xls");
    // kAnyEntry puts no lessee filter on the schedule. One progress step is reported while it is
    // built.
    const DocumentResult r = ProduceScheduleReport(*db, 2026, kAnyEntry, path);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(user->progressDescriptions, QStringList({"Creez borderoul..."}));
    const XlrdBook book = readWithXlrd(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_TRUE(leftMarkers(book).isEmpty()) << leftMarkers(book).join(", ").toStdString();
    EXPECT_EQ(book.value("Plati!A2"), "pentru anul aferent 2026 - toti arendasii");
    // GRAU: rows 7-8 and the total in 9; PORUMB's block moved down by one row: 11-16.
    EXPECT_EQ(book.value("Plati!E4"), "GRAU");
    EXPECT_EQ(column(book, "Plati", "A", 7, 8), QStringList({"1", "2"}));
    EXPECT_EQ(column(book, "Plati", "F", 7, 8), QStringList({"ANTON ION", "COSMA DAN"}));
    EXPECT_EQ(column(book, "Plati", "G", 7, 8), QStringList({"1500", "100"}));
    EXPECT_EQ(column(book, "Plati", "H", 7, 8), QStringList({"1350", "90"}));
    EXPECT_EQ(book.value("Plati!A11"), "PRODUSUL:");
    EXPECT_EQ(book.value("Plati!E11"), "PORUMB");
    // The TOTAL row of the PORUMB block carries no line number, hence the empty A15.
    EXPECT_EQ(column(book, "Plati", "A", 14, 15), QStringList({"1", ""}));
    EXPECT_EQ(book.value("Plati!F14"), "BADEA ANA");
    EXPECT_EQ(book.value("Plati!F15"), "TOTAL");
    // Sheet 2: the contracts in force with nothing paid for the year, of any type.
    EXPECT_EQ(column(book, "Contracte neplatite", "F", 7, 9),
              QStringList({"ENE MARIA", "FILIP RADU", ""}));
    EXPECT_EQ(column(book, "Contracte neplatite", "A", 7, 8), QStringList({"1", "2"}));
    for (const auto& [cell, value] : book.cells)
        EXPECT_NE(value, "DINU PAUL") << cell.toStdString();

    if (!haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    const auto csv = libreOfficeCsv({path}, out("csv"));
    const Csv& sheet = csv.at(path).at("Plati");
    EXPECT_EQ(field(sheet, 9, 'G'), "1600");
    EXPECT_EQ(field(sheet, 9, 'H'), "1440");
    EXPECT_EQ(field(sheet, 15, 'G'), "2000");
    EXPECT_EQ(field(sheet, 15, 'H'), "1600");
}

// With only a bank transfer, no product block is filled. E4 shows "-" and the TOTAL row moves up
// to row 7. The single contract was paid, so the unpaid sheet has no line at row 7. A2 names the
// lessee given.
TEST_F(PaymentReports, ProduceScheduleWithoutProduceShowsADashAndNoMarkers) {
    putContract(lease(1, "ANTON ION", 1, {2024, 1, 10}, kFar));
    pay(1, 1, kBankTransfer, {2026, 9, 1}, 2026, 900);
    const QString path = out("bordplati.xls");
    const DocumentResult r = ProduceScheduleReport(*db, 2026, "SC AGRO SRL", path);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const XlrdBook book = readWithXlrd(path);
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.value("Plati!E4"), "-");
    EXPECT_EQ(book.value("Plati!A2"), "pentru anul aferent 2026 - SC AGRO SRL");
    EXPECT_EQ(book.value("Plati!F7"), "TOTAL");
    EXPECT_FALSE(book.has("Contracte neplatite!A7"));
    EXPECT_TRUE(leftMarkers(book).isEmpty()) << leftMarkers(book).join(", ").toStdString();
}

// The summary counts only year 2026, so the 777 for 2025 is ignored. ANTON is due 9400 and paid
// 5000 + 4400. BADEA is paid 900 + 90 = 990 in produce. COSMA's loan is paid 300 and is still
// listed.
TEST_F(PaymentReports, SummaryAddsDueAndPaidPerContractOnFourSheets) {
    putContract(lease(1, "ANTON ION", 10, {2024, 1, 10}, kFar));
    putContract(lease(2, "BADEA ANA", 20, {2024, 1, 10}, kFar));
    Contract loan = lease(3, "COSMA DAN", 30, {2024, 1, 10}, kFar);
    loan.tipcon = "COMODAT";
    putContract(loan);
    due(1, 1, {2026, 1, 5}, 2026, 9400);
    pay(1, 2, kPaymentOrder, {2026, 3, 1}, 2026, 5000);
    pay(1, 3, kBankTransfer, {2026, 4, 1}, 2026, 4400);
    pay(2, 4, kProducePayment, {2026, 9, 1}, 2026, 900, "GRAU", "KG", 1000, 0.9);
    pay(2, 5, kProducePayment, {2026, 9, 9}, 2026, 90, "GRAU", "KG", 100, 0.9);
    pay(3, 6, kPaymentOrder, {2026, 3, 1}, 2026, 300);
    pay(1, 7, kPaymentOrder, {2026, 3, 1}, 2025, 777);  // another year

    struct Case {
        const char* why;
        qint64 from;
        qint64 to;
        QStringList lessors;
    };
    // When the upper number is 0, the lower bound of 15 is dropped as well, unlike the 15..25
    // case.
    const Case cases[] = {
        {"every contract, of every type", 1, 999999, {"ANTON ION", "BADEA ANA", "COSMA DAN"}},
        {"numbers 15 to 25", 15, 25, {"BADEA ANA"}},
        {"an upper number of 0 ignores both bounds", 15, 0, {"ANTON ION", "BADEA ANA", "COSMA DAN"}},
    };
    for (const Case& c : cases) {
        PaymentSelection s{2026, kAnyEntry, kAnyEntry, c.from, c.to};
        const auto [sql, params] = PaymentSummaryQuery(0, s);
        auto rows = db->query(sql, params);
        ASSERT_TRUE(rows) << rows.error().text().toStdString();
        QStringList lessors;
        for (int r = 0; r < rows->rowCount(); ++r)
            lessors << rows->value(r, "NUME1").toString();
        EXPECT_EQ(lessors, c.lessors) << c.why;
    }

    const QString path = out("cenplati.xls");
    const DocumentResult r =
        PaymentSummaryReport(*db, {2026, kAnyEntry, kAnyEntry, 1, 999999}, {2026, 12, 16}, path);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const XlrdBook book = readWithXlrd(path);
    ASSERT_TRUE(book.ok);
    EXPECT_TRUE(leftMarkers(book).isEmpty()) << leftMarkers(book).join(", ").toStdString();
    EXPECT_EQ(book.value("Situatie_Plati!A3"), "pe anul 2026, la data de 16.12.2026");
    EXPECT_EQ(book.value("Produse!A3"), "pe anul 2026, la data de 16.12.2026");
    // Due and paid; a zero is written as 0.
    EXPECT_EQ(column(book, "Situatie_Plati", "H", 7, 9), QStringList({"9400", "0", "0"}));
    // Row 10 recalculates to the paid total 9400 + 990 + 300 = 10690 and the due total of 9400.
    // Column J is due minus paid, so 0 for ANTON and −990 for BADEA.
    EXPECT_EQ(column(book, "Situatie_Plati", "I", 7, 9), QStringList({"9400", "990", "300"}));
    EXPECT_EQ(column(book, "Numerar", "B", 7, 8), QStringList({"ANTON ION", "COSMA DAN"}));
    // Payment orders go to Numerar and transfers to Virament. BADEA has neither, so it appears on
    // neither sheet. On Virament, COSMA's line has an empty G and TOTAL follows in row 8.
    EXPECT_EQ(column(book, "Numerar", "G", 7, 8), QStringList({"5000", "300"}));
    EXPECT_EQ(column(book, "Virament", "G", 7, 8), QStringList({"4400", ""}));
    EXPECT_EQ(book.value("Virament!B8"), "TOTAL");
    EXPECT_EQ(column(book, "Produse", "G", 7, 7), QStringList({"GRAU"}));
    // The two GRAU lines add up to 1000 + 100 = 1100 kg and 990 lei.
    EXPECT_EQ(column(book, "Produse", "I", 7, 7), QStringList({"1100"}));
    EXPECT_EQ(column(book, "Produse", "J", 7, 7), QStringList({"990"}));

    if (!haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    const auto csv = libreOfficeCsv({path}, out("csv"));
    const Csv& sheet = csv.at(path).at("Situatie_Plati");
    EXPECT_EQ(field(sheet, 7, 'J'), "0");
    EXPECT_EQ(field(sheet, 8, 'J'), "-990");
    EXPECT_EQ(field(sheet, 10, 'I'), "10690");
    EXPECT_EQ(field(sheet, 10, 'H'), "9400");
}

TEST_F(PaymentReports, ListOfAPeriodByDocumentInDateOrderWithTheLargestParcelsLocality) {
    putContract(lease(1, "ANTON ION", 10, {2024, 1, 10}, kFar));
    putContract(lease(2, "BADEA ANA", 20, {2024, 1, 10}, kFar));
    // ANTON's largest parcel is CHISCANI at 2.5 ha. BADEA's two parcels tie at 2 ha, and the
    // expected SILISTEA is the one stored first.
    auto parcel = [](qint64 idcon, qint64 id, double area, const char* locality) {
        Parcel p;
        p.idcon = idcon;
        p.idparc = id;
        p.supraf = area;
        p.localit = locality;
        return p;
    };
    putParcel(parcel(1, 1, 1.5, "VADENI"));
    putParcel(parcel(1, 2, 2.5, "CHISCANI"));
    putParcel(parcel(1, 3, 0.5, "TICHILESTI"));
    putParcel(parcel(2, 4, 2, "SILISTEA"));  // equal areas: the first parcel
    putParcel(parcel(2, 5, 2, "MARASU"));

    // Only dates from 1 to 31 March inclusive are listed, so 28 February and 1 April fall out. The
    // due line dated 2 March appears on no sheet.
    pay(1, 1, kPaymentOrder, {2026, 2, 28}, 2026, 100, {}, "LEI", 0, 1, "1");  // before
    pay(1, 2, kPaymentOrder, {2026, 3, 1}, 2026, 200, {}, "LEI", 0, 1, "9");
    pay(2, 3, kPaymentOrder, {2026, 3, 1}, 2026, 300, {}, "LEI", 0, 1, "10");
    pay(2, 4, kPaymentOrder, {2026, 3, 31}, 2026, 400, {}, "LEI", 0, 1, "2");
    pay(1, 5, kPaymentOrder, {2026, 4, 1}, 2026, 500, {}, "LEI", 0, 1, "3");  // after
    pay(1, 6, kBankTransfer, {2026, 3, 15}, 2026, 600, {}, "LEI", 0, 1, "OP7");
    pay(2, 7, kProducePayment, {2026, 3, 20}, 2026, 900, "GRAU", "KG", 1000, 0.9, "4");
    due(1, 8, {2026, 3, 2}, 2026, 9400);

    const QString path = out("listaplati.xls");
    const DocumentResult r = PaymentListReport(*db, {2026, 3, 1}, {2026, 3, 31}, path);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const XlrdBook book = readWithXlrd(path);
    ASSERT_TRUE(book.ok);
    EXPECT_TRUE(leftMarkers(book).isEmpty()) << leftMarkers(book).join(", ").toStdString();
    EXPECT_EQ(book.value("Numerar!A3"), "in perioada 01.03.2026 - 31.03.2026");
    // Same day: by document number, the number by value ("9" before "10").
    EXPECT_EQ(column(book, "Numerar", "H", 7, 9), QStringList({"9", "10", "2"}));
    // The three March orders total 200 + 300 + 400 = 900, which LibreOffice recalculates in row
    // 10.
    EXPECT_EQ(column(book, "Numerar", "J", 7, 9), QStringList({"200", "300", "400"}));
    EXPECT_EQ(column(book, "Numerar", "C", 7, 9), QStringList({"CHISCANI", "SILISTEA", "SILISTEA"}));
    EXPECT_EQ(book.value("Numerar!H10"), "TOTAL");
    EXPECT_EQ(column(book, "Virament", "H", 7, 8), QStringList({"OP7", "TOTAL"}));
    EXPECT_EQ(column(book, "Produse", "H", 7, 7), QStringList({"GRAU"}));
    EXPECT_EQ(column(book, "Produse", "M", 7, 7), QStringList({"900"}));
    // The date column holds day numbers, not text.
    EXPECT_EQ(book.value("Numerar!I7"), QString::number(dayNumber({2026, 3, 1})));

    if (!haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    const auto csv = libreOfficeCsv({path}, out("csv"));
    EXPECT_EQ(field(csv.at(path).at("Numerar"), 10, 'I'), "900");
}

// Lessors in the order of the Romanian alphabet (S < Ş < T < Ţ < Z, not Ş and Ţ after Z) in
// the payment summary, Declaration 112 and the register alike; a name typed with the
// comma-below letter is the same lessor as the stored cedilla one.
TEST_F(PaymentReports, LessorsInTheRomanianOrderEverywhere) {
    const QStringList stored = {"ZAHARIA ION", "ŢICU ANA", "TUDOR DAN", "ŞERBAN ION", "SZABO EVA"};
    for (int i = 0; i < stored.size(); ++i) {
        putContract(lease(i + 1, stored[i], 10 + i, {2024, 1, 10}, kFar));
        pay(i + 1, i + 1, kPaymentOrder, {2026, 3, 2}, 2026, 1000 + i);
    }
    // This contract's name is typed with the comma-below T. Its CNP is copied from the contract
    // lease() makes for id 2, so it is the same person as ŢICU ANA.
    Contract typed = lease(6, "ȚICU ANA", 40, {2024, 1, 10}, kFar);  // with a comma below
    typed.cnp1 = lease(2, "", 0, {}, {}).cnp1;  // the same person as contract 2
    putContract(typed);
    pay(6, 6, kPaymentOrder, {2026, 3, 3}, 2026, 500);
    // The summary and the register keep both contracts and spell both names with the cedilla. The
    // declaration below has one line per person, so ŢICU ANA appears in it once.
    const QStringList expected = {"SZABO EVA", "ŞERBAN ION", "TUDOR DAN", "ŢICU ANA", "ŢICU ANA",
                                  "ZAHARIA ION"};

    const auto [sql, params] = PaymentSummaryQuery(0, {2026, kAnyEntry, kAnyEntry, 0, 0});
    auto summary = db->query(sql, params);
    ASSERT_TRUE(summary) << summary.error().text().toStdString();
    QStringList lessors;
    for (int r = 0; r < summary->rowCount(); ++r)
        lessors << summary->value(r, "NUME1").toString();
    EXPECT_EQ(lessors, expected);

    // The declaration covers the whole year 2026 with default-constructed constants.
    auto lines = Declaration112Lines(*db, {{2026, 1, 1}, {2026, 12, 31}}, PaymentReportConstants());
    ASSERT_TRUE(lines) << lines.error().text().toStdString();
    QStringList declared;
    for (const Declaration112Line& l : lines->lines)
        declared << l.nume + " " + l.prenume;
    EXPECT_EQ(declared, QStringList({"SZABO EVA", "ŞERBAN ION", "TUDOR DAN", "ŢICU ANA", "ZAHARIA ION"}));

    auto byName = ReadContracts(*db, {}, ContractOrderFor("NUME1"));
    ASSERT_TRUE(byName) << byName.error().text().toStdString();
    QStringList listed;
    for (const Contract& c : *byName)
        listed << c.nume1;
    EXPECT_EQ(listed, expected);
}

// Every workbook, full and for a year without anything: no marker or placeholder left, no
// formula error after LibreOffice recalculates.
TEST_F(PaymentReports, EveryWorkbookOpensCleanFullAndEmpty) {
    // 2026 fills every report. In 2019 the leases, signed in 2024, are not yet in force, so each
    // report is written with nothing in it.
    putContract(lease(1, "ANTON ION", 10, {2024, 1, 10}, kFar, 2, 1000, "KG/HA"));
    putContract(lease(2, "BADEA ANA", 20, {2024, 1, 10}, kFar, 3, 700, "LEI"));
    due(1, 1, {2026, 1, 5}, 2026, 1692);
    pay(1, 2, kPaymentOrder, {2026, 3, 1}, 2026, 1000);
    pay(2, 3, kBankTransfer, {2026, 3, 2}, 2026, 1500);
    pay(2, 4, kProducePayment, {2026, 3, 3}, 2026, 900, "GRAU", "KG", 1000, 0.9);

    QStringList files;
    for (int year : {2026, 2019}) {
        const QString tag = QString::number(year);
        PaymentSelection s{year, kAnyEntry, kAnyEntry, 1, 999999};
        const QDate from(year, 1, 1), to(year, 12, 31);
        // Each of the five reports is written to its own out() path for the year, so ten workbooks
        // are produced in all.
        const DocumentResult results[] = {
            LeaseScheduleReport(*db, s, shippedConstants(), out("bordplc" + tag + ".xls")),
            ProduceScheduleReport(*db, year, kAnyEntry, out("bordplati" + tag + ".xls")),
            PaymentSummaryReport(*db, s, to, out("cenplati" + tag + ".xls")),
            PaymentListReport(*db, from, to, out("listaplati" + tag + ".xls")),
            Declaration112Report(*db, {from, to}, shippedConstants(), out("d112" + tag + ".xls")),
        };
        for (const DocumentResult& r : results) {
            ASSERT_TRUE(r.ok()) << r.error.toStdString();
            const XlrdBook book = readWithXlrd(r.path);
            ASSERT_TRUE(book.ok) << r.path.toStdString();
            EXPECT_TRUE(leftMarkers(book).isEmpty())
                << r.path.toStdString() << ": " << leftMarkers(book).join(", ").toStdString();
            files << r.path;
        }
    }
    // Nothing but the workbooks asked for is left in the program folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList({"*.xls", "*.dbf"}, QDir::Files), QStringList());

    if (!haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    // All ten workbooks go through one LibreOffice run. A value starting with "#" or "Err:" is how
    // a formula error shows in LibreOffice's CSV output.
    const auto csv = libreOfficeCsv(files, out("csv"));
    for (const QString& file : files) {
        ASSERT_TRUE(csv.count(file)) << file.toStdString();
        for (const auto& [sheet, rows] : csv.at(file))
            for (const QStringList& row : rows)
                for (const QString& value : row)
                    EXPECT_FALSE(value.startsWith("#") || value.startsWith("Err:"))
                        << file.toStdString() << " " << sheet.toStdString() << ": "
                        << value.toStdString();
    }
}

}  // namespace
}  // namespace tolvan::test
