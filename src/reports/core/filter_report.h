#pragma once
// "Liste diverse": contracts, or parcels with their contracts, that meet any set of
// conditions, filled into one of three models per kind of list that the user may
// rearrange. The conditions become bound values of one statement: nothing typed enters
// the SQL text.
//
//   QList<FilterCondition> c{{"NRCON", 5, 10}, {"NUME1", "POPESCU ION"}};
//   auto r = FilterReport(db, FilterBase::Contracts, 1, c, unit);

#include "contracts/core/contract_documents.h"
#include "platform/dbase/database.h"
#include "reports/core/report_output.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace tolvan {

enum class FilterBase { Contracts, Parcels };  // "CONTRACTE", "SUPRAFETE"

// A condition on one column: a value chosen from a list (`to` null), or a range
// `from` .. `to`, both included. Values: QString for texts, numbers, QDate for dates.
struct FilterCondition {
    FilterCondition() = default;
    FilterCondition(QString column, QVariant from, QVariant to = {})
        : column(std::move(column)), from(std::move(from)), to(std::move(to)) {}

    QString column;
    QVariant from;
    QVariant to;
};

// A column the window offers a condition on.
struct FilterColumn {
    enum class Kind { Text, Integer, Number, Date };
    QString column;  // as in Contract or Parcele
    bool parcel;     // a Parcele column, offered only for "SUPRAFETE"
    Kind kind;
    bool range;      // "Indiferent" / "In intervalul" with two fields; else a list
    QString label;   // the window's label, for messages
};

// Every column with a condition, in the order the conditions are written.
const QList<FilterColumn>& filterColumns();
// The column named `column` (letter case ignored) when the window offers it for `base`.
const FilterColumn* findFilterColumn(FilterBase base, const QString& column);

// A value typed for `column` ("12", "01.03.2015", "POPESCU ION") as the condition binds
// it; a null QVariant when it cannot be read (a date that is no date, a number with letters).
QVariant parseFilterValue(const FilterColumn& column, const QString& text);

struct FilterStatement {
    QString sql;
    QVariantList params;
    QString error;  // a condition the window does not offer, a reversed range
};
// The statement of the list: every column of the table(s) and DURATA (expiry year minus
// contract year), the conditions joined with AND, ordered by lessor and contract date. A
// parcel list keeps parcels whose contract is gone unless a contract condition excludes them.
FilterStatement BuildFilterStatement(FilterBase base, const QList<FilterCondition>& conditions);

// The model file of the data folder: "Expirate1.xls", "Expirate2.xls", "Expirate.xls" for
// contracts, "Filtrare1.xls", "Filtrare2.xls", "Filtrare.xls" for parcels (model 1, 2, 3).
QString FilterModelName(FilterBase base, int model);
// Its full path, written from the shipped model first when it is missing.
QString FilterModelPath(FilterBase base, int model);

// "Dupa Modelul n": the list filled into model n. "#PRIMARIE" becomes the unit's name and
// "#TIPCON" the chosen type (without one, the types listed). `out` as for FinishModel.
DocumentResult FilterReport(dbase::Database& db, FilterBase base, int model,
                            const QList<FilterCondition>& conditions, const ReportUnit& unit,
                            const QString& out = {});

// The distinct tarla numbers of Parcele in numeric order (a number with letters after it by
// its digits), blank ones left out; from the data folder when `db` is null.
dbase::Result<QStringList> TarlaNumbers(dbase::Database* db = nullptr);

// "Refa modelul initial": the model replaced by the shipped one. An empty text when done;
// "Inchideti mai intai Excelul!" when it is open in the spreadsheet program (then it is kept).
QString ResetFilterModel(FilterBase base, int model);

}  // namespace tolvan
