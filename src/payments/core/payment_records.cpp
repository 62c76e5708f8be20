/*
 * Converts Plati2 rows to and from Payment values and supplies the fixed lists, texts and amount
 * helpers the payment editors share. paymentFromRow reads a query row by column name.
 * paymentColumns and paymentValues give the same fourteen columns in the same order, with texts
 * cut to the character widths that widths() reads once from the Plati2 table layout. The unit
 * lists line up by position with DueUnit, so dueProduct and dueMeasure index them with the enum
 * value.
 */
#include "payments/core/payment_records.h"

#include "datastore/core/tables.h"
#include "platform/text/numbers.h"

#include <QHash>

#include <cmath>

namespace tolvan {
namespace {

// Built on the first call and then kept: the width of each character ('C') field of the Plati2
// layout, keyed by field name. It is empty when no layout is found, and every width then reads as
// 0.
const QHash<QString, int>& widths() {
    static const QHash<QString, int> w = [] {
        QHash<QString, int> m;
        if (const TableLayout* t = tableLayout(QStringLiteral("Plati2")))
            for (const dbase::Field& f : t->fields)
                if (f.type == 'C')
                    m.insert(f.name, f.width);
        return m;
    }();
    return w;
}

// The width comes from paymentTextWidth, so a column that is not in the layout passes width 0 on
// to cutToWidth.
QString cut(const QString& text, const char* column) {
    return cutToWidth(text, paymentTextWidth(QLatin1String(column)));
}

// A null database value stays nullopt, so a blank DEPLATA or PLATA is told apart from a stored 0.
std::optional<double> optionalNumber(const QVariant& v) {
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

}  // namespace

const QStringList& paymentDocuments() {
    static const QStringList list = {kPaymentOrder, kBankTransfer, kProducePayment};
    return list;
}

const QStringList& dueUnits() {
    static const QStringList list = {QStringLiteral("LEI"),  QStringLiteral("KG/HA"),
                                     QStringLiteral("PROCENT"), QStringLiteral("EURO"),
                                     QStringLiteral("USD"),  QStringLiteral("PRET FIX")};
    return list;
}

// The position in dueUnits() is the enum value: "PROCENT" is at 2 and gives DueUnit::Percent. The
// match is exact and case-sensitive.
std::optional<DueUnit> dueUnitFromText(const QString& text) {
    const int at = int(dueUnits().indexOf(text));
    if (at < 0)
        return std::nullopt;
    return DueUnit(at);
}

// Indexed by the enum value, so this list keeps the order of DueUnit: FixedPrice (5) gives "LEI -
// PRET FIX".
QString dueProduct(DueUnit unit) {
    static const QStringList list = {QStringLiteral("LEI"),     QStringLiteral("CEREALE"),
                                     QStringLiteral("PROCENT"), QStringLiteral("EURO"),
                                     QStringLiteral("USD"),     QStringLiteral("LEI - PRET FIX")};
    return list.at(int(unit));
}

QString dueMeasure(DueUnit unit) {
    static const QStringList list = {QStringLiteral("LEI"),  QStringLiteral("KG"),
                                     QStringLiteral("PROC."), QStringLiteral("EURO"),
                                     QStringLiteral("USD"),  QStringLiteral("LEI")};
    return list.at(int(unit));
}

bool dueUnitIsProduce(DueUnit unit) { return unit == DueUnit::KgPerHa || unit == DueUnit::Percent; }

bool dueUnitHasPrice(DueUnit unit) {
    return unit != DueUnit::Lei && unit != DueUnit::FixedPrice;
}

// A blank TIPPLATA (nullopt) compares unequal to both 0 and 1, so it falls through to the empty
// text.
QString Payment::tipplataText() const {
    if (tipplata == 0)
        return QStringLiteral("numerar");
    if (tipplata == 1)
        return QStringLiteral("produse");
    return {};
}

// Reads row i by column name, so the query's column order does not matter. A null TIPPLATA leaves
// tipplata unset and null DEPLATA or PLATA stay nullopt. Other nulls become 0, empty text or an
// invalid date through the QVariant conversions.
Payment paymentFromRow(const dbase::QueryResult& r, int i) {
    const auto v = [&](const char* column) { return r.value(i, QLatin1String(column)); };
    Payment p;
    p.idcon = v("IDCON").toLongLong();
    p.idplata = v("IDPLATA").toLongLong();
    if (const QVariant t = v("TIPPLATA"); !t.isNull())
        p.tipplata = t.toLongLong();
    p.docjus = v("DOCJUS").toString();
    p.nrp = v("NRP").toString();
    p.datap = v("DATAP").toDate();
    p.anaferent = v("ANAFERENT").toLongLong();
    p.produs = v("PRODUS").toString();
    p.um = v("UM").toString();
    p.buc = v("BUC").toDouble();
    p.pretu = v("PRETU").toDouble();
    p.deplata = optionalNumber(v("DEPLATA"));
    p.plata = optionalNumber(v("PLATA"));
    p.scop = v("SCOP").toString();
    return p;
}

QStringList paymentColumns() {
    return {QStringLiteral("IDCON"),   QStringLiteral("IDPLATA"), QStringLiteral("TIPPLATA"),
            QStringLiteral("DOCJUS"),  QStringLiteral("NRP"),     QStringLiteral("DATAP"),
            QStringLiteral("ANAFERENT"), QStringLiteral("PRODUS"), QStringLiteral("UM"),
            QStringLiteral("BUC"),     QStringLiteral("PRETU"),   QStringLiteral("DEPLATA"),
            QStringLiteral("PLATA"),   QStringLiteral("SCOP")};
}

// Values follow the order of paymentColumns. An unset tipplata, deplata or plata, and an invalid
// date, go out as null QVariants. Each text is cut to its Plati2 width.
QVariantList paymentValues(const Payment& p) {
    const auto number = [](const std::optional<double>& v) {
        return v ? QVariant(*v) : QVariant();
    };
    return {p.idcon,
            p.idplata,
            p.tipplata ? QVariant(*p.tipplata) : QVariant(),
            cut(p.docjus, "DOCJUS"),
            cut(p.nrp, "NRP"),
            p.datap.isValid() ? QVariant(p.datap) : QVariant(),
            p.anaferent,
            cut(p.produs, "PRODUS"),
            cut(p.um, "UM"),
            p.buc,
            p.pretu,
            number(p.deplata),
            number(p.plata),
            cut(p.scop, "SCOP")};
}

// The lookup upper-cases the name. QHash::value gives 0 for a name it does not hold.
int paymentTextWidth(const QString& column) { return widths().value(column.toUpper()); }

// Rounds half away from zero at two decimals: 12.346 -> 1234.6 -> 1235 -> 12.35.
double roundBani(double value) { return std::round(value * 100) / 100; }

QString largestAmountText(const QString& what) {
    return QStringLiteral("%1 poate fi cel mult %2!")
        .arg(what, text::formatFixed(kLargestAmount, 2));
}

// The secondary number is trimmed and left out when blank. With nrcon 12 and nrcper " ", the
// result is "12/" followed by the date.
QString contractReference(const Contract& c) {
    QString nr = QString::number(c.nrcon);
    if (!c.nrcper.trimmed().isEmpty())
        nr += QLatin1Char('/') + c.nrcper.trimmed();
    return nr + QLatin1Char('/') + dateText(c.datacon);
}

QString paymentPurpose(qint64 year, const Contract& c) {
    return QStringLiteral("Arenda aferenta anului ") + QString::number(year) +
           QStringLiteral(", conform contract nr.") + contractReference(c);
}

// Five years counting down from today's: in 2024 these are 2024, 2023, 2022, 2021 and 2020.
QList<qint64> editorYears(const QDate& today) {
    QList<qint64> years;
    for (int i = 0; i < 5; ++i)
        years << today.year() - i;
    return years;
}

// Rounds to the nearest bani rather than truncating, so a product that lands a hair below 1234
// still gives 1234.
qint64 toBani(double lei) { return std::llround(lei * 100); }

// The magnitude is split into lei and bani so the sign is written only once: -1234 -> a = 1234 ->
// "12" and "34". For 5, the bani are padded to two digits, giving "0.05".
QString baniText(qint64 bani) {
    const QString sign = bani < 0 ? QStringLiteral("-") : QString();
    const qint64 a = bani < 0 ? -bani : bani;
    return sign + QString::number(a / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace tolvan
