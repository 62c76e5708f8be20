#pragma once
// One check for a new version: the version list fetched from the maker's server into
// "info.txt" in the updater's folder, read, and removed.

#include "updater/core/block_download.h"
#include "updater/core/version_list.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace tolvan::updater {

// The facts the main program passes to the updater on its command line.
struct CheckRequest {
    QString product;   // "47"
    QString version;   // "1.0151", as passed
    QString county;    // JUDET as stored
    QString commune;   // COMUNA, "nespecificata" when empty
};

// The facts of this program: the product number, its version ("1.0151"), the county and
// commune settings of section CONST as stored. These are also the updater's four arguments.
CheckRequest RequestOfThisProgram();
QStringList ArgumentsOf(const CheckRequest& request);
// The first four arguments given to the updater; false when fewer were given. A version
// that is not a number is kept as given and read as 0.
bool RequestFromArguments(const QStringList& arguments, CheckRequest* request);

inline constexpr const char* kVersionListPath = "/demo/UpList.php";
inline constexpr const char* kVersionListFile = "info.txt";

// serviceUrl + "/demo/UpList.php?pr=..&nj=..&lc=..&ver=..", each value's Windows-1250
// bytes escaped as a URL requires.
QUrl VersionListUrl(const QString& serviceUrl, const CheckRequest& request);

struct CheckOutcome {
    int code = CheckUpToDate;  // CheckResult
    VersionList list;          // what was read (empty on codes 2 to 4)
    QString installerName;     // LocalInstallerName of the list's installer; empty when unusable
};

// Fetches and reads the list with `download` (so the caller can stop it and follow its
// blocks); `folder` receives "info.txt" for the time of the check.
CheckOutcome RunCheck(BlockDownload& download, const QString& serviceUrl,
                      const CheckRequest& request, const QString& folder);

}  // namespace tolvan::updater
