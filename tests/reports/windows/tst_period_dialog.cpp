/*
 * Drives PeriodDialog through its static ask and through Run on an instance. Each test first
 * registers an onNextModal callback, which fills or clicks the dialog while it is shown modally,
 * then makes the blocking call and checks the result. The remembered period is static state shared
 * by all tests. init resets it to 1 Jan 2020 before each one, and ask, Data0 and Data1 read it or
 * update it. Refused input keeps the dialog open and leaves a ProblemBalloon message naming the
 * control it points at.
 */
#include "reports/windows/period_dialog.h"

#include "platform/widgets/datefield.h"
#include "platform/widgets/problemballoon.h"
#include "startup/windows/modal.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace tolvan;
using tolvan::test::onNextModal;

class TstPeriodDialog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function, so a period accepted in one test never leaks
    // into the next.
    void init() { PeriodDialog::setRemembered({QDate(2020, 1, 1), QDate(2020, 1, 1)}); }
    void textsFromTheCaller();
    void firstPresetIsSixMonthsToToday();
    void answers_data();
    void answers();
    void enterWalksTheFields();
    void typedPeriods_data();
    void typedPeriods();
    void enterStaysOnAWrongDate();
};

void TstPeriodDialog::textsFromTheCaller() {
    QString title;
    QStringList labels;
    onNextModal([&](QWidget* d) {
        title = d->windowTitle();
        // Labels are collected first and then buttons, in findChildren order, and the comparison
        // below expects exactly that order.
        for (QLabel* l : d->findChildren<QLabel*>())
            labels << l->text();
        for (QPushButton* b : d->findChildren<QPushButton*>())
            labels << b->text();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // Escape closes the dialog and ask gives an empty optional.
    QVERIFY(!PeriodDialog::ask(nullptr, "Raport Curtea de Conturi",
                               "Contracte care se incheie in perioada"));
    QCOMPARE(title, QStringLiteral("Raport Curtea de Conturi"));
    QCOMPARE(labels, (QStringList{"Contracte care se incheie in perioada", "de la", "pana la",
                                  "&Am ales", "&Renunt"}));
}

void TstPeriodDialog::firstPresetIsSixMonthsToToday() {
    // Nothing accepted yet in this run.
    PeriodDialog::setRemembered({});
    PeriodDialog d;
    const QDate today = QDate::currentDate();
    // QDate::addMonths clamps the day, so today 2025-08-31 gives 2025-02-28.
    QCOMPARE(d.Data0(), today.addMonths(-6));
    QCOMPARE(d.Data1(), today);
}

void TstPeriodDialog::answers_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("balloon");
    QTest::newRow("ordered") << QDate(2015, 1, 1) << QDate(2015, 12, 31) << true << QString();
    QTest::newRow("one day") << QDate(2015, 6, 1) << QDate(2015, 6, 1) << true << QString();
    // A reversed period is refused, the dialog stays open and the balloon points at the "to"
    // field.
    QTest::newRow("reversed") << QDate(2015, 12, 31) << QDate(2015, 1, 1) << false
                              << QStringLiteral("Perioada incorecta!");
}

void TstPeriodDialog::answers() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, accepted);
    QFETCH(QString, balloon);
    bool stayedOpen = false;
    QString shown;
    onNextModal([&](QWidget* w) {
        auto* d = static_cast<PeriodDialog*>(w);
        d->fromField()->setDate(from);
        d->toField()->setDate(to);
        d->acceptButton()->click();
        // Still visible after the click means the accept was refused. Cancel then closes the
        // dialog so ask can return.
        stayedOpen = d->isVisible();
        if (stayedOpen) {
            shown = ProblemBalloon::current() ? ProblemBalloon::current()->message() : QString();
            QCOMPARE(ProblemBalloon::lastControl(), static_cast<QWidget*>(d->toField()));
            d->cancelButton()->click();
        }
    });
    const auto p = PeriodDialog::ask(nullptr, "Lista platilor", "Plati efectuate in perioada");
    QCOMPARE(p.has_value(), accepted);
    QCOMPARE(stayedOpen, !accepted);
    QCOMPARE(shown, balloon);
    // Only an accepted period is remembered for the next prompt.
    const Period next = PeriodDialog::remembered();
    if (accepted) {
        QCOMPARE(p->from, from);
        QCOMPARE(p->to, to);
        QCOMPARE(next.from, from);
        QCOMPARE(next.to, to);
    } else {
        // A refused period leaves init's 2020-01-01 in place.
        QCOMPARE(next.from, QDate(2020, 1, 1));
    }
    // A new dialog starts from the remembered "from" date.
    PeriodDialog again;
    QCOMPARE(again.Data0(), next.from);
}

void TstPeriodDialog::enterWalksTheFields() {
    QWidget* afterEnter = nullptr;
    bool visibleAfterEnter = false;
    onNextModal([&](QWidget* w) {
        auto* d = static_cast<PeriodDialog*>(w);
        d->fromField()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        afterEnter = QApplication::focusWidget();
        visibleAfterEnter = d->isVisible();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    PeriodDialog d;
    QVERIFY(!d.Run("Raport", "Perioada"));
    QVERIFY(visibleAfterEnter);
    QVERIFY(afterEnter && (afterEnter == d.toField() || d.toField()->isAncestorOf(afterEnter)));
}

void TstPeriodDialog::typedPeriods_data() {
    QTest::addColumn<QString>("fromKeys");
    QTest::addColumn<QString>("toKeys");
    QTest::addColumn<QDate>("from");   // invalid: refused
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("balloon");
    // Holds the objectName of the control the balloon pointed at. The rows show Data0 for a bad
    // "from" and Data1 for a bad or reversed "to".
    QTest::addColumn<QString>("balloonAt");

    QTest::newRow("with the dots") << "01.01.2025" << "31.12.2025" << QDate(2025, 1, 1)
                                   << QDate(2025, 12, 31) << QString() << QString();
    QTest::newRow("digits alone") << "01012025" << "31122025" << QDate(2025, 1, 1)
                                  << QDate(2025, 12, 31) << QString() << QString();
    // Mixes the two ways of typing: single-digit day and month with dots, then eight bare digits.
    QTest::newRow("dots and digits") << "1.7.2025" << "15082025" << QDate(2025, 7, 1)
                                     << QDate(2025, 8, 15) << QString() << QString();
    // 2024 is a leap year, so 29 February is a valid one-day period.
    QTest::newRow("one day") << "29.02.2024" << "29.02.2024" << QDate(2024, 2, 29)
                             << QDate(2024, 2, 29) << QString() << QString();
    QTest::newRow("reversed") << "01.01.2025" << "31.12.2024" << QDate() << QDate()
                              << "Perioada incorecta!" << "Data1";
    QTest::newRow("reversed, digits") << "01012025" << "31122024" << QDate() << QDate()
                                      << "Perioada incorecta!" << "Data1";
    QTest::newRow("no 31 February") << "31.02.2025" << "31.12.2025" << QDate() << QDate()
                                    << "Data incorecta!" << "Data0";
    QTest::newRow("no 31 June") << "01.06.2025" << "31062025" << QDate() << QDate()
                                << "Data incorecta!" << "Data1";
    // A three-digit year is refused rather than completed.
    QTest::newRow("year cut short") << "01.01.202" << "31.12.2025" << QDate() << QDate()
                                    << "Data incorecta!" << "Data0";
}

// Typed into the real fields, each entered as a clerk would (the remembered date is there
// and nothing is selected), then "&Am ales".
void TstPeriodDialog::typedPeriods() {
    QFETCH(QString, fromKeys);
    QFETCH(QString, toKeys);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, balloon);
    QFETCH(QString, balloonAt);
    // These dates prefill both fields, so the typed keys must replace them.
    PeriodDialog::setRemembered({QDate(2026, 6, 17), QDate(2026, 12, 17)});
    QString shown;
    QString shownAt;
    onNextModal([&](QWidget* w) {
        auto* d = static_cast<PeriodDialog*>(w);
        for (const auto& [field, keys] : {std::pair{d->fromField(), fromKeys},
                                          std::pair{d->toField(), toKeys}}) {
            // Focus by mouse, no selection and the cursor in mid-date: the result depends on how
            // the field handles typing over a date already there, not on replacing a selection.
            field->setFocus(Qt::MouseFocusReason);
            field->deselect();
            field->setCursorPosition(3);
            QTest::keyClicks(field, keys);
        }
        d->acceptButton()->click();
        if (d->isVisible()) {
            shown = ProblemBalloon::lastMessage();
            shownAt = ProblemBalloon::lastControl() ? ProblemBalloon::lastControl()->objectName()
                                                    : QString();
            d->cancelButton()->click();
        }
    });
    const auto p = PeriodDialog::ask(nullptr, "Raport Curtea de Conturi",
                                     "Contracte care se incheie in perioada");
    QCOMPARE(shown, balloon);
    QCOMPARE(shownAt, balloonAt);
    // A result comes back exactly when the row expects a valid "from" date.
    QCOMPARE(p.has_value(), from.isValid());
    if (p) {
        QCOMPARE(p->from, from);
        QCOMPARE(p->to, to);
    }
}

void TstPeriodDialog::enterStaysOnAWrongDate() {
    QWidget* afterEnter = nullptr;
    QDate chosenFrom;
    onNextModal([&](QWidget* w) {
        auto* d = static_cast<PeriodDialog*>(w);
        // Typing goes to the focused widget, which is the "from" field when the dialog opens. 31
        // April does not exist.
        QTest::keyClicks(QApplication::focusWidget(), "31.04.2025");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Return on a wrong date keeps focus on the "from" field.
        afterEnter = QApplication::focusWidget();
        // Retyped whole, then Enter walks to "pana la" and on to "&Am ales".
        QTest::keyClicks(QApplication::focusWidget(), "30042025");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), "31.05.2025");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // After the two good dates, Return has walked focus to the accept button, and the next
        // Return accepts, so Run returns true.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d->acceptButton()));
        // Read before the final Return closes the dialog.
        chosenFrom = d->Data0();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    PeriodDialog d;
    QVERIFY(d.Run("Raport", "Perioada"));
    QCOMPARE(afterEnter, static_cast<QWidget*>(d.fromField()));
    QCOMPARE(ProblemBalloon::lastMessage(), QStringLiteral("Data incorecta!"));
    // "30042025", typed as bare digits, is 30 April 2025.
    QCOMPARE(chosenFrom, QDate(2025, 4, 30));
    QCOMPARE(d.Data1(), QDate(2025, 5, 31));
}

QTEST_MAIN(TstPeriodDialog)
#include "tst_period_dialog.moc"
