#pragma once
// The updater's run: the arguments read after the start delay, the check after the check
// delay, the result shown in the sliding progress window, the new version offered and
// downloaded with its signature, and the closing that removes the updater's own file.
// The notification-area icon carries the progress in its tip and the "Inchide." entry; with
// no notification area the progress window stays on screen and has that entry instead.

#include "updater/core/block_download.h"
#include "updater/core/update_check.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QSystemTrayIcon;
class QMenu;

namespace tolvan::updater {

class UpdateProgressWindow;

struct UpdaterTimings {
    int startMs = 4000;
    int checkMs = 5000;
    int closeMs = 4000;
    int silenceMs = BlockDownload::kDefaultSilenceMs;
};

class UpdaterController : public QObject {
    Q_OBJECT
public:
    // `folder` is where the installer goes (the updater's own folder), `serviceUrl` the
    // maker's server, `selfFile` the file removed at the closing (empty: none).
    UpdaterController(const QStringList& arguments, const QString& folder,
                      const QString& serviceUrl, const QString& selfFile,
                      const UpdaterTimings& timings = {}, QObject* parent = nullptr);
    ~UpdaterController() override;

    // Where the installer goes, when not the updater's own folder: the folder of the program's
    // files. The program passes it as the fifth argument; isPackageInstall of it decides
    // whether the update comes through the package manager.
    void setInstallFolder(const QString& folder) { m_installFolder = folder; }

    void begin();
    // "Inchide.": stops a running download and ends without removing the updater's file.
    void closeByUser();
    // Another updater was started: show this one.
    void bringToFront();

    // Asks whether to fetch the new version; the new-version dialog unless a test sets it.
    std::function<bool(const CheckOutcome&)> askToUpdate;

    UpdateProgressWindow* progressWindow() const { return m_window; }
    QString tipText() const { return m_tip; }
    int result() const { return m_result; }

signals:
    // The updater is done; the program ends.
    void finished();

private:
    void start();
    void check();
    void closeAndRemove();
    void setTip(const QString& text);
    // 0 when the installer and its signature are in `folder`; else a failure code.
    int fetchInstaller(const CheckOutcome& outcome);

    QStringList m_arguments;
    QString m_folder, m_installFolder, m_serviceUrl, m_selfFile;
    UpdaterTimings m_timings;
    QTimer m_startTimer, m_checkTimer, m_closeTimer;
    BlockDownload m_download;
    UpdateProgressWindow* m_window;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    QString m_tip;
    bool m_showProgress = false;  // the installer's blocks move the bar, not the list's
    bool m_closing = false;
    int m_result = -1;
};

}  // namespace tolvan::updater
