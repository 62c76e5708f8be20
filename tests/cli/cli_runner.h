/*
 * Starts the tolvan-cli binary whose path the build gives as TOLVAN_CLI, with TOLVAN_HOME set to
 * the given folder and TOLVAN_CONFIG_HOME to its cfg subfolder, and returns the exit code and both
 * output streams as UTF-8 text; a crashed process reports exit code -1.
 */
#pragma once
// Runs the built tolvan-cli on a program folder of the test's own.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tolvan::test {

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

inline CliResult runCli(const QString& home, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOLVAN_HOME", home);
    env.insert("TOLVAN_CONFIG_HOME", home + "/cfg");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TOLVAN_CLI), args);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace tolvan::test
