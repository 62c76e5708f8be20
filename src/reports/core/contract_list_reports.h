#pragma once
// The lists for the authorities: "Raport Curtea de Conturi" (contracts in force during a
// period), "A.P.I.A. - Tabel Centralizator" (parcels of the contracts in force),
// "Centralizator pe Arendatori" (area and value per lessor) and "Statistica - Raport"
// (leased land of one year for the statistics office).
//
// `out` empty: a numbered workbook of the program folder, opened for the user; otherwise
// saved there and not opened. The template copies made for a run are removed.

#include "contracts/core/contract_documents.h"
#include "platform/dbase/database.h"
#include "reports/core/report_output.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tolvan {

// Lease contracts ("ARENDA") in force at some time from `from` to `to`, in table order,
// into the editable "Lista.xls". Refused with "Perioada incorecta!" when `to` is before
// `from`.
DocumentResult AuditReport(dbase::Database& db, const QDate& from, const QDate& to,
                           const ReportUnit& unit, const QString& out = {});

// The choices of the "Tabel A.P.I.A." dialog.
struct ApiaChoice {
    QString lessee;             // NUME2; empty for "* indiferent *"
    bool onlyNumbers = false;   // "Include doar numerele de contract de la"
    qint64 numberFrom = 0;
    qint64 numberTo = 0;
    bool detailsOnEveryParcel = false;  // "Pune detalii contract la fiecare parcela"
    bool byApiaParcel = false;          // "Raport dupa parcele A.P.I.A."
};
// "Intervalul ales pentru numar de contract este incorect!"
QString ApiaRangeError();
// The setting "DETCONAPIA" of section "CONST": "DA" checks the details box.
bool ReadApiaDetailsSetting();
bool WriteApiaDetailsSetting(bool details);

// Parcels of the lease contracts ("ARENDA") in force after `today`, by registration or by
// A.P.I.A. parcel number. Without details on every parcel, a contract's type, numbers, date
// and lessor show on its first row only. By A.P.I.A. parcel, the table gains a column after
// the parcel areas whose last row of each parcel number holds the area of that number. A
// reversed number range is refused with ApiaRangeError().
DocumentResult ApiaReport(dbase::Database& db, const ApiaChoice& choice, const QDate& today,
                          const QString& out = {});

// Contracts in force at `today` (any type), one row per lessor name, code and payment unit,
// with their area and value added up; the values' total is given per unit.
DocumentResult LessorSummaryReport(dbase::Database& db, const QDate& today,
                                   const QString& out = {});

// The years the statistics prompt offers at `today`: this year and the two before.
QList<int> StatisticsYears(const QDate& today);
// Land-use code of the statistics: 1 for exactly "Teren arabil", 2 for anything else.
int LandUseCode(const QString& categ);
// The rent text: the value in its shortest form, then the unit unless it is "LEI".
QString RentText(double valoare, const QString& tipplata);
// Lease contracts registered by the end of `year` and expiring in it or later: per county,
// locality, contract, period, rent and land-use code, the area of at least 1 ha, on the
// second sheet of "Statistica".
DocumentResult StatisticsReport(dbase::Database& db, int year, const ReportUnit& unit,
                                const QString& out = {});

}  // namespace tolvan
