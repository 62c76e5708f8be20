#pragma once
// The program's side of an update. Early in its start the program hands over to an installer
// bundle the updater left in the program's folder: only a bundle whose signature verifies,
// and only once (the flag UpGradeOn of section Server goes 0 -> 1 when the installer starts
// and back to 0 at the next start, which deletes the bundle). At the end of its start the
// program writes out the updater it carries and starts it, unless one is still running.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace tolvan::updater {

inline constexpr const char* kUpgradeSection = "Server";
inline constexpr const char* kUpgradeKey = "UpGradeOn";

// Starts `program` with `arguments` in `folder` without waiting for it; true when it started.
using StartDetached =
    std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)>;
bool StartDetachedProcess(const QString& program, const QStringList& arguments,
                          const QString& folder);

enum class HandOver {
    NoInstaller,  // no bundle in the folder
    Started,      // the installer runs: the program must end now
    Refused,      // the signature did not verify: bundle and signature deleted, never run
    Finished,     // the installer ran at the previous start: flag back to "0", bundle deleted
    NotStarted,   // verified, but the flag could not be set or the installer not started:
                  // deleted, so a broken start cannot repeat at every start
};

// The installer bundle "UpTolvan" in `installFolder` (the folder of the program's files),
// run as "/bin/sh UpTolvan PROGRAMFILE" with `installFolder` as working folder. The bundle is
// checked against UpdatePublicKey() before anything of it runs. `reason` says why a bundle
// was refused or not started.
HandOver HandOverToInstaller(const QString& installFolder, const QString& programFile,
                             const StartDetached& start = StartDetachedProcess,
                             QString* reason = nullptr);

// The single-instance key of the updater: one updater per user, from whatever folder.
QString UpdaterInstanceKey();
// True while an updater holds its single-instance door.
bool UpdaterRunning();

// Where the updater is written: the program's folder for a folder install, otherwise (a
// package install, see isPackageInstall) $XDG_CACHE_HOME/tolvan, created when missing.
QString UpdaterFolder(const QString& installFolder);

// Writes `bytes` to `target` with mode 0755 through a temporary name and a rename, so a
// running copy is never overwritten in place and no half-written updater is ever started.
bool WriteExecutable(const QByteArray& bytes, const QString& target, QString* error = nullptr);

enum class UpdaterStart { Started, AlreadyRunning, NotWritten, NotStarted };

// Writes the updater (`updater`: its bytes) into UpdaterFolder(installFolder) and starts it
// there with the program's four facts and, fifth, `installFolder`, where the installer goes
// (and which tells the updater, through isPackageInstall, whether this is a package
// install). Does nothing while `running` says an updater still runs.
UpdaterStart StartUpdater(const QString& installFolder, const QByteArray& updater,
                          const std::function<bool()>& running = UpdaterRunning,
                          const StartDetached& start = StartDetachedProcess);

}  // namespace tolvan::updater
