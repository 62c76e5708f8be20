/*
 * Turns version texts into numbers scaled by 10000 and back, and gives each result code its shown
 * text. Reads the product's section of the server's list against the running version. Recognises
 * an error page by its first line, and derives the local installer name from its address. The byte
 * overload decodes Windows-1250, splits at any line end and passes the lines to the line parser.
 * That parser reads from the section head up to the next "[" line, or up to the first VER not
 * above the running version.
 */
#include "updater/core/version_list.h"

#include "platform/text/cp1250.h"

#include <QRegularExpression>

#include <cmath>

namespace tolvan::updater {

QString ResultText(int code) {
    switch (code) {
    case CheckNewer: return QStringLiteral("Actualizare program...");
    case CheckUpToDate: return QStringLiteral("Aveti deja ultima versiune a programului.");
    case CheckNoConnection: return QStringLiteral("Eroare de conectare.");
    case CheckWriteError: return QStringLiteral("Eroare scriere fisier.");
    case CheckStopped: return QStringLiteral("Oprire fortata.");
    }
    return {};
}

qint64 ParseVersion(const QString& text) {
    // Only digits with an optional single decimal part pass: "2" and "1.0151" do, while "-1",
    // "1.", ".5", "1e3" and "" give 0.
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)?$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return 0;
    bool ok = false;
    const double value = t.toDouble(&ok);
    // The cap keeps value × 10000 within qint64, since 1e16 is far below its limit.
    if (!ok || value > 1e12)
        return 0;
    // Extra decimals are rounded: "1.23456" gives 12345.6, which becomes 12346.
    return qint64(std::llround(value * 10000.0));
}

QString FormatVersion(qint64 version) {
    // The remainder is padded to four digits: 20000 gives "2.0000" and 10005 gives "1.0005".
    return QStringLiteral("%1.%2").arg(version / 10000).arg(version % 10000, 4, 10, QChar(u'0'));
}

namespace {

// "KEY=" at the start of a line, the key without regard to case; the value trimmed.
bool keyValue(const QString& line, QLatin1String key, QString* value) {
    // The key includes its "=", so "ver=1.2" matches "VER=" and gives "1.2".
    if (!line.startsWith(key, Qt::CaseInsensitive))
        return false;
    *value = line.mid(key.size()).trimmed();
    return true;
}

}  // namespace

VersionList ParseVersionList(const QStringList& lines, const QString& product, qint64 current) {
    VersionList list;
    const QString head = QLatin1Char('[') + product + QLatin1Char(']');
    qsizetype i = 0;
    // The match is case-sensitive on the trimmed line's start, so "[47] x" matches "[47]" but
    // "[470]" does not.
    while (i < lines.size() && !lines[i].trimmed().startsWith(head))
        ++i;
    // This one test covers a head that is missing (i equals size) and a head on the last line.
    if (i + 1 >= lines.size())
        return list;  // no section, or nothing after its head
    list.sectionFound = true;
    bool firstVersion = true;
    for (++i; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        QString value;
        if (line.startsWith(u'['))
            break;
        // newest takes the first VER whatever its value. Reading stops at the first VER not above
        // current, so later lines are never read. With current 10151 and VER=1.0160, two "//"
        // lines, then VER=1.0151: newer is true, newest is 10160, and two changes are read.
        if (keyValue(line, QLatin1String("VER="), &value)) {
            const qint64 version = ParseVersion(value);
            if (firstVersion) {
                list.newest = version;
                firstVersion = false;
            }
            // When the first VER is already not above current, newest is still set but newer stays
            // false.
            if (current >= version)
                break;
            list.newer = true;
        } else if (line.startsWith(QLatin1String("//"))) {
            list.changes << line.mid(2).trimmed();
        } else if (keyValue(line, QLatin1String("FILE="), &value)) {
            // A later FILE overwrites an earlier one; only lines read before stopping count.
            list.installerUrl = value;
        } else if (keyValue(line, QLatin1String("SIZE="), &value)) {
            bool ok = false;
            const int size = value.toInt(&ok);
            // A SIZE that is missing a number, or is zero or negative, falls back to 10000.
            list.sizeKb = ok && size > 0 ? size : kDefaultSizeKb;
        }
    }
    return list;
}

VersionList ParseVersionList(const QByteArray& text, const QString& product, qint64 current) {
    // "\r\n" is tried first, so it ends one line and does not leave an empty line behind it.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return ParseVersionList(text::fromCp1250(text).split(lineEnd), product, current);
}

bool IsErrorPage(const QByteArray& firstBytes) {
    qsizetype end = firstBytes.indexOf('\n');
    // With no newline, the whole buffer is the first line; leading spaces are trimmed, so "
    // <!DOCTYPE html>" counts as an error page.
    const QByteArray first = firstBytes.left(end < 0 ? firstBytes.size() : end).trimmed();
    return first.startsWith("<!");
}

QString LocalInstallerName(const QString& url) {
    const qsizetype slash = url.lastIndexOf(u'/');
    if (slash < 9)
        return {};
    const QString name = url.mid(slash + 1);
    // These checks keep the result a single file name when it is joined to the install folder;
    // "x.exe" (five characters) passes, "a.e" does not.
    if (name.size() < 4 || name.contains(u'\\') || name.contains(u':') ||
        name.contains(QLatin1String("..")))
        return {};
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    return name;
}

}  // namespace tolvan::updater
