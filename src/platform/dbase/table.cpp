/*
 * Keeps a dBase table open by file descriptor and lets one process read it and change it in
 * transactions while others use the same file. Opening takes a shared sentinel lock. Reads take
 * the journal's read lock and read the record count from the file each time. Writes lock the
 * records they touch, or the header for appends, and keep changed records in m_staged, which
 * readRecords lays over the file's bytes. journalImages saves before-images into the journal, and
 * writeStaged writes the staged records, the end mark and the count. Pack, repair and restructure
 * take the sentinel exclusively, copy the records into a new file and rename it over the table.
 */
#include "platform/dbase/table.h"

#include "platform/dbase/file_io.h"
#include "platform/dbase/file_lock.h"
#include "platform/dbase/journal.h"
#include "platform/dbase/key_index.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvan::dbase {

namespace fl = filelock;

namespace {

// Count stored in a savepoint taken before the transaction's first append; rollbackTo then falls
// back to m_txBaseCount.
constexpr quint32 kNoCount = 0xFFFFFFFFu;

// Every header and record write in this file goes through journalledWrite; callers treat false as
// an I/O failure.
bool pwriteAll(int fd, const char* in, size_t n, off_t at) { return journalledWrite(fd, in, n, at); }

// Staged writes beyond this many bytes go to the file early (through the journal), so a
// change of every row of a large table does not hold the whole table in memory. Tests make
// it small (TOLVAN_TEST_SPILL_BYTES) to hold the file in its unfinished state for longer.
qint64 spillBytes() {
    // Computed once per process: a missing, non-numeric or non-positive variable gives 32 << 20 =
    // 33554432 bytes.
    static const qint64 n = [] {
        const qint64 v = qEnvironmentVariable("TOLVAN_TEST_SPILL_BYTES").toLongLong();
        return v > 0 ? v : qint64(32) << 20;
    }();
    return n;
}

// Little-endian: the bytes 0x10 0x27 0x00 0x00 give 10000.
quint32 readU32(const char* p) {
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) |
           (quint32(quint8(p[2])) << 16) | (quint32(quint8(p[3])) << 24);
}

// Lays out the seven header bytes that start at offset 1: year minus 1900, month and day, then the
// count little-endian. For example a count of 300 gives 0x2C 0x01 0x00 0x00 in bytes 3 to 6.
QByteArray dateAndCount(const QDate& d, quint32 count) {
    QByteArray b(7, '\0');
    b[0] = char(d.year() - 1900);
    b[1] = char(d.month());
    b[2] = char(d.day());
    for (int i = 0; i < 4; ++i)
        b[3 + i] = char((count >> (8 * i)) & 0xFF);
    return b;
}

// Reads and parses the header of an open file.
Result<Header> readHeader(int fd, const QString& path) {
    // fstat comes first so that a directory or device is refused before any read.
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return ioError(path, -1, QStringLiteral("nu se poate citi fisierul"));
    if (!S_ISREG(st.st_mode))
        return Error{path, -1, QStringLiteral("nu este un fisier")};
    // The fixed part is read first, because it holds the full header length; a file shorter than
    // kHeaderSize goes to parseHeader unread further, with its real size.
    QByteArray head(qMin<qint64>(st.st_size, kHeaderSize), '\0');
    if (!head.isEmpty() && !preadAll(fd, head.data(), size_t(head.size()), 0))
        return ioError(path, 0, QStringLiteral("nu se poate citi antetul"));
    if (head.size() < kHeaderSize)
        return parseHeader(head, path, st.st_size);
    // Header length is bytes 8 and 9, little-endian.
    const quint16 hl = quint8(head[8]) | (quint16(quint8(head[9])) << 8);
    // Reads the whole header: never less than kHeaderSize, never more than the file holds.
    QByteArray all(qMin<qint64>(st.st_size, qMax<int>(hl, kHeaderSize)), '\0');
    if (!preadAll(fd, all.data(), size_t(all.size()), 0))
        return ioError(path, 0, QStringLiteral("nu se poate citi antetul"));
    // Another process may append between the first look and the read: its records reach
    // the file before its count does, so the size taken after the read covers the count read.
    if (fstat(fd, &st) != 0)
        return ioError(path, -1, QStringLiteral("nu se poate citi fisierul"));
    return parseHeader(all, path, st.st_size);
}

// Removes NAME.MDX next to the table, whatever the case of its name.
void removeProductionIndex(const QString& path) {
    // completeBaseName keeps every dot but the last, so "a.b.dbf" looks for "a.b.mdx" in any
    // letter case.
    const QFileInfo fi(path);
    const QDir dir = fi.dir();
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(fi.completeBaseName() + QStringLiteral(".mdx"), Qt::CaseInsensitive) == 0)
            QFile::remove(dir.filePath(name));
}

QString busyMessage() {
    return QStringLiteral("tabela este deschisa de alt utilizator; operatia cere acces exclusiv");
}

}  // namespace

// The bytes a record had before its first change since the innermost savepoint; restoreUndo stages
// them back.
struct Table::Undo {
    quint32 index;
    QByteArray before;
};

// Every error raised through err names this table's path.
Error Table::err(qint64 offset, const QString& message) const {
    return Error{m_path, offset, message};
}

// Validates the columns, builds a header with zero records and today's date, ends it with the end
// mark, writes it under a hidden temporary name holding the process id, fsyncs it, and only then
// gives it the real name.
Status Table::create(const QString& path, const QList<Field>& fields) {
    if (auto s = validateFields(fields, path); !s)
        return s;
    QList<Field> fs = fields;
    QByteArray bytes = buildHeader(fs, 0, QDate::currentDate());
    bytes.append(kEndOfFile);
    const QByteArray native = QFile::encodeName(path);
    // isSymLink also catches a dangling link, for which exists() is false.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        return Error{path, -1, QStringLiteral("tabela exista deja")};
    const QFileInfo fi(path);
    const QString tmp = fi.dir().filePath(
        QStringLiteral(".%1.%2.new").arg(fi.fileName()).arg(::getpid()));
    const QByteArray tmpNative = QFile::encodeName(tmp);
    // Tables hold personal data (CNPs): readable by the user alone.
    const int fd = ::open(tmpNative.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return ioError(path, -1, QStringLiteral("tabela nu poate fi creata"));
    const bool ok = pwriteAll(fd, bytes.constData(), size_t(bytes.size()), 0) && fsync(fd) == 0;
    const Error e = ioError(path, 0, QStringLiteral("tabela nu poate fi scrisa"));
    ::close(fd);
    if (!ok) {
        ::unlink(tmpNative.constData());
        return e;
    }
    // Never over an existing file: two workstations creating the same table keep the first.
    if (!faultPoint() || ::renameat2(AT_FDCWD, tmpNative.constData(), AT_FDCWD, native.constData(),
                                     RENAME_NOREPLACE) != 0) {
        // RENAME_NOREPLACE can be refused by the kernel or file system (EINVAL, ENOSYS); link()
        // then gives the same no-overwrite rule, because it fails with EEXIST on an existing name.
        const bool unsupported = errno == EINVAL || errno == ENOSYS;
        if (!unsupported || ::link(tmpNative.constData(), native.constData()) != 0) {
            // EEXIST means another creator published the table first; its file is left as it is.
            const Error re = errno == EEXIST
                                 ? Error{path, -1, QStringLiteral("tabela exista deja")}
                                 : ioError(path, -1, QStringLiteral("tabela nu poate fi creata"));
            ::unlink(tmpNative.constData());
            return re;
        }
        ::unlink(tmpNative.constData());
    }
    // Syncs the folder so the new directory entry itself reaches the disk.
    syncFolder(QFileInfo(path).absolutePath());
    return {};
}

Result<std::unique_ptr<Table>> Table::open(const QString& path, Mode mode,
                                           std::shared_ptr<Journal> journal) {
    std::unique_ptr<Table> t(new Table);
    t->m_path = path;
    t->m_mode = mode;
    t->m_journal = journal ? std::move(journal)
                           : std::make_shared<Journal>(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    // Pack renames a new file over the old one while holding it exclusively: after taking
    // the sentinel, make sure the name still leads to the file we hold.
    for (int attempt = 0;; ++attempt) {
        // A read-only table is opened O_RDONLY, so any later write through this descriptor fails
        // at the system level as well.
        t->m_fd = ::open(native.constData(), (mode == ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (t->m_fd < 0)
            return ioError(path, -1, QStringLiteral("tabela nu poate fi deschisa"));
        // Waits up to 3000 ms for the shared sentinel; an exclusive holder such as pack or
        // restructure makes this fail. On return the Table's destructor closes the descriptor.
        if (!fl::lockWithin(t->m_fd, fl::kSentinel, fl::Kind::Shared, 3000))
            return Error{path, -1, QStringLiteral("tabela este folosita exclusiv de alt utilizator")};
        struct stat a {}, b {};
        // If the path now names another inode or device, a rewrite replaced the file: the loop
        // reopens. Attempts 0 to 21 are made, so the 22nd mismatch gives up.
        if (fstat(t->m_fd, &a) == 0 && ::stat(native.constData(), &b) == 0 && a.st_ino == b.st_ino &&
            a.st_dev == b.st_dev)
            break;
        ::close(t->m_fd);
        t->m_fd = -1;
        if (attempt > 20)
            return Error{path, -1, QStringLiteral("tabela este inlocuita in mod repetat")};
    }
    // Under the readers' lock: a writer in another process is never caught half-way.
    if (auto s = t->beginRead(); !s)
        return s.error();
    // Header and file size are taken under the same read lock, so both describe one state of the
    // file.
    auto h = readHeader(t->m_fd, path);
    struct stat st {};
    const bool statOk = fstat(t->m_fd, &st) == 0;
    t->endRead();
    if (!h)
        return h.error();
    t->m_header = std::move(*h);
    // End of the counted records. Example: header 100 bytes, records of 20, count 3 gives 160. A
    // 161-byte file (end mark only) passes; a 181-byte file leaves 21 bytes, more than one record,
    // and marks the table damaged, which ensureWritable then refuses.
    const qint64 end = t->m_header.recordOffset(t->m_header.recordCount);
    // A tail shorter than a record is padding or the end mark; whole records beyond the count
    // are an append that never published its count (or a foreign writer's fault). Reading
    // never cuts them: the table is read as the header says and repaired only on request.
    if (statOk && st.st_size - end > qint64(t->m_header.recordLength))
        t->m_damage = QStringLiteral("antetul declara %1 inregistrari, dar fisierul mai are %2 "
                                     "octeti dupa ele; tabela se poate doar citi pana la "
                                     "reparare (tolvan-cli data repair %3)")
                          .arg(t->m_header.recordCount)
                          .arg(st.st_size - end - 1)
                          .arg(QFileInfo(path).completeBaseName());
    return t;
}

// An open transaction is rolled back before close(), since closing drops the record and header
// locks the transaction relies on.
Table::~Table() {
    if (m_fd >= 0) {
        if (m_inTx)
            (void)rollback();
        ::close(m_fd);  // releases every lock of this open file description
    }
    if (m_journal)
        m_journal->withdraw(this);
}

// beginRead and endRead must always be paired; every reader here releases the lock on each path,
// error paths included.
Status Table::beginRead() { return m_journal->lockRead(); }

void Table::endRead() { m_journal->unlockRead(); }

// Inside a transaction that appended, the count is the staged one (m_txCount). Otherwise bytes 4
// to 7 are read afresh on each call, because other processes may have appended since the header
// was parsed.
Result<quint32> Table::recordCount() {
    if (m_inTx && m_txAppended)
        return m_txCount;
    char b[4];
    if (!preadAll(m_fd, b, 4, 4))
        return ioError(m_path, 4, QStringLiteral("nu se poate citi numarul de inregistrari"));
    const quint32 n = readU32(b);
    struct stat st {};
    // A count whose records would pass the end of the file is refused. Example: header 100,
    // records 20, file 160 bytes: a count of 4 needs 180 bytes and fails, and the message reports
    // 3.
    if (fstat(m_fd, &st) == 0 && m_header.recordOffset(n) > st.st_size)
        return err(4, QStringLiteral("antetul declara %1 inregistrari, dar fisierul are doar %2; "
                                     "reparati tabela cu tolvan-cli data repair %3")
                          .arg(n)
                          .arg((st.st_size - m_header.headerLength) / m_header.recordLength)
                          .arg(QFileInfo(m_path).completeBaseName()));
    return n;
}

// Fills `out` with `count` records starting at `first`: first from the file, then overlaid with
// the staged copies in that range.
Status Table::readRecords(quint32 first, quint32 count, char* out) {
    const int L = m_header.recordLength;
    const qint64 at = m_header.recordOffset(first);
    // Appended records of this transaction that are only staged are not in the file.
    const quint32 inFile = m_inTx && m_txAppended ? m_fileEnd : 0xFFFFFFFFu;
    // Example: with m_fileEnd 10, first 8 and count 5, records 8 and 9 come from the file and 10
    // to 12 only from m_staged. Without a transaction append, inFile is the maximum and the whole
    // range is read from the file.
    const quint32 fromFile = first >= inFile ? 0 : qMin(count, inFile - first);
    if (fromFile && !preadAll(m_fd, out, size_t(fromFile) * L, at))
        return ioError(m_path, at, QStringLiteral("inregistrarile nu pot fi citite"));
    if (m_staged.empty())
        return {};
    // m_staged is ordered by record index, so lower_bound finds the first staged record of the
    // range.
    for (auto it = m_staged.lower_bound(first); it != m_staged.end() && it->first < first + count;
         ++it)
        std::memcpy(out + size_t(it->first - first) * L, it->second.constData(), size_t(L));
    return {};
}

// The count check and the record read share one read lock; decoding then works on the local copy
// after the lock is released.
Result<Table::Row> Table::read(quint32 index, bool* deleted) {
    if (auto s = beginRead(); !s)
        return s.error();
    auto n = recordCount();
    QByteArray rec(m_header.recordLength, '\0');
    // Indexes are zero-based; the messages show index + 1.
    Status s = !n ? n.status()
               : index >= *n ? Status(err(-1, QStringLiteral("inregistrarea %1 nu exista").arg(index + 1)))
                             : readRecords(index, 1, rec.data());
    endRead();
    if (!s)
        return s.error();
    if (deleted)
        *deleted = rec.at(0) == '*';
    Row row;
    for (const Field& f : m_header.fields) {
        auto v = decodeField(f, rec.constData(), m_path, m_header.recordOffset(index));
        if (!v)
            return v.error();
        row.append(*v);
    }
    return row;
}

// Count and records are read under one read lock, so the image's header count always matches its
// record bytes, staged changes included.
Result<TableImage> Table::snapshot() {
    if (auto s = beginRead(); !s)
        return s.error();
    auto n = recordCount();
    if (!n) {
        endRead();
        return n.error();
    }
    TableImage img;
    img.header = m_header;
    img.header.recordCount = *n;
    img.records.resize(qsizetype(*n) * m_header.recordLength);
    Status s = readRecords(0, *n, img.records.data());
    endRead();
    if (!s)
        return s.error();
    return img;
}

Result<TableStamp> Table::stamp() {
    auto s = stampOf(m_fd);
    if (!s)
        return ioError(m_path, 0, QStringLiteral("antetul nu poate fi citit"));
    return *s;
}

// Callers hold the map through a shared_ptr, so an older mapping stays valid after mapFile has
// replaced m_map.
Table::FileMap::~FileMap() {
    if (data)
        ::munmap(const_cast<char*>(data), size);
}

// Reuses the cached map when it already covers `bytes`; otherwise maps the larger of the file size
// and `bytes`, read-only and shared, so writes through the descriptor show through the map.
Result<std::shared_ptr<const Table::FileMap>> Table::mapFile(qint64 bytes) {
    if (m_map && qint64(m_map->size) >= bytes)
        return std::shared_ptr<const FileMap>(m_map);
    struct stat st {};
    if (fstat(m_fd, &st) != 0)
        return ioError(m_path, -1, QStringLiteral("tabela nu poate fi citita"));
    const qint64 size = qMax<qint64>(st.st_size, bytes);
    auto map = std::make_shared<FileMap>();
    if (size > 0) {
        void* p = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, m_fd, 0);
        if (p == MAP_FAILED)
            return ioError(m_path, -1, QStringLiteral("tabela nu poate fi citita"));
        map->data = static_cast<const char*>(p);
        map->size = size_t(size);
    }
    m_map = map;
    return std::shared_ptr<const FileMap>(m_map);
}

// The loaded index set is cached together with the stamp it was loaded for, and it is loaded again
// only when a different stamp is asked for. Null means loadKeyIndexes had nothing for that stamp.
const KeyIndexes* Table::keyIndexes(const TableStamp& stamp) {
    if (!m_keysStamp || !(*m_keysStamp == stamp)) {
        m_keys = loadKeyIndexes(m_path, stamp);
        m_keysStamp = stamp;
    }
    return m_keys ? &*m_keys : nullptr;
}

// Adds or replaces one column's index within the set saved for `stamp`. Only a read-write table
// saves it, and the in-memory set changes only after the save succeeds.
bool Table::keepKeyIndex(const TableStamp& stamp, const QString& column, const KeyIndex& index) {
    KeyIndexes all;
    if (const KeyIndexes* kept = keyIndexes(stamp))
        all = *kept;
    all[column] = index;
    if (m_mode != ReadWrite || !saveKeyIndexes(m_path, stamp, all))
        return false;
    m_keys = std::move(all);
    return true;
}

// Brings the indexes saved for the pre-transaction stamp (m_preStamp, set by journalImages) up to
// the file's current state. Any failure removes the saved indexes, so none is left that describes
// other bytes.
void Table::refreshKeyIndexes() {
    if (!m_preStamp)
        return;
    std::optional<KeyIndexes> indexes;
    if (const KeyIndexes* kept = keyIndexes(*m_preStamp))
        indexes = *kept;
    m_keys.reset();
    m_keysStamp.reset();
    auto now = stampOf(m_fd);
    if (!indexes || !now) {
        removeKeyIndexes(m_path);
        return;
    }
    const quint32 count = now->recordCount();
    const int L = m_header.recordLength;
    auto map = mapFile(m_header.recordOffset(count));
    if (!map || qint64((*map)->size) < m_header.recordOffset(count)) {
        removeKeyIndexes(m_path);
        return;
    }
    const char* records = (*map)->data + m_header.headerLength;
    // Changed records are those that got a before-image, plus every record at or past the
    // pre-transaction count. Both loops add in ascending order, so `changed` is sorted for
    // binary_search.
    std::vector<quint32> changed;
    for (quint32 i = 0; i < m_journaled.size() && i < count; ++i)
        if (m_journaled[i])
            changed.push_back(i);
    for (quint32 i = m_journalBaseCount; i < count; ++i)
        changed.push_back(i);
    // Above a quarter of the records plus 64, a full rebuild replaces patching. Example: 1000
    // records allow 314 changed, and 315 rebuild.
    const bool rebuild = changed.size() > count / 4 + 64;
    for (auto& [name, ix] : *indexes) {
        const int col = fieldIndex(name);
        // A saved index for a column the table no longer has makes the whole saved set go.
        if (col < 0) {
            removeKeyIndexes(m_path);
            return;
        }
        const Field& f = m_header.fields[col];
        if (rebuild) {
            ix = buildKeyIndex(f, records, count, L);
            continue;
        }
        // Rows at or past the current count no longer exist; they are dropped together with the
        // changed rows, and the changed rows are then added again from their current bytes.
        auto isChanged = [&](quint32 r) {
            return r >= count || std::binary_search(changed.begin(), changed.end(), r);
        };
        std::erase_if(ix.keys, [&](const auto& e) { return isChanged(e.second); });
        std::erase_if(ix.unkeyed, isChanged);
        for (quint32 r : changed)
            ix.add(f, records + size_t(r) * size_t(L), r);
        ix.sort();
    }
    if (!saveKeyIndexes(m_path, *now, *indexes)) {
        removeKeyIndexes(m_path);
        return;
    }
    m_keys = std::move(indexes);
    m_keysStamp = now;
}

// Checked in this order: open mode, recorded damage, then version, since only kVersionDbase4
// tables are written.
Status Table::ensureWritable() {
    if (m_mode != ReadWrite)
        return err(-1, QStringLiteral("tabela este deschisa doar pentru citire"));
    if (!m_damage.isEmpty())
        return err(4, m_damage);
    if (m_header.version != kVersionDbase4)
        return err(0, QStringLiteral("tabela are coloane memo (versiune 0x%1) si nu poate fi "
                                     "modificata").arg(m_header.version, 2, 16, QLatin1Char('0')));
    // Zeroing header byte 28 and deleting the .mdx happens once per Table object, on its first
    // write.
    if (m_header.productionIndex != 0 && !m_indexDetached) {
        // The index would go stale with our writes and the old engine would trust it.
        const char zero = 0;
        if (!pwriteAll(m_fd, &zero, 1, 28))
            return ioError(m_path, 28, QStringLiteral("indexul de productie nu poate fi detasat"));
        removeProductionIndex(m_path);
        m_header.productionIndex = 0;
        m_indexDetached = true;
    }
    return {};
}

// The header lock is what serialises appends between processes; it is taken once and held until
// unlockAll at the end of the transaction.
Status Table::lockHeader() {
    if (m_headerLocked)
        return {};
    if (!fl::lockWithin(m_fd, fl::kHeader, fl::Kind::Exclusive, m_lockTimeoutMs))
        return err(-1, QStringLiteral("tabela este blocata de alt utilizator; incercati din nou"));
    m_headerLocked = true;
    return {};
}

// Record locks accumulate over the transaction and are all released together in unlockAll, so a
// locked record stays locked until commit or rollback.
Status Table::lockRecord(quint32 index) {
    for (quint32 r : m_lockedRecords)
        if (r == index)
            return {};
    if (!fl::lockWithin(m_fd, fl::recordByte(index), fl::Kind::Exclusive, m_lockTimeoutMs))
        return err(m_header.recordOffset(index),
                   QStringLiteral("inregistrarea %1 este blocata de alt utilizator").arg(index + 1));
    m_lockedRecords.push_back(index);
    return {};
}

void Table::unlockAll() {
    for (quint32 r : m_lockedRecords)
        fl::tryLock(m_fd, fl::recordByte(r), fl::Kind::Unlock);
    m_lockedRecords.clear();
    if (m_headerLocked)
        fl::tryLock(m_fd, fl::kHeader, fl::Kind::Unlock);
    m_headerLocked = false;
}

// Clears the per-transaction state; the append counters are set on the first append, gated by
// m_txAppended.
Status Table::begin() {
    if (m_inTx)
        return err(-1, QStringLiteral("o tranzactie este deja deschisa"));
    m_inTx = true;
    m_txAppended = false;
    m_txPublished = false;
    m_txChanged = false;
    m_staged.clear();
    m_stagedBytes = 0;
    m_journalStarted = false;
    m_journaled.clear();
    m_undo.clear();
    m_saved.clear();
    m_marks.clear();
    return {};
}

// Inside an open transaction, body runs as part of it and its status is returned as is. Otherwise
// a transaction is opened for it, committed on success, and rolled back when either the body or
// the commit fails.
template <class F>
Status Table::autoTransaction(F&& body) {
    const bool own = !m_inTx;
    if (own)
        (void)begin();
    Status s = body();
    if (!own)
        return s;
    if (!s) {
        (void)rollback();
        return s;
    }
    if (auto c = commit(); !c) {
        (void)rollback();
        return c;
    }
    return {};
}

// Keeps at most one before-image per record for each savepoint segment. Example: with no mark, a
// second change to record 5 saves nothing. After a savepoint at undo size 3, record 5's image at
// position 1 is older than the mark, so a new one is kept, and rollbackTo can restore record 5 as
// it stood at the mark.
Status Table::saveBeforeImage(quint32 index, const char* current) {
    // A record appended after the innermost mark is cut off by any rollback: nothing to keep.
    quint32 cutFrom = m_txBaseCount;
    // A mark taken before any append keeps cutFrom at the transaction's base count.
    if (!m_marks.empty() && m_marks.back().second != kNoCount)
        cutFrom = m_marks.back().second;
    if (m_txAppended && index >= cutFrom)
        return {};
    const size_t since = m_marks.empty() ? 0 : m_marks.back().first;
    for (const auto& [r, pos] : m_saved)
        if (r == index && pos >= since)
            return {};
    m_saved.emplace_back(index, m_undo.size());
    m_undo.push_back(std::make_unique<Undo>(
        Undo{index, QByteArray(current, m_header.recordLength)}));
    return {};
}

// A record staged again replaces its copy without growing m_stagedBytes; only the first copy of an
// index counts.
void Table::stage(quint32 index, const char* record) {
    const int L = m_header.recordLength;
    auto [it, added] = m_staged.try_emplace(index);
    if (added)
        m_stagedBytes += L;
    it->second = QByteArray(record, L);
    m_txChanged = true;
    ++m_generation;
    m_journal->enlist(this);
}

// Below the spill threshold the changes stay in memory; above it the journal is flushed with final
// = false.
Status Table::spillIfLarge() {
    if (m_stagedBytes < spillBytes())
        return {};
    return m_journal->flush(false);
}

// Order matters: the record is locked before its current bytes are read, so no other writer can
// change it between the before-image and staging. readRecords includes earlier staged changes, so
// the image is the latest state.
Status Table::writeRecord(quint32 index, const char* record) {
    return autoTransaction([&]() -> Status {
        if (auto s = ensureWritable(); !s)
            return s;
        auto n = recordCount();
        if (!n)
            return n.status();
        if (index >= *n)
            return err(-1, QStringLiteral("inregistrarea %1 nu exista").arg(index + 1));
        if (auto s = lockRecord(index); !s)
            return s;
        QByteArray current(m_header.recordLength, '\0');
        if (auto s = readRecords(index, 1, current.data()); !s)
            return s;
        if (auto s = saveBeforeImage(index, current.constData()); !s)
            return s;
        stage(index, record);
        return spillIfLarge();
    });
}

// The current record is read first so columns absent from `row` keep nothing stale and the deleted
// flag survives; writeRecord checks the index range and takes the lock.
Status Table::update(quint32 index, const Row& row) {
    if (row.size() != m_header.fields.size())
        return err(-1, QStringLiteral("numar gresit de valori (%1 in loc de %2)")
                           .arg(row.size()).arg(m_header.fields.size()));
    QByteArray rec(m_header.recordLength, ' ');
    if (auto s = readRecords(index, 1, rec.data()); !s)
        return s;
    for (int i = 0; i < row.size(); ++i)
        if (auto s = encodeField(m_header.fields[i], row[i], rec.data(), m_path); !s)
            return s;
    return writeRecord(index, rec.constData());
}

Status Table::updateField(quint32 index, int field, const QVariant& value) {
    if (field < 0 || field >= m_header.fields.size())
        return err(-1, QStringLiteral("coloana %1 nu exista").arg(field));
    auto n = recordCount();
    if (!n)
        return n.status();
    if (index >= *n)
        return err(-1, QStringLiteral("inregistrarea %1 nu exista").arg(index + 1));
    QByteArray rec(m_header.recordLength, ' ');
    if (auto s = readRecords(index, 1, rec.data()); !s)
        return s;
    if (auto s = encodeField(m_header.fields[field], value, rec.data(), m_path); !s)
        return s;
    return writeRecord(index, rec.constData());
}

// Only byte 0 changes: '*' marks the record deleted and a blank restores it.
Status Table::setDeleted(quint32 index, bool deleted) {
    auto n = recordCount();
    if (!n)
        return n.status();
    if (index >= *n)
        return err(-1, QStringLiteral("inregistrarea %1 nu exista").arg(index + 1));
    QByteArray rec(m_header.recordLength, ' ');
    if (auto s = readRecords(index, 1, rec.data()); !s)
        return s;
    rec[0] = deleted ? '*' : ' ';
    return writeRecord(index, rec.constData());
}

// Only whole records are accepted, and an empty buffer is refused.
Status Table::appendRaw(const QByteArray& records, quint32* firstIndex) {
    const int L = m_header.recordLength;
    if (records.isEmpty() || records.size() % L != 0)
        return err(-1, QStringLiteral("lungime gresita a inregistrarilor adaugate"));
    return autoTransaction([&]() -> Status {
        if (auto s = ensureWritable(); !s)
            return s;
        if (auto s = lockHeader(); !s)
            return s;
        // On the first append of the transaction, base count, staged count and file end all start
        // from the count read under the header lock.
        if (!m_txAppended) {
            // Under the header lock the count is final: nobody else appends now.
            char b[4];
            if (!preadAll(m_fd, b, 4, 4))
                return ioError(m_path, 4, QStringLiteral("nu se poate citi numarul de inregistrari"));
            m_txBaseCount = m_txCount = m_fileEnd = readU32(b);
            m_txAppended = true;
        }
        const quint32 k = quint32(records.size() / L);
        // The count is kept below 2^31.
        if (quint64(m_txCount) + k > 0x7FFFFFFFu)
            return err(4, QStringLiteral("tabela este plina"));
        if (firstIndex)
            *firstIndex = m_txCount;
        // Example: with 10 records and 3 appended, records 10 to 12 are staged, *firstIndex is 10
        // and m_txCount becomes 13.
        for (quint32 i = 0; i < k; ++i)
            stage(m_txCount + i, records.constData() + qsizetype(i) * L);
        m_txCount += k;
        return spillIfLarge();
    });
}

// Rows are encoded into a blank-filled buffer, so byte 0 (not deleted) and any unset bytes are
// blanks. An empty `rows` list yields an empty buffer, which appendRaw refuses.
Result<quint32> Table::append(const QList<Row>& rows) {
    const int L = m_header.recordLength;
    QByteArray buf(qsizetype(rows.size()) * L, ' ');
    for (int r = 0; r < rows.size(); ++r) {
        if (rows[r].size() != m_header.fields.size())
            return err(-1, QStringLiteral("numar gresit de valori (%1 in loc de %2)")
                               .arg(rows[r].size()).arg(m_header.fields.size()));
        for (int i = 0; i < rows[r].size(); ++i)
            if (auto s = encodeField(m_header.fields[i], rows[r][i], buf.data() + qsizetype(r) * L,
                                     m_path);
                !s)
                return s.error();
    }
    quint32 first = 0;
    if (auto s = appendRaw(buf, &first); !s)
        return s.error();
    return first;
}

// Date and count are written in a single write at offset 1.
Status Table::publishCount(quint32 count) {
    const QByteArray b = dateAndCount(QDate::currentDate(), count);
    if (!pwriteAll(m_fd, b.constData(), size_t(b.size()), 1))
        return ioError(m_path, 1, QStringLiteral("antetul nu poate fi scris"));
    return {};
}

// Only the three date bytes are written; the count stays as it is.
Status Table::writeDate() {
    const QByteArray b = dateAndCount(QDate::currentDate(), 0).left(3);
    if (!pwriteAll(m_fd, b.constData(), 3, 1))
        return ioError(m_path, 1, QStringLiteral("antetul nu poate fi scris"));
    return {};
}

// Appends to `out` the journal entries this table needs before staged records are written over the
// file, so it must run before writeStaged for the same records.
Status Table::journalImages(QByteArray& out) {
    const QString name = QFileInfo(m_path).fileName();
    if (!m_journalStarted) {
        // The first call of a transaction records the file's size and head as entry 1; the
        // before-images below then reflect the state before the transaction, even across spills.
        m_preStamp = stampOf(m_fd);
        if (!m_preStamp)
            return ioError(m_path, 0, QStringLiteral("antetul nu poate fi citit"));
        const qint64 size = m_preStamp->size;
        out.append(journalEntry(1, name, quint64(size), m_preStamp->head));
        m_journalBaseCount = m_preStamp->recordCount();
        // The end mark (and any short tail) is overwritten by the first appended record.
        const qint64 end = m_header.recordOffset(m_journalBaseCount);
        // Keeps at most recordLength + 1 bytes after the counted records, such as the end mark,
        // which the first appended record will overwrite.
        if (size > end) {
            QByteArray tail(qsizetype(qMin<qint64>(size - end, m_header.recordLength + 1)), '\0');
            if (!preadAll(m_fd, tail.data(), size_t(tail.size()), end))
                return ioError(m_path, end, QStringLiteral("sfarsitul tabelei nu poate fi citit"));
            out.append(journalEntry(2, name, quint64(end), tail));
        }
        m_journaled.assign(m_journalBaseCount, false);
        m_journalStarted = true;
    }
    // Runs of neighbouring records become one entry: a change of every row is one read.
    const int L = m_header.recordLength;
    auto it = m_staged.begin();
    while (it != m_staged.end()) {
        const quint32 first = it->first;
        // Records at or past the base count did not exist before the transaction and need no
        // image; m_journaled keeps each older record from being saved twice.
        if (first >= m_journalBaseCount || m_journaled[first]) {
            ++it;
            continue;
        }
        quint32 last = first;
        auto next = std::next(it);
        while (next != m_staged.end() && next->first == last + 1 &&
               next->first < m_journalBaseCount && !m_journaled[next->first]) {
            last = next->first;
            ++next;
        }
        // Example: staged 4, 5, 6 and 9, none journaled yet, give one entry of three records and
        // one of a single record.
        const quint32 k = last - first + 1;
        QByteArray before(qsizetype(k) * L, '\0');
        const qint64 at = m_header.recordOffset(first);
        if (!preadAll(m_fd, before.data(), size_t(before.size()), at))
            return ioError(m_path, at, QStringLiteral("inregistrarile nu pot fi citite"));
        out.append(journalEntry(2, name, quint64(at), before));
        for (quint32 i = first; i <= last; ++i)
            m_journaled[i] = true;
        it = next;
    }
    return {};
}

// Writes each run of neighbouring staged records with one write, then empties the staging.
Status Table::writeStaged(bool final) {
    auto it = m_staged.begin();
    QByteArray run;
    while (it != m_staged.end()) {
        const quint32 first = it->first;
        run = it->second;
        quint32 last = first;
        auto next = std::next(it);
        while (next != m_staged.end() && next->first == last + 1) {
            run.append(next->second);
            last = next->first;
            ++next;
        }
        const qint64 at = m_header.recordOffset(first);
        if (!pwriteAll(m_fd, run.constData(), size_t(run.size()), at))
            return ioError(m_path, at, QStringLiteral("inregistrarea nu poate fi scrisa"));
        // m_fileEnd grows so readRecords knows appended records are now in the file.
        if (m_txAppended && last + 1 > m_fileEnd)
            m_fileEnd = last + 1;
        it = next;
    }
    m_staged.clear();
    m_stagedBytes = 0;
    // The closing steps run once per transaction, and only for a final flush.
    if (!final || m_txPublished)
        return {};
    // Records first, then the end mark and count, then the cut: a reader that sees the new count
    // finds its records already there. Example: header 100, records 20, count 13 puts the end mark
    // at 360 and cuts the file to 361 bytes, which also removes records that rollbackTo dropped
    // after they were spilled.
    if (m_txAppended) {
        const qint64 end = m_header.recordOffset(m_txCount);
        if (!pwriteAll(m_fd, &kEndOfFile, 1, end))
            return ioError(m_path, end, QStringLiteral("tabela nu poate fi scrisa"));
        if (auto s = publishCount(m_txCount); !s)
            return s;
        if (!journalledTruncate(m_fd, end + 1))
            return ioError(m_path, end, QStringLiteral("tabela nu poate fi scurtata"));
    } else if (m_txChanged) {
        if (auto s = writeDate(); !s)
            return s;
    }
    if (m_sync && fdatasync(m_fd) != 0)
        return ioError(m_path, -1, QStringLiteral("datele nu pot fi salvate pe disc"));
    m_txPublished = true;
    return {};
}

Status Table::prepareCommit() {
    if (!m_inTx || !m_txChanged)
        return {};  // nothing written: SQLite also commits tables it only created
    return m_journal->flush(true);
}

// Releases every lock and clears the transaction state; m_txCount and m_fileEnd keep their values,
// but every use is gated by m_txAppended.
void Table::endTransaction() {
    unlockAll();
    m_inTx = false;
    m_undo.clear();
    m_saved.clear();
    m_marks.clear();
    m_staged.clear();
    m_stagedBytes = 0;
    m_journaled.clear();
    m_journalStarted = false;
    m_preStamp.reset();
    m_txAppended = false;
    m_txPublished = false;
    m_txChanged = false;
}

// When the final flush fails the transaction stays open; autoTransaction's caller path then rolls
// it back.
Status Table::commit() {
    if (!m_inTx)
        return {};
    if (auto s = prepareCommit(); !s)
        return s;
    // The transaction ends even when the journal commit fails, and that status is returned.
    Status s = m_txChanged ? m_journal->commit() : Status();
    m_journal->withdraw(this);
    endTransaction();
    return s;
}

// Restages before-images newest first, so for a record saved twice the older image is staged last
// and wins. Removing m_saved entries from downTo on lets later changes save images again.
Status Table::restoreUndo(size_t downTo) {
    ++m_generation;
    while (m_undo.size() > downTo) {
        const Undo& u = *m_undo.back();
        stage(u.index, u.before.constData());
        m_undo.pop_back();
    }
    std::erase_if(m_saved, [&](const auto& p) { return p.second >= downTo; });
    return {};
}

// Staged copies that never reached the file are dropped by endTransaction.
Status Table::rollback() {
    if (!m_inTx)
        return {};
    ++m_generation;
    // Whatever reached the file is undone by the journal, for every table of the transaction.
    Status result = m_txChanged ? m_journal->rollback() : Status();
    m_journal->withdraw(this);
    endTransaction();
    return result;
}

// A mark holds the undo size and, after an append, the staged count; the returned number is its
// position in m_marks.
int Table::savepoint() {
    m_marks.emplace_back(m_undo.size(), m_txAppended ? m_txCount : kNoCount);
    return int(m_marks.size()) - 1;
}

// Drops this mark and every later one; the undo images stay, so an outer rollbackTo still restores
// them.
void Table::releaseSavepoint(int mark) {
    if (mark >= 0 && size_t(mark) < m_marks.size())
        m_marks.resize(size_t(mark));
}

// The mark itself survives, so the same savepoint can be rolled back to again.
Status Table::rollbackTo(int mark) {
    if (mark < 0 || size_t(mark) >= m_marks.size())
        return {};
    const auto [undoSize, count] = m_marks[size_t(mark)];
    m_marks.resize(size_t(mark) + 1);
    Status s = restoreUndo(undoSize);
    if (m_txAppended) {
        // Example: a mark with count 12 and m_txCount 15 removes the staged records 12 to 14 and
        // sets the count to 12.
        m_txCount = count == kNoCount ? m_txBaseCount : count;
        // Records appended after the mark are gone; the commit cuts the file to the count.
        for (auto it = m_staged.lower_bound(m_txCount); it != m_staged.end();) {
            it = m_staged.erase(it);
            m_stagedBytes -= m_header.recordLength;
        }
    }
    return s;
}

// ---- exclusive operations -------------------------------------------------------------------

namespace {

// Closing the descriptor on every return drops the exclusive sentinel lock with it.
struct ExclusiveFile {
    int fd = -1;
    ~ExclusiveFile() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Copies the live records into a new file with `newFields` (converted by `convert`) and renames
// it over the original.
struct RewriteOptions {
    bool keepDeleted = false;  // pack drops deleted records; repair keeps them
    bool repair = false;       // the header may disagree with the file: keep what is whole
    // Receives the number of records written to the new file.
    quint32* kept = nullptr;
    // Receives the header as parsed, with its declared count before any trimming.
    Header* found = nullptr;
};

// Repair keeps the records the header covers; it can only find them when the header's record
// and header lengths describe the columns. A header length past the column list (beyond zero
// padding) or a record length other than the columns' sum would read every record shifted.
Status checkRepairable(const Header& h, const QByteArray& head, const QString& path) {
    const QString refused = QStringLiteral("; tabela nu poate fi reparata: originalul a ramas "
                                           "neschimbat, restaurati o salvare (tolvan-cli backup restore)");
    // One byte for the deleted flag. Example: columns of width 10 and 8 need a record length of
    // 19.
    int width = 1;
    for (const Field& f : h.fields)
        width += f.width;
    if (h.recordLength != width)
        return Error{path, 10, QStringLiteral("lungimea inregistrarii din antet (%1) nu este suma "
                                              "coloanelor (%2)").arg(h.recordLength).arg(width) + refused};
    // The descriptors end with one terminator byte; the bytes from there to headerLength must all
    // be zero and inside what was read.
    const int columnsEnd = kHeaderSize + kDescriptorSize * int(h.fields.size()) + 1;
    for (int at = columnsEnd; at < h.headerLength; ++at)
        if (at >= head.size() || head.at(at) != '\0')
            return Error{path, 8, QStringLiteral("lungimea antetului (%1) nu se potriveste cu lista "
                                                 "coloanelor (%2)").arg(h.headerLength).arg(columnsEnd) + refused};
    return {};
}

template <class Convert>
Status rewrite(const QString& path, QList<Field> newFields, bool sameLayout, Convert convert,
               RewriteOptions opt = {}) {
    // A journal left by a dead writer refers to this file's records: play it back first.
    if (auto s = Journal(QFileInfo(path).absolutePath()).recover(); !s)
        return s;
    const QByteArray native = QFile::encodeName(path);
    ExclusiveFile ex;
    ex.fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (ex.fd < 0)
        return ioError(path, -1, QStringLiteral("tabela nu poate fi deschisa"));
    // Never waits: any other open handle holding the shared sentinel makes the rewrite fail with
    // the busy message.
    if (!fl::tryLock(ex.fd, fl::kSentinel, fl::Kind::Exclusive))
        return Error{path, -1, busyMessage()};
    Result<Header> h = Error{};
    if (opt.repair) {
        struct stat st {};
        QByteArray all;
        if (fstat(ex.fd, &st) != 0)
            return ioError(path, -1, QStringLiteral("nu se poate citi fisierul"));
        all.resize(qMin<qint64>(st.st_size, 32 + 32 * 256 + 1));
        if (!preadAll(ex.fd, all.data(), size_t(all.size()), 0))
            return ioError(path, 0, QStringLiteral("nu se poate citi antetul"));
        h = parseHeader(all, path, -1);
        if (h)
            if (auto s = checkRepairable(*h, all, path); !s)
                return s;
        if (h) {
            // Whole records the file really holds. Example: header 100, records 20, 171 bytes
            // gives 3, so a declared 5 keeps 3 and a declared 2 keeps 2.
            const qint64 whole = qMax<qint64>(0, (st.st_size - h->headerLength) / h->recordLength);
            if (opt.found)
                *opt.found = *h;
            h->recordCount = quint32(qMin<qint64>(h->recordCount, whole));
        }
    } else {
        h = readHeader(ex.fd, path);
    }
    if (!h)
        return h.error();
    if (h->version != kVersionDbase4)
        return Error{path, 0, QStringLiteral("tabela are coloane memo si nu poate fi rescrisa")};
    const int oldL = h->recordLength;
    // Every counted record is read into memory at once.
    QByteArray old(qsizetype(h->recordCount) * oldL, '\0');
    if (!old.isEmpty() && !preadAll(ex.fd, old.data(), size_t(old.size()), h->headerLength))
        return ioError(path, h->headerLength, QStringLiteral("inregistrarile nu pot fi citite"));
    // Pack and repair keep the file's own columns and ignore `newFields`.
    if (sameLayout)
        newFields = h->fields;
    QByteArray header = buildHeader(newFields, 0, QDate::currentDate(), h->raw);
    // New record length is the deleted flag byte plus the column widths.
    const int newL = 1 + [&] { int w = 0; for (const Field& f : newFields) w += f.width; return w; }();
    QByteArray out;
    out.reserve(header.size() + old.size() + 1);
    out.append(header);
    quint32 live = 0;
    QByteArray rec(newL, ' ');
    for (quint32 i = 0; i < h->recordCount; ++i) {
        const char* src = old.constData() + qsizetype(i) * oldL;
        if (src[0] == '*' && !opt.keepDeleted)
            continue;
        if (auto s = convert(*h, src, h->recordOffset(i), newFields, rec.data()); !s)
            return s;
        out.append(rec);
        ++live;
    }
    out.append(kEndOfFile);
    // The real number of records written goes into bytes 4 to 7 of the new header.
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((live >> (8 * i)) & 0xFF);
    if (opt.kept)
        *opt.kept = live;

    const QFileInfo fi(path);
    const QString tmp = fi.dir().filePath(
        QStringLiteral(".%1.%2.tmp").arg(fi.fileName()).arg(::getpid()));
    const QByteArray tmpNative = QFile::encodeName(tmp);
    const int fd = ::open(tmpNative.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return ioError(tmp, -1, QStringLiteral("fisierul temporar nu poate fi creat"));
    struct stat st {};
    // The new file takes the original's permission bits.
    if (fstat(ex.fd, &st) == 0)
        (void)fchmod(fd, st.st_mode & 07777);
    const bool ok = pwriteAll(fd, out.constData(), size_t(out.size()), 0) && fsync(fd) == 0;
    const Error writeErr = ioError(tmp, -1, QStringLiteral("fisierul temporar nu poate fi scris"));
    ::close(fd);
    if (!ok) {
        ::unlink(tmpNative.constData());
        return writeErr;
    }
    // The rename happens while the sentinel is held exclusively; the inode check in Table::open
    // sends later openers to the new file. When faultPoint() returns false, this is handled as a
    // failed rename.
    if (!faultPoint() || ::rename(tmpNative.constData(), native.constData()) != 0) {
        const Error e = ioError(path, -1, QStringLiteral("tabela nu poate fi inlocuita"));
        ::unlink(tmpNative.constData());
        return e;
    }
    syncFolder(fi.absolutePath());
    // Decided from the old file's header.
    if (h->productionIndex)
        removeProductionIndex(path);
    return {};
}

}  // namespace

// Copies the table into the backup folder before rewriting, so the records and bytes the repair
// leaves out survive there.
Result<RepairReport> repair(const QString& path, const QString& backupFolder) {
    const QFileInfo fi(path);
    RepairReport report;
    const bool existed = QFileInfo::exists(backupFolder);
    if (!QDir().mkpath(backupFolder))
        return Error{backupFolder, -1, QStringLiteral("dosarul pentru copia originalului nu poate fi creat")};
    // A folder made here is opened to its owner only.
    if (!existed)
        QFile::setPermissions(backupFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    report.backupPath = QDir(backupFolder).filePath(
        QStringLiteral("%1.%2.%3").arg(fi.completeBaseName(),
                                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
                                       fi.suffix()));
    // The original is kept whole before anything changes: the bytes set aside live on there.
    QFile::remove(report.backupPath);
    if (!QFile::copy(path, report.backupPath))
        return Error{report.backupPath, -1, QStringLiteral("copia originalului nu poate fi facuta")};
    Header found;
    RewriteOptions opt;
    opt.keepDeleted = true;
    opt.repair = true;
    opt.kept = &report.kept;
    opt.found = &found;
    Status s = rewrite(path, {}, true,
                       [](const Header& h, const char* src, qint64, const QList<Field>&, char* dst) {
                           std::memcpy(dst, src, h.recordLength);
                           return Status();
                       },
                       opt);
    // On failure the table is untouched, so the copy is removed.
    if (!s) {
        QFile::remove(report.backupPath);  // nothing changed: the original is still in place
        return s.error();
    }
    report.declared = found.recordCount;
    // Example: a backup of 181 bytes, header 100, 3 records of 20 kept gives 21 bytes set aside,
    // the end mark included.
    report.bytesSetAside = QFileInfo(report.backupPath).size() -
                           (found.headerLength + qint64(report.kept) * found.recordLength);
    return report;
}

// Same layout with each record copied byte for byte; keepDeleted stays false, so records marked
// '*' are dropped.
Status pack(const QString& path) {
    return rewrite(path, {}, true,
                   [](const Header& h, const char* src, qint64, const QList<Field>&, char* dst) {
                       std::memcpy(dst, src, h.recordLength);
                       return Status();
                   });
}

// Column names are upper-cased before the rewrite, and each old record is rebuilt for the new
// layout.
Status restructure(const QString& path, const QList<Field>& newFields) {
    if (auto s = validateFields(newFields, path); !s)
        return s;
    QList<Field> fields = newFields;
    for (Field& f : fields)
        f.name = f.name.toUpper();
    return rewrite(
        path, fields, false,
        [&path](const Header& h, const char* src, qint64 pos, const QList<Field>& nf,
                char* dst) -> Status {
            // The new record starts blank, so columns new to the table stay blank and the record
            // is not marked deleted.
            std::memset(dst, ' ', size_t(1 + [&] { int w = 0; for (const Field& f : nf) w += f.width; return w; }()));
            for (const Field& f : nf) {
                const int oi = h.fieldIndex(f.name);
                if (oi < 0)
                    continue;
                const Field& of = h.fields[oi];
                // An unchanged column is copied byte for byte; any other is decoded and encoded
                // again.
                if (of.type == f.type && of.width == f.width && of.decimals == f.decimals) {
                    std::memcpy(dst + f.offset, src + of.offset, size_t(f.width));
                    continue;
                }
                auto v = decodeField(of, src, path, pos);
                if (!v)
                    return v.error();
                // Text that does not fit the new width fails the whole rewrite instead of being
                // cut.
                if (f.type == 'C' && v->typeId() == QMetaType::QString &&
                    v->toString().size() > f.width)
                    return Error{path, pos + of.offset,
                                 QStringLiteral("coloana %1: valoarea '%2' nu incape in %3 "
                                                "caractere")
                                     .arg(f.name, v->toString()).arg(f.width)};
                if (auto s = encodeField(f, *v, dst, path); !s)
                    return Error{path, pos + of.offset, s.error().message};
            }
            return Status();
        });
}

// The table is opened only to read its columns; reset() closes it, dropping its shared sentinel
// hold before the rewrite asks for exclusive access.
Status addFields(const QString& path, const QList<Field>& fields) {
    auto t = Table::open(path, Table::ReadOnly);
    if (!t)
        return t.error();
    QList<Field> all = (*t)->fields();
    t->reset();
    all.append(fields);
    return restructure(path, all);
}

// Names match in any case; a name that removes no column fails, so a name given twice fails on its
// second use.
Status dropFields(const QString& path, const QStringList& names) {
    auto t = Table::open(path, Table::ReadOnly);
    if (!t)
        return t.error();
    QList<Field> all = (*t)->fields();
    t->reset();
    for (const QString& n : names) {
        const qsizetype before = all.size();
        all.removeIf([&](const Field& f) { return f.name.compare(n, Qt::CaseInsensitive) == 0; });
        if (all.size() == before)
            return Error{path, -1, QStringLiteral("coloana %1 nu exista").arg(n)};
    }
    return restructure(path, all);
}

// Narrowing is refused, but the same width rewrites the file anyway; every column matching the
// name gets the new width.
Status widenField(const QString& path, const QString& name, int newWidth) {
    auto t = Table::open(path, Table::ReadOnly);
    if (!t)
        return t.error();
    QList<Field> all = (*t)->fields();
    t->reset();
    bool found = false;
    for (Field& f : all)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) {
            found = true;
            if (newWidth < f.width)
                return Error{path, -1, QStringLiteral("coloana %1 are deja latimea %2")
                                           .arg(f.name).arg(f.width)};
            f.width = newWidth;
        }
    if (!found)
        return Error{path, -1, QStringLiteral("coloana %1 nu exista").arg(name)};
    return restructure(path, all);
}

}  // namespace tolvan::dbase
