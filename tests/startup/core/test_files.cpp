#include "startup/core/files.h"

#include "startup/core/appstate.h"
#include "startup/core/interaction.h"
#include "startup/core/kept_work.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "startup/core/print_qt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tolvan {
namespace {

void putBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A child process that holds a lock on the file until told to end.
class LockHolder {
public:
    enum Kind { Fcntl, Flock };
    LockHolder(const QString& path, Kind kind) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_stop) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
            bool ok = fd >= 0;
            if (ok && kind == Fcntl) {
                struct flock fl = {};
                fl.l_type = F_WRLCK;
                fl.l_whence = SEEK_SET;
                ok = ::fcntl(fd, F_SETLK, &fl) == 0;
            } else if (ok) {
                ok = ::flock(fd, LOCK_EX) == 0;
            }
            const char c = ok ? 'y' : 'n';
            (void)!::write(ready[1], &c, 1);
            char stop;
            (void)!::read(m_stop[0], &stop, 1);
            ::_exit(0);
        }
        char c = 0;
        (void)!::read(ready[0], &c, 1);
        m_locked = c == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~LockHolder() {
        if (m_pid > 0) {
            (void)!::write(m_stop[1], "x", 1);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_stop[0]);
        ::close(m_stop[1]);
    }
    bool locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_stop[2] = {-1, -1};
    bool m_locked = false;
};

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        appState().programFolder = m_dir.path() + "/prog";
        appState().tempFolder = m_dir.path() + "/prog/Temp";
        ASSERT_TRUE(QDir().mkpath(appState().programFolder));
    }
    QTemporaryDir m_dir;
};

TEST_F(FilesTest, FreeNumberedFileNameSkipsFilesInUse) {
    const QString prog = appState().programFolder;
    EXPECT_EQ(FreeNumberedFileName("Tmp", ".dbf"), prog + "/Tmp0.dbf");
    EXPECT_FALSE(QFileInfo::exists(prog + "/Tmp0.dbf"));

    // A stale output of an earlier run is deleted and its name reused.
    putBytes(prog + "/Tmp0.dbf", "old");
    EXPECT_EQ(FreeNumberedFileName("Tmp", ".dbf"), prog + "/Tmp0.dbf");
    EXPECT_FALSE(QFileInfo::exists(prog + "/Tmp0.dbf"));

    for (const auto kind : {LockHolder::Fcntl, LockHolder::Flock}) {
        SCOPED_TRACE(kind == LockHolder::Fcntl ? "fcntl" : "flock");
        putBytes(prog + "/Tmp0.dbf", "open elsewhere");
        LockHolder holder(prog + "/Tmp0.dbf", kind);
        ASSERT_TRUE(holder.locked());
        EXPECT_EQ(FreeNumberedFileName("Tmp", ".dbf"), prog + "/Tmp1.dbf");
        EXPECT_EQ(fileBytes(prog + "/Tmp0.dbf"), QByteArray("open elsewhere"));
    }

    // A document open in the office suite, which marks it with a lock file.
    putBytes(prog + "/Doc0.rtf", "open in the word processor");
    putBytes(prog + "/.~lock.Doc0.rtf#", "user");
    EXPECT_EQ(FreeNumberedFileName("Doc", ".rtf"), prog + "/Doc1.rtf");
    EXPECT_TRUE(QFileInfo::exists(prog + "/Doc0.rtf"));

    // A folder of that name is never taken for a file.
    ASSERT_TRUE(QDir().mkpath(prog + "/Out0.xls"));
    EXPECT_EQ(FreeNumberedFileName("Out", ".xls"), prog + "/Out1.xls");
}

TEST_F(FilesTest, FreeNumberedFileNamePassesOverFilesShownInThisRun) {
    const QString prog = appState().programFolder;
    // Shown a moment ago: the spreadsheet program may still be loading it, without its lock
    // file yet.
    putBytes(prog + "/Rap0.xls", "shown");
    NoteFileShown(prog + "/Rap0.xls");
    EXPECT_EQ(FreeNumberedFileName("Rap", ".xls"), prog + "/Rap1.xls");
    EXPECT_EQ(fileBytes(prog + "/Rap0.xls"), QByteArray("shown"));
    // The same file under a path written another way.
    putBytes(prog + "/Rap1.xls", "shown too");
    NoteFileShown(prog + "/Temp/../Rap1.xls");
    EXPECT_EQ(FreeNumberedFileName("Rap", ".xls"), prog + "/Rap2.xls");

    // Once the file is gone its name is free again.
    ASSERT_TRUE(QFile::remove(prog + "/Rap0.xls"));
    EXPECT_EQ(FreeNumberedFileName("Rap", ".xls"), prog + "/Rap0.xls");

    // With every other name in use, a shown file nothing holds is taken rather than none;
    // one the office suite holds is not.
    for (int n = 1; n < 1000; ++n)
        ASSERT_TRUE(QDir().mkpath(prog + "/R" + QString::number(n) + ".xls"));
    putBytes(prog + "/R0.xls", "shown long ago");
    NoteFileShown(prog + "/R0.xls");
    putBytes(prog + "/.~lock.R0.xls#", "user");
    EXPECT_EQ(FreeNumberedFileName("R", ".xls"), QString());
    EXPECT_TRUE(QFileInfo::exists(prog + "/R0.xls"));
    ASSERT_TRUE(QFile::remove(prog + "/.~lock.R0.xls#"));
    EXPECT_EQ(FreeNumberedFileName("R", ".xls"), prog + "/R0.xls");
    EXPECT_FALSE(QFileInfo::exists(prog + "/R0.xls"));
}

// Whether the user's program took the document or not, the run never writes over it: a
// document that did not open is opened by hand from the path the message gave.
TEST_F(FilesTest, ShowDocumentKeepsTheNameWhetherItOpenedOrNot) {
    struct Opener : SilentInteraction {
        bool opens = false;
        QStringList asked;
        bool openDocument(const QString& path) override {
            asked << path;
            return opens;
        }
    } opener;
    setInteraction(&opener);
    const QString prog = appState().programFolder;
    for (const bool opens : {false, true}) {
        opener.opens = opens;
        const QString file = FreeNumberedFileName("Rap", ".xls");
        putBytes(file, "report");
        EXPECT_EQ(ShowDocument(file), opens);
        EXPECT_EQ(opener.asked.last(), file);
        EXPECT_NE(FreeNumberedFileName("Rap", ".xls"), file) << opens;
        EXPECT_EQ(fileBytes(file), QByteArray("report"));
    }
    EXPECT_EQ(FreeNumberedFileName("Rap", ".xls"), prog + "/Rap2.xls");
    setInteraction(nullptr);
}

TEST_F(FilesTest, FreeNumberedFileNameEmptyWhenAllThousandAreInUse) {
    const QString prog = appState().programFolder;
    for (int n = 0; n < 1000; ++n)
        ASSERT_TRUE(QDir().mkpath(prog + "/R" + QString::number(n) + ".rtf"));
    EXPECT_EQ(FreeNumberedFileName("R", ".rtf"), QString());
}

TEST_F(FilesTest, NewWorkFolderGivesAnEmptyFreshFolder) {
    const QString temp = appState().tempFolder;
    EXPECT_EQ(NewWorkFolder("GST"), temp + "/GST0");
    EXPECT_TRUE(QFileInfo(temp + "/GST0").isDir());
    putBytes(temp + "/GST0/left.txt", "x");
    ASSERT_TRUE(QDir().mkpath(temp + "/GST0/sub"));
    EXPECT_EQ(NewWorkFolder("GST"), temp + "/GST0");
    EXPECT_TRUE(
        QDir(temp + "/GST0").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // A plain file in the way is kept and the next number used.
    putBytes(temp + "/DIR0", "a file");
    EXPECT_EQ(NewWorkFolder("DIR"), temp + "/DIR1");
    EXPECT_EQ(fileBytes(temp + "/DIR0"), QByteArray("a file"));

    appState().tempFolder.clear();
    EXPECT_EQ(NewWorkFolder("GST"), QString());
}

TEST_F(FilesTest, NewWorkFolderDoesNotFollowALinkOutOfTheTempFolder) {
    const QString outside = m_dir.path() + "/precious";
    ASSERT_TRUE(QDir().mkpath(outside));
    putBytes(outside + "/keep.txt", "keep");
    ASSERT_TRUE(QDir().mkpath(appState().tempFolder));
    ASSERT_TRUE(QFile::link(outside, appState().tempFolder + "/SaveRA0"));
    EXPECT_EQ(NewWorkFolder("SaveRA"), appState().tempFolder + "/SaveRA1");
    EXPECT_EQ(fileBytes(outside + "/keep.txt"), QByteArray("keep"));
}

TEST_F(FilesTest, KeptArchiveWorkOutlivesTheTempFolder) {
    const QString temp = appState().tempFolder;
    const QString archive = m_dir.path() + "/stick/Lucru.tlv";
    ASSERT_TRUE(QDir().mkpath(temp + "/DIR0/Data"));
    putBytes(temp + "/DIR0/Data/C4.rtf", "changed");
    ASSERT_TRUE(kept_work::Keep(temp + "/DIR0", archive));
    ASSERT_TRUE(QDir().mkpath(temp + "/DIR1/Data"));  // declined changes: not kept
    ASSERT_TRUE(QDir().mkpath(temp + "/SaveRA0"));
    putBytes(temp + "/Stoc.dbf", "x");
    // A link to a marked folder elsewhere is not kept work, and what it points to stays.
    const QString outside = m_dir.path() + "/outside";
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(kept_work::Keep(outside, archive));
    ASSERT_TRUE(QFile::link(outside, temp + "/DIR2"));

    EXPECT_EQ(kept_work::ArchiveOf(temp + "/DIR0"), archive);
    EXPECT_EQ(kept_work::ArchiveOf(temp + "/DIR1"), QString());
    EXPECT_EQ(kept_work::ArchiveOf(temp + "/DIR2"), QString());
    EXPECT_EQ(kept_work::Folders(temp), QStringList{temp + "/DIR0"});
    // A new archive session passes over the kept folder.
    EXPECT_EQ(NewWorkFolder("DIR"), temp + "/DIR1");

    EXPECT_TRUE(kept_work::DeleteTempFolder(temp));
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                   QDir::NoDotAndDotDot),
              QStringList{"DIR0"});
    EXPECT_EQ(fileBytes(temp + "/DIR0/Data/C4.rtf"), QByteArray("changed"));
    EXPECT_EQ(kept_work::ArchiveOf(outside), archive);

    // Written back, the mark goes with the folder and the next clean-up takes all of Temp.
    ASSERT_TRUE(DeleteFolder(temp + "/DIR0"));
    EXPECT_TRUE(kept_work::DeleteTempFolder(temp));
    EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(FilesTest, DeleteFolder) {
    const QString folder = m_dir.path() + "/gone";
    ASSERT_TRUE(QDir().mkpath(folder + "/a/b"));
    putBytes(folder + "/a/b/f.txt", "x");
    putBytes(folder + "/.hidden", "x");
    EXPECT_TRUE(DeleteFolder(folder));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(DeleteFolder(folder));  // already gone
    EXPECT_FALSE(DeleteFolder(""));
    EXPECT_FALSE(DeleteFolder("/"));
    putBytes(m_dir.path() + "/file", "x");
    EXPECT_FALSE(DeleteFolder(m_dir.path() + "/file"));
    EXPECT_TRUE(QFileInfo::exists(m_dir.path() + "/file"));
}

TEST_F(FilesTest, MoveFileByCopy) {
    QByteArray content;
    for (int i = 0; i < 2500; ++i)
        content += char(i * 7);  // more than two blocks, every byte value
    const QString src = m_dir.path() + "/src.bin";
    const QString dst = m_dir.path() + "/dst.bin";
    putBytes(src, content);
    putBytes(dst, "older and longer destination content that must go entirely away......");
    EXPECT_TRUE(MoveFileByCopy(src, dst));
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_EQ(fileBytes(dst), content);

    // Missing source, unwritable destination, same file: false and nothing lost.
    EXPECT_FALSE(MoveFileByCopy(src, m_dir.path() + "/x.bin"));
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + "/x.bin"));
    EXPECT_FALSE(MoveFileByCopy(dst, m_dir.path() + "/no/such/folder/x.bin"));
    EXPECT_EQ(fileBytes(dst), content);
    EXPECT_FALSE(MoveFileByCopy(dst, m_dir.path() + "/./dst.bin"));
    EXPECT_EQ(fileBytes(dst), content);
}

TEST_F(FilesTest, DetachProductionIndex) {
    QByteArray header(64, '\x11');
    header[0] = 0x03;
    header[28] = 0x01;
    const QString dbf = m_dir.path() + "/CONTRACT.DBF";
    putBytes(dbf, header);
    putBytes(m_dir.path() + "/CONTRACT.MDX", "index");
    putBytes(m_dir.path() + "/OTHER.MDX", "index");
    EXPECT_TRUE(DetachProductionIndex(dbf));
    QByteArray expected = header;
    expected[28] = 0;
    EXPECT_EQ(fileBytes(dbf), expected);
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + "/CONTRACT.MDX"));
    EXPECT_TRUE(QFileInfo::exists(m_dir.path() + "/OTHER.MDX"));

    // Too short to be a table: left exactly as it was.
    const QString tiny = m_dir.path() + "/tiny.dbf";
    putBytes(tiny, "abc");
    putBytes(m_dir.path() + "/tiny.mdx", "index");
    EXPECT_FALSE(DetachProductionIndex(tiny));
    EXPECT_EQ(fileBytes(tiny), QByteArray("abc"));
    EXPECT_TRUE(QFileInfo::exists(m_dir.path() + "/tiny.mdx"));
    EXPECT_FALSE(DetachProductionIndex(m_dir.path() + "/absent.dbf"));
}

}  // namespace
}  // namespace tolvan
