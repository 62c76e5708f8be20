/*
 * Runs the external programs that the xls tests check against, and turns their output into values
 * the tests can compare. Every call goes through runTool, which starts a process, waits with a
 * time limit and returns stdout, stderr and success. python feeds inline scripts to a fixed
 * interpreter, and xlrdDump is one such script. The LibreOffice helpers run a single conversion
 * over many files, using a profile kept in the output folder. libreOfficeCsv then reads the CSV
 * files it produced back through parseCsv, giving rows per input path and per sheet.
 */
#include "xls_tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tolvan::test {

ToolRun runTool(const QString& program, const QStringList& args, int timeoutMs)
{
    ToolRun run;
    QProcess p;
    p.start(program, args);
    // The program gets 10 seconds to start. If it fails to start or times out, run.ok stays false
    // and out stays empty, and err says why.
    if (!p.waitForStarted(10000)) {
        run.err = program + QStringLiteral(" did not start");
        return run;
    }
    // Closing stdin gives a program that reads its input an end of file, instead of leaving it
    // waiting until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        // After the kill it waits again, so the process has ended before p goes out of scope.
        p.kill();
        p.waitForFinished();
        run.err = program + QStringLiteral(" timed out");
        return run;
    }
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    // A crash or a non-zero exit code makes ok false, even when output was captured.
    run.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return run;
}

ToolRun python(const QString& script, const QStringList& args)
{
    // The script goes inline after -c, so the arguments that follow become sys.argv[1:] inside the
    // script.
    return runTool(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
}

ToolRun xlrdDump(const QString& path)
{
    // col turns a 0-based column into letters: 0 gives "A" and 25 gives "Z". For 26, c becomes 27;
    // divmod(26, 26) = (1, 0) gives "A", then divmod(0, 26) gives another "A", so the result is
    // "AA".
    static const char* const kScript = R"PY(
import sys, xlrd
def col(c):
    s = ''
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for s in b.sheets():
    for r in range(s.nrows):
        for c in range(s.ncols):
            cell = s.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            v = cell.value
            if isinstance(v, float) and v == int(v):
                v = int(v)
            if cell.ctype == xlrd.XL_CELL_ERROR:
                v = xlrd.error_text_from_code.get(v, v)
            print('%s!%s%d\t%s' % (s.name, col(c), r + 1, v))
    for m in sorted(s.merged_cells):
        print('merge %s %d %d %d %d' % ((s.name,) + tuple(m)))
    for c in sorted(s.colinfo_map):
        print('width %s %d %d%s' % (s.name, c, s.colinfo_map[c].width,
                                    ' hidden' if s.colinfo_map[c].hidden else ''))
)PY";
    return python(QString::fromUtf8(kScript), {path});
}

bool haveLibreOffice()
{
    // Only looks the program up on PATH; it is not run.
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

bool haveSsconvert()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ssconvert")).isEmpty();
}

namespace {

QStringList officeArgs(const QString& outDir)
{
    // A profile of our own, so a running office or a parallel test does not interfere.
    const QString profile = QDir(outDir).absoluteFilePath(QStringLiteral("lo-profile"));
    // --headless and --norestore keep the conversion free of windows and recovery prompts.
    return {QStringLiteral("--headless"), QStringLiteral("--norestore"),
            QStringLiteral("-env:UserInstallation=file://") + profile};
}

// A small state machine over the text. Outside quotes, commas end fields, newlines end rows and
// carriage returns are dropped. Inside quotes everything is kept, newlines included, and a doubled
// quote stands for one quote character. For example a,"b""c" followed by CRLF gives the row a and
// b"c.
Csv parseCsv(const QString& text)
{
    Csv rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // A last line without a newline is still kept, while text ending in a newline adds no empty
    // row. Empty text gives no rows; "a," gives the row "a" and "".
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

QStringList libreOfficeConvert(const QStringList& files, const QString& target,
                               const QString& outDir)
{
    QDir().mkpath(outDir);
    runTool(QStringLiteral("soffice"),
            officeArgs(outDir) + QStringList{QStringLiteral("--convert-to"), target}
                + files + QStringList{QStringLiteral("--outdir"), outDir});
    QStringList outputs;
    // The extension is the target up to its first colon, so a target with a filter after the colon
    // still yields the plain extension. The returned paths are derived from the input names; they
    // are not checked on disk.
    const QString ext = target.section(QLatin1Char(':'), 0, 0);
    for (const QString& f : files)
        outputs << QDir(outDir).absoluteFilePath(QFileInfo(f).completeBaseName() + QLatin1Char('.')
                                                 + ext);
    return outputs;
}

std::map<QString, std::map<QString, Csv>> libreOfficeCsv(const QStringList& files,
                                                          const QString& outDir)
{
    QDir().mkpath(outDir);
    // UTF-8, every sheet into its own "<file>-<sheet>.csv", formulas as values.
    runTool(QStringLiteral("soffice"),
            officeArgs(outDir)
                + QStringList{QStringLiteral("--convert-to"),
                              QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,"
                                             "false,true,false,false,false,-1")}
                + files + QStringList{QStringLiteral("--outdir"), outDir});
    std::map<QString, std::map<QString, Csv>> result;
    for (const QString& f : files) {
        const QString base = QFileInfo(f).completeBaseName() + QLatin1Char('-');
        const QStringList csvs = QDir(outDir).entryList({base + QStringLiteral("*.csv")});
        for (const QString& name : csvs) {
            QFile file(QDir(outDir).absoluteFilePath(name));
            // A CSV file that cannot be opened is skipped, so its sheet is missing from the
            // result.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // The sheet name is what lies between "<base>-" and ".csv": for input "sume.xls", the
            // file "sume-Sume.csv" gives "Sume".
            const QString sheet = name.mid(base.size()).chopped(4);
            result[f][sheet] = parseCsv(QString::fromUtf8(file.readAll()));
        }
    }
    return result;
}

}  // namespace tolvan::test
