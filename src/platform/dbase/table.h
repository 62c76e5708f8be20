#pragma once
// A dBase table file: open, read, append, update, delete marks, transactions, pack and
// restructure. Crash-safe write order and locking are described in docs/dbase.md.
//
//   auto t = Table::open(path, Table::ReadWrite);
//   if (!t) return t.error();
//   Table::Row row = {qint64(1), QStringLiteral("ARENDA")};
//   if (auto s = (*t)->append({row}); !s) return s.error();
//
// Locks (POSIX open-file-description locks, so each Table has its own):
// every open Table holds a shared lock on a sentinel byte; pack and restructure take it
// exclusive without waiting and fail while another handle (any process) has the table open.
// Appends lock the header; updates lock their record until commit.

#include "platform/dbase/format.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace tolvan::dbase {

class Table {
public:
    using Row = QVariantList;  // one value per field, in field order (see encodeField)

    enum Mode { ReadOnly, ReadWrite };

    // Creates a new, empty table; fails when the file exists.
    static Status create(const QString& path, const QList<Field>& fields);
    // Opens a table. ReadWrite repairs an interrupted append (bytes beyond the count).
    static Result<std::unique_ptr<Table>> open(const QString& path, Mode mode = ReadWrite);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const QString& path() const { return m_path; }
    const Header& header() const { return m_header; }
    const QList<Field>& fields() const { return m_header.fields; }
    int fieldIndex(const QString& name) const { return m_header.fieldIndex(name); }

    // Rows visible to this handle: the committed count in the file, plus rows this handle
    // appended in its open transaction.
    Result<quint32> recordCount();

    // Reads `count` records from `first` (0-based) into `out` (count x recordLength bytes).
    Status readRecords(quint32 first, quint32 count, char* out);
    // One record decoded; `deleted` receives the deletion mark.
    Result<Row> read(quint32 index, bool* deleted = nullptr);
    // Every record, consistent: the count is read first and records are written before it.
    Result<TableImage> snapshot();

    // Writing. Outside a transaction each call commits on its own.
    Result<quint32> append(const QList<Row>& rows);  // index of the first new record
    Status appendRaw(const QByteArray& records, quint32* firstIndex = nullptr);
    Status update(quint32 index, const Row& row);
    Status updateField(quint32 index, int field, const QVariant& value);
    Status writeRecord(quint32 index, const char* record);  // full record incl. flag
    Status setDeleted(quint32 index, bool deleted);

    // Transactions: writes go to the file at once; before-images are kept in memory until
    // commit, and rollback restores them and cuts off appended records. Savepoints nest.
    Status begin();
    Status prepareCommit();  // first phase: syncs data, then publishes the record count
    Status commit();         // prepareCommit() when not done yet, then releases the locks
    Status rollback();
    bool inTransaction() const { return m_inTx; }
    int savepoint();                 // returns a mark
    Status rollbackTo(int mark);     // undoes everything after the mark, keeps the transaction
    void releaseSavepoint(int mark); // forgets the mark and every later one

    // Changes with every write or undo by this handle, so readers can tell whether data they
    // keep from an earlier statement is still what this handle would read.
    quint64 writeGeneration() const { return m_generation; }

    // fdatasync around the count update (default on). Off only for scratch tables.
    void setSyncWrites(bool on) { m_sync = on; }
    // How long writes wait for a lock held elsewhere before failing (default 10 s).
    void setLockTimeoutMs(int ms) { m_lockTimeoutMs = ms; }

private:
    Table() = default;
    struct Undo;
    Status ensureWritable();
    Status lockRecord(quint32 index);
    Status lockHeader();
    void unlockAll();
    Status saveBeforeImage(quint32 index, const char* current);
    Status restoreUndo(size_t downTo);
    template <class F> Status autoTransaction(F&& body);
    Status publishCount(quint32 count);
    Status writeDate();
    Error err(qint64 offset, const QString& message) const;

    QString m_path;
    int m_fd = -1;
    Mode m_mode = ReadOnly;
    Header m_header;
    bool m_sync = true;
    quint64 m_generation = 0;
    int m_lockTimeoutMs = 10000;
    bool m_inTx = false;
    bool m_autoTx = false;
    bool m_headerLocked = false;
    bool m_indexDetached = false;
    quint32 m_txBaseCount = 0;   // committed count when the transaction first appended
    quint32 m_txCount = 0;       // count including this transaction's appends
    bool m_txAppended = false;
    bool m_txPublished = false;
    std::vector<quint32> m_lockedRecords;
    std::vector<std::unique_ptr<Undo>> m_undo;
    std::vector<std::pair<quint32, size_t>> m_saved;  // record -> position in m_undo
    std::vector<std::pair<size_t, quint32>> m_marks;  // undo size and count at each savepoint
};

// Removes deleted records. Needs the table to be open nowhere else; writes a new file in the
// same folder and renames it over the original, so a crash leaves the old or the new table.
Status pack(const QString& path);

// Gives the table a new list of fields. Fields are matched to old ones by name and keep
// their values (a character field may widen; a narrower one must still hold every value;
// numbers are re-formatted and an overflow aborts); new fields are blank; missing ones are
// dropped. Same exclusivity and rename as pack. Deleted records are dropped too.
Status restructure(const QString& path, const QList<Field>& newFields);
// Conveniences over restructure().
Status addFields(const QString& path, const QList<Field>& fields);
Status dropFields(const QString& path, const QStringList& names);
Status widenField(const QString& path, const QString& name, int newWidth);

}  // namespace tolvan::dbase
