// The schedules with a column per tarla, per physical block and per lessee, read back by
// xlrd and by the workbook engine (widths, hidden columns).

#include "report_register.h"

#include "platform/xls/workbook.h"
#include "reports/core/crosstab_reports.h"
#include "reports/fill_tools.h"

#include <QFile>

namespace tolvan {
namespace {

using test::readWithXlrd;
using test::XlrdBook;

// Turns a 0-based row and column into an A1 name, base 26 with no zero digit. Column 26 gives c =
// 27, first 'A' and then c = 1 gives 'A' again, so (0, 26) is "AA1"; (3, 66) is "BO4".
QString cellName(int row, int column) {
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.prepend(QChar('A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// Row `row` (0-based) of `sheet` from column `first` on, `count` cells.
QStringList rowOf(const XlrdBook& book, const QString& sheet, int row, int first, int count) {
    QStringList values;
    for (int c = first; c < first + count; ++c) values << book.value(sheet + "!" + cellName(row, c));
    return values;
}

class CrossTabs : public test::ReportRegister {};

TEST_F(CrossTabs, TarlaScheduleHasAColumnPerTarlaInNumericOrder) {
    putRegister();
    ASSERT_TRUE(TarlaScheduleReport(*db, today(), out("t.xls")).ok());
    const XlrdBook book = readWithXlrd(out("t.xls"));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    const QString s = "Foaie1";
    EXPECT_EQ(book.value(s + "!E2"), "BORDEROUL DESFASURATOR AL CONTRACTELOR");
    EXPECT_EQ(book.value(s + "!E3"), "PE TARLALE,     la data de 15.06.2016");
    // Row 5 from column F: the tarlas in numeric order, "1", "2", "10" rather than "1", "10", "2",
    // and nothing after them.
    EXPECT_EQ(rowOf(book, s, 4, 5, 4), (QStringList{"1", "2", "10", ""}));
    // By contract date: the concession of 2013, then 9, 5 and 7/A; 7/A ends in the year it
    // was signed and counts one year.
    const QList<QStringList> expected = {
        {"1", "BARBU GEO", "1600606123456", "12", "5", "0.9", "-", "-"},
        {"2", "POPESCU ION", "1700707123456", "9", "10", "1.1", "-", "0.4"},
        {"3", "POPESCU ION", "1800101123456", "5", "5", "-", "2.25", "1.5"},
        {"4", "ANTON MARIA", "2750505123456", "7/A", "1", "0.75", "1.25", "-"},
    };
    // Each row is number, lessor, CNP, contract number (with nrcper as "7/A"), years, then the
    // areas on tarlas 1, 2 and 10. Contract 9 holds 0.6 + 0.5 = 1.1 on tarla 1.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rowOf(book, s, 5 + i, 0, 8), expected[i]) << i;
    // Four contract rows fill rows 6 to 9, so TOTAL follows on row 10.
    EXPECT_EQ(book.value(s + "!B10"), "TOTAL");
    // A zero area is written as "-".
    EXPECT_EQ(book.value(s + "!G7"), "-");
    // The expired contract and the orphan parcel are left out; the template copy is gone.
    EXPECT_EQ(programFiles(), QStringList{"t.xls"});
}

TEST_F(CrossTabs, TarlaScheduleWithOneTarlaInsertsNoColumn) {
    put(test::reportContract(1, "ARENDA", 5, "", {2015, 3, 1}, {2020, 3, 1}, "POPESCU ION",
                             "1800101123456", "AGRO SRL", 1500, "LEI", 3, 10, {2015, 3, 2}));
    put(test::reportParcel(1, 1, "7", 1, 101, 2.0, "Teren arabil", "CAREI", 1));
    put(test::reportParcel(2, 1, "7", 2, 101, 1.0, "Teren arabil", "CAREI", 2));
    ASSERT_TRUE(TarlaScheduleReport(*db, today(), out("one.xls")).ok());
    xls::Workbook wb;
    ASSERT_TRUE(wb.open(out("one.xls")));
    // Sheet 0, row 4, column 5 is cell F5, where the first tarla heading sits in the test above.
    // The single tarla's total is 2.0 + 1.0 = 3.0 on the next row.
    EXPECT_EQ(wb.cell(0, 4, 5).toText(), "7");
    EXPECT_EQ(wb.cell(0, 5, 5).number, 3.0);
    EXPECT_TRUE(wb.cell(0, 5, 6).isEmpty()) << "no column was added";
    // The total row below the contract keeps a formula.
    EXPECT_TRUE(wb.cell(0, 6, 5).isFormula);
}

// More tarlas or blocks than a sheet has columns: a message, no workbook.
TEST_F(CrossTabs, TooManyColumnsRefused) {
    put(test::reportContract(1, "ARENDA", 5, "", {2015, 3, 1}, {2020, 3, 1}, "POPESCU ION",
                             "1800101123456", "AGRO SRL", 1500, "LEI", 3, 10, {2015, 3, 2}));
    // Each parcel gets its own tarla and its own block 1000 + i, so both the tarla and the block
    // limits are passed by one.
    for (int i = 1; i <= kMaxTarlaColumns + 1; ++i) {
        const QByteArray tarla = QByteArray::number(i);
        put(test::reportParcel(i, 1, tarla.constData(), i, 1000 + i, 0.1, "Teren arabil", "CAREI",
                               i));
    }
    DocumentResult r = TarlaScheduleReport(*db, today(), out("t.xls"));
    EXPECT_EQ(r.error, "Borderoul nu incape in foaia de calcul: 251 tarlale, cel mult 250.");
    // The choice fields are lessee, locality, contract type and date, as the cases of the next
    // test show.
    r = BlockScheduleReport(*db, {{}, {}, {}, today()}, {"U", "J"}, out("b.xls"));
    EXPECT_EQ(r.error, "Borderoul nu incape in foaia de calcul: 251 blocuri fizice, cel mult 244.");
    // A refused report leaves neither a workbook nor a template copy in the program folder.
    EXPECT_TRUE(programFiles().isEmpty()) << programFiles().join(' ').toStdString();
}

TEST_F(CrossTabs, BlockScheduleColumnsFollowTheBlocks) {
    putRegister();
    // POPESCU ION's contract 5 (3.75 ha, all in SATU MARE) gains a parcel in CAREI: by
    // locality its leased area is what it holds there, so the blocks add up to it.
    put(test::reportParcel(12, 1, "2", 13, 101, 0.5, "Teren arabil", "CAREI", 510));
    struct Case {
        const char* name;
        BlockScheduleChoice choice;
        QStringList headings;          // M7 onwards
        QList<QStringList> rows;       // A..C, L, then the block columns
        QString locality, lessee;
    };
    // In the first case contract 5 shows its full 3.75 ha in column L. Its blocks are 101 with 2.0
    // + 0.25 + 0.5 = 2.75 and 102 with 1.5.
    const QDate day = today();
    const QList<Case> cases = {
        {"four blocks: two columns added",
         {{}, {}, {}, day},
         {"101", "102", "103", "104"},
         {{"1", "BARBU GEO", "1600606123456", "0.9", "", "", "", "0.9"},
          {"2", "POPESCU ION", "1700707123456", "1.5", "", "", "1.5", ""},
          {"3", "POPESCU ION", "1800101123456", "3.75", "2.75", "1.5", "", ""},
          {"4", "ANTON MARIA", "2750505123456", "2", "2", "", "", ""}},
         "toate localitatile", "toti arendasii"},
        {"two blocks in one locality",
         {{}, "CAREI", {}, day},
         {"101", "104"},
         {{"1", "BARBU GEO", "1600606123456", "0.9", "", "0.9"},
          {"2", "POPESCU ION", "1800101123456", "0.5", "0.5", ""},
          {"3", "ANTON MARIA", "2750505123456", "2", "2", ""}},
         "CAREI", "toti arendasii"},
        {"one block: column N stays empty",
         {"FERMA SA", "SATU MARE", "ARENDA", day},
         {"103", ""},
         {{"1", "POPESCU ION", "1700707123456", "1.5", "1.5", ""}},
         "SATU MARE", "FERMA SA"},
        {"no contract in force: the empty row stays",
         {{}, {}, {}, QDate(2030, 1, 1)},
         {"", ""},
         {{"", "", "", "", "", ""}},
         "toate localitatile", "toti arendasii"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own workbook: b0.xls, b1.xls and so on.
        const QString file = out(QString("b%1.xls").arg(n++));
        const DocumentResult r =
            BlockScheduleReport(*db, c.choice, {"COMUNA DOROLT", "SATU-MARE"}, file);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        const XlrdBook book = readWithXlrd(file);
        const QString s = "Raport";
        EXPECT_EQ(book.value(s + "!A1"), "COMUNA DOROLT");
        EXPECT_EQ(book.value(s + "!C3"), c.locality);
        EXPECT_EQ(book.value(s + "!C4"), c.lessee);
        EXPECT_EQ(rowOf(book, s, 6, 12, int(c.headings.size())), c.headings);
        // Each expected row has four leading values (A..C and L), so the rest is the number of
        // block columns.
        const int blocks = int(c.rows.first().size()) - 4;
        for (int i = 0; i < c.rows.size(); ++i) {
            QStringList got = rowOf(book, s, 7 + i, 0, 3);
            got << book.value(s + "!" + cellName(7 + i, 11));
            got << rowOf(book, s, 7 + i, 12, blocks);
            EXPECT_EQ(got, c.rows[i]) << i;
            // Column E holds "/" on every data row, the empty row included.
            EXPECT_EQ(book.value(s + "!" + cellName(7 + i, 4)), "/");
        }
        // TOTAL goes in column K on the row right after the last data row.
        EXPECT_EQ(book.value(s + "!" + cellName(7 + int(c.rows.size()), 10)), "TOTAL");
    }
    // No file with CenBloc in its name stays in the program folder.
    EXPECT_EQ(programFiles().filter("CenBloc").size(), 0);
}

TEST_F(CrossTabs, ParcelLesseeSummaryByTarlaNumberAndLessee) {
    putRegister();
    ASSERT_TRUE(ParcelLesseeReport(*db, today(), out("c.xls")).ok());
    const XlrdBook book = readWithXlrd(out("c.xls"));
    const QString s = "Centralizator1";
    // Lessees head the columns from D4 on.
    EXPECT_EQ(rowOf(book, s, 3, 3, 2), (QStringList{"AGRO SRL", "FERMA SA"}));
    // Tarla numbers by value: "1", "2", "10".
    const QList<QStringList> expected = {
        {"1", "5", "1", "0.75", "-"},  {"1", "7", "1", "-", "0.6"},
        {"1", "8", "1", "-", "0.5"},   {"1", "10", "1", "-", "0.9"},
        {"2", "1", "1", "2", "-"},     {"2", "4", "1", "1.25", "-"},
        {"2", "12", "1", "0.25", "-"}, {"10", "3", "2", "1.5", "0.4"},
    };
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rowOf(book, s, 4 + i, 0, 5), expected[i]) << i;
    // Eight rows from row 5 end on row 12, so TOTAL is on row 13.
    EXPECT_EQ(book.value(s + "!A13"), "TOTAL");
    for (const auto& [cell, value] : book.cells)
        EXPECT_FALSE(value.startsWith("[SOC") || value.startsWith("#")) << cell.toStdString();
    xls::Workbook wb;
    ASSERT_TRUE(wb.open(out("c.xls")));
    EXPECT_FALSE(wb.isColumnHidden(0, 4));
    // Column E, the second lessee, stays visible. Every lessee column after it, up to the last of
    // the kLesseeColumns, is hidden.
    for (int c = 5; c < 3 + kLesseeColumns; ++c) EXPECT_TRUE(wb.isColumnHidden(0, c)) << c;
    // Row 13, column F: the total row still has formulas in hidden columns.
    EXPECT_TRUE(wb.cell(0, 12, 5).isFormula) << "the hidden columns keep their totals";
}

TEST_F(CrossTabs, ParcelLesseeSummaryShowsTheFirst64Lessees) {
    for (int i = 1; i <= 70; ++i) {
        // Zero-padded names (ARENDAS 01 to 70) keep text order equal to numeric order.
        const QByteArray lessee = QString("ARENDAS %1").arg(i, 2, 10, QChar('0')).toLatin1();
        put(test::reportContract(i, "ARENDA", i, "", {2015, 1, 1}, {2020, 1, 1}, "POP ION",
                                 "1800101123456", lessee.constData(), 100, "LEI", 1, i,
                                 {2015, 1, 2}));
        put(test::reportParcel(i, i, "1", 1, 101, 1.0, "Teren arabil", "CAREI", 1));
    }
    ASSERT_TRUE(ParcelLesseeReport(*db, today(), out("c70.xls")).ok());
    const XlrdBook book = readWithXlrd(out("c70.xls"));
    const QString s = "Centralizator1";
    EXPECT_EQ(book.value(s + "!D4"), "ARENDAS 01");
    // Lessee columns start at D (3), so the 64th lands at column 66, BO4.
    EXPECT_EQ(book.value(s + "!" + cellName(3, 66)), "ARENDAS 64");
    // One tarla and parcel held by all 70: every contract counted, 64 areas shown.
    EXPECT_EQ(rowOf(book, s, 4, 0, 3), (QStringList{"1", "1", "70"}));
    // BO5, the 64th lessee's area; lessees 65 to 70 get no column.
    EXPECT_EQ(book.value(s + "!" + cellName(4, 66)), "1");
    xls::Workbook wb;
    ASSERT_TRUE(wb.open(out("c70.xls")));
    // With every lessee column filled, none of them is hidden.
    for (int c = 3; c < 3 + kLesseeColumns; ++c) EXPECT_FALSE(wb.isColumnHidden(0, c)) << c;
}

}  // namespace
}  // namespace tolvan
