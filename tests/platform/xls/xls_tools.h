#pragma once
// Independent programs that make and check workbooks for the engine's tests: Python's xlwt
// (writer) and xlrd (strict reader), LibreOffice (recalculates) and Gnumeric's ssconvert.

#include <QString>
#include <QStringList>

#include <map>
#include <ostream>

// Readable QString values in GoogleTest failure messages (the register fixture's header
// defines the same; whichever comes first defines it).
#ifndef TOLVAN_TEST_PRINT_QSTRING
#define TOLVAN_TEST_PRINT_QSTRING
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
#endif

namespace tolvan::test {

struct ToolRun {
    bool ok = false;
    QString out;
    QString err;
};

ToolRun runTool(const QString& program, const QStringList& args, int timeoutMs = 180000);

// Runs a Python script with Debian's interpreter (where xlwt and xlrd live).
ToolRun python(const QString& script, const QStringList& args = {});

// Every non-empty cell as xlrd reads it: "Sheet!A1<TAB>value" (whole numbers without ".0"),
// then "merge Sheet r1 r2 c1 c2" (xlrd's half-open form) and "width Sheet col width" lines.
ToolRun xlrdDump(const QString& path);

bool haveLibreOffice();
bool haveSsconvert();

// Converts every file to CSV in one LibreOffice run (it recalculates every formula) and
// returns, per input path, per sheet name, the rows as lists of fields.
using Csv = std::vector<QStringList>;
std::map<QString, std::map<QString, Csv>> libreOfficeCsv(const QStringList& files,
                                                          const QString& outDir);

// Converts with LibreOffice to the given target ("xls") in one run; returns the outputs.
QStringList libreOfficeConvert(const QStringList& files, const QString& target,
                               const QString& outDir);

}  // namespace tolvan::test
