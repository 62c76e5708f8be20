/*
 * Reads, checks and stores the administration settings that the shared AdministrationValues carry.
 * Machine-level settings keep the server and backup folders, with "-" standing for no folder. The
 * CONST section keeps the locality type, county and unit name, and each year's tax constants are
 * kept by LoadYearConstants and SaveYearConstants. The Change and Remove functions ask the user
 * through Mesaj or interaction() first, and only after a positive answer do they update both the
 * passed values and the stored setting. The template functions work on files in the data folder,
 * and DeployEmbeddedFiles writes any of them that are missing.
 */
#include "admin/core/administration.h"

#include "platform/text/numbers.h"
#include "startup/core/appstate.h"
#include "startup/core/counties.h"
#include "startup/core/embedded_files.h"
#include "startup/core/files.h"
#include "startup/core/folders.h"
#include "startup/core/helpers.h"
#include "startup/core/interaction.h"
#include "startup/core/password.h"
#include "startup/core/settings.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cmath>

namespace tolvan {
namespace {

// Section of the unit fields; it also acts as the fallback section for the year constants.
const QString kConst = QStringLiteral("CONST");

// The size check keeps a lone "/" intact, while "/data//" becomes "/data".
QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Indexes are stored multiplied by 10000 (see SaveAdministrationSettings), so 30000 reads as 3; a
// negative or too-large result falls back to the first entry.
int loadIndex(const QString& key, int count) {
    const qint64 index = ReadSettingNumber(kConst, key) / 10000;
    return index >= 0 && index < count ? static_cast<int>(index) : 0;
}

// Trailing slashes are dropped and case is ignored, so "/Data/" and "/data" count as the same
// folder.
bool sameFolder(const QString& a, const QString& b) {
    return withoutTrailingSlash(a).compare(withoutTrailingSlash(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Only the five constants are copied; constantsYear and the unit fields stay as they were.
void AdministrationValues::setConstants(const TaxConstants& k) {
    bazaC = k.bazaC;
    impozit = k.impozit;
    cassp = k.cassp;
    salarMin = k.salarMin;
    pretGrau = k.pretGrau;
}

// The order matters, because tipLoc is stored as a position in this list.
const QStringList& localityTypes() {
    static const QStringList types = {QStringLiteral("COMUNA"), QStringLiteral("ORASUL"),
                                      QStringLiteral("MUNICIPIUL")};
    return types;
}

// One function-local instance serves the whole running program.
AdministrationValues& administration() {
    static AdministrationValues values;
    return values;
}

QString defaultBackupFolder() {
    const QString folder = QDir::homePath() + QStringLiteral("/Salvari_Tolvan");
    // "-" is the marker that every caller treats as no backup folder.
    return QDir().mkpath(folder) ? folder : QStringLiteral("-");
}

void LoadAdministrationSettings(AdministrationValues& values) {
    QString backups = ReadMachineSetting(QStringLiteral("CALESALVARI")).trimmed();
    // An empty setting counts as a first start. "-" is never written here, so a failed mkpath is
    // tried again at the next start.
    if (backups.isEmpty()) {
        backups = defaultBackupFolder();
        if (backups != QLatin1String("-"))
            WriteMachineSetting(QStringLiteral("CALESALVARI"), backups);
    }
    values.caleSalvari = backups;

    const QString server = ReadMachineSetting(QStringLiteral("SERVER")).trimmed();
    values.caleServer = server.isEmpty() ? QStringLiteral("-") : server;

    values.tipLoc = loadIndex(QStringLiteral("TIPLOC"), localityTypes().size());
    values.judet = loadIndex(QStringLiteral("JUDET"), countyList().size());
    values.comuna = ReadSetting(kConst, QStringLiteral("COMUNA"));
    const int current = QDate::currentDate().year();
    values.constantsYear = current;
    const YearConstants y = LoadYearConstants(current);
    // Starts from the constants already in `values`, and a key is replaced only when y.from(key)
    // names a source for it.
    TaxConstants k = values.constants();
    for (const QString& key : taxConstantKeys())
        if (!y.from(key).isEmpty())
            *k.field(key) = y.values.value(key);
    values.setConstants(k);
}

bool SaveAdministrationSettings(const AdministrationValues& values, QString* error) {
    const int current = QDate::currentDate().year();
    // A constantsYear of 0 (unset) means the current year.
    const int year = values.constantsYear > 0 ? values.constantsYear : current;
    // The && chain stops at the first failed write, so later settings are not written and `error`
    // describes that failure.
    return WriteSettingNumber(kConst, QStringLiteral("TIPLOC"), qint64(values.tipLoc) * 10000, error) &&
           WriteSettingNumber(kConst, QStringLiteral("JUDET"), qint64(values.judet) * 10000, error) &&
           WriteSetting(kConst, QStringLiteral("COMUNA"), CleanText(values.comuna), error) &&
           SaveYearConstants(year, values.constants(), year == current, error);
}

bool CheckUnitName(const AdministrationValues& values) {
    // A filled-in name returns false without asking; otherwise the result is true only when the
    // user answers Da.
    if (!values.comuna.trimmed().isEmpty())
        return false;
    return Mesaj(QStringLiteral("Atentionare"),
                 QStringLiteral("Nu ati completat denumirea primariei la ") +
                     QStringLiteral("Administrare") + QStringLiteral("!") + QStringLiteral("\r") +
                     QStringLiteral("Doriti sa o completati acum?"),
                 ButtonDa | ButtonNu, KindWarning) == ResultYes;
}

bool ChangeAdministratorPassword(const QString& password, const QString& repeated) {
    // On a mismatch nothing is stored; the user gets a message and a beep.
    if (password != repeated) {
        Mesaj(QStringLiteral("Eroare la completare"),
              QStringLiteral("Nu ati scris parola noua la fel in cele doua casute !"), ButtonOk,
              KindError);
        interaction().beep();
        return false;
    }
    if (!password.isEmpty()) {
        // The password is stored encoded by CodeazaStr under INIT/WIN. The result of WriteSetting
        // is not checked, so success is reported anyway.
        WriteSetting(QStringLiteral("INIT"), QStringLiteral("WIN"), CodeazaStr(password));
        Mesaj(QStringLiteral("Confirmare"), QStringLiteral("Parola a fost schimbata cu succes!"),
              ButtonOk, KindInformation);
        return true;
    }
    // Two empty boxes mean a request to remove the password, so the user must confirm it.
    if (Mesaj(QStringLiteral("Eroare la completare"),
              QStringLiteral("ATENTIE !\r\nDoriti sa dezactivati parola de administrator?"),
              ButtonDa | ButtonNu, KindWarning) != ResultYes)
        return false;
    WriteSetting(QStringLiteral("INIT"), QStringLiteral("WIN"), QString());
    return true;
}

bool ChangeServerPath(AdministrationValues& values) {
    const AppState& state = appState();
    const auto chosen = interaction().chooseFolder(QStringLiteral("Indicati baza de date din retea"),
                                                   QString());
    // An empty optional means the user cancelled the chooser.
    if (!chosen)
        return false;
    const QString folder = withoutTrailingSlash(*chosen);
    // Both the data folder and the local data folder are refused, because network mode needs a
    // folder other than the local database.
    if (sameFolder(folder, state.dataFolder) || sameFolder(folder, state.localDataFolder)) {
        Mesaj(QStringLiteral("Selectare Cale salvari"),
              QStringLiteral("Baza de date nu poate fi cea locala!"), ButtonOk, KindError);
        return false;
    }
    if (!folderHoldsTables(folder)) {
        Mesaj(QStringLiteral("Conectare server"),
              QStringLiteral("Baza de date ") + folder + QStringLiteral("\r") +
                  QStringLiteral("NU este corecta!") + QStringLiteral("\r") +
                  QStringLiteral("Verificati ce-ati ales!"),
              ButtonOk, KindError);
        return false;
    }
    // The folder is stored in memory and in the machine setting; it takes effect only after a
    // restart.
    values.caleServer = folder;
    WriteMachineSetting(QStringLiteral("SERVER"), folder);
    Mesaj(QStringLiteral("Conectat la server"),
          QStringLiteral("Conectarea la server a reusit!\rPorniti programul din nou !"), ButtonOk,
          KindInformation);
    return true;
}

bool RemoveServerPath(AdministrationValues& values) {
    if (Mesaj(QStringLiteral("Stergere cale server"),
              QStringLiteral("Doriti sa va deconectati de la server?"),
              ButtonDa | ButtonNu | DefaultNu, KindConfirmation) != ResultYes)
        return false;
    // The stored setting becomes empty, and LoadAdministrationSettings shows that as "-" at the
    // next start.
    values.caleServer = QStringLiteral("  -");
    WriteMachineSetting(QStringLiteral("SERVER"), QString());
    Mesaj(QStringLiteral("Deconectat de la server"),
          QStringLiteral("Sunteti deconectat de la server!\rPorniti programul din nou !"), ButtonOk,
          KindInformation);
    return true;
}

bool ChangeBackupPath(AdministrationValues& values) {
    const AppState& state = appState();
    // The automatic backup folder can be set only on the machine that is not in network mode.
    if (state.networkMode()) {
        Mesaj(QStringLiteral("Salvare Automata"), QStringLiteral("Numai Serverul poate salva automat!"),
              ButtonOk, KindError);
        return false;
    }
    const auto chosen = interaction().chooseFolder(
        QStringLiteral("Indicati calea salvarilor automate"),
        values.caleSalvari == QLatin1String("-") ? QString() : values.caleSalvari);
    if (!chosen)
        return false;
    const QString folder = withoutTrailingSlash(*chosen);
    // A probe of its own name: a file of the user's in that folder is never touched.
    QTemporaryFile test(folder + QStringLiteral("/test.XXXXXX.txt"));
    if (!test.open()) {
        Mesaj(QStringLiteral("Stabilire cale salvari"),
              QStringLiteral("Nu pot scrie in ") + folder + QStringLiteral(" !") + QStringLiteral("\r") +
                  QStringLiteral("Alegeti alta cale, unde sa pot scrie!"),
              ButtonOk, KindError);
        return false;
    }
    // Closing and removing the probe leaves the chosen folder as it was.
    test.close();
    test.remove();
    values.caleSalvari = folder;
    WriteMachineSetting(QStringLiteral("CALESALVARI"), folder);
    Mesaj(QStringLiteral("Salvari automate"),
          QStringLiteral("Calea pentru Salvari Automate este acum \r") + folder + QStringLiteral("."),
          ButtonOk, KindInformation);
    return true;
}

bool RemoveBackupPath(AdministrationValues& values) {
    if (Mesaj(QStringLiteral("Stergere cale salvari"),
              QStringLiteral("Doriti sa dezactivati salvarea automata?"),
              ButtonDa | ButtonNu | DefaultNu, KindConfirmation) != ResultYes)
        return false;
    values.caleSalvari = QStringLiteral("-");
    // "-" is written rather than an empty value; LoadAdministrationSettings fills in the default
    // folder only when the value is empty, so a disabled backup stays disabled.
    WriteMachineSetting(QStringLiteral("CALESALVARI"), QStringLiteral("-"));
    Mesaj(QStringLiteral("Salvare Automata"), QStringLiteral("Salvarea automata a fost dezactivata!"),
          ButtonOk, KindInformation);
    return true;
}

void EditTemplate(const QString& fileName) {
    // caseBlindPath finds the file in the data folder whatever the case of its name. If it is
    // still missing, the embedded copies are written before it is opened.
    const QString file = caseBlindPath(appState().dataFolder, fileName);
    if (!QFileInfo::exists(file))
        DeployEmbeddedFiles();
    interaction().openDocument(file);
}

void ResetTemplate(const QString& fileName) {
    if (Mesaj(QStringLiteral("Refacere model listare"),
              QStringLiteral("\rDoriti sa punem inapoi Modelul initial?"), ButtonDa | ButtonNu,
              KindWarning) != ResultYes)
        return;
    const QString file = caseBlindPath(appState().dataFolder, fileName);
    QFile::remove(file);
    // If the file still exists after the remove, it could not be deleted, typically because it is
    // open, so nothing is redeployed.
    if (QFileInfo::exists(file)) {
        Mesaj(QStringLiteral("Refacere model initial"),
              QStringLiteral("\rModelul indicat este Deschis!\rInchideti-l si reincercati!"), ButtonOk,
              KindError);
        return;
    }
    DeployEmbeddedFiles();
    interaction().openDocument(file);
}

}  // namespace tolvan
