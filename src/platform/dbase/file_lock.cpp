/*
 * Takes one-byte open-file-description locks through fcntl. It waits for a lock by polling with
 * growing sleeps, because a blocking wait cannot be given a deadline. The deadline moves forward
 * whenever the holder's progress value changes, and a callback hears the elapsed time about every
 * half second.
 */
#include "platform/dbase/file_lock.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <fcntl.h>
#include <thread>

namespace tolvan::dbase::filelock {

bool tryLock(int fd, off_t at, Kind kind) {
    struct flock fl {};
    fl.l_type = kind == Kind::Shared ? F_RDLCK : kind == Kind::Exclusive ? F_WRLCK : F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    // Exactly one byte at `at`, so each offset from the file_lock.h scheme locks independently of
    // its neighbours.
    fl.l_len = 1;
    fl.l_pid = 0;  // required for OFD locks
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool lockWithin(int fd, off_t at, Kind kind, int timeoutMs, const WaitHooks& hooks) {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    auto deadline = start + milliseconds(timeoutMs);
    auto nextLook = start + milliseconds(100);
    auto nextTold = start + milliseconds(500);
    std::optional<qint64> seen;
    if (hooks.progress)
        seen = hooks.progress();
    // Polling rather than F_OFD_SETLKW: a blocked wait cannot be given a deadline.
    auto pause = microseconds(50);
    for (;;) {
        if (tryLock(fd, at, kind))
            return true;
        // EAGAIN or EACCES means another handle holds the lock, so polling continues. Any other
        // errno is a real failure and returns at once.
        if (errno != EAGAIN && errno != EACCES)
            return false;
        const auto now = steady_clock::now();
        if (hooks.progress && now >= nextLook) {
            nextLook = now + milliseconds(100);
            const qint64 value = hooks.progress();
            // Any change restarts the full timeout from now, so a holder that keeps making
            // progress can be waited on indefinitely.
            if (value != seen) {
                seen = value;
                deadline = now + milliseconds(timeoutMs);
            }
        }
        if (now >= deadline)
            return false;
        if (hooks.waiting && now >= nextTold) {
            nextTold = now + milliseconds(500);
            hooks.waiting(duration_cast<milliseconds>(now - start).count());
        }
        std::this_thread::sleep_for(pause);
        // Sleeps double from 50 µs and are capped at 2 ms: 50, 100, 200, 400, 800, 1600, then 2000
        // on every later round.
        pause = std::min<microseconds>(pause * 2, microseconds(2000));
    }
}

}  // namespace tolvan::dbase::filelock
