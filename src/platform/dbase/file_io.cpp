/*
 * Wraps the POSIX calls the engine uses for file I/O: loops that retry pread and pwrite until the
 * full count has moved, a folder fsync, and errors that carry errno's text. Every write and
 * truncation first passes faultPoint. faultPoint either kills the process at a chosen write
 * number, read once from the environment, or fails with EIO when a countdown set by
 * setFailWriteAfter runs out.
 */
#include "platform/dbase/file_io.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tolvan::dbase {

namespace {

// Writes left before faultPoint fails; 0 disables it. With setFailWriteAfter(3), calls one and two
// pass, call three fails, and the counter then stays 0, so later calls pass.
std::atomic<int> g_failAfter{0};

// TOLVAN_TEST_KILL_AT_WRITE=N kills the process at the Nth write of the engine: the crash tests
// place a kill exactly at every write of an operation.
int killAt() {
    static const int n = qEnvironmentVariableIntValue("TOLVAN_TEST_KILL_AT_WRITE");
    return n;
}

}  // namespace

void setFailWriteAfter(int n) { g_failAfter.store(n); }

Error ioError(const QString& file, qint64 offset, const QString& what) {
    return Error{file, offset, QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)))};
}

bool preadAll(int fd, char* out, size_t n, off_t at) {
    while (n > 0) {
        const ssize_t r = ::pread(fd, out, n, at);
        // A signal interrupted the call before any data moved, so the same request is repeated
        // unchanged.
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            // A zero return means the file ended before n bytes were read. Setting EIO gives
            // ioError meaningful text instead of a stale errno.
            if (r == 0)
                errno = EIO;
            return false;
        }
        out += r;
        n -= size_t(r);
        at += r;
    }
    return true;
}

void syncFolder(const QString& folder) {
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
}

bool faultPoint() {
    if (killAt() > 0) {
        // One counter for the whole process, counting every faultPoint call while kill mode is on.
        static std::atomic<int> writes{0};
        if (++writes == killAt())
            ::raise(SIGKILL);
    }
    int n = g_failAfter.load();
    if (n > 0) {
        g_failAfter.store(n - 1);
        if (n == 1) {
            errno = EIO;
            return false;
        }
    }
    return true;
}

bool journalledWrite(int fd, const char* in, size_t n, off_t at) {
    if (!faultPoint())
        return false;
    while (n > 0) {
        const ssize_t r = ::pwrite(fd, in, n, at);
        if (r < 0 && errno == EINTR)
            continue;
        // A zero-byte write also ends the loop, so it cannot spin forever on a device that accepts
        // nothing.
        if (r <= 0)
            return false;
        in += r;
        n -= size_t(r);
        at += r;
    }
    return true;
}

bool journalledTruncate(int fd, off_t size) {
    if (!faultPoint())
        return false;
    return ::ftruncate(fd, size) == 0;
}

}  // namespace tolvan::dbase
