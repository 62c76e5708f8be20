#include "startup/core/settings.h"

#include "platform/text/cp1250.h"
#include "platform/text/numbers.h"
#include "startup/core/appstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>

namespace tolvan {

namespace {

// The file as lines (line ends removed), so a rewrite keeps every line it does not change,
// including lines that are not valid INI.
struct IniLines {
    QStringList lines;

    // "[name]" with anything after the closing bracket ignored; nullopt for other lines.
    static std::optional<QString> sectionOf(const QString& line) {
        const QString t = line.trimmed();
        if (!t.startsWith(u'['))
            return std::nullopt;
        const qsizetype close = t.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        return t.mid(1, close - 1).trimmed();
    }

    // Key of a "key=value" line; nullopt for comments, sections and lines without "=".
    static std::optional<QString> keyOf(const QString& line) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
            return std::nullopt;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return std::nullopt;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            return std::nullopt;
        return key;
    }

    static bool sameName(const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    }

    // Index of the first header of the section, or -1.
    qsizetype findSection(const QString& section) const {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const auto name = sectionOf(lines[i]);
            if (name && sameName(*name, section))
                return i;
        }
        return -1;
    }

    // End (exclusive) of the section body that starts after header index h.
    qsizetype sectionEnd(qsizetype h) const {
        qsizetype i = h + 1;
        while (i < lines.size() && !sectionOf(lines[i])) ++i;
        return i;
    }

    // Index of the key's line within the first section of that name, or -1.
    qsizetype findKey(const QString& section, const QString& key) const {
        const qsizetype h = findSection(section);
        if (h < 0)
            return -1;
        const qsizetype end = sectionEnd(h);
        for (qsizetype i = h + 1; i < end; ++i) {
            const auto k = keyOf(lines[i]);
            if (k && sameName(*k, key))
                return i;
        }
        return -1;
    }

    std::optional<QString> value(const QString& section, const QString& key) const {
        const qsizetype i = findKey(section, key);
        if (i < 0)
            return std::nullopt;
        return lines[i].mid(lines[i].indexOf(u'=') + 1);
    }

    void set(const QString& section, const QString& key, const QString& value) {
        const qsizetype i = findKey(section, key);
        if (i >= 0) {
            // Keeps the key as spelled in the file.
            lines[i] = lines[i].left(lines[i].indexOf(u'=') + 1) + value;
            return;
        }
        const qsizetype h = findSection(section);
        if (h >= 0) {
            qsizetype at = sectionEnd(h);
            while (at > h + 1 && lines[at - 1].trimmed().isEmpty()) --at;
            lines.insert(at, key + u'=' + value);
            return;
        }
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
        if (!lines.isEmpty())
            lines.append(QString());
        lines.append(u'[' + section + u']');
        lines.append(key + u'=' + value);
    }

    static IniLines parse(const QByteArray& bytes) {
        IniLines ini;
        const QString text = text::fromCp1250(bytes);
        if (text.isEmpty())
            return ini;
        ini.lines = text.split(u'\n');
        for (QString& line : ini.lines) {
            if (line.endsWith(u'\r'))
                line.chop(1);
        }
        // A final line end leaves one empty piece that is not a line of the file.
        if (ini.lines.last().isEmpty())
            ini.lines.removeLast();
        return ini;
    }

    QByteArray serialize() const {
        QByteArray out;
        for (const QString& line : lines) {
            out += text::toCp1250(line);
            out += "\r\n";
        }
        return out;
    }
};

// Reads the whole file; an absent file is an empty one, an unreadable one is an error.
std::optional<IniLines> load(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return IniLines{};
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return IniLines::parse(bytes);
}

bool save(const QString& path, const IniLines& ini) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = ini.serialize();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// fcntl locks belong to the process, so threads of one process are kept apart here.
QMutex& processLock() {
    static QMutex mutex;
    return mutex;
}

// Exclusive lock on "<path>.lck" for the lifetime of the object. A sentinel file is
// locked because the settings file itself is replaced by a rename on every write.
class FileLock {
public:
    explicit FileLock(const QString& path) : m_guard(&processLock()) {
        const QByteArray name = QFile::encodeName(path + QStringLiteral(".lck"));
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return;
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        int rc;
        do {
            rc = ::fcntl(m_fd, F_SETLKW, &fl);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock() {
        if (m_fd >= 0)
            ::close(m_fd);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return m_fd >= 0; }

private:
    QMutexLocker<QMutex> m_guard;
    int m_fd = -1;
};

QString singleLine(QString value) {
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

// "60", "5.5", "-0.25" from a fixed-point value with four decimals, exactly.
QString fixedToText(qint64 value) {
    const bool negative = value < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    QString text = QString::number(magnitude / 10000);
    quint64 fraction = magnitude % 10000;
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0')) digits.chop(1);
        text += u'.' + digits;
    }
    return negative ? u'-' + text : text;
}

// A counter's value from its stored text: absent, below 1 or not a number counts as 1.
qint64 counterValue(const std::optional<QString>& stored) {
    if (!stored)
        return 1;
    const auto number = text::parseNumber(*stored);
    if (!number || !std::isfinite(*number) || *number < 1 || *number >= 9.0e15)
        return 1;
    return qint64(*number);
}

const QString kIndexSection = QStringLiteral("INDEX");

}  // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::read(const QString& section, const QString& key) const {
    const auto ini = load(m_path);
    if (!ini)
        return {};
    return ini->value(section, key).value_or(QString());
}

bool IniFile::write(const QString& section, const QString& key, const QString& value) {
    const QString line = singleLine(value);
    return update(section, key, [&](const std::optional<QString>&) { return line; });
}

bool IniFile::update(
    const QString& section, const QString& key,
    const std::function<std::optional<QString>(const std::optional<QString>&)>& change) {
    if (m_path.isEmpty() || QFileInfo(m_path).fileName().isEmpty())
        return false;
    FileLock lock(m_path);
    if (!lock.locked())
        return false;
    auto ini = load(m_path);
    if (!ini)
        return false;
    const auto next = change(ini->value(section, key));
    if (!next)
        return true;
    ini->set(section, key, singleLine(*next));
    return save(m_path, *ini);
}

QStringList IniFile::sections() const {
    QStringList names;
    const auto ini = load(m_path);
    if (!ini)
        return names;
    for (const QString& line : ini->lines) {
        const auto name = IniLines::sectionOf(line);
        if (name && !names.contains(*name, Qt::CaseInsensitive))
            names.append(*name);
    }
    return names;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList names;
    const auto ini = load(m_path);
    if (!ini)
        return names;
    const qsizetype h = ini->findSection(section);
    if (h < 0)
        return names;
    const qsizetype end = ini->sectionEnd(h);
    for (qsizetype i = h + 1; i < end; ++i) {
        const auto key = IniLines::keyOf(ini->lines[i]);
        if (key && !names.contains(*key, Qt::CaseInsensitive))
            names.append(*key);
    }
    return names;
}

QString settingsFilePath() {
    const QString folder = appState().dataFolder;
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/Tolvan.set");
}

QString machineSettingsFilePath() {
    const QString folder = appState().windowsFolder;
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/VUD.dII");
}

QString ReadSetting(const QString& section, const QString& key) {
    return IniFile(settingsFilePath()).read(section, key);
}

bool WriteSetting(const QString& section, const QString& key, const QString& value) {
    return IniFile(settingsFilePath()).write(section, key, value);
}

qint64 ReadSettingNumber(const QString& section, const QString& key) {
    const auto number = text::parseNumber(ReadSetting(section, key));
    if (!number || !std::isfinite(*number))
        return 0;
    const double scaled = std::round(*number * 10000.0);
    // Out of range of the fixed-point type: not a usable number.
    if (std::fabs(scaled) >= 9.2e18)
        return 0;
    return qint64(scaled);
}

bool WriteSettingNumber(const QString& section, const QString& key, qint64 value) {
    return WriteSetting(section, key, fixedToText(value));
}

QString ReadMachineSetting(const QString& key) {
    return IniFile(machineSettingsFilePath()).read(QString::number(kProductNumber), key);
}

bool WriteMachineSetting(const QString& key, const QString& value) {
    // The per-user configuration folder may not exist yet on a new computer. The data
    // folder is never created here: a missing one may be an unmounted share.
    if (!appState().windowsFolder.isEmpty() && !QDir().mkpath(appState().windowsFolder))
        return false;
    return IniFile(machineSettingsFilePath()).write(QString::number(kProductNumber), key, value);
}

QString NextCounter(const QString& name) {
    qint64 taken = 0;
    const bool ok = IniFile(settingsFilePath())
                        .update(kIndexSection, name, [&](const std::optional<QString>& stored) {
                            taken = counterValue(stored);
                            return std::optional<QString>(QString::number(taken + 1));
                        });
    return ok ? QString::number(taken) : QString();
}

QString PeekCounter(const QString& name) {
    const QString path = settingsFilePath();
    const auto ini = load(path);
    const auto stored = ini ? ini->value(kIndexSection, name) : std::nullopt;
    return QString::number(counterValue(stored));
}

bool SetCounter(const QString& name, qint64 value) {
    return WriteSetting(kIndexSection, name, QString::number(value));
}

}  // namespace tolvan
