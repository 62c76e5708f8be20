/*
 * Reads and writes the backup archive. Writing cuts each file into blocks and hands them to a
 * WorkerPool, where compressBlock deflates each one with a per-thread Deflater. The resulting
 * futures wait in a bounded deque of Slots and are written strictly in submission order into an
 * OutputFile, a temporary file that is renamed over the target once it is complete. Reading goes
 * through readArchive, which drives a buffered ArchiveReader: it parses each entry's head and
 * inflates its stream into a sink that a SinkOpener supplies. ExtractArchive supplies sinks that
 * create files, and VerifyArchive supplies none.
 */
#include "admin/core/archive.h"

#include "platform/dbase/file_io.h"
#include "platform/dbase/journal.h"
#include "platform/text/cp1250.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace tolvan::archive {

using dbase::Error;
using dbase::Result;
using dbase::Status;

namespace {

// Files up to this size become one block with a complete zlib stream of its own. A file of 2.5 MiB
// becomes three blocks of 1 MiB, 1 MiB and 0.5 MiB.
constexpr qint64 kBlockSize = 1 << 20;   // the unit of parallel compression
// Each block after the first is primed with the last 32768 bytes of the block before it, so
// back-references can cross a block boundary just as they could in one stream.
constexpr int kDictionarySize = 32768;   // deflate's window
constexpr int kReadBuffer = 1 << 20;
// Names longer than this, counted in Windows-1250 bytes, are refused both when listing or writing
// and when reading.
constexpr int kMaxNameLength = 255;

// Returns the Latin-1 text unchanged; no translation is looked up.
QString tr(const char* text) { return QString::fromLatin1(text); }

// Appends v as four little-endian bytes: 0x01020304 becomes 04 03 02 01. A negative value goes out
// in its two's-complement form.
void put32(QByteArray& b, qint32 v) {
    const quint32 u = quint32(v);
    for (int i = 0; i < 4; ++i)
        b.append(char((u >> (8 * i)) & 0xFF));
}

// The inverse of put32: the bytes FF FF FF FF give -1, which the callers then refuse as a count,
// length or size.
qint32 get32(const char* p) {
    quint32 u = 0;
    for (int i = 0; i < 4; ++i)
        u |= quint32(quint8(p[i])) << (8 * i);
    return qint32(u);
}

// Loops until all n bytes are written, capping each call at 1 GiB and retrying on EINTR. A
// zero-byte write is turned into EIO, so the caller's error report still has a cause in errno.
bool writeAll(int fd, const char* data, qint64 n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, size_t(std::min<qint64>(n, 1 << 30)));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        data += w;
        n -= w;
    }
    return true;
}

// A case-insensitive match on the journal's file name. It is used to leave the journal out of
// listings and to skip writing it on extraction.
bool isJournal(const QString& name) {
    return name.compare(QLatin1String(dbase::Journal::kFileName), Qt::CaseInsensitive) == 0;
}

// ---- Parallel compression ------------------------------------------------------------

// A few workers fed from one queue; enough for compression jobs of a megabyte each.
class WorkerPool {
public:
    // Each thread runs run(). They all share the single deque m_jobs, guarded by m_mutex.
    explicit WorkerPool(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            m_threads.emplace_back([this] { run(); });
    }
    // The stop flag is set under the lock and every worker is woken. run() returns only once the
    // deque is empty, so jobs already queued still run before the joins finish.
    ~WorkerPool() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    template <class F>
    auto submit(F job) -> std::future<decltype(job())> {
        // The packaged_task sits in a shared_ptr because std::function needs a copyable callable
        // and a packaged_task can only be moved. The future returned receives the job's result, or
        // its exception.
        auto task = std::make_shared<std::packaged_task<decltype(job())()>>(std::move(job));
        auto future = task->get_future();
        {
            std::lock_guard lock(m_mutex);
            m_jobs.emplace_back([task] { (*task)(); });
        }
        // One new job wakes one waiting worker. The notify happens after the lock is released.
        m_wake.notify_one();
        return future;
    }

private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                // The predicate covers spurious wakeups: a worker sleeps only while there is no
                // job and no stop request.
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                // Reached with an empty deque only when stopping, since the wait lets a worker
                // through only on a stop request or a queued job.
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // The job runs outside the lock, so the other workers can take jobs at the same time.
            job();
        }
    }
    std::vector<std::thread> m_threads;
    std::deque<std::function<void()>> m_jobs;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

struct Block {
    QByteArray bytes;   // deflate output (a whole zlib stream for a one-block file)
    // Starts at 1, the Adler-32 of no bytes, which is the value adler32 and adler32_combine start
    // from.
    uLong adler = 1;    // Adler-32 of the block's input
    qint64 length = 0;  // bytes of input
    // False when the deflate state could not be set up or deflate reported an error; the writer
    // then fails the archive.
    bool ok = true;
};

// A deflate state per thread and kind, reset between blocks: deflateReset gives the output a
// new state would, without allocating and faulting in its few hundred kilobytes (and a
// megabyte of output space) for every block.
class Deflater {
public:
    // A windowBits of 15 gives a zlib-wrapped stream and -15 gives raw deflate.
    explicit Deflater(int windowBits) : m_windowBits(windowBits) {}
    // deflateEnd runs only when deflateInit2 succeeded.
    ~Deflater() {
        if (m_state == State::Ready)
            deflateEnd(&m_z);
    }
    // Initialises on first use and only resets on later uses. Once initialisation fails, the
    // Failed state stays, so every later block on this thread gets nullptr.
    z_stream* fresh() {
        if (m_state == State::None)
            m_state = deflateInit2(&m_z, Z_BEST_COMPRESSION, Z_DEFLATED, m_windowBits, 8,
                                   Z_DEFAULT_STRATEGY) == Z_OK ? State::Ready : State::Failed;
        else if (m_state == State::Ready && deflateReset(&m_z) != Z_OK)
            return nullptr;
        return m_state == State::Ready ? &m_z : nullptr;
    }
    // The output buffer is kept across blocks on this thread and only ever grows.
    QByteArray& output() { return m_output; }

private:
    enum class State { None, Ready, Failed };
    int m_windowBits;
    State m_state = State::None;
    z_stream m_z{};
    QByteArray m_output;
};

// One block at level 9. `whole`: the file is this one block, so a complete zlib stream is
// made. Otherwise raw deflate primed with `dictionary`, ended by a sync flush (or by the
// final block when `last`), so the blocks of a file join into one stream.
Block compressBlock(const QByteArray& input, const QByteArray& dictionary, bool whole, bool last) {
    // One stream of each kind per worker thread. `whole` picks the zlib-wrapped one.
    thread_local Deflater zlibStream(15), rawStream(-15);
    Block b;
    b.length = input.size();
    // The checksum is taken from the input apart from deflate, so the writer can combine the
    // checksums of a file's blocks. The uInt casts hold because a block is at most 1 MiB.
    b.adler = adler32(1L, reinterpret_cast<const Bytef*>(input.constData()), uInt(input.size()));
    Deflater& d = whole ? zlibStream : rawStream;
    z_stream* z = d.fresh();
    if (!z) {
        b.ok = false;
        return b;
    }
    // A first block, and any whole file, arrives with an empty dictionary and is not primed.
    if (!dictionary.isEmpty())
        deflateSetDictionary(z, reinterpret_cast<const Bytef*>(dictionary.constData()),
                             uInt(dictionary.size()));
    QByteArray& out = d.output();
    // The buffer starts at deflate's bound plus a small margin, so a single call usually suffices;
    // the loop below grows it if it does not.
    const qsizetype bound = qsizetype(deflateBound(z, uLong(input.size())) + 64);
    if (out.size() < bound)
        out.resize(bound);
    z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    z->avail_in = uInt(input.size());
    // Z_FINISH completes the stream: with its Adler-32 trailer for a whole file, or with the
    // final-block bit for the last raw block. Z_SYNC_FLUSH ends on a byte boundary, so the next
    // block's bytes can follow directly.
    const int flush = whole || last ? Z_FINISH : Z_SYNC_FLUSH;
    qsizetype produced = 0;
    for (;;) {
        z->next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z->avail_out = uInt(out.size() - produced);
        const int rc = deflate(z, flush);
        produced = out.size() - qsizetype(z->avail_out);
        // A sync flush is complete once all input is consumed and output room is left over. With
        // room to spare, deflate has emitted everything it was holding.
        if (rc == Z_STREAM_END || (flush == Z_SYNC_FLUSH && rc == Z_OK && z->avail_out > 0 &&
                                   z->avail_in == 0))
            break;
        // Z_BUF_ERROR only means there was no room to make progress, so it is handled like Z_OK
        // and the buffer is doubled.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            b.ok = false;
            break;
        }
        // resize keeps the bytes already produced. next_out is recomputed at the top of the loop
        // because data() may move.
        out.resize(out.size() * 2);
    }
    // The produced bytes are copied out, because `out` is reused by the next block on this thread.
    b.bytes = QByteArray(out.constData(), produced);
    return b;
}

// One step of the writer's ordered output: bytes ready now (an entry's head) and, for each
// block, the compressed bytes to come.
struct Slot {
    // Only a file's first slot carries the entry head: name length, name, size, and for a
    // multi-block file the two zlib header bytes.
    QByteArray head;
    std::future<Block> block;
    bool firstBlock = false;  // resets the running Adler-32
    bool trailer = false;     // a multi-block file ends here: its Adler-32 follows
    int fileIndex = -1;       // >= 0: progress is reported before this slot
};

class OutputFile {
public:
    // The temporary is a hidden name in the target's own folder, so the final rename stays on one
    // file system. The process id keeps two processes apart: /b/x.tlv becomes /b/.x.tlv.1234.tmp.
    explicit OutputFile(const QString& target) : m_target(QFileInfo(target).absoluteFilePath()) {
        const QFileInfo info(m_target);
        m_temp = info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                 QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".tmp");
    }
    // Unless finish() got as far as the rename, the temporary is removed, so any early return
    // leaves the target as it was.
    ~OutputFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_done)
            QFile::remove(m_temp);
    }
    Status open() {
        // O_NOFOLLOW refuses a symlink placed at the temporary name, and O_TRUNC discards a
        // leftover from an earlier run with the same pid.
        m_fd = ::open(QFile::encodeName(m_temp).constData(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return dbase::ioError(m_target, -1, tr("salvarea nu poate fi creata"));
        return {};
    }
    Status write(const QByteArray& bytes) {
        if (!writeAll(m_fd, bytes.constData(), bytes.size()))
            return dbase::ioError(m_target, m_written, tr("salvarea nu poate fi scrisa"));
        // The running count gives the offset reported when a later write fails.
        m_written += bytes.size();
        return {};
    }
    // Flushed, then renamed over the target: the target is the old archive or the new one.
    Status finish() {
        // The data is flushed before the rename, so the name never points at a file whose contents
        // are not yet on disk.
        if (fsync(m_fd) != 0)
            return dbase::ioError(m_target, -1, tr("salvarea nu poate fi scrisa pe disc"));
        ::close(m_fd);
        m_fd = -1;
        if (::rename(QFile::encodeName(m_temp).constData(),
                     QFile::encodeName(m_target).constData()) != 0)
            return dbase::ioError(m_target, -1, tr("salvarea nu poate fi pusa in locul ei"));
        // Set only after the rename succeeds, so the destructor no longer removes the temporary.
        m_done = true;
        // The folder holding the rename is synced as well.
        dbase::syncFolder(QFileInfo(m_target).path());
        return {};
    }

private:
    QString m_target;
    QString m_temp;
    int m_fd = -1;
    qint64 m_written = 0;
    bool m_done = false;
};

// ---- Reading ------------------------------------------------------------------------------

class ArchiveReader {
public:
    // m_consumed + m_pos is always the file offset of the next unread byte, which is the offset
    // every fault reports.
    explicit ArchiveReader(QString path) : m_path(std::move(path)), m_buffer(kReadBuffer, '\0') {}
    ~ArchiveReader() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Status open() {
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return dbase::ioError(m_path, -1, tr("salvarea nu poate fi deschisa"));
        struct stat st {};
        // A folder, device or pipe is refused. errno is set by hand because a successful fstat
        // leaves it unrelated to the failure.
        if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            errno = EINVAL;
            return dbase::ioError(m_path, -1, tr("salvarea nu este un fisier"));
        }
        return {};
    }
    qint64 offset() const { return m_consumed + m_pos; }

    Status readExact(char* out, qint64 n, const QString& what) {
        // The offset is taken at the start, so a truncated field is reported where that field
        // began.
        const qint64 at = offset();
        while (n > 0) {
            if (m_pos == m_end) {
                if (auto s = fill(); !s)
                    return s;
                // After fill(), an m_end of 0 means end of file.
                if (m_end == 0)
                    return fault(at, tr("salvarea se termina inainte de ") + what);
            }
            const qint64 take = std::min<qint64>(n, m_end - m_pos);
            memcpy(out, m_buffer.constData() + m_pos, size_t(take));
            m_pos += take;
            out += take;
            n -= take;
        }
        return {};
    }

    // True only when the buffer is drained and a fresh read returns nothing, so it may consume a
    // read.
    Result<bool> atEnd() {
        if (m_pos < m_end)
            return false;
        if (auto s = fill(); !s)
            return s.error();
        return m_end == 0;
    }

    // Inflates one zlib stream that must give exactly `size` bytes, handing them to `sink`.
    Status inflateEntry(const QString& name, qint64 size,
                        const std::function<bool(const char*, qint64)>& sink) {
        const qint64 start = offset();
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            return fault(start, tr("memorie insuficienta"));
        // Calls inflateEnd on every return path, including the faults.
        std::unique_ptr<z_stream, void (*)(z_stream*)> guard(&z, [](z_stream* p) { inflateEnd(p); });
        constexpr qint64 kChunk = 1 << 18;
        QByteArray out(kChunk, '\0');
        qint64 produced = 0;
        const QString entry = QStringLiteral("intrarea ") + name + QStringLiteral(": ");
        for (;;) {
            if (m_pos == m_end) {
                if (auto s = fill(); !s)
                    return s;
                if (m_end == 0)
                    return fault(offset(), entry + tr("continutul comprimat este trunchiat"));
            }
            z.next_in = reinterpret_cast<Bytef*>(m_buffer.data() + m_pos);
            z.avail_in = uInt(m_end - m_pos);
            // One byte of room beyond the declared size shows a stream that runs past it.
            const qint64 room = std::min<qint64>(kChunk, size - produced + 1);
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(room);
            const int rc = inflate(&z, Z_NO_FLUSH);
            const qint64 got = room - qint64(z.avail_out);
            // avail_in is what inflate left unread. Moving m_pos to it keeps those bytes for
            // whatever is read next.
            m_pos = m_end - qint64(z.avail_in);
            // Checked before the sink is called, so no byte beyond the declared size ever reaches
            // a file.
            if (produced + got > size)
                return fault(offset(), entry + tr("continutul depaseste marimea declarata"));
            if (got > 0 && !sink(out.constData(), got))
                return dbase::ioError(name, produced, tr("fisierul nu poate fi scris"));
            produced += got;
            // zlib reports Z_STREAM_END only after the stream's Adler-32 checks out. A stream that
            // ends short of the declared size is still refused.
            if (rc == Z_STREAM_END) {
                if (produced != size)
                    return fault(offset(), entry + tr("continutul este mai scurt decat marimea declarata"));
                return {};
            }
            // Z_DATA_ERROR covers a corrupt stream and a wrong checksum. Z_NEED_DICT means a
            // preset dictionary was asked for, which an entry never has.
            if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT)
                return fault(offset(), entry + tr("continutul comprimat este deteriorat"));
            if (rc == Z_MEM_ERROR)
                return fault(offset(), entry + tr("memorie insuficienta"));
        }
    }

    // A format fault built from this archive's path and the given offset, not from errno.
    Status fault(qint64 at, const QString& message) const { return Error{m_path, at, message}; }

private:
    Status fill() {
        // The bytes of the discarded buffer are added to m_consumed first, which keeps offset()
        // continuous across refills.
        m_consumed += m_end;
        m_pos = m_end = 0;
        for (;;) {
            const ssize_t r = ::read(m_fd, m_buffer.data(), size_t(m_buffer.size()));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return dbase::ioError(m_path, m_consumed, tr("salvarea nu poate fi citita"));
            // A read of 0 leaves m_end at 0, which the callers take as end of file.
            m_end = r;
            return {};
        }
    }

    QString m_path;
    QByteArray m_buffer;
    int m_fd = -1;
    qint64 m_consumed = 0;  // bytes of the file before the buffer
    qint64 m_pos = 0;
    qint64 m_end = 0;
};

// Reads the archive entry by entry; `open` gives each entry's sink (nullptr: check only).
using EntrySink = std::function<bool(const char*, qint64)>;
using SinkOpener = std::function<Result<EntrySink>(const Entry& entry, int index)>;

// Parses the archive strictly, entry by entry. openSink may be empty (verify only). progress is
// called before each entry's sink is opened.
Result<QList<Entry>> readArchive(const QString& path, const SinkOpener& openSink,
                                 const Progress& progress) {
    ArchiveReader reader(path);
    if (auto s = reader.open(); !s)
        return s.error();
    char word[4];
    if (auto s = reader.readExact(word, 4, tr("numarul de fisiere")); !s)
        return s.error();
    const qint32 count = get32(word);
    // A count of 0 is refused, and so is a value with the high bit set, which reads as negative.
    if (count <= 0)
        return Error{path, 0, tr("numarul de fisiere nu este valid: ") + QString::number(count)};
    QList<Entry> entries;
    QSet<QString> seen;
    for (int i = 0; i < count; ++i) {
        const QString which = QStringLiteral("intrarea %1").arg(i + 1);
        const qint64 at = reader.offset();
        if (auto s = reader.readExact(word, 4, which); !s)
            return s.error();
        const qint32 length = get32(word);
        if (length <= 0 || length > kMaxNameLength)
            return Error{path, at, which + tr(": lungimea numelui nu este valida: ") +
                                       QString::number(length)};
        QByteArray rawName(length, '\0');
        if (auto s = reader.readExact(rawName.data(), length, which); !s)
            return s.error();
        Entry entry;
        // The name is decoded from Windows-1250 before the plain-name test, so the test sees the
        // characters as they would be written.
        entry.name = text::fromCp1250(rawName);
        if (!IsPlainName(entry.name))
            return Error{path, at, which + tr(": numele nu este un nume de fisier simplu: ") +
                                       entry.name};
        // Compared in lowercase: "A.DBF" and "a.dbf" are one name on a case-insensitive file
        // system.
        if (seen.contains(entry.name.toLower()))
            return Error{path, at, which + tr(": fisierul apare de doua ori: ") + entry.name};
        seen.insert(entry.name.toLower());
        const qint64 sizeAt = reader.offset();
        if (auto s = reader.readExact(word, 4, which); !s)
            return s.error();
        entry.size = get32(word);
        // Only negative sizes can be wrong here; a signed 32-bit value tops out at kMaxEntrySize.
        if (entry.size < 0)
            return Error{path, sizeAt, which + tr(": marimea nu este valida: ") +
                                           QString::number(entry.size)};
        if (progress)
            progress(i, count);
        EntrySink sink;
        if (openSink) {
            auto opened = openSink(entry, i);
            if (!opened)
                return opened.error();
            sink = *opened;
        }
        // The head is kept for the checks a restore makes (a table's header against its size).
        QByteArray& head = entry.head;
        // Captures entry.head by reference. That is sound because entry is appended only after its
        // stream has been inflated. With no sink the bytes are only kept and checked.
        const EntrySink keepHead = [&head, sink](const char* data, qint64 n) {
            if (head.size() < kHeadBytes)
                head.append(data, qsizetype(std::min(n, kHeadBytes - head.size())));
            return !sink || sink(data, n);
        };
        if (auto s = reader.inflateEntry(entry.name, entry.size, keepHead); !s)
            return s.error();
        entries.append(entry);
    }
    // Any byte left after the last entry refuses the whole archive.
    auto end = reader.atEnd();
    if (!end)
        return end.error();
    if (!*end)
        return Error{path, reader.offset(), tr("date in plus dupa ultimul fisier")};
    return entries;
}

// Returns the bytes free to ordinary users (f_bavail times f_frsize), or -1 when the folder cannot
// be queried.
qint64 freeSpace(const QString& folder) {
    struct statvfs st {};
    if (statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

}  // namespace

QStringList ListedFiles(const QString& folder) {
    QStringList files;
    const QDir dir(folder);
    // Without QDir::Hidden, Qt leaves hidden files out. NoSymLinks drops links, and Files drops
    // folders. Unsorted keeps the file system's own order.
    const QFileInfoList infos = dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& info : infos) {
        const QString name = info.fileName();
        if (info.size() <= 0 || name.startsWith(QLatin1Char('.')) || isJournal(name))
            continue;
        // A name the format cannot carry back as it is (outside Windows-1250, or one a reader
        // refuses) would make the whole archive impossible to restore.
        const QByteArray raw = text::toCp1250(name);
        // Encoding to Windows-1250 and decoding back must give the same name; a character the code
        // page lacks would come back changed.
        if (!IsPlainName(name) || raw.size() > kMaxNameLength || text::fromCp1250(raw) != name)
            continue;
        files.append(info.absoluteFilePath());
    }
    return files;
}

// Refuses the names that could leave the target folder or name it: separators, drive colons, NUL,
// "." and "..".
bool IsPlainName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == QChar(0))
            return false;
    return true;
}

Status WriteArchiveFiles(const QStringList& files, const QString& target, const Progress& progress) {
    // The file count is written as a signed 32-bit value.
    if (files.size() > 0x7FFFFFFF)
        return Error{target, -1, tr("prea multe fisiere")};
    OutputFile output(target);
    if (auto s = output.open(); !s)
        return s;
    QByteArray head;
    // The count is written before any file is opened. If a later file fails, the temporary is
    // discarded.
    put32(head, qint32(files.size()));
    if (auto s = output.write(head); !s)
        return s;

    // hardware_concurrency may return 0; at least one worker is always started.
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    WorkerPool pool(workers);
    // Blocks waiting to be written; bounded so memory stays a few blocks per core.
    const size_t inFlight = size_t(workers) * 3;
    std::deque<Slot> queue;
    uLong adler = 1;

    // Takes the oldest slot and blocks on its future, so the output keeps submission order
    // whichever worker finishes first.
    auto writeFront = [&]() -> Status {
        Slot piece = std::move(queue.front());
        queue.pop_front();
        if (piece.fileIndex >= 0 && progress)
            progress(piece.fileIndex, int(files.size()));
        if (!piece.head.isEmpty())
            if (auto s = output.write(piece.head); !s)
                return s;
        const Block block = piece.block.get();
        if (!block.ok)
            return Error{target, -1, tr("comprimarea a esuat")};
        // adler32_combine(a, b, len(b)) gives the checksum of the two inputs joined. A file's
        // first block starts the running value afresh.
        adler = piece.firstBlock ? block.adler : adler32_combine(adler, block.adler, block.length);
        if (auto s = output.write(block.bytes); !s)
            return s;
        // The zlib trailer is the Adler-32 in big-endian order. A whole file needs none here,
        // because deflate wrote its own.
        if (piece.trailer) {
            QByteArray check(4, '\0');
            for (int i = 0; i < 4; ++i)
                check[i] = char((adler >> (24 - 8 * i)) & 0xFF);
            if (auto s = output.write(check); !s)
                return s;
        }
        return {};
    };
    // On an error the queued jobs still run to their end before the pool goes.
    auto drainAndFail = [&](Status s) {
        for (Slot& piece : queue)
            piece.block.wait();
        return s;
    };

    for (int index = 0; index < files.size(); ++index) {
        const QString& path = files[index];
        const QFileInfo info(path);
        const QString name = info.fileName();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return drainAndFail(Error{path, -1, tr("fisierul nu poate fi citit: ") + file.errorString()});
        // The size is taken once, up front. A file that shrinks afterwards fails the length check
        // below; bytes a growing file gains are left out.
        const qint64 size = file.size();
        if (size > kMaxEntrySize)
            return drainAndFail(Error{path, -1, tr("fisierul depaseste 2 GB")});
        const QByteArray rawName = text::toCp1250(name);
        if (!IsPlainName(name) || rawName.size() > kMaxNameLength)
            return drainAndFail(Error{path, -1, tr("numele fisierului nu poate fi pastrat in salvare")});
        QByteArray entryHead;
        put32(entryHead, qint32(rawName.size()));
        entryHead.append(rawName);
        put32(entryHead, qint32(size));
        // Size 0 also counts as whole: the do-while runs once with an empty input and makes a
        // complete empty zlib stream.
        const bool whole = size <= kBlockSize;
        if (!whole) {
            entryHead.append(char(0x78));  // zlib header: deflate, 32 KB window, level 9
            entryHead.append(char(0xDA));
        }
        QByteArray dictionary;
        qint64 done = 0;
        do {
            const qint64 take = std::min(kBlockSize, size - done);
            QByteArray input = file.read(take);
            if (input.size() != take)
                return drainAndFail(Error{path, done, tr("fisierul nu poate fi citit")});
            done += take;
            const bool last = done == size;
            Slot piece;
            // The dictionary stays a null QByteArray only until the first block is submitted,
            // which marks a file's first block.
            piece.firstBlock = dictionary.isNull();
            if (piece.firstBlock) {
                piece.head = entryHead;
                piece.fileIndex = index;
            }
            piece.trailer = last && !whole;
            // The job captures the QByteArrays by value, so it does not depend on the loop's
            // variables after they change.
            piece.block = pool.submit([input, dictionary, whole, last] {
                return compressBlock(input, dictionary, whole, last);
            });
            // The last 32 KB of this block becomes the next block's dictionary; a shorter block is
            // taken whole.
            dictionary = input.right(kDictionarySize);
            queue.push_back(std::move(piece));
            // Writes the oldest slots until fewer than inFlight are waiting, which bounds memory.
            while (queue.size() >= inFlight)
                if (auto s = writeFront(); !s)
                    return drainAndFail(s);
        } while (done < size);
    }
    while (!queue.empty())
        if (auto s = writeFront(); !s)
            return drainAndFail(s);
    // Reached only once every slot is written; the rename happens here.
    return output.finish();
}

Status WriteArchive(const QString& folder, const QString& target, const Progress& progress) {
    const QStringList files = ListedFiles(folder);
    if (files.isEmpty())
        return Error{folder, -1, tr("nu exista fisiere de salvat")};
    return WriteArchiveFiles(files, target, progress);
}

// At most one output file is open at a time. fd and current are shared by the opener and
// closeCurrent: each new entry closes the previous entry's file, and the last one is closed after
// readArchive returns.
Result<QList<Entry>> ExtractArchive(const QString& archive, const QString& folder,
                                    const ExtractOptions& options, const Progress& progress) {
    int fd = -1;
    QString current;
    auto closeCurrent = [&]() -> Status {
        if (fd < 0)
            return {};
        // fdatasync runs only with options.sync. A failed sync or close both report the file.
        const bool synced = !options.sync || fdatasync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        fd = -1;
        if (!synced || !closed)
            return dbase::ioError(current, -1, tr("fisierul nu poate fi scris pe disc"));
        return {};
    };
    // A sink can only return false, so it records its real cause here. That cause is returned
    // ahead of the general error readArchive builds from the false return.
    Status sinkError;
    auto opener = [&](const Entry& entry, int) -> Result<EntrySink> {
        if (auto s = closeCurrent(); !s)
            return s.error();
        // The empty sink still lets readArchive inflate and check the journal's content and keep
        // its head.
        if (isJournal(entry.name))
            return EntrySink{};  // a journal never plays back over restored tables
        current = folder + QLatin1Char('/') + entry.name;
        if (options.checkSpace) {
            const qint64 space = freeSpace(folder);
            // A space of -1 (unknown) never refuses an entry. Space is checked against each entry
            // on its own, not against the sum of all entries.
            if (space >= 0 && entry.size > space)
                return Error{current, -1,
                             QStringLiteral("nu este loc pe disc: fisierul are %1 octeti, "
                                            "sunt liberi %2")
                                 .arg(entry.size)
                                 .arg(space)};
        }
        // A false from faultPoint is handled exactly like a failed create.
        if (!dbase::faultPoint())
            return dbase::ioError(current, -1, tr("fisierul nu poate fi creat"));
        fd = ::open(QFile::encodeName(current).constData(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return dbase::ioError(current, -1, tr("fisierul nu poate fi creat"));
        const int out = fd;
        // The sink captures the descriptor and the path by value and sinkError by reference, so it
        // must not outlive this call.
        return EntrySink([out, &sinkError, path = current](const char* data, qint64 n) {
            if (dbase::faultPoint() && writeAll(out, data, n))
                return true;
            sinkError = dbase::ioError(path, -1, tr("fisierul nu poate fi scris"));
            return false;
        });
    };
    auto result = readArchive(archive, opener, progress);
    const Status closed = closeCurrent();
    if (!sinkError)
        return sinkError.error();
    if (!result)
        return result.error();
    if (!closed)
        return closed.error();
    // The folder is synced only on success and only when asked.
    if (options.sync)
        dbase::syncFolder(folder);
    return result;
}

// No sink and no progress: every entry is inflated and checked, and nothing is written.
Result<QList<Entry>> VerifyArchive(const QString& archive) {
    return readArchive(archive, {}, {});
}

}  // namespace tolvan::archive
