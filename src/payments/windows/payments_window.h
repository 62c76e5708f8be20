#pragma once
// The payments window "Evidenta Plati": the amounts due and the payments of one contract in
// a banded read-only grid, the remainder still to pay below it, and the buttons that add an
// amount due or a payment, change a payment, delete a line and print the line's document or
// the contract's payment situation. Statements, checks and documents are the payments
// core's; the window holds the behaviour of its controls.
//
//   paymentsWindow(registerWindow).ShowContractPayments(header, idcon);   // modal

#include "contracts/core/records.h"
#include "payments/core/payment_records.h"
#include "platform/dbase/database.h"

#include <QDialog>

#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QTableView;

namespace tolvan {

class AmountDueEditor;
class BandedHeader;
class PaymentEditor;
class PaymentTableModel;

class PaymentsWindow : public QDialog {
    Q_OBJECT
public:
    explicit PaymentsWindow(QWidget* parent = nullptr);
    ~PaymentsWindow() override;

    // Opens the list of contract `idcon` under `header` and shows the window modally; the
    // list is closed when the window closes.
    void ShowContractPayments(const QString& header, qint64 idcon);
    // The same without showing: reads the contract and its lines. False (with the engine's
    // message shown) when the data folder or the contract cannot be read.
    bool openContract(const QString& header, qint64 idcon);

    // Handlers of the buttons and the menu.
    void addAmountDue();
    void addPayment();
    void changePayment();
    void deletePayment();
    void printDocument();
    void printSituation();
    void RefreshButtons();

    // What the window shows now.
    const PaymentTableModel& payments() const { return *m_model; }
    const Payment* currentPayment() const;
    QString remainderText() const;
    QMenu* addMenu() const { return m_addMenu; }
    AmountDueEditor* amountDueEditor() const { return m_dueEditor; }
    PaymentEditor* paymentEditor() const { return m_payEditor; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    // Reads the lines again, recomputes the remainder and makes `idplata` current (the last
    // line when it is -1 or gone).
    void reopen(qint64 idplata);
    void selectRow(int row);
    void showFailure(const QString& title, const QString& error);

    std::unique_ptr<dbase::Database> m_db;
    qint64 m_idcon = 0;
    Contract m_contract;

    QLabel* m_header = nullptr;
    QTableView* m_grid = nullptr;
    BandedHeader* m_bands = nullptr;
    PaymentTableModel* m_model = nullptr;
    QPushButton* m_add = nullptr;
    QMenu* m_addMenu = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_printAct = nullptr;
    QPushButton* m_printSituation = nullptr;
    QPushButton* m_lessor = nullptr;
    QLabel* m_rest = nullptr;
    AmountDueEditor* m_dueEditor = nullptr;
    PaymentEditor* m_payEditor = nullptr;
};

// The payments window of this run, created on first use as a child of `owner` (the
// register).
PaymentsWindow& paymentsWindow(QWidget* owner);

}  // namespace tolvan
