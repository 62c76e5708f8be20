/*
 * Tests ProgressWindow against a plain window that init shows and makes active before each test,
 * so ShowProgress has an active window to disable. The tests check that showing disables that
 * window and gives it a wait cursor, and that disabledWindow records it. They check that Step
 * moves the bar and stops at its maximum, that a second show only resets the bar, and that hide
 * gives back only what a show took. They also check the window's fixed size, flags and fonts.
 */
#include "startup/windows/progress_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>

using tolvan::ProgressWindow;

class TstProgressWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showDisablesTheActiveWindowAndHideGivesItBack();
    void secondShowOnlyResetsTheBar();
    void stepStopsAtTheMaximum();
    void hideWithoutShowDoesNothing();
    void looks();

private:
    QWidget* m_main = nullptr;
};

// Waiting until the window is really active matters: the progress window disables whatever window
// is active when it is shown, so without this disabledWindow would not be m_main.
void TstProgressWindow::init() {
    m_main = new QWidget;
    m_main->resize(300, 200);
    m_main->show();
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
}

// Deleted after each test so that every test starts from a new window created by init.
void TstProgressWindow::cleanup() {
    delete m_main;
    m_main = nullptr;
}

void TstProgressWindow::showDisablesTheActiveWindowAndHideGivesItBack() {
    ProgressWindow contor;
    contor.Descr()->setText(QStringLiteral("Salvare date..."));
    contor.ShowProgress();
    QVERIFY(contor.isVisible());
    QVERIFY(!m_main->isEnabled());
    QCOMPARE(m_main->cursor().shape(), Qt::WaitCursor);
    QCOMPARE(contor.disabledWindow(), m_main);
    QCOMPARE(contor.Bar()->value(), 0);

    contor.Step();
    contor.Step();
    // With the default maximum of 100, which the looks test checks, two steps give value 2 and the
    // text "2%".
    QCOMPARE(contor.Bar()->value(), 2);
    QCOMPARE(contor.Bar()->text(), QStringLiteral("2%"));

    contor.HideProgress();
    QVERIFY(!contor.isVisible());
    QVERIFY(m_main->isEnabled());
    QCOMPARE(m_main->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(contor.disabledWindow(), nullptr);
    // Activation comes back through the event loop, so QTRY_VERIFY polls instead of checking once.
    QTRY_VERIFY(m_main->isActiveWindow());

    // Shown again later, it disables the then active window again.
    contor.ShowProgress();
    QVERIFY(!m_main->isEnabled());
    contor.HideProgress();
    QVERIFY(m_main->isEnabled());
}

void TstProgressWindow::secondShowOnlyResetsTheBar() {
    ProgressWindow contor;
    contor.ShowProgress();
    contor.Step();
    contor.Step();
    contor.ShowProgress();
    QCOMPARE(contor.Bar()->value(), 0);
    QCOMPARE(contor.disabledWindow(), m_main);  // still the window disabled first
    QVERIFY(!m_main->isEnabled());
    contor.HideProgress();
    QVERIFY(m_main->isEnabled());
}

void TstProgressWindow::stepStopsAtTheMaximum() {
    ProgressWindow contor;
    contor.ShowProgress();
    contor.Bar()->setMaximum(3);
    // Five steps against a maximum of 3 would reach 5 if nothing stopped them; the bar is expected
    // to hold at 3 and show "100%".
    for (int i = 0; i < 5; ++i)
        contor.Step();
    QCOMPARE(contor.Bar()->value(), 3);
    QCOMPARE(contor.Bar()->text(), QStringLiteral("100%"));
    contor.HideProgress();
}

void TstProgressWindow::hideWithoutShowDoesNothing() {
    // A window disabled for its own reasons must not be enabled by a stray hide.
    m_main->setEnabled(false);
    ProgressWindow contor;
    contor.HideProgress();
    QVERIFY(!contor.isVisible());
    QVERIFY(!m_main->isEnabled());
    m_main->setEnabled(true);

    // After a real show and hide, an extra hide must leave the window enabled, not toggle it
    // again.
    contor.ShowProgress();
    contor.HideProgress();
    contor.HideProgress();  // the second hide finds nothing to give back
    QVERIFY(m_main->isEnabled());
}

void TstProgressWindow::looks() {
    ProgressWindow contor;
    QCOMPARE(contor.size(), QSize(323, 65));
    QVERIFY(contor.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(contor.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(contor.cursor().shape(), Qt::WaitCursor);
    QVERIFY(contor.Descr()->font().bold());
    QCOMPARE(contor.Bar()->maximum(), 100);
    QVERIFY(contor.Bar()->isTextVisible());
}

QTEST_MAIN(TstProgressWindow)
#include "tst_progress_window.moc"
