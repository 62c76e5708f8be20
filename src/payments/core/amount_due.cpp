#include "payments/core/amount_due.h"

#include "platform/text/numbers.h"
#include "platform/text/typed_text.h"
#include "startup/core/helpers.h"
#include "startup/core/settings.h"

#include <cmath>

namespace tolvan {
namespace {

const QString kConst = QStringLiteral("CONST");

// Products of decimal inputs carry binary noise (2.0005 x 1000 = 2000.4999...); cut to a
// millionth so RoundWhole meets the half it was meant to meet.
double settle(double x) { return std::round(x * 1e6) / 1e6; }

QString priceKey(DueUnit unit) {
    switch (unit) {
    case DueUnit::Percent: return QStringLiteral("PretDPProc");
    case DueUnit::Euro: return QStringLiteral("PretDPEURO");
    case DueUnit::Usd: return QStringLiteral("PretDPUSD");
    default: return {};
    }
}

}  // namespace

TaxConstants LoadTaxConstants(qint64 year) { return LoadYearConstants(int(year)).values; }

double ComputeGross(DueUnit unit, double area, double value, double price) {
    double gross = 0;
    switch (unit) {
    case DueUnit::Lei: gross = area * value; break;
    case DueUnit::FixedPrice: gross = value; break;
    default: gross = area * value * price; break;
    }
    return RoundWhole(settle(gross));
}

TaxResult ComputeTaxes(double gross, const TaxConstants& k, bool legalEntity) {
    TaxResult r;
    if (legalEntity) {
        r.legalEntity = true;
        r.net = settle(gross);
        return r;
    }
    // Multiplied before dividing, so whole amounts and whole rates give exact results.
    r.base = settle(k.bazaC * gross / 100);
    r.tax = RoundWhole(settle(k.impozit * r.base / 100));
    const double threshold = settle(12 * k.salarMin);
    r.cass = threshold > r.base ? 0 : settle(k.cassp * threshold / 100);
    r.net = RoundWhole(settle(gross - r.tax - r.cass));
    return r;
}

QString taxLineLabel(const TaxConstants& k, bool legalEntity) {
    if (legalEntity)
        return QStringLiteral("Impozit: nu se retine (persoana juridica)");
    return QStringLiteral("Impozit = ") + text::formatShortest(k.impozit, 4) + QStringLiteral(" %");
}

QString contributionLineLabel(const TaxConstants& k, bool legalEntity) {
    if (legalEntity)
        return QStringLiteral("C.A.S.S.: nu se retine (persoana juridica)");
    return QStringLiteral("C.A.S.S. = ") + text::formatShortest(k.cassp, 4) + QStringLiteral(" %");
}

bool lessorIsLegalEntity(const Contract& c) { return IsLegalEntityCode(c.cnp1); }

std::optional<QString> ProposedDuePrice(DueUnit unit, qint64 year) {
    switch (unit) {
    case DueUnit::Lei: return QStringLiteral("1");
    case DueUnit::FixedPrice: return std::nullopt;
    case DueUnit::KgPerHa: return YearSettingText(int(year), QStringLiteral("PRETGRAU"));
    default: return ReadSetting(kConst, priceKey(unit));
    }
}

bool RememberDuePrice(DueUnit unit, double price, QString* error) {
    const QString key = priceKey(unit);
    if (key.isEmpty())
        return true;
    return WriteSettingNumber(kConst, key, std::llround(price * 10000), error);
}

QString defaultRepresenting(const Contract& c) {
    return QStringLiteral("Contract ") + contractReference(c);
}

void ChooseDueUnit(AmountDueForm& f, const Contract& c, DueUnit unit,
                   const DuePriceSource& prices) {
    f.unit = unit;
    if (auto price = prices(unit, f.year)) {
        const auto value = text::parseNumber(*price);
        f.price = value ? text::formatFixed(*value, 2) : *price;
    }
    f.gross = ProposedGross(f, c);
}

void ChooseDueYear(AmountDueForm& f, const Contract& c, qint64 year,
                   const DuePriceSource& prices) {
    f.year = year;
    if (f.unit == DueUnit::KgPerHa)
        ChooseDueUnit(f, c, DueUnit::KgPerHa, prices);
}

QString ProposedGross(const AmountDueForm& f, const Contract& c) {
    if (!f.unit)
        return f.gross;
    // At the price as it will be stored, so PRETU x BUC gives this gross amount back.
    const double price = roundBani(text::readNumber(f.price).value_or(0));
    return text::formatFixed(ComputeGross(*f.unit, c.supraft.value_or(0), c.valoare, price), 2);
}

AmountDueForm NewAmountDueForm(const Contract& c, const QDate& today,
                               const DuePriceSource& prices) {
    AmountDueForm f;
    f.year = today.year();
    f.gross = QStringLiteral("0.00");
    f.date = today;
    // TIPPLATA holds ten characters: a stored "CALCUL AUTOMAT" reads back as "CALCUL AUT".
    const QString type = c.tipplata.trimmed();
    const bool automatic =
        type == QLatin1String("CALCUL AUTOMAT") || type == QLatin1String("CALCUL AUT");
    f.unit = automatic ? std::optional(DueUnit::Lei) : dueUnitFromText(c.tipplata);
    if (const auto unit = f.unit)
        ChooseDueUnit(f, c, *unit, prices);
    f.repr = defaultRepresenting(c);
    return f;
}

AmountDueValidation ValidateAmountDue(const AmountDueForm& form, const Contract& c,
                                      const TaxConstants& k) {
    AmountDueValidation v;
    v.form = form;
    AmountDueForm& f = v.form;
    const auto refuse = [&v](const char* field, const QString& message) {
        v.check = CheckResult::refuse(QLatin1String(field), message);
        return v;
    };
    const QString wrong = QStringLiteral("Valoare incorecta!");

    // 1. The entry fields hold 8 integer and 2 decimal digits, no minus; text from
    // elsewhere (the command line) that is not such a number is refused, not read as 0.
    auto price = EntryNumber(f.price, 8);
    if (!price)
        return refuse("PretU", wrong);
    // PRETU keeps two decimals; BUC and the remembered price are worked out from the price
    // as stored, so PRETU x BUC gives the gross amount back.
    *price = roundBani(*price);
    f.price = text::formatFixed(*price, 2);
    const auto gross = EntryNumber(f.gross, 8, true);
    if (!gross)
        return refuse("Valoare", wrong);
    // 2. What rounds to no ban at all is no amount either.
    const double g = roundBani(*gross);
    if (g <= 0)
        return refuse("Valoare", QStringLiteral("Nu ati scris Valoarea totala!"));
    if (g > kLargestAmount)
        return refuse("Valoare", largestAmountText(QStringLiteral("Valoarea totala")));
    // A unit outside the six gives no PRODUS, UM or TIPPLATA to write.
    if (!f.unit)
        return refuse("Unitate", QStringLiteral("Nu ati ales Unitatea de masura!"));
    // 3.
    if (!dueUnitHasPrice(*f.unit)) {
        f.price = QStringLiteral("1");
        price = 1.0;
    }
    // 4.
    if (*price <= 0)
        return refuse("PretU", QStringLiteral("Nu ati scris Pretul unitar!"));
    if (*price > kLargestAmount)
        return refuse("PretU", largestAmountText(QStringLiteral("Pretul unitar")));
    const double buc = roundBani(g / *price);
    if (buc > kLargestAmount)
        return refuse("Valoare", QStringLiteral("Cantitatea (Valoare / Pret unitar) ar trece de "
                                                "%1; scrieti un pret unitar mai mare!")
                                     .arg(text::formatFixed(kLargestAmount, 2)));
    // 5.
    // The box holds capitals only, the proposed "Contract ..." included.
    f.repr = CleanText(text::normalizeTyped(f.repr)).toUpper();
    f.repr = cutToWidth(f.repr, paymentTextWidth(QStringLiteral("DOCJUS")));

    const TaxResult t = ComputeTaxes(g, k, lessorIsLegalEntity(c));
    v.net = t.net;
    v.gross = g;
    v.taxes = t;
    v.netText = text::formatShortest(t.net, 2);

    Payment& p = v.row;
    p.idcon = c.idcon;
    p.tipplata = dueUnitIsProduce(*f.unit) ? 1 : 0;
    p.docjus = f.repr;
    p.datap = f.date;
    p.anaferent = f.year;
    p.produs = dueProduct(*f.unit);
    p.um = dueMeasure(*f.unit);
    p.pretu = *price;
    p.buc = buc;
    p.deplata = t.net;
    p.plata = 0.0;
    v.check = CheckResult{};
    return v;
}

}  // namespace tolvan
