#pragma once
// What the payment reports and the tax declaration share: the administration's constants
// they compute with, the "* indiferent *" entry of their lists, the scratch copy of an
// embedded template and the last step of a model-filler report (a numbered "Rap" workbook
// shown to the user, or a file named by the caller and nothing shown).

#include "contracts/core/contract_documents.h"
#include "platform/dbase/database.h"
#include "reports/core/rowsource.h"
#include "startup/core/tax_constants.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace tolvan {

class ModelFiller;

// What the reports take from the administration: the unit's county and the calculation
// constants of each year.
struct PaymentReportConstants {
    QString county;  // the unit's county name
    // The constants of a year; the settings file's (LoadYearConstants) when not set.
    std::function<YearConstants(int year)> ofYear;

    YearConstants year(int y) const { return ofYear ? ofYear(y) : LoadYearConstants(y); }
};

// Added to the name of a lessor with a fiscal code in the payment reports: a legal entity,
// from which no tax or contribution is withheld.
inline const QString kLegalEntityMark = QStringLiteral(" (P.J.)");

// `rows` with kLegalEntityMark after the name in column `name` wherever column `code` holds a
// legal entity's code (IsLegalEntityCode).
MemoryRows MarkLegalEntities(const RowSource& rows, const QString& name, const QString& code);

// First entry of every choice list; it adds no condition.
inline const QString kAnyEntry = QStringLiteral("* indiferent *");

// True when a list's text chooses something (not empty, not "* indiferent *").
bool isChosen(const QString& listText);
// A list's choice as a heading prints it: the text chosen, else "toti arendasii" (the
// lists choose lessors or lessees; "* indiferent *" is never printed).
QString chosenForHeading(const QString& listText);

// The distinct non-blank values of a column as the selection lists show them, after
// "* indiferent *": NUME1 or NUME2 of the contracts (of type "ARENDA" only when asked),
// TIPCON, or ANAFERENT of Plati2 (newest first when asked).
dbase::Result<QStringList> ContractNames(dbase::Database& db, const QString& column,
                                         bool leasesOnly);
dbase::Result<QStringList> PaymentYears(dbase::Database& db, bool newestFirst);

// The embedded template `resource` written to the first free `stem`<n>.xls of the program
// folder. Empty, with `error` set, when no name is free or the copy cannot be written.
QString CopyFixedTemplate(const QString& resource, const QString& stem, QString& error);

// The last step of a model-filler report: `out` empty saves a numbered "Rap" workbook and
// shows it; otherwise saves to `out` (never over an existing file) and shows nothing. The
// workbook is closed in every case.
DocumentResult FinishModelReport(ModelFiller& model, const QString& out);

// The text of a number as the reports print it in titles: "2026".
QString yearText(int year);

}  // namespace tolvan
