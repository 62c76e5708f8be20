#pragma once
// Shared state of one run, set by the start-up sequence and read by every feature.

#include <QString>

namespace tolvan {

inline constexpr double kProgramVersion = 1.0151;
inline constexpr int kProductNumber = 47;
inline constexpr const char* kApplicationTitle = "Tolvan";
inline constexpr const char* kArchiveExtension = ".tlv";
inline constexpr const char* kUpdateInstallerName = "UpTolvan";
inline constexpr const char* kUpdaterName = "RaVizer";

struct AppState {
    QString programFolder;    // no trailing "/"
    QString dataFolder;       // tables, settings file, templates in use
    QString localDataFolder;  // differs from dataFolder exactly in network mode
    QString tempFolder;
    QString windowsFolder;    // folder of the machine settings file
    QString openArchive;      // full name of the archive worked on, or empty
    QString operatorName;     // computer + " - " + user
    QString amountFormat = QStringLiteral("0.00");
    bool loggedIn = false;
    bool readOnlySession = false;

    bool networkMode() const { return dataFolder != localDataFolder; }
};

AppState& appState();

// "1.0151": the version as the settings files and the updater carry it.
QString programVersionText();

}  // namespace tolvan
