// import FILE [--map FILE] [--dry-run] [--skip-bad] [--report FILE] [--yes]: contracts and
// parcels from a spreadsheet, every row checked before anything is written.

#include "cli/command.h"
#include "import/core/column_map.h"
#include "import/core/import_plan.h"
#include "import/core/import_report.h"
#include "import/core/spreadsheet.h"

#include <QDate>

namespace tolvan::cli {
namespace {

QString problemLine(const ImportProblem& p) {
    QStringList parts;
    parts << (p.severity == ImportProblem::Error ? QStringLiteral("Problema") : QStringLiteral("Atentie"));
    if (!p.sheet.isEmpty())
        parts << p.sheet;
    if (p.row > 0)
        parts << QStringLiteral("randul %1").arg(p.row);
    if (!p.column.isEmpty())
        parts << p.column;
    if (!p.value.isEmpty())
        parts << QLatin1Char('"') + p.value + QLatin1Char('"');
    return parts.join(QStringLiteral(", ")) + QStringLiteral(": ") + p.message;
}

// Flags are removed first, wherever they stand, so what is left is the options with values and the
// spreadsheet path.
int importCommand(const QStringList& args) {
    QStringList a = args;
    const bool dryRun = a.removeAll(QStringLiteral("--dry-run")) > 0;
    const bool skipBad = a.removeAll(QStringLiteral("--skip-bad")) > 0;
    const bool yes = a.removeAll(QStringLiteral("--yes")) > 0;
    QString mapFile, reportFile;
    // Each of --map and --report takes the word after it. indexOf finds only the first occurrence,
    // so a repeated option stays in the list and fails the single-word check below.
    for (const auto& [option, value] : {std::pair{QStringLiteral("--map"), &mapFile},
                                        std::pair{QStringLiteral("--report"), &reportFile}}) {
        const int at = int(a.indexOf(option));
        if (at < 0)
            continue;
        // An option given as the last word has no value, so the call is refused as a usage error.
        if (at + 1 >= a.size())
            return usageError(QStringLiteral("import"));
        *value = a.at(at + 1);
        a.remove(at, 2);
    }
    // Exactly one word must remain, and it must not look like an option; an unknown flag such as
    // --force ends here as a usage error.
    if (a.size() != 1 || a[0].startsWith(QLatin1String("--")))
        return usageError(QStringLiteral("import"));
    // Kept alive for the rest of the command, so the confirmation below is answered according to
    // --yes.
    CliInteraction interaction(yes);

    // With no --map the empty map is still handed to MapSheets.
    ColumnMap map;
    if (!mapFile.isEmpty()) {
        auto read = ReadColumnMap(mapFile);
        if (!read) {
            err() << read.error().text() << Qt::endl;
            return ExitRefused;
        }
        map = *read;
    }
    auto book = ReadSpreadsheet(a[0]);
    if (!book) {
        err() << book.error().text() << Qt::endl;
        return ExitRefused;
    }
    // Both files are read before the register is opened, so a bad spreadsheet or map is refused
    // without touching the data.
    auto db = openRegister({QStringLiteral("Contract"), QStringLiteral("Parcele"), QStringLiteral("Log")});
    if (!db)
        return ExitRefused;
    auto plan = PrepareImport(*db, *book, MapSheets(*book, map), a[0], QDate::currentDate());
    if (!plan) {
        err() << plan.error().text() << Qt::endl;
        return ExitRefused;
    }
    // Every problem is printed, warnings and errors alike, even on a dry run, so a dry run shows
    // the full check.
    for (const ImportProblem& p : plan->problems)
        err() << problemLine(p) << Qt::endl;
    // The report is written before the stop decision, so it exists even when nothing gets
    // imported.
    if (!reportFile.isEmpty()) {
        if (auto s = WriteImportReport(*plan, reportFile); !s) {
            err() << s.error().text() << Qt::endl;
            return ExitRefused;
        }
    }
    // Only errors stop the import, and --skip-bad lifts that stop; warnings alone never stop it.
    const bool stopped = plan->errorCount() > 0 && !skipBad;
    // These are the plan's counts; they are printed as they are on a dry run or stop, and replaced
    // by the counts actually written after a successful write.
    ImportCounts n = CountImport(*plan, skipBad);
    // Nothing is written on a dry run, on a stopped plan, or when no contract would be imported;
    // declining the question refuses without writing.
    if (!dryRun && !stopped && n.contracts > 0) {
        if (Mesaj(QStringLiteral("Import date"),
                  QStringLiteral("Importam %1 contracte si %2 parcele?").arg(n.contracts).arg(n.parcels),
                  ButtonDa | ButtonNu, KindConfirmation) != ResultYes)
            return ExitRefused;
        auto written = WriteImport(*db, *plan, skipBad);
        if (!written) {
            err() << written.error().text() << Qt::endl;
            return ExitRefused;
        }
        n = *written;
    }
    // The counts are printed in every case that reaches here, including a stopped plan, before the
    // refusal message.
    out() << "contracte " << n.contracts << "\n"
          << "parcele " << n.parcels << "\n"
          << "solduri " << n.balances << "\n"
          << "omise " << n.skipped << "\n";
    if (stopped) {
        err() << QStringLiteral("Fisierul are %1 probleme: nu am importat nimic.").arg(plan->errorCount())
              << Qt::endl;
        return ExitRefused;
    }
    return ExitOk;
}

const Registration registration{
    {QStringLiteral("import"),
     QStringLiteral("import FILE [--map FILE] [--dry-run] [--skip-bad] [--report FILE] [--yes]"),
     importCommand},
};

}  // namespace
}  // namespace tolvan::cli
