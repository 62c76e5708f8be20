// tolvan-cli import as a script runs it: counts, exit codes, the dry run, the problem workbook.

#include "cli/cli_runner.h"
#include "platform/xls/xls_tools.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvan {
namespace {

// The run starts from a freshly initialised home. Row 4 of the CSV expires before its contract
// date, so exactly one row is bad.
TEST(ImportCliTest, CountsExitCodesDryRunAndReport) {
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    ASSERT_EQ(test::runCli(home, {"data", "init"}).exitCode, 0);
    const QString file = dir.filePath("r.csv");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBFNr. contract;Data contract;Expira;Nume arendator;Arendas;Judet arendas;Tarla;"
            "Parcela;Suprafata\r\n"
            "1;01.10.2020;30.09.2030;Pop Ion;Agro SRL;IASI;T1;1;1,5\r\n"
            "1;01.10.2020;30.09.2030;Pop Ion;Agro SRL;IASI;T1;2;0,5\r\n"
            "2;01.10.2020;30.09.2019;Pop Ana;Agro SRL;IASI;T1;3;1\r\n");
    f.close();
    // The count and the total area, as printed by the sql command. They are compared as text with
    // the value before any import.
    const auto contracts = [&] {
        return test::runCli(home, {"sql", "SELECT COUNT(*) AS N, SUM(SUPRAFT) AS S FROM Contract"}).out;
    };
    const QString empty = contracts();

    // Without --skip-bad the bad row refuses everything: exit code 1, all three rows counted as
    // omitted, and the tables unchanged.
    auto r = test::runCli(home, {"import", file, "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "contracte 0\nparcele 0\nsolduri 0\nomise 3\n");
    EXPECT_TRUE(r.err.contains("Problema, r, randul 4, Expira, \"30.09.2019\": Data Expirarii incorecta!"))
        << r.err.toStdString();
    EXPECT_EQ(contracts(), empty);

    const QString report = dir.filePath("probleme.xls");
    // A dry run reports what would be written but leaves the tables unchanged. The report's
    // Probleme sheet puts the row number in column C and the message in column F.
    r = test::runCli(home, {"import", file, "--skip-bad", "--dry-run", "--report", report});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "contracte 1\nparcele 2\nsolduri 0\nomise 1\n");
    EXPECT_EQ(contracts(), empty);
    auto dump = test::xlrdDump(report);
    ASSERT_TRUE(dump.ok) << dump.err.toStdString();
    EXPECT_TRUE(dump.out.contains("Probleme!C2\t4")) << dump.out.toStdString();
    EXPECT_TRUE(dump.out.contains("Probleme!F2\tData Expirarii incorecta!")) << dump.out.toStdString();

    r = test::runCli(home, {"import", file, "--skip-bad", "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "contracte 1\nparcele 2\nsolduri 0\nomise 1\n");
    // One contract, with 1.5 + 0.5 = 2 ha.
    EXPECT_TRUE(contracts().contains("1,2")) << contracts().toStdString();

    // A missing file argument, or --map without a value, gives 2. An unreadable file gives 1.
    EXPECT_EQ(test::runCli(home, {"import"}).exitCode, 2);
    EXPECT_EQ(test::runCli(home, {"import", file, "--map"}).exitCode, 2);
    r = test::runCli(home, {"import", dir.filePath("lipsa.xlsx"), "--yes"});
    EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
}  // namespace tolvan
