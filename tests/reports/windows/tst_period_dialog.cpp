#include "reports/windows/period_dialog.h"

#include "platform/widgets/problemballoon.h"
#include "startup/windows/modal.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace tolvan;
using tolvan::test::onNextModal;

class TstPeriodDialog : public QObject {
    Q_OBJECT
private slots:
    void init() { PeriodDialog::setRemembered({QDate(2020, 1, 1), QDate(2020, 1, 1)}); }
    void textsFromTheCaller();
    void firstPresetIsSixMonthsToToday();
    void answers_data();
    void answers();
    void enterWalksTheFields();
};

void TstPeriodDialog::textsFromTheCaller() {
    QString title;
    QStringList labels;
    onNextModal([&](QWidget* d) {
        title = d->windowTitle();
        for (QLabel* l : d->findChildren<QLabel*>())
            labels << l->text();
        for (QPushButton* b : d->findChildren<QPushButton*>())
            labels << b->text();
        QTest::keyClick(d, Qt::Key_Escape);
    });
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
        QCOMPARE(next.from, QDate(2020, 1, 1));
    }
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

QTEST_MAIN(TstPeriodDialog)
#include "tst_period_dialog.moc"
