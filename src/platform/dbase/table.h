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
#include "platform/dbase/key_index.h"

#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolvan::dbase {

class Journal;

class Table {
public:
    using Row = QVariantList;  // one value per field, in field order (see encodeField)

    enum Mode { ReadOnly, ReadWrite };

    // Creates a new, empty table; fails when the file exists. Written under a temporary name,
    // flushed and renamed, so a crash never leaves a half-made table under the real name.
    static Status create(const QString& path, const QList<Field>& fields);
    // Opens a table. Opening never writes, apart from playing back a journal left by a writer
    // that died. `journal` is the session's journal for the table's folder (tables changed in
    // one transaction share it); without one the table gets its own.
    static Result<std::unique_ptr<Table>> open(const QString& path, Mode mode = ReadWrite,
                                               std::shared_ptr<Journal> journal = {});
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const QString& path() const { return m_path; }
    const Header& header() const { return m_header; }
    const QList<Field>& fields() const { return m_header.fields; }
    int fieldIndex(const QString& name) const { return m_header.fieldIndex(name); }

    // Non-empty when the header and the file disagree (more bytes than the header's records):
    // the table is then read with the records the header covers and refuses writes until
    // repaired (repair()).
    const QString& damage() const { return m_damage; }

    // Held around reading a count and its records, so a writer in another process is never
    // seen half-way (Journal). read() and snapshot() take it themselves.
    Status beginRead();
    void endRead();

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

    // Transactions: writes are staged in memory (reads of this handle see them) and reach the
    // file at commit through the journal, or earlier when they grow large. Rollback drops
    // them (and plays the journal back when some reached the file). Savepoints nest.
    Status begin();
    Status prepareCommit();  // first phase: journal, write and flush every table of the journal
    Status commit();         // prepareCommit() when not done yet, the commit point, unlocks
    Status rollback();
    bool inTransaction() const { return m_inTx; }
    int savepoint();                 // returns a mark
    Status rollbackTo(int mark);     // undoes everything after the mark, keeps the transaction
    void releaseSavepoint(int mark); // forgets the mark and every later one

    // The stamp of the file as it is now (read it under beginRead for a stable answer).
    Result<TableStamp> stamp();
    // The file mapped read-only, covering at least `bytes` (the current size when larger).
    // Statements read records through it instead of copying the table; the mapping stays
    // valid for as long as a holder keeps it, even after a later remapping.
    struct FileMap {
        const char* data = nullptr;
        size_t size = 0;
        ~FileMap();
    };
    Result<std::shared_ptr<const FileMap>> mapFile(qint64 bytes);
    // This handle's staged version of a record (not in the file yet), or nullptr.
    const QByteArray* stagedRecord(quint32 index) const {
        if (m_staged.empty())
            return nullptr;
        auto it = m_staged.find(index);
        return it == m_staged.end() ? nullptr : &it->second;
    }
    bool hasStaged() const { return !m_staged.empty(); }
    const std::map<quint32, QByteArray>& stagedRecords() const { return m_staged; }
    // Records that are in the file for this handle; those beyond are staged appends.
    quint32 recordsInFile(quint32 count) const {
        return m_inTx && m_txAppended ? qMin(count, m_fileEnd) : count;
    }
    // The key indexes kept on disk for the file as `stamp` describes it: read once per stamp,
    // nullptr when there are none for it.
    const KeyIndexes* keyIndexes(const TableStamp& stamp);
    // Adds one column's index of the file as `stamp` describes it, and writes the key index
    // file; false when it cannot be written (the index is still good for this handle).
    bool keepKeyIndex(const TableStamp& stamp, const QString& column, const KeyIndex& index);
    // Brings the table's key index file up to date with a transaction's change (Journal, at
    // the final flush); removes it when it cannot (see key_index.h).
    void refreshKeyIndexes();

    // Changes with every write or undo by this handle, so readers can tell whether data they
    // keep from an earlier statement is still what this handle would read.
    quint64 writeGeneration() const { return m_generation; }

    // fdatasync around the count update (default on). Off only for scratch tables.
    void setSyncWrites(bool on) { m_sync = on; }
    // How long writes wait for a lock held elsewhere before failing (default 10 s).
    void setLockTimeoutMs(int ms) { m_lockTimeoutMs = ms; }

private:
    friend class Journal;
    Table() = default;
    struct Undo;
    // Journal's side: the before-images of staged records not journaled yet (and, the first
    // time, the table's size and header); then the staged records into the file.
    Status journalImages(QByteArray& out);
    Status writeStaged(bool final);
    void stage(quint32 index, const char* record);
    void endTransaction();
    Status spillIfLarge();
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
    QString m_damage;
    std::shared_ptr<Journal> m_journal;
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
    bool m_txChanged = false;    // something staged in this transaction
    std::map<quint32, QByteArray> m_staged;  // record -> bytes not in the file yet
    qint64 m_stagedBytes = 0;
    quint32 m_fileEnd = 0;       // records present in the file for this transaction
    bool m_journalStarted = false;
    std::optional<TableStamp> m_preStamp;  // the file before this transaction's first write
    std::shared_ptr<FileMap> m_map;
    std::optional<TableStamp> m_keysStamp;  // what m_keys describe (read or written last)
    std::optional<KeyIndexes> m_keys;
    quint32 m_journalBaseCount = 0;  // committed count when the journal first saw the table
    std::vector<bool> m_journaled;   // records whose before-image is in the journal
    std::vector<quint32> m_lockedRecords;
    std::vector<std::unique_ptr<Undo>> m_undo;
    std::vector<std::pair<quint32, size_t>> m_saved;  // record -> position in m_undo
    std::vector<std::pair<size_t, quint32>> m_marks;  // undo size and count at each savepoint
};

// Makes a table whose header disagrees with the file readable again: copies the original into
// `backupFolder` first, then keeps the records the header covers (fewer when the file holds
// fewer whole records), deleted ones included. Same exclusivity and rename as pack.
struct RepairReport {
    QString backupPath;
    quint32 declared = 0;   // records the header declared
    quint32 kept = 0;
    qint64 bytesSetAside = 0;  // bytes beyond the kept records, left in the backup only
};
Result<RepairReport> repair(const QString& path, const QString& backupFolder);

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
