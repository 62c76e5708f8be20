#pragma once
// "Copie / Recupereaza date la Distanta": the remote backup account (log in, e-mail code,
// password by e-mail and change), storing a copy of the data on the server, the list of
// stored copies, deleting one and replacing the data by one. Each action is one exchange
// (remote/core/remote_exchange.h); its panel is disabled until the exchange ends, and closing
// the window abandons a running exchange.

#include "remote/core/remote_commands.h"
#include "remote/core/remote_exchange.h"
#include "remote/core/stored_backups.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QFrame;

namespace tolvan {

class NumericField;

class RemoteBackupWindow : public QDialog {
    Q_OBJECT
public:
    explicit RemoteBackupWindow(QWidget* parent = nullptr);
    ~RemoteBackupWindow() override;

    // Shows the window modally; with an archive, stores it right after a successful log-in
    // of a confirmed account and closes. True when a fetched copy replaced the data (the
    // program must then end).
    bool Open(const QString& archive = {});

    // Mask of at least five characters: login, code, account, actions, stored backups;
    // "0" hides a panel, anything else shows it.
    void ShowPanels(QString mask);

    // Seams: the new password prompt, the archive of the data folder, the restore.
    void setNewPasswordPrompt(std::function<std::optional<QString>()> prompt);
    void setArchiveBuilder(std::function<bool(const QString& target)> build);
    void setRestorer(std::function<bool(const QString& archive)> restore);

    RemoteExchange& exchange() { return m_exchange; }

    // The buttons' actions.
    void logIn();                 // "Conectare la cont"
    void checkCode();             // "Verifica Codul din e-mail"
    void sendPasswordByEmail();   // "Trimte-mi parola pe email !"
    void changePassword();        // "Schimba Parola"
    void storeCopy();             // "Salveaza o copie a datelor"
    void showStoredCopies();      // "Incarca o salvare anterioara"
    void deleteStoredCopy();      // "Sterge salvarea"
    void loadStoredCopy();        // "Incarca datele in program"
    void back();                  // "Inapoi"

    const QList<StoredBackup>& storedCopies() const { return m_stored; }
    QString panelMask() const;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QFrame* panel(const QString& name);
    void showProgress(const QString& text, qint64 position, qint64 maximum, bool visible);
    bool failed(const ExchangeOutcome& outcome);
    bool applyReply(const ExchangeOutcome& outcome);
    ExchangeOutcome exchangeWith(const QStringList& lines, const QStringList& attachments = {});
    void fillList(int selectRow);
    void updateListButtons();
    QString selectedId() const;
    void storeFailed();

    QFrame* m_login = nullptr;
    QFrame* m_code = nullptr;
    QFrame* m_account = nullptr;
    QFrame* m_actions = nullptr;
    QFrame* m_list = nullptr;
    QFrame* m_progressStrip = nullptr;

    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_remember = nullptr;
    QPushButton* m_connect = nullptr;
    QPushButton* m_sendPassword = nullptr;
    NumericField* m_codeField = nullptr;
    QPushButton* m_checkCode = nullptr;
    QLabel* m_accountEmail = nullptr;
    QLabel* m_createdOn = nullptr;
    QPushButton* m_changePassword = nullptr;
    QPushButton* m_store = nullptr;
    QPushButton* m_showList = nullptr;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_back = nullptr;
    QLabel* m_progressText = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_stop = nullptr;

    RemoteExchange m_exchange;
    QString m_uploadFile;
    bool m_addressConfirmed = true;
    bool m_restored = false;
    bool m_closing = false;  // closed by the user while an exchange ran
    QList<StoredBackup> m_stored;
    std::function<std::optional<QString>()> m_newPasswordPrompt;
    std::function<bool(const QString&)> m_buildArchive;
    std::function<bool(const QString&)> m_restore;
};

}  // namespace tolvan
