#pragma once
// The start-up steps and session hooks that belong to other subsystems (tables, change log,
// embedded files, archives, updater, administration). Each subsystem fills its hooks in the
// program's composition root (app/main.cpp); a hook left empty means that subsystem is not
// part of this build, and the start-up sequence skips its step openly (see each hook).

#include <QString>
#include <functional>

namespace tolvan {

struct StartupServices {
    // Step 5: hand over to a downloaded update installer. Returns true when the program
    // must end now because the installer was started. Empty: no update hand-over.
    std::function<bool()> handOverToInstaller;

    // Step 6: register the archive file type with the desktop (errors ignored).
    std::function<void()> registerArchiveFileType;

    // Step 8: extract an archive into the given data folder. Empty: archives cannot be
    // opened, and starting on one says so and works on the local data.
    std::function<bool(const QString& archive, const QString& dataFolder)> openArchiveAtStart;

    // Step 10: load the administration window's values.
    std::function<void()> loadAdministrationSettings;
    // Step 10: show the server folder in the administration window.
    std::function<void(const QString& folder)> showServerFolder;

    // Step 11, in this order. A false answer stops the start-up with the error text.
    std::function<bool(QString* error)> createMissingTables;
    std::function<void()> purgeChangeLog;
    std::function<void()> deployEmbeddedFiles;
    std::function<bool(QString* error)> upgradeDatabase;

    // Step 12: pack one table of the table list.
    std::function<bool(const QString& table, QString* error)> packTable;

    // Step 14: counters re-aligned to the tables.
    std::function<void()> resyncCounters;

    // Step 17: write out and start the updater.
    std::function<void()> startUpdater;

    // The session's change-log rows ("Pornire Tolvan", "Inchidere Tolvan").
    std::function<void(const QString& action)> logAction;

    // The automatic backup (and an archive's write-back): writes the data folder into
    // `archive`, which appears only complete and flushed. Empty: no automatic backup is offered.
    std::function<bool(const QString& archive)> buildArchive;
    // Changes kept from an archive's failed write-back (kept_work.h): the data folder
    // `dataFolder` written into `archive`, the cause of a failure shown. Empty: kept changes
    // are left where they are and not offered.
    std::function<bool(const QString& dataFolder, const QString& archive)> writeKeptWork;
    // After a backup, hand the archive to the remote backup window.
    std::function<void(const QString& archive)> sendToRemote;
    // The automatic backup folder shown in the administration window ("-" when off).
    std::function<QString()> automaticBackupFolder;
};

StartupServices& startupServices();

}  // namespace tolvan
