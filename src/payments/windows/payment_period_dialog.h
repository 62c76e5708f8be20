#pragma once
// The selection of "Declaratia 112": lessee, lessor, the contract type (only when the
// caller asks), the year the payments belong to and the period of the payment dates. The
// dates are today's at the first opening and keep the last choice for the rest of the run.

#include "payments/core/d112.h"
#include "payments/windows/selection_form.h"
#include "platform/dbase/database.h"

#include <QDate>

class QComboBox;

namespace tolvan {

class DateField;

class PaymentPeriodDialog : public SelectionForm {
    Q_OBJECT
public:
    explicit PaymentPeriodDialog(QWidget* parent = nullptr);

    // Caption "Rapoarte", `headerText` in the header; refills the lists and shows the dialog.
    bool Run(dbase::Database& db, const QString& headerText, bool showContractType);
    Declaration112Selection selection() const;
    QString contractType() const;

    QComboBox* lesseeList() const { return m_arendas; }
    QComboBox* lessorList() const { return m_arendator; }
    QComboBox* typeList() const { return m_tip; }
    QComboBox* yearList() const { return m_an; }
    // "O luna": "* indiferent *", then the months of this year and the last, newest first;
    // choosing one sets the period to that month.
    QComboBox* monthList() const { return m_luna; }
    DateField* fromField() const { return m_data0; }
    DateField* toField() const { return m_data1; }

    // Accepts when the year list shows a text and the period does not end before it starts;
    // otherwise "Nu ati ales un An Aferent!" at the year list or "Perioada incorecta!" at
    // "pana la".
    void acceptChoice() override;

private:
    QComboBox* m_arendas = nullptr;
    QComboBox* m_arendator = nullptr;
    QComboBox* m_tip = nullptr;
    QComboBox* m_an = nullptr;
    QComboBox* m_luna = nullptr;
    DateField* m_data0 = nullptr;
    DateField* m_data1 = nullptr;
    QWidget* m_tipLabel = nullptr;
};

}  // namespace tolvan
