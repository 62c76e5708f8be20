// tolvan-cli xls dump and xls fill, run as a separate program over a data folder made here.

#include "platform/dbase/database.h"
#include "reports/fill_tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvan;
using namespace tolvan::test;

namespace {

// code stays -1 when the child times out or does not exit normally.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// Each test gets a home folder with a Contract table of two rows and a one-sheet template whose
// marker cells the fill command replaces.
class XlsCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        const QString data = m_home.filePath(QStringLiteral("Data"));
        ASSERT_TRUE(QDir().mkpath(data));
        // This handle lives only in SetUp and is gone before any test starts a child on the
        // folder.
        auto db = dbase::Database::open(data);
        ASSERT_TRUE(db) << db.error().text().toStdString();
        ASSERT_TRUE((*db)->createTable(QStringLiteral("Contract"),
                                       {dbase::Field::numeric(QStringLiteral("IDCON"), 10),
                                        dbase::Field::character(QStringLiteral("NUME1"), 40),
                                        dbase::Field::numeric(QStringLiteral("SUPRAFT"), 10, 4),
                                        dbase::Field::date(QStringLiteral("DATACON"))}));
        // The first row has a zero area and no date, the cases written as "-"; the second has both
        // set.
        const QList<QVariantList> rows = {{1, QStringLiteral("VASILE"), 0.0, QVariant()},
                                          {2, QStringLiteral("ANA"), 2.5, QDate(2024, 2, 29)}};
        for (const QVariantList& r : rows)
            ASSERT_TRUE((*db)->exec(QStringLiteral("INSERT INTO Contract VALUES (?, ?, ?, ?)"), r));

        m_template = m_home.filePath(QStringLiteral("tpl.xls"));
        // Row 2 holds the markers: %NRCRT takes a running number and each #field the query column
        // of that name; the SUM on row 3 is moved down and widened as rows are added.
        ASSERT_EQ(makeTemplate(m_template, R"({'sheets': [{'name': 'S', 'cells': [
            [0, 0, 'Nr'], [0, 1, 'Nume'], [0, 2, 'Suprafata'],
            [1, 0, '%NRCRT'], [1, 1, '#NUME1'], [1, 2, '#SUPRAFT', 'num'],
            [1, 3, '#DATACON', 'date'], [1, 4, '#DBF'],
            [2, 2, '=SUM(C1:C2)', 'num']], 'widths': [[1, 5120]]}]})"),
                  QString());
    }

    // Only TOLVAN_HOME is set; on a timeout the outputs are not read.
    CliRun cli(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLVAN_HOME"), m_home.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TOLVAN_CLI_PATH), args);
        CliRun run;
        if (!p.waitForFinished(60000))
            return run;
        run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = QString::fromUtf8(p.readAllStandardOutput());
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }

    QTemporaryDir m_home;
    QString m_template;
};

// Ordered by NUME1, so the second stored row fills the first data row.
const char* const kQuery = "SELECT NUME1, SUPRAFT, DATACON FROM Contract ORDER BY NUME1";

TEST_F(XlsCli, fillWritesTheQueryAndDumpShowsIt) {
    const QString out = m_home.filePath(QStringLiteral("out.xls"));
    const CliRun fill = cli({"xls", "fill", m_template, out, kQuery});
    ASSERT_EQ(fill.code, 0) << fill.err.toStdString();
    // Standard output is the number of rows written.
    EXPECT_EQ(fill.out, "2\n");

    const XlrdBook b = readWithXlrd(out);
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    EXPECT_EQ(b.value("S!A2"), "1");
    EXPECT_EQ(b.value("S!B2"), "ANA");
    EXPECT_EQ(b.value("S!C2"), "2.5");
    EXPECT_EQ(b.value("S!D2"), QString::number(dayNumber(QDate(2024, 2, 29))));
    EXPECT_EQ(b.value("S!B3"), "VASILE");
    // A zero area and a null date both come out as "-" by default.
    EXPECT_EQ(b.value("S!C3"), "-");
    EXPECT_EQ(b.value("S!D3"), "-");

    const CliRun dump = cli({"xls", "dump", out});
    ASSERT_EQ(dump.code, 0) << dump.err.toStdString();
    const QStringList lines = dump.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains("S!B2\tANA")) << dump.out.toStdString();
    EXPECT_TRUE(lines.contains("S!C2\t2.5"));
    EXPECT_TRUE(lines.contains("S!C3\t-"));
    // With one row more than the template holds, the total moves from row 3 to row 4 and its range
    // grows from C1:C2 to C1:C3.
    EXPECT_TRUE(lines.filter(QRegularExpression("^S!C4\t=SUM\\(C1:C3\\)\t")).size() == 1)
        << dump.out.toStdString();
    EXPECT_TRUE(lines.contains("S!B:B\twidth 5120"));

    const QString zero = m_home.filePath(QStringLiteral("zero.xls"));
    // --zero 0 writes the zero area as 0 instead of "-".
    const CliRun fillZero = cli({"xls", "fill", m_template, zero, kQuery, "--zero", "0"});
    ASSERT_EQ(fillZero.code, 0) << fillZero.err.toStdString();
    EXPECT_EQ(readWithXlrd(zero).value("S!C3"), "0");
}

// Code 2 marks a malformed command line and 1 a failure while running; every refusal writes
// something to standard error.
TEST_F(XlsCli, refusesBadCallsWithAMessage) {
    const QString out = m_home.filePath(QStringLiteral("out.xls"));
    struct Case {
        const char* name;
        QStringList args;
        int code;
    };
    // This one non-workbook file serves as a bad template, as an output that already exists and as
    // a damaged file to dump.
    QFile existing(m_home.filePath(QStringLiteral("exists.xls")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();
    const QList<Case> cases = {
        {"no statement", {"xls", "fill", m_template, out}, 2},
        {"--zero without text", {"xls", "fill", m_template, out, kQuery, "--zero"}, 2},
        {"unknown subcommand", {"xls", "print", m_template}, 2},
        {"bad SQL", {"xls", "fill", m_template, out, "SELECT NOPE FROM Contract"}, 1},
        {"missing template", {"xls", "fill", m_home.filePath("none.xls"), out, kQuery}, 1},
        {"template not a workbook", {"xls", "fill", existing.fileName(), out, kQuery}, 1},
        {"output exists", {"xls", "fill", m_template, existing.fileName(), kQuery}, 1},
        {"dump of a damaged file", {"xls", "dump", existing.fileName()}, 1},
        {"a statement that changes data",
         {"xls", "fill", m_template, out, "DELETE FROM Contract"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.code, c.code) << run.out.toStdString();
        EXPECT_FALSE(run.err.trimmed().isEmpty());
    }
    // No refused call created the output, and the existing file keeps its bytes.
    EXPECT_FALSE(QFile::exists(out));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "keep");
    // The refused DELETE left every contract in place.
    const CliRun fill = cli({"xls", "fill", m_template, out, kQuery});
    EXPECT_EQ(fill.code, 0) << fill.err.toStdString();
    EXPECT_EQ(fill.out, "2\n");
}

}  // namespace
