#pragma once
// Whole-file reads and writes for the updater tests' scratch folders.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A bundle in the installer's shape: a script whose PAYLOAD_OFFSET line gives its length, then
// a gzip'd tar of the files `prepare` puts in a staging folder under `scratch`, in the order
// `names` lists them. Empty when tar fails.
inline QByteArray makeBundle(const QString& scratch, const std::function<void(const QString&)>& prepare,
                             const QStringList& names) {
    const QString stage = scratch + "/stage";
    QDir(stage).removeRecursively();
    QDir().mkpath(stage);
    prepare(stage);
    QProcess tar;
    tar.start("tar", QStringList{"-czf", "-", "--owner=0", "--group=0", "-C", stage} + names);
    tar.waitForFinished(30000);
    const QByteArray payload = tar.readAllStandardOutput();
    QDir(stage).removeRecursively();
    if (tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0)
        return {};
    QByteArray script = "#!/bin/sh\nPAYLOAD_OFFSET=0000000000\necho installing\nexit 0\n";
    script += QByteArray(4096 - script.size(), '#');
    script.replace("0000000000", QByteArray::number(script.size()).rightJustified(10, '0'));
    return script + payload;
}

// The release's files (a program, MANIFEST) with VERSION set to `version`.
inline QByteArray bundleOf(const QString& scratch, const QString& version) {
    return makeBundle(scratch, [&](const QString& stage) {
        writeFile(stage + "/CTolvan", "new program");
        writeFile(stage + "/MANIFEST", "CTolvan\nVERSION\n");
        writeFile(stage + "/VERSION", version.toLatin1() + "\n");
    }, {"MANIFEST", "CTolvan", "VERSION"});
}
