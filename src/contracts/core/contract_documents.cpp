/*
 * Builds contract and sale-request documents by filling RTF templates from the data folder with
 * values from a Contract and its Parcels. WrittenContractPlaceholders and SaleRequestPlaceholders
 * turn fields into "[NAME]" to text pairs, and fillDocument replaces them in memory and writes the
 * output in one go. For a contract, WriteContractDocument first checks the user's template, then
 * copies its marked parcel row once per parcel into a numbered working copy. It fills that copy
 * into the contract's own file and adds a log row. OpenContractDocument and PrintContract build on
 * it to show the result or report its error.
 */
#include "contracts/core/contract_documents.h"

#include "contracts/core/operation.h"
#include "contracts/core/register.h"
#include "contracts/core/rtf_replace.h"
#include "contracts/core/rtf_rows.h"
#include "platform/files/output_file.h"
#include "platform/text/cp1250.h"
#include "platform/text/numbers.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"
#include "startup/core/helpers.h"
#include "startup/core/files.h"
#include "startup/core/interaction.h"

#include <QFile>
#include <QFileInfo>

namespace tolvan {
namespace {

// These underscore runs are printed in place of a number and its date when the contract or
// registration number is 0.
const QString kUnderscores14 = QStringLiteral("______________");
const QString kUnderscores16 = QStringLiteral("________________");

QString number(qint64 n) {
    return QString::number(n);
}
QString number(double v) {
    return text::formatShortest(v, 4);
}

// "12/A" or "12": the number, then "/" and the trimmed suffix when it is not blank.
QString numberWithSuffix(qint64 n, const QString& suffix) {
    // For example, (12, " A ") gives "12/A", and (12, "  ") gives "12".
    const QString s = suffix.trimmed();
    return s.isEmpty() ? number(n) : number(n) + QLatin1Char('/') + s;
}

// Placeholders are "[COLUMN" plus the row number plus "]", so parcel 3's area is "[SUPRAF3]". With
// a null parcel, every value becomes a single space so unused template rows print blank; the
// default Parcel only supplies values that are then dropped.
void addParcel(Placeholders& list, int k, const Parcel* p) {
    const QString n = QString::number(k);
    const auto add = [&](const char* column, const QString& value) {
        list.append({QLatin1Char('[') + QLatin1String(column) + n + QLatin1Char(']'),
                     p ? value : QStringLiteral(" ")});
    };
    const Parcel empty;
    const Parcel& q = p ? *p : empty;
    add("IDCON", number(q.idcon));
    add("IDPARC", number(q.idparc));
    add("TARLADEN", q.tarladen);
    add("TARLANR", q.tarlanr);
    add("PARCNR", number(q.parcnr));
    // The "/" is put in front here so the template can print the detail straight after PARCNR. A
    // blank detail gives a space instead.
    add("PARCDET", q.parcdet.isEmpty() ? QStringLiteral(" ") : QLatin1Char('/') + q.parcdet);
    add("BLOCF", number(q.blocf));
    add("CATEG", q.categ);
    add("CULTURA", q.cultura);
    add("SUPRAF", number(q.supraf));
    add("SUPU", number(q.supu));
    add("VECINN", q.vecinn);
    add("VECINE", q.vecine);
    add("VECINS", q.vecins);
    add("VECINV", q.vecinv);
    add("APARCNR", number(q.aparcnr));
    add("ACULTNR", q.acultnr);
    add("NRCAD", q.nrcad);
    add("NRCADOLD", q.nrcadold);
    add("LOCALIT", q.localit);
    add("SIRUTA", number(q.siruta));
    add("ACT", q.act);
    // Only rows without a parcel get an NRCRT value, which is a space.
    if (!p)
        add("NRCRT", QString());
}

QString templatePath(const QString& name) {
    return appState().dataFolder + QLatin1Char('/') + name;
}

// The template's bytes; empty with `error` set when it cannot be read.
QByteArray readTemplate(const QString& path, QString* error) {
    QFile file(path);
    // Testing isFile first means a missing path, or a folder, is reported as "does not exist"
    // instead of as a failed open. An offset of -1 marks an error with no position in the file.
    if (!QFileInfo(path).isFile()) {
        *error = RtfError{path, -1, QStringLiteral("sablonul nu exista")}.text();
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = RtfError{path, -1, QStringLiteral("sablonul nu poate fi citit: ") +
                                        file.errorString()}
                     .text();
        return {};
    }
    // An empty template gives empty bytes with no error, so callers test `error`, not the bytes.
    return file.readAll();
}

// The document filled in memory and written once, so a failure (damaged template, full
// disk, a link in the output's place) leaves no document behind. `templateName` is the
// user's template, named in any error about it; `sameBytes` says whether the bytes are
// that file's, so an offset in them is one the user can find.
QString fillDocument(const QByteArray& templateBytes, const QString& templateName,
                     bool sameBytes, const QString& dest, const Placeholders& values) {
    RtfReplacements replacements;
    for (const auto& [placeholder, value] : values) replacements.add(placeholder, value);
    const auto filled = fillRtf(templateBytes, replacements, templateName);
    if (!filled) {
        RtfError e = filled.error;
        // When the bytes are not the user's file, an offset would point into bytes the user cannot
        // see, so it is dropped.
        if (!sameBytes)
            e.offset = -1;
        return e.text();
    }
    QString error;
    // An empty return means success, and callers test for that.
    if (!files::writeWholeFile(dest, *filled.value, &error))
        return error;
    return {};
}

void open(DocumentResult& r) {
    // Only `opened` changes; the path and the error are left as they were.
    r.opened = ShowDocument(r.path);
}

}  // namespace

// Exact matches only, without trimming. For example, "LEI" gives "lei/ha" followed by the produce
// phrase, and "KG/HA" gives "kg/ha" followed by the money phrase.
QString RentPhrase(const QString& tipplata) {
    static const QString kProduce = QStringLiteral(
        " sau in produse \u00een echivalentul acestei sume la pretul pietei, in "
        "functie de anul productiv");
    static const QString kMoney = QStringLiteral(
        " sau \u00een bani, \u00een echivalentul acestei cantitati la pretul "
        "pietei, in functie de anul productiv");
    if (tipplata == QLatin1String("LEI"))
        return QStringLiteral("lei/ha") + kProduce;
    if (tipplata == QLatin1String("KG/HA"))
        return QStringLiteral("kg/ha") + kMoney;
    if (tipplata == QLatin1String("PROCENT"))
        return QStringLiteral("% din productia obtinuta") + kMoney;
    if (tipplata == QLatin1String("EURO") || tipplata == QLatin1String("USD"))
        return tipplata + QStringLiteral(" la cursul BNR din ziua platii");
    if (tipplata == QLatin1String("PRET FIX"))
        return QStringLiteral("lei") + kProduce;
    // A unit typed before the six were fixed: print what the contract says.
    return tipplata;
}

QString RentValueText(double valoare, const QString& tipplata) {
    // Money units (LEI, PRET FIX, EURO, USD) get two fixed decimals after trimming. KG/HA, PROCENT
    // and any other unit use the shortest form.
    const QString unit = tipplata.trimmed();
    if (unit == QLatin1String("LEI") || unit == QLatin1String("PRET FIX") ||
        unit == QLatin1String("EURO") || unit == QLatin1String("USD"))
        return text::formatFixed(valoare, 2);
    return number(valoare);
}

QString ContractDuration(const QDate& datacon, const QDate& expira) {
    // Days are ignored; only year and month count. From 2020-03-15 to 2025-03-01 gives 60 months,
    // which is "5 (...) ani". From 2020-03 to 2021-09 gives 18, which is "18 (...) luni". The same
    // month gives 0, which is printed as "0 (...) ani".
    const int months =
        (expira.year() * 12 + expira.month()) - (datacon.year() * 12 + datacon.month());
    if (months % 12 != 0)
        return QString::number(months) + QStringLiteral(" (") +
               NumberToWords(QString::number(months), 1) + QStringLiteral(") luni");
    const int years = months / 12;
    return QString::number(years) + QStringLiteral(" (") +
           NumberToWords(QString::number(years), 1) + QStringLiteral(") ani");
}

Placeholders WrittenContractPlaceholders(const Contract& c, const QList<Parcel>& parcels) {
    Placeholders list;
    const auto add = [&](const char* name, const QString& value) {
        list.append({QLatin1Char('[') + QLatin1String(name) + QLatin1Char(']'), value});
    };
    add("IDCON", number(c.idcon));
    add("TIPCON", c.tipcon);
    // A number of 0 means none has been given yet, so both the number and its date print as
    // underscore runs. The same rule holds for the registration below.
    add("NRCON", c.nrcon != 0 ? numberWithSuffix(c.nrcon, c.nrcper) : kUnderscores14);
    add("DATACON", c.nrcon != 0 ? dateText(c.datacon) : kUnderscores16);
    add("NRCPER", c.nrcper);
    add("NRINREG", c.nrinreg != 0 ? numberWithSuffix(c.nrinreg, c.nriper) : kUnderscores14);
    add("DATAINREG", c.nrinreg != 0 ? dateText(c.datainreg) : kUnderscores16);
    add("NRIPER", c.nriper);
    add("EXPIRA", dateText(c.expira));
    add("NUME1", c.nume1);
    add("CNP1", c.cnp1);
    add("ADRESA1", c.adresa1);
    add("LOC1", c.loc1);
    add("JUD1", c.jud1);
    add("MAMA", c.mama);
    add("TATA", c.tata);
    add("CISERIA", c.ciseria);
    add("CINR", c.cinr);
    add("CIPOL", c.cipol);
    add("ACTP", c.actp);
    add("TELEFON", c.telefon);
    add("EMAIL", c.email);
    add("NOTIFICARI", c.notificari);
    add("NUME2", c.nume2);
    add("CNP2", c.cnp2);
    // A contract without a total area prints nothing here.
    add("SUPRAFT", c.supraft ? number(*c.supraft) : QString());
    add("VALOARE", RentValueText(c.valoare, c.tipplata));
    add("TIPPLATA", RentPhrase(c.tipplata));
    add("OBS", c.obs);
    add("FISIER", c.fisier);
    add("ADRESA2", c.adresa2);
    add("LOC2", c.loc2);
    add("JUD2", c.jud2);
    // Rows count from 1, and [Nk] becomes "k.". For example, the third parcel's row starts with
    // "3." and takes parcels[2].
    for (int k = 1; k <= parcels.size(); ++k) {
        list.append({QStringLiteral("[N%1]").arg(k), QStringLiteral("%1.").arg(k)});
        addParcel(list, k, &parcels[k - 1]);
    }
    // Without parcels the marked row is still numbered 1 (see WriteContractDocument): it
    // prints empty rather than showing its placeholders.
    if (parcels.isEmpty())
        list.append({QStringLiteral("[N1]"), QStringLiteral(" ")});
    // Rows past the last parcel, up to kMaxTemplateParcelRows, get space values so any
    // placeholders left in the template print blank. With more parcels than that, the loop does
    // not run.
    for (int k = int(parcels.size()) + 1; k <= kMaxTemplateParcelRows; ++k)
        addParcel(list, k, nullptr);
    // An unreadable personal code takes the masculine forms and prints " - " for the birth date.
    const PersonalCode code = ReadPersonalCode(c.cnp1);
    const bool feminine = code.valid && !code.masculine;
    add("DATAN1", code.valid ? dateText(code.birthDate) : QStringLiteral(" - "));
    add("DL", feminine ? QStringLiteral("D-na.") : QStringLiteral("Dl."));
    add("SUBSEMNAT", feminine ? QStringLiteral("Subsemnata") : QStringLiteral("Subsemnatul"));
    add("DURATA", ContractDuration(c.datacon, c.expira));
    return list;
}

Placeholders SaleRequestPlaceholders(const Contract& c, const Parcel& p, const QString& price,
                                     const QDate& today) {
    const PersonalCode code = ReadPersonalCode(c.cnp1);
    // A sum of lei, printed with its two decimals like every other on the documents.
    const std::optional<double> typed = text::parseNumber(price);
    // A price that parses as a number is printed with two decimals; otherwise the trimmed text
    // goes in as typed. The same string is then spelled out for [PRETL].
    const QString lei = typed ? text::formatFixed(*typed, 2) : price.trimmed();
    QString parcel = number(p.parcnr);
    // The detail is tested after trimming but appended as stored. For example, parcel 45 with
    // detail "b" gives "45/b".
    if (!p.parcdet.trimmed().isEmpty())
        parcel += QLatin1Char('/') + p.parcdet;
    return {
        {QStringLiteral("[JUDET]"), c.jud1},
        {QStringLiteral("[LOCALIT]"), p.localit},
        {QStringLiteral("[LOC1]"), c.loc1},
        {QStringLiteral("[JUD1]"), c.jud1},
        {QStringLiteral("[ADRESA1]"), c.adresa1},
        {QStringLiteral("[PRIMARIA]"), QStringLiteral("U.A.T. ") + p.localit},
        {QStringLiteral("[NUME1]"), c.nume1},
        {QStringLiteral("[CNP1]"), c.cnp1},
        {QStringLiteral("[CISERIA]"), c.ciseria},
        {QStringLiteral("[CINR]"), c.cinr},
        {QStringLiteral("[CIPOL]"), c.cipol},
        {QStringLiteral("[DATAN]"), code.valid ? dateText(code.birthDate) : QStringLiteral(" - ")},
        {QStringLiteral("[NUME2]"), c.nume2},
        {QStringLiteral("[SUPRAF]"), number(p.supraf)},
        {QStringLiteral("[NRCAD]"), p.nrcad},
        {QStringLiteral("[NRCADOLD]"), p.nrcadold},
        {QStringLiteral("[DATAC]"), dateText(today)},
        {QStringLiteral("[NRTARLA]"), p.tarlanr},
        {QStringLiteral("[NRPARC]"), parcel},
        {QStringLiteral("[CATEG]"), p.categ},
        {QStringLiteral("[TARLA]"), p.tarladen},
        {QStringLiteral("[VECINN]"), p.vecinn},
        {QStringLiteral("[VECINE]"), p.vecine},
        {QStringLiteral("[VECINS]"), p.vecins},
        {QStringLiteral("[VECINV]"), p.vecinv},
        {QStringLiteral("[PRET]"), lei},
        {QStringLiteral("[PRETL]"), AmountInWords(lei)}};
}

// Only "ARENDA" picks ModCon3. Every other type, an empty one included, picks ModCon4.
QString ContractTemplateName(const QString& tipcon) {
    return tipcon == QLatin1String("ARENDA") ? QStringLiteral("ModCon3.rtf")
                                             : QStringLiteral("ModCon4.rtf");
}

DocumentResult WriteContractDocument(dbase::Database& db, const Contract& c,
                                     const QList<Parcel>& parcels) {
    const QString output = WrittenContractPath(c.idcon);
    // An existing output is returned as it is: the template is not read, nothing is written and no
    // log row is added.
    if (QFileInfo::exists(output))
        return {output, {}, true, false};

    const QString templ = templatePath(ContractTemplateName(c.tipcon));
    // A missing template triggers one deployment of the embedded files, and the test is then
    // repeated.
    if (!QFileInfo::exists(templ))
        DeployEmbeddedFiles();
    if (!QFileInfo::exists(templ))
        return DocumentResult::fail(QStringLiteral("Lipseste modelul de contract %1!").arg(templ));

    QString error;
    const QByteArray bytes = readTemplate(templ, &error);
    if (!error.isEmpty())
        return DocumentResult::fail(error);
    // Checked as the user's file, so a damaged template is reported by its own name and
    // with offsets into it, not into the working copy below.
    if (const auto parsed = RtfTemplate::parse(bytes, templ); !parsed)
        return DocumentResult::fail(parsed.error.text());

    // The rows are repeated in a private copy, so the user's template keeps its one row.
    const QString copy = FreeNumberedFileName(QStringLiteral("ModCon"), QStringLiteral(".rtf"));
    // An empty name means no free numbered file is left, so no working copy can be made.
    if (copy.isEmpty())
        return DocumentResult::fail(
            QStringLiteral("Nu se poate crea o copie de lucru a modelului in %1!")
                .arg(appState().programFolder));
    // A template whose parcel row was removed or made the table's last row still prints;
    // its row then stays as typed.
    const auto repeated = replicateRtfRows(bytes, text::toCp1250(QStringLiteral("[N*]")),
                                           std::max<int>(int(parcels.size()) - 1, 0), templ);
    // The row is copied once for each parcel after the first, so 3 parcels add 2 rows and 0 or 1
    // parcel adds none. When copying fails, the user's bytes are used unchanged.
    const QByteArray working = repeated ? *repeated.value : bytes;
    // The working copy is written to disk before filling, and a failed write stops the document.
    if (!files::writeWholeFile(copy, working, &error))
        return DocumentResult::fail(error);

    // Offsets into the repeated rows would point past the end of the user's file.
    error = fillDocument(working, templ, !repeated, output, WrittenContractPlaceholders(c, parcels));
    if (!error.isEmpty())
        return DocumentResult::fail(error);
    // The document is already written at this point; a failed log row is returned together with
    // the output path.
    if (auto s = AppendLogRow(db, QStringLiteral("Vizualizare/Listare Contract ") + c.nume2); !s)
        return {output, s.error().text(), false, false};
    return {output, {}, false, false};
}

DocumentResult WriteContractDocument(dbase::Database& db, qint64 idcon) {
    // The contract and its parcels are read first, and the first read error stops the call.
    auto contract = ReadContract(db, idcon);
    if (!contract)
        return DocumentResult::fail(contract.error().text());
    auto parcels = ReadParcels(db, idcon);
    if (!parcels)
        return DocumentResult::fail(parcels.error().text());
    return WriteContractDocument(db, *contract, *parcels);
}

DocumentResult OpenContractDocument(dbase::Database& db, const Contract& c,
                                    const QList<Parcel>& parcels) {
    // The document is shown only when writing succeeded.
    DocumentResult r = WriteContractDocument(db, c, parcels);
    if (r.ok())
        open(r);
    return r;
}

DocumentResult SaleRequestDocument(const Contract& c, const Parcel& p, const QString& price) {
    // Each request goes to a fresh numbered COF file, never over an earlier one.
    const QString output = FreeNumberedFileName(QStringLiteral("COF"), QStringLiteral(".rtf"));
    if (output.isEmpty())
        return DocumentResult::fail(
            QStringLiteral("Toate fisierele COF din %1 sunt deschise in alte programe!")
                .arg(appState().programFolder));
    const QString templ = templatePath(QStringLiteral("COf.rtf"));
    QString error;
    const QByteArray bytes = readTemplate(templ, &error);
    // A single `error` carries the result of both reading and filling, so a failed read skips
    // filling.
    if (error.isEmpty())
        error = fillDocument(bytes, templ, true, output,
                             SaleRequestPlaceholders(c, p, price, QDate::currentDate()));
    if (!error.isEmpty())
        return DocumentResult::fail(error);
    DocumentResult r{output, {}, false, false};
    open(r);
    return r;
}

void PrintContract(const Contract& c, const QList<Parcel>& parcelsAsShown) {
    // The database is opened for each call, and any failure ends in a message box rather than a
    // return value.
    auto db = dbase::Database::open(appState().dataFolder);
    const DocumentResult r = db ? OpenContractDocument(**db, c, parcelsAsShown)
                                : DocumentResult::fail(db.error().text());
    if (!r.ok())
        Mesaj(QStringLiteral("Listeaza Contract"), r.error, ButtonOk, KindError);
}

}  // namespace tolvan
