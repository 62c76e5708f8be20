// A register to look at the reports and documents on, kept where asked (not a benchmark):
// N contracts (ARENDA, every seventh COMODAT) with rents in the five units, three parcels each
// over two localities, eight blocks and shared A.P.I.A. parcel numbers, and the payment rows
// of bench_payment_reports (an amount due, two cash payments, a transfer, one in produce).
//
//   make_sample_register FOLDER [CONTRACTS]      (default 2000; FOLDER must not exist)
//   TOLVAN_HOME=FOLDER tolvan-cli report ...

#include "contracts/core/records.h"
#include "datastore/core/tables.h"
#include "payments/core/payment_records.h"
#include "platform/dbase/database.h"
#include "bench_folder.h"
#include "sample_payments.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace tolvan;

// Points every folder of the application state at FOLDER, creates the tables and embedded files,
// then inserts all rows in one transaction.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // An existing path is refused, so no data folder is ever overwritten; exit code 2 means bad
    // usage.
    if (args.size() < 2 || QFileInfo::exists(args[1])) {
        std::fprintf(stderr, "make_sample_register FOLDER [CONTRACTS] (FOLDER must not exist)\n");
        return 2;
    }
    const QString home = QDir(args[1]).absolutePath();
    // A non-numeric count converts to 0, and then no contracts are written.
    const int contracts = args.size() > 2 ? args[2].toInt() : 2000;
    QDir().mkpath(home + QStringLiteral("/Data"));
    AppState& state = appState();
    // These must be set before CreateMissingTables and DeployEmbeddedFiles, which work in the
    // state's folders.
    state.programFolder = state.windowsFolder = home;
    state.dataFolder = state.localDataFolder = home + QStringLiteral("/Data");
    state.tempFolder = home + QStringLiteral("/Temp");
    if (auto s = CreateMissingTables(); !s)
        qFatal("%s", qPrintable(s.error().text()));
    DeployEmbeddedFiles();
    auto opened = dbase::Database::open(state.dataFolder);
    if (!opened)
        qFatal("%s", qPrintable(opened.error().text()));
    dbase::Database& db = **opened;

    // Each list is picked by i modulo its length, so names repeat every 9 and 7 contracts and
    // units every 5.
    static const char* family[] = {"POPESCU", "IONESCU", "POPA", "STAN", "MUNTEANU", "RADU",
                                   "ŞERBAN", "ŢICU", "ZAHARIA"};
    static const char* given[] = {"ION", "MARIA", "ANA", "VASILE", "ELENA", "MIHAI", "DAN"};
    static const char* units[] = {"LEI", "KG/HA", "PROCENT", "EURO", "PRET FIX"};
    static const double values[] = {650, 900, 25, 150, 1200};
    static const char* localities[] = {"VADENI", "CHISCANI"};
    const int year = QDate::currentDate().year();
    dbase::Transaction tx(db);
    const QString cins = bench::insertSql(QStringLiteral("Contract"), contractColumns());
    const QString pins = bench::insertSql(QStringLiteral("Parcele"), parcelColumns());
    const QString payins = bench::insertSql(QStringLiteral("Plati2"), paymentColumns());
    // The ids run on across contracts: contract i owns parcels 3i-2..3i and payments 5i-4..5i.
    qint64 idparc = 1, idplata = 1;
    for (int i = 1; i <= contracts; ++i) {
        Contract c;
        c.idcon = i;
        // Every i divisible by 7 (7, 14, …) is COMODAT.
        c.tipcon = i % 7 ? QStringLiteral("ARENDA") : QStringLiteral("COMODAT");
        c.nrcon = i;
        // Contracts date from 1 to 8 years back, and day 1..28 is valid in every month; for
        // example i=10 gives November 11 of year-3.
        c.datacon = QDate(year - 1 - i % 8, 1 + i % 12, 1 + i % 28);
        c.expira = c.datacon.addYears(10);
        c.nrinreg = i;
        c.datainreg = c.datacon.addDays(2);
        c.nume1 = QStringLiteral("%1 %2 %3")
                      .arg(QString::fromUtf8(family[i % 9]), QString::fromLatin1(given[i % 7]))
                      .arg(i);
        // The contract number is zero-padded to six digits, so i=42 gives 1800101000042; the CNPs
        // are distinct for i below 1,000,000.
        c.cnp1 = QStringLiteral("1800101%1").arg(i, 6, 10, QLatin1Char('0'));
        c.adresa1 = QStringLiteral("STR. MARE %1").arg(i % 200);
        c.loc1 = QString::fromLatin1(localities[i % 2]);
        c.jud1 = QStringLiteral("BRAILA");
        c.nume2 = i % 3 ? QStringLiteral("SC AGRO SRL") : QStringLiteral("SC CAMPIA SA");
        c.jud2 = QStringLiteral("BRAILA");
        c.tipplata = QString::fromLatin1(units[i % 5]);
        // The base value of the unit plus i%13; for example i=5 gives LEI and 650+5=655.
        c.valoare = values[i % 5] + i % 13;
        double total = 0;
        for (int k = 0; k < 3; ++k) {
            Parcel p;
            p.idcon = i;
            p.idparc = idparc++;
            p.tarladen = QStringLiteral("LUNCA");
            p.tarlanr = QString::number(1 + (i + k) % 40);
            p.parcnr = k + 1;
            p.blocf = 100 + (i + k) % 8;
            // Areas range from 0.25 to 4.15 in steps of 0.1; for example i=1, k=0 gives
            // 7/10+0.25=0.95.
            p.supraf = 0.25 + ((i * 7 + k * 3) % 40) / 10.0;
            p.supu = p.supraf;
            p.categ = k == 2 ? QStringLiteral("Pasuni naturale") : QStringLiteral("Teren arabil");
            p.localit = QString::fromLatin1(localities[(i + k) % 2]);
            // Three consecutive contracts share the same (i/3), so they get the same A.P.I.A.
            // parcel numbers.
            p.aparcnr = 1 + (i / 3) % 500;
            p.acultnr = QStringLiteral("%1").arg(1 + k);
            p.act = QStringLiteral("TP %1").arg(i);
            total += p.supraf;
            bench::mustExec(db, pins, parcelValues(p));
        }
        // The total is known only after the parcel loop, which is why the contract row is inserted
        // after its parcels.
        c.supraft = total;
        bench::mustExec(db, cins, contractValues(c));
        for (int k = 0; k < 5; ++k) {
            // Amounts range from 500.5 to 3499.5; for example i=1, k=0 gives 537.5. Row k=0
            // becomes an amount due of four times that.
            const double amount = 500 + (i * 37 + k * 11) % 3000 + 0.5;
            bench::mustExec(db, payins,
                            paymentValues(bench::samplePayment(i, idplata++, year, k, amount)));
        }
    }
    // Nothing reaches the tables until this single commit.
    if (auto s = tx.commit(); !s)
        qFatal("%s", qPrintable(s.error().text()));
    std::printf("%s: %d contracts\n", qPrintable(home), contracts);
    return 0;
}
