// Which folder holds the program's files. A prefix laid out as the system package lays it out
// (bin/ and share/tolvan/package-install) is a package install even when its bin/ can be
// written, as /usr/bin can by root: Data and Temp go to the user's data folder and bin/ stays
// as it was. Without the marker a writable folder is still a folder install.

#include "startup/core/folders.h"

#include "startup/core/appstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "startup/core/print_qt.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tolvan {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_bin = m_dir.filePath("prefix/bin");
        m_userData = m_dir.filePath("home/share");
        ASSERT_TRUE(QDir().mkpath(m_bin));
    }
    void TearDown() override { appState() = m_savedState; }

    void placeMarker() {
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath("prefix/share/tolvan")));
        QFile marker(m_dir.filePath("prefix/share/tolvan/package-install"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        ASSERT_GT(marker.write("installed by the package manager\n"), 0);
    }
    QStringList binEntries() const {
        return QDir(m_bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
    QString m_bin, m_userData;
    AppState m_savedState = appState();
    ScopedEnv m_home{"TOLVAN_HOME", QString()};
    ScopedEnv m_data{"XDG_DATA_HOME", m_dir.filePath("home/share")};
    ScopedEnv m_config{"TOLVAN_CONFIG_HOME", m_dir.filePath("home/config")};
};

TEST_F(ProgramFolder, TheMarkerMakesAWritableFolderAPackageInstall) {
    placeMarker();
    ASSERT_TRUE(QFileInfo(m_bin).isWritable());  // whoever runs the test owns it
    EXPECT_TRUE(isPackageInstall(m_bin));
    // Reached through a path that is not yet clean, as argv[0] may give it.
    EXPECT_TRUE(isPackageInstall(m_dir.filePath("prefix/share/../bin/")));

    const QString folder = resolveProgramFolder(m_bin);
    EXPECT_EQ(folder, m_userData + "/tolvan");
    QString error;
    ASSERT_TRUE(initialiseFolders(folder, &error)) << error.toStdString();
    EXPECT_EQ(appState().dataFolder, m_userData + "/tolvan/Data");
    EXPECT_EQ(appState().tempFolder, m_userData + "/tolvan/Temp");
    EXPECT_TRUE(QFileInfo(m_userData + "/tolvan/Data").isDir());
    EXPECT_EQ(binEntries(), QStringList());

    // TOLVAN_HOME still names the folder outright.
    ScopedEnv home("TOLVAN_HOME", m_dir.filePath("chosen/"));
    EXPECT_EQ(resolveProgramFolder(m_bin), m_dir.filePath("chosen"));
}

TEST_F(ProgramFolder, WithoutTheMarkerAWritableFolderIsAFolderInstall) {
    // A marker anywhere but ../share/tolvan is no marker: a folder install unpacked next to
    // other files keeps its data beside the program.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("prefix/bin/share/tolvan")));
    ASSERT_TRUE(QFile(m_bin + "/share/tolvan/package-install").open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile(m_dir.filePath("prefix/package-install")).open(QIODevice::WriteOnly));
    EXPECT_FALSE(isPackageInstall(m_bin));

    const QString folder = resolveProgramFolder(m_bin);
    EXPECT_EQ(folder, QFileInfo(m_bin).absoluteFilePath());
    QString error;
    ASSERT_TRUE(initialiseFolders(folder, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(m_bin + "/Data").isDir());
    EXPECT_TRUE(QFileInfo(m_bin + "/Temp").isDir());
    EXPECT_FALSE(QFileInfo::exists(m_userData + "/tolvan"));
}

TEST_F(ProgramFolder, AFolderThatCannotBeWrittenIsAPackageInstall) {
    EXPECT_TRUE(isPackageInstall(m_dir.filePath("prefix/absent")));
    EXPECT_EQ(resolveProgramFolder(m_dir.filePath("prefix/absent")), m_userData + "/tolvan");
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes to any folder; the marker is what tells root";
    ASSERT_TRUE(QFile::setPermissions(m_bin, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_TRUE(isPackageInstall(m_bin));
    EXPECT_EQ(resolveProgramFolder(m_bin), m_userData + "/tolvan");
    QFile::setPermissions(m_bin, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner);
}

}  // namespace
}  // namespace tolvan
