/*
 * Builds the Excel reports of the contract register from workbook templates. Each report turns a
 * contract or parcel list into a `MemoryRows` table whose column names match the template. It
 * opens the template in a `ModelFiller`, replaces the heading placeholders, fills the rows and
 * hands the workbook to `finish`. `finish` either saves to a given path or saves and shows a
 * numbered file. The nominal table also queries the database for each contract's areas by land
 * category and re-sorts its rows by lessor. The plain entry points wrap the report functions and
 * show an error message only when a report fails.
 */
#include "reports/core/contract_exports.h"

#include "platform/text/collation.h"
#include "reports/core/model_filler.h"
#include "reports/core/report_output.h"
#include "reports/core/unit_totals.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"
#include "startup/core/helpers.h"
#include "startup/core/interaction.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tolvan {
namespace {

using Kind = RowSource::Kind;

// An invalid date becomes a null value rather than an invalid date, so the row holds no value for
// that column.
QVariant dateOrNull(const QDate& d) {
    return d.isValid() ? QVariant(d) : QVariant();
}

// "12/A/01.03.2015", or "12/ -" without a date: the nominal table's number and date texts.
QString numberAndDate(qint64 n, const QString& suffix, const QDate& date) {
    // The suffix is trimmed, and a suffix of only spaces is left out: 12 with suffix " " and no
    // date gives "12/ -".
    QString t = QString::number(n);
    if (!suffix.trimmed().isEmpty())
        t += QLatin1Char('/') + suffix.trimmed();
    t += QLatin1Char('/');
    t += date.isValid() ? dateText(date) : QStringLiteral(" -");
    return t;
}

// Saves the filled workbook where asked: `out`, or a numbered "Rap" file shown to the user.
DocumentResult finish(ModelFiller& model, const QString& out) {
    // The result always ends with either a path and no error, or an error and no path.
    DocumentResult r;
    if (out.isEmpty()) {
        // With no target path, success is judged by the file existing afterwards, not by whether
        // it could be shown.
        const bool shown = model.SaveAndShow();
        r.path = model.OutputFile();
        r.opened = shown;
        // A report saved but not shown is still made; only a missing file is a failure.
        if (r.path.isEmpty() || !QFileInfo::exists(r.path))
            r.error = model.errorString();
    } else if (model.SaveAs(out)) {
        r.path = out;
    } else {
        r.error = model.errorString();
        // A failed save closes the workbook here. After a successful save it is left to the
        // caller's `ModelFiller`.
        model.Close();
    }
    if (!r.error.isEmpty())
        r.path.clear();
    else if (r.path.isEmpty())
        r.error = QStringLiteral("Raportul nu a putut fi salvat.");
    return r;
}

// The embedded template `type` written afresh to a numbered file of the program folder.
QString extractTemplate(const QString& type, const QString& stem, QString* error) {
    // An empty name from `FreeNumberedFileName` is reported as every numbered file being open in
    // another program.
    const QString file = FreeNumberedFileName(stem, QStringLiteral(".xls"));
    if (file.isEmpty()) {
        *error = QStringLiteral("Toate fisierele %1 din %2 sunt deschise in alte programe!")
                     .arg(stem, appState().programFolder);
        return {};
    }
    // The template is extracted at each call, so an edited copy left from an earlier run is not
    // reused.
    if (!ExtractResourceToFile(type, QStringLiteral("Model"), file)) {
        *error = QStringLiteral("Modelul %1 nu poate fi scris in %2!").arg(type, file);
        return {};
    }
    return file;
}

void showFailure(const QString& title, const DocumentResult& r) {
    // Success is silent; only a failed result is shown, under the caller's title.
    if (!r.ok())
        Mesaj(title, r.error, ButtonOk, KindError);
}

}  // namespace

dbase::Result<MemoryRows> NominalTableRows(dbase::Database& db, const QList<Contract>& contracts) {
    // One row per contract and category, ordered by category within a contract, so each contract's
    // list below is already sorted.
    auto areas =
        db.query(QStringLiteral("SELECT IDCON, CATEG, SUM(SUPRAF) AS TSUP FROM Parcele "
                                "GROUP BY IDCON, CATEG ORDER BY IDCON, CATEG"));
    if (!areas)
        return areas.error();
    struct Category {
        QString name;
        double area = 0;
    };
    QHash<qint64, QList<Category>> byContract;
    for (int r = 0; r < areas->rowCount(); ++r)
        byContract[areas->value(r, 0).toLongLong()].append(
            {areas->value(r, 1).toString(), areas->value(r, 2).toDouble()});

    MemoryRows rows({{"NUME1", Kind::Text},
                     {"NDCON", Kind::Text},
                     {"NDINR", Kind::Text},
                     {"SUP", Kind::Number},
                     {"DURATA", Kind::Number},
                     {"CATEG", Kind::Text}});
    // Progress advances once per 30 contracts. For 95 contracts the maximum is 3 and steps fall at
    // contracts 30, 60 and 90. Under 30 contracts no step is made.
    const int maximum = int(contracts.size()) / 30;
    ProgressScope progress(QStringLiteral("Pregatesc tabelul..."), maximum);
    for (int i = 0; i < contracts.size(); ++i) {
        const Contract& c = contracts[i];
        if ((i + 1) % 30 == 0)
            progress.step();
        const QList<Category> cats = byContract.value(c.idcon);
        QString categ = QStringLiteral(" - ");
        double sup = 0;
        // An empty category sorts first; such a contract shows " - " as the old tables do.
        if (!cats.isEmpty() && !cats.first().name.isEmpty()) {
            QString joined;
            for (const Category& cat : cats) {
                joined += cat.name + QStringLiteral("; ");
                sup += cat.area;
            }
            // The trim removes only the trailing space: categories "A" 1.5 and "B" 0.25 give "A;
            // B;" and area 1.75.
            categ = joined.trimmed();
        }
        // Only calendar years count: 01.03.2015 to 28.02.2020 gives 5. A missing date gives 0.
        const int durata =
            c.expira.isValid() && c.datacon.isValid() ? c.expira.year() - c.datacon.year() : 0;
        // The area is rounded to four decimals, so 1.234567 becomes 1.2346.
        rows.addRow({cutToWidth(c.nume1, 40),
                     cutToWidth(numberAndDate(c.nrcon, c.nrcper, c.datacon), 45),
                     cutToWidth(numberAndDate(c.nrinreg, c.nriper, c.datainreg), 45),
                     std::round(sup * 10000) / 10000, durata, cutToWidth(categ, 250)});
    }
    return rows;
}

MemoryRows ContractRows(const QList<Contract>& contracts) {
    // Each value in `addRow` below must stand at the same position as its column here; the two
    // lists are matched by order only.
    MemoryRows rows({{"IDCON", Kind::Number}, {"TIPCON", Kind::Text},     {"NRCON", Kind::Number},
                     {"NRCPER", Kind::Text},  {"DATACON", Kind::Date},    {"NRINREG", Kind::Number},
                     {"NRIPER", Kind::Text},  {"DATAINREG", Kind::Date},  {"EXPIRA", Kind::Date},
                     {"NUME1", Kind::Text},   {"CNP1", Kind::Text},       {"ADRESA1", Kind::Text},
                     {"LOC1", Kind::Text},    {"JUD1", Kind::Text},       {"MAMA", Kind::Text},
                     {"TATA", Kind::Text},    {"CISERIA", Kind::Text},    {"CINR", Kind::Text},
                     {"CIPOL", Kind::Text},   {"ACTP", Kind::Text},       {"TELEFON", Kind::Text},
                     {"EMAIL", Kind::Text},   {"NOTIFICARI", Kind::Text}, {"NUME2", Kind::Text},
                     {"CNP2", Kind::Text},    {"ADRESA2", Kind::Text},    {"LOC2", Kind::Text},
                     {"JUD2", Kind::Text},    {"SUPRAFT", Kind::Number},  {"VALOARE", Kind::Number},
                     {"OBS", Kind::Text},     {"TIPPLATA", Kind::Text},   {"FISIER", Kind::Text}});
    // Missing dates and an absent `supraft` become null values.
    for (const Contract& c : contracts)
        rows.addRow({c.idcon,
                     c.tipcon,
                     c.nrcon,
                     c.nrcper,
                     dateOrNull(c.datacon),
                     c.nrinreg,
                     c.nriper,
                     dateOrNull(c.datainreg),
                     dateOrNull(c.expira),
                     c.nume1,
                     c.cnp1,
                     c.adresa1,
                     c.loc1,
                     c.jud1,
                     c.mama,
                     c.tata,
                     c.ciseria,
                     c.cinr,
                     c.cipol,
                     c.actp,
                     c.telefon,
                     c.email,
                     c.notificari,
                     c.nume2,
                     c.cnp2,
                     c.adresa2,
                     c.loc2,
                     c.jud2,
                     c.supraft ? QVariant(*c.supraft) : QVariant(),
                     c.valoare,
                     c.obs,
                     c.tipplata,
                     c.fisier});
    return rows;
}

MemoryRows ParcelRows(const QList<Parcel>& parcels) {
    // As with contracts, the value order in `addRow` must follow this column order.
    MemoryRows rows({{"IDCON", Kind::Number},  {"IDPARC", Kind::Number},  {"ACT", Kind::Text},
                     {"TARLADEN", Kind::Text}, {"TARLANR", Kind::Text},   {"PARCNR", Kind::Number},
                     {"PARCDET", Kind::Text},  {"APARCNR", Kind::Number}, {"ACULTNR", Kind::Text},
                     {"BLOCF", Kind::Number},  {"NRCAD", Kind::Text},     {"NRCADOLD", Kind::Text},
                     {"CATEG", Kind::Text},    {"CULTURA", Kind::Text},   {"SUPRAF", Kind::Number},
                     {"SUPU", Kind::Number},   {"VECINN", Kind::Text},    {"VECINE", Kind::Text},
                     {"VECINS", Kind::Text},   {"VECINV", Kind::Text},    {"LOCALIT", Kind::Text},
                     {"SIRUTA", Kind::Number}});
    for (const Parcel& p : parcels)
        rows.addRow({p.idcon,   p.idparc,  p.act,     p.tarladen, p.tarlanr, p.parcnr,
                     p.parcdet, p.aparcnr, p.acultnr, p.blocf,    p.nrcad,   p.nrcadold,
                     p.categ,   p.cultura, p.supraf,  p.supu,     p.vecinn,  p.vecine,
                     p.vecins,  p.vecinv,  p.localit, p.siruta});
    return rows;
}

DocumentResult NominalTableReport(dbase::Database& db, const QList<Contract>& contractsAsShown,
                                  const QString& out) {
    // A database failure is returned as a failed result carrying the database's error text.
    auto rows = NominalTableRows(db, contractsAsShown);
    if (!rows)
        return DocumentResult::fail(rows.error().text());
    // The table lists by lessor in the Romanian order, then by the number text (its number by
    // value), whatever the register's order.
    QList<int> order(rows->rowCount());
    std::iota(order.begin(), order.end(), 0);
    // Each key pairs the lessor's sort key with that of the number-and-date text. `stable_sort`
    // keeps the incoming order of rows whose keys are equal.
    QList<std::pair<QByteArray, QByteArray>> keys;
    keys.reserve(rows->rowCount());
    for (int i = 0; i < rows->rowCount(); ++i)
        keys.append({text::roSortKey(rows->value(i, 0).toString()),
                     text::roSortKey(rows->value(i, 1).toString())});
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    // The rows are copied in the new order into a second table with the same columns, because the
    // sort only permutes indexes.
    MemoryRows sorted({{"NUME1", Kind::Text},
                       {"NDCON", Kind::Text},
                       {"NDINR", Kind::Text},
                       {"SUP", Kind::Number},
                       {"DURATA", Kind::Number},
                       {"CATEG", Kind::Text}});
    for (int i : order) {
        QVariantList values;
        for (int c = 0; c < rows->columnCount(); ++c) values << rows->value(i, c);
        sorted.addRow(values);
    }

    // This template is opened in place from the data folder. When it is missing, the embedded
    // files are deployed first.
    const QString templ = appState().dataFolder + QStringLiteral("/TabNom.xls");
    if (!QFileInfo::exists(templ))
        DeployEmbeddedFiles();
    ModelFiller model;
    if (!model.OpenTemplate(templ))
        return DocumentResult::fail(model.errorString());
    if (!model.FillRows(sorted)) {
        // The error text is read before the workbook is closed.
        const QString error = model.errorString();
        model.Close();
        return DocumentResult::fail(error);
    }
    return finish(model, out);
}

DocumentResult ContractListReport(const QList<Contract>& contractsAsShown, const QString& unitName,
                                  const QString& typeText, const QString& out) {
    QString error;
    // The contract list uses the "Expirate" template, written to a free numbered "List" file.
    const QString templ =
        extractTemplate(QStringLiteral("Expirate"), QStringLiteral("List"), &error);
    if (templ.isEmpty())
        return DocumentResult::fail(error);
    ModelFiller model;
    if (!model.OpenTemplate(templ))
        return DocumentResult::fail(model.errorString());
    model.ReplaceText(QStringLiteral("#PRIMARIE"), unitName);
    // The period placeholder is blanked with a single space, since this export covers no period.
    model.ReplaceText(QStringLiteral("#PERIOADA"), QStringLiteral(" "));
    const MemoryRows rows = ContractRows(contractsAsShown);
    // The contract-type heading is built from the type text and the rows being exported.
    model.ReplaceText(QStringLiteral("#TIPCON"), ContractTypesHeading(typeText, rows));
    if (!FillRowsWithUnitTotals(model, rows)) {
        const QString e = model.errorString();
        model.Close();
        return DocumentResult::fail(e);
    }
    // The numbered template copy stays in the program folder, as the old program left it.
    return finish(model, out);
}

DocumentResult ParcelListReport(const Contract& c, const QList<Parcel>& parcelsAsShown,
                                const QString& out) {
    // An empty parcel list fails before any template file is written.
    if (parcelsAsShown.isEmpty())
        return DocumentResult::fail(QStringLiteral("Nu aveti nici o parcela introdusa!"));
    QString error;
    const QString templ =
        extractTemplate(QStringLiteral("DetCon"), QStringLiteral("DetCon"), &error);
    if (templ.isEmpty())
        return DocumentResult::fail(error);
    ModelFiller model;
    // Every outcome falls through to the removal below, so the extracted "DetCon" copy is deleted
    // whether opening, filling or saving failed or succeeded.
    DocumentResult r;
    if (!model.OpenTemplate(templ)) {
        r = DocumentResult::fail(model.errorString());
    } else {
        model.ReplaceText(QStringLiteral("#NUME1"), c.nume1);
        if (!model.FillRows(ParcelRows(parcelsAsShown))) {
            r = DocumentResult::fail(model.errorString());
            model.Close();
        } else {
            r = finish(model, out);
        }
    }
    QFile::remove(templ);
    return r;
}

void NominalTable(const QList<Contract>& contractsAsShown) {
    // Opening the database can fail; that error is shown under the same title as a failed report.
    auto db = dbase::Database::open(appState().dataFolder);
    showFailure(QStringLiteral("Tabel Nominal"), db ? NominalTableReport(**db, contractsAsShown)
                                                    : DocumentResult::fail(db.error().text()));
}

void ExportContracts(const QList<Contract>& contractsAsShown, const QString& unitName,
                     const QString& typeText) {
    showFailure(QStringLiteral("Export in Excel"),
                ContractListReport(contractsAsShown, unitName, typeText));
}

void ExportParcels(const Contract& c, const QList<Parcel>& parcelsAsShown) {
    // The empty case is caught here too, so its message appears before any report work starts.
    if (parcelsAsShown.isEmpty()) {
        Mesaj(QStringLiteral("Export parcele"),
              QStringLiteral("Nu aveti nici o parcela introdusa!"), ButtonOk, KindError);
        return;
    }
    showFailure(QStringLiteral("Export parcele"), ParcelListReport(c, parcelsAsShown));
}

}  // namespace tolvan
