/*
 * Works out the program folder, the machine settings folder and their sub-folders from environment
 * variables and the executable's location, and stores them in appState(). resolveProgramFolder
 * uses isPackageInstall to choose between the executable's folder and the user's data folder.
 * initialiseFolders fills in and creates the folders of appState(), so it must run before anything
 * reads them. caseBlindPath lets folderHoldsTables find table files whatever the case of their
 * names.
 */
#include "startup/core/folders.h"

#include "startup/core/appstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

namespace tolvan {
namespace {

QString withoutTrailingSlash(QString path) {
    // A lone "/" is kept: "/a//" gives "/a", while "/" stays "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString xdgFolder(const char* variable, const QString& fallbackBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    // An unset variable and one set to empty text both fall back to the folder below home.
    if (!value.isEmpty())
        return value;
    return QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
}

}  // namespace

bool isPackageInstall(const QString& executableFolder) {
    const QFileInfo folder(executableFolder);
    // A folder that does not exist or cannot be written to counts as a package install, so no data
    // is ever kept there.
    if (!folder.isDir() || !folder.isWritable())
        return true;
    // The marker is looked up relative to the folder, so "/usr/bin" gives
    // "/usr/bin/../share/tolvan/package-install".
    return QFileInfo::exists(QDir(folder.absoluteFilePath())
                                 .filePath(QString::fromLatin1(kPackageMarker)));
}

QString resolveProgramFolder(const QString& executableFolder) {
    const QString home = qEnvironmentVariable("TOLVAN_HOME");
    if (!home.isEmpty())
        return withoutTrailingSlash(QDir(home).absolutePath());
    if (!isPackageInstall(executableFolder))
        return withoutTrailingSlash(QFileInfo(executableFolder).absoluteFilePath());
    return withoutTrailingSlash(xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) +
                                QStringLiteral("/tolvan"));
}

QString resolveMachineFolder() {
    const QString own = qEnvironmentVariable("TOLVAN_CONFIG_HOME");
    if (!own.isEmpty())
        return withoutTrailingSlash(own);
    return withoutTrailingSlash(xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) +
                                QStringLiteral("/tolvan"));
}

bool initialiseFolders(const QString& programFolder, QString* error) {
    AppState& s = appState();
    s.programFolder = withoutTrailingSlash(programFolder);
    s.dataFolder = s.programFolder + QStringLiteral("/Data");
    s.localDataFolder = s.dataFolder;
    s.tempFolder = s.programFolder + QStringLiteral("/Temp");
    s.windowsFolder = resolveMachineFolder();
    // Folders are created in this order. The first one that fails ends the call, so later folders
    // may be missing.
    for (const QString& folder : {s.dataFolder, s.tempFolder, s.windowsFolder}) {
        const bool existed = QFileInfo::exists(folder);
        if (!QDir().mkpath(folder)) {
            // The error text is set only when the caller passed a place to put it.
            if (error)
                *error = QStringLiteral("Nu pot crea folderul ") + folder;
            return false;
        }
        // A folder made here holds the register's data: for the user alone. One that exists
        // keeps the rights its owner gave it (a folder shared on purpose).
        if (!existed)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return true;
}

QString caseBlindPath(const QString& folder, const QString& name) {
    const QDir dir(folder);
    // An exact match is taken first. Otherwise the first listed entry that is equal ignoring case
    // is used. When there is none, folder/name is returned, so a caller can create the file under
    // that name.
    if (dir.exists(name))
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(name);
}

const QStringList& requiredTableFiles() {
    static const QStringList files = {QStringLiteral("Contract.dbf"), QStringLiteral("Parcele.dbf"),
                                      QStringLiteral("Plati2.dbf")};
    return files;
}

bool folderHoldsTables(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // Every required table must be present; a single missing one makes the folder fail the test.
    for (const QString& table : requiredTableFiles())
        if (!QFileInfo::exists(caseBlindPath(folder, table)))
            return false;
    return true;
}

}  // namespace tolvan
