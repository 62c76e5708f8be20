#include "platform/widgets/datefield.h"

#include "platform/text/dates.h"
#include "platform/widgets/problemballoon.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QStyle>

namespace tolvan {
namespace {

const QString kFormat = QStringLiteral("dd.MM.yyyy");
const QString kWrongDate = QStringLiteral("Data incorecta!");

}  // namespace

DateField::DateField(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(10);
    // Paste and the context menu keep to digits and dots; the keys go through typeCharacter.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9.]{0,10}")), this));
    QAction* open = addAction(style()->standardIcon(QStyle::SP_ArrowDown),
                              QLineEdit::TrailingPosition);
    open->setObjectName(QStringLiteral("Calendar"));
    connect(open, &QAction::triggered, this, &DateField::showCalendar);
    // The whole date beside the calendar button.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 40);
}

QDate DateField::date() const {
    return text::readDate(text()).value_or(QDate());
}

void DateField::setDate(const QDate& date) {
    setText(date.isValid() ? date.toString(kFormat) : QString());
    m_fresh = true;
}

QCalendarWidget* DateField::calendar() const {
    return m_calendar;
}

void DateField::showCalendar() {
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("Calendar"));
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setLocale(QLocale(QLocale::Romanian, QLocale::Romania));
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate d) {
            setDate(d);
            m_calendar->close();
            setFocus(Qt::PopupFocusReason);
        });
        connect(m_calendar, &QCalendarWidget::clicked, m_calendar,
                &QCalendarWidget::activated);
    }
    const QDate current = date();
    m_calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    m_calendar->adjustSize();
    m_calendar->move(mapToGlobal(rect().bottomLeft()));
    m_calendar->show();
    m_calendar->setFocus();
}

bool DateField::CheckDates(QWidget* form) {
    if (!form)
        return true;
    for (DateField* field : form->findChildren<DateField*>()) {
        if (!field->isEnabled() || !field->isVisibleTo(form) || field->date().isValid())
            continue;
        field->setFocus();
        field->refuse();
        return false;
    }
    return true;
}

void DateField::refuse() {
    selectAll();
    m_fresh = true;  // a new try replaces the wrong text
    ShowProblemBalloon(kWrongDate, this);
}

bool DateField::settle() {
    const auto d = text::readDate(text());
    if (!d)
        return false;
    if (text() != d->toString(kFormat))
        setText(d->toString(kFormat));
    return true;
}

void DateField::typeCharacter(QChar c) {
    QString current = text();
    int cursor = cursorPosition();
    int start = selectionStart();
    int length = int(selectedText().size());
    if (m_fresh) {
        m_fresh = false;
        // A new date replaces the whole one, unless the user chose a part of it to retype.
        if (length == 0 || length == current.size()) {
            current.clear();
            cursor = 0;
            start = -1;
            length = 0;
        }
    }
    const auto next = text::typeIntoDate(current, cursor, start, length, c);
    if (!next) {
        QApplication::beep();
        return;
    }
    setText(next->text);
    setCursorPosition(next->cursor);
}

void DateField::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!settle()) {
            refuse();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);  // not taken: the form moves to the next field
        return;
    }
    if (key == Qt::Key_F4 || (key == Qt::Key_Down && (mods & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        typeCharacter(typed[0]);
        event->accept();
        return;
    }
    // Moving the cursor or deleting: the typing goes on in place.
    if (!typed.isEmpty() || (key != Qt::Key_Shift && key != Qt::Key_Control &&
                             key != Qt::Key_Alt && key != Qt::Key_Meta))
        m_fresh = false;
    QLineEdit::keyPressEvent(event);
}

void DateField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;  // back to a field being typed: the typing goes on
    m_fresh = true;
    m_focusClick = reason == Qt::MouseFocusReason;
}

void DateField::focusOutEvent(QFocusEvent* event) {
    // A readable date is shown in full; a wrong one stays as typed for the form to refuse.
    if (event->reason() != Qt::PopupFocusReason)
        settle();
    QLineEdit::focusOutEvent(event);
}

void DateField::mousePressEvent(QMouseEvent* event) {
    // A click in a field already being edited places the cursor for a correction.
    if (!m_focusClick)
        m_fresh = false;
    m_focusClick = false;
    QLineEdit::mousePressEvent(event);
}

bool DateField::focusNextPrevChild(bool next) {
    if (!settle()) {
        refuse();
        return true;
    }
    return QLineEdit::focusNextPrevChild(next);
}

}  // namespace tolvan
