#pragma once
// INI settings files: "Tolvan.set" beside the tables (travels with the register) and
// "VUD.dII" in the per-computer configuration folder.
//
// Files are Windows-1250 on disk, lines end in CR LF, section and key names are compared
// without regard to case, values are single-line and read back exactly as written.
// Nothing is cached: every call opens the file, acts and closes it, so a value written by
// another workstation is seen at the next read. Every write replaces the whole file
// through a new file and a rename, under an exclusive lock on "<file>.lck", so a crash
// never leaves a half-written file and concurrent writers never lose each other's keys.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tolvan {

class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    // The value, empty when the file, the section or the key is absent.
    QString read(const QString& section, const QString& key) const;

    // Creates the file (not its folder) and the section when needed. A line break in the
    // value becomes a space. False when the file cannot be locked, read or replaced; nothing is
    // lost then.
    bool write(const QString& section, const QString& key, const QString& value);

    // Locked read-modify-write of one key: change() gets the current value (nullopt when
    // absent) and returns the new value, or nullopt to leave the file untouched.
    // False when the file cannot be locked, read or replaced.
    bool update(const QString& section, const QString& key,
                const std::function<std::optional<QString>(const std::optional<QString>&)>& change);

    // Section names as written in the file, in file order, each once.
    QStringList sections() const;
    // Key names of a section as written in the file, in file order, each once.
    QStringList keys(const QString& section) const;

private:
    QString m_path;
};

// appState().dataFolder + "/Tolvan.set"
QString settingsFilePath();
// appState().windowsFolder + "/VUD.dII"
QString machineSettingsFilePath();

// Settings file.
QString ReadSetting(const QString& section, const QString& key);
bool WriteSetting(const QString& section, const QString& key, const QString& value);
// Fixed point with four decimals (value x 10000, rounded); 0 when absent or not a number.
qint64 ReadSettingNumber(const QString& section, const QString& key);
// Writes the fixed-point value in the shortest decimal form: 600000 -> "60", 10151 -> "1.0151".
bool WriteSettingNumber(const QString& section, const QString& key, qint64 value);

// Machine settings file, always in section "47".
QString ReadMachineSetting(const QString& key);
bool WriteMachineSetting(const QString& key, const QString& value);

// Numbering counters in section INDEX of the settings file, taken under the file's lock
// so two processes (or workstations sharing the data folder) never get the same value.
// A counter that is absent, below 1 or not a number counts as 1.
// NextCounter: returns the counter ("1", "2", ...) and stores it plus 1; empty text when
// the settings file cannot be locked or written (no value was handed out then).
QString NextCounter(const QString& name);
// The counter as text, nothing stored.
QString PeekCounter(const QString& name);
bool SetCounter(const QString& name, qint64 value);

}  // namespace tolvan
