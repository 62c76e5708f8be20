// tolvan-cli report: each report of the menu run as a script runs it, over the small
// register, and the calls it must refuse.

#include "report_register.h"

#include "reports/fill_tools.h"

#include <QFile>
#include <QProcess>

namespace tolvan {
namespace {

// Adds nothing to test::ReportRegister; the test uses its register helpers, its temporary folder
// dir, its database handle db and its out() path helper.
class ReportCli : public test::ReportRegister {};

TEST_F(ReportCli, EveryReportAndItsRefusals) {
    // The register is written through this process's handle, which is then released so that each
    // tolvan-cli child opens the same data folder by itself.
    putRegister();
    db.reset();
    // One call and its outcome: exit code 0 is checked by reading cell back from the written
    // workbook, 2 is a usage refusal recognised by the usage text, and 1 is a refusal whose error
    // text must start with expected.
    struct Case {
        QStringList args;
        int code;
        QString cell;      // "Sheet!A1" of the workbook written, when it succeeds
        QString expected;  // its value, or the start of the error text
    };
    const QList<Case> cases = {
        {{"report", "filter", "KIND=CONTRACTE", "MODEL=1", "NRCON=5..9"}, 0, "Raport!K9",
         "POPESCU ION"},
        {{"report", "filter", "KIND=SUPRAFETE", "MODEL=3", "LOCALIT=CAREI", "SUPRAF=0.5..1"}, 0,
         "Model3!A10", "3"},
        {{"report", "filter", "NUME1=POPESCU ION", "CNP1=1800101123456"}, 0, "Raport!B7", "5"},
        {{"report", "filter", "KIND=CONTRACTE", "TARLANR=10"}, 2, {}, {}},
        {{"report", "filter", "DATACON=01.01.2015"}, 2, {}, {}},
        {{"report", "filter", "DATACON=01.01.2015..31.02.2015"}, 2, {}, {}},
        {{"report", "filter", "MODEL=4"}, 2, {}, {}},
        {{"report", "filter", "NRCON=10..5"}, 1, {},
         "Intervalul ales pentru Numar Contract este incorect!"},
        {{"report", "borderou"}, 0, "Foaie1!B5", "Nume si prenume arendator"},
        {{"report", "cenbloc", "DATE=15.06.2016", "LOCALIT=CAREI"}, 0, "Raport!N7", "104"},
        {{"report", "blocuri", "15.06.2016"}, 0, "Raport!P7", "104"},
        {{"report", "cenbloc", "DATE=2016-06-15"}, 2, {}, {}},
        // Nothing is in force at the real today: the detail row goes, the totals move up.
        {{"report", "cen1"}, 0, "Centralizator1!A5", "TOTAL"},
        {{"report", "lista", "FROM=01.01.2014", "TO=31.12.2014"}, 0, "Curte Conturi!B9",
         "CRISAN ANA"},
        {{"report", "curtea", "31.12.2015", "01.01.2015"}, 1, {}, "Perioada incorecta!"},
        {{"report", "apia", "LESSEE=AGRO SRL", "NRFROM=7", "NRTO=5"}, 1, {},
         "Intervalul ales pentru numar de contract este incorect!"},
        {{"report", "apia", "DETAILS=2"}, 2, {}, {}},
        {{"report", "apia", "NRFROM=5"}, 2, {}, {}},
        {{"report", "apia"}, 0, "APIA!A1", "VIZA PRIMARIEI"},
        {{"report", "cenarend"}, 0, "CenArendatori!C6", "TOTAL"},
        {{"report", "statistica", "YEAR=2016"}, 0, "Cap2-Arenda!H7", "800 KG/HA"},
        {{"report", "statistica", "YEAR=doua mii"}, 2, {}, {}},
        {{"report", "tarlale", "EXTRA=1"}, 2, {}, {}},
        {{"report", "bogus"}, 2, {}, {}},
    };
    // Each case writes its own numbered file (cli0.xls, cli1.xls and so on), so a refused call's
    // missing file is never masked by an earlier case's output.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString file = out(QString("cli%1.xls").arg(n++));
        QProcess p;
        // The home and configuration folders both point into the fixture's folder, so the child
        // reads the test register and settings, not those of the machine.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOLVAN_HOME", dir.path());
        env.insert("TOLVAN_CONFIG_HOME", dir.path() + "/config");
        p.setProcessEnvironment(env);
        // The output path goes after the case's own arguments, so every call names a file and a
        // refusal can be checked to leave it absent.
        p.start(TOLVAN_CLI_PATH, QStringList(c.args) << "--out" << file);
        // A child that runs past two minutes stops the whole test instead of letting later cases
        // read a half-finished process.
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
        EXPECT_EQ(p.exitCode(), c.code) << err.toStdString();
        // On success the only standard output is the path written.
        if (c.code == 0) {
            EXPECT_EQ(out, file);
            const auto book = test::readWithXlrd(file);
            ASSERT_TRUE(book.ok) << book.error.toStdString();
            EXPECT_EQ(book.value(c.cell), c.expected);
        } else {
            // Any refusal, with either code, must leave no workbook behind.
            EXPECT_FALSE(QFile::exists(file));
            if (c.code == 2) {
                EXPECT_TRUE(err.contains("usage: tolvan-cli report")) << err.toStdString();
            } else {
                EXPECT_TRUE(err.startsWith(c.expected)) << err.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace tolvan
