// The date field typed into through the keyboard, offscreen: what is shown, the date read,
// and the refusal of a date the calendar does not have.

#include "platform/widgets/datefield.h"
#include "platform/widgets/problemballoon.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace tolvan;

namespace {

// Enter moves to the next field, as in every form of the program.
class Form : public QWidget {
protected:
    // Return and Enter arrive here only when the focused child passes them on. Moving focus to the
    // next child is what the typed test reads as an accepted date: focus lands on m_next. A
    // refused date is seen as focus staying in the field.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            focusNextChild();
        else
            QWidget::keyPressEvent(event);
    }
};

}  // namespace

// Qt Test calls init before each test function and each data row, and cleanup after it, so every
// case starts with a new form, field and neighbour.
class TstDateField : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typed_data();
    void typed();
    void tabStaysOnAWrongDate();
    void checkDatesFindsTheFirstWrongField();
    void calendarChoosesTheDate();

private:
    // Owns m_field and m_next as children, so deleting it in cleanup frees all three.
    QWidget* m_form = nullptr;
    DateField* m_field = nullptr;
    QLineEdit* m_next = nullptr;
};

// The field is added before the line edit, so focusNextChild from the field goes to m_next. The
// wait for an active window is there because key clicks and hasFocus checks need one.
void TstDateField::init() {
    m_form = new Form;
    auto* layout = new QVBoxLayout(m_form);
    m_field = new DateField(m_form);
    m_next = new QLineEdit(m_form);
    layout->addWidget(m_field);
    layout->addWidget(m_next);
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
}

void TstDateField::cleanup() {
    delete m_form;
    m_form = nullptr;
}

// The field starts as "17.11.2025", ten characters, so cursor 10 is the end, 1 is inside the day
// and 8 inside the year. Selection 3 with length 2 covers the month "11".
void TstDateField::typed_data() {
    QTest::addColumn<int>("cursor");        // where the cursor stands before typing
    QTest::addColumn<int>("selectFrom");    // -1: nothing selected
    QTest::addColumn<int>("selectLength");
    QTest::addColumn<bool>("homeFirst");    // the Home key pressed before typing
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");     // after Enter
    QTest::addColumn<QDate>("date");        // invalid: refused
    QTest::addColumn<bool>("stays");        // Enter kept the focus in the field (refused)

    // The field shows 17.11.2025 and has just been entered.
    QTest::newRow("with the dots") << 10 << -1 << 0 << false << "01.11.2025" << "01.11.2025"
                                   << QDate(2025, 11, 1) << false;
    // Typed from the end with nothing selected, the shown text is only the new date. The first
    // keys after entering the field start the date afresh, and the dots are put in by the field.
    QTest::newRow("digits alone") << 10 << -1 << 0 << false << "01112025" << "01.11.2025"
                                  << QDate(2025, 11, 1) << false;
    QTest::newRow("cursor on the day, nothing selected")
        << 1 << -1 << 0 << false << "01112025" << "01.11.2025" << QDate(2025, 11, 1) << false;
    QTest::newRow("cursor on the year, nothing selected")
        << 8 << -1 << 0 << false << "01.01.2025" << "01.01.2025" << QDate(2025, 1, 1) << false;
    QTest::newRow("all selected") << 10 << 0 << 10 << false << "31.12.2024" << "31.12.2024"
                                  << QDate(2024, 12, 31) << false;
    QTest::newRow("short day and month") << 10 << -1 << 0 << false << "1.2.2025"
                                         << "01.02.2025" << QDate(2025, 2, 1) << false;
    QTest::newRow("keypad comma") << 10 << -1 << 0 << false << "05,06,2025" << "05.06.2025"
                                  << QDate(2025, 6, 5) << false;
    // The x and the a are dropped, leaving 01112025, which reads as 01.11.2025.
    QTest::newRow("letters refused") << 10 << -1 << 0 << false << "0x1.11.a2025"
                                     << "01.11.2025" << QDate(2025, 11, 1) << false;
    // Typing "03" over the selected "11" keeps day and year: 17.03.2025.
    QTest::newRow("month selected and retyped")
        << 5 << 3 << 2 << false << "03" << "17.03.2025" << QDate(2025, 3, 17) << false;
    // After Home, one "2" overwrites the day's first digit, so 17 becomes 27 and nothing else
    // moves.
    QTest::newRow("Home, then over the day")
        << 10 << -1 << 0 << true << "2" << "27.11.2025" << QDate(2025, 11, 27) << false;
    // A refused date stays shown as typed; only the date is invalid and focus stays.
    QTest::newRow("31 February refused") << 10 << -1 << 0 << false << "31.02.2025"
                                         << "31.02.2025" << QDate() << true;
    QTest::newRow("31 April refused") << 10 << -1 << 0 << false << "31042025" << "31.04.2025"
                                      << QDate() << true;
    QTest::newRow("29 February of a common year refused")
        << 10 << -1 << 0 << false << "29.02.2025" << "29.02.2025" << QDate() << true;
    QTest::newRow("short year refused") << 10 << -1 << 0 << false << "01.01.25" << "01.01.25"
                                        << QDate() << true;
}

void TstDateField::typed() {
    QFETCH(int, cursor);
    QFETCH(int, selectFrom);
    QFETCH(int, selectLength);
    QFETCH(bool, homeFirst);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QDate, date);
    QFETCH(bool, stays);

    // Reset for each row, because setDate on a fresh form is the starting text the rows' cursor
    // positions count on.
    m_field->setDate(QDate(2025, 11, 17));
    // Focus goes away and comes back by a mouse reason, so the field is entered anew as if
    // clicked. deselect then clears whatever that entry selected before the row's own cursor and
    // selection are set.
    m_next->setFocus(Qt::OtherFocusReason);
    m_field->setFocus(Qt::MouseFocusReason);
    QVERIFY(m_field->hasFocus());
    m_field->deselect();
    m_field->setCursorPosition(cursor);
    if (selectFrom >= 0)
        m_field->setSelection(selectFrom, selectLength);
    if (homeFirst)
        QTest::keyClick(m_field, Qt::Key_Home);
    QTest::keyClicks(m_field, keys);
    // The date is read before Enter, so the field must already hold it while typing.
    QCOMPARE(m_field->date(), date);

    QTest::keyClick(m_field, Qt::Key_Return);
    QCOMPARE(m_field->text(), shown);
    QCOMPARE(m_field->hasFocus(), stays);
    QCOMPARE(m_next->hasFocus(), !stays);
    // A refusal records the balloon's message and the control it points at even in this offscreen
    // run.
    if (stays) {
        QCOMPARE(ProblemBalloon::lastMessage(), QStringLiteral("Data incorecta!"));
        QCOMPARE(ProblemBalloon::lastControl(), static_cast<QWidget*>(m_field));
        // The next try replaces the wrong text whole.
        QTest::keyClicks(m_field, "28022025");
        QCOMPARE(m_field->date(), QDate(2025, 2, 28));
    }
}

// Tab is held back on a wrong date just as Enter is. "1.3.2025" typed straight after works only
// because the refused text is replaced whole. The accepted short form is shown padded as
// 01.03.2025.
void TstDateField::tabStaysOnAWrongDate() {
    m_field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(m_field, "30.02.2025");
    QTest::keyClick(m_field, Qt::Key_Tab);
    QVERIFY(m_field->hasFocus());
    QCOMPARE(ProblemBalloon::lastMessage(), QStringLiteral("Data incorecta!"));
    QTest::keyClicks(m_field, "1.3.2025");
    QTest::keyClick(m_field, Qt::Key_Tab);
    QVERIFY(m_next->hasFocus());
    QCOMPARE(m_field->text(), QStringLiteral("01.03.2025"));
}

void TstDateField::checkDatesFindsTheFirstWrongField() {
    // A second field is added so CheckDates has two to walk. The first holds a good date and the
    // second holds 31 June, which June lacks.
    auto* second = new DateField(m_form);
    m_form->layout()->addWidget(second);
    second->show();
    m_field->setDate(QDate(2025, 1, 1));
    second->setText(QStringLiteral("31.06.2025"));
    m_next->setFocus();
    // With a wrong field it returns false, moves focus to that field and points the balloon at it,
    // even though focus was on m_next.
    QVERIFY(!DateField::CheckDates(m_form));
    QVERIFY(second->hasFocus());
    QCOMPARE(ProblemBalloon::lastControl(), static_cast<QWidget*>(second));
    // A disabled field is not asked (a range switched off in a filter).
    second->setEnabled(false);
    QVERIFY(DateField::CheckDates(m_form));
    second->setEnabled(true);
    second->setDate(QDate(2025, 6, 30));
    QVERIFY(DateField::CheckDates(m_form));
}

// F4 opens the popup calendar set to the field's date. Return on its day view, found as the
// calendar's item-view child, closes it and writes the chosen date back as text and date.
void TstDateField::calendarChoosesTheDate() {
    m_field->setDate(QDate(2025, 3, 10));
    QTest::keyClick(m_field, Qt::Key_F4);
    QCalendarWidget* calendar = m_field->calendar();
    QVERIFY(calendar && calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate(2025, 3, 10));
    calendar->setSelectedDate(QDate(2025, 3, 21));
    auto* days = calendar->findChild<QAbstractItemView*>();
    QVERIFY(days);
    QTest::keyClick(days, Qt::Key_Return);
    QVERIFY(!calendar->isVisible());
    QCOMPARE(m_field->date(), QDate(2025, 3, 21));
    QCOMPARE(m_field->text(), QStringLiteral("21.03.2025"));
}

QTEST_MAIN(TstDateField)
#include "tst_date_field.moc"
