#pragma once
// Where the program keeps its files: the program folder (portable install, TOLVAN_HOME,
// or the user's data folder), its Data and Temp sub-folders, and the folder of the
// machine settings file.

#include <QString>
#include <QStringList>

namespace tolvan {

// The file the system package installs, relative to the executable's folder.
inline constexpr const char* kPackageMarker = "../share/tolvan/package-install";

// True when the program in `executableFolder` belongs to the system's package manager: the
// package's marker lies beside it, or the folder cannot be written to. The marker decides for
// root too, who can write to /usr/bin. Such a folder never takes data, templates or updates.
bool isPackageInstall(const QString& executableFolder);

// The program folder: TOLVAN_HOME when set; else the executable's folder for a folder install
// (not isPackageInstall); else $XDG_DATA_HOME/tolvan. No trailing "/".
QString resolveProgramFolder(const QString& executableFolder);

// The folder of the machine settings file "VUD.dII": $XDG_CONFIG_HOME/tolvan
// (TOLVAN_CONFIG_HOME overrides it, so tests and several registers stay apart).
QString resolveMachineFolder();

// Sets the folders of appState() from the program folder and creates Data and Temp.
// Returns false with an error text when a folder cannot be created.
bool initialiseFolders(const QString& programFolder, QString* error);

// The tables whose files make a folder a data folder: "Contract.dbf", "Parcele.dbf",
// "Plati2.dbf".
const QStringList& requiredTableFiles();

// The table list whose files make a folder a valid data folder.
bool folderHoldsTables(const QString& folder);

// A file name compared without regard to case, as the old program's file system did:
// the existing entry of `folder` whose name equals `name` ignoring case, else folder/name.
QString caseBlindPath(const QString& folder, const QString& name);

}  // namespace tolvan
