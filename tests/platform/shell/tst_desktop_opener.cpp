// The desktop opener's verdict on openers that end at once and on one that is still running
// when the wait ends (the generic xdg-open stays until the program it started ends).

#include "platform/shell/desktop_opener.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using tolvan::shell::OpenWithDesktop;

class TstDesktopOpener : public QObject {
    Q_OBJECT
private slots:
    void verdict_data();
    void verdict();
    void stillRunningThenFailing();

private:
    // Writes a shell script with the given body and makes it executable by its owner only; it
    // returns an empty path when the file cannot be created.
    QString opener(const QTemporaryDir& dir, const QByteArray& body) {
        const QString path = dir.filePath(QStringLiteral("opener"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
};

void TstDesktopOpener::verdict_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("opened");
    // The script receives the opened file as its first argument; the test succeeds because the
    // file is created before the call.
    QTest::newRow("opened") << QByteArray("test -f \"$1\"") << true;
    QTest::newRow("nothing associated") << QByteArray("exit 3") << false;
    // A script killed by a signal counts as a failure, just as a non-zero exit does.
    QTest::newRow("killed") << QByteArray("kill -9 $$") << false;
    // The script is still running when the 500 ms wait ends, and that counts as opened.
    QTest::newRow("program still running") << QByteArray("sleep 2") << true;
}

void TstDesktopOpener::verdict() {
    QFETCH(QByteArray, body);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Rap 0.xls"));
    QFile(file).open(QIODevice::WriteOnly);
    bool late = false;
    // The callback must not run for any row: each verdict arrives within the wait or is still
    // pending when the test ends.
    QCOMPARE(OpenWithDesktop(file, [&] { late = true; }, 500, opener(dir, body)), opened);
    QVERIFY(!late);
}

void TstDesktopOpener::stillRunningThenFailing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    bool late = false;
    // The script exits with 4 after the 200 ms wait, so the call reports success and the failure
    // arrives later through the callback, which the event loop delivers within 5 seconds.
    QVERIFY(OpenWithDesktop(dir.filePath(QStringLiteral("a.xls")), [&] { late = true; }, 200,
                            opener(dir, "sleep 1; exit 4")));
    QTRY_VERIFY_WITH_TIMEOUT(late, 5000);
    // A missing opener is a failure at once.
    QVERIFY(!OpenWithDesktop(dir.filePath(QStringLiteral("a.xls")), {}, 200,
                             dir.filePath(QStringLiteral("no-such-opener"))));
}

QTEST_GUILESS_MAIN(TstDesktopOpener)
#include "tst_desktop_opener.moc"
