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
    // value becomes a space. False when the file cannot be locked, read or replaced (a full
    // disk, a read-only folder); the old file is then unchanged and `error`, when given,
    // names the file and the system's reason.
    bool write(const QString& section, const QString& key, const QString& value,
               QString* error = nullptr);

    // Locked read-modify-write of one key: change() gets the current value (nullopt when
    // absent) and returns the new value, or nullopt to leave the file untouched.
    // False when the file cannot be locked, read or replaced.
    bool update(const QString& section, const QString& key,
                const std::function<std::optional<QString>(const std::optional<QString>&)>& change,
                QString* error = nullptr);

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

// Settings file. Writers give the reason of a failure in `error` when asked.
QString ReadSetting(const QString& section, const QString& key);
bool WriteSetting(const QString& section, const QString& key, const QString& value,
                  QString* error = nullptr);
// Fixed point with four decimals (value x 10000, rounded); 0 when absent or not a number.
qint64 ReadSettingNumber(const QString& section, const QString& key);
// Writes the fixed-point value in the shortest decimal form: 600000 -> "60", 10151 -> "1.0151".
bool WriteSettingNumber(const QString& section, const QString& key, qint64 value,
                        QString* error = nullptr);

// Machine settings file, always in section "47".
QString ReadMachineSetting(const QString& key);
bool WriteMachineSetting(const QString& key, const QString& value, QString* error = nullptr);

// Numbering counters in section INDEX of the settings file, taken under the file's lock
// so two processes (or workstations sharing the data folder) never get the same value.
// A counter that is absent, empty or below 1 counts as 1; one that is not a whole number
// is an error, never 1 (that would hand out ids already in use).
struct CounterTaken {
    qint64 value = 0;
    QString error;  // the file and the reason when nothing was handed out
    explicit operator bool() const { return error.isEmpty(); }
};
// Called under the counter's lock: the lowest value that may be handed out (the next id
// above a table's largest), or nullopt with `error` set.
using CounterFloor = std::function<std::optional<qint64>(QString* error)>;
// Returns max(counter, lowest()) and stores it plus 1; nothing is handed out when the file
// cannot be locked, read or written.
CounterTaken TakeCounter(const QString& name, const CounterFloor& lowest = {});
// TakeCounter without a floor, as text ("1", "2", ...); empty text on failure.
QString NextCounter(const QString& name, QString* error = nullptr);
// The counter as text, nothing stored; empty text when the file cannot be read or the
// counter is not a whole number.
QString PeekCounter(const QString& name, QString* error = nullptr);
bool SetCounter(const QString& name, qint64 value, QString* error = nullptr);
// Stores `value` only when the counter is lower (or not a number): counters move forward.
bool RaiseCounter(const QString& name, qint64 value, QString* error = nullptr);

}  // namespace tolvan
