// The updater's progress window slides in by itself a few seconds after every start (with
// "Eroare de conectare." when offline) while the clerk types in another window: under a real
// window manager the keyboard must stay where it was. Run by run_under_openbox.sh.

#include "updater/core/version_list.h"
#include "updater/windows/update_progress_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

using namespace tolvan::updater;

class TstProgressWindowKeyboard : public QObject {
    Q_OBJECT
private slots:
    void slidingInLeavesTheKeyboardAlone();
};

void TstProgressWindowKeyboard::slidingInLeavesTheKeyboardAlone() {
    QLineEdit typing;
    typing.setWindowTitle(QStringLiteral("Tolvan"));
    typing.resize(300, 40);
    typing.show();
    typing.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&typing));
    QTest::keyClicks(&typing, "POP");

    UpdateProgressWindow progress;
    progress.setStatus(ResultText(CheckNoConnection));
    progress.slideIn();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    QTest::qWait(1000);  // the window manager has mapped and placed it by now
    QVERIFY(progress.isVisible());
    QCOMPARE(progress.status(), QStringLiteral("Eroare de conectare."));
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&typing));
    QVERIFY(typing.hasFocus());
}

QTEST_MAIN(TstProgressWindowKeyboard)
#include "tst_progress_window_keyboard.moc"
