#pragma once
// Byte-range locks on table files: open-file-description locks, so each open handle owns its
// locks and closing another descriptor of the same file in the process releases nothing.
// Offsets follow the dBASE scheme, beyond any real data: the header (append) lock at
// 0xEFFFFFFE, record i (0-based) at 0xEFFFFFFE - 1 - i, and the "table is open" sentinel at
// 0xEFFFFFFF, apart from both.

#include <QtGlobal>

#include <functional>
#include <sys/types.h>

namespace tolvan::dbase::filelock {

inline constexpr off_t kSentinel = 0xEFFFFFFFLL;
inline constexpr off_t kHeader = 0xEFFFFFFELL;
inline constexpr off_t recordByte(unsigned index) { return kHeader - 1 - off_t(index); }

enum class Kind { Shared, Exclusive, Unlock };

// Tries once; false when another handle holds a conflicting lock (or on error; see errno).
bool tryLock(int fd, off_t at, Kind kind);
// What a wait may learn about the lock's holder.
struct WaitHooks {
    // A value that changes while the holder is working: the wait goes on as long as it
    // changes, and `timeoutMs` counts from its last change.
    std::function<qint64()> progress;
    // Told about every half second how long the wait has lasted.
    std::function<void(qint64 waitedMs)> waiting;
};
// Retries until `timeoutMs` has passed (without progress, given `hooks.progress`); false on
// timeout.
bool lockWithin(int fd, off_t at, Kind kind, int timeoutMs, const WaitHooks& hooks = {});

}  // namespace tolvan::dbase::filelock
