#pragma once
// The rollback journal of a data folder: "Tolvan.jnl" beside the tables.
//
// A transaction's writes are staged in memory by each Table. At commit (or when the staged
// bytes grow too large) the journal takes the writer lock, writes the before-images of every
// record about to change and each table's original size and header, flushes itself, then
// takes the reader lock exclusively and writes the tables. Commit flushes the tables and
// truncates the journal to zero bytes, flushed: that is the commit point. A journal with
// content whose writer lock is free was left by a writer that died; the next process to open
// or read a table of the folder plays it back under both locks before reading.
//
// Locks (open-file-description locks on the journal file, so each Journal owns its own):
//   kWriterByte  exclusive from the first journal write to the commit point;
//   kReaderByte  shared while a statement reads a table's count and records, exclusive while
//                a writer changes table files, so no reader sees a change that may still roll
//                back.
// One Journal serves one SQL session (all tables of a transaction) or one standalone Table.
//
// A writer touches the journal file at least every kHeartbeatMs while it stages changes under
// its locks, so a process waiting for those locks can tell a long write from a stalled one:
// it waits as long as the journal keeps changing, and gives up only after the lock timeout
// has passed without a change (a dead writer's locks are freed by the system).

#include "platform/dbase/result.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <sys/types.h>

namespace tolvan::dbase {

class Table;

class Journal {
public:
    static constexpr const char* kFileName = "Tolvan.jnl";
    // The two lock bytes on the journal file; a restore takes both exclusively, without waiting.
    static constexpr off_t kWriterByte = 0xEFFFFFF0LL;
    static constexpr off_t kReaderByte = 0xEFFFFFF1LL;

    explicit Journal(const QString& folder);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const QString& folder() const { return m_folder; }
    QString path() const;

    // Plays back a journal left by a writer that died. Nothing to do when the journal is empty
    // or its writer is alive.
    Status recover();

    // Readers: held around reading a count and its records. Waits while a writer is changing
    // the tables (bounded), after recovering a journal left behind.
    Status lockRead();
    void unlockRead();

    // Writers. Tables enlist at their first staged change in a transaction.
    void enlist(Table* table);
    void withdraw(Table* table);
    // Journals the before-images of every enlisted table's staged changes and writes them to
    // the tables. `final` also publishes the record counts and flushes the tables.
    Status flush(bool final);
    // Makes the journal not hot and releases the locks. Called once all tables are flushed.
    Status commit();
    // Undoes whatever reached the table files in this transaction and releases the locks.
    Status rollback();
    // A commit point that could not be written: the change is undone at the next reading, and
    // the statement that committed must report it. Returns and forgets it.
    std::optional<Error> takeCommitError();

    // Test hook: the Nth write to a table or the journal from now on fails with EIO (0: off).
    static void failWriteAfter(int n);

    // How long the writer and readers' locks are waited for without any sign of progress from
    // their holder (default 10 s).
    void setLockTimeoutMs(int ms) { m_lockTimeoutMs = ms; }

    static constexpr int kHeartbeatMs = 200;
    // Told while this process waits for another's lock on a folder: the time waited so far,
    // about every half second, and once more with `done` when the wait ends. For the program
    // to show that it waits; set once at start, before any table is opened.
    using WaitObserver = std::function<void(const QString& folder, qint64 waitedMs, bool done)>;
    static void setWaitObserver(WaitObserver observer);

private:
    Status openFile(bool forWriting);
    Status takeWriter();
    Status takeReadersExclusive();
    void releaseAll();
    Status playBack();
    Status appendEntries(const QByteArray& bytes);
    bool lockWaiting(off_t at, bool exclusive);
    bool leftByDeadWriter();
    void heartbeat();

    QString m_folder;
    int m_fd = -1;
    bool m_writable = false;
    bool m_writer = false;          // holds kWriterByte
    bool m_readersExclusive = false;
    int m_readDepth = 0;
    bool m_tablesTouched = false;
    bool m_finalDone = false;
    bool m_sync = true;             // some table of the transaction wants its writes flushed       // flush(true) done for the open transaction
    std::optional<Error> m_commitError;
    qint64 m_size = 0;              // bytes of the journal written in this transaction
    int m_lockTimeoutMs = 10000;
    std::chrono::steady_clock::time_point m_lastHeartbeat;
    std::set<Table*> m_tables;
};

// The journals of one SQL session, one per folder of the tables it attached.
class JournalSet {
public:
    std::shared_ptr<Journal> forTable(const QString& tablePath);
    std::optional<Error> takeCommitError();

private:
    std::map<QString, std::shared_ptr<Journal>> m_journals;
};

// Journal::failWriteAfter's store, kept with the fault point (file_io.cpp).
void setFailWriteAfter(int n);
// One journal entry: kind 1 = a table's original size (offset) and first 32 header bytes;
// kind 2 = records' original bytes at a file offset. `name` is the file name in the folder.
QByteArray journalEntry(quint8 kind, const QString& name, quint64 offset, const QByteArray& payload);

}  // namespace tolvan::dbase
