#pragma once
// Backups of the data folder and restores from them.
//
// A backup copies the folder's files into a work folder under the tables' readers' lock (so it
// never holds a table half-way through another workstation's change), clears the production-
// index flag of the copies and writes the archive (archive.h) under a temporary name that is
// renamed over the target once flushed.
//
// A restore is all-or-nothing: the archive is extracted into a folder beside the data folder,
// flushed and checked (every entry, every table's header); only then the two folders are
// exchanged by one rename, so a failure or a crash at any point leaves either the old data or
// the new data, never a mix. It is refused while another program or workstation has a table of
// the folder open. The files it replaced go to "DataBAK".
//
// The functions with the Part's names (BuildArchive, RestoreArchive, ...) show the program's
// messages and progress through the interaction door; the ones in `backup` return errors.

#include "admin/core/archive.h"
#include "platform/dbase/result.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tolvan {

// Exclusive hold on a data folder's tables: the journal's writer and readers' locks and every
// table's "open" lock, all taken without waiting. A journal left by a writer that died is
// played back first. Released by release() or the destructor.
class DataFolderLock {
public:
    DataFolderLock() = default;
    ~DataFolderLock() { release(); }
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    dbase::Status acquire(const QString& folder);
    void release();

private:
    std::vector<int> m_fds;
};

namespace backup {

// The folder's files (archive::ListedFiles) copied into `workFolder` under the readers' lock.
dbase::Status SnapshotFolder(const QString& dataFolder, const QString& workFolder);

// Snapshot into a fresh work folder ("SaveRA"), production indexes detached on the copies,
// archive written to `target`, work folder removed. `onWriting` is called when the copy is
// done and the compression starts.
dbase::Status MakeArchive(const QString& dataFolder, const QString& target,
                          const archive::Progress& progress = {},
                          const std::function<void()>& onWriting = {});

// The all-or-nothing restore of `archive` over `dataFolder`; the replaced files go to
// `backupFolder` (its own files deleted first, its sub-folders kept). A `backupFolder` that is a
// link or a file refuses the restore before anything changes.
dbase::Status RestoreFolder(const QString& archive, const QString& dataFolder,
                            const QString& backupFolder, const archive::Progress& progress = {});

// The archive read whole and checked as a restore checks it, without writing anything: every
// entry sound, the register's tables there, each table's header agreeing with its size.
dbase::Result<QList<archive::Entry>> VerifyBackup(const QString& archive);

// A restore cut off between its two renames (on file systems that cannot exchange folders)
// left the old data beside an empty or missing data folder: put it back. Called at start-up
// before the tables are checked.
void FinishInterruptedRestore(const QString& dataFolder);

// The sibling folders a restore uses.
QString StagingFolder(const QString& dataFolder);
QString PreviousFolder(const QString& dataFolder);

}  // namespace backup

// The automatic backup and the archive-mode write-back: the data folder into `target`, with
// the progress window. Shows "Nu pot scrie pe harddisk!!" when no work folder can be made and
// the cause of any other failure; false then (or when the folder has no file).
bool BuildArchive(const QString& target);

// Writes the archive worked on back, refused with a message while another program has the
// work folder's tables open.
bool WriteBackOpenArchive(const QString& target);
// The same for the data folder of an archive's work folder kept from an earlier session.
bool WriteBackArchive(const QString& dataFolder, const QString& target);

// "Incarca o salvare anterioara" after the question and the chooser: the restore with its
// messages; true when it completed (the program must then end).
bool RestoreArchive(const QString& archive);

// Archive mode at start-up: `archive` extracted into `folder` under "Deschid baza de date...".
// A damaged archive is refused with a message and nothing of it is left in the folder.
bool OpenArchiveAtStart(const QString& archive, const QString& folder);

// "Salveaza o copie a datelor": the save chooser, its checks and questions, the archive and the
// closing messages. `sendToRemote` gets the archive when the user asks for the remote copy.
// Returns the archive written, or nullopt.
std::optional<QString> SaveCopyByHand(const std::function<void(const QString&)>& sendToRemote);

// "Incarca o salvare anterioara": the question, the open chooser, the restore. True when the
// restore completed.
bool LoadCopyByHand();

}  // namespace tolvan
