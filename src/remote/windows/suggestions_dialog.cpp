/*
 * Runs the suggestion form. Each time `Run` opens the window it reloads the remembered sender
 * fields, filling the locality from the administrative unit when none was remembered.
 * `sendSuggestion` checks the fields and either points a balloon at the first wrong one, leaving
 * the window open, or sends the request through `m_sender` and accepts. It records in `m_sent` and
 * `m_confirmed` what happened, which `Run` reads after the modal loop ends to pick its closing
 * message. Enter in the single-line fields moves focus instead of pressing a button.
 */
#include "remote/windows/suggestions_dialog.h"

#include "admin/core/administration.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/counties.h"
#include "startup/core/interaction.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvan {

SuggestionsDialog::SuggestionsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SuggestionsDialog"));
    setWindowTitle(QStringLiteral("Trimitere sugestie"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("nume"));
    m_name->setMaxLength(60);
    m_phone = new QLineEdit;
    m_phone->setObjectName(QStringLiteral("telefon_fax"));
    m_phone->setMaxLength(10);
    m_phone->setValidator(new UpperCaseValidator(m_phone));
    m_phone->setToolTip(QStringLiteral("exemplu. 0722222777"));
    m_email = new QLineEdit;
    m_email->setObjectName(QStringLiteral("mail"));
    m_email->setMaxLength(60);
    m_locality = new QLineEdit;
    m_locality->setObjectName(QStringLiteral("comuna"));
    m_locality->setMaxLength(60);
    m_locality->setValidator(new UpperCaseValidator(m_locality));
    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("produs"));
    m_text->setTabChangesFocus(true);
    m_text->setMinimumHeight(160);
    form->addRow(QStringLiteral("Numele dvs."), m_name);
    form->addRow(QStringLiteral("Telefon"), m_phone);
    form->addRow(QStringLiteral("Email"), m_email);
    form->addRow(QStringLiteral("Localitate / Judet"), m_locality);
    column->addLayout(form);
    column->addWidget(new QLabel(QStringLiteral("Sugestia dvs.")));
    column->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    m_send = new QPushButton(QStringLiteral("&Trimite sugestia"));
    m_send->setObjectName(QStringLiteral("Trimite"));
    m_cancel = new QPushButton(QStringLiteral("&Renunt"));
    m_cancel->setObjectName(QStringLiteral("Renunt"));
    buttons->addStretch();
    buttons->addWidget(m_send);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);
    resize(480, 420);

    // Only the four single-line fields are filtered, so Enter in the suggestion text still inserts
    // a new line.
    for (QLineEdit* e : {m_name, m_phone, m_email, m_locality})
        e->installEventFilter(this);
    // With auto-default off, neither button becomes the default one, so Enter pressed in the form
    // is never taken as a click on Send or Cancel.
    for (QPushButton* b : {m_send, m_cancel})
        b->setAutoDefault(false);
    connect(m_send, &QPushButton::clicked, this, &SuggestionsDialog::sendSuggestion);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // By default requests go through `SendSuggestion`; `setSender` can replace this.
    m_sender = [](const QUrl& url) { return SendSuggestion(url); };
}

Suggestion SuggestionsDialog::fields() const {
    return {m_name->text(), m_locality->text(), m_phone->text(), m_email->text(),
            m_text->toPlainText()};
}

// Both flags are reset so that a cancelled opening is not reported with the outcome of an earlier
// one.
bool SuggestionsDialog::Run() {
    m_sent = false;
    m_confirmed = false;
    // The four sender fields are overwritten from the remembered values at every opening, but the
    // suggestion text is not touched, so an unsent text is still there.
    const Suggestion remembered = LoadRememberedSender();
    m_name->setText(remembered.name);
    m_phone->setText(remembered.phone);
    m_email->setText(remembered.email);
    m_locality->setText(remembered.locality);
    // When no locality was remembered it is built as commune, " / ", then the county name looked
    // up by the unit's county value.
    if (m_locality->text().trimmed().isEmpty()) {
        const AdministrationValues& unit = administration();
        m_locality->setText(unit.comuna + QStringLiteral(" / ") + countyList().value(unit.judet));
    }
    m_name->setFocus();
    ExecOver(this, OwnerWindow(this));
    // Closing or cancelling without a successful send shows no message and returns false.
    if (!m_sent)
        return false;
    const QString title = QStringLiteral("Transmitere Sugestie");
    // On confirmation the sender is remembered and the text cleared. On failure the text stays for
    // the next try.
    if (m_confirmed) {
        RememberSender(fields());
        m_text->clear();
        Mesaj(title,
              QStringLiteral("Mesajul a fost transmis!\rRaspunsul il veti primi in curand in emailul "
                             "dvs. sau la telefon.\rVa multumim!"),
              ButtonOk, KindInformation);
    } else {
        Mesaj(title,
              QStringLiteral("Mesajul nu poate fi transmis!\rVerificati daca aveti internet sau daca "
                             "nu ati restrictionat accesul la internet al programului!"),
              ButtonOk, KindError);
    }
    return m_confirmed;
}

void SuggestionsDialog::sendSuggestion() {
    Suggestion s = fields();
    const SuggestionCheck check = CheckSuggestion(s);
    // The name and phone of the checked copy are written back into their fields before any problem
    // is shown.
    m_name->setText(s.name);
    m_phone->setText(s.phone);
    QWidget* wrong = nullptr;
    switch (check.field) {
    case SuggestionField::Name: wrong = m_name; break;
    case SuggestionField::Phone: wrong = m_phone; break;
    case SuggestionField::Email: wrong = m_email; break;
    case SuggestionField::Text: wrong = m_text; break;
    case SuggestionField::None: break;
    }
    // Only one field is reported per click. The window stays open and `m_sent` stays false.
    if (wrong) {
        ShowProblemBalloon(check.message, wrong);
        return;
    }
    ProgressScope progress(QStringLiteral("Transmit mesajul..."), 2);
    progress.setPosition(1);
    m_sent = true;
    // An empty sender counts as unconfirmed. `m_sent` is still set, so `Run` shows the failure
    // message rather than staying silent.
    m_confirmed = m_sender && m_sender(SuggestionUrl(check.query));
    progress.setPosition(2);
    accept();
}

// A Return or Enter press in a filtered field moves focus to the next child and is consumed. Other
// events go to the base filter.
bool SuggestionsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolvan
