/*
 * A modal "Autentificare" prompt: a masked password box with "Verifica" and "Inchide" buttons.
 * Verifica and Enter in the box both accept, and Inchide rejects. askPassword empties the box,
 * runs the dialog over its owner window and hands back the typed text together with the outcome.
 */
#include "startup/windows/login_dialog.h"

#include "platform/widgets/windowhelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvan {

LoginDialog::LoginDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Autentificare"));

    auto* label = new QLabel(QStringLiteral("Introduceti parola"), this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Parola"));
    SetPasswordEcho(m_password);
    // Typed characters show as "*", whatever the style would draw.
    m_password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    label->setBuddy(m_password);

    m_verify = new QPushButton(QStringLiteral("&Verifica"), this);
    m_verify->setObjectName(QStringLiteral("Verifica"));
    m_verify->setDefault(true);
    m_close = new QPushButton(QStringLiteral("&Inchide"), this);
    m_close->setObjectName(QStringLiteral("Inchide"));

    connect(m_verify, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_password, &QLineEdit::returnPressed, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_verify);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_password);
    layout->addLayout(buttons);
    // The width is fixed at 280 and the height comes from the layout, so the three rows fit
    // exactly.
    setFixedSize(280, sizeHint().height());
}

bool LoginDialog::askPassword(QString& text) {
    m_password->clear();
    m_password->setFocus();
    const bool confirmed = ExecOver(this, OwnerWindow(this)) == QDialog::Accepted;
    // The text is filled on both outcomes, so a caller must check the return value before using
    // it.
    text = m_password->text();
    return confirmed;
}

}  // namespace tolvan
