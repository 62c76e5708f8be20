// Writes pictures of the contracts register (a few contracts and parcels), both editors and
// the parcel list into the folder given as the only argument, for a person to look at:
// columns, titles, group headings, panels, buttons.
//
//   xvfb-run build/tests/contracts/windows/register_pictures /tmp

#include "register_window_fixture.h"

#include "contracts/windows/contract_editor.h"
#include "contracts/windows/parcel_editor.h"
#include "contracts/windows/parcel_list_window.h"
#include "contracts/windows/register_window.h"

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTimer>

#include <cstdio>

using namespace tolvan;
using namespace tolvan::test;

// Contract 1 has most editor fields filled, contract 2 shows a KG/HA payment and a registration
// number, contract 3 is a different contract type, and contracts 1 and 2 get parcels.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // With no argument the pictures go to the system temporary folder.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    RegisterFolder data;
    const QDate today = QDate::currentDate();
    data.putContract(1, "POPESCU ION", [](Contract& c) {
        c.nrcper = "A";
        c.cnp1 = "1850101400014";
        c.mama = "ELENA";
        c.tata = "VASILE";
        c.adresa1 = "STR. MORII NR. 4";
        c.loc1 = "SACALAZ";
        c.jud1 = "TIMIS";
        c.ciseria = "TM";
        c.cinr = "123456";
        c.cipol = "SPCLEP TIMISOARA";
        c.actp = "TP 1234/1995";
        c.supraft = 3.7533;
        c.fisier = "/home/ana/Documente/contract-1-scanat.pdf";
        c.telefon = "0722123456";
    });
    data.putContract(2, "IONESCU MARIA", [&](Contract& c) {
        c.nrinreg = 18;
        c.nriper = "B";
        c.tipplata = "KG/HA";
        c.valoare = 900;
        c.supraft = 1.5;
        c.obs = "Plata in grau";
        c.datacon = today.addMonths(-2);
    });
    data.putContract(3, "STAN PAUL", [&](Contract& c) {
        c.tipcon = "COMODAT";
        c.nume2 = "CAMPIA SA";
        c.supraft = 12;
        c.datacon = today.addMonths(-1);
    });
    data.putSampleParcels();
    data.putParcel(2, 20, 1.5, [](Parcel& p) { p.tarlanr = "T12"; p.parcnr = 41; });

    QWidget toolbar;
    RegisterWindow& reg = contractsRegister(&toolbar);
    ParcelListWindow& list = parcelListWindow(&toolbar);
    reg.ShowRegister();
    reg.resize(1280, 800);
    auto* cx = reg.findChild<QTableView*>(QStringLiteral("SMDBGrid1"));
    // The editors opened below act on the current contract, so the first row is selected before
    // they are opened.
    cx->setCurrentIndex(cx->model()->index(0, 0));
    // Lets the window lay itself out before grab() draws it.
    QApplication::processEvents();
    const auto save = [&](QWidget* w, const char* name) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        w->grab().save(path);
        std::printf("%s\n", qPrintable(path));
    };
    save(&reg, "register_window.png");

    // changeContract blocks in the dialog's own event loop, so the action that grabs and closes
    // the dialog must be scheduled before the call.
    onNextModal([&](QDialog* d) {
        QApplication::processEvents();
        save(d, "contract_editor.png");
        d->reject();
    });
    reg.changeContract();
    onNextModal([&](QDialog* d) {
        QApplication::processEvents();
        save(d, "parcel_editor.png");
        d->reject();
    });
    reg.changeParcel();

    list.ShowList();
    list.resize(1200, 500);
    QApplication::processEvents();
    save(&list, "parcel_list_window.png");
    return 0;
}
