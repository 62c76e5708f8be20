#pragma once
// Declaration 112: one line per lessor with the net amount paid in money in a period and
// the gross amount, taxable base, health contribution and income tax recomputed backwards
// from it with the administration's constants, so that they agree with the amount-due
// computation. The workbook (embedded "D112") is flat: its first row holds the column names
// the declaration's import reads.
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

// The figures of one lessor, each rounded to whole lei.
struct Declaration112Figures {
    double gross = 0;
    double base = 0;
    double tax = 0;
    double contribution = 0;
};

// From the net amount paid back to the gross: G = N / F with F = 1 - IMPOZIT x BAZAC / 10^4;
// once G reaches twelve minimum wages the lessor bears the yearly contribution
// C0 = RoundWhole(CASSP x 12 x SALARMIN / 100) too, so G grows by C0 / F. Base and tax
// follow from the unrounded gross.
Declaration112Figures BackwardsFromNet(double net, const PaymentReportConstants& k);

// Family name (the first word) and given names (the rest), runs of blanks reduced first.
std::pair<QString, QString> SplitLessorName(const QString& name);

struct Declaration112Line {
    QString nume;
    QString prenume;
    QString cnp;
    double net = 0;
    Declaration112Figures figures;
};

// The lines ordered by family name, given names and personal code: payments in money
// (TIPPLATA 0, PLATA not 0) of leases, dated in the period, of the chosen year, lessee and
// lessor; one line per lessor name (blanks reduced) and personal code.
dbase::Result<QList<Declaration112Line>> Declaration112Lines(dbase::Database& db,
                                                             const Declaration112Selection& s,
                                                             const PaymentReportConstants& k);

// The lines as the template's markers read them: NUME, PRENUME, CNP, JUD, NET, BRUT, BAZA,
// CASS, IMPOZIT.
MemoryRows Declaration112Rows(const QList<Declaration112Line>& lines, const QString& county);

// "Declaratia 112": the workbook, `out` as for the other reports.
DocumentResult Declaration112Report(dbase::Database& db, const Declaration112Selection& s,
                                    const PaymentReportConstants& k, const QString& out = {});

}  // namespace tolvan
