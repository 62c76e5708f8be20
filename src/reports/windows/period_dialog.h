#pragma once
// The period prompt of the reports: a caption and a label given by the caller, the dates
// "de la" and "pana la". The dates are six months ago and today the first time and keep the
// last accepted choice for the rest of the run.
//
//   if (auto p = PeriodDialog::ask(this, "Raport Curtea de Conturi",
//                                  "Contracte care se incheie in perioada"))
//       report(p->from, p->to);

#include <QDate>
#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;

namespace tolvan {

class DateField;

struct Period {
    QDate from;
    QDate to;
};

class PeriodDialog : public QDialog {
    Q_OBJECT
public:
    explicit PeriodDialog(QWidget* parent = nullptr);

    // Shows the prompt modally over `owner` (the active window when null), preset with the
    // period remembered in this run; the period accepted, remembered for the next time, or
    // nothing when the user gave up.
    static std::optional<Period> ask(QWidget* owner, const QString& title, const QString& label);

    // The period the next prompt starts from: six months ago to today until one is accepted
    // (or after an empty period is set).
    static Period remembered();
    static void setRemembered(const Period& period);

    // Sets the caption and label, presets the remembered dates and shows the dialog modally;
    // answers whether a period was accepted (then remembered).
    bool Run(const QString& title, const QString& label);
    QDate Data0() const;
    QDate Data1() const;
    void setPeriod(const Period& period);

    DateField* fromField() const { return m_data0; }
    DateField* toField() const { return m_data1; }
    QPushButton* acceptButton() const { return m_amAles; }
    QPushButton* cancelButton() const { return m_renunt; }

    // "&Am ales": accepts when both fields hold a date and "pana la" is not before "de la";
    // otherwise the balloon ("Data incorecta!" at the field, "Perioada incorecta!" at
    // "pana la"), and the dialog stays.
    void acceptPeriod();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_label = nullptr;
    DateField* m_data0 = nullptr;
    DateField* m_data1 = nullptr;
    QPushButton* m_amAles = nullptr;
    QPushButton* m_renunt = nullptr;
    bool m_accepted = false;
};

}  // namespace tolvan
