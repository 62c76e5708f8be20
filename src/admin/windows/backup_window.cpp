/*
 * A fixed-size modal dialog offers three actions on the data: save a copy, load an earlier copy in
 * its place, or go to the remote backup service. Each button hides the dialog, runs its action and
 * then rejects the dialog, which ends the modal run inside ShowBackupWindow. The caller learns
 * whether a restore completed through m_restored, which is cleared at every showing and set only
 * by loadCopy. The remote action goes through a handler set from outside; until one is set, the
 * user gets a warning instead.
 */
#include "admin/windows/backup_window.h"

#include "admin/core/backup.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"

#include <QPushButton>
#include <QStyle>
#include <QWindow>
#include <QVBoxLayout>

namespace tolvan {

BackupWindow::BackupWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("BackupWindow"));
    setWindowTitle(QStringLiteral("Copie - inlocuieste baza de date"));
    setFixedSize(322, 164);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    // setAutoDefault(false) keeps a focused button from becoming the dialog's default, so pressing
    // Enter does not start a save or a restore by itself.
    auto button = [this, layout](const char* name, const char* caption, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(style()->standardIcon(icon), QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumHeight(36);
        b->setAutoDefault(false);
        layout->addWidget(b);
        return b;
    };
    m_save = button("SalveazaBut", "&Salveaza o copie a datelor", QStyle::SP_DialogSaveButton);
    m_load = button("IncarcaBut", "&Incarca o salvare anterioara", QStyle::SP_DialogOpenButton);
    m_remote =
        button("DistantaBut", "Copie / Recupereaza date la &Distanta", QStyle::SP_DriveNetIcon);
    connect(m_save, &QPushButton::clicked, this, &BackupWindow::saveCopy);
    connect(m_load, &QPushButton::clicked, this, &BackupWindow::loadCopy);
    connect(m_remote, &QPushButton::clicked, this, &BackupWindow::remoteCopy);
}

bool BackupWindow::ShowBackupWindow() {
    // Cleared here so that a restore from an earlier showing is not reported again.
    m_restored = false;
    // An archive being worked on is the data: loading another over it is not offered.
    m_load->setEnabled(appState().openArchive.isEmpty());
    // An owner shorter than the dialog is shown with no parent, so ExecOver places it by the
    // screen rather than over that strip.
    QWidget* owner = OwnerWindow(this);
    // Centred on the screen: centred on the toolbar's strip along the top it would cover the
    // status bar that says which data is in use.
    if (owner && owner->frameGeometry().height() < height()) {
        // winId() creates the native window, so that windowHandle() is not null and the owner can
        // be set as transient parent for stacking.
        winId();
        if (windowHandle() && owner->windowHandle())
            windowHandle()->setTransientParent(owner->windowHandle());
        ExecOver(this, nullptr);
        // Once the dialog closes, the owner is brought back to the front and given focus, if it is
        // still shown.
        if (owner->isVisible()) {
            owner->raise();
            owner->activateWindow();
        }
    } else {
        ExecOver(this, owner);
    }
    return m_restored;
}

void BackupWindow::setRemoteHandler(RemoteHandler handler) { m_remoteHandler = std::move(handler); }

void BackupWindow::sendToRemote(const QString& archive) {
    // An empty archive reaches the handler from the third button, which opens the remote window
    // with nothing to send.
    if (m_remoteHandler) {
        m_remoteHandler(archive);
        return;
    }
    Mesaj(QStringLiteral("Copie la Distanta"),
          QStringLiteral("\rServiciul de copii la distanta nu este disponibil!"), ButtonOk,
          KindWarning);
}

void BackupWindow::saveCopy() {
    // The return value of ShowBackupWindow comes from m_restored, not from the dialog's result;
    // reject only ends the modal loop.
    hide();
    // The archive written by the hand save is passed on through sendToRemote, so it can be offered
    // to the remote service.
    SaveCopyByHand([this](const QString& archive) { sendToRemote(archive); });
    reject();
}

void BackupWindow::loadCopy() {
    hide();
    m_restored = LoadCopyByHand();
    reject();
}

void BackupWindow::remoteCopy() {
    hide();
    sendToRemote(QString());
    reject();
}

}  // namespace tolvan
