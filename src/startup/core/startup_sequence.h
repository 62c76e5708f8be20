#pragma once
// The start-up sequence of CTolvan, from the locale to the moment the toolbar window is
// shown, and the closing rules of the session. Plain logic: the splash window and the
// toolbar are reached through small views, so the sequence runs in tests without widgets.

#include <QDate>
#include <QString>
#include <QStringList>

namespace tolvan {

class SplashView {
public:
    virtual ~SplashView() = default;
    virtual void setLabel(const QString& text) = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual void setPosition(int position) = 0;
    virtual void step() = 0;
    virtual void setStatus(const QString& text) = 0;  // status panel 1 of the toolbar
    virtual QString status() const = 0;
    virtual void processEvents() = 0;
};

class StartupSequence {
public:
    enum class Outcome { RunSession, EndProgram };

    // `arguments` are the program's arguments without the program name.
    StartupSequence(QString executableFolder, QStringList arguments, QDate today);

    // Steps 1 to 14. On EndProgram, errorText() says why (may be empty for the
    // installer hand-over).
    Outcome run(SplashView& view);
    QString errorText() const { return m_error; }

    // Day number of a date: whole days since 30 December 1899.
    static qint64 dayNumber(const QDate& date);

private:
    bool setFolders(SplashView& view);
    void offerKeptWork();
    void chooseArchiveOrRegister();
    void enterArchiveMode(SplashView& view);
    void enterNetworkMode(SplashView& view);
    bool checkDatabase(SplashView& view);
    bool dailyPack(SplashView& view);

    QString m_executableFolder;
    QStringList m_arguments;
    QDate m_today;
    QString m_candidate;
    QString m_error;
};

// The closing and backup rules of the session.
namespace session {

// The target of an automatic backup in `folder`: folder/ddMMyyyy_n.tlv for the smallest
// n from 0 whose file does not exist.
QString automaticBackupTarget(const QString& folder, const QDate& today);

// Closing rule: asks the backup question that applies; true when a backup is requested.
bool askForBackup(bool toolbarUnlocked);

// After the toolbar closed: writes the requested backup, asks about the remote copy,
// deletes an archive's work folder once its changes are in the archive, or keeps and marks it
// when they could not be written (kept_work.h). Logs "Inchidere Tolvan" first.
void finish(bool backupRequested, const QDate& today);

// Removes the manual and the help pages the session may have written out.
void removeSessionDocuments();

}  // namespace session

}  // namespace tolvan
