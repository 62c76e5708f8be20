#pragma once
// The amount-due editor "De plata": one year's rent of a contract, its gross amount proposed
// from the contract's area, value and unit, with the income tax, the health contribution
// and the net amount shown live at every keystroke. "&Adauga" runs the core's checks
// (balloons at the wrong field) and accepts; the caller writes the row.
//
//   editor.setContract(contract);
//   if (editor.AskAmountDue("Adauga suma de plata", true))
//       AddAmountDue(db, editor.result().row, editor.result().netText);

#include "payments/core/amount_due.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tolvan {

class DateField;
class NumericField;

class AmountDueEditor : public QDialog {
    Q_OBJECT
public:
    explicit AmountDueEditor(QWidget* parent = nullptr);

    // The contract the amount is for (the register's current contract).
    void setContract(const Contract& c) { m_contract = c; }
    // What makes an amount for a year doubtful (AmountDueDoubts over the window's register);
    // each doubt is asked before "&Adauga" accepts, "Nu" the default.
    using Doubts = std::function<QStringList(qint64 year)>;
    void setDoubts(Doubts doubts) { m_doubts = std::move(doubts); }

    // Opens the editor (a new entry when `isNew`) with `title` in its header; true when the
    // user accepted with "&Adauga".
    bool AskAmountDue(const QString& title, bool isNew);
    // The accepted row, its net amount and the fields as the checks left them.
    const AmountDueValidation& result() const { return m_result; }

    // The fields as they stand, and the handlers of their changes.
    AmountDueForm form() const;
    void unitChanged(int index);
    // Another year: its constants, and its wheat price for a "KG/HA" amount.
    void yearChanged();
    void priceChanged();
    void grossChanged();
    void addAmountDue();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillNew();
    void showUnitPrice();
    void loadYearConstants();

    Contract m_contract;
    Doubts m_doubts;
    TaxConstants m_constants;
    AmountDueValidation m_result;
    bool m_accepted = false;
    bool m_locked = false;  // no gross proposal while the editor fills its own fields

    QLabel* m_header = nullptr;
    QLabel* m_area = nullptr;
    QLabel* m_value = nullptr;
    QComboBox* m_year = nullptr;
    QComboBox* m_unit = nullptr;
    QLabel* m_priceLabel = nullptr;
    NumericField* m_price = nullptr;
    NumericField* m_gross = nullptr;
    QLineEdit* m_repr = nullptr;
    DateField* m_date = nullptr;
    QLabel* m_taxLabel = nullptr;
    QLabel* m_cassLabel = nullptr;
    QLabel* m_base = nullptr;
    QLabel* m_tax = nullptr;
    QLabel* m_cass = nullptr;
    QLabel* m_net = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace tolvan
