// The output writer: whole files replaced through a rename, appends, links refused, and
// the system's reason in every failure, a full disk included.

#include "platform/files/output_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvan::files;

namespace {

// Returns the marker "<absent>" when the file cannot be opened, so a missing output fails the
// content comparisons instead of matching empty bytes.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// True only when the file opened and every byte was written.
bool put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Lists hidden and system entries too, sorted by name, so anything the writer leaves beside the
// output shows up in the comparison.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot, QDir::Name);
}

// The second content is longer than the first and is then appended to; the final listing holds
// only the output, so no extra file is left behind by either call.
TEST(OutputFile, WholeFileReplacesTheOldContentAndLeavesNothingElse) {
    QTemporaryDir dir;
    const QString out = dir.filePath("C17.rtf");
    QString error;
    ASSERT_TRUE(writeWholeFile(out, "first", &error)) << error.toStdString();
    ASSERT_TRUE(writeWholeFile(out, "second, longer", &error)) << error.toStdString();
    EXPECT_EQ(readAll(out), "second, longer");
    ASSERT_TRUE(appendToFile(out, " + more", &error)) << error.toStdString();
    EXPECT_EQ(readAll(out), "second, longer + more");
    EXPECT_EQ(entries(dir.path()), QStringList{"C17.rtf"});
}

// A link where an output goes, dangling or not, is never written through: the message
// names the file, the place it points to stays as it was.
TEST(OutputFile, SymbolicLinksAreRefused) {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("victim.txt");
    const QString existing = elsewhere.filePath("kept.txt");
    ASSERT_TRUE(put(existing, "kept"));
    // One link points at a file that does not exist and one at a file that does, covering both the
    // dangling and the live case.
    const struct {
        const char* name;
        QString pointsTo;
    } links[] = {{"dangling.xls", target}, {"existing.xls", existing}};
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        const QString link = dir.filePath(QString::fromLatin1(l.name));
        ASSERT_EQ(::symlink(QFile::encodeName(l.pointsTo).constData(),
                            QFile::encodeName(link).constData()),
                  0);
        EXPECT_TRUE(isSymbolicLink(link));
        QString error;
        EXPECT_FALSE(writeWholeFile(link, "payload", &error));
        EXPECT_TRUE(error.contains(link)) << error.toStdString();
        EXPECT_TRUE(error.contains("legatura simbolica")) << error.toStdString();
        // Cleared so the append checks cannot pass on text left over from the whole-file failure.
        error.clear();
        EXPECT_FALSE(appendToFile(link, "payload", &error));
        EXPECT_TRUE(error.contains(link) && error.contains("legatura simbolica"))
            << error.toStdString();
        EXPECT_TRUE(isSymbolicLink(link));
    }
    // Neither call created the dangling target or changed the live one.
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(readAll(existing), "kept");
    EXPECT_EQ(entries(dir.path()), QStringList({"dangling.xls", "existing.xls"}));
}

TEST(OutputFile, FailuresNameTheFileAndTheSystemReason) {
    QTemporaryDir dir;
    // A directory bearing an output's name makes opening it for writing fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.xls"));
    // The reason for the append-to-a-folder case is empty, and an empty string is contained in
    // every QString, so that row checks only the prefix and the absence of an unknown-error text.
    const struct {
        const char* name;
        QString path;
        bool append;
        QString reason;
    } cases[] = {
        {"missing folder", dir.filePath("nu/exista.xls"), false, QString::fromLocal8Bit(strerror(ENOENT))},
        {"append to a missing file", dir.filePath("absent.rtf"), true, QString::fromLocal8Bit(strerror(ENOENT))},
        {"a folder in its place", dir.filePath("folder.xls"), false, "dosar"},
        {"append to a folder", dir.filePath("folder.xls"), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const bool ok = c.append ? appendToFile(c.path, "x", &error)
                                 : writeWholeFile(c.path, "x", &error);
        EXPECT_FALSE(ok);
        // Every failure message starts with the same prefix and the path, followed by the reason.
        EXPECT_TRUE(error.startsWith("Fisierul " + c.path + " nu poate fi scris: "))
            << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_FALSE(error.contains("Unknown error")) << error.toStdString();
    }
}

// A small file system of its own, in a private mount namespace of a child process, so a
// real full disk is seen without touching the machine's disks. Skipped where the system
// does not let a process have its own mounts.
TEST(OutputFile, AFullDiskIsReportedWithItsReasonAndLeavesNoPart) {
    // The child does the writing and sends its results back through the pipe, because its mounts
    // are invisible to the parent.
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        QByteArray report;
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        // Root only needs a new mount namespace; any other user first needs a user namespace to be
        // allowed to mount.
        bool own = ::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) == 0;
        if (own && uid != 0) {
            const auto writeProc = [](const char* file, const QByteArray& text) {
                QFile f(QString::fromLatin1(file));
                return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
            };
            // The kernel requires setgroups to be denied before an unprivileged process may write
            // gid_map; its result is not checked.
            writeProc("/proc/self/setgroups", "deny");
            own = writeProc("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") &&
                  writeProc("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1");
        }
        // Making every mount private keeps the tmpfs from reaching the parent's namespace; the 64
        // KiB tmpfs then covers the temporary folder.
        own = own && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
              ::mount("tolvan", folder.constData(), "tmpfs", 0, "size=64k") == 0;
        if (!own) {
            report = "SKIP";
        } else {
            const QString out = dir.filePath("Rap0.xls");
            // At 256 KiB, four times the tmpfs size, the data cannot fit.
            const QByteArray big(256 * 1024, 'x');
            QString whole, append;
            const bool wrote = writeWholeFile(out, big, &whole);
            // This succeeds only if the failed write freed all the space it used.
            const bool small = writeWholeFile(out, "small", nullptr);
            const bool appended = appendToFile(out, big, &append);
            // The report has four lines: three result digits, two messages and the folder listing.
            report = QByteArray(wrote ? "1" : "0") + (small ? "1" : "0") +
                     (appended ? "1" : "0") + '\n' + whole.toUtf8() + '\n' + append.toUtf8() +
                     '\n' + entries(dir.path()).join(',').toUtf8();
        }
        // _exit skips static destructors and atexit handlers, so the child does not run the test
        // framework's cleanup or remove the folder.
        [[maybe_unused]] auto n = ::write(channel[1], report.constData(), report.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray report;
    char buffer[4096];
    // Reads until end of file, which comes once the child exits, because the parent closed its own
    // write end.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that could not set up its own mounts sends only this word.
    if (report == "SKIP")
        GTEST_SKIP() << "no private mounts here";

    const QList<QByteArray> lines = report.split('\n');
    ASSERT_EQ(lines.size(), 4) << report.toStdString();
    // The big whole file fails; a small one then fits (no temporary was left taking room);
    // appending the big one to it fails.
    EXPECT_EQ(lines[0], "010");
    const QString noSpace = QString::fromLocal8Bit(strerror(ENOSPC));
    const QString out = dir.filePath("Rap0.xls");
    EXPECT_EQ(QString::fromUtf8(lines[1]), "Fisierul " + out + " nu poate fi scris: " + noSpace);
    EXPECT_EQ(QString::fromUtf8(lines[2]), "Fisierul " + out + " nu poate fi scris: " + noSpace);
    EXPECT_EQ(lines[3], "Rap0.xls");
}

}  // namespace
