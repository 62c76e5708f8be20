#pragma once
// The five rows of one generated lease in a rent year, shared by the benchmarks and the
// sample register: its amount due, two cash payments, a bank transfer and a payment in
// produce, on dates spread over the year.

#include "payments/core/payment_records.h"

#include <QDate>
#include <QString>

namespace tolvan::bench {

// Row k (0..4) of lease `idcon` for `year`; `amount` is the lei value of the row (the amount
// due is four times it).
inline Payment samplePayment(qint64 idcon, qint64 idplata, int year, int k, double amount) {
    static const char* products[] = {"GRAU", "PORUMB", "FLOAREA SOARELUI"};
    Payment p;
    p.idcon = idcon;
    p.idplata = idplata;
    p.anaferent = year;
    p.datap = QDate(year, 1 + int(idcon + k) % 12, 1 + int(idcon * 7 + k) % 28);
    p.nrp = QString::number(p.idplata);
    p.um = QStringLiteral("LEI");
    p.pretu = 1;
    p.deplata = 0;
    p.plata = amount;
    p.buc = amount;
    p.tipplata = 0;
    if (k == 0) {
        p.docjus = QStringLiteral("Contract");
        p.nrp.clear();
        p.deplata = amount * 4;
        p.plata = 0;
    } else if (k <= 2) {
        p.docjus = kPaymentOrder;
    } else if (k == 3) {
        p.docjus = kBankTransfer;
    } else {
        p.docjus = kProducePayment;
        p.tipplata = 1;
        p.produs = QString::fromLatin1(products[idcon % 3]);
        p.um = QStringLiteral("KG");
        p.pretu = 0.9;
        p.buc = amount / 0.9;
    }
    return p;
}

}  // namespace tolvan::bench
