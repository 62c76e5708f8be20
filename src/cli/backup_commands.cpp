// backup save, restore, list, verify, auto: the data folder's archives from the command line.

#include "admin/core/administration.h"
#include "admin/core/archive.h"
#include "admin/core/backup.h"
#include "cli/command.h"
#include "startup/core/appstate.h"
#include "startup/core/startup_sequence.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace tolvan::cli {
namespace {

// Every library error exits with ExitRefused, the same code as a refusal by the user; the message
// text goes to err().
int failed(const QString& what, const dbase::Error& e) {
    err() << what << e.text() << Qt::endl;
    return ExitRefused;
}

// Both paths are normalised with cleanPath and compared without regard to case. For example,
// "C:/Data/" and "c:/data" count as the same folder.
bool sameFolder(const QString& a, const QString& b) {
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

int save(const QString& file, bool yes) {
    CliInteraction interaction(yes);
    const AppState& state = appState();
    const QString target = QFileInfo(file).absoluteFilePath();
    // Only the target's own folder is compared with the data folder; in that case the save is
    // refused with a message.
    if (sameFolder(QFileInfo(target).path(), state.dataFolder)) {
        Mesaj(QStringLiteral("Salvare date"), QStringLiteral("\rNu puteti salva aici!"), ButtonOk, KindError);
        return ExitRefused;
    }
    // A target that already exists is replaced only on an answer of yes; any other answer refuses
    // the save.
    if (QFileInfo::exists(target) &&
        Mesaj(QStringLiteral("Atentionare"),
              QStringLiteral("\rVreti sa inlocuiti salvarea ") + QFileInfo(target).fileName() + u'?',
              ButtonDa | ButtonNu, KindWarning) != ResultYes)
        return ExitRefused;
    if (auto s = backup::MakeArchive(state.dataFolder, target); !s)
        return failed(QStringLiteral("Eroare la salvare: "), s.error());
    // The absolute path is printed on success, so a script can pick up where the archive went.
    out() << target << "\n";
    return ExitOk;
}

int restore(const QString& file, bool yes) {
    CliInteraction interaction(yes);
    // The restore asks for confirmation first, because it replaces the current data.
    if (Mesaj(QStringLiteral("Incarcare date"),
              QStringLiteral("Prin preluarea datelor dintr-o salvare anterioara,\rse sterg datele "
                             "curente si sunt inlocuite cu cele din salvare!\rContinuam operatiunea?"),
              ButtonDa | ButtonNu, KindWarning) != ResultYes)
        return ExitRefused;
    const AppState& state = appState();
    // The data folder is restored from the archive; DataBAK under the program folder is passed as
    // the third argument.
    if (auto s = backup::RestoreFolder(QFileInfo(file).absoluteFilePath(), state.dataFolder,
                                       state.programFolder + QStringLiteral("/DataBAK"));
        !s)
        return failed(QStringLiteral("Restaurare esuata! "), s.error());
    out() << "Restaurare incheiata cu succes !\n";
    return ExitOk;
}

int list(const QString& file, bool verify) {
    // verify refuses whatever a restore would refuse; list only needs the entries to be sound.
    auto entries = verify ? backup::VerifyBackup(file) : archive::VerifyArchive(file);
    if (!entries)
        return failed(QStringLiteral("Salvare deteriorata: "), entries.error());
    qint64 total = 0;
    for (const archive::Entry& e : *entries) {
        // list prints one "name<TAB>size" line per entry. verify prints only a summary: two
        // entries of 100 and 50 bytes give "ok: 2 fisiere, 150 octeti".
        if (!verify)
            out() << e.name << '\t' << e.size << "\n";
        total += e.size;
    }
    if (verify)
        out() << "ok: " << entries->size() << " fisiere, " << total << " octeti\n";
    return ExitOk;
}

// The automatic backup of the end of a session, for a nightly job.
int automatic() {
    // No automatic yes. The settings are read into a local object, and the shared administration()
    // is left untouched.
    CliInteraction interaction(false);
    AdministrationValues values;
    LoadAdministrationSettings(values);
    const QString folder = values.caleSalvari.trimmed();
    // After trimming, an empty value or "-" means the automatic backup is turned off. For example,
    // " - " counts as off too.
    if (folder.isEmpty() || folder == QLatin1String("-")) {
        err() << "Salvarea automata este dezactivata (CALESALVARI este \"-\")." << Qt::endl;
        return ExitRefused;
    }
    // mkpath creates the folder and any missing parents; it returns false only when it cannot.
    if (!QDir().mkpath(folder)) {
        err() << "Nu pot scrie in " << folder << " !" << Qt::endl;
        return ExitRefused;
    }
    // The archive name is derived from the backup folder and today's date.
    const QString target = session::automaticBackupTarget(folder, QDate::currentDate());
    if (auto s = backup::MakeArchive(appState().dataFolder, target); !s)
        return failed(QStringLiteral("Eroare la salvare: "), s.error());
    out() << target << "\n";
    return ExitOk;
}

int backupCommand(const QStringList& a) {
    QStringList args = a;
    // Every "--yes" is removed, wherever it stands. Only save and restore accept it. For example,
    // "backup list f --yes" leaves ["list","f"] with yes true and falls to the usage error.
    const bool yes = args.removeAll(QStringLiteral("--yes")) > 0;
    const QString verb = args.value(0);
    if (args.size() == 2 && verb == QLatin1String("save"))
        return save(args[1], yes);
    if (args.size() == 2 && verb == QLatin1String("restore"))
        return restore(args[1], yes);
    if (args.size() == 2 && !yes && verb == QLatin1String("list"))
        return list(args[1], false);
    if (args.size() == 2 && !yes && verb == QLatin1String("verify"))
        return list(args[1], true);
    if (args.size() == 1 && !yes && verb == QLatin1String("auto"))
        return automatic();
    return usageError(QStringLiteral("backup"));
}

// This static object registers the "backup" command with its usage text and backupCommand as
// handler.
const Registration registration{
    {QStringLiteral("backup"),
     QStringLiteral("backup save FILE [--yes] | backup restore FILE [--yes] | backup list FILE | "
                    "backup verify FILE | backup auto"),
     backupCommand},
};

}  // namespace
}  // namespace tolvan::cli
