/*
 * Provides work folders, free numbered output names, moving and deleting files, and detaching a
 * table's index on the local file system. FileInUse combines a lock probe with a search for the
 * office suite's lock file. FreeNumberedPath uses FileInUse together with the set of shown files
 * that NoteFileShown and ShowDocument fill. That set is guarded by one mutex, so callers on
 * several threads see each other's names. NewWorkFolder relies on DeleteFolder to clear a stale
 * folder before creating it again.
 */
#include "startup/core/files.h"

#include "startup/core/appstate.h"
#include "startup/core/interaction.h"
#include "startup/core/kept_work.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

namespace tolvan {

namespace {

// True when another process holds a POSIX record lock or a flock() lock on the file.
bool lockedByAnother(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened for reading, whether absent or unreadable, counts as not
    // locked.
    if (fd < 0)
        return false;
    bool locked = false;
    // A zeroed start and length cover the whole file. Asking about a write lock makes the kernel
    // report any other process's read or write lock; locks held by this process are not reported.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK)
        locked = true;
    if (!locked) {
        // flock() locks are separate from record locks, so they are probed by taking one without
        // waiting and releasing it at once. Only EWOULDBLOCK means another holder; any other error
        // leaves the file counted as free.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else if (errno == EWOULDBLOCK)
            locked = true;
    }
    ::close(fd);
    return locked;
}

// The office suite marks a document it has open with ".~lock.<name>#" beside it.
bool openInOfficeSuite(const QFileInfo& info) {
    // For "/x/r.odt" this looks for "/x/.~lock.r.odt#".
    return QFileInfo::exists(info.path() + QStringLiteral("/.~lock.") + info.fileName() + u'#');
}

QMutex shownFilesMutex;

QSet<QString>& shownFiles() {
    // The set stores cleaned absolute paths, so NoteFileShown and wasShown compare the same form
    // of a name. Every access holds shownFilesMutex.
    static QSet<QString> files;
    return files;
}

bool wasShown(const QFileInfo& info) {
    const QMutexLocker lock(&shownFilesMutex);
    return shownFiles().contains(QDir::cleanPath(info.absoluteFilePath()));
}

}  // namespace

bool FileInUse(const QString& path) {
    return lockedByAnother(path) || openInOfficeSuite(QFileInfo(path));
}

QString NewWorkFolder(const QString& name) {
    const QString base = appState().tempFolder;
    if (base.isEmpty())
        return {};
    // An existing name is reused only when it is a real folder with no kept work and it could be
    // deleted. Otherwise the next number is tried, so after 100 names the result is empty text.
    for (int n = 0; n < 100; ++n) {
        const QString folder = base + u'/' + name + QString::number(n);
        const QFileInfo info(folder);
        if (info.exists() || info.isSymLink()) {
            // A folder holding an archive's unsaved changes is never reused.
            if (!info.isDir() || info.isSymLink() || !kept_work::ArchiveOf(folder).isEmpty() ||
                !DeleteFolder(folder))
                continue;
        }
        // Work folders hold copies of the tables: for the user alone.
        if (!QDir().mkpath(folder))
            return QString();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return folder;
    }
    return {};
}

void NoteFileShown(const QString& path) {
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QMutexLocker lock(&shownFilesMutex);
    shownFiles().insert(file);
}

bool ShowDocument(const QString& path) {
    const bool opened = interaction().openDocument(path);
    NoteFileShown(path);
    return opened;
}

QString FreeNumberedFileName(const QString& name, const QString& extension) {
    const QString folder = appState().programFolder;
    if (folder.isEmpty())
        return {};
    return FreeNumberedPath(folder + u'/' + name, extension, 1000);
}

QString FreeNumberedPath(const QString& base, const QString& extension, int count) {
    // The files shown in this run are passed over first; a long session that has shown one
    // of every name reuses those nothing else holds rather than running out of names.
    bool passedOverShown = false;
    // The first pass passes over shown files. The second pass runs only when the first passed one
    // over, since otherwise it would repeat the first pass exactly. In the second pass, a shown
    // file that nothing holds is removed and its name returned.
    for (const bool passShown : {true, false}) {
        if (!passShown && !passedOverShown)
            break;
        for (int n = 0; n < count; ++n) {
            const QString file = base + QString::number(n) + extension;
            const QFileInfo info(file);
            // An absent name, or one that is not a dangling link, is returned at once; nothing is
            // created.
            if (!info.exists() && !info.isSymLink())
                return file;
            // Folders and held files are never deleted; the next number is tried instead.
            if (info.isDir() || FileInUse(file))
                continue;
            if (passShown && wasShown(info)) {
                passedOverShown = true;
                continue;
            }
            // A file that cannot be removed is passed over just like one in use.
            if (QFile::remove(file))
                return file;
        }
    }
    return {};
}

bool MoveFileByCopy(const QString& source, const QString& destination) {
    const QFileInfo from(source);
    const QFileInfo to(destination);
    // Creating the destination would empty the source when both are the same file.
    if (to.exists() && from.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFile out(destination);
    // Truncate empties an existing destination before any byte is copied. After a later failure,
    // the removal below deletes it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The copy runs in 1000-byte blocks. A read error or a short write stops the loop and marks
    // the move failed.
    char block[1000];
    bool ok = true;
    for (;;) {
        const qint64 got = in.read(block, sizeof block);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (out.write(block, got) != got) {
            ok = false;
            break;
        }
    }
    in.close();
    // Flush and close errors count as failures too, because buffered data may reach the file only
    // at that point.
    if (!out.flush())
        ok = false;
    out.close();
    if (out.error() != QFileDevice::NoError)
        ok = false;
    if (!ok) {
        out.remove();
        return false;
    }
    // The source is erased only after a complete copy. False at this point means the copy stands
    // but the source could not be removed.
    return QFile::remove(source);
}

bool DeleteFolder(const QString& folder) {
    const QString cleaned = QDir::cleanPath(folder);
    // A blank name, or one that cleans to "/" (such as "//" or "/tmp/.."), is refused before
    // anything is touched.
    if (folder.trimmed().isEmpty() || cleaned == QStringLiteral("/"))
        return false;
    const QFileInfo info(cleaned);
    // A link is removed itself; its target is left alone.
    if (info.isSymLink())
        return QFile::remove(cleaned);
    if (!info.exists())
        return true;
    if (!info.isDir())
        return false;
    // The result of removeRecursively is not used; success is judged by whether the folder is gone
    // afterwards.
    QDir(cleaned).removeRecursively();
    return !QFileInfo::exists(cleaned);
}

bool DetachProductionIndex(const QString& dbfFileName) {
    QFile dbf(dbfFileName);
    if (!dbf.open(QIODevice::ReadWrite))
        return false;
    // A file without a whole header byte 28 is not a table; writing would lengthen it.
    if (dbf.size() < 32 || !dbf.seek(28) || !dbf.putChar('\0')) {
        dbf.close();
        return false;
    }
    dbf.close();

    const QFileInfo info(dbfFileName);
    // The last four characters are dropped as the extension: "Plati2.DBF" gives "Plati2", and the
    // index looked for is "Plati2.mdx" in any case.
    const QString baseName = info.fileName().left(info.fileName().size() - 4);
    const QString indexName = baseName + QStringLiteral(".mdx");
    QDir dir = info.dir();
    // Hidden and system entries are listed too. Every entry that matches in any case is removed,
    // and a failed removal does not change the result.
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.compare(indexName, Qt::CaseInsensitive) == 0)
            dir.remove(entry);
    }
    return true;
}

}  // namespace tolvan
