// The lists for the authorities, and every report of the menu recalculated by LibreOffice:
// each total equal to the sum the test takes straight from the tables, no error cell.

#include "report_register.h"

#include "platform/xls/workbook.h"
#include "reports/core/contract_list_reports.h"
#include "reports/core/crosstab_reports.h"
#include "reports/core/filter_report.h"
#include "reports/fill_tools.h"
#include "startup/core/settings.h"

#include <QFile>

namespace tolvan {
namespace {

using test::readWithXlrd;
using test::XlrdBook;

// Fixture for the list reports: after the base setup it calls putRegister, so every test below
// starts from the same register and reads the same sums.
class ListReports : public test::ReportRegister {
protected:
    void SetUp() override {
        ReportRegister::SetUp();
        putRegister();
    }
    // Reads one column of cells, rows first to last inclusive, by gluing the row number to the
    // prefix: ("APIA!M", 7, 9) reads M7, M8 and M9.
    QStringList column(const XlrdBook& book, const QString& cell, int first, int last) {
        QStringList values;
        for (int r = first; r <= last; ++r) values << book.value(cell + QString::number(r));
        return values;
    }
    // Passed to each report that takes a unit; its first name is what the audit heading shows in
    // C1.
    const ReportUnit unit{"COMUNA DOROLT", "SATU-MARE"};
};

// Each period must list exactly two lessors on rows 8 and 9, since G10 right after them must
// already read TOTAL.
TEST_F(ListReports, AuditListsLeasesInForceDuringThePeriod) {
    struct Case {
        QDate from, to;
        QStringList names;
        QStringList cnps;
    };
    const QList<Case> cases = {
        {{2015, 1, 1}, {2015, 12, 31}, {"POPESCU ION", "POPESCU ION"},
         {"1800101123456", "1700707123456"}},
        {{2014, 1, 1}, {2014, 12, 31}, {"POPESCU ION", "CRISAN ANA"},
         {"1700707123456", "2650303123456"}},
    };
    // Numbers the output files so that each case writes and reads its own workbook.
    int n = 0;
    for (const Case& c : cases) {
        const QString file = out(QString("audit%1.xls").arg(n++));
        ASSERT_TRUE(AuditReport(*db, c.from, c.to, unit, file).ok());
        const XlrdBook book = readWithXlrd(file);
        EXPECT_EQ(book.value("Curte Conturi!C1"), "COMUNA DOROLT");
        // The period is written day first with dots, e.g. 01.01.2015 - 31.12.2015 for the first
        // case.
        EXPECT_EQ(book.value("Curte Conturi!D4"),
                  "care expira in perioada " + c.from.toString("dd.MM.yyyy") + " - " +
                      c.to.toString("dd.MM.yyyy"));
        EXPECT_EQ(column(book, "Curte Conturi!B", 8, 9), c.names);
        EXPECT_EQ(column(book, "Curte Conturi!C", 8, 9), c.cnps);
        EXPECT_EQ(book.value("Curte Conturi!G10"), "TOTAL");
    }
    // A copy of the template from before the heading had its marker: the period still goes
    // under the heading.
    {
        // clearCell takes sheet, row and column 0-based, so (0, 3, 3) empties D4 of the first
        // sheet, the cell the period heading is expected in.
        const QString copy = dataFolder() + "/Lista.xls";
        xls::Workbook old;
        ASSERT_TRUE(old.open(copy));
        ASSERT_TRUE(old.clearCell(0, 3, 3));
        ASSERT_TRUE(old.save(copy));
        ASSERT_TRUE(AuditReport(*db, {2015, 1, 1}, {2015, 12, 31}, unit, out("old.xls")).ok());
        EXPECT_EQ(readWithXlrd(out("old.xls")).value("Curte Conturi!D4"),
                  "care expira in perioada 01.01.2015 - 31.12.2015");
    }
    // Snapshot taken just before the refused call, so the comparison after it shows the reversed
    // period touched nothing in the data folder and wrote no file.
    const QStringList before = dataFolderState();
    const DocumentResult reversed =
        AuditReport(*db, {2015, 12, 31}, {2015, 1, 1}, unit, out("reversed.xls"));
    EXPECT_EQ(reversed.error, "Perioada incorecta!");
    EXPECT_FALSE(QFile::exists(out("reversed.xls")));
    EXPECT_EQ(dataFolderState(), before);
}

// Four choices of the A.P.I.A. table checked column by column from row 7; an empty expected list
// for a column means that column is not checked for the case.
TEST_F(ListReports, ApiaTableDetailsAndOrder) {
    struct Case {
        const char* name;
        ApiaChoice choice;
        QStringList areas;    // column M, from row 7
        QStringList types;    // column B
        QStringList lessors;  // column G
        QStringList totals;   // column N
    };
    // firstOnly keeps every ApiaChoice default; the other three change only the fields set below,
    // and agro limits the list to one lessee and contract numbers 5 to 7.
    ApiaChoice firstOnly, everyRow, byParcel, agro;
    everyRow.detailsOnEveryParcel = true;
    byParcel.byApiaParcel = true;
    byParcel.detailsOnEveryParcel = true;
    agro.lessee = "AGRO SRL";
    agro.onlyNumbers = true;
    agro.numberFrom = 5;
    agro.numberTo = 7;
    // Lease contracts only, as the table's title says: the concession of BARBU GEO (0.9 ha)
    // is not listed.
    const QList<Case> cases = {
        {"details on the first row of each contract", firstOnly,
         {"0.4", "0.6", "0.5", "2", "1.5", "0.25", "1.25", "0.75"},
         {"ARENDA", "", "", "ARENDA", "", "", "ARENDA", ""},
         {"POPESCU ION", "", "", "POPESCU ION", "", "", "ANTON MARIA", ""},
         {}},
        {"details on every parcel", everyRow,
         {"0.4", "0.6", "0.5", "2", "1.5", "0.25", "1.25", "0.75"},
         {"ARENDA", "ARENDA", "ARENDA", "ARENDA", "ARENDA", "ARENDA", "ARENDA", "ARENDA"},
         {"POPESCU ION", "POPESCU ION", "POPESCU ION", "POPESCU ION", "POPESCU ION",
          "POPESCU ION", "ANTON MARIA", "ANTON MARIA"},
         {}},
        {"by A.P.I.A. parcel with its total", byParcel,
         {"2", "0.25", "1.25", "1.5", "0.75", "0.4", "0.6", "0.5"},
         {},
         {},
         {"", "", "3.5", "1.5", "0.75", "0.4", "0.6", "0.5"}},
        {"one lessee, numbers 5 to 7", agro,
         {"2", "1.5", "0.25", "1.25", "0.75", "", "", "", ""},
         {"ARENDA", "", "", "ARENDA", "", "", "", "", ""},
         {},
         {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = out(QString("apia%1.xls").arg(n++));
        const DocumentResult r = ApiaReport(*db, c.choice, today(), file);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        const XlrdBook book = readWithXlrd(file);
        // Last 1-based row of the list: eight expected areas give rows 7 to 14.
        const int last = 7 + int(c.areas.size()) - 1;
        // Expected entries left empty mark rows past the list; blanking them in what was read
        // keeps the comparison to the listed rows only.
        QStringList areas = column(book, "APIA!M", 7, last);
        // Rows past the list: "TOTAL" and the agency's notes follow.
        for (int i = 0; i < c.areas.size(); ++i)
            if (c.areas[i].isEmpty())
                areas[i].clear();
        EXPECT_EQ(areas, c.areas);
        if (!c.types.isEmpty()) {
            QStringList types = column(book, "APIA!B", 7, last);
            // Blanks by the areas' expectations, so types and areas must describe the same rows
            // and types may not be longer than areas.
            for (int i = 0; i < c.types.size(); ++i)
                if (c.areas[i].isEmpty())
                    types[i].clear();
            EXPECT_EQ(types, c.types);
        }
        if (!c.lessors.isEmpty()) {
            EXPECT_EQ(column(book, "APIA!G", 7, last), c.lessors);
        }
        if (!c.totals.isEmpty()) {
            // A column of the table: headed, numbered, boxed and formatted as the areas,
            // its total under the areas' total.
            EXPECT_EQ(column(book, "APIA!N", 7, last), c.totals);
            // Row 6 holds the column's number, 8; the cell under the list holds the sum of the
            // totals, 3.5 + 1.5 + 0.75 + 0.4 + 0.6 + 0.5 = 7.25, the same as the areas' sum.
            EXPECT_TRUE(book.value("APIA!N5").startsWith("Total parcela"));
            EXPECT_EQ(book.value("APIA!N6"), "8");
            EXPECT_EQ(book.value("APIA!N" + QString::number(last + 1)), "7.25");
            xls::Workbook written;
            ASSERT_TRUE(written.open(file));
            // cellStyle is 0-based: row last - 1 is the final listed row, and columns 13 and 12
            // are N and M, so the new column must share the areas' number format.
            EXPECT_EQ(written.cellStyle(0, last - 1, 13).numberFormat,
                      written.cellStyle(0, last - 1, 12).numberFormat);
            EXPECT_EQ(written.cellStyle(0, last - 1, 13).numberFormat, "#,##0.0000");
        } else {
            // Without byApiaParcel the table has no N column at all, not even its heading.
            EXPECT_FALSE(book.has("APIA!N5"));
        }
    }
    // Same as agro but with the numbers swapped, 7 to 5, which must be refused before any file is
    // written and leave no template copy behind.
    ApiaChoice reversed = agro;
    reversed.numberFrom = 7;
    reversed.numberTo = 5;
    const DocumentResult r = ApiaReport(*db, reversed, today(), out("rev.xls"));
    EXPECT_EQ(r.error, ApiaRangeError());
    EXPECT_FALSE(QFile::exists(out("rev.xls")));
    EXPECT_EQ(programFiles().filter("Apia").size(), 0) << "the template copies are removed";
}

// The setting is stored under CONST / DETCONAPIA as "DA" or "NU", and a fresh register with no
// value reads as false.
TEST_F(ListReports, ApiaDetailsSettingRemembered) {
    EXPECT_FALSE(ReadApiaDetailsSetting()) << "absent counts as not checked";
    ASSERT_TRUE(WriteApiaDetailsSetting(true));
    EXPECT_EQ(ReadSetting("CONST", "DETCONAPIA"), "DA");
    EXPECT_TRUE(ReadApiaDetailsSetting());
    ASSERT_TRUE(WriteApiaDetailsSetting(false));
    EXPECT_EQ(ReadSetting("CONST", "DETCONAPIA"), "NU");
}

// The two POPESCU ION lessors have different codes, so they stay two rows with their own area,
// value and unit instead of being merged into one.
TEST_F(ListReports, LessorSummaryKeepsNamesakesApart) {
    ASSERT_TRUE(LessorSummaryReport(*db, today(), out("arend.xls")).ok());
    const XlrdBook book = readWithXlrd(out("arend.xls"));
    const QString s = "CenArendatori!";
    EXPECT_EQ(column(book, s + "B", 6, 9),
              (QStringList{"ANTON MARIA", "BARBU GEO", "POPESCU ION", "POPESCU ION"}));
    EXPECT_EQ(column(book, s + "C", 6, 9),
              (QStringList{"2750505123456", "1600606123456", "1700707123456", "1800101123456"}));
    EXPECT_EQ(column(book, s + "D", 6, 9), (QStringList{"2", "0.9", "1.5", "3.75"}));
    EXPECT_EQ(column(book, s + "E", 6, 9), (QStringList{"800", "300", "2000", "1500"}));
    EXPECT_EQ(column(book, s + "F", 6, 9), (QStringList{"KG/HA", "LEI", "EURO", "LEI"}));
    // One total per unit: euro, kilograms and lei are never added together.
    EXPECT_EQ(book.value(s + "C10"), "TOTAL");
    // One total row per unit, in the order EURO, KG/HA, LEI; the lei total 1800 is BARBU GEO's 300
    // plus the second POPESCU ION's 1500.
    EXPECT_EQ(column(book, s + "E", 10, 12), (QStringList{"2000", "800", "1800"}));
    EXPECT_EQ(column(book, s + "F", 10, 12), (QStringList{"EURO", "KG/HA", "LEI"}));
}

TEST_F(ListReports, StatisticsOneHectareAndLandUseCodes) {
    // The years offered are the date's year and the two before it.
    EXPECT_EQ(StatisticsYears({2016, 1, 10}), (QList<int>{2016, 2015, 2014}));
    struct Code {
        const char* categ;
        int code;
    };
    // Only the exact text "Teren arabil" gives code 1; another case, another use or an empty text
    // all give 2.
    for (const Code& c : {Code{"Teren arabil", 1}, Code{"Pasuni naturale", 2}, Code{"", 2},
                          Code{"teren arabil", 2}})
        EXPECT_EQ(LandUseCode(c.categ), c.code) << c.categ;
    // Rent in lei is shown as the bare amount; any other unit is written after the number.
    EXPECT_EQ(RentText(800, "KG/HA"), "800 KG/HA");
    EXPECT_EQ(RentText(1500, "LEI"), "1500");
    EXPECT_EQ(RentText(12.5, "EURO"), "12.5 EURO");

    ASSERT_TRUE(StatisticsReport(*db, 2016, unit, out("stat.xls")).ok());
    const XlrdBook book = readWithXlrd(out("stat.xls"));
    const QString s = "Cap2-Arenda!";
    // Contract 5 first, in CAREI; contract 9's 0.5 ha without a land use is left out; the
    // pasture and the parcel without a land use of contract 5 add up under code 2.
    const QList<QStringList> expected = {
        {"1", "SATU-MARE", "CAREI", "7", "03.02.2016 - 30.11.2016", "2", "1", "800 KG/HA"},
        {"2", "SATU-MARE", "SATU MARE", "5", "02.03.2015 - 01.03.2020", "2", "1", "1500"},
        {"3", "SATU-MARE", "SATU MARE", "5", "02.03.2015 - 01.03.2020", "1.75", "2", "1500"},
        {"4", "SATU-MARE", "SATU MARE", "9", "12.01.2014 - 10.01.2024", "1", "1", "2000 EURO"},
    };
    // Rows 7 to 10 are compared over columns A to H, and the empty A11 below shows the list stops
    // at four rows.
    for (int i = 0; i < expected.size(); ++i) {
        QStringList got;
        for (const char* col : {"A", "B", "C", "D", "E", "F", "G", "H"})
            got << book.value(s + col + QString::number(7 + i));
        EXPECT_EQ(got, expected[i]) << i;
    }
    EXPECT_EQ(book.value(s + "A11"), "");
    // Only the report itself is left in the program folder, so no copy of the template remains.
    EXPECT_EQ(programFiles(), QStringList{"stat.xls"});

    // A year without contracts: the headings stay, no marker shows.
    ASSERT_TRUE(StatisticsReport(*db, 2030, unit, out("empty.xls")).ok());
    // Even with no rows, no cell may still show a "#" or "%" marker.
    for (const auto& [cell, value] : readWithXlrd(out("empty.xls")).cells)
        EXPECT_FALSE(value.startsWith('#') || value.startsWith('%')) << cell.toStdString();
}

// Every report of the menu, recalculated by LibreOffice: each total row equals the sums of
// its columns, which equal what the tables hold; no error value anywhere.
TEST_F(ListReports, EveryTotalRecalculatedByLibreOffice) {
    // Both the recalculation and the CSV export need LibreOffice, so without soffice the test is
    // skipped.
    if (!test::haveLibreOffice())
        GTEST_SKIP() << "soffice is not installed";
    struct Report {
        QString file;
        QString sheet;
        QString totalLabel;
        // Keyed by the 0-based column of the totals row, valued by the sum taken straight from the
        // tables.
        QMap<int, double> expected;  // column (0-based) -> total from the tables
    };
    // On a failed query it records the failure and returns -1.0, so the total compared against it
    // fails too.
    auto sum = [&](const QString& sql, const QVariantList& params = {}) {
        auto r = db->scalar(sql, params);
        EXPECT_TRUE(r);
        return r ? r->toDouble() : -1.0;
    };
    const QDate t = today();
    // Leases only, with the expiry strictly after today, as the A.P.I.A. table lists them.
    const double inForceArea =
        sum("SELECT SUM(SUPRAF) FROM Parcele P JOIN Contract C ON P.IDCON = C.IDCON "
            "WHERE C.EXPIRA > ? AND C.TIPCON = 'ARENDA'", {t});
    ASSERT_TRUE(FilterReport(*db, FilterBase::Contracts, 1, {}, unit, out("f1.xls")).ok());
    ASSERT_TRUE(FilterReport(*db, FilterBase::Parcels, 3, {}, unit, out("f3.xls")).ok());
    ASSERT_TRUE(TarlaScheduleReport(*db, t, out("tarla.xls")).ok());
    ASSERT_TRUE(BlockScheduleReport(*db, {{}, {}, {}, t}, unit, out("bloc.xls")).ok());
    ASSERT_TRUE(ParcelLesseeReport(*db, t, out("cen1.xls")).ok());
    ASSERT_TRUE(AuditReport(*db, {2014, 1, 1}, {2016, 12, 31}, unit, out("audit.xls")).ok());
    ASSERT_TRUE(ApiaReport(*db, {}, t, out("apia.xls")).ok());
    ASSERT_TRUE(LessorSummaryReport(*db, t, out("arend.xls")).ok());
    // The f1 value column is checked only on its first totals row, since the values get one total
    // per unit.
    const QList<Report> reports = {
        {out("f1.xls"), "Raport", "TOTAL",
         {{21, sum("SELECT SUM(SUPRAFT) FROM Contract")},
          // The values' first total is that of the first unit, euro.
          {22, sum("SELECT SUM(VALOARE) FROM Contract WHERE TIPPLATA = 'EURO'")}}},
        {out("f3.xls"), "Model3", "TOTAL",
         {{28, sum("SELECT SUM(SUPRAF) FROM Parcele")}, {29, sum("SELECT SUM(SUPU) FROM Parcele")}}},
        {out("tarla.xls"), "Foaie1", "TOTAL",
         {{5, sum("SELECT SUM(SUPRAF) FROM Parcele P JOIN Contract C ON P.IDCON = C.IDCON "
                  "WHERE C.EXPIRA > ? AND P.TARLANR = '1'", {t})},
          {6, sum("SELECT SUM(SUPRAF) FROM Parcele P JOIN Contract C ON P.IDCON = C.IDCON "
                  "WHERE C.EXPIRA > ? AND P.TARLANR = '2'", {t})},
          {7, sum("SELECT SUM(SUPRAF) FROM Parcele P JOIN Contract C ON P.IDCON = C.IDCON "
                  "WHERE C.EXPIRA > ? AND P.TARLANR = '10'", {t})}}},
        {out("bloc.xls"), "Raport", "TOTAL",
         {{11, sum("SELECT SUM(SUPRAFT) FROM Contract WHERE DATACON <= ? AND EXPIRA >= ?", {t, t})},
          {12, sum("SELECT SUM(SUPRAF) FROM Parcele P JOIN Contract C ON P.IDCON = C.IDCON "
                   "WHERE C.DATACON <= ? AND C.EXPIRA >= ? AND P.BLOCF = 101", {t, t})},
          {15, sum("SELECT SUM(SUPRAF) FROM Parcele P JOIN Contract C ON P.IDCON = C.IDCON "
                   "WHERE C.DATACON <= ? AND C.EXPIRA >= ? AND P.BLOCF = 104", {t, t})}}},
        {out("cen1.xls"), "Centralizator1", "TOTAL",
         {{3, sum("SELECT SUM(SUPRAF) FROM Parcele P JOIN Contract C ON P.IDCON = C.IDCON "
                  "WHERE C.EXPIRA >= ? AND C.NUME2 = 'AGRO SRL'", {t})},
          {4, sum("SELECT SUM(SUPRAF) FROM Parcele P JOIN Contract C ON P.IDCON = C.IDCON "
                  "WHERE C.EXPIRA >= ? AND C.NUME2 = 'FERMA SA'", {t})}}},
        {out("audit.xls"), "Curte Conturi", "TOTAL",
         {{7, sum("SELECT SUM(SUPRAFT) FROM Contract WHERE TIPCON = 'ARENDA' AND "
                  "EXPIRA >= '2014-01-01' AND DATACON <= '2016-12-31'")}}},
        {out("apia.xls"), "APIA", "TOTAL", {{12, inForceArea}}},
        {out("arend.xls"), "CenArendatori", "TOTAL",
         {{3, sum("SELECT SUM(SUPRAFT) FROM Contract WHERE DATACON <= ? AND EXPIRA >= ?", {t, t})},
          {4, sum("SELECT SUM(VALOARE) FROM Contract WHERE DATACON <= ? AND EXPIRA >= ? AND "
                  "TIPPLATA = 'EURO'", {t, t})}}},
    };
    QStringList files;
    for (const Report& r : reports) files << r.file;
    // All workbooks are converted in one call; the result maps each file to its sheets and each
    // sheet to its rows of fields.
    const auto csv = test::libreOfficeCsv(files, dir.path() + "/csv");
    for (const Report& r : reports) {
        SCOPED_TRACE(r.file.toStdString());
        ASSERT_EQ(csv.count(r.file), 1u);
        ASSERT_EQ(csv.at(r.file).count(r.sheet), 1u);
        const test::Csv& rows = csv.at(r.file).at(r.sheet);
        // Index of the first row holding the label; the total < 0 check keeps a later field with
        // the same text from moving it.
        int total = -1;
        for (int i = 0; i < int(rows.size()); ++i) {
            for (const QString& field : rows[i]) {
                // Every field of every row is scanned for error values, not only the totals row.
                EXPECT_FALSE(field.startsWith("#REF") || field.startsWith("#VALUE") ||
                             field.startsWith("Err:"))
                    << i << " " << field.toStdString();
                if (field == r.totalLabel && total < 0)
                    total = i;
            }
        }
        ASSERT_GE(total, 0);
        // A column past the end of the row reads as an empty text, which gives 0 and fails unless
        // the expected sum is 0; the tolerance of 1e-9 allows for decimal areas.
        for (auto it = r.expected.cbegin(); it != r.expected.cend(); ++it)
            EXPECT_NEAR(rows[total].value(it.key()).toDouble(), it.value(), 1e-9)
                << "column " << it.key() << ": " << rows[total].value(it.key()).toStdString();
    }
}

}  // namespace
}  // namespace tolvan
