#pragma once
// The maker's version list and what a check makes of it: the result codes and their texts,
// versions as fixed-point numbers, and the local name an installer is saved under.

#include <QString>
#include <QStringList>

namespace tolvan::updater {

enum CheckResult : int {
    CheckNewer = 0,         // a newer version exists and the list names its installer
    CheckUpToDate = 1,      // no newer version, no section for us, or no installer named
    CheckNoConnection = 2,  // the server could not be reached, or sent an error page
    CheckWriteError = 3,    // the local file could not be written
    CheckStopped = 4        // the user stopped the download
};

// The text shown for a result code ("Eroare de conectare." for 2); empty for an unknown code.
QString ResultText(int code);

// A version as its value x 10000 ("1.0151" -> 10151, "2" -> 20000); more decimals are
// rounded. 0 when the text is not a number.
qint64 ParseVersion(const QString& text);
// "0.0000": 10151 -> "1.0151".
QString FormatVersion(qint64 version);

inline constexpr int kDefaultSizeKb = 10000;

struct VersionList {
    bool sectionFound = false;  // the product's section is there and something follows it
    bool newer = false;         // a version above the current one was read before stopping
    qint64 newest = 0;          // the first VER of the section (0 when none)
    QStringList changes;        // the "//" lines read, trimmed, in order
    QString installerUrl;       // the last FILE read before stopping
    int sizeKb = kDefaultSizeKb;

    // CheckNewer only when a newer version was read and an installer is named.
    int result() const { return newer && !installerUrl.isEmpty() ? CheckNewer : CheckUpToDate; }
};

// Reads the section "[product]" of the list's lines against the running version.
VersionList ParseVersionList(const QStringList& lines, const QString& product, qint64 current);
// The list as the server sent it (Windows-1250, any line ends).
VersionList ParseVersionList(const QByteArray& text, const QString& product, qint64 current);

// True when the first line of the bytes starts with "<!": a server's error page, not a file.
bool IsErrorPage(const QByteArray& firstBytes);

// The file name an installer address is saved under: the text after its last "/" (one
// standing at the tenth character or later, past "http://h/"), at least four characters
// long and a plain name (no separator, drive colon, "..", or control character). Empty
// when the address gives no usable name.
QString LocalInstallerName(const QString& url);

}  // namespace tolvan::updater
