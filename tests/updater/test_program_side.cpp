// The program's side of an update, with a key pair made here and a recorded start instead of
// a real one: the installer bundle runs only when its signature verifies, and then exactly
// once (UpGradeOn 0 -> 1 -> 0); a bundle that does not verify is deleted with its signature.
// The updater is written with mode 0755 through a rename, never over a running copy, and not
// at all while one still runs; a package install (a folder that cannot be written, or the
// package's marker beside it) sends it to the cache folder.

#include "platform/shell/single_instance.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/settings.h"
#include "updater/core/bundle_signature.h"
#include "updater/core/program_side.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sodium.h>

#include <sys/stat.h>

using namespace tolvan::updater;

namespace {

struct KeyPair {
    QByteArray secret, pub;
};

KeyPair makeKeyPair() {
    EXPECT_GE(sodium_init(), 0);
    KeyPair k;
    k.secret.resize(crypto_sign_SECRETKEYBYTES);
    k.pub.resize(crypto_sign_PUBLICKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.pub.data()),
                        reinterpret_cast<unsigned char*>(k.secret.data()));
    return k;
}

struct Started {
    QString program;
    QStringList arguments;
    QString folder;
};

class ProgramSide : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        tolvan::AppState& state = tolvan::appState();
        state.windowsFolder = m_dir.filePath("cfg");
        state.dataFolder = state.localDataFolder = m_dir.filePath("inst/Data");
        ASSERT_TRUE(QDir().mkpath(state.windowsFolder));
        ASSERT_TRUE(QDir().mkpath(state.dataFolder));
        m_folder = m_dir.filePath("inst");
        m_bundle = m_folder + "/UpTolvan";
        ASSERT_TRUE(tolvan::WriteMachineSetting("UpdateKey", QString::fromLatin1(m_maker.pub.toBase64())));
        qputenv("XDG_CACHE_HOME", m_dir.filePath("cache").toLocal8Bit());
        m_installer = bundleOf(m_dir.path(), "1.0152");
        ASSERT_FALSE(m_installer.isEmpty());
    }

    void placeBundle(const QByteArray& bytes, const QByteArray& secret) {
        ASSERT_TRUE(writeFile(m_bundle, bytes));
        ASSERT_TRUE(SignBundle(m_bundle, secret));
    }
    StartDetached recorder(bool succeed = true) {
        return [this, succeed](const QString& p, const QStringList& a, const QString& f) {
            m_started.append({p, a, f});
            return succeed;
        };
    }
    HandOver handOver(bool startSucceeds = true) {
        return HandOverToInstaller(m_folder, m_folder + "/CTolvan", recorder(startSucceeds));
    }
    QString flag() const { return tolvan::ReadSetting("Server", "UpGradeOn"); }

    QTemporaryDir m_dir;
    KeyPair m_maker = makeKeyPair();
    QString m_folder, m_bundle;
    QList<Started> m_started;
    QByteArray m_installer;  // signed bundles of a newer version than the running one
};

TEST_F(ProgramSide, AVerifiedInstallerRunsExactlyOnce) {
    placeBundle(m_installer, m_maker.secret);
    EXPECT_EQ(flag(), "");

    EXPECT_EQ(handOver(), HandOver::Started);
    ASSERT_EQ(m_started.size(), 1);
    EXPECT_EQ(m_started[0].program, "/bin/sh");
    EXPECT_EQ(m_started[0].arguments, (QStringList{m_bundle, m_folder + "/CTolvan"}));
    EXPECT_EQ(m_started[0].folder, m_folder);
    EXPECT_EQ(flag(), "1");
    EXPECT_TRUE(QFile::exists(m_bundle));  // it is running from there

    // The next start: the installer has run; it is removed with its signature, not run again.
    EXPECT_EQ(handOver(), HandOver::Finished);
    EXPECT_EQ(m_started.size(), 1);
    EXPECT_EQ(flag(), "0");
    EXPECT_FALSE(QFile::exists(m_bundle));
    EXPECT_FALSE(QFile::exists(m_bundle + ".sig"));

    EXPECT_EQ(handOver(), HandOver::NoInstaller);
    EXPECT_EQ(m_started.size(), 1);
    EXPECT_EQ(flag(), "0");

    // A later update starts again from "0".
    placeBundle(m_installer + "v3", m_maker.secret);
    EXPECT_EQ(handOver(), HandOver::Started);
    EXPECT_EQ(m_started.size(), 2);
    EXPECT_EQ(flag(), "1");
}

TEST_F(ProgramSide, AnInstallerThatDoesNotVerifyIsDeletedAndNeverRun) {
    const KeyPair other = makeKeyPair();
    QByteArray flipped = m_installer;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x20);
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"one byte flipped after signing",
         [&] {
             placeBundle(m_installer, m_maker.secret);
             ASSERT_TRUE(writeFile(m_bundle, flipped));
         }},
        {"signed with another key", [&] { placeBundle(m_installer, other.secret); }},
        {"no signature",
         [&] {
             placeBundle(m_installer, m_maker.secret);
             QFile::remove(m_bundle + ".sig");
         }},
        {"signature of another file",
         [&] {
             placeBundle(m_installer + "x", m_maker.secret);
             ASSERT_TRUE(writeFile(m_bundle, m_installer));
         }},
        {"no key to check with",
         [&] {
             placeBundle(m_installer, m_maker.secret);
             ASSERT_TRUE(tolvan::WriteMachineSetting("UpdateKey", "not a key"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tolvan::WriteMachineSetting("UpdateKey", QString::fromLatin1(m_maker.pub.toBase64())));
        ASSERT_TRUE(tolvan::WriteSetting("Server", "UpGradeOn", "0"));
        c.arrange();
        QString reason;
        EXPECT_EQ(HandOverToInstaller(m_folder, m_folder + "/CTolvan", recorder(), &reason),
                  HandOver::Refused);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_TRUE(m_started.isEmpty());
        EXPECT_EQ(flag(), "0");
        EXPECT_FALSE(QFile::exists(m_bundle));
        EXPECT_FALSE(QFile::exists(m_bundle + ".sig"));
    }
}

// A bundle the maker signed is still refused when it would go back to an older version (or
// install the same one again), or when the installer would put a link, a folder or a path in
// place of a program file.
TEST_F(ProgramSide, ASignedBundleThatIsNotNewerOrHoldsALinkIsNeverRun) {
    ASSERT_EQ(tolvan::programVersionText(), QStringLiteral("1.0151"));
    const QString scratch = m_dir.path();
    auto files = [](const QString& stage) {
        writeFile(stage + "/MANIFEST", "CTolvan\nVERSION\n");
        writeFile(stage + "/VERSION", "1.0152\n");
    };
    const struct {
        const char* name;
        QByteArray bundle;
        const char* reason;
    } cases[] = {
        {"an older version", bundleOf(scratch, "1.0150"), "versiunea 1.0150"},
        {"the same version", bundleOf(scratch, "1.0151"), "versiunea 1.0151"},
        {"no version", makeBundle(scratch, [](const QString& stage) {
             writeFile(stage + "/CTolvan", "x");
         }, {"CTolvan"}), "ce versiune"},
        {"a program file that is a link", makeBundle(scratch, [&](const QString& stage) {
             files(stage);
             QFile::link("/etc/passwd", stage + "/CTolvan");
         }, {"MANIFEST", "CTolvan", "VERSION"}), "CTolvan"},
        {"a folder", makeBundle(scratch, [&](const QString& stage) {
             files(stage);
             QDir().mkpath(stage + "/Data");
             writeFile(stage + "/Data/Contract.dbf", "x");
         }, {"MANIFEST", "Data", "VERSION"}), "Data"},
        {"a name with a folder", makeBundle(scratch, [&](const QString& stage) {
             files(stage);
             QDir().mkpath(stage + "/Data");
             writeFile(stage + "/Data/Contract.dbf", "x");
         }, {"MANIFEST", "Data/Contract.dbf", "VERSION"}), "Data/Contract.dbf"},
        {"a payload that is not gzip", m_installer.left(4096) + QByteArray(3000, 'z'), "deteriorat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tolvan::WriteSetting("Server", "UpGradeOn", "0"));
        placeBundle(c.bundle, m_maker.secret);
        QString reason;
        EXPECT_EQ(HandOverToInstaller(m_folder, m_folder + "/CTolvan", recorder(), &reason),
                  HandOver::Refused);
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        EXPECT_TRUE(m_started.isEmpty());
        EXPECT_EQ(flag(), "0");
        EXPECT_FALSE(QFile::exists(m_bundle));
        EXPECT_FALSE(QFile::exists(m_bundle + ".sig"));
    }
    placeBundle(m_installer, m_maker.secret);
    EXPECT_EQ(handOver(), HandOver::Started) << "a newer plain bundle still runs";
}

TEST_F(ProgramSide, AnInstallerThatCannotStartIsNotTriedAgain) {
    placeBundle(m_installer, m_maker.secret);
    EXPECT_EQ(handOver(false), HandOver::NotStarted);
    EXPECT_EQ(m_started.size(), 1);
    EXPECT_EQ(flag(), "0");
    EXPECT_FALSE(QFile::exists(m_bundle));

    // A settings file that cannot be written: the flag could not guard a second run.
    placeBundle(m_installer, m_maker.secret);
    ASSERT_TRUE(QDir(tolvan::appState().dataFolder).removeRecursively());
    ASSERT_TRUE(writeFile(tolvan::appState().dataFolder, "a file where the folder was"));
    EXPECT_EQ(handOver(), HandOver::NotStarted);
    EXPECT_EQ(m_started.size(), 1);
    EXPECT_FALSE(QFile::exists(m_bundle));
}

TEST_F(ProgramSide, TheUpdaterIsWrittenExecutableAndStartedWithTheFacts) {
    ASSERT_TRUE(tolvan::WriteSetting("CONST", "JUDET", "12"));
    ASSERT_TRUE(tolvan::WriteSetting("CONST", "COMUNA", "Gura Ialomitei"));
    const QString file = m_folder + "/RaVizer";
    ASSERT_TRUE(writeFile(file, "the updater of the previous start"));
    // A copy still open (as a running program holds its file) keeps reading its own bytes.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));

    const QByteArray updater = "\x7f" "ELF the new updater" + QByteArray(70000, 'u');
    EXPECT_EQ(StartUpdater(m_folder, updater, [] { return false; }, recorder()),
              UpdaterStart::Started);
    EXPECT_EQ(readAll(file), updater);
    EXPECT_EQ(old.readAll(), QByteArray("the updater of the previous start"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(m_started.size(), 1);
    EXPECT_EQ(m_started[0].program, file);
    EXPECT_EQ(m_started[0].arguments,
              (QStringList{"47", "1.0151", "12", "Gura Ialomitei", QFileInfo(m_folder).absoluteFilePath()}));
    EXPECT_EQ(m_started[0].folder, QFileInfo(m_folder).absoluteFilePath());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList{"RaVizer"});
}

TEST_F(ProgramSide, NothingIsWrittenOrStartedWhileAnUpdaterRuns) {
    const QString file = m_folder + "/RaVizer";
    ASSERT_TRUE(writeFile(file, "running"));
    EXPECT_EQ(StartUpdater(m_folder, "new", [] { return true; }, recorder()),
              UpdaterStart::AlreadyRunning);
    EXPECT_EQ(readAll(file), QByteArray("running"));
    EXPECT_TRUE(m_started.isEmpty());

    // The door itself: held while an updater listens, free once it is gone.
    const QString key = tolvan::SingleInstance::keyFor(
        "upd-test-" + QString::number(QCoreApplication::applicationPid()), "Actualizare");
    EXPECT_FALSE(tolvan::SingleInstance::isRunning(key));
    {
        tolvan::SingleInstance updater(key);
        ASSERT_TRUE(updater.listen());
        EXPECT_TRUE(tolvan::SingleInstance::isRunning(key));
        // Asking did not take the door from it.
        EXPECT_TRUE(tolvan::SingleInstance::isRunning(key));
    }
    EXPECT_FALSE(tolvan::SingleInstance::isRunning(key));

    // The lock of an updater that crashed names a process that is gone.
    const QString lockFile = tolvan::SingleInstance::lockPath(key);
    ASSERT_TRUE(writeFile(lockFile, "999999999\nActualizare\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
    EXPECT_FALSE(tolvan::SingleInstance::isRunning(key));
    QFile::remove(lockFile);
}

TEST_F(ProgramSide, APackageInstallStartsTheUpdaterFromTheCacheFolder) {
    ASSERT_TRUE(QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (QFileInfo(m_folder).isWritable()) {
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
        GTEST_SKIP() << "this user can write to any folder";
    }
    const QString cache = m_dir.filePath("cache/tolvan");
    EXPECT_EQ(StartUpdater(m_folder, "updater", [] { return false; }, recorder()),
              UpdaterStart::Started);
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
    EXPECT_EQ(readAll(cache + "/RaVizer"), QByteArray("updater"));
    ASSERT_EQ(m_started.size(), 1);
    EXPECT_EQ(m_started[0].program, cache + "/RaVizer");
    EXPECT_EQ(m_started[0].folder, cache);
    EXPECT_EQ(m_started[0].arguments.value(4), QFileInfo(m_folder).absoluteFilePath());
    EXPECT_FALSE(QFile::exists(m_folder + "/RaVizer"));
}

// Laid out as the system package lays it out, the program's folder is a package install even
// when it can be written, as /usr/bin can by root: the updater goes to the cache folder and
// learns the program's folder, which tells it the same.
TEST_F(ProgramSide, APackageMarkerSendsTheUpdaterToTheCacheFolderEvenIfTheFolderIsWritable) {
    const QString bin = m_dir.filePath("usr/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("usr/share/tolvan")));
    ASSERT_TRUE(writeFile(m_dir.filePath("usr/share/tolvan/package-install"), "package\n"));
    ASSERT_TRUE(QFileInfo(bin).isWritable());

    const QString cache = m_dir.filePath("cache/tolvan");
    EXPECT_EQ(StartUpdater(bin, "updater", [] { return false; }, recorder()),
              UpdaterStart::Started);
    EXPECT_EQ(readAll(cache + "/RaVizer"), QByteArray("updater"));
    ASSERT_EQ(m_started.size(), 1);
    EXPECT_EQ(m_started[0].program, cache + "/RaVizer");
    EXPECT_EQ(m_started[0].folder, cache);
    EXPECT_EQ(m_started[0].arguments.value(4), QFileInfo(bin).absoluteFilePath());
    EXPECT_TRUE(tolvan::isPackageInstall(m_started[0].arguments.value(4)));
    EXPECT_EQ(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(ProgramSide, AFolderThatCannotBeWrittenUsesTheCacheFolder) {
    // Whoever runs the test: a folder that does not exist cannot take the updater either.
    EXPECT_EQ(UpdaterFolder(m_dir.filePath("absent")), m_dir.filePath("cache/tolvan"));
    EXPECT_TRUE(QFileInfo(m_dir.filePath("cache/tolvan")).isDir());
    EXPECT_EQ(UpdaterFolder(m_folder), QFileInfo(m_folder).absoluteFilePath());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
