/*
 * Prompts in a modal dialog for a sale price and, when a price of at least 1 is accepted, fills
 * the sale request with the text typed. Enter moves between fields instead of closing the dialog,
 * and only a button acts. The outcome is kept in m_accepted, which AskPrice resets before each
 * showing.
 */
#include "contracts/windows/sale_price_dialog.h"

#include "contracts/core/contract_documents.h"
#include "contracts/windows/numeric_field.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/interaction.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvan {

SalePriceDialog::SalePriceDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Cerere si Oferta de vanzare"));
    setModal(true);

    auto* label = new QLabel(QStringLiteral("Pretul de vanzare (lei)"), this);
    m_price = new NumericField(this);
    m_price->setObjectName(QStringLiteral("Pret"));
    m_price->setMaskInt(8);
    m_price->setMaskZec(2);
    m_price->setMaxLength(11);
    label->setBuddy(m_price);

    m_continuare = new QPushButton(QStringLiteral("&Continuare"), this);
    m_renunt = new QPushButton(QStringLiteral("&Renunt"), this);
    // Enter walks the fields; only a click or Enter on a button acts.
    m_continuare->setAutoDefault(false);
    m_renunt->setAutoDefault(false);
    // Continuare goes through acceptPrice rather than accept, so a price below 1 keeps the dialog
    // open.
    connect(m_continuare, &QPushButton::clicked, this, &SalePriceDialog::acceptPrice);
    connect(m_renunt, &QPushButton::clicked, this, &QDialog::reject);

    auto* field = new QHBoxLayout;
    field->addWidget(label);
    field->addWidget(m_price);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_continuare);
    buttons->addWidget(m_renunt);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(buttons);
}

bool SalePriceDialog::AskPrice() {
    m_accepted = false;
    m_price->setFocus();
    // m_accepted is set only in acceptPrice, so closing by the title bar or by Renunt answers
    // false.
    ExecOver(this, OwnerWindow(this));
    return m_accepted;
}

QString SalePriceDialog::priceText() const {
    return m_price->text().trimmed();
}

void SalePriceDialog::acceptPrice() {
    // A price below 1, such as 0.50, is refused with the balloon, and the focus goes back to the
    // field.
    if (m_price->value() < 1) {
        ShowProblemBalloon(QStringLiteral("Lipseste Pretul!"), m_price);
        m_price->setFocus();
        return;
    }
    m_accepted = true;
    accept();
}

void SalePriceDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on a button clicks it; from any other widget it moves the focus on. It is not
        // passed to QDialog, so Enter never closes the dialog by itself.
        if (QWidget* f = focusWidget(); f == m_continuare || f == m_renunt)
            static_cast<QPushButton*>(f)->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void askPriceAndOpenSaleRequest(QWidget* parent, const Contract& c, const Parcel& p) {
    SalePriceDialog prompt(parent);
    if (!prompt.AskPrice())
        return;
    // The price goes on as trimmed text, not as a number.
    const DocumentResult r = SaleRequestDocument(c, p, prompt.priceText());
    if (!r.ok())
        Mesaj(QStringLiteral("Cerere si oferta pentru vanzare"), r.error, ButtonOk, KindError);
}

}  // namespace tolvan
