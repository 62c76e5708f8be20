#include "startup/windows/widget_interaction.h"

#include "modal.h"
#include "startup/windows/progress_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace tolvan;
using tolvan::test::onNextModal;

class TstWidgetInteraction : public QObject {
    Q_OBJECT
private slots:
    void init() { setInteraction(&m_interaction); }
    void cleanup() { setInteraction(nullptr); }
    void mesajUsesTheMessageDialog();
    void messageWhileAnotherIsOpen();
    void progressThroughTheDoor();
    void inputBox();
    void administratorPassword();

private:
    WidgetInteraction m_interaction;
};

void TstWidgetInteraction::mesajUsesTheMessageDialog() {
    QString caption, text;
    onNextModal([&](QWidget* d) {
        caption = d->windowTitle();
        text = d->findChild<QLabel*>(QStringLiteral("MessageLabel"))->text();
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BE2")), Qt::LeftButton);
    });
    QCOMPARE(Mesaj(QStringLiteral("Stergere"), QStringLiteral("Doriti sa stergeti?"), 3, 3), 7);
    QCOMPARE(caption, QStringLiteral("Confirmare"));
    QCOMPARE(text, QStringLiteral("Doriti sa stergeti?"));
}

void TstWidgetInteraction::messageWhileAnotherIsOpen() {
    int inner = -1;
    QWidget* outerDialog = nullptr;
    onNextModal([&](QWidget* outer) {
        outerDialog = outer;
        onNextModal([&](QWidget* d) {
            if (d == outerDialog)
                return;  // the inner question never came up; the outer answer will show it
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BE1")), Qt::LeftButton);
        });
        inner = Mesaj(QStringLiteral("A doua"), QStringLiteral("Continuati?"), 3, 3);
        QTest::mouseClick(outer->findChild<QPushButton*>(QStringLiteral("BE4")), Qt::LeftButton);
    });
    QCOMPARE(Mesaj(QStringLiteral("Prima"), QStringLiteral("Mesaj"), 4, 2), 1);
    QCOMPARE(inner, 6);
}

void TstWidgetInteraction::progressThroughTheDoor() {
    QWidget main;
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    {
        ProgressScope progress(QStringLiteral("Arhivare..."), 4);
        ProgressWindow& contor = m_interaction.contor();
        QVERIFY(contor.isVisible());
        QCOMPARE(contor.Descr()->text(), QStringLiteral("Arhivare..."));
        QCOMPARE(contor.Bar()->maximum(), 4);
        QVERIFY(!main.isEnabled());
        for (int i = 0; i < 6; ++i)
            progress.step();
        QCOMPARE(contor.Bar()->value(), 4);
        progress.setPosition(99);
        QCOMPARE(contor.Bar()->value(), 4);
        progress.setPosition(1);
        QCOMPARE(contor.Bar()->value(), 1);
    }
    QVERIFY(!m_interaction.contor().isVisible());
    QVERIFY(main.isEnabled());

    // No maximum given: the bar counts to 100.
    interaction().progressShow(QStringLiteral("Alt pas"), 0);
    QCOMPARE(m_interaction.contor().Bar()->maximum(), 100);
    interaction().progressHide();
}

void TstWidgetInteraction::inputBox() {
    QString title, label, initial;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    onNextModal([&](QWidget* d) {
        title = d->windowTitle();
        label = d->findChild<QLabel*>()->text();
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("InputEdit"));
        initial = edit->text();
        echo = edit->echoMode();
        QTest::keyClicks(edit, QStringLiteral("Alt nume"));  // replaces the selected initial
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("InputOk")), Qt::LeftButton);
    });
    const auto answer =
        interaction().inputText(QStringLiteral("Nume"), QStringLiteral("Numele:"), QStringLiteral("Vechi"), false);
    QCOMPARE(answer, std::optional<QString>(QStringLiteral("Alt nume")));
    QCOMPARE(title, QStringLiteral("Nume"));
    QCOMPARE(label, QStringLiteral("Numele:"));
    QCOMPARE(initial, QStringLiteral("Vechi"));
    QCOMPARE(echo, QLineEdit::Normal);

    onNextModal([&](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("InputEdit"));
        echo = edit->echoMode();
        QTest::keyClicks(edit, QStringLiteral("secret"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("InputRenunt")), Qt::LeftButton);
    });
    QCOMPARE(interaction().inputText(QStringLiteral("Parola"), QStringLiteral("Parola:"), QString(), true),
             std::nullopt);
    QCOMPARE(echo, QLineEdit::Password);
}

void TstWidgetInteraction::administratorPassword() {
    onNextModal([](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("Parola"));
        QTest::keyClicks(edit, QStringLiteral("Secret1"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QCOMPARE(interaction().askAdministratorPassword(), std::optional<QString>(QStringLiteral("Secret1")));
    onNextModal([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    QCOMPARE(interaction().askAdministratorPassword(), std::nullopt);
}

QTEST_MAIN(TstWidgetInteraction)
#include "tst_widget_interaction.moc"
