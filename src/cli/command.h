#pragma once
// The command table of tolvan-cli. Each subsystem adds its commands in its own file; a
// command gets its arguments (after its name) and prints one result per line.

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

namespace tolvan::cli {

// Exit codes: 0 done (whatever the answer), 1 the operation was refused or failed,
// 2 the call itself is wrong (unknown command, missing argument).
enum ExitCode { ExitOk = 0, ExitRefused = 1, ExitUsage = 2 };

struct Command {
    QString name;     // first word, e.g. "words"
    QString usage;    // e.g. "words amount TEXT | words number TEXT FORM"
    std::function<int(const QStringList& args)> run;
};

std::vector<Command>& commands();

// Registers commands at start-up (one static object per command file).
struct Registration {
    explicit Registration(std::initializer_list<Command> list);
};

QTextStream& out();
QTextStream& err();

// Prints the usage of `command` to stderr and returns ExitUsage.
int usageError(const QString& command);

}  // namespace tolvan::cli
