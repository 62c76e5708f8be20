/*
 * Edits one payment. The constructor builds the fields. ResetPaymentEditor fills the year, product
 * and unit lists and loads a new-payment form, and loadPayment loads a stored payment. AskPayment
 * shows the dialog modally and reports whether it was accepted. Field changes go to handlers that
 * propose a document number, copy the unit and price of a remembered product and compute the
 * produce value; the m_loading flag silences these handlers while the editor writes its own
 * fields. savePayment gathers the fields into a PaymentForm and validates it against the contract
 * given to setContract. It writes the cleaned values back, then either points at the faulty field
 * or stores the result and accepts.
 */
#include "payments/windows/payment_editor.h"

#include "contracts/windows/column_limit.h"
#include "contracts/windows/contract_editor.h"
#include "contracts/windows/numeric_field.h"
#include "datastore/windows/combofill.h"
#include "platform/widgets/combohelpers.h"
#include "platform/widgets/datefield.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/interaction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvan {
namespace {

// An amount field holds what its Plati2 column holds.
NumericField* makeAmount(QWidget* parent, const QString& name, const QString& column) {
    auto* n = new NumericField(parent);
    n->setObjectName(name);
    n->setMaskInt(1);
    // Ties the field to its own Plati2 column, so price, quantity and amount each follow the
    // limits of their column.
    n->fitColumn(QStringLiteral("Plati2"), column);
    n->setAlignment(Qt::AlignRight);
    return n;
}

}  // namespace

PaymentEditor::PaymentEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("PaymentEditor"));
    setWindowTitle(QStringLiteral("Plati"));

    m_header = new QLabel(QStringLiteral("Adaugare Plata"), this);
    m_header->setObjectName(QStringLiteral("Header"));
    QFont big = m_header->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_header->setFont(big);

    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("An"));
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("Data"));
    m_document = new QComboBox(this);
    m_document->setObjectName(QStringLiteral("Document"));
    m_document->addItems(paymentDocuments());
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("NrP"));
    // The number follows the NRP column of Plati2, and the validator puts it in upper case as it
    // is typed.
    LimitToColumn(m_number, QStringLiteral("Plati2"), QStringLiteral("NRP"));
    m_number->setValidator(new UpperCaseValidator(m_number));

    m_product = makeTypingCombo(this, QStringLiteral("Produs"), 32);
    m_unit = makeTypingCombo(this, QStringLiteral("UM"), 5);
    m_price = makeAmount(this, QStringLiteral("PretU"), QStringLiteral("PRETU"));
    m_quantity = makeAmount(this, QStringLiteral("Cant"), QStringLiteral("BUC"));
    m_amount = makeAmount(this, QStringLiteral("Plata"), QStringLiteral("PLATA"));
    QFont large = m_amount->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.6);
    m_amount->setFont(large);

    m_save = new QPushButton(QStringLiteral("&Memoreaza"), this);
    m_save->setObjectName(QStringLiteral("MemoBut"));
    m_cancel = new QPushButton(QStringLiteral("&Renunt"), this);
    m_cancel->setObjectName(QStringLiteral("RenuntBut"));
    // No button takes Enter by default; keyPressEvent decides what Enter does instead.
    for (QPushButton* b : {m_save, m_cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* fields = new QGridLayout;
    int row = 0;
    const auto put = [&](const QString& label, QWidget* w) {
        fields->addWidget(new QLabel(label, this), row, 0);
        fields->addWidget(w, row, 1);
        ++row;
    };
    put(QStringLiteral("Plata pentru anul"), m_year);
    put(QStringLiteral("Data platii"), m_date);
    put(QStringLiteral("Document justificativ"), m_document);
    put(QStringLiteral("Numarul"), m_number);
    fields->setColumnStretch(1, 1);

    auto* panel = new QGroupBox(QStringLiteral("Plata in produse"), this);
    panel->setObjectName(QStringLiteral("Produse"));
    m_producePanel = panel;
    auto* pg = new QGridLayout(panel);
    pg->addWidget(new QLabel(QStringLiteral("Denumire produs"), panel), 0, 0);
    pg->addWidget(m_product, 0, 1, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("U.M."), panel), 1, 0);
    pg->addWidget(m_unit, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("Pret unitar"), panel), 1, 2);
    pg->addWidget(m_price, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("Cantitatea"), panel), 2, 2);
    pg->addWidget(m_quantity, 2, 3);
    pg->setColumnStretch(1, 1);
    pg->setColumnStretch(3, 1);

    auto* total = new QHBoxLayout;
    auto* totalLabel = new QLabel(QStringLiteral("Total platit (lei)"), this);
    totalLabel->setFont(large);
    total->addWidget(totalLabel);
    total->addWidget(m_amount, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    auto* main = new QVBoxLayout(this);
    main->setSizeConstraint(QLayout::SetFixedSize);  // the produce panel grows and shrinks it
    main->addWidget(m_header);
    main->addLayout(fields);
    main->addWidget(panel);
    main->addLayout(total);
    main->addLayout(buttons);
    setMinimumWidth(420);

    // The produce fields sit in the chain even when their panel is hidden; Qt skips hidden widgets
    // when moving focus.
    setTabOrder(m_year, m_date);
    setTabOrder(m_date, m_document);
    setTabOrder(m_document, m_number);
    setTabOrder(m_number, m_product);
    setTabOrder(m_product, m_unit);
    setTabOrder(m_unit, m_price);
    setTabOrder(m_price, m_quantity);
    setTabOrder(m_quantity, m_amount);
    setTabOrder(m_amount, m_save);
    setTabOrder(m_save, m_cancel);

    // This signal also fires while the form is being loaded; documentChanged then only updates the
    // panel.
    connect(m_document, &QComboBox::currentIndexChanged, this, &PaymentEditor::documentChanged);
    connect(m_product, &QComboBox::currentTextChanged, this, &PaymentEditor::productChanged);
    connect(m_price, &QLineEdit::textChanged, this, &PaymentEditor::produceValueChanged);
    connect(m_quantity, &QLineEdit::textChanged, this, &PaymentEditor::produceValueChanged);
    connect(m_save, &QPushButton::clicked, this, &PaymentEditor::savePayment);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PaymentEditor::ResetPaymentEditor(const QString& remainder) {
    // The flag stays set across clearing and filling the lists and across loadForm, which restores
    // it rather than clearing it, so no handler reacts until the reset ends.
    m_loading = true;
    const QDate today = QDate::currentDate();
    m_year->clear();
    // Each year is kept as item data, so loadForm can find it with findData and form() can read it
    // back.
    for (qint64 y : editorYears(today))
        m_year->addItem(QString::number(y), y);
    m_product->clear();
    // A list that cannot be read stays empty; the user can still type.
    (void)FillComboDistinct(m_product, QStringLiteral("Plati2"), {}, QStringLiteral("PRODUS"));
    m_unit->clear();
    (void)FillComboDistinct(m_unit, QStringLiteral("Plati2"), QStringLiteral("UM <> ?"),
                      QStringLiteral("UM"), {QStringLiteral("LEI")});
    loadForm(NewPaymentForm(today, remainder));
    m_loading = false;
}

void PaymentEditor::loadForm(const PaymentForm& f) {
    // The previous value is restored instead of being cleared, so a call from ResetPaymentEditor
    // leaves the flag set until the reset itself clears it.
    const bool wasLoading = m_loading;
    m_loading = true;
    // A year that is not in the list gives index -1 and leaves no year selected; loadPayment adds
    // the stored year before calling this.
    m_year->setCurrentIndex(m_year->findData(f.year));
    m_date->setDate(f.date);
    // A document that is not in paymentDocuments() gives -1 and clears the selection.
    m_document->setCurrentIndex(int(paymentDocuments().indexOf(f.document)));
    m_number->setText(f.number);
    m_proposedNumber = f.proposedNumber;
    // The index is cleared first, so the edit text shows the form's text even when no list entry
    // matches it.
    m_product->setCurrentIndex(-1);
    m_product->setEditText(f.product);
    m_unit->setCurrentIndex(-1);
    m_unit->setEditText(f.unit);
    m_price->setText(f.price);
    m_quantity->setText(f.quantity);
    m_amount->setText(f.amount);
    // Called directly because the document signal does not fire when the index stays the same, and
    // the panel must still match the loaded document.
    showProducePanel();
    m_loading = wasLoading;
}

void PaymentEditor::loadPayment(const Payment& p) {
    // The year the row names may lie outside the five of the list: it is added so the row
    // keeps it.
    if (m_year->findData(p.anaferent) < 0)
        m_year->addItem(QString::number(p.anaferent), p.anaferent);
    loadForm(PaymentFormFrom(p));
}

bool PaymentEditor::AskPayment(const QString& title, bool isNew, const QString& remainder) {
    // Cleared before showing, so closing or cancelling the dialog returns false; only savePayment
    // sets it.
    m_accepted = false;
    m_year->setFocus();
    m_header->setText(title);
    m_isNew = isNew;
    if (isNew)
        ResetPaymentEditor(remainder);
    ExecOver(this, OwnerWindow(this));
    return m_accepted;
}

PaymentForm PaymentEditor::form() const {
    PaymentForm f;
    // With no year selected, the data is invalid and the year reads as 0.
    f.year = m_year->currentData().toLongLong();
    f.date = m_date->date();
    f.document = m_document->currentText();
    f.number = m_number->text();
    f.proposedNumber = m_proposedNumber;
    f.product = m_product->currentText();
    f.unit = m_unit->currentText();
    f.price = m_price->text();
    f.quantity = m_quantity->text();
    f.amount = m_amount->text();
    return f;
}

void PaymentEditor::showProducePanel() {
    m_producePanel->setVisible(m_document->currentText() == kProducePayment);
}

void PaymentEditor::documentChanged(int) {
    showProducePanel();
    // While loading, the stored number stays and is not replaced by a proposal.
    if (m_loading)
        return;
    // The number field and m_proposedNumber get the same text, so the form shows the number as
    // proposed until the user edits it.
    m_proposedNumber = ProposedDocumentNumber(m_document->currentText());
    m_number->setText(m_proposedNumber);
}

void PaymentEditor::productChanged(const QString& text) {
    // Ignored during loading so that a stored payment keeps its own unit and price; blank text
    // looks nothing up.
    if (m_loading || text.trimmed().isEmpty())
        return;
    // Only a product found among the remembered ones changes the fields; an unknown product leaves
    // the unit and price as typed.
    if (const auto known = FindRememberedProduct(text)) {
        m_unit->setEditText(known->um);
        // Setting the price also triggers produceValueChanged, so the amount is recomputed from
        // the new price.
        m_price->setText(known->pretu);
    }
}

void PaymentEditor::produceValueChanged() {
    if (m_loading)
        return;
    // An empty value leaves the amount as the user typed it.
    const QString value = produceValue(m_quantity->text(), m_price->text());
    if (!value.isEmpty())
        m_amount->setText(value);
}

void PaymentEditor::savePayment() {
    if (!DateField::CheckDates(this))
        return;
    const PaymentValidation v = ValidatePayment(form(), m_contract);
    // The checks write the cleaned texts and the numbers' shortest forms back.
    m_loading = true;
    m_number->setText(v.form.number);
    // The produce fields are rewritten only for produce payments; for the other documents they
    // keep their text.
    if (v.form.isProduce()) {
        m_product->setEditText(v.form.product);
        m_unit->setEditText(v.form.unit);
        m_price->setText(v.form.price);
        m_quantity->setText(v.form.quantity);
    }
    m_amount->setText(v.form.amount);
    m_loading = false;
    if (!v.check.accepted()) {
        // The check names the field by object name, as set in the constructor. A missing field, or
        // one on the hidden produce panel, sends focus to the amount instead.
        QWidget* w = findChild<QWidget*>(v.check.field);
        if (!w || !w->isVisible())
            w = m_amount;
        w->setFocus();
        // A Refused outcome gets a balloon at the field; any other failing outcome gets an error
        // message box.
        if (v.check.outcome == CheckResult::Refused)
            ShowProblemBalloon(v.check.message, w);
        else
            Mesaj(windowTitle(), v.check.message, ButtonOk, KindError);
        return;
    }
    // The result is stored before accept(), so result() holds it by the time AskPayment returns
    // true.
    m_result = v;
    m_accepted = true;
    accept();
}

void PaymentEditor::keyPressEvent(QKeyEvent* event) {
    // Enter on a button clicks it, and anywhere else moves to the next field like Tab. The event
    // does not reach QDialog, which would otherwise handle Enter itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (QWidget* f = focusWidget(); f == m_save || f == m_cancel)
            static_cast<QPushButton*>(f)->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tolvan
