/*
 * Describes the register's four tables in one static list and uses it to create, check and repair
 * their files in the data folder. CreateMissingTables walks the layouts in list order and replaces
 * a file only when unfinishedTable judges its creation cut short. It then reports any table that
 * opens with a damage text. RepairTable hands one table to the dbase library's repair, with a
 * backup folder, and turns the counts it returns into a message.
 */
#include "datastore/core/tables.h"

#include "platform/dbase/table.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolvan {

using dbase::Field;

namespace {

// Short builders that keep the column lists below readable: character fields, numeric fields with
// optional decimals, and date fields.
Field C(const char* name, int width) { return Field::character(QLatin1String(name), width); }
Field N(const char* name, int width, int decimals = 0) {
    return Field::numeric(QLatin1String(name), width, decimals);
}
Field D(const char* name) { return Field::date(QLatin1String(name)); }

QList<TableLayout> makeLayouts() {
    return {
        {QStringLiteral("Log"),
         {N("IDLOG", 10), D("DATAL"), C("ORA", 12), C("ACTIUNE", 120), C("UTILIZATOR", 16)}},
        {QStringLiteral("Contract"),
         {N("IDCON", 10),     C("TIPCON", 32),     N("NRCON", 12),      C("NRCPER", 12),
          D("DATACON"),       N("NRINREG", 12),    C("NRIPER", 12),     D("DATAINREG"),
          D("EXPIRA"),        C("NUME1", 40),      C("CNP1", 13),       C("ADRESA1", 80),
          C("LOC1", 24),      C("JUD1", 24),       C("MAMA", 24),       C("TATA", 24),
          C("CISERIA", 4),    C("CINR", 10),       C("CIPOL", 32),      C("ACTP", 240),
          C("TELEFON", 25),   C("EMAIL", 60),      C("NOTIFICARI", 200), C("NUME2", 250),
          C("CNP2", 13),      C("ADRESA2", 80),    C("LOC2", 24),       C("JUD2", 24),
          N("SUPRAFT", 10, 4), N("VALOARE", 12, 4), C("OBS", 254),      C("TIPPLATA", 10),
          C("FISIER", 160)}},
        {QStringLiteral("Parcele"),
         {N("IDCON", 10),     N("IDPARC", 10),     C("ACT", 32),        C("TARLADEN", 32),
          C("TARLANR", 32),   N("PARCNR", 10),     C("PARCDET", 20),    N("APARCNR", 6),
          C("ACULTNR", 4),    N("BLOCF", 10),      C("NRCAD", 30),      C("NRCADOLD", 30),
          C("CATEG", 40),     C("CULTURA", 40),    N("SUPRAF", 10, 4),  N("SUPU", 10, 4),
          C("VECINN", 100),   C("VECINE", 100),    C("VECINS", 100),    C("VECINV", 100),
          C("LOCALIT", 32),   N("SIRUTA", 6)}},
        {QStringLiteral("Plati2"),
         {N("IDCON", 10),     N("IDPLATA", 10),    N("TIPPLATA", 6),    C("DOCJUS", 32),
          C("NRP", 12),       D("DATAP"),          N("ANAFERENT", 6),   C("PRODUS", 32),
          C("UM", 5),         N("BUC", 10, 2),     N("PRETU", 10, 2),   N("DEPLATA", 10, 2),
          N("PLATA", 10, 2),  C("SCOP", 240)}},
    };
}

}  // namespace

const QList<TableLayout>& tableLayouts() {
    // A function-local static, built once on the first call, so the pointers that tableLayout()
    // returns stay valid for the whole run.
    static const QList<TableLayout> layouts = makeLayouts();
    return layouts;
}

const TableLayout* tableLayout(const QString& name) {
    // A linear scan; "contract" and "CONTRACT" both find the Contract layout.
    for (const TableLayout& t : tableLayouts())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const QStringList& tableList() {
    static const QStringList list = {QStringLiteral("Contract"), QStringLiteral("Parcele"),
                                     QStringLiteral("Plati2")};
    return list;
}

QString tableFile(const QString& folder, const QString& name) {
    return caseBlindPath(folder, name + QStringLiteral(".dbf"));
}

dbase::Result<std::unique_ptr<dbase::Database>> openDataStore() {
    // Each call opens a new session on the data folder that appState() holds at that moment; the
    // caller owns it.
    return dbase::Database::open(appState().dataFolder);
}

namespace {

// A table whose creation was cut short by an older build: empty, or a header that declares no
// record and stops before one could follow. A short file whose count is not zero (or not there
// to read) may be a cut table that held rows: that one is left for the user to see.
bool unfinishedTable(const QString& path, const TableLayout& layout) {
    // A file that the table reader accepts is finished, whatever its size.
    if (dbase::Table::open(path, dbase::Table::ReadOnly))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(8);
    if (head.isEmpty() && f.size() == 0)
        return true;
    // Bytes 4 to 7 of a dBASE header hold the record count; a file too short to show all four, or
    // whose count is not zero, is kept.
    if (head.size() < 8 || head.mid(4, 4) != QByteArray(4, '\0'))
        return false;
    // One byte per record for the deletion flag, then each field's width: two fields of widths 10
    // and 12 give a record of 23 bytes.
    int recordLength = 1;
    for (const Field& field : layout.fields)
        recordLength += field.width;
    // The fixed header part, one descriptor per field and a closing byte; a file shorter than this
    // plus one record cannot hold a row.
    const qint64 headerLength = dbase::kHeaderSize + qint64(dbase::kDescriptorSize) * layout.fields.size() + 1;
    return f.size() < headerLength + recordLength;
}

}  // namespace

dbase::Status CreateMissingTables() {
    const QString folder = appState().dataFolder;
    for (const TableLayout& t : tableLayouts()) {
        const QString existing = tableFile(folder, t.name);
        if (QFileInfo::exists(existing)) {
            if (!unfinishedTable(existing, t))
                continue;
            // A failed removal returns with the path before any warning is shown.
            if (!QFile::remove(existing))
                return dbase::Error{existing, -1,
                                    QStringLiteral("tabela neterminata nu poate fi inlocuita")};
            Mesaj(QStringLiteral("Atentie"),
                  QStringLiteral("Tabela %1 era neterminata (o creare intrerupta) si nu avea nicio "
                                 "inregistrare; a fost creata din nou.")
                      .arg(QFileInfo(existing).fileName()),
                  ButtonOk, KindWarning);
        }
        // The new file takes the layout's own spelling of the name, not the spelling of a file
        // that was found and removed without regard to case. A failed creation returns at once, so
        // later tables in the list stay uncreated.
        if (auto s = dbase::Table::create(folder + QLatin1Char('/') + t.name +
                                              QStringLiteral(".dbf"),
                                          t.fields);
            !s)
            return s;
    }
    // Told once at the start: a table that will refuse changes until it is repaired.
    for (const TableLayout& t : tableLayouts()) {
        // A table that cannot be opened here is skipped silently; only one that opens with a
        // non-empty damage text is reported.
        auto table = dbase::Table::open(tableFile(folder, t.name), dbase::Table::ReadOnly);
        if (table && !(*table)->damage().isEmpty())
            Mesaj(QStringLiteral("Atentie"),
                  dbase::Error{(*table)->path(), 4, (*table)->damage()}.text(), ButtonOk,
                  KindWarning);
    }
    return {};
}

dbase::Result<QString> RepairTable(const QString& name) {
    const QString path = tableFile(appState().dataFolder, name);
    if (!QFileInfo::exists(path))
        return dbase::Error{path, -1, QStringLiteral("tabela nu exista")};
    // The original is copied to the Old folder under the program folder before the rewrite; the
    // returned counts feed the message below.
    auto r = dbase::repair(path, appState().programFolder + QStringLiteral("/Old"));
    if (!r)
        return r.error();
    // The message reports the records kept against those the header declared, and the extra bytes
    // left only in the backup, shown as 0 when the library returns a negative figure.
    return QStringLiteral("Tabela %1 a fost reparata: %2 inregistrari pastrate din %3 declarate; "
                          "%4 octeti in plus au ramas doar in copia originalului %5")
        .arg(QFileInfo(path).fileName())
        .arg(r->kept)
        .arg(r->declared)
        .arg(qMax<qint64>(0, r->bytesSetAside))
        .arg(QDir::toNativeSeparators(r->backupPath));
}

}  // namespace tolvan
