#pragma once
// A register of generated leases for the billing tests: every unit (and "CALCUL AUTOMAT"
// and a unit outside the six), areas and values with decimals, legal entities, leases that
// ended or start later, blank dates, areas and values 0; written in one transaction.

#include "contracts/core/records.h"
#include "platform/dbase/database.h"

#include <QDate>
#include <QStringList>

namespace tolvan::test {

inline Contract generatedLease(int i, int year) {
    static const char* units[] = {"LEI", "KG/HA", "PROCENT", "EURO", "USD",
                                  "PRET FIX", "CALCUL AUTOMAT", "LEI", "KG/HA", "TONE"};
    Contract c;
    c.idcon = i;
    c.tipcon = QStringLiteral("ARENDA");
    c.nrcon = i;
    c.datacon = QDate(year - 1 - i % 12, 1 + i % 12, 1 + i % 28);
    c.expira = c.datacon.addYears(i % 17 == 0 ? 1 : 10);  // every 17th ended before the year
    if (i % 23 == 0)
        c.datacon = QDate(year + 1, 3, 1);  // starts after it
    if (i % 97 == 0)
        c.expira = QDate();
    c.nume1 = QStringLiteral("ARENDATOR %1").arg(i % 400);
    // Every 13th a fiscal code (a legal entity), the others a personal code.
    c.cnp1 = i % 13 == 0 ? QStringLiteral("18547290") : QStringLiteral("1800101%1").arg(i % 400, 6, 10, QLatin1Char('0'));
    c.nume2 = QStringLiteral("SC AGRO SRL");
    c.tipplata = QString::fromLatin1(units[i % 10]);
    c.supraft = i % 89 == 0 ? 0.0 : 0.5 + (i % 37) * 0.3333;
    c.valoare = i % 83 == 0 ? 0.0 : 100 + (i % 211) * 7.25;
    if (c.tipplata == QLatin1String("PRET FIX"))
        c.valoare = 1000 + (i % 53) * 1234.57;
    if (c.tipplata == QLatin1String("PROCENT"))
        c.valoare = 5 + i % 30;
    return c;
}

inline dbase::Status putGeneratedLeases(dbase::Database& db, int count, int year) {
    dbase::Transaction tx(db);
    const QStringList cols = contractColumns();
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO Contract (%1) VALUES (%2)")
                            .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    for (int i = 1; i <= count; ++i)
        if (auto s = db.exec(sql, contractValues(generatedLease(i, year))); !s)
            return s;
    return tx.commit();
}

}  // namespace tolvan::test
