#pragma once
// "Copie - inlocuieste baza de date": a copy of the data saved into an archive, an earlier
// archive loaded in place of the data, and the way to the remote backup service.

#include <QDialog>
#include <functional>

class QPushButton;

namespace tolvan {

class BackupWindow : public QDialog {
    Q_OBJECT
public:
    explicit BackupWindow(QWidget* parent = nullptr);

    // Shows the window modally; true when a restore completed (the program must then end).
    bool ShowBackupWindow();

    // The remote backup window, given an archive to send or none (the third button). Until it
    // is set, the user is told the remote service is not available.
    using RemoteHandler = std::function<void(const QString& archive)>;
    void setRemoteHandler(RemoteHandler handler);
    // Hands `archive` (or none) to the remote backup window, or says it is not available.
    void sendToRemote(const QString& archive);

private:
    void saveCopy();
    void loadCopy();
    void remoteCopy();

    QPushButton* m_save;
    QPushButton* m_load;
    QPushButton* m_remote;
    RemoteHandler m_remoteHandler;
    bool m_restored = false;
};

}  // namespace tolvan
