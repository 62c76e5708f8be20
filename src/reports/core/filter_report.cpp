/*
 * Turns a set of column conditions into one parameterised SELECT over Contract, or over Parcele
 * joined to Contract, and fills the chosen spreadsheet model with the resulting rows.
 * filterColumns is the one table that both findFilterColumn and BuildFilterStatement walk, and its
 * order fixes the order of the WHERE clauses and of the bound values. FilterReport checks the
 * model number, builds the statement, opens the template, reads the rows, replaces #PRIMARIE and
 * #TIPCON and fills the rows with unit totals. It closes the filler on every failure after the
 * template is open. TarlaNumbers and ResetFilterModel serve the same window with the tarla list
 * and with restoring a shipped model.
 */
#include "reports/core/filter_report.h"

#include "platform/text/numbers.h"
#include "reports/core/unit_totals.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"
#include "startup/core/files.h"
#include "startup/core/interaction.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <memory>

namespace tolvan {
namespace {

using Kind = FilterColumn::Kind;

// Qualifies the column with the alias the statement gives its table, P for Parcele and C for
// Contract: TARLANR becomes "P.TARLANR".
QString alias(const FilterColumn& c) {
    return (c.parcel ? QStringLiteral("P.") : QStringLiteral("C.")) + c.column;
}

// Numbers of the numeric fields go in rounded to four decimals, as the fields show them.
QVariant bound(const FilterColumn& c, const QVariant& v) {
    // For example, 2.34567 becomes 23456.7, rounds to 23457 and is bound as 2.3457; dates,
    // integers and texts are bound unchanged.
    if (c.kind == Kind::Number)
        return std::round(v.toDouble() * 10000) / 10000;
    return v;
}

// Compares by the column's kind rather than as text, so an integer range 9 .. 10 is accepted
// although "10" sorts before "9" as text.
bool lessThan(const FilterColumn& c, const QVariant& a, const QVariant& b) {
    switch (c.kind) {
        case Kind::Date:
            return a.toDate() < b.toDate();
        case Kind::Integer:
            return a.toLongLong() < b.toLongLong();
        case Kind::Number:
            return a.toDouble() < b.toDouble();
        case Kind::Text:
            return a.toString() < b.toString();
    }
    // Reached only for a value outside the four kinds; answering false means no range is judged
    // reversed.
    return false;
}

}  // namespace

// Built once on the first call; every caller sees the same entries in the same order.
const QList<FilterColumn>& filterColumns() {
    static const QList<FilterColumn> columns = {
        {"NRCON", false, Kind::Integer, true, "Numar Contract"},
        {"TIPCON", false, Kind::Text, false, "Tip Contract"},
        {"DATACON", false, Kind::Date, true, "Data Contractului"},
        {"EXPIRA", false, Kind::Date, true, "Data Expirarii"},
        {"TIPPLATA", false, Kind::Text, false, "Valoare"},
        {"NUME1", false, Kind::Text, false, "Arendator"},
        {"CNP1", false, Kind::Text, false, "CNP/CF"},
        {"ADRESA1", false, Kind::Text, false, "Adresa"},
        {"LOC1", false, Kind::Text, false, "Localitatea"},
        {"NUME2", false, Kind::Text, false, "Arendas"},
        {"CNP2", false, Kind::Text, false, "CNP/CF"},
        {"SUPRAFT", false, Kind::Number, true, "Suprafata Totala (ha)"},
        {"VALOARE", false, Kind::Number, true, "Valoare"},
        {"TARLADEN", true, Kind::Text, false, "Tarla Denumire"},
        {"ACT", true, Kind::Text, false, "Act de proprietate"},
        {"TARLANR", true, Kind::Text, false, "Tarla Numarul"},
        {"PARCNR", true, Kind::Integer, false, "Parcela Numarul"},
        {"BLOCF", true, Kind::Integer, false, "Bloc Fizic Numarul"},
        {"NRCAD", true, Kind::Text, false, "Nr.Cadastral Nou"},
        {"NRCADOLD", true, Kind::Text, false, "Nr.Cadastral Vechi"},
        {"APARCNR", true, Kind::Integer, false, "Identificare A.P.I.A. Parcela Nr."},
        {"ACULTNR", true, Kind::Text, false, "Identificare A.P.I.A. Numar cultura"},
        {"SUPRAF", true, Kind::Number, true, "Suprafata Parcela (ha)"},
        {"SUPU", true, Kind::Number, true, "Suprafata Utila (ha)"},
        {"CATEG", true, Kind::Text, false, "Categoria"},
        {"CULTURA", true, Kind::Text, false, "Cultura"},
        {"LOCALIT", true, Kind::Text, false, "Localitatea"},
    };
    return columns;
}

// The first entry whose name matches (ignoring case) decides: a Parcele column asked for a
// contract list gives null, as does a name absent from the table.
const FilterColumn* findFilterColumn(FilterBase base, const QString& column) {
    for (const FilterColumn& c : filterColumns()) {
        if (c.column.compare(column, Qt::CaseInsensitive) == 0)
            return c.parcel && base == FilterBase::Contracts ? nullptr : &c;
    }
    return nullptr;
}

QVariant parseFilterValue(const FilterColumn& column, const QString& text) {
    // The trimmed copy is what numbers and dates are read from; a text value is returned exactly
    // as typed, blanks included.
    const QString t = text.trimmed();
    bool ok = false;
    switch (column.kind) {
        case Kind::Text:
            return text;
        case Kind::Integer: {
            // The C locale reads the digits the same way whatever the user's locale; text that
            // does not read as an integer gives a null QVariant.
            const qint64 n = QLocale::c().toLongLong(t, &ok);
            return ok ? QVariant(n) : QVariant();
        }
        case Kind::Number: {
            const auto d = text::readNumber(t);
            return d ? QVariant(*d) : QVariant();
        }
        case Kind::Date: {
            // "01.03.2015" is read as 1 March 2015; a text that is not a valid date, such as
            // "31.02.2015", gives a null QVariant.
            const QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
            return d.isValid() ? QVariant(d) : QVariant();
        }
    }
    return {};
}

FilterStatement BuildFilterStatement(FilterBase base, const QList<FilterCondition>& conditions) {
    FilterStatement s;
    QStringList where;
    // Written in the window's order, whatever order the caller gave them in.
    for (const FilterColumn& column : filterColumns()) {
        // Every condition naming this column adds its own clause, so two conditions on one column
        // must both hold.
        for (const FilterCondition& c : conditions) {
            if (c.column.compare(column.column, Qt::CaseInsensitive) != 0)
                continue;
            // A parcel column on a contract list adds nothing here; the second pass below reports
            // it.
            if (column.parcel && base == FilterBase::Contracts)
                break;
            // A range needs both ends, and a list value must leave `to` null: {"NRCON", 5} on the
            // range column NRCON is reported as incomplete.
            if (c.from.isNull() || (column.range && c.to.isNull()) ||
                (!column.range && !c.to.isNull())) {
                s.error = QStringLiteral("Conditia pentru %1 este incompleta!").arg(column.label);
                return s;
            }
            if (column.range) {
                // A range given as 10 .. 5 is refused, not run as a query that matches nothing.
                if (lessThan(column, c.to, c.from)) {
                    s.error = QStringLiteral("Intervalul ales pentru %1 este incorect!")
                                  .arg(column.label);
                    return s;
                }
                where << QStringLiteral("(%1 >= ? AND %1 <= ?)").arg(alias(column));
                // Values are appended in the same order as their placeholders, lower bound first.
                s.params << bound(column, c.from) << bound(column, c.to);
            } else {
                where << QStringLiteral("(%1 = ?)").arg(alias(column));
                s.params << bound(column, c.from);
            }
        }
    }
    // Runs after the first pass, so a shape error on a known column is reported before an unknown
    // or misplaced column name.
    for (const FilterCondition& c : conditions) {
        if (!findFilterColumn(base, c.column)) {
            s.error = QStringLiteral("Nu se poate pune o conditie pe coloana %1!").arg(c.column);
            return s;
        }
    }
    // Only the years count: a contract from 15.10.2010 that expires on 01.03.2015 has DURATA 5.
    const QString durata = QStringLiteral(
        "CAST(strftime('%Y', C.EXPIRA) AS INTEGER) - CAST(strftime('%Y', C.DATACON) AS INTEGER) "
        "AS DURATA");
    // The LEFT JOIN keeps parcels whose IDCON matches no contract; their C columns come back null.
    if (base == FilterBase::Contracts)
        s.sql = QStringLiteral("SELECT C.*, %1 FROM Contract C").arg(durata);
    else
        s.sql = QStringLiteral("SELECT P.*, C.*, %1 FROM Parcele P LEFT JOIN Contract C "
                               "ON P.IDCON = C.IDCON")
                    .arg(durata);
    // Without conditions there is no WHERE, and every row is listed.
    if (!where.isEmpty())
        s.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    s.sql += QStringLiteral(" ORDER BY C.NUME1 COLLATE RO, C.DATACON");
    return s;
}

// Model 3 has no number in its name: Contracts 3 gives "Expirate.xls" and Parcels 1 gives
// "Filtrare1.xls".
QString FilterModelName(FilterBase base, int model) {
    const bool contracts = base == FilterBase::Contracts;
    const QString stem = contracts ? QStringLiteral("Expirate") : QStringLiteral("Filtrare");
    return stem + (model == 3 ? QString() : QString::number(model)) + QStringLiteral(".xls");
}

QString FilterModelPath(FilterBase base, int model) {
    return EditableTemplatePath(FilterModelName(base, model));
}

DocumentResult FilterReport(dbase::Database& db, FilterBase base, int model,
                            const QList<FilterCondition>& conditions, const ReportUnit& unit,
                            const QString& out) {
    // Checked first, so an unknown model never becomes a file name.
    if (model < 1 || model > 3)
        return DocumentResult::fail(QStringLiteral("Modelul %1 nu exista.").arg(model));
    const FilterStatement s = BuildFilterStatement(base, conditions);
    if (!s.error.isEmpty())
        return DocumentResult::fail(s.error);
    QString typeText;
    // If several TIPCON conditions are given, the last one supplies the heading text.
    for (const FilterCondition& c : conditions)
        if (c.column.compare(QLatin1String("TIPCON"), Qt::CaseInsensitive) == 0)
            typeText = c.from.toString();

    ModelFiller filler;
    if (QString e = OpenReportModel(filler, FilterModelPath(base, model)); !e.isEmpty())
        return DocumentResult::fail(e);
    // The lambda ends the progress scope as soon as the rows are read, before any filling starts.
    dbase::Result<MemoryRows> rows = [&] {
        ProgressScope progress(QStringLiteral("Caut datele..."), 1);
        return ReadRows(db, s.sql, s.params);
    }();
    if (!rows) {
        filler.Close();
        return DocumentResult::fail(rows.error().text());
    }
    filler.ReplaceText(QStringLiteral("#PRIMARIE"), unit.name);
    filler.ReplaceText(QStringLiteral("#TIPCON"), ContractTypesHeading(typeText, *rows));
    if (!FillRowsWithUnitTotals(filler, *rows)) {
        const QString e = filler.errorString();
        filler.Close();
        return DocumentResult::fail(e);
    }
    return FinishModel(filler, out);
}

dbase::Result<QStringList> TarlaNumbers(dbase::Database* db) {
    std::unique_ptr<dbase::Database> own;
    // Without a caller's database one is opened from the data folder; `own` closes it on every
    // return path.
    if (!db) {
        auto opened = dbase::Database::open(appState().dataFolder);
        if (!opened)
            return opened.error();
        own = std::move(*opened);
        db = own.get();
    }
    // In SQLite, CAST of "10A" AS REAL gives 10, so "2", "10A", "3", "10" come out as 2, 3, 10,
    // 10A, with ties broken by text.
    auto r = db->query(QStringLiteral("SELECT DISTINCT TARLANR FROM Parcele WHERE "
                                      "TRIM(TARLANR) <> '' ORDER BY CAST(TARLANR AS REAL), "
                                      "TARLANR"));
    if (!r)
        return r.error();
    QStringList numbers;
    for (int i = 0; i < r->rowCount(); ++i) numbers << r->value(i, 0).toString();
    return numbers;
}

QString ResetFilterModel(FilterBase base, int model) {
    // Unlike FilterModelPath, this builds the path directly, so nothing is written before the old
    // file is removed.
    const QString path = appState().dataFolder + QLatin1Char('/') + FilterModelName(base, model);
    // An existing model is deleted only when it is not in use; a failed delete gives the same
    // message.
    if (QFileInfo::exists(path) && (FileInUse(path) || !QFile::remove(path)))
        return QStringLiteral("Inchideti mai intai Excelul!");
    DeployEmbeddedFiles();
    // The model must exist after the shipped files are deployed, or the message names the path
    // that could not be written.
    if (!QFileInfo::exists(path))
        return QStringLiteral("Modelul %1 nu poate fi scris!").arg(path);
    return {};
}

}  // namespace tolvan
