/*
 * Covers the contract register's data side: the editor's form (blank with remembered defaults, or
 * filled from a stored contract), the check that turns a typed form into a Contract record, and
 * adding, changing, deleting and duplicating contracts. ValidateContract cleans every field the
 * way the table stores it, stops at the first refused field and asks the user about doubtful
 * overlaps through Mesaj. AddContract and ChangeContract then store the record it built. Add,
 * change, delete and duplicate each write their rows and their log row in one dbase::Transaction.
 * Work outside the database (the remembered defaults in the TEMP settings, removal of the written
 * contract file) happens only after the commit, and NewContractForm reads back the defaults that
 * AddContract writes.
 */
#include "contracts/core/contract_operations.h"

#include "contracts/core/register.h"
#include "platform/text/numbers.h"
#include "platform/text/typed_text.h"
#include "startup/core/counties.h"
#include "startup/core/helpers.h"
#include "startup/core/interaction.h"
#include "startup/core/settings.h"

#include <QFile>

#include <cmath>

namespace tolvan {
namespace {

// Settings section of the remembered defaults: AddContract writes it after a stored add, and
// NewContractForm reads it when asked to remember.
const QString kTemp = QStringLiteral("TEMP");
const QString kWrongValue = QStringLiteral("Valoare incorecta!");

// A remembered date is kept as "dd.MM.yyyy" text; an empty or malformed setting gives `today`, so
// the form never starts with an invalid date.
QDate rememberedDate(const QString& key, const QDate& today) {
    const QDate d = QDate::fromString(ReadSetting(kTemp, key), QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? d : today;
}

// Typed text as the table will store and give it back (see normalizeTyped), so every
// check compares like with like.
QString clean(const QString& typed, bool upper, const char* column) {
    // Order matters: normalise as the table stores it, clean, optionally upper-case, then cut to
    // the column's width, so an entry that is too long is trimmed rather than refused.
    const QString normal = text::normalizeTyped(typed);
    const QString t = upper ? CleanText(normal).toUpper() : CleanText(normal);
    return cutToWidth(t, contractTextWidth(QLatin1String(column)));
}

// A memo keeps its lines.
QString cleanMemo(const QString& typed, const char* column) {
    // Like clean, but CleanMemoText keeps the line breaks and the case is left as typed.
    return cutToWidth(CleanMemoText(text::normalizeTyped(typed)),
                      contractTextWidth(QLatin1String(column)));
}

// Rounds to four decimals, the same precision ContractFormFrom shows with formatShortest; e.g.
// 12.345678 becomes 12.3457.
double round4(double v) { return std::round(v * 10000) / 10000; }

QString errorText(const dbase::Error& e) { return e.text(); }

// "Doriti sa refaceti vechiul contract scris?" when the written contract exists; true when
// the file is to be removed after the change.
bool askRebuildWrittenContract(qint64 idcon, const QString& title) {
    // No written contract means no question, so a contract that was never printed changes
    // silently.
    if (!QFile::exists(WrittenContractPath(idcon)))
        return false;
    // Only the answer is taken here; ChangeContract removes the file after its commit, so a failed
    // change keeps it.
    return Mesaj(title, QStringLiteral("Doriti sa refaceti vechiul contract scris?"),
                 ButtonDa | ButtonNu, KindConfirmation) == ResultYes;
}

// A column list "A, B, C" and the markers "?, ?, ?" of the same length.
QString markers(int n) {
    // One "?" per column, joined by ", "; e.g. n = 3 gives "?, ?, ?".
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

dbase::Status insertRow(dbase::Database& db, const QString& table, const QStringList& columns,
                        const QVariantList& values) {
    // Values are bound, never spliced into the text; `columns` and `values` must have the same
    // length and order, as contractColumns and contractValues do.
    return db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, columns.join(QStringLiteral(", ")), markers(columns.size())),
                   values);
}

}  // namespace

// E.g. prefix "Adaugare Contract Nr." with contract number 12 gives "Adaugare Contract Nr.12 / "
// followed by the contract date as dateText writes it, ", ", the lessor and a full stop.
QString ContractLogText(const QString& prefix, const Contract& c) {
    return prefix + QString::number(c.nrcon) + QStringLiteral(" / ") + dateText(c.datacon) +
           QStringLiteral(", ") + c.nume1 + QLatin1Char('.');
}

// A bare insert with no transaction and no log row; the caller owns both.
dbase::Status InsertContractRow(dbase::Database& db, const Contract& c) {
    return insertRow(db, QStringLiteral("Contract"), contractColumns(), contractValues(c));
}

// A bare insert with no transaction and no log row; the caller owns both.
dbase::Status InsertParcelRow(dbase::Database& db, const Parcel& p) {
    return insertRow(db, QStringLiteral("Parcele"), parcelColumns(), parcelValues(p));
}

// The six payment units the editor offers; ValidateContract refuses any other unit, and
// ContractFormFrom shows a stored unit outside this list as none.
const QStringList& paymentUnits() {
    static const QStringList units = {"LEI", "KG/HA", "PROCENT", "EURO", "USD", "PRET FIX"};
    return units;
}

// Fails only when reading the contract types or the remembered lessee fails. Without `remembered`
// it returns today's dates, LEI, a value of 0 and empty names.
dbase::Result<ContractForm> NewContractForm(dbase::Database& db, const QDate& today,
                                            bool remembered) {
    auto types = ContractTypes(db);
    if (!types)
        return types.error();
    ContractForm f;
    // "ARENDA" is proposed only when the register knows no contract types yet; otherwise the type
    // is left for the user to choose.
    f.tipCon = types->isEmpty() ? QStringLiteral("ARENDA") : QString();
    f.dataCon = f.expira = f.dataInreg = today;
    f.nrInreg = QString();
    f.valoare = QStringLiteral("0");
    f.tipPlata = QStringLiteral("LEI");
    // Integer division of the JUDET setting by 10000 gives the index of the lessor's county; any
    // index outside the county list falls back to the first county.
    const qint64 county = ReadSettingNumber(QStringLiteral("CONST"), QStringLiteral("JUDET")) / 10000;
    f.jud1 = countyList().value(county >= 0 && county < countyList().size() ? int(county) : 0);
    if (!remembered)
        return f;
    f.dataCon = rememberedDate(QStringLiteral("DATACON"), today);
    f.expira = rememberedDate(QStringLiteral("EXPIRA"), today);
    f.nume1 = ReadSetting(kTemp, QStringLiteral("NUME1"));
    f.cnp1 = ReadSetting(kTemp, QStringLiteral("CNP1"));
    f.nume2 = ReadSetting(kTemp, QStringLiteral("NUME2"));
    f.cnp2 = ReadSetting(kTemp, QStringLiteral("CNP2"));
    // A known remembered lessee brings its address; the code stays the remembered one, since
    // the lookup's largest code may be another contract's.
    auto lessee = FindLessee(db, f.nume2);
    if (!lessee)
        return lessee.error();
    // An unknown lessee (an empty optional) leaves the address fields empty.
    if (*lessee) {
        f.adresa2 = (*lessee)->adresa2;
        f.loc2 = (*lessee)->loc2;
        f.jud2 = (*lessee)->jud2;
    }
    return f;
}

// Fills the editor from a stored contract. A county or payment unit outside its fixed list comes
// back empty; for the unit and the lessor's county, ValidateContract then keeps the stored value,
// while an empty lessee county is refused.
ContractForm ContractFormFrom(const Contract& c) {
    const auto inList = [](const QString& v, const QStringList& list) {
        return list.contains(v) ? v : QString();
    };
    ContractForm f;
    f.tipCon = c.tipcon;
    f.nrCon = QString::number(c.nrcon);
    f.nrcPer = c.nrcper;
    f.dataCon = c.datacon;
    f.expira = c.expira;
    f.nrInreg = QString::number(c.nrinreg);
    f.nriPer = c.nriper;
    f.dataInreg = c.datainreg;
    f.nume1 = c.nume1;
    f.cnp1 = c.cnp1;
    f.adresa1 = c.adresa1;
    f.loc1 = c.loc1;
    f.jud1 = inList(c.jud1, countyList());
    f.mama = c.mama;
    f.tata = c.tata;
    f.ciSeria = c.ciseria;
    f.ciNr = c.cinr;
    f.ciPol = c.cipol;
    f.actP = c.actp;
    f.telefon = c.telefon;
    f.email = c.email;
    f.nume2 = c.nume2;
    f.cnp2 = c.cnp2;
    f.adresa2 = c.adresa2;
    f.loc2 = c.loc2;
    f.jud2 = inList(c.jud2, countyList());
    // Four decimals at most, the precision round4 stores, in the shortest form.
    f.valoare = text::formatShortest(c.valoare, 4);
    f.tipPlata = inList(c.tipplata, paymentUnits());
    f.obs = c.obs;
    f.notificari = c.notificari;
    return f;
}

// Collapses every contract of the lessee into one row. Each MAX is taken per column on its own, so
// CNP2, ADRESA2, LOC2 and JUD2 may come from different contracts of the same lessee.
dbase::Result<std::optional<LesseeDetails>> FindLessee(dbase::Database& db, const QString& nume2) {
    // One lessee is one group: no GROUP BY, so SQLite need not sort the lessee's contracts
    // (all of them, when one company leases every parcel).
    auto r = db.query(QStringLiteral("SELECT COUNT(*) AS N, MAX(CNP2) AS CNP2, MAX(ADRESA2) AS ADRESA2, "
                                     "MAX(LOC2) AS LOC2, MAX(JUD2) AS JUD2 FROM Contract "
                                     "WHERE NUME2 = ?"),
                      {text::normalizeTyped(nume2)});
    if (!r)
        return r.error();
    // An empty name never finds a lessee, even when contracts with an empty NUME2 exist.
    if (r->value(0, "N").toLongLong() == 0 || nume2.isEmpty())
        return std::optional<LesseeDetails>();
    LesseeDetails d;
    d.cnp2 = r->value(0, "CNP2").toString();
    d.adresa2 = r->value(0, "ADRESA2").toString();
    d.loc2 = r->value(0, "LOC2").toString();
    const QString county = r->value(0, "JUD2").toString();
    // A stored county outside the fixed list is given as empty, as in the editor.
    d.jud2 = countyList().contains(county) ? county : QString();
    return std::optional<LesseeDetails>(d);
}

// Steps run in the order below and stop at the first refusal, whose field name tells the editor
// where to go back. A database error gives fail, a "no" to a warning gives decline, and only a
// full pass leaves an empty CheckResult. On a refusal `record` holds only the fields filled so
// far.
ContractValidation ValidateContract(dbase::Database& db, qint64 editedId, const ContractForm& f,
                                    const QDate& today) {
    ContractValidation v;
    Contract& c = v.record;
    // Sets the check and returns the whole validation as it stands, so each refusal is one
    // statement.
    const auto refuse = [&v](const QString& field, const QString& message) {
        v.check = CheckResult::refuse(field, message);
        return v;
    };

    // 1. The contract number.
    const auto nrCon = EntryNumber(f.nrCon, 12);
    // The number is rounded before the check, so "0.4" rounds to 0 and is refused, while "0.6"
    // becomes contract 1.
    if (!nrCon || std::llround(*nrCon) < 1)
        return refuse(QStringLiteral("NrCon"), QStringLiteral("Numar de contract incorect!"));
    c.nrcon = std::llround(*nrCon);
    // 2.
    c.nrcper = clean(f.nrcPer, true, "NRCPER");
    // 3. The period.
    if (!f.dataCon.isValid() || !f.expira.isValid() || !(f.dataCon < f.expira))
        return refuse(QStringLiteral("Expira"), QStringLiteral("Data Expirarii incorecta!"));
    c.datacon = f.dataCon;
    c.expira = f.expira;
    // The registration date is stored as given; nothing here checks it.
    c.datainreg = f.dataInreg;
    // 4. Normalisation. The entry fields cannot hold a text that is not a number; a value
    // from elsewhere (the command line) that is not one is refused rather than stored as 0.
    const auto nrInreg = EntryNumber(f.nrInreg, 12);
    if (!nrInreg)
        return refuse(QStringLiteral("NrInreg"), kWrongValue);
    c.nrinreg = std::llround(*nrInreg);
    const auto valoare = EntryNumber(f.valoare, 12);
    if (!valoare)
        return refuse(QStringLiteral("Valoare"), kWrongValue);
    // The value is rounded to four decimals before the PROCENT check below, which compares the
    // rounded value.
    c.valoare = round4(*valoare);
    c.tipcon = clean(f.tipCon, true, "TIPCON");
    c.nriper = clean(f.nriPer, true, "NRIPER");
    c.nume1 = clean(f.nume1, true, "NUME1");
    c.cnp1 = clean(f.cnp1, true, "CNP1");
    c.adresa1 = clean(f.adresa1, true, "ADRESA1");
    c.loc1 = clean(f.loc1, true, "LOC1");
    c.jud1 = clean(f.jud1, true, "JUD1");
    c.mama = clean(f.mama, true, "MAMA");
    c.tata = clean(f.tata, true, "TATA");
    c.ciseria = clean(f.ciSeria, true, "CISERIA");
    c.cinr = clean(f.ciNr, true, "CINR");
    c.cipol = clean(f.ciPol, true, "CIPOL");
    c.actp = clean(f.actP, true, "ACTP");
    c.telefon = clean(f.telefon, true, "TELEFON");
    // Email, the lessee's address and the lessee's locality keep their case; every other text
    // field is upper-cased.
    c.email = clean(f.email, false, "EMAIL");
    c.nume2 = clean(f.nume2, true, "NUME2");
    c.cnp2 = clean(f.cnp2, true, "CNP2");
    c.adresa2 = clean(f.adresa2, false, "ADRESA2");
    c.loc2 = clean(f.loc2, false, "LOC2");
    c.jud2 = clean(f.jud2, true, "JUD2");
    c.tipplata = clean(f.tipPlata, true, "TIPPLATA");
    c.obs = cleanMemo(f.obs, "OBS");
    c.notificari = cleanMemo(f.notificari, "NOTIFICARI");
    // The fixed lists: only their items can be chosen in the editor.
    if (!c.jud1.isEmpty() && !countyList().contains(c.jud1))
        return refuse(QStringLiteral("Jud1"), QStringLiteral("Nu ati ales niciun judet!"));
    // A unit outside the list can only come from the command line. None chosen (as the
    // editor shows a stored unit or county outside its list) keeps what the contract has.
    if (!c.tipplata.isEmpty() && !paymentUnits().contains(c.tipplata))
        return refuse(QStringLiteral("TipPlata"), kWrongValue);
    // editedId is -1 for a new contract; then nothing is read, and an empty unit or lessor county
    // stays empty. When editing, the stored contract is read only if one of them is empty.
    if ((c.tipplata.isEmpty() || c.jud1.isEmpty()) && editedId != -1) {
        auto stored = ReadContract(db, editedId);
        if (!stored) {
            v.check = CheckResult::fail(errorText(stored.error()));
            return v;
        }
        if (c.tipplata.isEmpty())
            c.tipplata = stored->tipplata;
        if (c.jud1.isEmpty())
            c.jud1 = stored->jud1;
    }

    // 5 - 12.
    if (c.tipcon.isEmpty())
        return refuse(QStringLiteral("TipCon"), QStringLiteral("Nu ati scris Tipul de contract !"));
    // After cleaning, a name needs at least three characters, so "AB" is refused.
    if (c.nume1.size() <= 2)
        return refuse(QStringLiteral("Nume1"), QStringLiteral("Nume incorect!"));
    if (c.nume2.size() <= 2)
        return refuse(QStringLiteral("Nume2"), QStringLiteral("Nume incorect!"));
    // An empty code is allowed; a non-empty one must pass as either a personal code or a fiscal
    // code.
    if (!c.cnp1.isEmpty() && !IsValidCnp(c.cnp1) && !IsValidCif(c.cnp1))
        return refuse(QStringLiteral("CNP1"), QStringLiteral("CNP/Cod Fiscal incorect!"));
    if (!c.cnp2.isEmpty() && !IsValidCnp(c.cnp2) && !IsValidCif(c.cnp2))
        return refuse(QStringLiteral("CNP2"), QStringLiteral("CNP/Cod Fiscal incorect!"));
    // Unlike the lessor's county, the lessee's county is required and never taken from the stored
    // contract.
    if (c.jud2.isEmpty() || !countyList().contains(c.jud2))
        return refuse(QStringLiteral("Jud2"), QStringLiteral("Nu ati ales niciun judet!"));
    // Only a share above 100 is refused; exactly 100 passes.
    if (c.tipplata == QLatin1String("PROCENT") && c.valoare > 100)
        return refuse(QStringLiteral("Valoare"), QStringLiteral("Ce avioane mi-ati scris aici ?!"));
    if (!c.email.isEmpty() && !IsValidEmail(c.email))
        return refuse(QStringLiteral("Email"), QStringLiteral("E-mail incorect!"));

    // 13. Another active contract with the same number, date, suffix and lessor.
    auto same = db.query(QStringLiteral("SELECT IDCON FROM Contract WHERE IDCON <> ? AND EXPIRA >= ? "
                                        "AND DATACON = ? AND NRCON = ? AND NRCPER = ? AND NUME1 = ? "
                                        "LIMIT 1"),
                         {editedId, today, c.datacon, c.nrcon, c.nrcper, c.nume1});
    if (!same) {
        v.check = CheckResult::fail(errorText(same.error()));
        return v;
    }
    // "Active" means the other contract has not expired by `today`. The edited contract is
    // excluded by its id; with -1, no row is excluded. NRCPER must match exactly, empty included.
    if (same->rowCount() > 0)
        return refuse(QStringLiteral("NrCon"),
                      QStringLiteral("Mai exista un contract activ cu acelasi numar!"));

    // 14. The same title deed in a contract that began before this one ends.
    if (!c.actp.isEmpty()) {
        // Only the other contract's start is compared with this contract's end; the other
        // contract's end date plays no part.
        auto deed = db.query(QStringLiteral("SELECT NRCON FROM Contract WHERE IDCON <> ? AND ACTP = ? "
                                            "AND DATACON < ? LIMIT 1"),
                             {editedId, c.actp, c.expira});
        if (!deed) {
            v.check = CheckResult::fail(errorText(deed.error()));
            return v;
        }
        if (deed->rowCount() > 0) {
            // The lines are separated by "\r"; the message names the first matching contract
            // number only.
            const QString text = QStringLiteral("\rActul de proprietate ") + c.actp + QStringLiteral("\r") +
                                 QStringLiteral("mai exista la Contractul nr.") +
                                 QString::number(deed->value(0, 0).toLongLong()) + QStringLiteral(" !") +
                                 QStringLiteral("\r") + QStringLiteral("Continuati asa?");
            // Any answer but yes declines, and nothing is stored.
            if (Mesaj(QStringLiteral("Verificare Contract"), text, ButtonDa | ButtonNu, KindWarning) !=
                ResultYes) {
                v.check = CheckResult::decline();
                return v;
            }
        }
    }

    // 15. The same lessor and lessee in an overlapping period.
    auto pair = db.query(QStringLiteral("SELECT IDCON FROM Contract WHERE IDCON <> ? AND CNP1 = ? "
                                        "AND CNP2 = ? AND EXPIRA > ? AND DATACON < ? LIMIT 1"),
                         {editedId, c.cnp1, c.cnp2, c.datacon, c.expira});
    if (!pair) {
        v.check = CheckResult::fail(errorText(pair.error()));
        return v;
    }
    // The periods overlap when the other contract ends after this one starts and starts before
    // this one ends. Both comparisons are strict, so a contract that ends on the day this one
    // starts does not count.
    if (pair->rowCount() > 0 &&
        Mesaj(QStringLiteral("Notificari"),
              QStringLiteral("Mai exista acest CNP arendas la un contract activ!\rContinuam asa?"),
              ButtonDa | ButtonNu, KindWarning) != ResultYes) {
        v.check = CheckResult::decline();
        return v;
    }

    // 16. The remembered defaults are written by AddContract, once the contract is stored.
    v.check = CheckResult{};
    return v;
}

// The id is taken before the transaction opens. Area and file are reset, so a new contract starts
// with no surface and no written contract, whatever the record carried.
OperationResult AddContract(dbase::Database& db, const Contract& record) {
    auto id = NewId(db, QStringLiteral("IDCON"));
    if (!id)
        return OperationResult::fail(errorText(id.error()));
    Contract c = record;
    c.idcon = *id;
    c.supraft = 0.0;
    c.fisier.clear();
    dbase::Transaction tx(db);
    if (!tx.status())
        return OperationResult::fail(errorText(tx.status().error()));
    if (auto s = insertRow(db, QStringLiteral("Contract"), contractColumns(), contractValues(c)); !s)
        return OperationResult::fail(errorText(s.error()));
    // The log text is built from the record after cutContractTexts, so the log holds the texts as
    // cut.
    cutContractTexts(c);
    if (auto s = AppendLogRow(db, ContractLogText(QStringLiteral("Adaugare Contract Nr."), c)); !s)
        return OperationResult::fail(errorText(s.error()));
    // Every earlier return leaves the transaction uncommitted, and the settings below are not
    // touched.
    if (auto s = tx.commit(); !s)
        return OperationResult::fail(errorText(s.error()));
    // The next new contract starts from this one; an add that failed proposes nothing new.
    WriteSetting(kTemp, QStringLiteral("DATACON"), dateText(c.datacon));
    WriteSetting(kTemp, QStringLiteral("EXPIRA"), dateText(c.expira));
    WriteSetting(kTemp, QStringLiteral("NUME1"), c.nume1);
    WriteSetting(kTemp, QStringLiteral("CNP1"), c.cnp1);
    WriteSetting(kTemp, QStringLiteral("NUME2"), c.nume2);
    WriteSetting(kTemp, QStringLiteral("CNP2"), c.cnp2);
    return OperationResult::ok(c.idcon);
}

// Reading the stored contract first makes sure it exists. The question about rebuilding is asked
// before anything changes, so it comes even when the update later fails.
OperationResult ChangeContract(dbase::Database& db, qint64 idcon, const Contract& record) {
    auto stored = ReadContract(db, idcon);
    if (!stored)
        return OperationResult::fail(errorText(stored.error()));
    const bool rebuild = askRebuildWrittenContract(idcon, QStringLiteral("Modificare Contract"));

    Contract c = record;
    c.idcon = idcon;
    QStringList columns = contractColumns();
    QVariantList values = contractValues(c);
    QStringList sets;
    QVariantList params;
    // IDCON, SUPRAFT and FISIER are left out, so the key, the stored surface and the file keep
    // their stored values. This relies on columns and values sharing one order.
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i] == QLatin1String("IDCON") || columns[i] == QLatin1String("SUPRAFT") ||
            columns[i] == QLatin1String("FISIER"))
            continue;
        sets << columns[i] + QStringLiteral(" = ?");
        params << values[i];
    }
    // The last bound value is the WHERE id, after all the SET values.
    params << idcon;
    dbase::Transaction tx(db);
    if (!tx.status())
        return OperationResult::fail(errorText(tx.status().error()));
    if (auto s = db.exec(QStringLiteral("UPDATE Contract SET %1 WHERE IDCON = ?")
                             .arg(sets.join(QStringLiteral(", "))),
                         params);
        !s)
        return OperationResult::fail(errorText(s.error()));
    cutContractTexts(c);
    if (auto s = AppendLogRow(db, ContractLogText(QStringLiteral("Modificare Contract Nr."), c)); !s)
        return OperationResult::fail(errorText(s.error()));
    if (auto s = tx.commit(); !s)
        return OperationResult::fail(errorText(s.error()));
    // Removed only after the commit, so a failed change never loses the written contract.
    if (rebuild)
        QFile::remove(WrittenContractPath(idcon));
    return OperationResult::ok(idcon);
}

// The stored row is read before the question, so the log names the number, date and lessor as
// stored. The default button is Nu.
OperationResult DeleteContract(dbase::Database& db, qint64 idcon) {
    auto stored = ReadContract(db, idcon);
    if (!stored)
        return OperationResult::fail(errorText(stored.error()));
    if (Mesaj(QStringLiteral("Stergere Contract"),
              QStringLiteral("Doriti sa stergeti contractul selectat?"),
              ButtonDa | ButtonNu | DefaultNu, KindConfirmation) != ResultYes)
        return OperationResult::cancel();

    // The contract, its parcels and its payments go together or not at all; the written
    // contract only once they are gone, so a failure never leaves a contract without it.
    dbase::Transaction tx(db);
    if (!tx.status())
        return OperationResult::fail(errorText(tx.status().error()));
    // All three tables are keyed by IDCON; a contract with no parcels or payments deletes without
    // error.
    for (const char* table : {"Contract", "Parcele", "Plati2"}) {
        if (auto s = db.exec(QStringLiteral("DELETE FROM %1 WHERE IDCON = ?").arg(QLatin1String(table)),
                             {idcon});
            !s)
            return OperationResult::fail(errorText(s.error()));
    }
    if (auto s = AppendLogRow(db, ContractLogText(QStringLiteral("Stergere Contract Nr."), *stored)); !s)
        return OperationResult::fail(errorText(s.error()));
    if (auto s = tx.commit(); !s)
        return OperationResult::fail(errorText(s.error()));
    // Removed only after the commit, so a failed delete leaves the written contract in place.
    const QString file = WrittenContractPath(idcon);
    if (QFile::exists(file))
        QFile::remove(file);
    return OperationResult::ok(idcon);
}

// Unlike AddContract, the copy keeps every stored column, SUPRAFT and FISIER included; only the
// ids change.
OperationResult DuplicateContract(dbase::Database& db, qint64 idcon) {
    auto stored = ReadContract(db, idcon);
    if (!stored)
        return OperationResult::fail(errorText(stored.error()));
    // One reference text serves both the question and the log row.
    const QString reference = ContractReference(*stored);
    if (Mesaj(QStringLiteral("Dublura Contract"),
              QStringLiteral("\rDoriti sa adaugam o dublura la Contractul ") + reference +
                  QStringLiteral(" ?"),
              ButtonDa | ButtonNu, KindConfirmation) != ResultYes)
        return OperationResult::cancel();

    // Whole rows as stored, so every column is copied whatever the table's layout.
    auto contract = db.query(QStringLiteral("SELECT * FROM Contract WHERE IDCON = ?"), {idcon});
    if (!contract)
        return OperationResult::fail(errorText(contract.error()));
    auto parcels = db.query(QStringLiteral("SELECT * FROM Parcele WHERE IDCON = ?"), {idcon});
    if (!parcels)
        return OperationResult::fail(errorText(parcels.error()));

    auto newId = NewId(db, QStringLiteral("IDCON"));
    if (!newId)
        return OperationResult::fail(errorText(newId.error()));
    dbase::Transaction tx(db);
    if (!tx.status())
        return OperationResult::fail(errorText(tx.status().error()));
    {
        // Row 0 is the contract that ReadContract found above; only its IDCON is replaced.
        QVariantList row = contract->row(0);
        row[contract->columnIndex(QStringLiteral("IDCON"))] = *newId;
        if (auto s = insertRow(db, QStringLiteral("Contract"), contract->columnNames(), row); !s)
            return OperationResult::fail(errorText(s.error()));
    }
    // Column positions are looked up once. Each parcel then gets the new contract id and a fresh
    // IDPARC of its own, taken inside the transaction, one per row.
    const int idconColumn = parcels->columnIndex(QStringLiteral("IDCON"));
    const int idparcColumn = parcels->columnIndex(QStringLiteral("IDPARC"));
    for (int i = 0; i < parcels->rowCount(); ++i) {
        auto idparc = NewId(db, QStringLiteral("IDPARC"));
        if (!idparc)
            return OperationResult::fail(errorText(idparc.error()));
        QVariantList row = parcels->row(i);
        row[idconColumn] = *newId;
        row[idparcColumn] = *idparc;
        if (auto s = insertRow(db, QStringLiteral("Parcele"), parcels->columnNames(), row); !s)
            return OperationResult::fail(errorText(s.error()));
    }
    if (auto s = AppendLogRow(db, QStringLiteral("Adaugare dublura la Contractul ") + reference +
                                      QLatin1Char('.'));
        !s)
        return OperationResult::fail(errorText(s.error()));
    if (auto s = tx.commit(); !s)
        return OperationResult::fail(errorText(s.error()));
    // Shown only after the commit; the returned id is the new contract's, not the original's.
    Mesaj(QStringLiteral("Dublare contract"),
          QStringLiteral("\r Am adaugat o dublura la Contractul selectat."), ButtonOk,
          KindInformation);
    return OperationResult::ok(*newId);
}

}  // namespace tolvan
