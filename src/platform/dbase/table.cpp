#include "platform/dbase/table.h"

#include "platform/dbase/file_lock.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvan::dbase {

namespace fl = filelock;

namespace {

constexpr quint32 kNoCount = 0xFFFFFFFFu;

QString sysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

Error ioError(const QString& file, qint64 offset, const QString& what) {
    return Error{file, offset, QStringLiteral("%1: %2").arg(what, sysError())};
}

bool preadAll(int fd, char* out, size_t n, off_t at) {
    while (n > 0) {
        const ssize_t r = ::pread(fd, out, n, at);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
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

bool pwriteAll(int fd, const char* in, size_t n, off_t at) {
    while (n > 0) {
        const ssize_t r = ::pwrite(fd, in, n, at);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        in += r;
        n -= size_t(r);
        at += r;
    }
    return true;
}

quint32 readU32(const char* p) {
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) |
           (quint32(quint8(p[2])) << 16) | (quint32(quint8(p[3])) << 24);
}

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
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return ioError(path, -1, QStringLiteral("nu se poate citi fisierul"));
    if (!S_ISREG(st.st_mode))
        return Error{path, -1, QStringLiteral("nu este un fisier")};
    QByteArray head(qMin<qint64>(st.st_size, kHeaderSize), '\0');
    if (!head.isEmpty() && !preadAll(fd, head.data(), size_t(head.size()), 0))
        return ioError(path, 0, QStringLiteral("nu se poate citi antetul"));
    if (head.size() < kHeaderSize)
        return parseHeader(head, path, st.st_size);
    const quint16 hl = quint8(head[8]) | (quint16(quint8(head[9])) << 8);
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

struct Table::Undo {
    quint32 index;
    QByteArray before;
};

Error Table::err(qint64 offset, const QString& message) const {
    return Error{m_path, offset, message};
}

Status Table::create(const QString& path, const QList<Field>& fields) {
    if (auto s = validateFields(fields, path); !s)
        return s;
    QList<Field> fs = fields;
    QByteArray bytes = buildHeader(fs, 0, QDate::currentDate());
    bytes.append(kEndOfFile);
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return ioError(path, -1, QStringLiteral("tabela nu poate fi creata"));
    const bool ok = pwriteAll(fd, bytes.constData(), size_t(bytes.size()), 0) && fsync(fd) == 0;
    const Error e = ioError(path, 0, QStringLiteral("tabela nu poate fi scrisa"));
    ::close(fd);
    if (!ok) {
        ::unlink(native.constData());
        return e;
    }
    return {};
}

Result<std::unique_ptr<Table>> Table::open(const QString& path, Mode mode) {
    std::unique_ptr<Table> t(new Table);
    t->m_path = path;
    t->m_mode = mode;
    const QByteArray native = QFile::encodeName(path);
    // Pack renames a new file over the old one while holding it exclusively: after taking
    // the sentinel, make sure the name still leads to the file we hold.
    for (int attempt = 0;; ++attempt) {
        t->m_fd = ::open(native.constData(), (mode == ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (t->m_fd < 0)
            return ioError(path, -1, QStringLiteral("tabela nu poate fi deschisa"));
        if (!fl::lockWithin(t->m_fd, fl::kSentinel, fl::Kind::Shared, 3000))
            return Error{path, -1, QStringLiteral("tabela este folosita exclusiv de alt utilizator")};
        struct stat a {}, b {};
        if (fstat(t->m_fd, &a) == 0 && ::stat(native.constData(), &b) == 0 && a.st_ino == b.st_ino &&
            a.st_dev == b.st_dev)
            break;
        ::close(t->m_fd);
        t->m_fd = -1;
        if (attempt > 20)
            return Error{path, -1, QStringLiteral("tabela este inlocuita in mod repetat")};
    }
    auto h = readHeader(t->m_fd, path);
    if (!h)
        return h.error();
    t->m_header = std::move(*h);
    if (mode == ReadWrite && fl::tryLock(t->m_fd, fl::kHeader, fl::Kind::Exclusive)) {
        // Bytes beyond the count are an append that never published its count.
        auto fresh = readHeader(t->m_fd, path);
        struct stat st {};
        if (fresh && fstat(t->m_fd, &st) == 0) {
            const qint64 end = fresh->recordOffset(fresh->recordCount);
            char last = 0;
            const bool marked = st.st_size == end + 1 && preadAll(t->m_fd, &last, 1, end) &&
                                last == kEndOfFile;
            if (!marked && st.st_size >= end) {
                if (::ftruncate(t->m_fd, end) != 0 || !pwriteAll(t->m_fd, &kEndOfFile, 1, end))
                    return ioError(path, end, QStringLiteral("coada tabelei nu poate fi reparata"));
            }
        }
        fl::tryLock(t->m_fd, fl::kHeader, fl::Kind::Unlock);
    }
    return t;
}

Table::~Table() {
    if (m_fd >= 0) {
        if (m_inTx)
            (void)rollback();
        ::close(m_fd);  // releases every lock of this open file description
    }
}

Result<quint32> Table::recordCount() {
    if (m_inTx && m_txAppended)
        return m_txCount;
    char b[4];
    if (!preadAll(m_fd, b, 4, 4))
        return ioError(m_path, 4, QStringLiteral("nu se poate citi numarul de inregistrari"));
    const quint32 n = readU32(b);
    struct stat st {};
    if (fstat(m_fd, &st) == 0 && m_header.recordOffset(n) > st.st_size)
        return err(4, QStringLiteral("antetul declara %1 inregistrari, dar fisierul are doar %2")
                          .arg(n)
                          .arg((st.st_size - m_header.headerLength) / m_header.recordLength));
    return n;
}

Status Table::readRecords(quint32 first, quint32 count, char* out) {
    const qint64 at = m_header.recordOffset(first);
    if (count && !preadAll(m_fd, out, size_t(count) * m_header.recordLength, at))
        return ioError(m_path, at, QStringLiteral("inregistrarile nu pot fi citite"));
    return {};
}

Result<Table::Row> Table::read(quint32 index, bool* deleted) {
    auto n = recordCount();
    if (!n)
        return n.error();
    if (index >= *n)
        return err(-1, QStringLiteral("inregistrarea %1 nu exista").arg(index + 1));
    QByteArray rec(m_header.recordLength, '\0');
    if (auto s = readRecords(index, 1, rec.data()); !s)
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

Result<TableImage> Table::snapshot() {
    auto n = recordCount();
    if (!n)
        return n.error();
    TableImage img;
    img.header = m_header;
    img.header.recordCount = *n;
    img.records.resize(qsizetype(*n) * m_header.recordLength);
    if (auto s = readRecords(0, *n, img.records.data()); !s)
        return s.error();
    return img;
}

Status Table::ensureWritable() {
    if (m_mode != ReadWrite)
        return err(-1, QStringLiteral("tabela este deschisa doar pentru citire"));
    if (m_header.version != kVersionDbase4)
        return err(0, QStringLiteral("tabela are coloane memo (versiune 0x%1) si nu poate fi "
                                     "modificata").arg(m_header.version, 2, 16, QLatin1Char('0')));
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

Status Table::lockHeader() {
    if (m_headerLocked)
        return {};
    if (!fl::lockWithin(m_fd, fl::kHeader, fl::Kind::Exclusive, m_lockTimeoutMs))
        return err(-1, QStringLiteral("tabela este blocata de alt utilizator; incercati din nou"));
    m_headerLocked = true;
    return {};
}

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

Status Table::begin() {
    if (m_inTx)
        return err(-1, QStringLiteral("o tranzactie este deja deschisa"));
    m_inTx = true;
    m_txAppended = false;
    m_txPublished = false;
    m_undo.clear();
    m_saved.clear();
    m_marks.clear();
    return {};
}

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

Status Table::saveBeforeImage(quint32 index, const char* current) {
    // A record appended after the innermost mark is cut off by any rollback: nothing to keep.
    quint32 cutFrom = m_txBaseCount;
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
        const qint64 at = m_header.recordOffset(index);
        ++m_generation;
        if (!pwriteAll(m_fd, record, m_header.recordLength, at))
            return ioError(m_path, at, QStringLiteral("inregistrarea nu poate fi scrisa"));
        return {};
    });
}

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

Status Table::appendRaw(const QByteArray& records, quint32* firstIndex) {
    const int L = m_header.recordLength;
    if (records.isEmpty() || records.size() % L != 0)
        return err(-1, QStringLiteral("lungime gresita a inregistrarilor adaugate"));
    return autoTransaction([&]() -> Status {
        if (auto s = ensureWritable(); !s)
            return s;
        if (auto s = lockHeader(); !s)
            return s;
        if (!m_txAppended) {
            // Under the header lock the count is final: nobody else appends now.
            char b[4];
            if (!preadAll(m_fd, b, 4, 4))
                return ioError(m_path, 4, QStringLiteral("nu se poate citi numarul de inregistrari"));
            m_txBaseCount = m_txCount = readU32(b);
            m_txAppended = true;
        }
        const quint32 k = quint32(records.size() / L);
        if (quint64(m_txCount) + k > 0x7FFFFFFFu)
            return err(4, QStringLiteral("tabela este plina"));
        QByteArray buf = records;
        buf.append(kEndOfFile);
        const qint64 at = m_header.recordOffset(m_txCount);
        ++m_generation;
        if (!pwriteAll(m_fd, buf.constData(), size_t(buf.size()), at))
            return ioError(m_path, at, QStringLiteral("inregistrarea nu poate fi adaugata"));
        if (firstIndex)
            *firstIndex = m_txCount;
        m_txCount += k;
        return {};
    });
}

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

Status Table::publishCount(quint32 count) {
    const QByteArray b = dateAndCount(QDate::currentDate(), count);
    if (!pwriteAll(m_fd, b.constData(), size_t(b.size()), 1))
        return ioError(m_path, 1, QStringLiteral("antetul nu poate fi scris"));
    return {};
}

Status Table::writeDate() {
    const QByteArray b = dateAndCount(QDate::currentDate(), 0).left(3);
    if (!pwriteAll(m_fd, b.constData(), 3, 1))
        return ioError(m_path, 1, QStringLiteral("antetul nu poate fi scris"));
    return {};
}

Status Table::prepareCommit() {
    if (!m_inTx)
        return {};  // nothing written: SQLite also commits tables it only created
    if (m_txPublished)
        return {};
    if (m_txAppended) {
        // The records reach the disk before the count that makes them visible.
        if (m_sync && fdatasync(m_fd) != 0)
            return ioError(m_path, -1, QStringLiteral("datele nu pot fi salvate pe disc"));
        const qint64 end = m_header.recordOffset(m_txCount);
        if (!pwriteAll(m_fd, &kEndOfFile, 1, end))
            return ioError(m_path, end, QStringLiteral("tabela nu poate fi scrisa"));
        if (auto s = publishCount(m_txCount); !s)
            return s;
        m_txPublished = true;
        if (::ftruncate(m_fd, end + 1) != 0)
            return ioError(m_path, end, QStringLiteral("tabela nu poate fi scurtata"));
    } else if (!m_undo.empty()) {
        if (auto s = writeDate(); !s)
            return s;
    }
    if (m_sync && (m_txAppended || !m_undo.empty()) && fdatasync(m_fd) != 0)
        return ioError(m_path, -1, QStringLiteral("datele nu pot fi salvate pe disc"));
    m_txPublished = true;
    return {};
}

Status Table::commit() {
    if (!m_inTx)
        return {};
    if (auto s = prepareCommit(); !s)
        return s;
    unlockAll();
    m_inTx = false;
    m_undo.clear();
    m_saved.clear();
    m_marks.clear();
    m_txAppended = false;
    m_txPublished = false;
    return {};
}

Status Table::restoreUndo(size_t downTo) {
    Status result;
    ++m_generation;
    while (m_undo.size() > downTo) {
        const Undo& u = *m_undo.back();
        const qint64 at = m_header.recordOffset(u.index);
        if (!pwriteAll(m_fd, u.before.constData(), size_t(u.before.size()), at) && result)
            result = ioError(m_path, at, QStringLiteral("inregistrarea nu poate fi restaurata"));
        m_undo.pop_back();
    }
    std::erase_if(m_saved, [&](const auto& p) { return p.second >= downTo; });
    return result;
}

Status Table::rollback() {
    if (!m_inTx)
        return {};
    Status result = restoreUndo(0);
    ++m_generation;
    if (m_txAppended) {
        if (m_txPublished)
            if (auto s = publishCount(m_txBaseCount); !s && result)
                result = s;
        const qint64 end = m_header.recordOffset(m_txBaseCount);
        if ((::ftruncate(m_fd, end) != 0 || !pwriteAll(m_fd, &kEndOfFile, 1, end)) && result)
            result = ioError(m_path, end, QStringLiteral("tabela nu poate fi scurtata"));
    }
    if (m_sync)
        fdatasync(m_fd);
    unlockAll();
    m_inTx = false;
    m_txAppended = false;
    m_txPublished = false;
    m_marks.clear();
    return result;
}

int Table::savepoint() {
    m_marks.emplace_back(m_undo.size(), m_txAppended ? m_txCount : kNoCount);
    return int(m_marks.size()) - 1;
}

void Table::releaseSavepoint(int mark) {
    if (mark >= 0 && size_t(mark) < m_marks.size())
        m_marks.resize(size_t(mark));
}

Status Table::rollbackTo(int mark) {
    if (mark < 0 || size_t(mark) >= m_marks.size())
        return {};
    const auto [undoSize, count] = m_marks[size_t(mark)];
    m_marks.resize(size_t(mark) + 1);
    Status s = restoreUndo(undoSize);
    if (m_txAppended)
        m_txCount = count == kNoCount ? m_txBaseCount : count;
    return s;
}

// ---- exclusive operations -------------------------------------------------------------------

namespace {

struct ExclusiveFile {
    int fd = -1;
    ~ExclusiveFile() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Copies the live records into a new file with `newFields` (converted by `convert`) and renames
// it over the original.
template <class Convert>
Status rewrite(const QString& path, QList<Field> newFields, bool sameLayout, Convert convert) {
    const QByteArray native = QFile::encodeName(path);
    ExclusiveFile ex;
    ex.fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (ex.fd < 0)
        return ioError(path, -1, QStringLiteral("tabela nu poate fi deschisa"));
    if (!fl::tryLock(ex.fd, fl::kSentinel, fl::Kind::Exclusive))
        return Error{path, -1, busyMessage()};
    auto h = readHeader(ex.fd, path);
    if (!h)
        return h.error();
    if (h->version != kVersionDbase4)
        return Error{path, 0, QStringLiteral("tabela are coloane memo si nu poate fi rescrisa")};
    const int oldL = h->recordLength;
    QByteArray old(qsizetype(h->recordCount) * oldL, '\0');
    if (!old.isEmpty() && !preadAll(ex.fd, old.data(), size_t(old.size()), h->headerLength))
        return ioError(path, h->headerLength, QStringLiteral("inregistrarile nu pot fi citite"));
    if (sameLayout)
        newFields = h->fields;
    QByteArray header = buildHeader(newFields, 0, QDate::currentDate(), h->raw);
    const int newL = 1 + [&] { int w = 0; for (const Field& f : newFields) w += f.width; return w; }();
    QByteArray out;
    out.reserve(header.size() + old.size() + 1);
    out.append(header);
    quint32 live = 0;
    QByteArray rec(newL, ' ');
    for (quint32 i = 0; i < h->recordCount; ++i) {
        const char* src = old.constData() + qsizetype(i) * oldL;
        if (src[0] == '*')
            continue;
        if (auto s = convert(*h, src, h->recordOffset(i), newFields, rec.data()); !s)
            return s;
        out.append(rec);
        ++live;
    }
    out.append(kEndOfFile);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((live >> (8 * i)) & 0xFF);

    const QFileInfo fi(path);
    const QString tmp = fi.dir().filePath(
        QStringLiteral(".%1.%2.tmp").arg(fi.fileName()).arg(::getpid()));
    const QByteArray tmpNative = QFile::encodeName(tmp);
    const int fd = ::open(tmpNative.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return ioError(tmp, -1, QStringLiteral("fisierul temporar nu poate fi creat"));
    struct stat st {};
    if (fstat(ex.fd, &st) == 0)
        (void)fchmod(fd, st.st_mode & 07777);
    const bool ok = pwriteAll(fd, out.constData(), size_t(out.size()), 0) && fsync(fd) == 0;
    const Error writeErr = ioError(tmp, -1, QStringLiteral("fisierul temporar nu poate fi scris"));
    ::close(fd);
    if (!ok) {
        ::unlink(tmpNative.constData());
        return writeErr;
    }
    if (::rename(tmpNative.constData(), native.constData()) != 0) {
        const Error e = ioError(path, -1, QStringLiteral("tabela nu poate fi inlocuita"));
        ::unlink(tmpNative.constData());
        return e;
    }
    const int dirFd = ::open(QFile::encodeName(fi.absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    if (h->productionIndex)
        removeProductionIndex(path);
    return {};
}

}  // namespace

Status pack(const QString& path) {
    return rewrite(path, {}, true,
                   [](const Header& h, const char* src, qint64, const QList<Field>&, char* dst) {
                       std::memcpy(dst, src, h.recordLength);
                       return Status();
                   });
}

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
            std::memset(dst, ' ', size_t(1 + [&] { int w = 0; for (const Field& f : nf) w += f.width; return w; }()));
            for (const Field& f : nf) {
                const int oi = h.fieldIndex(f.name);
                if (oi < 0)
                    continue;
                const Field& of = h.fields[oi];
                if (of.type == f.type && of.width == f.width && of.decimals == f.decimals) {
                    std::memcpy(dst + f.offset, src + of.offset, size_t(f.width));
                    continue;
                }
                auto v = decodeField(of, src, path, pos);
                if (!v)
                    return v.error();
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

Status addFields(const QString& path, const QList<Field>& fields) {
    auto t = Table::open(path, Table::ReadOnly);
    if (!t)
        return t.error();
    QList<Field> all = (*t)->fields();
    t->reset();
    all.append(fields);
    return restructure(path, all);
}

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
