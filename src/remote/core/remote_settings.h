#pragma once
// Where the remote services are: the maker's web address (the server address file and the
// suggestions page) and the TCP port of the backup service. Both are machine settings, so a
// user's IT person or a test can point the program at another server.

#include <QString>
#include <QUrl>

namespace tolvan {

inline constexpr const char* kDefaultServiceUrl = "http://www.tolvan.ro";
inline constexpr quint16 kDefaultBackupPort = 1235;

// Machine setting "ServiceUrl" without a trailing "/"; the shipped address when empty.
QString ServiceUrl();
// Machine setting "BackupPort"; 1235 when absent or not a port number.
quint16 BackupPort();

// ServiceUrl() + path ("/sugestii.php"), with `query` appended after "?" as given: its
// bytes are the Windows-1250 form ("ș" and "ț" as their cedilla forms), each byte outside
// ASCII and each control byte percent-encoded ("ş" as %BA, "ţ" as %FE, "ă" as %E3).
QUrl ServiceAddress(const QString& path, const QString& query = {});

}  // namespace tolvan
