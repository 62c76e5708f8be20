// The installer bundle as scripts/make_update_bundle.sh builds it and /bin/sh runs it on a
// folder install: the new files replace the old ones, the data stays, the old ones are kept
// in Previous/ and Previous/rollback puts them back (and forward again); a damaged bundle
// leaves the folder as it was.

#include "cli/cli_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tolvan::test::runCli;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes,
               QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
           f.setPermissions(mode);
}
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther;

struct Ran {
    int code = -1;
    QString out, err;
};

Ran run(const QString& program, const QStringList& args, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// name -> bytes of every file under `folder` (hidden ones too), so "unchanged" means unchanged.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDir dir(folder);
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        if (e.isDir()) {
            const auto inner = snapshot(e.absoluteFilePath());
            for (auto it = inner.begin(); it != inner.end(); ++it)
                files.insert(e.fileName() + "/" + it.key(), it.value());
            files.insert(e.fileName() + "/", {});
        } else {
            files.insert(e.fileName(), readAll(e.absoluteFilePath()));
        }
    }
    return files;
}

class UpdateBundle : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // A build folder holding the new version's program and the real tolvan-cli to sign.
        ASSERT_TRUE(QDir().mkpath(path("build/src/app")));
        ASSERT_TRUE(QDir().mkpath(path("build/src/cli")));
        ASSERT_TRUE(writeFile(path("build/src/app/CTolvan"), m_newProgram, kExecutable));
        ASSERT_TRUE(QFile::link(QStringLiteral(TOLVAN_CLI), path("build/src/cli/tolvan-cli")));
        ASSERT_TRUE(writeFile(path("maker.key"), QByteArray(32, 'k').toBase64() + "\n"));

        // The folder install of the previous version, with a register in it.
        ASSERT_TRUE(QDir().mkpath(path("inst/Data")));
        ASSERT_TRUE(QDir().mkpath(path("inst/Temp")));
        ASSERT_TRUE(writeFile(path("inst/CTolvan"), "#!/bin/sh\necho 1.0151\n", kExecutable));
        ASSERT_TRUE(writeFile(path("inst/VERSION"), "1.0151\n"));
        ASSERT_TRUE(writeFile(path("inst/Data/Tolvan.set"), "[47]\r\nVER=1.0151\r\n"));
        ASSERT_TRUE(writeFile(path("inst/Data/Contract.dbf"), QByteArray(3000, 'c')));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    Ran makeBundle() {
        return run(QStringLiteral("bash"),
                   {QStringLiteral(TOLVAN_SOURCE) + "/scripts/make_update_bundle.sh", "--build",
                    path("build"), "--version", "1.0152", path("out"), path("maker.key")},
                   m_dir.path());
    }
    Ran install(const QString& bundle) {
        return run("/bin/sh", {bundle, path("inst/CTolvan")}, path("inst"));
    }

    QTemporaryDir m_dir;
    const QByteArray m_newProgram = "#!/bin/sh\necho 1.0152\n" + QByteArray(20000, '#') + "\n";
};

TEST_F(UpdateBundle, ReplacesTheProgramFilesKeepsTheDataAndRollsBack) {
    const Ran made = makeBundle();
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QString bundle = path("out/UpTolvan");
    ASSERT_TRUE(QFile::exists(bundle + ".sig"));

    // The signature is the maker key's: tolvan-cli checks it against the key it printed.
    const QRegularExpression keyLine("UpdateKey\\): (\\S+)");
    const auto match = keyLine.match(made.out);
    ASSERT_TRUE(match.hasMatch()) << made.out.toStdString();
    ASSERT_EQ(runCli(path("cli"), {"machine", "set", "UpdateKey", match.captured(1)}).exitCode, 0);
    EXPECT_EQ(runCli(path("cli"), {"update", "verify", bundle}).exitCode, 0);

    const auto before = snapshot(path("inst"));
    const Ran installed = install(bundle);
    ASSERT_EQ(installed.code, 0) << installed.err.toStdString();

    EXPECT_EQ(readAll(path("inst/CTolvan")), m_newProgram);
    EXPECT_TRUE(QFileInfo(path("inst/CTolvan")).isExecutable());
    EXPECT_TRUE(QFileInfo(path("inst/tolvan-cli")).isExecutable());
    EXPECT_EQ(readAll(path("inst/VERSION")), QByteArray("1.0152\n"));
    const auto after = snapshot(path("inst"));
    for (const QString name : {"Data/", "Data/Tolvan.set", "Data/Contract.dbf", "Temp/"})
        EXPECT_EQ(after.value(name), before.value(name)) << name.toStdString();
    EXPECT_EQ(readAll(path("inst/Previous/CTolvan")), before.value("CTolvan"));
    EXPECT_EQ(readAll(path("inst/Previous/VERSION")), QByteArray("1.0151\n"));
    // Nothing of the work is left beside the program, and the bundle itself is untouched.
    for (const QString& name : after.keys())
        EXPECT_FALSE(name.startsWith(".")) << name.toStdString();
    EXPECT_TRUE(QFile::exists(bundle));

    // Back to the previous version: the files it did not have go away, the register stays.
    Ran back = run("/bin/sh", {path("inst/Previous/rollback")}, m_dir.path());
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    auto rolledBack = snapshot(path("inst"));
    for (const QString name : {"CTolvan", "VERSION", "Data/Tolvan.set", "Data/Contract.dbf"})
        EXPECT_EQ(rolledBack.value(name), before.value(name)) << name.toStdString();
    EXPECT_FALSE(QFile::exists(path("inst/tolvan-cli")));
    EXPECT_EQ(readAll(path("inst/Previous/VERSION")), QByteArray("1.0152\n"));

    // And forward again from what the roll-back kept.
    back = run("/bin/sh", {path("inst/Previous/rollback")}, m_dir.path());
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    EXPECT_EQ(readAll(path("inst/CTolvan")), m_newProgram);
    EXPECT_EQ(readAll(path("inst/VERSION")), QByteArray("1.0152\n"));
    EXPECT_TRUE(QFileInfo(path("inst/tolvan-cli")).isExecutable());
}

TEST_F(UpdateBundle, ADamagedBundleLeavesTheFolderAsItWas) {
    ASSERT_EQ(makeBundle().code, 0);
    const QByteArray whole = readAll(path("out/UpTolvan"));
    const auto before = snapshot(path("inst"));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut short", whole.left(whole.size() - 2000)},
        {"a byte changed in the files", [&] {
             QByteArray b = whole;
             b[b.size() - 3000] = char(b[b.size() - 3000] ^ 0x55);
             return b;
         }()},
        {"no files at all", whole.left(whole.indexOf("\nesac\nexit 0\n") + 13)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(path("damaged"), c.bytes));
        const Ran r = install(path("damaged"));
        EXPECT_NE(r.code, 0);
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_EQ(snapshot(path("inst")), before);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
