/*
 * Keeps a data folder's rollback journal. Each entry is framed as magic, kind, a two-byte name
 * length, the UTF-8 name, a 64-bit offset, a 32-bit payload length, the payload and a CRC-32 over
 * all the bytes before it, with every number little-endian. flush takes the writer byte, appends
 * the before-images that each enlisted Table produces, then takes the reader byte exclusively and
 * lets the tables write their staged bytes. commit empties the journal and releases both locks,
 * while rollback and recover replay the entries into the tables. Readers go through lockRead and
 * unlockRead, which first recover a journal whose writer lock is free, and JournalSet hands out
 * one shared Journal per absolute folder.
 */
#include "platform/dbase/journal.h"

#include "platform/dbase/file_io.h"
#include "platform/dbase/file_lock.h"
#include "platform/dbase/key_index.h"
#include "platform/dbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace tolvan::dbase {

namespace fl = filelock;

namespace {

constexpr quint32 kEntryMagic = 0x4C4E4A54;  // "TJNL"

// Fixed little-endian order, whatever the machine, so get reads the same bytes back on any host.
void put32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

void put64(QByteArray& b, quint64 v) {
    for (int i = 0; i < 8; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// Reads `bytes` bytes as a little-endian unsigned number; e.g. 0x34 0x12 with bytes = 2 gives
// 0x1234.
quint64 get(const char* p, int bytes) {
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= quint64(quint8(p[i])) << (8 * i);
    return v;
}

// One parsed entry: for kind 1, offset is the table's original size and payload its header bytes;
// for kind 2, payload holds the original record bytes that go back at offset.
struct Entry {
    quint8 kind = 0;  // 1: a table's size and header before the transaction; 2: records
    QString name;
    quint64 offset = 0;
    QByteArray payload;
};

// Entries up to the first incomplete or damaged one: a torn tail never reached the tables.
std::vector<Entry> parseEntries(const QByteArray& j) {
    std::vector<Entry> out;
    qsizetype at = 0;
    for (;;) {
        // Magic, kind and the name length (4 + 1 + 2 bytes) must be present before the name length
        // can be read.
        if (j.size() - at < 4 + 1 + 2)
            break;
        const char* p = j.constData() + at;
        if (get(p, 4) != kEntryMagic)
            break;
        const int nameLen = int(get(p + 5, 2));
        // The part before the payload; e.g. a 5-byte name gives 4 + 1 + 2 + 5 + 8 + 4 = 24 bytes.
        const qsizetype fixed = 4 + 1 + 2 + nameLen + 8 + 4;
        if (j.size() - at < fixed)
            break;
        // The length follows magic, kind, name length (7 bytes), the name and the 8-byte offset.
        const quint32 len = quint32(get(p + 7 + nameLen + 8, 4));
        if (j.size() - at < fixed + qsizetype(len) + 4)
            break;
        // The CRC covers the fixed part and the payload, the same span journalEntry hashes before
        // appending it.
        const quint32 crc = quint32(get(p + fixed + len, 4));
        const uLong computed = crc32(0L, reinterpret_cast<const Bytef*>(p), uInt(fixed + len));
        if (crc != quint32(computed))
            break;
        Entry e;
        e.kind = quint8(p[4]);
        e.name = QString::fromUtf8(p + 7, nameLen);
        e.offset = get(p + 7 + nameLen, 8);
        e.payload = QByteArray(p + fixed, len);
        // An entry with an intact CRC but an unknown kind, an empty name or a name containing '/'
        // still ends the list, like a damaged one.
        if ((e.kind != 1 && e.kind != 2) || e.name.isEmpty() || e.name.contains(QLatin1Char('/')))
            break;
        out.push_back(std::move(e));
        // Also skips the 4-byte CRC to reach the next entry.
        at += fixed + len + 4;
    }
    return out;
}

}  // namespace

// Builds an entry in the layout parseEntries reads; the name length takes two bytes, low byte
// first.
QByteArray journalEntry(quint8 kind, const QString& name, quint64 offset, const QByteArray& payload) {
    const QByteArray n = name.toUtf8();
    QByteArray b;
    b.reserve(4 + 1 + 2 + n.size() + 8 + 4 + payload.size() + 4);
    put32(b, kEntryMagic);
    b.append(char(kind));
    b.append(char(n.size() & 0xFF));
    b.append(char((n.size() >> 8) & 0xFF));
    b.append(n);
    put64(b, offset);
    put32(b, quint32(payload.size()));
    b.append(payload);
    // The CRC is computed over everything appended so far and is appended last.
    put32(b, quint32(crc32(0L, reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size()))));
    return b;
}

void Journal::failWriteAfter(int n) { setFailWriteAfter(n); }

Journal::Journal(const QString& folder) : m_folder(QDir(folder).absolutePath()) {}

Journal::~Journal() {
    if (m_fd >= 0)
        ::close(m_fd);  // releases every lock of this open file description
}

QString Journal::path() const { return m_folder + QLatin1Char('/') + QLatin1String(kFileName); }

// Reuses an open descriptor unless a writer needs write access it lacks. A missing journal is
// created; O_EXCL plus a reopen on EEXIST covers another process creating it at the same moment. A
// read-only descriptor is accepted only for reading, and a new descriptor replaces the old one.
Status Journal::openFile(bool forWriting) {
    if (m_fd >= 0 && (m_writable || !forWriting))
        return {};
    const QByteArray native = QFile::encodeName(path());
    int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0)
            syncFolder(m_folder);  // the journal's name must survive a power cut
        else if (errno == EEXIST)
            fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    }
    bool writable = fd >= 0;
    if (fd < 0 && !forWriting)
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Success with m_fd still -1 lets recover and lockRead treat the folder as having no
        // journal.
        if (!forWriting && (errno == ENOENT || errno == EACCES || errno == EROFS))
            return {};  // a read-only folder without a journal: nobody can be writing here
        return ioError(path(), -1, QStringLiteral("jurnalul de tranzactii nu poate fi deschis"));
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_writable = writable;
    return {};
}

// Takes the writer byte exclusively, waiting through lockWaiting. A non-empty journal found under
// it is played back with the reader byte also held, which is then released, so this transaction's
// entries start at offset 0.
Status Journal::takeWriter() {
    if (m_writer)
        return {};
    if (auto s = openFile(true); !s)
        return s;
    if (!lockWaiting(kWriterByte, true))
        return Error{path(), -1,
                     QStringLiteral("datele sunt modificate de alt utilizator; incercati din nou")};
    // Set before the checks below, so releaseAll, run by commit or rollback, unlocks the byte even
    // when they fail.
    m_writer = true;
    struct stat st {};
    if (fstat(m_fd, &st) != 0)
        return ioError(path(), -1, QStringLiteral("jurnalul de tranzactii nu poate fi citit"));
    if (st.st_size > 0) {
        // Left by a writer that died before its commit point: undo it before writing ours.
        if (auto s = takeReadersExclusive(); !s)
            return s;
        if (auto s = playBack(); !s)
            return s;
        fl::tryLock(m_fd, kReaderByte, fl::Kind::Unlock);
        m_readersExclusive = false;
    }
    m_size = 0;
    return {};
}

// Returns at once when already held, so a writer that took it for a playback or an earlier flush
// does not wait again.
Status Journal::takeReadersExclusive() {
    if (m_readersExclusive)
        return {};
    if (!lockWaiting(kReaderByte, true))
        return Error{path(), -1,
                     QStringLiteral("tabelele sunt citite de alt utilizator; incercati din nou")};
    m_readersExclusive = true;
    return {};
}

// Unlocks only the bytes this Journal holds and resets every per-transaction flag, so the next
// flush starts again from takeWriter. The descriptor stays open.
void Journal::releaseAll() {
    if (m_fd >= 0) {
        if (m_readersExclusive)
            fl::tryLock(m_fd, kReaderByte, fl::Kind::Unlock);
        if (m_writer)
            fl::tryLock(m_fd, kWriterByte, fl::Kind::Unlock);
    }
    m_readersExclusive = false;
    m_writer = false;
    m_tablesTouched = false;
    m_finalDone = false;
    m_size = 0;
    m_tables.clear();
}

// Nothing to do for a Journal that is itself the writer, for a folder with no journal, or for an
// empty one. The writer byte is only tried, never waited for. A read-only descriptor can take just
// a shared lock, which still shows the writer is gone, but nothing can be replayed, so that case
// is an error.
Status Journal::recover() {
    if (m_writer)
        return {};
    if (auto s = openFile(false); !s)
        return s;
    if (m_fd < 0)
        return {};
    struct stat st {};
    if (fstat(m_fd, &st) != 0 || st.st_size == 0)
        return {};
    if (!fl::tryLock(m_fd, kWriterByte, m_writable ? fl::Kind::Exclusive : fl::Kind::Shared))
        return {};  // its writer is alive and will commit or roll back itself
    if (!m_writable) {
        fl::tryLock(m_fd, kWriterByte, fl::Kind::Unlock);
        return Error{path(), -1,
                     QStringLiteral("o modificare intrerupta nu poate fi anulata: dosarul de date "
                                    "nu poate fi scris")};
    }
    m_writer = true;
    Status s = takeReadersExclusive();
    if (s)
        s = playBack();
    // Runs whether playback worked or not; a failed playback leaves the journal's content for the
    // next recover.
    releaseAll();
    return s;
}

// Reads the whole journal and writes back each valid entry. Table descriptors are opened once per
// name and cached in `files`; a file that cannot be opened is cached as -1 and fails each of its
// entries. Only the first failure is kept in result, but every entry is still tried.
Status Journal::playBack() {
    struct stat st {};
    if (fstat(m_fd, &st) != 0)
        return ioError(path(), -1, QStringLiteral("jurnalul de tranzactii nu poate fi citit"));
    QByteArray j(qsizetype(st.st_size), '\0');
    if (!j.isEmpty() && !preadAll(m_fd, j.data(), size_t(j.size()), 0))
        return ioError(path(), -1, QStringLiteral("jurnalul de tranzactii nu poate fi citit"));
    const std::vector<Entry> entries = parseEntries(j);
    std::map<QString, int> files;
    auto fdFor = [&](const QString& name) -> int {
        auto it = files.find(name);
        if (it != files.end())
            return it->second;
        const QString p = m_folder + QLatin1Char('/') + name;
        const int fd = ::open(QFile::encodeName(p).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        files[name] = fd;
        return fd;
    };
    Status result;
    auto fail = [&](const QString& name, const QString& what) {
        if (result)
            result = ioError(m_folder + QLatin1Char('/') + name, -1, what);
    };
    // Records first, then each table's header and size: a table that grew is cut back last.
    for (const Entry& e : entries) {
        if (e.kind != 2)
            continue;
        const int fd = fdFor(e.name);
        if (fd < 0 || !journalledWrite(fd, e.payload.constData(), size_t(e.payload.size()), off_t(e.offset)))
            fail(e.name, QStringLiteral("inregistrarea nu poate fi restaurata din jurnal"));
    }
    for (const Entry& e : entries) {
        if (e.kind != 1)
            continue;
        const int fd = fdFor(e.name);
        // The header bytes go back at offset 0, then the file is cut to the original size carried
        // in offset.
        if (fd < 0 || !journalledWrite(fd, e.payload.constData(), size_t(e.payload.size()), 0) ||
            !journalledTruncate(fd, off_t(e.offset)))
            fail(e.name, QStringLiteral("tabela nu poate fi restaurata din jurnal"));
    }
    for (const auto& [name, fd] : files) {
        // The table's index may already describe the change undone here, and a playback in
        // the same clock tick can leave the table's stamp as it was.
        removeKeyIndexes(m_folder + QLatin1Char('/') + name);
        // Names whose file could not be opened are in the map as -1; their index file is still
        // removed.
        if (fd < 0)
            continue;
        if (fdatasync(fd) != 0)
            fail(name, QStringLiteral("datele nu pot fi salvate pe disc"));
        ::close(fd);
    }
    if (!result)
        return result;  // the journal stays: the next opening tries again
    // The journal is emptied only after every table was synced, so a crash before this point
    // replays the same before-images again.
    if (!journalledTruncate(m_fd, 0) || fdatasync(m_fd) != 0)
        return ioError(path(), -1, QStringLiteral("jurnalul de tranzactii nu poate fi golit"));
    m_size = 0;
    return {};
}

// Nested reads, and reads by a writer holding the reader byte exclusively, only raise the depth.
// Otherwise the loop recovers, takes the reader byte shared, and starts over when a journal left
// by a dead writer appeared while it waited.
Status Journal::lockRead() {
    if (m_readersExclusive || m_readDepth > 0) {
        ++m_readDepth;
        return {};
    }
    for (;;) {
        if (auto s = recover(); !s)
            return s;
        // No journal file, as in a read-only folder without one: there is nothing to lock, and the
        // depth still counts.
        if (m_fd < 0)
            break;
        if (!lockWaiting(kReaderByte, false))
            return Error{path(), -1,
                         QStringLiteral("datele sunt modificate de alt utilizator; incercati din nou")};
        if (!leftByDeadWriter())
            break;
        // The writer died while we waited: its change is undone before anything is read.
        fl::tryLock(m_fd, kReaderByte, fl::Kind::Unlock);
    }
    ++m_readDepth;
    return {};
}

// Called while holding the reader byte shared. A shared lock on the writer byte succeeds only when
// no process holds it exclusively, so a non-empty journal with a free writer byte was left behind.
// The probe lock is dropped at once.
bool Journal::leftByDeadWriter() {
    struct stat st {};
    if (fstat(m_fd, &st) != 0 || st.st_size == 0)
        return false;
    if (!fl::tryLock(m_fd, kWriterByte, fl::Kind::Shared))
        return false;  // its writer lives and has not touched the tables (we hold the readers)
    fl::tryLock(m_fd, kWriterByte, fl::Kind::Unlock);
    return true;
}

// Unlocks the reader byte when the outermost read ends, unless this Journal holds it exclusively
// as a writer; that lock is left to releaseAll.
void Journal::unlockRead() {
    if (m_readDepth == 0)
        return;
    if (--m_readDepth == 0 && !m_readersExclusive && m_fd >= 0)
        fl::tryLock(m_fd, kReaderByte, fl::Kind::Unlock);
}

// The heartbeat marks progress for waiting processes as each table enlists.
void Journal::enlist(Table* table) {
    m_tables.insert(table);
    heartbeat();
}

namespace {
Journal::WaitObserver& waitObserver() {
    static Journal::WaitObserver observer;
    return observer;
}
}  // namespace

void Journal::setWaitObserver(WaitObserver observer) { waitObserver() = std::move(observer); }

// Sets the journal's times to now with futimens, at most once per kHeartbeatMs; lockWaiting's
// progress hook in a waiting process sees the change.
void Journal::heartbeat() {
    // Only a holder of a lock has anyone waiting for it.
    if (!m_writer && !m_readersExclusive)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastHeartbeat < std::chrono::milliseconds(kHeartbeatMs))
        return;
    m_lastHeartbeat = now;
    (void)futimens(m_fd, nullptr);
}

// Tries the lock at once and otherwise waits through fl::lockWithin. The observer hears the
// waiting times, and once more with done = true only if it was told at least one.
bool Journal::lockWaiting(off_t at, bool exclusive) {
    const fl::Kind kind = exclusive ? fl::Kind::Exclusive : fl::Kind::Shared;
    if (fl::tryLock(m_fd, at, kind))
        return true;
    fl::WaitHooks hooks;
    const int fd = m_fd;
    hooks.progress = [fd]() -> qint64 {
        struct stat st {};
        if (fstat(fd, &st) != 0)
            return -1;
        // Mixes size and modification time so that an append or a heartbeat changes the value;
        // e.g. 100 bytes at 5 s 7 ns gives 100 × 1000003 + 5000000000 + 7 = 5100000307.
        return qint64(st.st_size) * 1000003 + qint64(st.st_mtim.tv_sec) * 1000000000LL +
               st.st_mtim.tv_nsec;
    };
    const WaitObserver& observer = waitObserver();
    bool told = false;
    if (observer)
        hooks.waiting = [&](qint64 waitedMs) {
            told = true;
            observer(m_folder, waitedMs, false);
        };
    const bool taken = fl::lockWithin(m_fd, at, kind, m_lockTimeoutMs, hooks);
    if (told)
        observer(m_folder, 0, true);
    return taken;
}

void Journal::withdraw(Table* table) { m_tables.erase(table); }

// Writes at m_size, the end of this transaction's entries, not at the file's end; fdatasync runs
// only when some table wants its writes flushed.
Status Journal::appendEntries(const QByteArray& bytes) {
    if (!journalledWrite(m_fd, bytes.constData(), size_t(bytes.size()), off_t(m_size)))
        return ioError(path(), -1, QStringLiteral("jurnalul de tranzactii nu poate fi scris"));
    m_size += bytes.size();
    if (m_sync && fdatasync(m_fd) != 0)
        return ioError(path(), -1, QStringLiteral("jurnalul de tranzactii nu poate fi salvat pe disc"));
    return {};
}

// May run several times in a transaction when staged bytes grow large. Before-images are
// journalled, and synced when m_sync is set, before any table file is written, and table writes
// happen only under the exclusive reader byte. A second final flush does nothing.
Status Journal::flush(bool final) {
    if (m_tables.empty() || (final && m_finalDone))
        return {};
    if (auto s = takeWriter(); !s)
        return s;
    // Scratch tables that asked for no flushing keep the journal's order but skip its syncs.
    m_sync = false;
    // True when any enlisted table wants its writes flushed.
    for (Table* t : m_tables)
        m_sync = m_sync || t->m_sync;
    QByteArray entries;
    for (Table* t : m_tables)
        if (auto s = t->journalImages(entries); !s)
            return s;
    if (!entries.isEmpty())
        if (auto s = appendEntries(entries); !s)
            return s;
    if (auto s = takeReadersExclusive(); !s)
        return s;
    // Set before the writes, so rollback plays the journal back even when writeStaged fails
    // halfway.
    m_tablesTouched = true;
    for (Table* t : m_tables)
        if (auto s = t->writeStaged(final); !s)
            return s;
    if (final) {
        // Still under both locks and before the commit point (see key_index.h).
        for (Table* t : m_tables)
            t->refreshKeyIndexes();
        m_finalDone = true;
    }
    return {};
}

// Without the writer byte nothing was journalled, so only the enlisted tables are forgotten.
Status Journal::commit() {
    if (!m_writer) {
        m_tables.clear();
        return {};
    }
    // The commit point: once the journal is empty, the change stays.
    Status s;
    // The error is also kept in m_commitError for takeCommitError; playBack's own result is
    // ignored, since s already reports the failure.
    if (!journalledTruncate(m_fd, 0)) {
        s = ioError(path(), -1, QStringLiteral("modificarea nu a putut fi incheiata si a fost anulata"));
        m_commitError = s.error();
        // Undone now, while the locks are ours. Should the journal still hold its entries,
        // whoever opens the folder next plays them back before reading.
        (void)playBack();
    } else if (m_sync && fdatasync(m_fd) != 0) {
        // The journal is already empty: every reader sees the change and nothing can undo it,
        // so it is reported as stored. The tables themselves were flushed before; only the
        // emptied journal may not have reached the disk.
        qWarning("%s", qPrintable(ioError(path(), -1,
                                          QStringLiteral("modificarea a fost salvata, dar discul a "
                                                         "raportat o eroare; verificati discul"))
                                      .text()));
    }
    // Both locks are released only once the journal is empty or has been played back.
    releaseAll();
    return s;
}

// Each error is returned once; a second call gives nullopt.
std::optional<Error> Journal::takeCommitError() {
    auto e = std::move(m_commitError);
    m_commitError.reset();
    return e;
}

// Returns the first pending error in folder order; any others stay for later calls.
std::optional<Error> JournalSet::takeCommitError() {
    for (auto& [folder, j] : m_journals)
        if (auto e = j->takeCommitError())
            return e;
    return std::nullopt;
}

// With table files touched the journal is played back; with only entries written, the tables still
// hold their original bytes and the journal is just emptied.
Status Journal::rollback() {
    Status s;
    if (m_writer && m_tablesTouched)
        s = playBack();
    else if (m_writer && m_fd >= 0 && m_size > 0)
        (void)journalledTruncate(m_fd, 0);  // only before-images, no table touched yet
    releaseAll();
    return s;
}

// Keyed by the table's absolute folder, so all tables of one folder share one Journal and its
// locks.
std::shared_ptr<Journal> JournalSet::forTable(const QString& tablePath) {
    const QString folder = QFileInfo(tablePath).absolutePath();
    auto& j = m_journals[folder];
    if (!j)
        j = std::make_shared<Journal>(folder);
    return j;
}

}  // namespace tolvan::dbase
