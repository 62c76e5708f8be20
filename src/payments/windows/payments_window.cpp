/*
 * Keeps one database session for the time the window shows a contract: openContract opens it and
 * reads the contract, and done() drops it together with the list. Each change made through the
 * buttons goes through a payments-core operation followed by reopen(), which rereads the
 * contract's lines, recomputes the remainder and reselects a row, so the grid is never edited in
 * place. RefreshButtons derives each button's state from whether lines exist, whether the session
 * is writable and the current line's kind. It runs after every reload and on each change of the
 * current row. paymentsWindow keeps one instance for the run through a QPointer, so a deleted
 * window is created again on next use.
 */
#include "payments/windows/payments_window.h"

#include "contracts/core/register.h"
#include "payments/core/payment_documents.h"
#include "payments/core/payment_form.h"
#include "payments/core/payment_operations.h"
#include "payments/windows/amount_due_editor.h"
#include "payments/windows/lessor_desk_window.h"
#include "payments/windows/payment_editor.h"
#include "payments/windows/payment_model.h"
#include "platform/widgets/bandedheader.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <QPointer>

namespace tolvan {
namespace {

const QString kTitle = QStringLiteral("Evidenta Plati");

// A value as wide as the usual widest of the column.
QString sampleOf(const QString& column) {
    static const QHash<QString, QString> samples = {
        {"DOCJUS", "CONTRACT 000/A/00.00.0000"}, {"NRP", "000000"},     {"DATAP", "00.00.0000"},
        {"TIPPLATAS", "numerar"},          {"ANAFERENT", "0000"}, {"PRODUS", "LEI - PRET FIX"},
        {"UM", "PROC."},                   {"BUC", "0000000.00"}, {"PRETU", "00000.00"},
        {"BRUT", "0000000.00"},            {"DEPLATA", "0000000.00"}, {"PLATA", "0000000.00"},
        {"SCOP", "Arenda aferenta anului 0000, conform contract"}};
    // A column with no sample gets an empty string, so its width comes from its title alone.
    return samples.value(column);
}

}  // namespace

PaymentsWindow::PaymentsWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("PaymentsWindow"));
    setWindowTitle(kTitle);

    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("Header"));
    QFont big = m_header->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_header->setFont(big);

    m_model = new PaymentTableModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("Plati"));
    m_bands = new BandedHeader(m_grid);
    m_grid->setHorizontalHeader(m_bands);
    m_grid->setModel(m_model);
    m_bands->setBands(m_model->bands());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    // Rows are the font's height plus 6 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    const QFontMetrics fm = m_grid->fontMetrics();
    const auto& columns = PaymentTableModel::columns();
    // Each column takes the wider of its sample and its title, plus 12; for example a title 40
    // pixels wide over a sample 36 pixels wide gives 52.
    for (int c = 0; c < columns.size(); ++c)
        m_grid->setColumnWidth(c, std::max(fm.horizontalAdvance(sampleOf(columns[c].name)),
                                           fm.horizontalAdvance(columns[c].title)) +
                                      12);
    // The last column takes whatever width is left over.
    m_grid->horizontalHeader()->setStretchLastSection(true);

    m_add = new QPushButton(QStringLiteral("&Adauga"), this);
    m_add->setObjectName(QStringLiteral("Adauga"));
    m_addMenu = new QMenu(this);
    m_addMenu->setObjectName(QStringLiteral("AdaugaMenu"));
    QAction* due = m_addMenu->addAction(QStringLiteral("Adauga De plata"));
    due->setObjectName(QStringLiteral("AdaugaDePlata"));
    QAction* pay = m_addMenu->addAction(QStringLiteral("Adauga Plata"));
    pay->setObjectName(QStringLiteral("AdaugaPlata"));
    m_change = new QPushButton(QStringLiteral("&Modifica"), this);
    m_change->setObjectName(QStringLiteral("Modifica"));
    m_delete = new QPushButton(QStringLiteral("&Sterge"), this);
    m_delete->setObjectName(QStringLiteral("Sterge"));
    m_printAct = new QPushButton(QStringLiteral("&Listeaza Act"), this);
    m_printAct->setObjectName(QStringLiteral("ListeazaAct"));
    m_printSituation = new QPushButton(QStringLiteral("Listeaza Si&tuatie"), this);
    m_printSituation->setObjectName(QStringLiteral("ListeazaSituatie"));
    m_lessor = new QPushButton(QStringLiteral("A&rendator"), this);
    m_lessor->setObjectName(QStringLiteral("Arendator"));
    // The widest caption the act button takes, so relabelling never moves the others.
    m_printAct->setMinimumWidth(
        m_printAct->fontMetrics().horizontalAdvance(QStringLiteral("Listeaza Dispozitie")) + 24);
    // No button is default or auto-default, so Enter never presses one by itself; keyPressEvent
    // decides what Enter does.
    for (QPushButton* b : {m_add, m_change, m_delete, m_printAct, m_printSituation, m_lessor}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    m_rest = new QLabel(QStringLiteral("0.00"), this);
    m_rest->setObjectName(QStringLiteral("RestDePlata"));
    m_rest->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Leaves room for a negative amount with eight integer digits, so a large remainder is never
    // cut off.
    m_rest->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("-00000000.00")) + 8);
    QFont bold = m_rest->font();
    bold.setBold(true);
    m_rest->setFont(bold);

    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {m_add, m_change, m_delete, m_printAct, m_printSituation, m_lessor})
        bottom->addWidget(b);
    bottom->addStretch();
    bottom->addWidget(new QLabel(QStringLiteral("Rest de plata (lei)"), this));
    bottom->addWidget(m_rest);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_header);
    main->addWidget(m_grid, 1);
    main->addLayout(bottom);
    // Wide enough for every column; PlaceWindow shrinks it to a smaller screen.
    int width = 0;
    for (int c = 0; c < columns.size(); ++c)
        width += m_grid->columnWidth(c);
    // The window is as wide as the sum of the column widths plus a margin of 48, and 560 pixels
    // high.
    resize(width + 48, 560);

    m_dueEditor = new AmountDueEditor(this);
    // The amount-due editor asks this callback about a year; the answer is read from the open
    // session for the current contract, and with no session the list is empty.
    m_dueEditor->setDoubts([this](qint64 year) {
        if (!m_db)
            return QStringList();
        const auto doubts = AmountDueDoubts(*m_db, m_contract, year);
        // A question that cannot be answered from the table is asked rather than skipped.
        return doubts ? *doubts : QStringList{doubts.error().text()};
    });
    m_payEditor = new PaymentEditor(this);

    connect(m_add, &QPushButton::clicked, this,
            [this] { m_addMenu->popup(m_add->mapToGlobal(QPoint(0, m_add->height()))); });
    connect(due, &QAction::triggered, this, &PaymentsWindow::addAmountDue);
    connect(pay, &QAction::triggered, this, &PaymentsWindow::addPayment);
    connect(m_change, &QPushButton::clicked, this, &PaymentsWindow::changePayment);
    connect(m_delete, &QPushButton::clicked, this, &PaymentsWindow::deletePayment);
    connect(m_printAct, &QPushButton::clicked, this, &PaymentsWindow::printDocument);
    connect(m_printSituation, &QPushButton::clicked, this, &PaymentsWindow::printSituation);
    // Every contract of this contract's lessor, at one desk.
    connect(m_lessor, &QPushButton::clicked, this, [this] {
        ShowLessorDesk(this, m_idcon);
        // Lines may have been added at the desk, so the list is read again, keeping the current
        // line when it still exists.
        reopen(currentPayment() ? currentPayment()->idplata : -1);  // paid at the desk
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &PaymentsWindow::RefreshButtons);
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_change->isEnabled())
            changePayment();
    });
    // With no session and no lines yet, every button starts disabled.
    RefreshButtons();
}

PaymentsWindow::~PaymentsWindow() = default;

bool PaymentsWindow::openContract(const QString& header, qint64 idcon) {
    m_header->setText(header);
    // The contract id is stored before anything is read, so it stays set even when the open fails.
    m_idcon = idcon;
    auto db = dbase::Database::open(appState().dataFolder);
    if (!db) {
        showFailure(kTitle, db.error().text());
        return false;
    }
    m_db = std::move(*db);
    auto contract = ReadContract(*m_db, idcon);
    if (!contract) {
        showFailure(kTitle, contract.error().text());
        // Without a contract the session is dropped, and every handler that tests m_db then does
        // nothing.
        m_db.reset();
        return false;
    }
    m_contract = *contract;
    m_dueEditor->setContract(m_contract);
    m_payEditor->setContract(m_contract);
    // With -1 the last line becomes current.
    reopen(-1);
    return true;
}

void PaymentsWindow::ShowContractPayments(const QString& header, qint64 idcon) {
    if (!openContract(header, idcon))
        return;
    PlaceWindow(this, parentWidget());
    // Returns only once the window has been closed.
    ExecOver(this, OwnerWindow(this));
}

void PaymentsWindow::done(int result) {
    // Closing the window closes its list.
    m_model->setPayments({});
    m_db.reset();
    m_rest->setText(QStringLiteral("0.00"));
    RefreshButtons();
    QDialog::done(result);
}

void PaymentsWindow::reopen(qint64 idplata) {
    if (!m_db)
        return;
    auto rows = ReadPayments(*m_db, m_idcon);
    if (!rows) {
        // On a read failure the old contract's lines and remainder are cleared before the message
        // is shown.
        m_model->setPayments({});
        m_rest->setText(QStringLiteral("0.00"));
        RefreshButtons();
        showFailure(kTitle, rows.error().text());
        return;
    }
    const Remainder rest = ContractRemainder(*rows);
    m_model->setPayments(*rows);
    // A remainder that cannot be computed shows "?" with its error as the tooltip; the message
    // comes only after the grid has been refreshed.
    m_rest->setText(rest.ok() ? rest.text() : QStringLiteral("?"));
    m_rest->setToolTip(rest.error);
    const int row = m_model->rowOf(idplata);
    // A missing id, or -1, selects the last line; an empty list gives -1, which selectRow ignores.
    selectRow(row >= 0 ? row : m_model->rowCount() - 1);
    RefreshButtons();
    if (!rest.ok())
        showFailure(kTitle, rest.error);
}

void PaymentsWindow::selectRow(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_grid->setCurrentIndex(m_model->index(row, 0));
    m_grid->scrollTo(m_model->index(row, 0));
}

const Payment* PaymentsWindow::currentPayment() const {
    const int row = m_grid->currentIndex().row();
    // The pointer refers to the model's own line, so it is only meaningful until the model's lines
    // are replaced.
    return row >= 0 && row < m_model->rowCount() ? &m_model->payment(row) : nullptr;
}

QString PaymentsWindow::remainderText() const { return m_rest->text(); }

void PaymentsWindow::RefreshButtons() {
    const bool any = m_model->rowCount() > 0;
    // Changing data needs both an open session and a session that is not read-only.
    const bool writable = m_db && !appState().readOnlySession;
    m_add->setEnabled(writable);
    m_delete->setEnabled(any && writable);
    m_printSituation->setEnabled(any);
    m_change->setEnabled(any);
    m_printAct->setEnabled(any);
    // The generic caption is restored first; only a current line replaces it with its own
    // document's caption.
    m_printAct->setText(QStringLiteral("&Listeaza Act"));
    const Payment* p = currentPayment();
    if (!any || !p)
        return;
    // An amount due cannot be changed, only deleted and added again.
    m_change->setEnabled(p->isPayment() && writable);
    // Only a line that has a document kind can be printed.
    m_printAct->setEnabled(paymentDocumentKind(*p) != PaymentDocumentKind::None);
    // The leading "&" makes the first letter of the caption the button's shortcut.
    m_printAct->setText(QStringLiteral("&") + paymentDocumentCaption(*p));
}

void PaymentsWindow::addAmountDue() {
    if (!m_db || appState().readOnlySession)
        return;
    if (!m_dueEditor->AskAmountDue(QStringLiteral("Adauga suma de plata"), true))
        return;
    const auto& v = m_dueEditor->result();
    const OperationResult r = AddAmountDue(*m_db, v.row, v.netText);
    if (!r.done()) {
        showFailure(kTitle, r.error);
        return;
    }
    // The new line's id, returned by the operation, becomes the current line after the reload.
    reopen(r.id);
}

void PaymentsWindow::addPayment() {
    if (!m_db || appState().readOnlySession)
        return;
    // A remainder that cannot be computed is not proposed.
    const QString rest = m_rest->text() == QLatin1String("?") ? QStringLiteral("0.00") : m_rest->text();
    if (!m_payEditor->AskPayment(QStringLiteral("Adaugare Plata"), true, rest))
        return;
    PaymentValidation v = m_payEditor->result();
    QString warning;
    const OperationResult r = AddNewPayment(*m_db, v, &warning);
    if (!r.done()) {
        showFailure(kTitle, r.error);
        return;
    }
    // A warning means the payment was added anyway, so the list is still read again afterwards.
    if (!warning.isEmpty())
        showFailure(kTitle, warning);
    reopen(r.id);
}

void PaymentsWindow::changePayment() {
    const Payment* current = currentPayment();
    if (!m_db || !current || !current->isPayment() || appState().readOnlySession)
        return;
    // The copy keeps the line's fields independent of the model while the editor runs and the list
    // is reread.
    const Payment p = *current;
    // The editor is reset with the current remainder before the line's own values are loaded into
    // it.
    m_payEditor->ResetPaymentEditor(m_rest->text());
    m_payEditor->loadPayment(p);
    if (!m_payEditor->AskPayment(QStringLiteral("Modificare Plata"), false))
        return;
    const auto& v = m_payEditor->result();
    const OperationResult r = ChangePayment(*m_db, p.idplata, v.row, v.amountText);
    if (!r.done()) {
        showFailure(kTitle, r.error);
        return;
    }
    QString error;
    // Failing to remember the form is only reported; the change is already made and the list is
    // still reread.
    if (!RememberPayment(v.form, false, &error))
        showFailure(kTitle, error);
    reopen(p.idplata);
}

void PaymentsWindow::deletePayment() {
    const Payment* current = currentPayment();
    if (!m_db || !current || appState().readOnlySession)
        return;
    const OperationResult r = DeletePayment(*m_db, current->idplata);
    // Only a Failed outcome shows its error; any other outcome that is not done passes without a
    // message and leaves the list as it is.
    if (r.outcome == OperationResult::Failed)
        showFailure(kTitle, r.error);
    if (r.done())
        reopen(-1);
}

void PaymentsWindow::printDocument() {
    // The same check as the button's, so a direct call on a line without a document does nothing.
    if (const Payment* p = currentPayment();
        p && paymentDocumentKind(*p) != PaymentDocumentKind::None)
        PrintPaymentDocument(p->idplata);
}

void PaymentsWindow::printSituation() {
    if (m_model->rowCount() > 0)
        PrintPaymentSituation(m_idcon);
}

void PaymentsWindow::showFailure(const QString& title, const QString& error) {
    Mesaj(title, error, ButtonOk, KindError);
}

void PaymentsWindow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Enter on the focused Modifica button changes the line, since no button reacts to Enter by
    // itself.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && focusWidget() == m_change) {
        if (m_change->isEnabled())
            changePayment();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // No default button: Enter never closes the window.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);  // Esc closes
}

PaymentsWindow& paymentsWindow(QWidget* owner) {
    // The QPointer becomes null once the window is deleted; `owner` is used only when the window
    // is created.
    static QPointer<PaymentsWindow> window;
    if (!window)
        window = new PaymentsWindow(owner);
    return *window;
}

}  // namespace tolvan
