/*
 * Backup, restore and data-folder locking, built on the archive format. MakeArchive copies the
 * listed files under the journal's read lock into a work folder, detaches their production indexes
 * and archives the copies. RestoreFolder repairs an interrupted restore, locks the data folder
 * with DataFolderLock, extracts into a hidden staging folder beside it, checks the entries, swaps
 * the two folders and moves the replaced files into the backup folder. The functions at the end
 * wrap these calls in progress windows and Mesaj messages for the interface.
 */
#include "admin/core/backup.h"

#include "platform/dbase/file_io.h"
#include "platform/dbase/file_lock.h"
#include "platform/dbase/format.h"
#include "platform/dbase/journal.h"
#include "startup/core/appstate.h"
#include "startup/core/files.h"
#include "startup/core/folders.h"
#include "startup/core/interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tolvan {

using dbase::Error;
using dbase::Status;

namespace fl = dbase::filelock;

namespace {

QString tr(const char* text) { return QString::fromLatin1(text); }

// Tables are recognised only by a case-insensitive ".dbf" suffix.
bool isTable(const QString& name) { return name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive); }

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Renames through the engine's fault point, so the crash tests can stop a restore at any step.
bool renamePath(const QString& from, const QString& to) {
    // When faultPoint returns false, nothing is renamed and false comes back.
    return dbase::faultPoint() && ::rename(native(from).constData(), native(to).constData()) == 0;
}

bool folderIsEmpty(const QString& folder) {
    // Hidden and system entries count as well, so a single dot file makes the folder non-empty.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .isEmpty();
}

// What a restore asks of an archive's entries: the register's tables, and each table's header
// agreeing with its size as opening it would, so a restore never puts a table the program would
// refuse (or no tables at all) in place of the ones it reads.
Status checkEntries(const QString& archivePath, const QList<archive::Entry>& entries) {
    // An archive with no entries is refused before the required-table check.
    if (entries.isEmpty())
        return Error{archivePath, -1, tr("salvarea nu contine nici un fisier")};
    // Every required table must be present under any case of its name.
    for (const QString& table : requiredTableFiles()) {
        const bool held = std::any_of(entries.begin(), entries.end(), [&](const archive::Entry& e) {
            return e.name.compare(table, Qt::CaseInsensitive) == 0;
        });
        if (!held)
            return Error{archivePath, -1,
                         tr("salvarea nu contine tabela ") + table +
                             tr(" si nu este o copie a datelor; alegeti alta salvare")};
    }
    for (const archive::Entry& e : entries) {
        if (!isTable(e.name))
            continue;
        // Each table's kept head is parsed against its declared size. The first refusal is
        // returned.
        auto header = dbase::parseHeader(e.head, e.name, e.size);
        if (!header)
            return header.error();
    }
    return {};
}

// Moves a file, by copy where a rename cannot (another file system).
bool moveFile(const QString& from, const QString& to) {
    // Only EXDEV, a different file system, leads to the copy; any other rename failure returns
    // false.
    if (renamePath(from, to))
        return true;
    return errno == EXDEV && MoveFileByCopy(from, to);
}

// The replaced data into DataBAK: its own files go first, its sub-folders stay. The user's
// sub-folders of the old data folder stay with the data folder.
void keepReplacedFiles(const QString& oldData, const QString& dataFolder, const QString& backupFolder) {
    QDir().mkpath(backupFolder);
    // Permissions are owner-only, whether the folder was just made or already existed.
    QFile::setPermissions(backupFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir bak(backupFolder);
    // Links go as links (never what they point to), so nothing is written through one.
    for (const QFileInfo& info :
         bak.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (info.isSymLink() || !info.isDir())
            bak.remove(info.fileName());
    const QDir old(oldData);
    for (const QFileInfo& info :
         old.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString name = info.fileName();
        // A sub-folder moves into the new data folder only if its name is not dotted and the new
        // data has nothing by that name. Otherwise it stays in oldData and is deleted with it.
        if (info.isDir() && !info.isSymLink()) {
            // The engine's own folders (".index") describe the replaced tables: they go with them.
            if (!name.startsWith(QLatin1Char('.')) &&
                !QFileInfo::exists(dataFolder + QLatin1Char('/') + name))
                renamePath(info.absoluteFilePath(), dataFolder + QLatin1Char('/') + name);
        } else if (name.compare(QLatin1String(dbase::Journal::kFileName), Qt::CaseInsensitive) != 0) {
            moveFile(info.absoluteFilePath(), backupFolder + QLatin1Char('/') + name);
        }
    }
    dbase::syncFolder(backupFolder);
    // Whatever is still in oldData afterwards goes with it.
    DeleteFolder(oldData);
}

// Puts `staging` in the place of `dataFolder` in one step where the file system can exchange
// two folders; otherwise in two renames, which FinishInterruptedRestore completes backwards.
// Returns the folder that now holds the old data.
dbase::Result<QString> swapFolders(const QString& staging, const QString& dataFolder) {
    // Read once per process. When set, the exchange is skipped and the two-rename path is taken.
    static const bool noExchange = qEnvironmentVariableIntValue("TOLVAN_TEST_RENAME_FALLBACK") != 0;
    const QString parent = QFileInfo(dataFolder).path();
    if (!noExchange) {
        if (!dbase::faultPoint())
            return dbase::ioError(dataFolder, -1, tr("datele nu pot fi inlocuite"));
        // RENAME_EXCHANGE swaps both names in one step. After it, the staging path holds the old
        // data, which is why staging is returned.
        if (::renameat2(AT_FDCWD, native(staging).constData(), AT_FDCWD,
                        native(dataFolder).constData(), RENAME_EXCHANGE) == 0) {
            dbase::syncFolder(parent);
            return staging;
        }
        // Only these errors mean the exchange is unsupported and lead to the fallback. Any other
        // error fails with both folders left unchanged.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return dbase::ioError(dataFolder, -1, tr("datele nu pot fi inlocuite"));
    }
    const QString previous = backup::PreviousFolder(dataFolder);
    // The previous folder is emptied first, because a rename onto a non-empty folder fails.
    DeleteFolder(previous);
    if (!renamePath(dataFolder, previous))
        return dbase::ioError(dataFolder, -1, tr("datele nu pot fi inlocuite"));
    // Between the two renames, dataFolder does not exist. FinishInterruptedRestore moves previous
    // back if the process stops here.
    if (!renamePath(staging, dataFolder)) {
        const Error e = dbase::ioError(dataFolder, -1, tr("datele nu pot fi inlocuite"));
        // If the second rename fails, the old data is put back under its own name.
        renamePath(previous, dataFolder);
        return e;
    }
    dbase::syncFolder(parent);
    return previous;
}

// True when another handle holds any lock on the table's "open" byte.
bool lockedByOthers(int fd) {
    // Asks whether a write lock on the sentinel byte would conflict. F_OFD_GETLK leaves l_type at
    // F_UNLCK when nothing does.
    struct flock query {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    query.l_start = fl::kSentinel;
    query.l_len = 1;
    // A failed query also counts as locked. OFD locks belong to open descriptions, so this
    // process's other descriptors count as others too.
    return fcntl(fd, F_OFD_GETLK, &query) != 0 || query.l_type != F_UNLCK;
}

QString withoutTrailingSlash(QString path) {
    // A lone "/" is kept: "/a/b//" becomes "/a/b", and "/" stays "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

}  // namespace

// ---- DataFolderLock -----------------------------------------------------------------------

Status DataFolderLock::acquire(const QString& folder) {
    // Any locks already held are dropped before new ones are taken.
    release();
    dbase::Journal journal(folder);
    // The journal's recovery runs before anything is locked, and its failure ends the attempt.
    if (auto s = journal.recover(); !s)
        return s;
    const QString inUse = tr("datele sunt folosite de alt program sau calculator");
    const QString journalPath = journal.path();
    // The journal file is created if it is missing, so there is always a file to lock.
    int fd = ::open(native(journalPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return dbase::ioError(journalPath, -1, tr("jurnalul de tranzactii nu poate fi deschis"));
    // The descriptor is stored before locking, so release() closes it on every failure.
    m_fds.push_back(fd);
    // Both journal bytes are taken exclusively, and the descriptors stay open for as long as the
    // lock is held.
    if (!fl::tryLock(fd, dbase::Journal::kWriterByte, fl::Kind::Exclusive) ||
        !fl::tryLock(fd, dbase::Journal::kReaderByte, fl::Kind::Exclusive)) {
        release();
        return Error{journalPath, -1, inUse};
    }
    const QDir dir(folder);
    // Hidden tables are included, so no table in the folder escapes the check.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!isTable(info.fileName()))
            continue;
        // A write lock needs a descriptor open for writing; a read-only table is only asked
        // whether anyone holds it.
        const QByteArray path = native(info.absoluteFilePath());
        fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        const bool writable = fd >= 0;
        if (!writable)
            fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return dbase::ioError(info.absoluteFilePath(), -1, tr("tabela nu poate fi deschisa"));
        m_fds.push_back(fd);
        // A writable table is locked on its sentinel byte. A read-only one can only be checked for
        // someone else's lock.
        if (writable ? !fl::tryLock(fd, fl::kSentinel, fl::Kind::Exclusive) : lockedByOthers(fd)) {
            release();
            return Error{info.absoluteFilePath(), -1, tr("tabela este deschisa de alt program sau calculator")};
        }
    }
    return {};
}

void DataFolderLock::release() {
    // Every descriptor is closed and the list emptied, so acquire can be called again.
    for (int fd : m_fds)
        ::close(fd);
    m_fds.clear();
}

namespace backup {

QString StagingFolder(const QString& dataFolder) {
    const QFileInfo info(withoutTrailingSlash(dataFolder));
    // "/home/u/Data/" gives "/home/u/.Data.restore", a hidden sibling on the same file system as
    // the data.
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".restore");
}

QString PreviousFolder(const QString& dataFolder) {
    const QFileInfo info(withoutTrailingSlash(dataFolder));
    // "/home/u/Data" gives "/home/u/.Data.previous".
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".previous");
}

Status SnapshotFolder(const QString& dataFolder, const QString& workFolder) {
    dbase::Journal journal(dataFolder);
    // The read lock is held for every copy, so the snapshot is one consistent set of files.
    if (auto s = journal.lockRead(); !s)
        return s;
    Status result;
    for (const QString& path : archive::ListedFiles(dataFolder)) {
        const QString copy = workFolder + QLatin1Char('/') + QFileInfo(path).fileName();
        // Any existing copy is removed first, because QFile::copy does not overwrite.
        QFile::remove(copy);
        if (!QFile::copy(path, copy)) {
            // The first failed copy ends the loop; the read lock is released either way.
            result = Error{path, -1, tr("fisierul nu poate fi copiat in ") + workFolder};
            break;
        }
    }
    journal.unlockRead();
    return result;
}

Status MakeArchive(const QString& dataFolder, const QString& target,
                   const archive::Progress& progress, const std::function<void()>& onWriting) {
    const QString work = NewWorkFolder(QStringLiteral("SaveRA"));
    // An empty work folder is reported with the exact message noWorkFolder looks for.
    if (work.isEmpty())
        return Error{appState().tempFolder, -1, tr("nu pot scrie pe disc")};
    Status s = SnapshotFolder(dataFolder, work);
    if (s) {
        // The production index is detached on the copies only; the live tables are never touched.
        for (const QString& path : archive::ListedFiles(work))
            if (isTable(path))
                DetachProductionIndex(path);
        // Called between the snapshot and the writing, so the caller can switch its progress
        // window.
        if (onWriting)
            onWriting();
        s = archive::WriteArchive(work, target, progress);
    }
    // The work folder is deleted on success and on failure alike.
    DeleteFolder(work);
    return s;
}

Status RestoreFolder(const QString& archivePath, const QString& dataFolderIn,
                     const QString& backupFolder, const archive::Progress& progress) {
    // The real folder: a data folder reached through a link is replaced where it lives.
    const QString dataFolder = QFileInfo(dataFolderIn).canonicalFilePath();
    if (dataFolder.isEmpty())
        return Error{dataFolderIn, -1, tr("dosarul de date nu exista")};
    // The replaced files are deleted from and written into DataBAK: through a link that would
    // be someone else's folder (a USB backup), so a link is refused before anything changes.
    if (QFileInfo(backupFolder).isSymLink() ||
        (QFileInfo::exists(backupFolder) && !QFileInfo(backupFolder).isDir()))
        return Error{backupFolder, -1,
                     tr("este o legatura sau un fisier, nu un dosar al programului; restaurarea "
                        "nu scrie prin el. Stergeti-l sau mutati-l si incercati din nou")};
    // Runs before locking, so a swap that stopped halfway is put back before the data is checked.
    FinishInterruptedRestore(dataFolder);
    DataFolderLock lock;
    if (auto s = lock.acquire(dataFolder); !s)
        return s;

    const QString staging = StagingFolder(dataFolder);
    // Any old staging folder is removed and a new, empty one made, as extraction expects.
    if (!DeleteFolder(staging) || !QDir().mkdir(staging))
        return Error{staging, -1, tr("nu pot scrie pe disc")};
    // The options are {sync, checkSpace}: each file is flushed and entries too large for the disk
    // are refused.
    auto extracted = archive::ExtractArchive(archivePath, staging, {true, true}, progress);
    Status s = extracted.status();
    if (s)
        s = checkEntries(archivePath, *extracted);
    if (!s) {
        DeleteFolder(staging);
        return s;
    }
    auto old = swapFolders(staging, dataFolder);
    // The lock is released right after the swap, whether or not it succeeded. Its descriptors now
    // point at files in the folder that holds the old data.
    lock.release();
    if (!old) {
        // When the swap fails, the staging folder still holds the extracted files and is removed.
        DeleteFolder(staging);
        return old.error();
    }
    keepReplacedFiles(*old, dataFolder, backupFolder);
    return {};
}

dbase::Result<QList<archive::Entry>> VerifyBackup(const QString& archivePath) {
    // Checks both the archive format and the tables a restore needs, without writing anything.
    auto entries = archive::VerifyArchive(archivePath);
    if (!entries)
        return entries.error();
    if (auto s = checkEntries(archivePath, *entries); !s)
        return s.error();
    return entries;
}

void FinishInterruptedRestore(const QString& dataFolder) {
    const QString previous = PreviousFolder(dataFolder);
    const QFileInfo info(previous);
    // Acts only on a real folder, never on a link.
    if (!info.isDir() || info.isSymLink())
        return;
    // The old data goes back only when the data folder is missing or empty. Data already in place
    // is never overwritten.
    if (!QFileInfo::exists(dataFolder) || folderIsEmpty(dataFolder)) {
        // rename() replaces an empty folder, such as the one a start-up makes when Data is missing.
        if (::rename(native(previous).constData(), native(dataFolder).constData()) == 0)
            dbase::syncFolder(QFileInfo(dataFolder).path());
    }
}

}  // namespace backup

// ---- The Part's operations, with their messages -------------------------------------------

namespace {

// Progress of an archive's entries on the progress window.
archive::Progress progressOn(ProgressScope& scope) {
    // The window is captured by reference, so it must outlive every call of the returned function.
    return [&scope](int index, int) { scope.setPosition(index); };
}

bool sameFolder(const QString& a, const QString& b) {
    // Trailing slashes and letter case are ignored when comparing folder paths.
    return withoutTrailingSlash(a).compare(withoutTrailingSlash(b), Qt::CaseInsensitive) == 0;
}

// Writes `dataFolder` into `target` under the two progress texts; false with the error.
Status writeDataFolder(const QString& dataFolder, const QString& target) {
    // The file count comes from the live folder and sets the range of the writing window's bar.
    const int count = int(archive::ListedFiles(dataFolder).size());
    std::optional<ProgressScope> preparing;
    preparing.emplace(QStringLiteral("Pregatesc datele..."));
    std::optional<ProgressScope> writing;
    // Progress arriving before onWriting has opened the writing window is ignored.
    archive::Progress progress = [&writing](int index, int) {
        if (writing)
            writing->setPosition(index);
    };
    return backup::MakeArchive(dataFolder, target, progress, [&] {
        // The preparing window closes before the writing window opens, so only one is shown at a
        // time.
        preparing.reset();
        writing.emplace(QStringLiteral("Salvez datele..."), count);
    });
}

bool noWorkFolder(const Status& s) {
    // Recognises the failure to make a work or staging folder by its message text.
    return !s && s.error().message == QLatin1String("nu pot scrie pe disc");
}

}  // namespace

bool BuildArchive(const QString& target) {
    // An empty data folder returns false without a message.
    if (archive::ListedFiles(appState().dataFolder).isEmpty())
        return false;
    const Status s = writeDataFolder(appState().dataFolder, target);
    if (noWorkFolder(s)) {
        Mesaj(QStringLiteral("Salvare"), QStringLiteral("Nu pot scrie pe harddisk!!"), ButtonOk, KindError);
        return false;
    }
    if (!s) {
        Mesaj(QStringLiteral("Salvare"), s.error().text(), ButtonOk, KindError);
        return false;
    }
    return true;
}

bool WriteBackOpenArchive(const QString& target) {
    return WriteBackArchive(appState().dataFolder, target);
}

bool WriteBackArchive(const QString& dataFolder, const QString& target) {
    DataFolderLock lock;
    // The lock only proves that no one else has the data open, and it is released at once. The
    // snapshot itself is taken under the journal's read lock.
    if (auto s = lock.acquire(dataFolder); !s) {
        Mesaj(QStringLiteral("Salvare modificari"),
              QStringLiteral("Datele sunt deschise de alt program!\rModificarile nu pot fi scrise "
                             "in salvare acum.\r") +
                  s.error().text(),
              ButtonOk, KindError);
        return false;
    }
    lock.release();
    // Written beside the archive and renamed over it: the archive is the old one or the new one.
    const Status s = writeDataFolder(dataFolder, target);
    if (!s) {
        Mesaj(QStringLiteral("Salvare"), s.error().text(), ButtonOk, KindError);
        return false;
    }
    return true;
}

bool RestoreArchive(const QString& archivePath) {
    const AppState& state = appState();
    Status s;
    {
        // The progress window is scoped so that it closes before any message appears.
        ProgressScope progress(QStringLiteral("Desfac baza de date..."));
        s = backup::RestoreFolder(archivePath, state.dataFolder,
                                  state.programFolder + QStringLiteral("/DataBAK"),
                                  progressOn(progress));
    }
    if (noWorkFolder(s)) {
        Mesaj(QStringLiteral("Incarcare date"), QStringLiteral("\rNu pot scrie pe harddisk!"), ButtonOk,
              KindError);
        return false;
    }
    if (!s) {
        Mesaj(QStringLiteral("Restaurare date"),
              QStringLiteral("Restaurare esuata!") + QStringLiteral("\r") + s.error().text(), ButtonOk,
              KindError);
        return false;
    }
    Mesaj(QStringLiteral("Informatie"),
          QStringLiteral("Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !"),
          ButtonOk, KindInformation);
    return true;
}

bool OpenArchiveAtStart(const QString& archivePath, const QString& folder) {
    // Initialised with an empty list because the Result needs a value before the scoped block
    // assigns it.
    dbase::Result<QList<archive::Entry>> extracted = QList<archive::Entry>();
    {
        ProgressScope progress(QStringLiteral("Deschid baza de date..."));
        extracted = archive::ExtractArchive(archivePath, folder, {}, progressOn(progress));
    }
    if (extracted)
        return true;
    const QDir dir(folder);
    // Only files are removed, hidden ones included; sub-folders stay.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
    Mesaj(QStringLiteral("Lucru in Salvare"),
          QStringLiteral("Salvarea ") + QFileInfo(archivePath).fileName() +
              QStringLiteral(" este deteriorata si nu poate fi deschisa!\r") +
              extracted.error().text() + QStringLiteral("\rLucram pe datele locale."),
          ButtonOk, KindError);
    return false;
}

std::optional<QString> SaveCopyByHand(const std::function<void(const QString&)>& sendToRemote) {
    const AppState& state = appState();
    auto chosen = interaction().chooseSaveFile(QStringLiteral("Unde salvam datele ?"), QString(),
                                               QStringLiteral("Arhiva Tolvan (*.tlv)"));
    if (!chosen || chosen->trimmed().isEmpty())
        return std::nullopt;
    QString target = QFileInfo(*chosen).absoluteFilePath();
    // The archive extension is added only when the chosen name has no suffix at all.
    if (QFileInfo(target).suffix().isEmpty())
        target += QLatin1String(kArchiveExtension);
    const QString folder = QFileInfo(target).path();
    // Saving into the data folder or the local data folder is refused.
    if (sameFolder(folder, state.dataFolder) || sameFolder(folder, state.localDataFolder)) {
        Mesaj(QStringLiteral("Salvare date"), QStringLiteral("\rNu puteti salva aici!"), ButtonOk, KindError);
        return std::nullopt;
    }
    if (QFileInfo::exists(target) &&
        Mesaj(QStringLiteral("Atentionare"),
              QStringLiteral("\rVreti sa inlocuiti salvarea ") + QFileInfo(target).fileName() +
                  QStringLiteral("?"),
              ButtonDa | ButtonNu | DefaultNu, KindWarning) != ResultYes)
        return std::nullopt;
    // An empty data folder ends the save here, with no message.
    if (archive::ListedFiles(state.dataFolder).isEmpty())
        return std::nullopt;
    // Straight to the chosen name through a temporary beside it: an archive it replaces stays
    // whole until the new one is complete.
    const Status s = writeDataFolder(state.dataFolder, target);
    if (noWorkFolder(s)) {
        Mesaj(QStringLiteral("Salvare"), QStringLiteral("\rNu pot scrie pe harddisk!!"), ButtonOk, KindError);
        return std::nullopt;
    }
    if (!s) {
        Mesaj(QStringLiteral("Salvare"), QStringLiteral("\rEroare la salvare!\r") + s.error().text(),
              ButtonOk, KindError);
        return std::nullopt;
    }
    Mesaj(QStringLiteral("Informatie"), QStringLiteral("\rSalvare incheiata cu succes !"), ButtonOk,
          KindInformation);
    // The copy is sent only when the user says yes and a sender was given.
    if (Mesaj(QStringLiteral("Copie la Distanta"),
              QStringLiteral("\rDoriti sa transmiteti salvarea si pe Server?"), ButtonDa | ButtonNu,
              KindConfirmation) == ResultYes &&
        sendToRemote)
        sendToRemote(target);
    // The path actually written is returned, including any added extension.
    return target;
}

bool LoadCopyByHand() {
    // The user confirms the loss of the current data before any file is chosen.
    if (Mesaj(QStringLiteral("Incarcare date"),
              QStringLiteral(
                  "Prin preluarea datelor dintr-o salvare anterioara,\rse sterg datele "
                  "curente si sunt inlocuite cu cele din salvare!\rContinuam operatiunea?"),
              ButtonDa | ButtonNu | DefaultNu, KindWarning) != ResultYes)
        return false;
    auto chosen = interaction().chooseOpenFile(QStringLiteral("Indicati salvarea precedenta Tolvan"),
                                               QString(), QStringLiteral("Salvare Tolvan (*.tlv)"));
    if (!chosen || chosen->trimmed().isEmpty())
        return false;
    return RestoreArchive(*chosen);
}

}  // namespace tolvan
