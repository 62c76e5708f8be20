#pragma once
// The payment editor "Plati": one payment to the lessor, in cash (payment order), by bank
// transfer or in produce (delivery note). It proposes the document number from its counter,
// the unit and price of a product paid before, and the value of produce as quantity x
// price. "&Memoreaza" runs the core's checks (balloons at the wrong field) and accepts; the
// caller writes the row and then lets RememberPayment move the counter.
//
//   editor.setContract(contract);
//   editor.ResetPaymentEditor(remainderText);        // a new payment
//   if (editor.AskPayment("Adaugare Plata", true)) AddPayment(db, editor.result().row, ...);

#include "payments/core/payment_form.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tolvan {

class DateField;
class NumericField;

class PaymentEditor : public QDialog {
    Q_OBJECT
public:
    explicit PaymentEditor(QWidget* parent = nullptr);

    void setContract(const Contract& c) { m_contract = c; }

    // The new-payment state: this year, today, a payment order with its proposed number,
    // the product and unit lists from Plati2, quantity and price "0", the amount proposed
    // as `remainder` (the payments window's "Rest de plata (lei)" text).
    void ResetPaymentEditor(const QString& remainder);
    // A stored payment loaded into the fields, after ResetPaymentEditor.
    void loadPayment(const Payment& p);
    // Opens the editor with `title` in its header; for a new payment (`isNew`) it is reset
    // first with `remainder`. True when the user accepted with "&Memoreaza".
    bool AskPayment(const QString& title, bool isNew, const QString& remainder = {});
    const PaymentValidation& result() const { return m_result; }
    bool isNewPayment() const { return m_isNew; }

    // The fields as they stand, and the handlers of their changes.
    PaymentForm form() const;
    void documentChanged(int index);
    void productChanged(const QString& text);
    void produceValueChanged();
    void savePayment();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void loadForm(const PaymentForm& f);
    void showProducePanel();

    Contract m_contract;
    PaymentValidation m_result;
    bool m_accepted = false;
    bool m_isNew = true;
    bool m_loading = false;  // no reactions while the editor fills its own fields

    QLabel* m_header = nullptr;
    QComboBox* m_year = nullptr;
    DateField* m_date = nullptr;
    QComboBox* m_document = nullptr;
    QLineEdit* m_number = nullptr;
    QString m_proposedNumber;  // taken from its counter on saving, if left as proposed
    QWidget* m_producePanel = nullptr;
    QComboBox* m_product = nullptr;
    QComboBox* m_unit = nullptr;
    NumericField* m_price = nullptr;
    NumericField* m_quantity = nullptr;
    NumericField* m_amount = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace tolvan
