#pragma once
// Where the program keeps its files: the program folder (portable install, TOLVAN_HOME,
// or the user's data folder), its Data and Temp sub-folders, and the folder of the
// machine settings file.

#include <QString>

namespace tolvan {

// The program folder: TOLVAN_HOME when set; else the executable's folder when it is
// writable (a portable install); else $XDG_DATA_HOME/tolvan. No trailing "/".
QString resolveProgramFolder(const QString& executableFolder);

// The folder of the machine settings file "VUD.dII": $XDG_CONFIG_HOME/tolvan
// (TOLVAN_CONFIG_HOME overrides it, so tests and several registers stay apart).
QString resolveMachineFolder();

// Sets the folders of appState() from the program folder and creates Data and Temp.
// Returns false with an error text when a folder cannot be created.
bool initialiseFolders(const QString& programFolder, QString* error);

// The table list whose files make a folder a valid data folder.
bool folderHoldsTables(const QString& folder);

// A file name compared without regard to case, as the old program's file system did:
// the existing entry of `folder` whose name equals `name` ignoring case, else folder/name.
QString caseBlindPath(const QString& folder, const QString& name);

}  // namespace tolvan
