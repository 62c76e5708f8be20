#include "platform/dbase/file_lock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>

namespace tolvan::dbase::filelock {

bool tryLock(int fd, off_t at, Kind kind) {
    struct flock fl {};
    fl.l_type = kind == Kind::Shared ? F_RDLCK : kind == Kind::Exclusive ? F_WRLCK : F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    fl.l_pid = 0;  // required for OFD locks
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool lockWithin(int fd, off_t at, Kind kind, int timeoutMs) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    // Polling rather than F_OFD_SETLKW: a blocked wait cannot be given a deadline.
    auto pause = microseconds(50);
    for (;;) {
        if (tryLock(fd, at, kind))
            return true;
        if (errno != EAGAIN && errno != EACCES)
            return false;
        if (steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min<microseconds>(pause * 2, microseconds(2000));
    }
}

}  // namespace tolvan::dbase::filelock
