// Preloaded into a program under test (LD_PRELOAD): its fdatasync number
// TOLVAN_TEST_FAIL_FDATASYNC, counted from 1, fails with EIO without flushing and says so on
// standard error, so a test can fail each flush of an operation in turn and know when the
// operation has no flush left.

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

extern "C" int fdatasync(int fd) {
    static std::atomic<int> calls{0};
    static const int failAt = [] {
        const char* value = std::getenv("TOLVAN_TEST_FAIL_FDATASYNC");
        return value ? std::atoi(value) : 0;
    }();
    if (++calls == failAt) {
        static const char note[] = "[fail_fdatasync] EIO injected\n";
        (void)!::write(2, note, sizeof note - 1);
        errno = EIO;
        return -1;
    }
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fdatasync"));
    return real ? real(fd) : 0;
}
