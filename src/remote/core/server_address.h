#pragma once
// The backup server's address, published by the maker as a small text file on its web site.

#include <QByteArray>
#include <QString>

#include <functional>

namespace tolvan {

// The address in a downloaded address file: the whole text trimmed, counted with two characters
// of line break for each of its lines, must be 7 to 20 characters long ("1.2.3.4" and "tol.ro"
// are addresses, a single line of 19 characters is not), and the address is its first line. A
// line that could not be a host name (an error page) is no address either. Empty when not
// plausible.
QString ParseServerAddress(const QByteArray& body);

// Downloads "/demo/BackUpS/adr.txt" of the service into a numbered "Down" file of the
// program folder, reads it and deletes it. Empty when not available or `cancelled` said so;
// `silent` then tells a server that took the request and never answered within `timeoutMs`.
QString FetchServerAddress(const std::function<bool()>& cancelled = {}, bool* silent = nullptr,
                           int timeoutMs = 30000);

}  // namespace tolvan
