#include "startup/core/settings.h"

#include "platform/text/cp1250.h"
#include "startup/core/counter_block.h"
#include "platform/text/numbers.h"
#include "startup/core/appstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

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

// The system's text for an errno value (strerror_r: readers call it outside the lock).
QString systemError(int code) {
    char buffer[256] = {};
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return QString::fromLocal8Bit(::strerror_r(code, buffer, sizeof buffer));
#else
    ::strerror_r(code, buffer, sizeof buffer);
    return QString::fromLocal8Bit(buffer);
#endif
}

QString fileError(const QString& path, const char* what, int code) {
    return QStringLiteral("%1: fisierul %2 (%3)").arg(path, QLatin1String(what), systemError(code));
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// Reads the whole file; an absent file is an empty one, any other failure is an error (a
// file that exists but cannot be read must never be replaced by an almost empty one).
std::optional<IniLines> load(const QString& path, QString* error = nullptr) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return IniLines{};
        setError(error, fileError(path, "nu poate fi citit", errno));
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            setError(error, fileError(path, "nu poate fi citit", code));
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return IniLines::parse(bytes);
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

// The new text goes to a temporary file in the same folder, is flushed to the disk and
// renamed over the old file, and the folder is flushed so the rename itself survives a power
// cut. Any failure (a full disk, a read-only folder) leaves the old file as it was.
bool save(const QString& path, const IniLines& ini, QString* error) {
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Random rather than the process id: workstations sharing the folder have their
        // own process ids.
        temporary = target + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        setError(error, fileError(path, "nu poate fi scris", errno));
        return false;
    }
    const auto fail = [&](int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        setError(error, fileError(path, "nu poate fi scris", code));
        return false;
    };
    // The replacement keeps the permissions of the file it replaces.
    struct stat old = {};
    if (::stat(target.constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        return fail(errno);
    if (!writeAll(fd, ini.serialize()) || ::fdatasync(fd) != 0)
        return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)  // network file systems report a failed write at close
        return fail(errno);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // Some file systems cannot flush a folder (EINVAL); the file itself is on the disk.
        const int synced = ::fsync(dir);
        const int code = errno;
        ::close(dir);
        if (synced != 0 && code != EINVAL && code != ENOTSUP) {
            setError(error, fileError(path, "nu poate fi scris", code));
            return false;
        }
    }
    return true;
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
    explicit FileLock(const QString& path)
        : m_guard(&processLock()), m_path(path + QStringLiteral(".lck")) {
        const QByteArray name = QFile::encodeName(m_path);
        // A link planted at the lock's name (even a dangling one) is refused, never followed:
        // creating through it would make a file wherever it points.
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (m_fd < 0) {
            m_errno = errno;
            return;
        }
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        int rc;
        do {
            rc = ::fcntl(m_fd, F_SETLKW, &fl);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) {
            m_errno = errno;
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
    QString error() const { return fileError(m_path, "nu poate fi blocat", m_errno); }

private:
    QMutexLocker<QMutex> m_guard;
    QString m_path;
    int m_fd = -1;
    int m_errno = 0;
};

enum class Change { None, Write, Fail };

// The locked read-modify-write every writer goes through: `change` edits the lines (or
// reports an error in `error`), and the file is replaced only when it asks for it.
bool lockedUpdate(const QString& path, const std::function<Change(IniLines&, QString*)>& change,
                  QString* error) {
    if (path.isEmpty() || QFileInfo(path).fileName().isEmpty()) {
        setError(error, QStringLiteral("Calea fisierului de setari nu este stabilita"));
        return false;
    }
    FileLock lock(path);
    if (!lock.locked()) {
        setError(error, lock.error());
        return false;
    }
    auto ini = load(path, error);
    if (!ini)
        return false;
    switch (change(*ini, error)) {
    case Change::None: return true;
    case Change::Fail: return false;
    case Change::Write: break;
    }
    return save(path, *ini, error);
}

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

const QString kIndexSection = QStringLiteral("INDEX");

// A counter's value from its stored text: absent, empty or below 1 counts as 1. Anything
// that is not a whole number is an error: handing out 1 for it would repeat ids in use.
std::optional<qint64> counterValue(const QString& path, const QString& name,
                                   const std::optional<QString>& stored, QString* error) {
    if (!stored || stored->trimmed().isEmpty())
        return 1;
    const auto number = text::parseNumber(*stored);
    if (!number || !std::isfinite(*number) || *number != std::floor(*number) ||
        *number >= 9.0e15) {
        setError(error, QStringLiteral("%1: contorul %2 nu este un numar intreg (\"%3\")")
                            .arg(path, name, stored->trimmed()));
        return std::nullopt;
    }
    return *number < 1 ? 1 : qint64(*number);
}

}  // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::read(const QString& section, const QString& key) const {
    const auto ini = load(m_path);
    if (!ini)
        return {};
    return ini->value(section, key).value_or(QString());
}

bool IniFile::write(const QString& section, const QString& key, const QString& value,
                    QString* error) {
    const QString line = singleLine(value);
    return update(section, key, [&](const std::optional<QString>&) { return line; }, error);
}

bool IniFile::update(
    const QString& section, const QString& key,
    const std::function<std::optional<QString>(const std::optional<QString>&)>& change,
    QString* error) {
    return lockedUpdate(
        m_path,
        [&](IniLines& ini, QString*) {
            const auto next = change(ini.value(section, key));
            if (!next)
                return Change::None;
            ini.set(section, key, singleLine(*next));
            return Change::Write;
        },
        error);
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

bool WriteSetting(const QString& section, const QString& key, const QString& value,
                  QString* error) {
    return IniFile(settingsFilePath()).write(section, key, value, error);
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

bool WriteSettingNumber(const QString& section, const QString& key, qint64 value,
                        QString* error) {
    return WriteSetting(section, key, fixedToText(value), error);
}

QString ReadMachineSetting(const QString& key) {
    return IniFile(machineSettingsFilePath()).read(QString::number(kProductNumber), key);
}

bool WriteMachineSetting(const QString& key, const QString& value, QString* error) {
    // The per-user configuration folder may not exist yet on a new computer. The data
    // folder is never created here: a missing one may be an unmounted share.
    if (!appState().windowsFolder.isEmpty() && !QDir().mkpath(appState().windowsFolder)) {
        setError(error,
                 QStringLiteral("%1: dosarul nu poate fi creat").arg(appState().windowsFolder));
        return false;
    }
    return IniFile(machineSettingsFilePath())
        .write(QString::number(kProductNumber), key, value, error);
}

CounterTaken TakeCounter(const QString& name, const CounterFloor& lowest) {
    return TakeCounterBlock(name, lowest, 1);
}

CounterTaken TakeCounterBlock(const QString& name, const CounterFloor& lowest, qint64 count) {
    CounterTaken taken;
    const QString path = settingsFilePath();
    const bool ok = lockedUpdate(
        path,
        [&](IniLines& ini, QString* error) {
            const auto value = counterValue(path, name, ini.value(kIndexSection, name), error);
            if (!value)
                return Change::Fail;
            qint64 next = *value;
            if (lowest) {
                const auto floor = lowest(error);
                if (!floor)
                    return Change::Fail;
                next = std::max(next, *floor);
            }
            taken.value = next;
            ini.set(kIndexSection, name, QString::number(next + std::max<qint64>(count, 1)));
            return Change::Write;
        },
        &taken.error);
    if (!ok) {
        taken.value = 0;
        if (taken.error.isEmpty())
            taken.error = QStringLiteral("%1: contorul %2 nu poate fi citit").arg(path, name);
    }
    return taken;
}

QString NextCounter(const QString& name, QString* error) {
    const CounterTaken taken = TakeCounter(name);
    if (!taken) {
        setError(error, taken.error);
        return {};
    }
    return QString::number(taken.value);
}

QString PeekCounter(const QString& name, QString* error) {
    const QString path = settingsFilePath();
    const auto ini = load(path, error);
    if (!ini)
        return {};
    const auto value = counterValue(path, name, ini->value(kIndexSection, name), error);
    return value ? QString::number(*value) : QString();
}

bool GiveBackCounterBlock(const QString& name, qint64 first, qint64 count) {
    const QString path = settingsFilePath();
    return lockedUpdate(
        path,
        [&](IniLines& ini, QString*) {
            const auto current = counterValue(path, name, ini.value(kIndexSection, name), nullptr);
            if (!current || *current != first + std::max<qint64>(count, 1))
                return Change::None;
            ini.set(kIndexSection, name, QString::number(first));
            return Change::Write;
        },
        nullptr);
}

bool SetCounter(const QString& name, qint64 value, QString* error) {
    return WriteSetting(kIndexSection, name, QString::number(value), error);
}

bool RaiseCounter(const QString& name, qint64 value, QString* error) {
    const QString path = settingsFilePath();
    return lockedUpdate(
        path,
        [&](IniLines& ini, QString*) {
            // A counter that is not a number is replaced: nothing better is known of it.
            const auto current = counterValue(path, name, ini.value(kIndexSection, name), nullptr);
            if (current && *current >= value)
                return Change::None;
            ini.set(kIndexSection, name, QString::number(value));
            return Change::Write;
        },
        error);
}

}  // namespace tolvan
