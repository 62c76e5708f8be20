#pragma once
// The entry field of every date: "dd.mm.yyyy" typed in full, with the dots or the digits
// alone, is exactly that date (the reader is text::readDate). The first character typed
// after entering the field starts a new date, wherever the cursor stands, unless a part of
// the date was selected or the cursor was moved first. A text that is not a possible date
// is refused at the field: Enter and Tab stay with the balloon "Data incorecta!", and
// date() is invalid until it is mended, so a form's accept refuses it too (CheckDates).
// Alt+Down, F4 or the button at its right open a calendar.
//
//   auto* d = new DateField(this);
//   d->setDate(QDate::currentDate());
//   ...
//   if (!DateField::CheckDates(this)) return;   // in the form's accept
//   use(d->date());

#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;

namespace tolvan {

class DateField : public QLineEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    // The date the text holds; invalid while the text is not a whole, possible date.
    QDate date() const;
    // Shows `date` as "dd.MM.yyyy" (empty for an invalid one); the next character typed
    // starts a new date.
    void setDate(const QDate& date);

    // The calendar under the field, on the field's date (today when it holds none); a day
    // chosen there becomes the field's date. The calendar while it is open, else nullptr.
    void showCalendar();
    QCalendarWidget* calendar() const;

    // Every enabled, shown date field of `form` holds a date: true. Otherwise the first one
    // that does not gets the focus and the balloon "Data incorecta!"; false.
    static bool CheckDates(QWidget* form);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // On leaving the field: a readable text is shown in the program's form; otherwise the
    // balloon, and false.
    bool settle();
    void refuse();
    void typeCharacter(QChar c);

    bool m_fresh = true;        // the next character typed starts a new date
    bool m_focusClick = false;  // the mouse press that gave the focus is on its way
    QPointer<QCalendarWidget> m_calendar;
};

}  // namespace tolvan
