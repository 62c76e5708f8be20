#pragma once
// Declaration 112: one line per lessor with the net amount paid in a period (in money and in
// produce, at its value in lei) and the gross amount, taxable base, health contribution and
// income tax that correspond to it, so that the declaration declares what the amount-due
// editor withheld. Lessors with a fiscal code (legal entities) pay their own taxes and have no
// line. The workbook (embedded "D112") is flat: its first row holds the column names the
// declaration's import reads, a totals row follows the lines; its second sheet, "De verificat",
// lists what the accountant looks at before filing.
//
//   auto r = Declaration112Report(db, {from, to}, constants);   // numbered "Rap" workbook
//   if (!r.ok()) Mesaj("Declaratia 112", r.error, ButtonOk, KindError);

#include "contracts/core/contract_documents.h"
#include "payments/core/report_common.h"
#include "platform/dbase/database.h"
#include "reports/core/rowsource.h"

#include <QDate>
#include <QList>
#include <QString>

#include <utility>

namespace tolvan {

// What the declaration's selection asks; list texts are "* indiferent *" or a value.
struct Declaration112Selection {
    QDate from;
    QDate to;
    QString year = kAnyEntry;
    QString lessor = kAnyEntry;
    QString lessee = kAnyEntry;
};

// The first and the last day of a month: the period of a monthly declaration.
std::pair<QDate, QDate> MonthPeriod(int year, int month);

// The figures of one lessor, each rounded to whole lei.
struct Declaration112Figures {
    double gross = 0;
    double base = 0;
    double tax = 0;
    double contribution = 0;
};

// From a net amount back to the gross with the amount-due editor's rule, for payments with no
// amount due to go back to: G = N / F with F = 1 - IMPOZIT x BAZAC / 10^4; when the base of
// that gross reaches twelve minimum wages the contribution C = CASSP x 12 x SALARMIN / 100
// was withheld too, so G = (N + C) / F. Base and tax follow from the unrounded gross.
Declaration112Figures BackwardsFromNet(double net, const TaxConstants& k);

// Family name (the first word) and given names (the rest), runs of blanks reduced first.
std::pair<QString, QString> SplitLessorName(const QString& name);

struct Declaration112Line {
    QString nume;
    QString prenume;
    QString cnp;
    double net = 0;
    Declaration112Figures figures;
};

// One row of "De verificat": a lessor (or a year, in `nume`) and what is wrong.
struct Declaration112Check {
    QString nume;
    QString cnp;
    QString reason;
};

struct Declaration112Result {
    QList<Declaration112Line> lines;
    QList<Declaration112Check> checks;
};

// The lines ordered by family name, given names and personal code: payments (PLATA not 0)
// of leases, dated in the period, of the chosen year, lessee and lessor; one line per lessor
// name (blanks reduced) and personal code, lessors with a fiscal code left out.
//
// The figures of a lessor's payments of one year are those the editor withheld from the
// lessor's amounts due of that year (recomputed with the year's constants), in the share the
// payments make of their net: a year paid in full declares exactly what was withheld. When
// the lessor has no amount due of that year, or one that does not recompute to the net it
// recorded (its constants changed since), BackwardsFromNet of the net paid. Each year with
// its own constants; a line adds its years up.
dbase::Result<Declaration112Result> Declaration112Lines(dbase::Database& db,
                                                        const Declaration112Selection& s,
                                                        const PaymentReportConstants& k);

// The lines as the template's markers read them: NUME, PRENUME, CNP, JUD, NET, BRUT, BAZA,
// CASS, IMPOZIT.
MemoryRows Declaration112Rows(const QList<Declaration112Line>& lines, const QString& county);
// "De verificat": NUME, CNP, MOTIV.
MemoryRows Declaration112CheckRows(const QList<Declaration112Check>& checks);

// "Declaratia 112": the workbook, `out` as for the other reports; the closing message gives
// the number of lines and of rows to check.
DocumentResult Declaration112Report(dbase::Database& db, const Declaration112Selection& s,
                                    const PaymentReportConstants& k, const QString& out = {});

}  // namespace tolvan
