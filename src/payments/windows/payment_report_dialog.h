#pragma once
// The selection of "Borderou Plati Arenda" and "Centralizator Plati efectuate": lessor and
// lessee of the leases, the year (this one and the five before it) and the contract number
// range. The numbers keep the last accepted values for the rest of the run.
//
//   PaymentReportDialog d(owner);
//   if (d.Run(db, "Borderou Plati Arenda")) LeaseScheduleReport(db, d.selection(), k);

#include "payments/core/report_schedule.h"
#include "payments/windows/selection_form.h"
#include "platform/dbase/database.h"

#include <QDate>

class QComboBox;

namespace tolvan {

class NumericField;

class PaymentReportDialog : public SelectionForm {
    Q_OBJECT
public:
    explicit PaymentReportDialog(QWidget* parent = nullptr);

    // Refills the lists from the register, shows the dialog captioned `caption` and answers
    // whether the user chose ("&Am ales"). A list that cannot be read is shown with Mesaj.
    bool Run(dbase::Database& db, const QString& caption, const QDate& today = QDate::currentDate());
    PaymentSelection selection() const;

    QComboBox* lessorList() const { return m_arendator; }
    QComboBox* lesseeList() const { return m_arendas; }
    QComboBox* yearList() const { return m_an; }
    NumericField* fromField() const { return m_nrDe; }
    NumericField* toField() const { return m_nrPana; }

    // Rewrites both numbers as the shortest text of their value; a reversed range is
    // refused with "Numerele de contract sunt incorecte!" and the dialog stays.
    void acceptChoice() override;

private:
    QComboBox* m_arendator = nullptr;
    QComboBox* m_arendas = nullptr;
    QComboBox* m_an = nullptr;
    NumericField* m_nrDe = nullptr;
    NumericField* m_nrPana = nullptr;
};

}  // namespace tolvan
