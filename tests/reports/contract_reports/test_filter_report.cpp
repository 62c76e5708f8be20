// "Liste diverse": the conditions as one statement with bound values, the three models of
// each kind filled, a model rearranged in LibreOffice, the shipped model put back, and the
// bad inputs that must leave no workbook behind.

#include "report_register.h"

#include "platform/xls/workbook.h"
#include "reports/core/filter_report.h"
#include "reports/fill_tools.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace tolvan {
namespace {

using test::readWithXlrd;

class FilterReports : public test::ReportRegister {
protected:
    void SetUp() override {
        ReportRegister::SetUp();
        putRegister();
    }
    // The id column of the rows the statement lists, in its order.
    QList<qint64> ids(FilterBase base, const QList<FilterCondition>& conditions) {
        const FilterStatement s = BuildFilterStatement(base, conditions);
        EXPECT_EQ(s.error, QString());
        auto r = db->query(s.sql, s.params);
        EXPECT_TRUE(r) << (r ? "" : r.error().text().toStdString());
        QList<qint64> list;
        const QString id = base == FilterBase::Contracts ? "IDCON" : "IDPARC";
        if (r)
            for (int i = 0; i < r->rowCount(); ++i) list << r->value(i, id).toLongLong();
        return list;
    }
    const ReportUnit unit{"COMUNA DOROLT", "SATU-MARE"};
};

TEST_F(FilterReports, ConditionsListWhatTheyName) {
    struct Case {
        const char* name;
        FilterBase base;
        QList<FilterCondition> conditions;
        QList<qint64> expected;
        bool sorted;  // parcels of one contract come in no fixed order
    };
    const FilterBase C = FilterBase::Contracts, P = FilterBase::Parcels;
    const QList<Case> cases = {
        {"no condition: everything by lessor, then contract date", C, {}, {2, 4, 5, 3, 1}, false},
        {"contract numbers 5 to 9", C, {{"NRCON", 5, 9}}, {2, 3, 1}, false},
        {"contract dates", C, {{"DATACON", QDate(2015, 1, 1), QDate(2016, 12, 31)}}, {2, 1}, false},
        {"expiry dates", C, {{"EXPIRA", QDate(2014, 1, 1), QDate(2016, 12, 31)}}, {2, 5}, false},
        {"type", C, {{"TIPCON", "CONCESIUNE"}}, {4}, false},
        {"payment unit alone", C, {{"TIPPLATA", "KG/HA"}}, {2}, false},
        {"value range in any unit", C, {{"VALOARE", 1000, 2500}}, {3, 1}, false},
        {"value range in one unit", C, {{"VALOARE", 1000, 2500}, {"TIPPLATA", "LEI"}}, {1}, false},
        {"lessor name", C, {{"NUME1", "POPESCU ION"}}, {3, 1}, false},
        {"lessor name and code", C, {{"NUME1", "POPESCU ION"}, {"CNP1", "1800101123456"}}, {1}, false},
        {"typed quotes stay a value", C, {{"NUME1", "POPESCU ION\" OR \"1\"=\"1"}}, {}, false},
        {"lessee", C, {{"NUME2", "FERMA SA"}}, {4, 3}, false},
        {"total area, ends included", C, {{"SUPRAFT", 1.0, 2.0}}, {2, 5, 3}, false},
        {"parcels: every one, the one without contract too", P, {},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, true},
        {"parcels: a contract condition drops the orphan", P, {{"NUME1", "POPESCU ION"}},
         {1, 2, 5, 6, 7, 11}, true},
        {"tarla number as text", P, {{"TARLANR", "10"}}, {2, 5}, true},
        {"parcel number", P, {{"PARCNR", qint64(3)}}, {2, 5}, true},
        {"physical block", P, {{"BLOCF", qint64(101)}}, {1, 3, 4, 10, 11}, true},
        {"locality of the parcels", P, {{"LOCALIT", "CAREI"}}, {3, 4, 8, 9, 10}, true},
        {"parcel area", P, {{"SUPRAF", 0.5, 1.0}}, {4, 6, 7, 9, 10}, true},
        {"land use", P, {{"CATEG", "Teren arabil"}}, {1, 3, 4, 5, 6, 9, 10}, true},
        {"A.P.I.A. parcel and block", P, {{"APARCNR", qint64(501)}, {"BLOCF", qint64(101)}},
         {1, 3, 11}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<qint64> got = ids(c.base, c.conditions);
        if (c.sorted)
            std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(FilterReports, RefusedConditions) {
    struct Case {
        FilterBase base;
        QList<FilterCondition> conditions;
        QString error;
    };
    const QList<Case> cases = {
        {FilterBase::Contracts, {{"NRCON", 10, 5}},
         "Intervalul ales pentru Numar Contract este incorect!"},
        {FilterBase::Contracts, {{"DATACON", QDate(2016, 1, 1), QDate(2015, 1, 1)}},
         "Intervalul ales pentru Data Contractului este incorect!"},
        {FilterBase::Parcels, {{"SUPRAF", 2.0, 1.0}},
         "Intervalul ales pentru Suprafata Parcela (ha) este incorect!"},
        {FilterBase::Contracts, {{"TARLANR", "10"}},
         "Nu se poate pune o conditie pe coloana TARLANR!"},
        {FilterBase::Parcels, {{"IDCON; DROP TABLE Contract", 1}},
         "Nu se poate pune o conditie pe coloana IDCON; DROP TABLE Contract!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        EXPECT_EQ(BuildFilterStatement(c.base, c.conditions).error, c.error);
        const QStringList before = dataFolderState();
        const DocumentResult r = FilterReport(*db, c.base, 1, c.conditions, unit, out("r.xls"));
        EXPECT_EQ(r.error, c.error);
        EXPECT_FALSE(QFile::exists(out("r.xls")));
        EXPECT_EQ(dataFolderState(), before);
    }
}

TEST_F(FilterReports, TypedValuesRead) {
    const FilterColumn* nrcon = findFilterColumn(FilterBase::Contracts, "nrcon");
    const FilterColumn* datacon = findFilterColumn(FilterBase::Contracts, "DATACON");
    const FilterColumn* supraf = findFilterColumn(FilterBase::Parcels, "SUPRAF");
    ASSERT_TRUE(nrcon && datacon && supraf);
    EXPECT_EQ(findFilterColumn(FilterBase::Contracts, "SUPRAF"), nullptr);
    EXPECT_EQ(parseFilterValue(*nrcon, " 12 ").toLongLong(), 12);
    EXPECT_TRUE(parseFilterValue(*nrcon, "12A").isNull());
    EXPECT_EQ(parseFilterValue(*datacon, "01.03.2015").toDate(), QDate(2015, 3, 1));
    EXPECT_TRUE(parseFilterValue(*datacon, "31.02.2015").isNull());
    EXPECT_DOUBLE_EQ(parseFilterValue(*supraf, "1.2345").toDouble(), 1.2345);
    // Read as typed numbers are: the decimal comma is no thousands mark ("1,25" is not 125).
    EXPECT_DOUBLE_EQ(parseFilterValue(*supraf, "1,25").toDouble(), 1.25);
    EXPECT_TRUE(parseFilterValue(*supraf, "1.23,4").isNull());
}

// Every model of both kinds filled from the whole register: the unit and type in the
// heading, one row per record, no marker left.
TEST_F(FilterReports, EveryModelFills) {
    struct Case {
        FilterBase base;
        int model;
        QString sheet;
        int firstRow;  // 1-based row of the first record
        int records;
    };
    const QList<Case> cases = {
        {FilterBase::Contracts, 1, "Raport", 7, 5}, {FilterBase::Contracts, 2, "Raport", 7, 5},
        {FilterBase::Contracts, 3, "Raport", 7, 5}, {FilterBase::Parcels, 1, "Model1", 7, 11},
        {FilterBase::Parcels, 2, "Model2", 5, 11},  {FilterBase::Parcels, 3, "Model3", 8, 11},
    };
    for (const Case& c : cases) {
        const QString file = out(QString("m%1%2.xls").arg(int(c.base)).arg(c.model));
        SCOPED_TRACE(file.toStdString());
        const DocumentResult r = FilterReport(*db, c.base, c.model, {}, unit, file);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        const auto book = readWithXlrd(file);
        ASSERT_TRUE(book.ok) << book.error.toStdString();
        for (const auto& [cell, value] : book.cells) {
            EXPECT_FALSE(value.startsWith('#') || value.startsWith('%') || value.contains("#DBF"))
                << cell.toStdString() << " " << value.toStdString();
        }
        const QString s = c.sheet + "!";
        EXPECT_EQ(book.value(s + "A" + QString::number(c.firstRow)), "1");
        EXPECT_EQ(book.value(s + "A" + QString::number(c.firstRow + c.records - 1)),
                  QString::number(c.records));
        if (c.base == FilterBase::Contracts) {
            EXPECT_EQ(book.value(s + "A1"), "COMUNA DOROLT");
            // No type chosen: the types listed, never the list's "* indiferent *".
            EXPECT_EQ(book.value(s + "L3"), "CONTRACTE DE ARENDA, CONCESIUNE");
            // By lessor: ANTON MARIA first, contract 7/A.
            EXPECT_EQ(book.value(s + "K7"), "ANTON MARIA");
            EXPECT_EQ(book.value(s + "B7"), "7");
            EXPECT_EQ(book.value(s + "D7"), "A");
        }
    }
    // Nothing else was left in the program folder.
    EXPECT_EQ(programFiles().filter(".xls").size(), 6);
}

TEST_F(FilterReports, ChosenTypeInTheHeading) {
    const DocumentResult r =
        FilterReport(*db, FilterBase::Contracts, 1, {{"TIPCON", "ARENDA"}}, unit, out("a.xls"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(readWithXlrd(out("a.xls")).value("Raport!L3"), "CONTRACTE DE ARENDA");
}

// Lei, kilograms per hectare and euro are never added together: one total per unit under
// the values, each with its unit; a list of one unit keeps its sum, the unit beside it.
TEST_F(FilterReports, ValuesTotalledPerUnit) {
    struct Case {
        const char* name;
        QList<FilterCondition> conditions;
        QList<std::pair<double, QString>> totals;  // from the totals row down
    };
    const QList<Case> cases = {
        {"every unit", {}, {{2000, "EURO"}, {800, "KG/HA"}, {1900, "LEI"}}},
        {"one unit", {{"TIPPLATA", "LEI"}}, {{1900, "LEI"}}},
        {"nothing listed", {{"NRCON", 100, 200}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = out(QString("u%1.xls").arg(c.totals.size()));
        const DocumentResult r = FilterReport(*db, FilterBase::Contracts, 1, c.conditions, unit, file);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        xls::Workbook book;
        ASSERT_TRUE(book.open(file));
        int totalRow = 6;  // 0-based; the first record's row
        while (book.cell(0, totalRow, 0).type == xls::CellValue::Type::Number)
            ++totalRow;
        EXPECT_EQ(book.cell(0, totalRow, 16).text, "TOTAL");
        const int value = 22, unitColumn = 23;  // W, X
        if (c.totals.size() == 1) {
            EXPECT_TRUE(book.cell(0, totalRow, value).isFormula);
            EXPECT_EQ(book.cell(0, totalRow, unitColumn).text, c.totals[0].second);
        }
        if (c.totals.size() > 1) {
            for (int k = 0; k < c.totals.size(); ++k) {
                EXPECT_DOUBLE_EQ(book.cell(0, totalRow + k, value).number, c.totals[k].first) << k;
                EXPECT_EQ(book.cell(0, totalRow + k, unitColumn).text, c.totals[k].second) << k;
                // The area's sum stays once, on the first totals row.
                EXPECT_EQ(book.cell(0, totalRow + k, 21).isFormula, k == 0) << k;
            }
            EXPECT_TRUE(book.cell(0, totalRow + int(c.totals.size()), value).isEmpty());
        }
        if (c.totals.isEmpty()) {
            EXPECT_TRUE(book.cell(0, totalRow, unitColumn).isEmpty());
        }
    }
}

// A user moves the model's columns in the spreadsheet program and saves it as .xls: the
// list still fills by the markers, wherever they stand. "Refa modelul initial" puts the
// shipped model back.
TEST_F(FilterReports, RearrangedModelFillsAndResetPutsBackTheShippedOne) {
    if (!test::haveLibreOffice())
        GTEST_SKIP() << "soffice is not installed";
    const QString model = FilterModelPath(FilterBase::Parcels, 1);
    // Columns in reverse order, written by xlwt and saved again by LibreOffice.
    const QString script = R"PY(
import sys, xlrd, xlwt
src = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
wb = xlwt.Workbook(); ws = wb.add_sheet('Model1')
n = src.ncols
for r in range(src.nrows):
    for c in range(n):
        v = src.cell_value(r, c)
        if v != '':
            ws.write(r, n - 1 - c, v)
ws.write(7, 0, xlwt.Formula('SUM(A7:A7)'))
wb.save(sys.argv[2])
)PY";
    const QString moved = dir.path() + "/moved/Filtrare1.xls";
    QDir().mkpath(dir.path() + "/moved");
    ASSERT_TRUE(test::python(script, {model, moved}).ok);
    const QStringList saved = test::libreOfficeConvert({moved}, "xls", dir.path() + "/lo");
    ASSERT_EQ(saved.size(), 1);
    ASSERT_TRUE(QFile::remove(model));
    ASSERT_TRUE(QFile::copy(saved.first(), model));

    const DocumentResult r =
        FilterReport(*db, FilterBase::Parcels, 1, {{"TARLANR", "10"}}, unit, out("moved.xls"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const auto book = readWithXlrd(out("moved.xls"));
    // Reversed: "%NRCRT" was in A (now M), "#SUPRAF" in I (now E), "#TARLANR" in D (now J).
    EXPECT_EQ(book.value("Model1!M7"), "1");
    EXPECT_EQ(book.value("Model1!M8"), "2");
    EXPECT_EQ(book.value("Model1!J7"), "10");
    QStringList areas{book.value("Model1!E7"), book.value("Model1!E8")};
    areas.sort();
    EXPECT_EQ(areas, (QStringList{"0.4", "1.5"}));

    EXPECT_EQ(ResetFilterModel(FilterBase::Parcels, 1), QString());
    QFile shipped(embeddedResourcePath("Filtrare1", "Model")), now(model);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly) && now.open(QIODevice::ReadOnly));
    EXPECT_EQ(now.readAll(), shipped.readAll());
}

TEST_F(FilterReports, ModelOpenInTheSpreadsheetProgramIsNotReset) {
    const QString model = FilterModelPath(FilterBase::Contracts, 2);
    QFile lock(dataFolder() + "/.~lock.Expirate2.xls#");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    EXPECT_EQ(ResetFilterModel(FilterBase::Contracts, 2), "Inchideti mai intai Excelul!");
    EXPECT_TRUE(QFile::exists(model));
}

// A model that is no workbook, and one whose "#DBF" row the user deleted: a clear message,
// no workbook, the data folder untouched.
TEST_F(FilterReports, DamagedModelsAreRefused) {
    const QString model = FilterModelPath(FilterBase::Contracts, 3);
    struct Case {
        const char* name;
        std::function<void()> damage;
        QString expected;
    };
    const QList<Case> cases = {
        {"not a workbook",
         [&] {
             QFile f(model);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("Acesta nu este un registru de calcul.\n");
         },
         "Fisierul model " + model + " nu poate fi folosit"},
        {"marker row deleted",
         [&] {
             const QString script = R"PY(
import sys, xlwt
wb = xlwt.Workbook(); ws = wb.add_sheet('Raport')
ws.write(0, 0, '#PRIMARIE'); ws.write(6, 0, '%NRCRT'); ws.write(6, 1, '#NUME1')
wb.save(sys.argv[1])
)PY";
             QFile::remove(model);
             ASSERT_TRUE(test::python(script, {model}).ok);
         },
         "Fisierul model " + model + " nu mai are randul marcat cu #DBF!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        const QStringList before = dataFolderState();
        const QStringList files = programFiles();
        const DocumentResult r = FilterReport(*db, FilterBase::Contracts, 3, {}, unit);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.startsWith(c.expected)) << r.error.toStdString();
        EXPECT_EQ(dataFolderState(), before);
        EXPECT_EQ(programFiles(), files);
    }
}

}  // namespace
}  // namespace tolvan
