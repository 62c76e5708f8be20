// Creation of the four tables in their current layout.

#include "datastore/core/tables.h"
#include "datastore_fixture.h"

#include <QFile>

namespace tolvan::test {
namespace {

using Columns = QList<std::tuple<const char*, char, int, int>>;

// The layouts as the register's files carry them, written out independently of tables.cpp.
const QList<std::pair<const char*, Columns>> kExpected = {
    {"Log", {{"IDLOG", 'N', 10, 0}, {"DATAL", 'D', 8, 0}, {"ORA", 'C', 12, 0},
             {"ACTIUNE", 'C', 120, 0}, {"UTILIZATOR", 'C', 16, 0}}},
    {"Contract",
     {{"IDCON", 'N', 10, 0},   {"TIPCON", 'C', 32, 0},   {"NRCON", 'N', 12, 0},
      {"NRCPER", 'C', 12, 0},  {"DATACON", 'D', 8, 0},   {"NRINREG", 'N', 12, 0},
      {"NRIPER", 'C', 12, 0},  {"DATAINREG", 'D', 8, 0}, {"EXPIRA", 'D', 8, 0},
      {"NUME1", 'C', 40, 0},   {"CNP1", 'C', 13, 0},     {"ADRESA1", 'C', 80, 0},
      {"LOC1", 'C', 24, 0},    {"JUD1", 'C', 24, 0},     {"MAMA", 'C', 24, 0},
      {"TATA", 'C', 24, 0},    {"CISERIA", 'C', 4, 0},   {"CINR", 'C', 10, 0},
      {"CIPOL", 'C', 32, 0},   {"ACTP", 'C', 240, 0},    {"TELEFON", 'C', 25, 0},
      {"EMAIL", 'C', 60, 0},   {"NOTIFICARI", 'C', 200, 0}, {"NUME2", 'C', 250, 0},
      {"CNP2", 'C', 13, 0},    {"ADRESA2", 'C', 80, 0},  {"LOC2", 'C', 24, 0},
      {"JUD2", 'C', 24, 0},    {"SUPRAFT", 'N', 10, 4},  {"VALOARE", 'N', 12, 4},
      {"OBS", 'C', 254, 0},    {"TIPPLATA", 'C', 10, 0}, {"FISIER", 'C', 160, 0}}},
    {"Parcele",
     {{"IDCON", 'N', 10, 0},    {"IDPARC", 'N', 10, 0},   {"ACT", 'C', 32, 0},
      {"TARLADEN", 'C', 32, 0}, {"TARLANR", 'C', 32, 0},  {"PARCNR", 'N', 10, 0},
      {"PARCDET", 'C', 20, 0},  {"APARCNR", 'N', 6, 0},   {"ACULTNR", 'C', 4, 0},
      {"BLOCF", 'N', 10, 0},    {"NRCAD", 'C', 30, 0},    {"NRCADOLD", 'C', 30, 0},
      {"CATEG", 'C', 40, 0},    {"CULTURA", 'C', 40, 0},  {"SUPRAF", 'N', 10, 4},
      {"SUPU", 'N', 10, 4},     {"VECINN", 'C', 100, 0},  {"VECINE", 'C', 100, 0},
      {"VECINS", 'C', 100, 0},  {"VECINV", 'C', 100, 0},  {"LOCALIT", 'C', 32, 0},
      {"SIRUTA", 'N', 6, 0}}},
    {"Plati2",
     {{"IDCON", 'N', 10, 0},   {"IDPLATA", 'N', 10, 0},  {"TIPPLATA", 'N', 6, 0},
      {"DOCJUS", 'C', 32, 0},  {"NRP", 'C', 12, 0},      {"DATAP", 'D', 8, 0},
      {"ANAFERENT", 'N', 6, 0}, {"PRODUS", 'C', 32, 0},  {"UM", 'C', 5, 0},
      {"BUC", 'N', 10, 2},     {"PRETU", 'N', 10, 2},    {"DEPLATA", 'N', 10, 2},
      {"PLATA", 'N', 10, 2},   {"SCOP", 'C', 240, 0}}},
};

using TablesTest = DataFolderTest;

// CreateMissingTables runs on the fixture's empty folder. Each file is then read back with
// dbfread, an outside reader, so the check does not rely on the project's own dBase code. Every
// column must match kExpected in order by name, type letter, width and decimals, and each table
// must hold no records.
TEST_F(TablesTest, EmptyFolderGetsTheFourTablesThatAnIndependentReaderReads) {
    ASSERT_TRUE(CreateMissingTables().ok());
    for (const auto& [table, columns] : kExpected) {
        SCOPED_TRACE(table);
        // The reader's JSON holds a "fields" array with one [name, type, width, decimals] array
        // per column, which indices 0 to 3 below read.
        const QJsonObject t = readWithDbfread(path(QLatin1String(table) + QStringLiteral(".dbf")));
        const QJsonArray fields = t.value(QStringLiteral("fields")).toArray();
        // On a count mismatch the ASSERT ends this table's check, so the index loop below never
        // reads past the reader's fields.
        ASSERT_EQ(fields.size(), columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            const auto& [name, type, width, decimals] = columns[i];
            const QJsonArray f = fields[i].toArray();
            EXPECT_EQ(f[0].toString().toStdString(), name);
            // The expected type is a single char, so it is widened to a one-letter string to
            // compare with the reader's text.
            EXPECT_EQ(f[1].toString().toStdString(), std::string(1, type)) << name;
            EXPECT_EQ(f[2].toInt(), width) << name;
            EXPECT_EQ(f[3].toInt(), decimals) << name;
        }
        EXPECT_TRUE(t.value(QStringLiteral("records")).toArray().isEmpty());
    }
}

// tableList names only the three data tables, in this order and without Log. The upper-case
// "PLATI2" still finds a layout, while the old single-table name Contracte finds none.
TEST_F(TablesTest, TableListLeavesOutTheLog) {
    EXPECT_EQ(tableList(), QStringList({"Contract", "Parcele", "Plati2"}));
    EXPECT_NE(tableLayout(QStringLiteral("PLATI2")), nullptr);
    EXPECT_EQ(tableLayout(QStringLiteral("Contracte")), nullptr);
}

// An upper-case CONTRACT.DBF with only two columns and one row stands for an existing table. Its
// bytes are captured before CreateMissingTables and compared after, so any rewrite, padding or
// layout change fails the test.
TEST_F(TablesTest, ExistingFilesAreNeverTouchedWhateverTheirCaseOrLayout) {
    // An old archive's upper-case file with an older layout, and one present table.
    makeTable(QStringLiteral("CONTRACT.DBF"), {N("IDCON", 10), C("NUME1", 40)},
              {{qint64(3), QStringLiteral("POPESCU ION")}});
    QFile f(path(QStringLiteral("CONTRACT.DBF")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    ASSERT_TRUE(CreateMissingTables().ok());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // The upper-case file counts as the Contract table, so no lower-case Contract.dbf may appear
    // beside it. The three tables with no file are still created.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Contract.dbf"))));
    for (const char* t : {"Log.dbf", "Parcele.dbf", "Plati2.dbf"})
        EXPECT_TRUE(QFile::exists(path(QLatin1String(t)))) << t;
}

TEST_F(TablesTest, AFolderThatCannotBeWrittenIsReported) {
    // The data folder points at a path under the fixture folder that the test never creates, so
    // creation must fail and carry a non-empty message.
    appState().dataFolder = data + QStringLiteral("/missing");
    const auto s = CreateMissingTables();
    ASSERT_FALSE(s.ok());
    EXPECT_FALSE(s.error().text().isEmpty());
}

}  // namespace
}  // namespace tolvan::test
