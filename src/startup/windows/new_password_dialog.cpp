/*
 * The "Schimbare parola" dialog: a box capped at kMaxLength and filtered by UpperCaseValidator,
 * with "Memoreaza" and "Renunt" buttons. Enter in the box only moves focus on. Memoreaza runs
 * savePassword, which cleans the text and accepts only when something remains. AskNewPassword
 * empties the box, runs the dialog over its owner window and succeeds only for an accepted,
 * non-empty password, which password() then returns.
 */
#include "startup/windows/new_password_dialog.h"

#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/helpers.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvan {

NewPasswordDialog::NewPasswordDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("NewPasswordDialog"));
    setWindowTitle(QStringLiteral("Schimbare parola"));

    auto* label = new QLabel(QStringLiteral("Parola noua"), this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("ParolaNoua"));
    m_password->setMaxLength(kMaxLength);
    m_password->setValidator(new UpperCaseValidator(m_password));
    // The filter catches Enter before the line edit or the dialog can act on it.
    m_password->installEventFilter(this);
    label->setBuddy(m_password);

    m_memo = new QPushButton(QStringLiteral("&Memoreaza"), this);
    m_memo->setObjectName(QStringLiteral("MemoBut"));
    m_cancel = new QPushButton(QStringLiteral("&Renunt"), this);
    m_cancel->setObjectName(QStringLiteral("RenuntBut"));
    // Enter in the box moves on rather than pressing a default button.
    m_memo->setAutoDefault(true);
    m_cancel->setAutoDefault(true);

    connect(m_memo, &QPushButton::clicked, this, &NewPasswordDialog::savePassword);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_memo);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_password);
    layout->addLayout(buttons);
    setFixedSize(300, sizeHint().height());
}

bool NewPasswordDialog::AskNewPassword() {
    m_password->clear();
    m_password->setFocus();
    // Renunt, Esc and the close box all reject, so they return false.
    return ExecOver(this, OwnerWindow(this)) == QDialog::Accepted && !m_password->text().isEmpty();
}

QString NewPasswordDialog::password() const {
    return m_password->text();
}

void NewPasswordDialog::savePassword() {
    // The cleaned text is written back into the box, so password() later returns the cleaned form.
    m_password->setText(CleanText(m_password->text()));
    if (m_password->text().isEmpty()) {
        m_password->setFocus();
        ShowProblemBalloon(QStringLiteral("Nu ati scris nicio parola!"), m_password);
        return;
    }
    accept();
}

bool NewPasswordDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_password && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Focus moves to the next widget. Returning true swallows the key, so Enter never
            // reaches the dialog.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolvan
