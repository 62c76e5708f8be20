/*
 * Checks the program's shared widget helpers through their visible effects. The helpers are the
 * problem balloon (where it points, one at a time, gone after about five seconds, recorded even
 * with no control), exact selection of a combo item, the gradient panel, the upper-case validator,
 * and window placement. Placement covers centring, remembering a window's place under a key when
 * it hides, standing below the top strip, and fitting to the screen. It also covers Enter on a
 * focused button and password echo. Positions are measured against the primary screen's available
 * geometry. The placement store and the top strip are process-wide settings, so the tests that set
 * them clear them again before returning.
 */
#include "platform/widgets/combohelpers.h"
#include "platform/widgets/gradientpanel.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace tolvan;

// No init or cleanup: each test builds its own widgets on the stack and they go when it returns.
class TstPlatformWidgets : public QObject {
    Q_OBJECT
private slots:
    void balloonPointsAtTheControl_data();
    void balloonPointsAtTheControl();
    void balloonReplacesThePreviousOne();
    void balloonHidesAfterFiveSeconds();
    void balloonWithoutControlShowsNothing();
    void selectComboItem_data();
    void selectComboItem();
    void gradientRunsFromFirstToSecondColour();
    void upperCaseValidatorUpperCasesTyping();
    void centerOnScreen();
    void placedOnItsOwnerThenWhereTheUserLeftIt();
    void openedFromTheStripGoesBelowIt();
    void enterPressesTheFocusedButton();
    void neverLargerThanTheScreen_data();
    void neverLargerThanTheScreen();
    void passwordShowsStars();
};

void TstPlatformWidgets::balloonPointsAtTheControl_data() {
    QTest::addColumn<bool>("atRightEdge");  // the field's window against the screen's right edge
    QTest::newRow("room on the right: beside the field") << false;
    QTest::newRow("no room on the right: above the field") << true;
}

// The balloon points at the field without covering it, stays on the screen, takes no click
// and not the keyboard.
void TstPlatformWidgets::balloonPointsAtTheControl() {
    // The edit spans x 50 to 249 in a 400-wide window. Placed at area.right() - 400, the window
    // leaves about 150 pixels right of the field, less than the balloon's width of 300, so it must
    // go above. At area.left() there is room beside the field.
    QFETCH(bool, atRightEdge);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.resize(400, 300);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(50, 60, 200, 24);
    window.move(atRightEdge ? area.right() - 400 : area.left(), area.top() + 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ShowProblemBalloon(QStringLiteral("Nu ati scris numele!"), edit);
    ProblemBalloon* balloon = ProblemBalloon::current();
    QVERIFY(balloon);
    QVERIFY(balloon->isVisible());
    QCOMPARE(balloon->title(), QStringLiteral("Problema !"));
    QCOMPARE(balloon->message(), QStringLiteral("Nu ati scris numele!"));
    QCOMPARE(ProblemBalloon::lastMessage(), QStringLiteral("Nu ati scris numele!"));
    QCOMPARE(ProblemBalloon::lastControl(), edit);
    QCOMPARE(balloon->width(), 300);
    const QRect field(edit->mapToGlobal(QPoint(0, 0)), edit->size());
    QCOMPARE(balloon->beside(), !atRightEdge);
    // Above, the tip is 10 pixels in from the field's left and one pixel over its top. Beside, it
    // is at the first pixel past the field's right edge (right() is left + width - 1), level with
    // its centre.
    QCOMPARE(balloon->tip(), atRightEdge ? QPoint(field.left() + 10, field.top() - 1)
                                         : QPoint(field.right() + 1, field.center().y()));
    // On failure the message gives the balloon's position.
    QVERIFY2(!balloon->geometry().intersects(field),
             qPrintable(QStringLiteral("%1,%2").arg(balloon->x()).arg(balloon->y())));
    QVERIFY(area.contains(balloon->geometry()));
    // Transparent to mouse and input and never active, so clicks and keys still reach the field
    // under it.
    QVERIFY(balloon->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(balloon->windowFlags() & Qt::WindowTransparentForInput);
    QVERIFY(!balloon->isActiveWindow());
}

void TstPlatformWidgets::balloonReplacesThePreviousOne() {
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    second->move(0, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ShowProblemBalloon(QStringLiteral("unu"), first);
    ShowProblemBalloon(QStringLiteral("doi"), second);
    // Only ProblemBalloon children of the window are counted, so this passes only if the balloon
    // is created under the control's window and the first one is hidden by the second.
    int visible = 0;
    for (ProblemBalloon* b : window.findChildren<ProblemBalloon*>())
        visible += b->isVisible() ? 1 : 0;
    QCOMPARE(visible, 1);
    QCOMPARE(ProblemBalloon::current()->message(), QStringLiteral("doi"));
    // It points at the second field now.
    const QRect field(second->mapToGlobal(QPoint(0, 0)), second->size());
    const QPoint tip = ProblemBalloon::current()->tip();
    // A range of one pixel around the field's height holds both the beside tip (at its centre) and
    // the above tip (at top - 1).
    QVERIFY(tip.y() >= field.top() - 1 && tip.y() <= field.bottom() + 1);
}

void TstPlatformWidgets::balloonHidesAfterFiveSeconds() {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ShowProblemBalloon(QStringLiteral("ceva"), edit);
    // Still there at 4.5 seconds and gone within 1.5 more, so it hides between 4.5 and 6 seconds.
    QTest::qWait(4500);
    QVERIFY(ProblemBalloon::current());
    QTRY_VERIFY_WITH_TIMEOUT(!ProblemBalloon::current(), 1500);
}

void TstPlatformWidgets::balloonWithoutControlShowsNothing() {
    // With no control there is nothing to point at: the message is still recorded for lastMessage,
    // but no balloon exists.
    ShowProblemBalloon(QStringLiteral("fara control"), nullptr);
    QCOMPARE(ProblemBalloon::lastMessage(), QStringLiteral("fara control"));
    QVERIFY(!ProblemBalloon::current());
}

// Matching is on the whole text and is case-sensitive. When nothing matches, the index becomes -1,
// so the earlier selection of ALBA is cleared rather than kept.
void TstPlatformWidgets::selectComboItem_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::newRow("present") << "BIHOR" << 1;
    QTest::newRow("last") << "BIHOR NORD" << 2;
    QTest::newRow("other case is not equal") << "bihor" << -1;
    QTest::newRow("prefix is not equal") << "BIH" << -1;
    QTest::newRow("absent") << "CLUJ" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TstPlatformWidgets::selectComboItem() {
    QFETCH(QString, text);
    QFETCH(int, index);
    QComboBox combo;
    combo.addItems({QStringLiteral("ALBA"), QStringLiteral("BIHOR"), QStringLiteral("BIHOR NORD")});
    combo.setCurrentIndex(0);
    SelectComboItem(&combo, text);
    QCOMPARE(combo.currentIndex(), index);
    // A null combo must simply return.
    SelectComboItem(nullptr, text);  // no combo: nothing happens
}

void TstPlatformWidgets::gradientRunsFromFirstToSecondColour() {
    GradientPanel panel;
    panel.resize(200, 40);
    // Red is 0xFF at both ends, so green tells the ends apart: 0xD5 (213) on the left falls to 0
    // on the right.
    panel.setColors(QColor(0xFF, 0xD5, 0xD5), QColor(0xFF, 0x00, 0x00));
    const QImage image = panel.grab().toImage();
    const QColor left = image.pixelColor(0, 20);
    const QColor right = image.pixelColor(199, 20);
    QVERIFY2(qAbs(left.green() - 0xD5) <= 3, qPrintable(left.name()));
    QVERIFY2(right.green() <= 3, qPrintable(right.name()));
    // A horizontal gradient has the same colour at the top and bottom of one column.
    QCOMPARE(image.pixelColor(100, 0), image.pixelColor(100, 39));

    panel.setVertical(true);
    const QImage vertical = panel.grab().toImage();
    // Wider tolerance than across: 213 spread over 39 rows is about 5.5 per pixel, while 213 over
    // 199 columns is about 1.1.
    QVERIFY(qAbs(vertical.pixelColor(100, 0).green() - 0xD5) <= 8);
    QVERIFY(vertical.pixelColor(100, 39).green() <= 8);
}

void TstPlatformWidgets::upperCaseValidatorUpperCasesTyping() {
    QLineEdit edit;
    edit.setValidator(new UpperCaseValidator(&edit));
    QTest::keyClicks(&edit, QStringLiteral("ion popescu"));
    QCOMPARE(edit.text(), QStringLiteral("ION POPESCU"));
}

void TstPlatformWidgets::centerOnScreen() {
    QLabel window(QStringLiteral("x"));
    window.setFixedSize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CenterOnScreen(&window);
    const QPoint centre = window.screen()->availableGeometry().center();
    // Two pixels allow for rounding when halving odd frame sizes.
    QVERIFY(qAbs(window.frameGeometry().center().x() - centre.x()) <= 2);
    QVERIFY(qAbs(window.frameGeometry().center().y() - centre.y()) <= 2);
}

// The first time a window opens centred on the window it is opened from; after the user moved
// and resized it, it opens where and as large as it was left, each window under its own key.
void TstPlatformWidgets::placedOnItsOwnerThenWhereTheUserLeftIt() {
    QMap<QString, QString> kept;
    // Both lambdas capture the local map by reference, so the store must be cleared before the
    // test returns and kept goes out of scope.
    setWindowPlacementStore({[&](const QString& key) { return kept.value(key); },
                             [&](const QString& key, const QString& v) { kept[key] = v; }});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(area.left() + 10, area.top() + 10, 500, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    // A window with children (a layout, a label, a button), as every real window has.
    QWidget window;
    // The object name makes the key: "Editor" is kept under "FereastraEditor".
    window.setObjectName(QStringLiteral("Editor"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("x")));
    layout->addWidget(new QPushButton(QStringLiteral("&Memoreaza")));
    window.resize(200, 100);
    PlaceWindow(&window, &owner);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(qAbs(window.frameGeometry().center().x() - owner.frameGeometry().center().x()) <= 2);
    QVERIFY(qAbs(window.frameGeometry().center().y() - owner.frameGeometry().center().y()) <= 2);

    window.setGeometry(area.left() + 30, area.top() + 40, 250, 120);
    window.hide();
    // Hiding is what saves the place, and only this window's key is written.
    QCOMPARE(kept.keys(), QStringList{QStringLiteral("FereastraEditor")});
    PlaceWindow(&window, &owner);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The restored geometry is exactly the one left, not recentred on the owner.
    QCOMPARE(window.geometry(), QRect(area.left() + 30, area.top() + 40, 250, 120));
    window.hide();

    // A place no screen shows any more (a second monitor taken away): centred again.
    kept[QStringLiteral("FereastraEditor")] = QStringLiteral("20000,20000,250,120");
    PlaceWindow(&window, &owner);
    QVERIFY(qAbs(window.frameGeometry().center().x() - owner.frameGeometry().center().x()) <= 2);
    // Unreadable values are ignored the same way.
    kept[QStringLiteral("FereastraEditor")] = QStringLiteral("30,x,250,120");
    PlaceWindow(&window, &owner);
    QVERIFY(qAbs(window.frameGeometry().center().x() - owner.frameGeometry().center().x()) <= 2);

    // A message opens on its owner every time: nothing is kept for it.
    QWidget message;
    message.setObjectName(QStringLiteral("Mesaj"));
    (new QVBoxLayout(&message))->addWidget(new QPushButton(QStringLiteral("&OK")));
    // Marked before PlaceWindow, so even after being moved and hidden the message leaves no key
    // behind.
    PlaceAlwaysOnOwner(&message);
    PlaceWindow(&message, &owner);
    message.show();
    QVERIFY(QTest::qWaitForWindowExposed(&message));
    message.move(area.left() + 5, area.top() + 5);
    message.hide();
    QVERIFY(!kept.contains(QStringLiteral("FereastraMesaj")));
    setWindowPlacementStore({});
}

// Windows opened from the strip along the top (the toolbar), or from nothing, stand below it:
// its caption and its status line stay in sight.
void TstPlatformWidgets::openedFromTheStripGoesBelowIt() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget strip;
    // The strip spans the screen's top, 80 pixels tall. SetTopStrip makes it the strip windows
    // must stay below.
    strip.setGeometry(area.left(), area.top(), area.width(), 80);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    SetTopStrip(&strip);
    // Both a window opened from the strip and one opened from nothing go below it and are centred
    // across the free area.
    for (QWidget* anchor : {&strip, static_cast<QWidget*>(nullptr)}) {
        QDialog dialog;
        dialog.resize(300, 200);
        PlaceWindow(&dialog, anchor);
        QVERIFY2(dialog.frameGeometry().top() > strip.frameGeometry().bottom(),
                 qPrintable(QString::number(dialog.frameGeometry().top())));
        QVERIFY(qAbs(dialog.frameGeometry().center().x() - area.center().x()) <= 2);
        QVERIFY(area.contains(dialog.frameGeometry()));
    }
    // One too tall for the room below is still on the screen as a whole.
    QDialog tall;
    // Twenty pixels short of the area's height, it cannot fit below an 80-pixel strip, yet it must
    // still lie wholly inside the area.
    tall.resize(300, area.height() - 20);
    PlaceWindow(&tall, &strip);
    QVERIFY(area.contains(tall.frameGeometry()));
    SetTopStrip(nullptr);
}

// Enter on a focused button presses it, in a window that is no dialog as in a dialog whose
// buttons are no auto-default ones; a check box and a disabled button are left alone.
void TstPlatformWidgets::enterPressesTheFocusedButton() {
    for (const bool dialog : {false, true}) {
        // Run once for a plain widget and once for a dialog; unique_ptr frees each window before
        // the next pass.
        std::unique_ptr<QWidget> window(dialog ? new QDialog : new QWidget);
        auto* layout = new QVBoxLayout(window.get());
        auto* edit = new QLineEdit;
        auto* button = new QPushButton(QStringLiteral("&Memoreaza"));
        // Auto-default off leaves out Qt's own push-button handling of Return. The presses counted
        // here therefore rest on what the window gets, and PlaceWindow is the only helper called
        // on it.
        button->setAutoDefault(false);
        auto* box = new QCheckBox(QStringLiteral("Doar active"));
        auto* disabled = new QPushButton(QStringLiteral("&Sterge"));
        disabled->setEnabled(false);
        for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(button),
                           static_cast<QWidget*>(box), static_cast<QWidget*>(disabled)})
            layout->addWidget(w);
        int pressed = 0;
        connect(button, &QPushButton::clicked, [&pressed] { ++pressed; });
        PlaceWindow(window.get(), nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(pressed, 1);
        // Keypad Enter counts as Enter; Return with Control held does not.
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(pressed, 2);
        QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);  // not a plain Enter
        QCOMPARE(pressed, 2);
        box->setFocus();
        // Return on a check box leaves it unchecked, and on the line edit presses nothing.
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!box->isChecked());
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(pressed, 2);
    }
}

void TstPlatformWidgets::neverLargerThanTheScreen_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("offset");  // from the free area's top left corner
    // Offsets are from the free area's top left: 4000 down puts the window below the bottom edge
    // and -2000 puts it left of the screen.
    QTest::newRow("taller than the screen") << QSize(300, 5000) << QPoint(0, 0);
    QTest::newRow("wider than the screen") << QSize(5000, 300) << QPoint(0, 0);
    QTest::newRow("below the bottom edge") << QSize(300, 300) << QPoint(100, 4000);
    QTest::newRow("left of the screen") << QSize(300, 300) << QPoint(-2000, 10);
}

// Whatever size and place a window asks for, all of it (its bottom buttons too) is on the
// screen's free area.
void TstPlatformWidgets::neverLargerThanTheScreen() {
    QFETCH(QSize, size);
    QFETCH(QPoint, offset);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setMinimumSize(200, 200);
    window.setGeometry(QRect(area.topLeft() + offset, size));
    // Fitted before show; the check then uses frameGeometry, so title bar and borders must fit
    // too.
    FitToScreen(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(area.contains(window.frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(window.frameGeometry().x())
                            .arg(window.frameGeometry().y())
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())));
}

void TstPlatformWidgets::passwordShowsStars() {
    QLineEdit edit;
    SetPasswordEcho(&edit);
    QCOMPARE(edit.echoMode(), QLineEdit::Password);
    // Echo mode alone is not enough: the style's password character for this edit must be '*'.
    QCOMPARE(edit.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &edit),
             int('*'));
}

QTEST_MAIN(TstPlatformWidgets)
#include "tst_platform_widgets.moc"
