/*
 * Checks the two password prompts through their widgets. LoginDialog::askPassword fills its
 * QString argument and returns whether the answer was confirmed. NewPasswordDialog::AskNewPassword
 * returns whether it was confirmed, and its result is read afterwards through password(). Each
 * test arms onNextModal before the blocking call; the callback finds the box and buttons by object
 * name, types and clicks as a user would, and records what it saw in locals that are compared once
 * the call returns. Reusing a dialog for a second asking checks that nothing typed earlier is
 * shown again.
 */
#include "startup/windows/login_dialog.h"
#include "startup/windows/new_password_dialog.h"

#include "modal.h"
#include "platform/widgets/problemballoon.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

using namespace tolvan;
using tolvan::test::onNextModal;

namespace {

// Children are looked up by object name; the result is null when no child has that name.
QLineEdit* box(QWidget* d, const char* name) { return d->findChild<QLineEdit*>(QLatin1String(name)); }
QPushButton* button(QWidget* d, const char* name) {
    return d->findChild<QPushButton*>(QLatin1String(name));
}

}  // namespace

// Each private slot is one Qt Test function, run in declaration order by QTEST_MAIN.
class TstPasswordPrompts : public QObject {
    Q_OBJECT
private slots:
    void form5Texts();
    void form5Answers_data();
    void form5Answers();
    void form5BoxClearedBeforeShowing();
    void editPassUpperCaseAndForty();
    void editPassEmptyShowsBalloonAndStaysOpen();
    void editPassEnterMovesOnEscCloses();
    void editPassRenunt();
};

void TstPasswordPrompts::form5Texts() {
    LoginDialog form;
    QChar passwordChar;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QStringList labels;
    onNextModal([&](QWidget* d) {
        QLineEdit* edit = box(d, "Parola");
        echo = edit->echoMode();
        // The masking character is read through the style's password-character hint for this box.
        passwordChar = QChar(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit));
        for (QLabel* l : d->findChildren<QLabel*>())
            labels << l->text();
        labels << button(d, "Verifica")->text() << button(d, "Inchide")->text();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QString text;
    form.askPassword(text);
    QCOMPARE(form.windowTitle(), QStringLiteral("Autentificare"));
    // Label texts are collected in findChildren order, before the button texts, so this also fixes
    // that order; & marks the shortcut letters.
    QCOMPARE(labels, (QStringList{"Introduceti parola", "&Verifica", "&Inchide"}));
    QCOMPARE(echo, QLineEdit::Password);
    QCOMPARE(passwordChar, QLatin1Char('*'));
}

// Confirmed answers come back unchanged, including case, an empty text and 201 characters; Inchide
// and Esc return false.
void TstPasswordPrompts::form5Answers_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("Verifica keeps the case") << "Parola Mea" << "Verifica" << true;
    QTest::newRow("Enter in the box") << "abc" << "Enter" << true;
    QTest::newRow("empty answer confirmed") << "" << "Enter" << true;
    QTest::newRow("200 characters") << QString(200, QLatin1Char('x')) + "Y" << "Verifica" << true;
    QTest::newRow("Inchide") << "abc" << "Inchide" << false;
    QTest::newRow("Esc") << "abc" << "Esc" << false;
}

void TstPasswordPrompts::form5Answers() {
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(bool, confirmed);
    LoginDialog form;
    onNextModal([&](QWidget* d) {
        QLineEdit* edit = box(d, "Parola");
        QTest::keyClicks(edit, typed);
        if (how == QLatin1String("Verifica"))
            QTest::mouseClick(button(d, "Verifica"), Qt::LeftButton);
        else if (how == QLatin1String("Inchide"))
            QTest::mouseClick(button(d, "Inchide"), Qt::LeftButton);
        else if (how == QLatin1String("Enter"))
            QTest::keyClick(edit, Qt::Key_Return);
        else
            QTest::keyClick(edit, Qt::Key_Escape);
    });
    // Preset so that a confirmed empty answer must overwrite it; on false the text is not checked.
    QString text = QStringLiteral("stale");
    QCOMPARE(form.askPassword(text), confirmed);
    if (confirmed)
        QCOMPARE(text, typed);
}

void TstPasswordPrompts::form5BoxClearedBeforeShowing() {
    LoginDialog form;
    QString text;
    // First asking: something is typed, then Escape closes without confirming.
    onNextModal([](QWidget* d) {
        QTest::keyClicks(box(d, "Parola"), QStringLiteral("secret"));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    form.askPassword(text);
    // Stays at this value if the second dialog never shows, so the comparison fails.
    QString seen = QStringLiteral("not seen");
    onNextModal([&](QWidget* d) {
        seen = box(d, "Parola")->text();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    form.askPassword(text);
    QCOMPARE(seen, QString());
}

void TstPasswordPrompts::editPassUpperCaseAndForty() {
    NewPasswordDialog dialog;
    QStringList texts;
    onNextModal([&](QWidget* d) {
        for (QLabel* l : d->findChildren<QLabel*>())
            texts << l->text();
        texts << button(d, "MemoBut")->text() << button(d, "RenuntBut")->text();
        // 56 characters are typed; the stored password is upper case and 40 characters long,
        // PAROLA plus 34 Z.
        QTest::keyClicks(box(d, "ParolaNoua"), QStringLiteral("parola") + QString(50, QLatin1Char('z')));
        QTest::mouseClick(button(d, "MemoBut"), Qt::LeftButton);
    });
    QVERIFY(dialog.AskNewPassword());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Schimbare parola"));
    QCOMPARE(texts, (QStringList{"Parola noua", "&Memoreaza", "&Renunt"}));
    QCOMPARE(dialog.password(), QStringLiteral("PAROLA") + QString(34, QLatin1Char('Z')));
}

void TstPasswordPrompts::editPassEmptyShowsBalloonAndStaysOpen() {
    NewPasswordDialog dialog;
    bool stayedOpen = false;
    QString balloon;
    bool pointsAtBox = false;
    onNextModal([&](QWidget* d) {
        QLineEdit* edit = box(d, "ParolaNoua");
        // Only blanks count as empty: the balloon appears, points at the box, and the dialog stays
        // open.
        QTest::keyClicks(edit, QStringLiteral("   "));
        QTest::mouseClick(button(d, "MemoBut"), Qt::LeftButton);
        stayedOpen = d->isVisible();
        balloon = ProblemBalloon::current() ? ProblemBalloon::current()->message() : QString();
        pointsAtBox = ProblemBalloon::lastControl() == edit;
        // Typed after whatever the box then holds. The stored result AB CD shows the quotes
        // dropped, the ends trimmed, the inner blanks cut to one and upper case applied.
        QTest::keyClicks(edit, QStringLiteral("  ab   \"cd\" "));
        QTest::mouseClick(button(d, "MemoBut"), Qt::LeftButton);
    });
    QVERIFY(dialog.AskNewPassword());
    QVERIFY(stayedOpen);
    QCOMPARE(balloon, QStringLiteral("Nu ati scris nicio parola!"));
    QVERIFY(pointsAtBox);
    QCOMPARE(dialog.password(), QStringLiteral("AB CD"));
}

void TstPasswordPrompts::editPassEnterMovesOnEscCloses() {
    NewPasswordDialog dialog;
    QString focusAfterEnter;
    bool openAfterEnter = false;
    onNextModal([&](QWidget* d) {
        QLineEdit* edit = box(d, "ParolaNoua");
        // Enter with text in the box moves the focus to MemoBut without closing; Esc there closes
        // the dialog and AskNewPassword returns false.
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("x"));
        QTest::keyClick(edit, Qt::Key_Return);
        openAfterEnter = d->isVisible();
        focusAfterEnter = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(!dialog.AskNewPassword());
    QVERIFY(openAfterEnter);
    QCOMPARE(focusAfterEnter, QStringLiteral("MemoBut"));

    // The box starts empty at every asking.
    QString seen = QStringLiteral("not seen");
    onNextModal([&](QWidget* d) {
        seen = box(d, "ParolaNoua")->text();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    dialog.AskNewPassword();
    QCOMPARE(seen, QString());
}

void TstPasswordPrompts::editPassRenunt() {
    NewPasswordDialog dialog;
    onNextModal([](QWidget* d) {
        QTest::keyClicks(box(d, "ParolaNoua"), QStringLiteral("abc"));
        // Renunt answers false even with text typed.
        QTest::mouseClick(button(d, "RenuntBut"), Qt::LeftButton);
    });
    QVERIFY(!dialog.AskNewPassword());
}

QTEST_MAIN(TstPasswordPrompts)
#include "tst_password_prompts.moc"
