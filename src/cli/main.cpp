// tolvan-cli: the register's operations for scripts, cron jobs and tests. Works on
// $TOLVAN_HOME (the program folder; data in $TOLVAN_HOME/Data).

#include "admin/core/backup.h"
#include "cli/command.h"
#include "platform/dbase/journal.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"
#include "startup/core/folders.h"
#include "startup/core/helpers.h"
#include "startup/core/startup_services.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

using namespace tolvan;
using namespace tolvan::cli;

namespace {

int help() {
    out() << "usage: tolvan-cli COMMAND ... | --version\n";
    for (const Command& c : commands()) {
        out() << "  " << c.usage << "\n";
        for (const Subcommand& s : subcommands())
            if (s.command == c.name)
                out() << "  " << s.usage << "\n";
    }
    out().flush();
    return ExitOk;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty() || args.first() == QLatin1String("help") ||
        args.first() == QLatin1String("--help"))
        return args.isEmpty() ? (help(), ExitUsage) : help();
    // Before the folders are set up: a package check asks this of a program nobody ran yet.
    if (args.first() == QLatin1String("--version")) {
        out() << "tolvan-cli " << programVersionText() << Qt::endl;
        return ExitOk;
    }

    const QString name = args.takeFirst();
    const auto command = std::find_if(commands().begin(), commands().end(),
                                      [&](const Command& c) { return c.name == name; });
    if (command == commands().end()) {
        err() << "tolvan-cli: unknown command " << name << " (tolvan-cli help)" << Qt::endl;
        return ExitUsage;
    }
    const auto run = [&] {
        const int code = command->run(args);
        out().flush();
        err().flush();
        return code;
    };
    // Words and checks touch no folder: a script calling them in a loop pays only the start.
    if (!command->needsData)
        return run();

    QString error;
    if (!initialiseFolders(resolveProgramFolder(QCoreApplication::applicationDirPath()), &error)) {
        err() << error << Qt::endl;
        return ExitRefused;
    }
    appState().operatorName = OperatorName();
    // A restore cut off between its two renames is put back before any command reads the data.
    backup::FinishInterruptedRestore(appState().dataFolder);
    // The data steps write missing templates as the program does at start-up.
    startupServices().deployEmbeddedFiles = [] { DeployEmbeddedFiles(); };

    // Another workstation writing the data: said once, so a script's log shows why it waited.
    dbase::Journal::setWaitObserver([](const QString& folder, qint64, bool done) {
        static bool told = false;
        if (!done && !told) {
            told = true;
            err() << "Datele din " << folder
                  << " sunt modificate de alt utilizator; astept sa termine..." << Qt::endl;
        }
    });

    return run();
}
