/*
 * Drives one updater run through three single-shot timers. begin starts the start delay; start
 * requires four arguments and then starts the check delay. check runs the version check, shows the
 * result and, when a newer version is accepted, downloads the installer and its signature and
 * verifies the bundle. After that, the close delay hides the window, removes the updater's own
 * file and emits finished. closeByUser can cut in at any stage: it sets m_closing, stops the
 * timers and the download and emits finished, and check and fetchInstaller test m_closing after
 * each download so nothing more happens.
 */
#include "updater/windows/updater_controller.h"

#include "startup/core/folders.h"
#include "startup/core/interaction.h"
#include "startup/core/settings.h"
#include "updater/core/bundle_contents.h"
#include "updater/core/bundle_signature.h"
#include "updater/windows/new_version_dialog.h"
#include "updater/windows/update_progress_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <QStyle>
#include <QSystemTrayIcon>

namespace tolvan::updater {

namespace {
const QString kTitle = QStringLiteral("Actualizare program");
// Machine setting: the version whose download was refused last (empty once one verified).
constexpr const char* kRefusedUpdateKey = "UpdateRefused";
}

UpdaterController::UpdaterController(const QStringList& arguments, const QString& folder,
                                     const QString& serviceUrl, const QString& selfFile,
                                     const UpdaterTimings& timings, QObject* parent)
    : QObject(parent),
      m_arguments(arguments),
      m_folder(folder),
      m_installFolder(folder),
      m_serviceUrl(serviceUrl),
      m_selfFile(selfFile),
      m_timings(timings),
      m_window(new UpdateProgressWindow) {
    m_download.setSilenceLimit(timings.silenceMs);
    // Single-shot timers make each stage run once per start.
    for (QTimer* t : {&m_startTimer, &m_checkTimer, &m_closeTimer})
        t->setSingleShot(true);
    connect(&m_startTimer, &QTimer::timeout, this, &UpdaterController::start);
    connect(&m_checkTimer, &QTimer::timeout, this, &UpdaterController::check);
    connect(&m_closeTimer, &QTimer::timeout, this, &UpdaterController::closeAndRemove);
    connect(m_window, &UpdateProgressWindow::closeRequested, this,
            &UpdaterController::closeByUser);
    connect(&m_download, &BlockDownload::blockWritten, this, [this](qint64 blocks) {
        // The list download also writes blocks; only the installer's blocks move the bar and the
        // tip.
        if (!m_showProgress)
            return;
        // The count is clamped to the bar's maximum, which check sets to the list's sizeKb, so
        // 12000 blocks on a 10000 bar show 10000.
        m_window->progressBar()->setValue(int(qMin<qint64>(blocks, m_window->progressBar()->maximum())));
        setTip(QStringLiteral("Am preluat %1Kb...").arg(blocks));
    });

    // Without a notification area there is no menu or icon; the progress window's button and
    // context menu give the close instead.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_menu = new QMenu;
        m_menu->addAction(QStringLiteral("Inchide."), this, &UpdaterController::closeByUser);
        m_tray = new QSystemTrayIcon(
            QApplication::style()->standardIcon(QStyle::SP_BrowserReload), this);
        m_tray->setContextMenu(m_menu);
    }
    setTip(QStringLiteral("Actualizare"));

    // The version comes from the arguments again; start has already made sure there are four. The
    // dialog runs modally, and only Accept counts as yes.
    askToUpdate = [this](const CheckOutcome& outcome) {
        CheckRequest request;
        RequestFromArguments(m_arguments, &request);
        NewVersionDialog dialog(ParseVersion(request.version), outcome.list.newest,
                                outcome.list.changes);
        return dialog.exec() == QDialog::Accepted;
    };
}

// The window and the menu are created without a parent, so they are deleted here; the tray icon is
// a child of this object.
UpdaterController::~UpdaterController() {
    delete m_window;
    delete m_menu;
}

void UpdaterController::begin() {
    if (m_tray)
        m_tray->show();
    m_startTimer.start(m_timings.startMs);
}

void UpdaterController::setTip(const QString& text) {
    m_tip = text;
    if (m_tray)
        m_tray->setToolTip(text);
}

void UpdaterController::bringToFront() {
    // Before the check the window is hidden; with a tray icon it stays hidden, while without one
    // the window is shown even though it is still empty.
    if (m_window->isHidden() && m_tray)
        return;  // nothing shown yet: the icon is all there is
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void UpdaterController::start() {
    // Too few arguments end the run at once, without removing the updater's file.
    if (m_arguments.size() < 4) {
        emit finished();
        return;
    }
    m_checkTimer.start(m_timings.checkMs);
}

void UpdaterController::check() {
    CheckRequest request;
    RequestFromArguments(m_arguments, &request);
    // During the check the bar runs from 0 to 10000 and stays at 0.
    m_window->setStatus(ResultText(CheckNewer));
    m_window->progressBar()->setRange(0, kDefaultSizeKb);
    m_window->progressBar()->setValue(0);
    const CheckOutcome outcome = RunCheck(m_download, m_serviceUrl, request, m_folder);
    // A close during the list download leaves the window and the result as they were.
    if (m_closing)
        return;
    m_result = outcome.code;
    m_window->setStatus(ResultText(outcome.code));
    // The bar's range becomes the list's SIZE, or 10000 when the list gives none.
    m_window->progressBar()->setRange(0, outcome.list.sizeKb);
    m_window->slideIn();

    if (outcome.code == CheckNewer) {
        // A program installed by the system's package manager is updated by it, not by us.
        if (isPackageInstall(m_installFolder)) {
            m_window->setStatus(
                QStringLiteral("A aparut versiunea %1. Actualizarea vine prin managerul de "
                               "pachete al sistemului.")
                    .arg(FormatVersion(outcome.list.newest)));
        } else {
            const QString newest = FormatVersion(outcome.list.newest);
            // The same version was fetched before and refused: it is not offered again as if
            // nothing had happened.
            if (ReadMachineSetting(QString::fromLatin1(kRefusedUpdateKey)) == newest)
                Mesaj(kTitle,
                      QStringLiteral("Versiunea %1 a mai fost descarcata, dar nu a trecut "
                                     "verificarea si a fost stearsa.\rDaca o descarcati din nou "
                                     "si se repeta, anuntati furnizorul programului.")
                          .arg(newest),
                      ButtonOk, KindWarning);
            // A decline goes straight on to the close delay.
            if (askToUpdate(outcome)) {
                const int code = fetchInstaller(outcome);
                if (m_closing)
                    return;
                // For example, an installer without a usable name gives CheckWriteError (3). The
                // close timer is not started, so the updater waits for the user to close it.
                if (code != CheckNewer) {
                    m_result = code;
                    Mesaj(kTitle, QStringLiteral("Eroare la actualizare!"), ButtonOk, KindError);
                    m_window->hide();
                    return;  // stays in the notification area until "Inchide."
                }
                const QString installer = QDir(m_installFolder).filePath(outcome.installerName);
                // A non-empty refusal means the bundle is rejected, and the text is shown to the
                // user as the reason.
                const QString refusal = BundleRefusal(installer, ParseVersion(request.version));
                if (!refusal.isEmpty()) {
                    // Deleted now, with a word: the program would otherwise delete it silently
                    // at its next start.
                    QFile::remove(installer);
                    QFile::remove(SignatureFileOf(installer));
                    WriteMachineSetting(QString::fromLatin1(kRefusedUpdateKey), newest);
                    // The shown result becomes 2 even though the download itself succeeded.
                    m_result = CheckNoConnection;
                    Mesaj(kTitle,
                          QStringLiteral("Actualizarea descarcata (versiunea %1) nu a trecut "
                                         "verificarea si a fost stearsa; nu s-a instalat nimic.\r"
                                         "Motiv: %2\rIncercati mai tarziu; daca se repeta, "
                                         "anuntati furnizorul programului.")
                              .arg(newest, refusal),
                          ButtonOk, KindError);
                    m_window->hide();
                    return;  // stays in the notification area until "Inchide."
                }
                // A bundle that passes clears the mark, so a later refusal of another version
                // starts afresh.
                WriteMachineSetting(QString::fromLatin1(kRefusedUpdateKey), QString());
                Mesaj(kTitle, QStringLiteral("Redeschideti programul pentru a fi actualizat!"),
                      ButtonOk, KindWarning);
            }
        }
    }
    // Reached when the list shows no newer version, for a package install, after a decline, and
    // after a verified download.
    m_closeTimer.start(m_timings.closeMs);
}

int UpdaterController::fetchInstaller(const CheckOutcome& outcome) {
    // With no usable local name nothing is downloaded.
    if (outcome.installerName.isEmpty())
        return CheckWriteError;
    const QString installer = QDir(m_installFolder).filePath(outcome.installerName);
    m_window->progressBar()->setValue(0);
    // The flag is set only for the installer, so the signature's blocks do not move the bar.
    m_showProgress = true;
    int code = m_download.download(QUrl(outcome.list.installerUrl), installer);
    m_showProgress = false;
    if (code == CheckNewer) {
        // The signature travels beside the installer; the program checks both at its start.
        code = m_download.download(QUrl(SignatureFileOf(outcome.list.installerUrl)),
                                   SignatureFileOf(installer));
        if (code != CheckNewer)
            QFile::remove(installer);
    }
    // After a close the tip keeps its closing text.
    if (!m_closing)
        setTip(QStringLiteral("Finalizare actualizare..."));
    return code;
}

void UpdaterController::closeAndRemove() {
    m_window->hide();
    // The updater's own file is removed only on this timed close, never on closeByUser.
    if (!m_selfFile.isEmpty())
        QFile::remove(m_selfFile);  // the program writes a fresh updater at its next start
    emit finished();
}

void UpdaterController::closeByUser() {
    // The flag is set first, so a check or fetch returning from the stopped download goes no
    // further.
    m_closing = true;
    m_startTimer.stop();
    m_checkTimer.stop();
    m_closeTimer.stop();
    m_download.stop();
    setTip(QStringLiteral("Inchidere Actualizare."));
    emit finished();
}

}  // namespace tolvan::updater
