#pragma once
// The selection of "Borderou Plati pe produse": the year the payments belong to (the years
// of Plati2, newest first) and the lessee.

#include "payments/windows/selection_form.h"
#include "platform/dbase/database.h"

class QComboBox;

namespace tolvan {

class PaymentYearDialog : public SelectionForm {
    Q_OBJECT
public:
    explicit PaymentYearDialog(QWidget* parent = nullptr);

    // Refills the lists, shows the dialog and answers whether the user chose.
    bool Run(dbase::Database& db);
    int year() const;
    QString lessee() const;  // the list's text, "* indiferent *" included

    QComboBox* yearList() const { return m_an; }
    QComboBox* lesseeList() const { return m_arendas; }

    // Accepts when a year is chosen; otherwise the balloon "Nu ati ales Anul aferent!".
    void acceptChoice() override;

private:
    QComboBox* m_an = nullptr;
    QComboBox* m_arendas = nullptr;
};

}  // namespace tolvan
