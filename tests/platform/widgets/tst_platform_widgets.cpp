#include "platform/widgets/combohelpers.h"
#include "platform/widgets/gradientpanel.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QScreen>
#include <QStyle>
#include <QtTest>

using namespace tolvan;

class TstPlatformWidgets : public QObject {
    Q_OBJECT
private slots:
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
    void neverLargerThanTheScreen_data();
    void neverLargerThanTheScreen();
    void passwordShowsStars();
};

void TstPlatformWidgets::balloonPointsAtTheControl() {
    QWidget window;
    window.resize(400, 300);
    auto* edit = new QLineEdit(&window);
    edit->move(50, 60);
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
    QCOMPARE(balloon->tip(), edit->mapToGlobal(QPoint(10, 10)));
    // The balloon hangs below the tip and does not take the focus from the field.
    QVERIFY(balloon->geometry().top() >= balloon->tip().y() - 1);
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
    int visible = 0;
    for (ProblemBalloon* b : window.findChildren<ProblemBalloon*>())
        visible += b->isVisible() ? 1 : 0;
    QCOMPARE(visible, 1);
    QCOMPARE(ProblemBalloon::current()->message(), QStringLiteral("doi"));
    QCOMPARE(ProblemBalloon::current()->tip(), second->mapToGlobal(QPoint(10, 10)));
}

void TstPlatformWidgets::balloonHidesAfterFiveSeconds() {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ShowProblemBalloon(QStringLiteral("ceva"), edit);
    QTest::qWait(4500);
    QVERIFY(ProblemBalloon::current());
    QTRY_VERIFY_WITH_TIMEOUT(!ProblemBalloon::current(), 1500);
}

void TstPlatformWidgets::balloonWithoutControlShowsNothing() {
    ShowProblemBalloon(QStringLiteral("fara control"), nullptr);
    QCOMPARE(ProblemBalloon::lastMessage(), QStringLiteral("fara control"));
    QVERIFY(!ProblemBalloon::current());
}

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
    SelectComboItem(nullptr, text);  // no combo: nothing happens
}

void TstPlatformWidgets::gradientRunsFromFirstToSecondColour() {
    GradientPanel panel;
    panel.resize(200, 40);
    panel.setColors(QColor(0xFF, 0xD5, 0xD5), QColor(0xFF, 0x00, 0x00));
    const QImage image = panel.grab().toImage();
    const QColor left = image.pixelColor(0, 20);
    const QColor right = image.pixelColor(199, 20);
    QVERIFY2(qAbs(left.green() - 0xD5) <= 3, qPrintable(left.name()));
    QVERIFY2(right.green() <= 3, qPrintable(right.name()));
    QCOMPARE(image.pixelColor(100, 0), image.pixelColor(100, 39));

    panel.setVertical(true);
    const QImage vertical = panel.grab().toImage();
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
    QVERIFY(qAbs(window.frameGeometry().center().x() - centre.x()) <= 2);
    QVERIFY(qAbs(window.frameGeometry().center().y() - centre.y()) <= 2);
}

// The first time a window opens centred on the window it is opened from; after the user moved
// and resized it, it opens where and as large as it was left, each window under its own key.
void TstPlatformWidgets::placedOnItsOwnerThenWhereTheUserLeftIt() {
    QMap<QString, QString> kept;
    setWindowPlacementStore({[&](const QString& key) { return kept.value(key); },
                             [&](const QString& key, const QString& v) { kept[key] = v; }});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(area.left() + 10, area.top() + 10, 500, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    QLabel window(QStringLiteral("x"));
    window.setObjectName(QStringLiteral("Editor"));
    window.resize(200, 100);
    PlaceWindow(&window, &owner);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(qAbs(window.frameGeometry().center().x() - owner.frameGeometry().center().x()) <= 2);
    QVERIFY(qAbs(window.frameGeometry().center().y() - owner.frameGeometry().center().y()) <= 2);

    window.setGeometry(area.left() + 30, area.top() + 40, 250, 120);
    window.hide();
    QCOMPARE(kept.keys(), QStringList{QStringLiteral("FereastraEditor")});
    PlaceWindow(&window, &owner);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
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
    setWindowPlacementStore({});
}

void TstPlatformWidgets::neverLargerThanTheScreen_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("offset");  // from the free area's top left corner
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
    QCOMPARE(edit.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &edit),
             int('*'));
}

QTEST_MAIN(TstPlatformWidgets)
#include "tst_platform_widgets.moc"
