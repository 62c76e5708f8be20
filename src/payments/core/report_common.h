#pragma once
// What the payment reports and the tax declaration share: the administration's constants
// they compute with, the "* indiferent *" entry of their lists, the scratch copy of an
// embedded template and the last step of a model-filler report (a numbered "Rap" workbook
// shown to the user, or a file named by the caller and nothing shown).

#include "contracts/core/contract_documents.h"
#include "platform/dbase/database.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace tolvan {

class ModelFiller;

// The administration's constants as the reports use them (percentages as typed there).
struct PaymentReportConstants {
    double bazaC = 60;      // taxable share of the gross amount, %
    double impozit = 10;    // income tax, % of the base
    double cassp = 5.5;     // health contribution, % of twelve minimum wages
    double salarMin = 3300; // monthly minimum wage
    double pretGrau = 1;    // wheat price, lei/kg
    QString county;         // the unit's county name
};

// First entry of every choice list; it adds no condition.
inline const QString kAnyEntry = QStringLiteral("* indiferent *");

// True when a list's text chooses something (not empty, not "* indiferent *").
bool isChosen(const QString& listText);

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
