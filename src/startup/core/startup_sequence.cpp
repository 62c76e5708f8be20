/*
 * Runs the start-up of the program as a fixed sequence of steps over the shared appState() and the
 * optional hooks in startupServices(), and holds the closing rules of the session. run() sets the
 * C locale, resets the session fields, sets up the folders and records them in the settings files,
 * and offers to save work kept from earlier sessions. It then opens the archive given as the first
 * argument, using a work folder, or else uses the server folder from the machine settings. Last,
 * it checks and upgrades the database and packs the tables once a day. Every hook is tested before
 * it is called, so a hook that is not set is skipped.
 */
#include "startup/core/startup_sequence.h"

#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/files.h"
#include "startup/core/helpers.h"
#include "startup/core/interaction.h"
#include "startup/core/kept_work.h"
#include "startup/core/settings.h"
#include "startup/core/startup_services.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace tolvan {

// A function-local static, so one set of hooks for the whole process, built on the first call;
// callers fill its members before run() and the session functions read them.
StartupServices& startupServices() {
    static StartupServices services;
    return services;
}

namespace {
// The tables dailyPack() goes through, in this order; each one advances the progress bar by one
// step, whether or not packing is due that day.
const QStringList kTableList = {QStringLiteral("Contract"), QStringLiteral("Parcele"),
                                QStringLiteral("Plati2")};
}  // namespace

StartupSequence::StartupSequence(QString executableFolder, QStringList arguments, QDate today)
    : m_executableFolder(std::move(executableFolder)),
      m_arguments(std::move(arguments)),
      m_today(today) {}

// QDate::daysTo counts whole days, so 30 December 1899 gives 0, 1 January 1900 gives 2, and
// earlier dates give negative numbers.
qint64 StartupSequence::dayNumber(const QDate& date) {
    return QDate(1899, 12, 30).daysTo(date);
}

StartupSequence::Outcome StartupSequence::run(SplashView& view) {
    StartupServices& services = startupServices();

    // 1. The program's own formats, whatever the system locale says.
    QLocale::setDefault(QLocale::c());
    view.processEvents();

    // 2.
    AppState& state = appState();
    // These fields are reset before anything reads them, so nothing from an earlier run() carries
    // over into this session.
    state.operatorName = OperatorName();
    state.loggedIn = false;
    state.readOnlySession = false;
    state.amountFormat = QStringLiteral("0.00");
    view.setMaximum(100);

    // 3. and 4.
    if (!setFolders(view))
        return Outcome::EndProgram;

    // 5.
    if (services.handOverToInstaller && services.handOverToInstaller())
        return Outcome::EndProgram;
    view.processEvents();

    // Changes an earlier session could not write back into its archive, before anything
    // else is opened.
    offerKeptWork();
    view.processEvents();

    // 6. to 9.
    chooseArchiveOrRegister();
    view.setStatus(QStringLiteral("Lucru local."));
    // Only a first argument that ends in the archive extension (in any case) enters archive mode;
    // any other file given as an argument clears openArchive.
    if (!m_candidate.isEmpty() && m_candidate.endsWith(QLatin1String(kArchiveExtension),
                                                       Qt::CaseInsensitive))
        enterArchiveMode(view);
    else
        state.openArchive.clear();
    // Tested after enterArchiveMode(), because a failed open clears openArchive, and start-up then
    // falls back to the server or to the local data.
    if (state.openArchive.isEmpty())
        enterNetworkMode(view);
    view.processEvents();

    // 10.
    if (services.loadAdministrationSettings)
        services.loadAdministrationSettings();
    // The status still reads "Lucru local." only when archive mode did not replace it, so a
    // successful archive open keeps its own status text.
    if (state.networkMode() && view.status() == QLatin1String("Lucru local.")) {
        if (services.showServerFolder)
            services.showServerFolder(state.dataFolder);
        view.setStatus(QStringLiteral("Lucru in retea: ") + state.dataFolder);
    }

    // 11. and 12.
    if (!checkDatabase(view) || !dailyPack(view))
        return Outcome::EndProgram;

    // 13.
    if (!state.openArchive.isEmpty())
        view.setStatus(QStringLiteral("Lucru in salvarea: ") +
                       QFileInfo(state.openArchive).fileName().toUpper() + QLatin1Char('.'));

    // 14.
    if (services.resyncCounters)
        services.resyncCounters();
    view.processEvents();
    return Outcome::RunSession;
}

// The folders must be set first, because settingsFilePath() and machineSettingsFilePath() are
// built from appState() folders. The three writes ignore failure. The version is stored as fixed
// point in the section named by kProductNumber, so a version of 2.5 would be stored as 25000 and
// written as "2.5".
bool StartupSequence::setFolders(SplashView& view) {
    const QString programFolder = resolveProgramFolder(m_executableFolder);
    if (!initialiseFolders(programFolder, &m_error)) {
        Mesaj(QStringLiteral("Eroare"), m_error, ButtonOk, KindError);
        return false;
    }
    const AppState& state = appState();
    WriteMachineSetting(QStringLiteral("CALE"), state.programFolder);
    WriteMachineSetting(QStringLiteral("VER"), programVersionText());
    WriteSettingNumber(QString::number(kProductNumber), QStringLiteral("VER"),
                       qRound64(kProgramVersion * 10000));
    view.processEvents();
    return true;
}

namespace {

// cleanPath drops trailing slashes and resolves "." and "..", and the comparison ignores case, so
// "C:/a/b/" and "c:/A/x/../b" count as the same folder.
bool sameFolder(const QString& a, const QString& b) {
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

// A copy saved inside the temporary folder would go with it, one in a data folder would be
// packed into every later backup.
bool mayHoldCopy(const QString& target) {
    const AppState& state = appState();
    const QString folder = QFileInfo(target).absolutePath();
    const QString temp = QDir::cleanPath(state.tempFolder);
    // Rejects exactly the data folder, the local data folder and the temporary folder, plus any
    // folder below the temporary one. A subfolder of a data folder passes, because it is compared
    // for equality only.
    return !sameFolder(folder, state.dataFolder) && !sameFolder(folder, state.localDataFolder) &&
           !sameFolder(folder, temp) &&
           !QDir::cleanPath(folder).startsWith(temp + QLatin1Char('/'), Qt::CaseInsensitive);
}

}  // namespace

// Each kept work folder is first offered back to its own archive, then to a place the user
// chooses. It is deleted only after one write succeeds; otherwise it stays for the next start.
// Without writeKeptWork nothing is offered and every folder stays.
void StartupSequence::offerKeptWork() {
    const auto& write = startupServices().writeKeptWork;
    if (!write)
        return;
    const QString title = QStringLiteral("Salvare modificari");
    for (const QString& work : kept_work::Folders(appState().tempFolder)) {
        const QString archive = kept_work::ArchiveOf(work);
        const QString data = work + QStringLiteral("/Data");
        bool saved = false;
        if (Mesaj(title,
                  QStringLiteral("\rModificarile facute in salvarea ") + QFileInfo(archive).fileName() +
                      QStringLiteral(" nu au fost scrise in ea.\rAu ramas in ") + data +
                      QStringLiteral("\rLe scriem acum in ") + archive + QStringLiteral(" ?"),
                  ButtonDa | ButtonNu, KindConfirmation) == ResultYes)
            saved = write(data, archive);
        if (!saved && Mesaj(title, QStringLiteral("\rLe salvam in alt loc?"), ButtonDa | ButtonNu,
                            KindConfirmation) == ResultYes) {
            const auto chosen = interaction().chooseSaveFile(
                QStringLiteral("Unde salvam datele ?"), QString(), QStringLiteral("Arhiva Tolvan (*.tlv)"));
            if (chosen && !chosen->trimmed().isEmpty()) {
                QString target = QFileInfo(*chosen).absoluteFilePath();
                // A chosen name with no suffix gets kArchiveExtension appended; a name that
                // already has a suffix keeps it.
                if (QFileInfo(target).suffix().isEmpty())
                    target += QLatin1String(kArchiveExtension);
                if (mayHoldCopy(target))
                    saved = write(data, target);
                else
                    Mesaj(QStringLiteral("Salvare date"), QStringLiteral("\rNu puteti salva aici!"),
                          ButtonOk, KindError);
            }
        }
        if (saved) {
            DeleteFolder(work);
            Mesaj(QStringLiteral("Informatie"), QStringLiteral("\rSalvare incheiata cu succes !"),
                  ButtonOk, KindInformation);
        } else {
            Mesaj(title,
                  QStringLiteral("\rModificarile raman in ") + data +
                      QStringLiteral("\rVeti fi intrebat din nou la pornirea urmatoare."),
                  ButtonOk, KindWarning);
        }
    }
}

void StartupSequence::chooseArchiveOrRegister() {
    // Only an existing file counts. A folder or a missing path falls through to registering the
    // archive file type.
    if (!m_arguments.isEmpty() && QFileInfo(m_arguments.first()).isFile()) {
        m_candidate = QFileInfo(m_arguments.first()).absoluteFilePath();
        return;
    }
    if (startupServices().registerArchiveFileType)
        startupServices().registerArchiveFileType();
}

void StartupSequence::enterArchiveMode(SplashView& view) {
    AppState& state = appState();
    const auto& open = startupServices().openArchiveAtStart;
    if (!open) {
        Mesaj(QStringLiteral("Lucru in Salvare"),
              QStringLiteral("Aceasta versiune nu poate deschide salvari.\rLucram pe datele locale."),
              ButtonOk, KindWarning);
        state.openArchive.clear();
        return;
    }
    const QString work = NewWorkFolder(QStringLiteral("DIR"));
    if (work.isEmpty()) {
        Mesaj(QStringLiteral("Lucru in Salvare"),
              QStringLiteral("Nu pot crea folderul de lucru pentru salvare!"), ButtonOk, KindError);
        state.openArchive.clear();
        return;
    }
    // A full copy of the state is taken before the folders are redirected into the work folder, so
    // a failed open can put every field back at once.
    const AppState local = state;
    state.programFolder = work;
    state.dataFolder = work + QStringLiteral("/Data");
    state.localDataFolder = state.dataFolder;
    state.tempFolder = work + QStringLiteral("/Tmp");
    QDir().mkpath(state.dataFolder);
    QDir().mkpath(state.tempFolder);
    state.openArchive = m_candidate;
    // openArchive is set before the call, and the current directory moves only after a successful
    // open.
    if (!open(m_candidate, state.dataFolder)) {
        // An archive that cannot be opened leaves the local data in use, not an empty copy.
        state = local;
        state.openArchive.clear();
        DeleteFolder(work);
        return;
    }
    QDir::setCurrent(state.programFolder);
    view.setStatus(QStringLiteral("Lucru in Salvare: ") + QFileInfo(m_candidate).fileName());
}

void StartupSequence::enterNetworkMode(SplashView&) {
    AppState& state = appState();
    // Trailing slashes are removed, but a lone "/" is kept. An empty setting means no server, and
    // the local data stay in use.
    QString server = ReadMachineSetting(QStringLiteral("SERVER")).trimmed();
    while (server.size() > 1 && server.endsWith(QLatin1Char('/')))
        server.chop(1);
    if (server.isEmpty())
        return;
    if (folderHoldsTables(server)) {
        state.dataFolder = server;
        return;
    }
    // A server that does not hold the tables leaves dataFolder unchanged. Start-up goes on with
    // the local data after this message.
    Mesaj(QStringLiteral("Conectare server"),
          QStringLiteral("Baza de date ") + server + QStringLiteral("\r") +
              QStringLiteral("NU este accesibila sau este incompleta!") + QStringLiteral("\r") +
              QStringLiteral("Verificati conexiunea si baza si reporniti programul!"),
          ButtonOk, KindError);
}

bool StartupSequence::checkDatabase(SplashView& view) {
    const StartupServices& services = startupServices();
    view.setLabel(QStringLiteral("Verific baza de date ..."));
    view.setPosition(0);
    view.processEvents();
    // Missing tables are created before the upgrade runs. Only these two hooks can stop start-up;
    // the results of the purge and the deploy are ignored.
    if (services.createMissingTables && !services.createMissingTables(&m_error)) {
        Mesaj(QStringLiteral("Eroare"), m_error, ButtonOk, KindError);
        return false;
    }
    view.processEvents();
    if (services.purgeChangeLog)
        services.purgeChangeLog();
    view.processEvents();
    if (services.deployEmbeddedFiles)
        services.deployEmbeddedFiles();
    view.processEvents();
    if (services.upgradeDatabase && !services.upgradeDatabase(&m_error)) {
        Mesaj(QStringLiteral("Eroare"), m_error, ButtonOk, KindError);
        return false;
    }
    view.processEvents();
    return true;
}

bool StartupSequence::dailyPack(SplashView& view) {
    view.setMaximum(24);
    const qint64 today = dayNumber(m_today);
    // LASTPACK holds a day number in fixed point: day 45000 is stored as 450000000 and divided
    // back here. An absent value reads as 0, which differs from today, so the first start packs.
    const qint64 lastPack = ReadSettingNumber(QStringLiteral("CONST"), QStringLiteral("LASTPACK")) / 10000;
    const bool packToday = lastPack != today;
    // The day is stored before packing, so a failing pack is not retried at every start.
    if (packToday)
        WriteSettingNumber(QStringLiteral("CONST"), QStringLiteral("LASTPACK"), today * 10000);
    const auto& pack = startupServices().packTable;
    for (const QString& table : kTableList) {
        if (packToday && pack && !pack(table, &m_error)) {
            Mesaj(QStringLiteral("Eroare"), m_error, ButtonOk, KindError);
            return false;
        }
        view.step();
        view.processEvents();
    }
    return true;
}

namespace session {

// The loop has no upper bound and takes the first free number: if ddMMyyyy_0 exists, it tries
// ddMMyyyy_1, and so on.
QString automaticBackupTarget(const QString& folder, const QDate& today) {
    const QString base = folder + QLatin1Char('/') + today.toString(QStringLiteral("ddMMyyyy"));
    for (int n = 0;; ++n) {
        const QString target = base + QLatin1Char('_') + QString::number(n) + QLatin1String(kArchiveExtension);
        if (!QFileInfo::exists(target))
            return target;
    }
}

// Nothing is asked when there is no archive builder. Outside an archive, nothing is asked in
// network mode, with a locked toolbar, or when the backup folder is empty or "-".
bool askForBackup(bool toolbarUnlocked) {
    const AppState& state = appState();
    const StartupServices& services = startupServices();
    if (!services.buildArchive)
        return false;
    // In an archive the backup is the write-back: after Nu, a "copy of today's data" would
    // write the changes just declined into the archive all the same.
    if (!state.openArchive.isEmpty())
        return toolbarUnlocked &&
               Mesaj(QStringLiteral("Salvare modificari"), QStringLiteral("\rDoriti sa salvati modificarile ?"),
                     ButtonDa | ButtonNu, KindConfirmation) == ResultYes;
    const QString folder =
        services.automaticBackupFolder ? services.automaticBackupFolder().trimmed() : QString();
    if (!toolbarUnlocked || state.networkMode() || folder.isEmpty() || folder == QLatin1String("-"))
        return false;
    return Mesaj(QStringLiteral("Salvare Automata"),
                 QStringLiteral("\rDoriti sa facem o copie la datele de azi?"), ButtonDa | ButtonNu,
                 KindConfirmation) == ResultYes;
}

// The target is the open archive itself or a new name in the automatic backup folder. When the
// write into an archive fails, Keep marks the work folder so that offerKeptWork() finds it at the
// next start. The remote copy is sent only after a successful write, a Yes, and a set
// sendToRemote.
void finish(bool backupRequested, const QDate& today) {
    const AppState& state = appState();
    const StartupServices& services = startupServices();
    if (services.logAction)
        services.logAction(QStringLiteral("Inchidere Tolvan"));
    if (!backupRequested || !services.buildArchive)
        return;

    QString target = state.openArchive;
    if (target.isEmpty()) {
        // The folder name is not trimmed here, unlike in askForBackup(), and mkpath creates it
        // when it is missing.
        const QString folder = services.automaticBackupFolder ? services.automaticBackupFolder() : QString();
        QDir().mkpath(folder);
        target = automaticBackupTarget(folder, today);
    }
    // The archive writer puts the target in place only once it is complete and flushed, so the
    // archive worked on is never left half-written (a copy over it would be).
    const bool saved = services.buildArchive(target);
    if (!saved) {
        QString text = QStringLiteral("\rEroare la salvare!");
        if (!state.openArchive.isEmpty()) {
            // Marked, the work folder outlives this and every later session until its changes
            // are written back or saved elsewhere at a start.
            text += QStringLiteral("\rModificarile au ramas in ") + state.dataFolder;
            if (kept_work::Keep(state.programFolder, state.openArchive))
                text += QStringLiteral("\rLa pornirea urmatoare le puteti scrie in salvare sau in alt loc.");
        }
        Mesaj(QStringLiteral("Salvare automata"), text, ButtonOk, KindError);
    } else if (Mesaj(QStringLiteral("Copie la Distanta"),
                     QStringLiteral("\rDoriti sa transmiteti salvarea si pe Server?"),
                     ButtonDa | ButtonNu, KindConfirmation) == ResultYes &&
               services.sendToRemote) {
        services.sendToRemote(target);
    }
    // The work folder of an archive goes once its changes are in the archive, not before.
    if (!state.openArchive.isEmpty() && saved)
        DeleteFolder(state.programFolder);
}

// Works in programFolder, which is the work folder in archive mode. It removes Manual.pdf and
// Pop1.pdf to Pop7.pdf; QDir::remove only returns false for a file that is absent.
void removeSessionDocuments() {
    QDir dir(appState().programFolder);
    dir.remove(QStringLiteral("Manual.pdf"));
    for (int i = 1; i <= 7; ++i)
        dir.remove(QStringLiteral("Pop%1.pdf").arg(i));
}

}  // namespace session
}  // namespace tolvan
