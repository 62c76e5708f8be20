#include "platform/files/output_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvan::files {
namespace {

bool fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

bool failErrno(QString* error, const QString& path, int errorNumber) {
    if (errorNumber == ELOOP)
        return fail(error, symbolicLinkText(path));
    return fail(error, cannotWriteText(path, systemErrorText(errorNumber)));
}

// Writes every byte, resuming after a signal or a short write; the errno of the failure,
// or 0.
int writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        left -= n;
    }
    return 0;
}

// Data on the disk before the file counts as written: a full disk or a failing device
// shows here on some file systems, not at write().
int syncAndClose(int fd) {
    int result = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        result = errno;
    if (::close(fd) != 0 && result == 0 && errno != EINTR)
        result = errno;
    return result;
}

// What stands at `path` without following a link: a refusal text, or empty when the path
// is free or holds a regular file.
QString refusalFor(const QString& path, const QByteArray& native) {
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode))
        return symbolicLinkText(path);
    if (S_ISDIR(st.st_mode))
        return cannotWriteText(path, QStringLiteral("in locul lui este un dosar"));
    return {};
}

}  // namespace

QString systemErrorText(int errorNumber) {
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

QString cannotWriteText(const QString& path, const QString& reason) {
    return QStringLiteral("Fisierul %1 nu poate fi scris: %2").arg(path, reason);
}

QString symbolicLinkText(const QString& path) {
    return QStringLiteral(
               "Fisierul %1 este o legatura simbolica; programul nu scrie prin ea. "
               "Stergeti legatura sau alegeti alt dosar.")
        .arg(path);
}

bool isSymbolicLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    if (path.isEmpty())
        return fail(error, cannotWriteText(QStringLiteral("(fara nume)"),
                                           QStringLiteral("fisierul nu are nume")));
    const QByteArray native = QFile::encodeName(path);
    if (const QString refusal = refusalFor(path, native); !refusal.isEmpty())
        return fail(error, refusal);

    // The new content goes into a fresh file of the same folder (O_EXCL never opens an
    // existing file or link), then a rename puts it in place: rename replaces the name
    // itself, so even a link made in between is replaced, never followed.
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/." + QFile::encodeName(info.fileName()) + ".tmp" +
               QByteArray::number(QRandomGenerator::global()->generate(), 16);
        // What the program writes for a user (contracts, lists, workbooks) names people and
        // their CNPs: readable by the user alone.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return failErrno(error, path, errno);
    }
    if (fd < 0)
        return failErrno(error, path, EEXIST);

    int problem = writeAll(fd, bytes);
    if (problem != 0)
        ::close(fd);
    else
        problem = syncAndClose(fd);
    if (problem == 0 && ::rename(temp.constData(), native.constData()) != 0)
        problem = errno;
    if (problem != 0) {
        ::unlink(temp.constData());
        return failErrno(error, path, problem);
    }
    // The rename itself is durable once the folder is flushed.
    if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool appendToFile(const QString& path, const QByteArray& bytes, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failErrno(error, path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(error, cannotWriteText(path, QStringLiteral("nu este un fisier obisnuit")));
    }
    int problem = writeAll(fd, bytes);
    if (problem != 0)
        ::close(fd);
    else
        problem = syncAndClose(fd);
    if (problem != 0)
        return failErrno(error, path, problem);
    return true;
}

}  // namespace tolvan::files
