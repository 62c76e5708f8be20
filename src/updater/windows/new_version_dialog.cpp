/*
 * Builds the stay-on-top new-version dialog. A form shows the running and newest versions
 * formatted like "1.0151", above a list of change lines and two buttons. The buttons' roles are
 * tied to accept and reject, so exec returns Accepted only for the update button.
 */
#include "updater/windows/new_version_dialog.h"

#include "updater/core/version_list.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvan::updater {

NewVersionDialog::NewVersionDialog(qint64 current, qint64 newest, const QStringList& changes,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Tolvan"));
    auto* versions = new QFormLayout;
    auto* currentLabel = new QLabel(FormatVersion(current), this);
    auto* newestLabel = new QLabel(FormatVersion(newest), this);
    // Object names let findChild reach the two version labels.
    currentLabel->setObjectName(QStringLiteral("current"));
    newestLabel->setObjectName(QStringLiteral("newest"));
    versions->addRow(QStringLiteral("Versiunea dumneavoastra :"), currentLabel);
    versions->addRow(QStringLiteral("A aparut versiunea"), newestLabel);

    m_changes = new QListWidget(this);
    m_changes->addItems(changes);
    // With no selection and no focus, the list only displays the changes, and keyboard focus stays
    // on the buttons.
    m_changes->setSelectionMode(QAbstractItemView::NoSelection);
    m_changes->setFocusPolicy(Qt::NoFocus);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* accept = buttons->addButton(QStringLiteral("&Actualizeaza programul"),
                                             QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Nu ma intereseaza"), QDialogButtonBox::RejectRole);
    // As the default button, the update button answers Enter.
    accept->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(versions);
    layout->addWidget(new QLabel(QStringLiteral("Modificari aduse programului:"), this));
    // Stretch 1 gives the change list any extra height when the dialog grows.
    layout->addWidget(m_changes, 1);
    layout->addWidget(buttons);
    resize(460, 320);
}

}  // namespace tolvan::updater
