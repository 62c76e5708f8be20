#pragma once
// One row of Plati2 as a plain value: an amount due (DEPLATA > 0, PLATA = 0) or a payment
// (PLATA > 0, DEPLATA = 0). TIPPLATA only says whether produce is involved. What each kind
// of row holds column by column, and the texts the payments list derives from a row.

#include "contracts/core/records.h"
#include "platform/dbase/database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tolvan {

// The three supporting documents of a payment, in the order of the editor's list.
inline const QString kPaymentOrder = QStringLiteral("DISPOZITIE DE PLATA");
inline const QString kBankTransfer = QStringLiteral("ORDIN DE PLATA");
inline const QString kProducePayment = QStringLiteral("PLATA IN PRODUSE");
const QStringList& paymentDocuments();

// The six units of an amount due, in the order of the editor's list (positions 0 to 5).
enum class DueUnit { Lei = 0, KgPerHa, Percent, Euro, Usd, FixedPrice };
const QStringList& dueUnits();  // "LEI", "KG/HA", "PROCENT", "EURO", "USD", "PRET FIX"
// Position of a unit text in dueUnits(); nullopt for any other text.
std::optional<DueUnit> dueUnitFromText(const QString& text);
// PRODUS and UM written for an amount due in that unit ("CEREALE"/"KG" for "KG/HA", ...).
QString dueProduct(DueUnit unit);
QString dueMeasure(DueUnit unit);
// Units that involve produce (TIPPLATA 1): "KG/HA" and "PROCENT".
bool dueUnitIsProduce(DueUnit unit);
// Units whose unit price the user sees: "KG/HA", "PROCENT", "EURO", "USD".
bool dueUnitHasPrice(DueUnit unit);

struct Payment {
    qint64 idcon = 0;
    qint64 idplata = 0;
    std::optional<qint64> tipplata;  // 0 money, 1 produce; blank in a damaged row
    QString docjus;
    QString nrp;
    QDate datap;
    qint64 anaferent = 0;
    QString produs;
    QString um;
    double buc = 0;
    double pretu = 0;
    std::optional<double> deplata;   // blank in a damaged row
    std::optional<double> plata;     // blank in a damaged row
    QString scop;

    // A payment row: PLATA above 0. Only those can be changed.
    bool isPayment() const { return plata.value_or(0) > 0; }
    // "numerar" (TIPPLATA 0), "produse" (1), empty otherwise.
    QString tipplataText() const;
    // PRETU x BUC: the gross value of the line in lei.
    double brut() const { return pretu * buc; }
};

Payment paymentFromRow(const dbase::QueryResult& r, int row);
// Column names and values in table order, texts cut to their columns: what INSERT and
// UPDATE bind.
QStringList paymentColumns();
QVariantList paymentValues(const Payment& p);
// Width of a character column of Plati2; 0 for other columns.
int paymentTextWidth(const QString& column);
// The largest value BUC, PRETU, DEPLATA and PLATA hold (10 wide with 2 decimals); a larger
// one is refused with a message, never handed to the engine.
constexpr double kLargestAmount = 9999999.99;
// Rounded to bani, as the amount columns store it.
double roundBani(double value);
// The refusal of a value past kLargestAmount: "Suma platita poate fi cel mult 9999999.99!"
QString largestAmountText(const QString& what);

// "12/A/01.10.2014": the contract's number, its secondary number when not blank, its date.
QString contractReference(const Contract& c);
// "Arenda aferenta anului 2024, conform contract nr.12/A/01.10.2014"
QString paymentPurpose(qint64 year, const Contract& c);

// The year lists of both editors: this year and the four before it, newest first.
QList<qint64> editorYears(const QDate& today);

// Amounts are handled in whole bani so sums are exact: 12.34 -> 1234.
qint64 toBani(double lei);
// "0.00" text of an amount in bani: -1234 -> "-12.34".
QString baniText(qint64 bani);

}  // namespace tolvan
