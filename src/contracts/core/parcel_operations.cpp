/*
 * Turns the parcel editor's typed fields into a Parcel and writes it. ValidateParcel normalises
 * and checks the fields in the editor's order, asks up to two questions and writes nothing.
 * AddParcel, ChangeParcel and DeleteParcel then read the contract for the log text and may ask
 * whether the written contract should be rebuilt. Each hands one SQL statement to writeParcel,
 * which runs it in one transaction with the contract's area recomputation and the log row. The
 * written contract file is removed only after that transaction commits, and only when the user
 * said yes.
 */
#include "contracts/core/parcel_operations.h"

#include "contracts/core/register.h"
#include "platform/text/numbers.h"
#include "platform/text/typed_text.h"
#include "startup/core/helpers.h"
#include "startup/core/interaction.h"

#include <QFile>

#include <cmath>

namespace tolvan {
namespace {

const QString kWrongValue = QStringLiteral("Valoare incorecta!");

// Typed text as the table will store and give it back (see normalizeTyped).
QString clean(const QString& text, const char* column) {
    // The order matters: typed text is normalised, cleaned and upper-cased before it is cut to the
    // column's width, so the width limit applies to the final text.
    return cutToWidth(CleanText(text::normalizeTyped(text)).toUpper(),
                      parcelTextWidth(QLatin1String(column)));
}

QString errorText(const dbase::Error& e) { return e.text(); }

QString number(double v) { return text::formatShortest(v, 4); }

// The log texts of the parcel operations; only the added parcel's names the suffix.
QString logText(const QString& prefix, const Contract& c, bool withSuffix) {
    // Example: nrcon 12, nrcper " A " and withSuffix give "12/A", followed by " / ", the contract
    // date as dateText writes it, ", " and the lessor's name with a closing period.
    QString nr = QString::number(c.nrcon);
    if (withSuffix && !c.nrcper.trimmed().isEmpty())
        nr += QLatin1Char('/') + c.nrcper.trimmed();
    return prefix + nr + QStringLiteral(" / ") + dateText(c.datacon) + QStringLiteral(", ") +
           c.nume1 + QLatin1Char('.');
}

bool askRebuildWrittenContract(qint64 idcon, const QString& title) {
    // When the written contract file does not exist, no question is asked and the answer counts as
    // no.
    if (!QFile::exists(WrittenContractPath(idcon)))
        return false;
    return Mesaj(title, QStringLiteral("Doriti sa refaceti vechiul contract scris?"),
                 ButtonDa | ButtonNu, KindConfirmation) == ResultYes;
}

// Runs the parcel statement, the area and the log row as one change.
OperationResult writeParcel(dbase::Database& db, const QString& sql, const QVariantList& params,
                            qint64 idcon, const QString& log, qint64 resultId) {
    // Every failure returns before tx.commit(), so this function commits the statement, the area
    // and the log row together or not at all. RecalcContractArea runs after the statement so that
    // it sees the changed parcel rows.
    dbase::Transaction tx(db);
    if (!tx.status())
        return OperationResult::fail(errorText(tx.status().error()));
    if (auto s = db.exec(sql, params); !s)
        return OperationResult::fail(errorText(s.error()));
    if (auto s = RecalcContractArea(db, idcon); !s)
        return OperationResult::fail(errorText(s.error()));
    if (auto s = AppendLogRow(db, log); !s)
        return OperationResult::fail(errorText(s.error()));
    if (auto s = tx.commit(); !s)
        return OperationResult::fail(errorText(s.error()));
    return OperationResult::ok(resultId);
}

}  // namespace

const QStringList& landCategories() {
    static const QStringList list = {"Teren arabil",
                                     "Pasuni naturale",
                                     "Fanete naturale",
                                     "Vii, pepiniere viticole si hameisti",
                                     "Teren cu vii abandonate",
                                     "Livezi, pepiniere, arbusti fructiferi",
                                     "Paduri",
                                     "Drumuri si cai ferate",
                                     "Constructii",
                                     "Terenuri degradate si neproductive",
                                     "Ape si balti"};
    return list;
}

dbase::Result<ParcelForm> NewParcelForm(dbase::Database& db) {
    // Only non-empty crop numbers count; when there are none, MIN gives NULL and the proposed crop
    // number stays empty.
    auto crop = db.scalar(QStringLiteral("SELECT MIN(ACULTNR) FROM Parcele WHERE ACULTNR <> ''"));
    if (!crop)
        return crop.error();
    ParcelForm f;
    f.parcNr = f.aparcNr = f.supraf = f.supu = f.blocF = QStringLiteral("0");
    f.acultNr = crop->isNull() ? QString() : crop->toString();
    f.categ = landCategories().first();
    return f;
}

ParcelForm ParcelFormFrom(const Parcel& p) {
    ParcelForm f;
    f.act = p.act;
    f.tarlaDen = p.tarladen;
    f.tarlaNr = p.tarlanr;
    f.parcNr = QString::number(p.parcnr);
    f.parcDet = p.parcdet;
    f.supraf = number(p.supraf);
    f.supu = number(p.supu);
    f.blocF = QString::number(p.blocf);
    // A category that is not on the list shows as empty, and ValidateParcel accepts an empty
    // category, so saving without picking one stores it empty.
    f.categ = landCategories().contains(p.categ) ? p.categ : QString();
    f.cultura = p.cultura;
    f.vecinN = p.vecinn;
    f.vecinE = p.vecine;
    f.vecinS = p.vecins;
    f.vecinV = p.vecinv;
    f.aparcNr = QString::number(p.aparcnr);
    f.acultNr = p.acultnr;
    f.nrCad = p.nrcad;
    f.nrCadOld = p.nrcadold;
    f.localit = p.localit;
    f.siruta = QString::number(p.siruta);
    return f;
}

ParcelValidation ValidateParcel(dbase::Database& db, qint64 editedId, const ParcelForm& f,
                                const QDate& contractDate, const QDate& contractExpiry) {
    ParcelValidation v;
    Parcel& p = v.record;
    const auto refuse = [&v](const QString& field, const QString& message) {
        v.check = CheckResult::refuse(field, message);
        return v;
    };

    // 1. Normalisation. The entry fields cannot hold a text that is not a number; a value
    // from elsewhere (the command line) that is not one is refused rather than stored as 0.
    const auto blocF = EntryNumber(f.blocF, 10);
    if (!blocF)
        return refuse(QStringLiteral("BlocF"), kWrongValue);
    // llround rounds to the nearest whole number, with halves going away from zero: "7.5" becomes
    // 8.
    p.blocf = std::llround(*blocF);
    const auto aparcNr = EntryNumber(f.aparcNr, 6);
    if (!aparcNr)
        return refuse(QStringLiteral("APARCNR"), kWrongValue);
    p.aparcnr = std::llround(*aparcNr);
    // The usable area box takes no minus, but typing the area copies it there: a negative
    // area (a correction) carries its minus into the usable area.
    const auto area = EntryNumber(f.supraf, 6, true);
    // When the area text is not a number, the usable area is read with no minus allowed; the
    // area's own error is raised further down, after the text fields.
    const auto supu = EntryNumber(f.supu, 6, area && *area < 0);
    if (!supu)
        return refuse(QStringLiteral("Supu"), kWrongValue);
    // Areas keep four decimals: 1.23456 becomes 1.2346.
    p.supu = std::round(*supu * 10000) / 10000;
    p.act = clean(f.act, "ACT");
    p.tarladen = clean(f.tarlaDen, "TARLADEN");
    p.tarlanr = clean(f.tarlaNr, "TARLANR");
    p.cultura = clean(f.cultura, "CULTURA");
    p.vecinn = clean(f.vecinN, "VECINN");
    p.vecine = clean(f.vecinE, "VECINE");
    p.vecins = clean(f.vecinS, "VECINS");
    p.vecinv = clean(f.vecinV, "VECINV");
    p.acultnr = clean(f.acultNr, "ACULTNR");
    p.nrcad = clean(f.nrCad, "NRCAD");
    p.nrcadold = clean(f.nrCadOld, "NRCADOLD");
    p.localit = clean(f.localit, "LOCALIT");
    // The category is neither upper-cased nor cut, because it must match the mixed-case list
    // entries exactly.
    p.categ = CleanText(text::normalizeTyped(f.categ));
    if (!p.categ.isEmpty() && !landCategories().contains(p.categ))
        return refuse(QStringLiteral("Categ"), kWrongValue);
    // SIRUTA is a number column behind a text box: blank is 0 (unknown), anything that is
    // not a whole number of at most 6 digits is refused instead of being lost.
    const QString siruta = CleanText(f.siruta);
    bool sirutaOk = siruta.isEmpty();
    // A text longer than six characters leaves sirutaOk false and is refused; "000123" reads as
    // 123, while "-1" and "12a" are refused.
    if (!sirutaOk && siruta.size() <= 6) {
        const qint64 value = siruta.toLongLong(&sirutaOk);
        sirutaOk = sirutaOk && value >= 0;
        p.siruta = sirutaOk ? value : 0;
    }
    if (!sirutaOk)
        return refuse(QStringLiteral("Siruta"), kWrongValue);
    if (!area)
        return refuse(QStringLiteral("Supraf"), kWrongValue);
    // Rounding happens before the zero test below, so 0.00004 becomes 0 and the user is asked for
    // a value again.
    p.supraf = std::round(*area * 10000) / 10000;

    // 2.
    if (p.supraf == 0)
        return refuse(QStringLiteral("Supraf"), QStringLiteral("Mai trebuie o valoare aici!"));
    // 3.
    const auto parcNr = EntryNumber(f.parcNr, 10);
    if (!parcNr)
        return refuse(QStringLiteral("ParcNr"), kWrongValue);
    // A zero or negative parcel number only prompts a question; "&Da" keeps it and continues, and
    // any other answer returns Declined.
    if (*parcNr <= 0 &&
        Mesaj(QStringLiteral("Adaugare parcela"),
              QStringLiteral("Nu ati scris numarul parcelei!\rContinuam asa?"), ButtonDa | ButtonNu,
              KindWarning) != ResultYes) {
        v.check = CheckResult::decline();
        return v;
    }
    // 4.
    p.parcnr = std::llround(*parcNr);
    p.parcdet = clean(f.parcDet, "PARCDET");

    // 5. The same parcel in a contract whose period overlaps this one's.
    auto other = db.query(
        QStringLiteral("SELECT P.IDPARC, P.SUPRAF, C.NRCON, C.NRCPER, C.DATACON, C.NUME1 "
                       "FROM Parcele P JOIN Contract C ON P.IDCON=C.IDCON "
                       "WHERE P.IDPARC <> ? AND P.TARLANR = ? AND P.PARCNR = ? AND P.TARLADEN = ? "
                       "AND P.PARCDET = ? AND C.DATACON < ? AND C.EXPIRA > ? LIMIT 1"),
        {editedId, p.tarlanr, p.parcnr, p.tarladen, p.parcdet, contractExpiry, contractDate});
    // The query matches on tarla number, parcel number, tarla name and parcel detail, and it
    // excludes only the edited parcel itself, so other parcels of the same contract can match.
    // Periods overlap only strictly: a contract whose EXPIRA equals this contract's date does not
    // clash.
    if (!other) {
        v.check = CheckResult::fail(errorText(other.error()));
        return v;
    }
    // 6.
    if (other->rowCount() > 0 && other->value(0, QStringLiteral("IDPARC")).toLongLong() != 0) {
        const QString text =
            QStringLiteral("Aceasta Parcela mai este arendata de ") +
            other->value(0, QStringLiteral("NUME1")).toString() + QStringLiteral("\r") +
            QStringLiteral("cu Contractul ") +
            QString::number(other->value(0, QStringLiteral("NRCON")).toLongLong()) +
            QLatin1Char('/') + dateText(other->value(0, QStringLiteral("DATACON")).toDate()) +
            QStringLiteral(" supraf.") + number(other->value(0, QStringLiteral("SUPRAF")).toDouble()) +
            QStringLiteral("ha !") + QStringLiteral("\r") + QStringLiteral("Continuati asa ?");
        if (Mesaj(QStringLiteral("Memorare Parcela"), text, ButtonDa | ButtonNu, KindWarning) !=
            ResultYes) {
            v.check = CheckResult::decline();
            return v;
        }
    }
    // Reaching this point means Accepted; v.record holds every normalised column except IDCON and
    // IDPARC, which the write operations set.
    v.check = CheckResult{};
    return v;
}

OperationResult AddParcel(dbase::Database& db, qint64 idcon, const Parcel& record) {
    auto contract = ReadContract(db, idcon);
    if (!contract)
        return OperationResult::fail(errorText(contract.error()));
    // The rebuild question is asked before the id is taken and before anything is written, so its
    // answer is known when the write ends.
    const bool rebuild = askRebuildWrittenContract(idcon, QStringLiteral("Adaugare Suprafata"));
    auto id = NewId(db, QStringLiteral("IDPARC"));
    if (!id)
        return OperationResult::fail(errorText(id.error()));
    Parcel p = record;
    p.idcon = idcon;
    p.idparc = *id;
    // The values are bound by position, so parcelValues must return them in the order of
    // parcelColumns, with one placeholder each.
    const QStringList columns = parcelColumns();
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    auto result = writeParcel(db,
                              QStringLiteral("INSERT INTO Parcele (%1) VALUES (%2)")
                                  .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                              parcelValues(p), idcon,
                              logText(QStringLiteral("Adaugare parcela la Contract Nr."), *contract, true),
                              p.idparc);
    if (result.done() && rebuild)
        QFile::remove(WrittenContractPath(idcon));
    return result;
}

OperationResult ChangeParcel(dbase::Database& db, qint64 idparc, const Parcel& record,
                             ParcelOrigin origin) {
    auto stored = ReadParcel(db, idparc);
    if (!stored)
        return OperationResult::fail(errorText(stored.error()));
    auto contract = ReadContract(db, stored->idcon);
    if (!contract)
        return OperationResult::fail(errorText(contract.error()));
    // Only the register asks about the written contract; from the parcel list, rebuild stays false
    // and the file is kept.
    const bool rebuild = origin == ParcelOrigin::Register &&
                         askRebuildWrittenContract(stored->idcon, QStringLiteral("Modificare Suprafata"));
    Parcel p = record;
    // IDCON comes from the stored parcel and the IDCON column is skipped below, so a change never
    // moves the parcel to another contract.
    p.idcon = stored->idcon;
    p.idparc = idparc;
    const QStringList columns = parcelColumns();
    const QVariantList values = parcelValues(p);
    QStringList sets;
    QVariantList params;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i] == QLatin1String("IDCON") || columns[i] == QLatin1String("IDPARC"))
            continue;
        sets << columns[i] + QStringLiteral(" = ?");
        params << values[i];
    }
    // The WHERE placeholder comes last, after one value per SET column, in the same column order.
    params << idparc;
    auto result = writeParcel(
        db, QStringLiteral("UPDATE Parcele SET %1 WHERE IDPARC = ?").arg(sets.join(QStringLiteral(", "))),
        params, p.idcon, logText(QStringLiteral("Modificare parcela la Contract Nr."), *contract, false),
        idparc);
    if (result.done() && rebuild)
        QFile::remove(WrittenContractPath(p.idcon));
    return result;
}

OperationResult DeleteParcel(dbase::Database& db, qint64 idparc, ParcelOrigin origin) {
    auto stored = ReadParcel(db, idparc);
    if (!stored)
        return OperationResult::fail(errorText(stored.error()));
    auto contract = ReadContract(db, stored->idcon);
    if (!contract)
        return OperationResult::fail(errorText(contract.error()));
    const bool fromRegister = origin == ParcelOrigin::Register;
    // The register and the parcel list ask with different texts and kinds; any answer other than
    // yes cancels and nothing is written.
    if (Mesaj(QStringLiteral("Stergere Suprafata"),
              fromRegister ? QStringLiteral("Stergeti suprafata selectata?")
                           : QStringLiteral("\rDoriti sa stergeti Suprafata selectata?"),
              ButtonDa | ButtonNu | DefaultNu,
              fromRegister ? KindConfirmation : KindWarning) != ResultYes)
        return OperationResult::cancel();
    // The rebuild question follows the delete question, so it is asked only after the user has
    // agreed to the deletion.
    const bool rebuild =
        fromRegister && askRebuildWrittenContract(stored->idcon, QStringLiteral("Stergere Suprafata"));
    // The result id is the deleted parcel's id; the area is recomputed for the contract it
    // belonged to.
    auto result = writeParcel(db, QStringLiteral("DELETE FROM Parcele WHERE IDPARC = ?"), {idparc},
                              stored->idcon,
                              logText(QStringLiteral("Stergere parcela la Contract Nr."), *contract, false),
                              idparc);
    if (result.done() && rebuild)
        QFile::remove(WrittenContractPath(stored->idcon));
    return result;
}

}  // namespace tolvan
