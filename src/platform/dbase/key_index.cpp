/*
 * Builds and stores per-column key indexes of a table: for each field, a sorted list of (key,
 * record index) pairs and a sorted list of records that have no key, made by scanning the records.
 * Numeric fields key on their value, other fields on a hash of their trimmed text, so text records
 * with equal keys are only candidates. Indexes are saved to ".index/<table>.tix" beside the table
 * together with the table's stamp (inode, size, modification time, header bytes) and a CRC-32.
 * loadKeyIndexes accepts a file only when its stamp equals the current one, so a changed table
 * invalidates it, and removeKeyIndexes deletes it.
 */
#include "platform/dbase/key_index.h"

#include "platform/dbase/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace tolvan::dbase {

namespace {

constexpr char kMagic[4] = {'T', 'I', 'X', '1'};

void put(QByteArray& b, const void* p, size_t n) { b.append(static_cast<const char*>(p), qsizetype(n)); }

template <class T> void putValue(QByteArray& b, T v) { put(b, &v, sizeof v); }

// Reads values in the file's (the machine's own, little-endian) byte order.
class Reader {
public:
    // A bounds-checked cursor: take fails without moving when fewer than n bytes remain, so a
    // short file is refused instead of read past its end.
    Reader(const char* begin, const char* end) : m_p(begin), m_end(end) {}
    template <class T> bool get(T* v) { return take(v, sizeof *v); }
    bool take(void* out, size_t n) {
        if (size_t(m_end - m_p) < n)
            return false;
        std::memcpy(out, m_p, n);
        m_p += n;
        return true;
    }
    bool atEnd() const { return m_p == m_end; }

private:
    const char* m_p;
    const char* m_end;
};

// Three 8-byte values in native order, then head padded or cut to kHeaderSize with zero bytes, so
// each stamp takes 8 + 8 + 8 + 32 = 56 bytes.
void putStamp(QByteArray& b, const TableStamp& s) {
    putValue(b, s.inode);
    putValue(b, s.size);
    putValue(b, s.mtimeNs);
    QByteArray head = s.head.leftJustified(kHeaderSize, '\0', true);
    b.append(head);
}

bool getStamp(Reader& r, TableStamp* s) {
    char head[kHeaderSize];
    if (!r.get(&s->inode) || !r.get(&s->size) || !r.get(&s->mtimeNs) || !r.take(head, kHeaderSize))
        return false;
    s->head = QByteArray(head, kHeaderSize);
    return true;
}

quint32 crcOf(const char* p, qsizetype n) {
    return quint32(crc32(0L, reinterpret_cast<const Bytef*>(p), uInt(n)));
}

}  // namespace

// Header bytes 4-7 read little-endian; e.g. 0x10 0x27 0x00 0x00 gives 10000. A head shorter than 8
// bytes counts 0.
quint32 TableStamp::recordCount() const {
    if (head.size() < 8)
        return 0;
    const auto* p = reinterpret_cast<const quint8*>(head.constData() + 4);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// nullopt when fstat or reading the 32 header bytes fails.
std::optional<TableStamp> stampOf(int fd) {
    struct stat st {};
    char head[kHeaderSize];
    if (fstat(fd, &st) != 0 || !preadAll(fd, head, kHeaderSize, 0))
        return std::nullopt;
    TableStamp s;
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.head = QByteArray(head, kHeaderSize);
    return s;
}

// Keeps the top 53 bits of the 64-bit hash, which a double holds exactly.
double textKey(std::string_view bytes) {
    quint64 h = 14695981039346656037ULL;  // FNV-1a
    for (char ch : bytes) {
        h ^= quint8(ch);
        h *= 1099511628211ULL;
    }
    return double(h >> 11);
}

// Deleted records get no entry. Blank or all-zero dates, and numbers that are blank, '*' or junk,
// go to unkeyed. Zero is stored as +0.0, so -0.0 and 0.0 share one key.
void KeyIndex::add(const Field& f, const char* record, quint32 index) {
    if (record[0] == '*')
        return;
    if (!f.isNumber()) {
        const std::string_view text = trimmedField(record + f.offset, f.width);
        if (f.type == 'D' && (text.empty() || text == "00000000"))
            unkeyed.push_back(index);
        else
            keys.emplace_back(textKey(text), index);
        return;
    }
    bool ok = true;
    const auto v = parseNumberBytes(record + f.offset, f.width, &ok);
    if (ok && v)
        keys.emplace_back(*v == 0 ? 0.0 : *v, index);
    else
        unkeyed.push_back(index);
}

// Pairs sort by key, then by record index, which the lower_bound in matches relies on.
void KeyIndex::sort() {
    std::sort(keys.begin(), keys.end());
    std::sort(unkeyed.begin(), unkeyed.end());
}

std::vector<quint32> KeyIndex::matches(double key) const {
    std::vector<quint32> out;
    // -0.0 becomes +0.0 as in add; searching for (key, 0) finds the first pair with that key,
    // since record indexes are never below 0.
    if (key == 0)
        key = 0.0;
    auto it = std::lower_bound(keys.begin(), keys.end(), std::make_pair(key, quint32(0)));
    for (; it != keys.end() && it->first == key; ++it)
        out.push_back(it->second);
    return out;
}

KeyIndex buildKeyIndex(const Field& f, const char* records, quint32 count, int recordLength) {
    KeyIndex ix;
    ix.keys.reserve(count);
    for (quint32 i = 0; i < count; ++i)
        ix.add(f, records + size_t(i) * size_t(recordLength), i);
    ix.sort();
    return ix;
}

namespace {

// The engine's ".index" folder, made for the user alone when missing. A link (or a file) in
// its place is never followed: false, and the table is read without its index.
bool ownIndexFolder(const QString& folder, bool create) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(folder);
    if (::lstat(native.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Created only when missing (ENOENT), with mode 0700.
    return create && errno == ENOENT && ::mkdir(native.constData(), 0700) == 0;
}

}  // namespace

// E.g. /data/CLIENTS.DBF gives /data/.index/CLIENTS.DBF.tix.
QString keyIndexPath(const QString& tablePath) {
    const QFileInfo fi(tablePath);
    return fi.absolutePath() + QStringLiteral("/.index/") + fi.fileName() + QStringLiteral(".tix");
}

// Refuses on any mismatch: magic, a CRC over all but the last four bytes, the stamp, a column
// count above 255, counts or record indexes beyond the stamp's record count, or bytes left over.
// nullopt means the table is read without an index.
std::optional<KeyIndexes> loadKeyIndexes(const QString& tablePath, const TableStamp& stamp) {
    const QString path = keyIndexPath(tablePath);
    if (!ownIndexFolder(QFileInfo(path).absolutePath(), false))
        return std::nullopt;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    // At least the 4-byte magic and the 4-byte CRC.
    if (bytes.size() < 8 || std::memcmp(bytes.constData(), kMagic, 4) != 0)
        return std::nullopt;
    quint32 crc = 0;
    std::memcpy(&crc, bytes.constData() + bytes.size() - 4, 4);
    if (crc != crcOf(bytes.constData(), bytes.size() - 4))
        return std::nullopt;
    Reader r(bytes.constData() + 4, bytes.constData() + bytes.size() - 4);
    TableStamp found;
    if (!getStamp(r, &found) || !(found == stamp))
        return std::nullopt;
    quint32 columns = 0;
    if (!r.get(&columns) || columns > 255)
        return std::nullopt;
    const quint32 count = stamp.recordCount();
    KeyIndexes out;
    for (quint32 c = 0; c < columns; ++c) {
        quint8 nameLength = 0;
        char name[256];
        quint32 keys = 0, unkeyed = 0;
        if (!r.get(&nameLength) || !r.take(name, nameLength) || !r.get(&keys) || !r.get(&unkeyed) ||
            keys > count || unkeyed > count)
            return std::nullopt;
        KeyIndex& ix = out[QString::fromLatin1(name, nameLength)];
        ix.keys.resize(keys);
        for (auto& [value, record] : ix.keys)
            if (!r.get(&value) || !r.get(&record) || record >= count)
                return std::nullopt;
        ix.unkeyed.resize(unkeyed);
        for (quint32& record : ix.unkeyed)
            if (!r.get(&record) || record >= count)
                return std::nullopt;
    }
    if (!r.atEnd())
        return std::nullopt;
    return out;
}

// Layout: magic, stamp, column count, then for each column the name length, the Latin-1 name cut
// to 255 bytes, both counts, the key pairs and the unkeyed indexes, then the CRC. It is written to
// a per-process temporary file and renamed over the old one, so readers see the old or the new
// file whole. On false, any old file stays.
bool saveKeyIndexes(const QString& tablePath, const TableStamp& stamp, const KeyIndexes& indexes) {
    // Sized once and filled in place: the file is rewritten at every commit of the table.
    qsizetype size = 4 + 8 + 8 + 8 + kHeaderSize + 4 + 4;
    for (const auto& [name, ix] : indexes)
        size += 1 + qMin<qsizetype>(name.size(), 255) + 8 +
                qsizetype(ix.keys.size()) * qsizetype(sizeof(double) + sizeof(quint32)) +
                qsizetype(ix.unkeyed.size()) * qsizetype(sizeof(quint32));
    QByteArray b;
    b.reserve(size);
    b.append(kMagic, 4);
    putStamp(b, stamp);
    putValue(b, quint32(indexes.size()));
    for (const auto& [name, ix] : indexes) {
        const QByteArray n = name.toLatin1().left(255);
        putValue(b, quint8(n.size()));
        b.append(n);
        putValue(b, quint32(ix.keys.size()));
        putValue(b, quint32(ix.unkeyed.size()));
        const qsizetype at = b.size();
        // 12 bytes per pair, the 8-byte double then the 4-byte index, packed without any padding a
        // std::pair may carry.
        b.resize(at + qsizetype(ix.keys.size()) * 12 + qsizetype(ix.unkeyed.size()) * 4);
        char* p = b.data() + at;
        for (const auto& [value, record] : ix.keys) {
            std::memcpy(p, &value, 8);
            std::memcpy(p + 8, &record, 4);
            p += 12;
        }
        if (!ix.unkeyed.empty())
            std::memcpy(p, ix.unkeyed.data(), ix.unkeyed.size() * 4);
    }
    putValue(b, crcOf(b.constData(), b.size()));

    const QString path = keyIndexPath(tablePath);
    const QString folder = QFileInfo(path).absolutePath();
    if (!ownIndexFolder(folder, true))
        return false;
    // The process id in the name keeps concurrent processes off each other's temporary file.
    const QString tmp = path + QStringLiteral(".%1.tmp").arg(::getpid());
    const QByteArray native = QFile::encodeName(tmp);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool written = journalledWrite(fd, b.constData(), size_t(b.size()), 0);
    ::close(fd);
    if (!written || ::rename(native.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(native.constData());
        return false;
    }
    return true;
}

// A failed unlink is ignored; a missing index file reads the same as a stale one.
void removeKeyIndexes(const QString& tablePath) {
    ::unlink(QFile::encodeName(keyIndexPath(tablePath)).constData());
}

}  // namespace tolvan::dbase
