/*
 * Turns the payment editor's texts into a checked Plati2 row and writes it. ValidatePayment checks
 * the fields in the editor's order and stops at the first refusal, rewriting each one it has read
 * into its cleaned form. It then builds the row from the rewritten form. AddNewPayment takes a
 * proposed number from its counter just before AddPayment and hands it back if the write fails.
 * After a successful write it remembers the product's unit and price in a settings section named
 * after the product. ValidatePayment must run first, since AddNewPayment and RememberPayment work
 * on the form and row it leaves.
 */
#include "payments/core/payment_form.h"

#include "payments/core/payment_operations.h"

#include "platform/text/numbers.h"
#include "platform/text/typed_text.h"
#include "startup/core/helpers.h"
#include "startup/core/counter_block.h"
#include "startup/core/settings.h"

#include <cmath>

namespace tolvan {
namespace {

const QString kWrong = QStringLiteral("Valoare incorecta!");

// Normalizes the typed text, passes it through CleanText, uppercases it and cuts it to the Plati2
// column's width, so the stored text always fits its column.
QString clean(const QString& text, const char* column) {
    return cutToWidth(CleanText(text::normalizeTyped(text)).toUpper(),
                      paymentTextWidth(QLatin1String(column)));
}

// A product is remembered in a settings section of its name; a bracket would end the section
// header early, so every write would start a new section and nothing would be found again.
bool rememberable(const QString& product) {
    return !product.isEmpty() && !product.contains(u'[') && !product.contains(u']');
}

}  // namespace

QString documentCounter(const QString& document) {
    if (document == kPaymentOrder)
        return QStringLiteral("DISPOZITIE");
    if (document == kProducePayment)
        return QStringLiteral("AVIZ");
    return {};
}

QString ProposedDocumentNumber(const QString& document) {
    const QString counter = documentCounter(document);
    return counter.isEmpty() ? QString() : PeekCounter(counter);
}

// Example: " 7 " is trimmed and gives 8; "12A" fails toLongLong and restarts the counter at 1.
qint64 counterAfter(const QString& number) {
    bool ok = false;
    const qint64 n = number.trimmed().toLongLong(&ok);
    return ok ? n + 1 : 1;
}

std::optional<RememberedProduct> FindRememberedProduct(const QString& product) {
    const QString section = CleanText(product);
    // A section counts as remembered only when EXISTA is set; UM or PRETU without EXISTA read as a
    // product never paid in.
    if (!rememberable(section) || ReadSetting(section, QStringLiteral("EXISTA")).isEmpty())
        return std::nullopt;
    return RememberedProduct{ReadSetting(section, QStringLiteral("UM")),
                             ReadSetting(section, QStringLiteral("PRETU"))};
}

PaymentForm NewPaymentForm(const QDate& today, const QString& remainder) {
    PaymentForm f;
    f.year = today.year();
    f.date = today;
    f.document = kPaymentOrder;
    f.number = f.proposedNumber = ProposedDocumentNumber(f.document);
    f.quantity = f.price = QStringLiteral("0");
    // Quantity and price start as "0", so produceValue shows "0.00" until the clerk types both;
    // the amount is the window's remainder text, unchecked here.
    f.amount = remainder;
    return f;
}

PaymentForm PaymentFormFrom(const Payment& p) {
    PaymentForm f;
    f.year = p.anaferent;
    f.date = p.datap;
    f.document = p.docjus;
    f.number = p.nrp;
    f.product = p.produs;
    f.unit = p.um;
    // Price and amount get two decimals, while quantity gets its shortest form (2.5, not 2.50); a
    // blank PLATA is shown as "0.00".
    f.price = text::formatFixed(p.pretu, 2);
    f.quantity = text::formatShortest(p.buc, 2);
    f.amount = text::formatFixed(p.plata.value_or(0), 2);
    return f;
}

// A blank field counts as 0, and the product is rounded half away from zero to two decimals: 0.5 x
// 0.25 = 0.125, which becomes 12.5 hundredths, then 13, then "0.13".
QString produceValue(const QString& quantity, const QString& price) {
    const auto q = text::readNumber(quantity.trimmed().isEmpty() ? QStringLiteral("0") : quantity);
    const auto p = text::readNumber(price.trimmed().isEmpty() ? QStringLiteral("0") : price);
    if (!q || !p)
        return {};
    return text::formatFixed(std::round(*q * *p * 100) / 100, 2);
}

PaymentValidation ValidatePayment(const PaymentForm& form, const Contract& c) {
    PaymentValidation v;
    v.form = form;
    PaymentForm& f = v.form;
    // Each refusal returns a copy of `v`, so the caller still gets the fields rewritten up to the
    // failing one.
    const auto refuse = [&v](const char* field, const QString& message) {
        v.check = CheckResult::refuse(QLatin1String(field), message);
        return v;
    };
    // The list is fixed in the editor; a text from elsewhere must be one of its three.
    const int docIndex = int(paymentDocuments().indexOf(f.document));
    if (docIndex < 0)
        return refuse("Document", QStringLiteral("Document justificativ necunoscut!"));

    // 1.
    f.number = clean(f.number, "NRP");
    if (f.number.isEmpty())
        return refuse("NrP", QStringLiteral("Lipseste Numarul documentului!"));
    // 2.
    double price = 1;
    double quantity = 0;
    if (f.isProduce()) {
        f.product = clean(f.product, "PRODUS");
        f.unit = clean(f.unit, "UM");
        const auto p = EntryNumber(f.price, 8);
        if (!p)
            return refuse("PretU", kWrong);
        price = roundBani(*p);
        f.price = text::formatFixed(price, 2);
        // The zero and largest checks run on the rounded value, and the field already holds its
        // two-decimal form when it is refused.
        if (price == 0)
            return refuse("PretU", QStringLiteral("Lipseste Pretul unitar!"));
        if (price > kLargestAmount)
            return refuse("PretU", largestAmountText(QStringLiteral("Pretul unitar")));
        const auto q = EntryNumber(f.quantity, 8);
        if (!q)
            return refuse("Cant", kWrong);
        quantity = roundBani(*q);
        f.quantity = text::formatShortest(quantity, 2);
        if (quantity == 0)
            return refuse("Cant", QStringLiteral("Lipseste Cantitatea!"));
        if (quantity > kLargestAmount)
            return refuse("Cant", largestAmountText(QStringLiteral("Cantitatea")));
    }
    // 3.
    const auto a = EntryNumber(f.amount, 8);
    if (!a)
        return refuse("Plata", kWrong);
    const double amount = roundBani(*a);
    f.amount = text::formatFixed(amount, 2);
    if (amount == 0)
        return refuse("Plata", QStringLiteral("Lipseste Suma platita!"));
    if (amount > kLargestAmount)
        return refuse("Plata", largestAmountText(QStringLiteral("Suma platita")));
    // The log wants the shortest form, e.g. 150 gives "150" while the field shows "150.00".
    v.amountText = text::formatShortest(amount, 2);

    Payment& p = v.row;
    p.idcon = c.idcon;
    p.tipplata = f.isProduce() ? 1 : 0;
    p.docjus = f.document;
    p.nrp = f.number;
    p.datap = f.date;
    p.anaferent = f.year;
    if (f.isProduce()) {
        p.produs = f.product;
        p.um = f.unit;
        p.pretu = price;
        p.buc = quantity;
    } else {
        p.produs.clear();
        // For money, unit LEI with price 1 and quantity equal to the amount keep quantity x price
        // equal to PLATA.
        p.um = QStringLiteral("LEI");
        p.pretu = 1;
        p.buc = amount;
    }
    // DEPLATA is 0 rather than blank, so ContractRemainder counts this row instead of refusing the
    // sum.
    p.deplata = 0.0;
    p.plata = amount;
    p.scop = cutToWidth(paymentPurpose(f.year, c), paymentTextWidth(QStringLiteral("SCOP")));
    v.check = CheckResult{};
    return v;
}

namespace {

// Writes stop at the first failure, so EXISTA may already be set while UM or PRETU keep older
// values.
bool rememberProduct(const PaymentForm& f, QString* error) {
    if (!f.isProduce() || !rememberable(f.product))
        return true;
    return WriteSetting(f.product, QStringLiteral("EXISTA"), QStringLiteral("DA"), error) &&
           WriteSetting(f.product, QStringLiteral("UM"), f.unit, error) &&
           WriteSetting(f.product, QStringLiteral("PRETU"), f.price, error);
}

}  // namespace

bool RememberPayment(const PaymentForm& f, bool isNew, QString* error) {
    // 4.
    if (!rememberProduct(f, error))
        return false;
    // 5. A changed payment never moves a counter; a bank transfer has none.
    const QString counter = documentCounter(f.document);
    if (!isNew || counter.isEmpty())
        return true;
    // A typed "40" sets the counter to 41, so the next proposal follows the number the clerk used.
    return SetCounter(counter, counterAfter(f.number), error);
}

OperationResult AddNewPayment(dbase::Database& db, PaymentValidation& v, QString* warning) {
    const QString counter = documentCounter(v.form.document);
    // The counter is taken only when the clerk kept the proposed number; any edited number is
    // written exactly as typed.
    const bool proposed = !counter.isEmpty() && !v.form.proposedNumber.isEmpty() &&
                          v.form.number == v.form.proposedNumber;
    if (proposed) {
        const CounterTaken taken = TakeCounter(counter);
        if (!taken)
            return OperationResult::fail(taken.error);
        // The taken value can differ from the proposal when another clerk used the proposed number
        // meanwhile; the form and row get the taken one.
        v.form.number = v.form.proposedNumber = QString::number(taken.value);
        v.row.nrp = v.form.number;
    }
    const OperationResult r = AddPayment(db, v.row, v.amountText);
    if (!r.done()) {
        if (proposed)
            GiveBackCounterBlock(counter, v.form.number.toLongLong(), 1);
        return r;
    }
    // TakeCounter already moved the counter past a proposed number, so only the product is
    // remembered; for a typed number RememberPayment also sets the counter.
    const bool remembered = proposed ? rememberProduct(v.form, warning)
                                     : RememberPayment(v.form, true, warning);
    // A failed settings write that left no message still yields a warning; a null `warning` gets
    // none.
    if (!remembered && warning && warning->isEmpty())
        *warning = QStringLiteral("Setarile platii nu au putut fi memorate.");
    return r;
}

}  // namespace tolvan
