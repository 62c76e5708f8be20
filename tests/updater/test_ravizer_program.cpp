// The RaVizer program as the main program starts it: a second start hands over to the first
// and ends, a run with the four facts checks the maker's list and removes its own file at the
// end, and a start with fewer facts ends without doing anything.

#include "cli/cli_runner.h"
#include "http_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tolvan::test::HttpPeer;
using tolvan::test::runCli;

namespace {

class RaVizerProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        m_program = m_home.filePath("RaVizer");
        ASSERT_TRUE(QFile::copy(QStringLiteral(RAVIZER), m_program));
        ASSERT_EQ(runCli(m_home.path(), {"machine", "set", "ServiceUrl", m_peer.url()}).exitCode, 0);
    }
    void start(QProcess& process, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOLVAN_CONFIG_HOME", m_home.filePath("cfg"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_home.path());
        process.start(m_program, args);
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    QTemporaryDir m_home;
    HttpPeer m_peer;
    QString m_program;
};

TEST_F(RaVizerProgram, OneRunsChecksAndRemovesItself) {
    m_peer.answer("/demo/UpList.php", {200, "[47]\nVER=1.0151\nFILE=http://h.ro/demo/UpTolvan\n"});
    QProcess first, second;
    start(first, {"47", "1.0151", "12", "Gura Ialomitei"});
    QThread::msleep(1500);
    QElapsedTimer clock;
    clock.start();
    start(second, {"47", "1.0151", "12", "Gura Ialomitei"});
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_LT(clock.elapsed(), 4000);  // it did not wait for its own start delay
    EXPECT_EQ(first.state(), QProcess::Running);

    // 4 s to read the facts, 5 s to check, 4 s to close.
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(m_peer.targets(),
              QStringList{"/demo/UpList.php?pr=47&nj=12&lc=Gura%20Ialomitei&ver=1.0151"});
    EXPECT_FALSE(QFile::exists(m_program));
    EXPECT_FALSE(QFile::exists(m_home.filePath("info.txt")));
}

TEST_F(RaVizerProgram, TooFewFactsEndQuietly) {
    QProcess process;
    start(process, {"47", "1.0151", "12"});
    ASSERT_TRUE(process.waitForFinished(15000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(m_peer.targets().isEmpty());
    EXPECT_TRUE(QFile::exists(m_program));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
