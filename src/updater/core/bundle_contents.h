#pragma once
// What an installer bundle would install, read without running any of it: the shell script's
// PAYLOAD_OFFSET, then the gzip'd tar behind it, entry by entry. A signature proves who made a
// bundle, not that it is the one to install now: an older bundle the maker once signed would
// put back an older program, and a link among its files would make the installer write
// wherever the link points.

#include <QString>

namespace tolvan::updater {

struct BundleContents {
    QString version;  // the text of VERSION, trimmed; empty when absent
    QString problem;  // why the bundle must not be installed; empty when it may
};

// Reads `bundle`. `problem` is set when the payload cannot be read, when an entry is anything
// but a plain file with a plain name (a link, a folder, a device, a name with "/"), or when
// VERSION is missing or not newer than `runningVersion` (ParseVersion's scale).
BundleContents ReadBundleContents(const QString& bundle, qint64 runningVersion);

// Everything that must hold before a bundle may run: its signature against UpdatePublicKey()
// and its contents as above. Empty when it may; otherwise why not, in Romanian.
QString BundleRefusal(const QString& bundle, qint64 runningVersion);

}  // namespace tolvan::updater
