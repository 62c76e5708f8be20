// Whole-screen pictures of the payments window and its two editors over the register, taken
// under a real window manager: payments_pictures OUTPUT_DIR (run through xvfb-run with
// openbox, as scripts/window_pictures.sh does).

#include "contracts/windows/register_window_fixture.h"

#include "contracts/windows/register_window.h"
#include "payments/core/amount_due.h"
#include "payments/core/payment_form.h"
#include "payments/core/payment_operations.h"
#include "payments/windows/payments_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTimer>

using namespace tolvan;
using namespace tolvan::test;

namespace {

// Window id 0 grabs the whole screen, window manager frames included.
void grab(const QString& path) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
}

void after(int ms, std::function<void()> step) { QTimer::singleShot(ms, std::move(step)); }

// Null when no modal widget is up or when the one that is up is not a QDialog.
QDialog* modal() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }

// Gives the contract amount-due lines for 2023 and 2024, a payment order, a bank transfer and a
// payment in wheat, each built and validated as its editor would. The write results are ignored.
void addLines(dbase::Database& db, const Contract& c) {
    for (int year : {2023, 2024}) {
        AmountDueForm f = NewAmountDueForm(c, QDate(year, 10, 15));
        f.year = year;
        const auto v = ValidateAmountDue(f, c, TaxConstants{});
        (void)AddAmountDue(db, v.row, v.netText);
    }
    struct Pay {
        const QString& doc;
        const char* nr;
        const char* amount;
        QDate date;
    } pays[] = {{kPaymentOrder, "104", "2000", QDate(2023, 11, 3)},
                {kBankTransfer, "OP 2231", "1500", QDate(2024, 11, 20)}};
    for (const Pay& p : pays) {
        PaymentForm f = NewPaymentForm(p.date, p.amount);
        f.year = p.date.year();
        f.document = p.doc;
        f.number = p.nr;
        const auto v = ValidatePayment(f, c);
        (void)AddPayment(db, v.row, v.amountText);
    }
    PaymentForm f = NewPaymentForm(QDate(2024, 12, 2), "0");
    f.year = 2024;
    f.document = kProducePayment;
    f.number = "17";
    f.product = "GRAU";
    f.unit = "KG";
    f.price = "0.95";
    f.quantity = "1200";
    // The produce value is derived from quantity and price before validation, the same way the
    // editor fills it.
    f.amount = produceValue(f.quantity, f.price);
    const auto v = ValidatePayment(f, c);
    (void)AddPayment(db, v.row, v.amountText);
    (void)RememberPayment(v.form, true);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    QDir().mkpath(out);
    RegisterFolder folder;
    folder.putContract(1, "ANTON MARIA", [](Contract& c) { c.datacon = QDate(2010, 3, 1); });
    // The register selects its last contract: the one with payments.
    folder.putContract(2, "POPESCU ION VASILE", [](Contract& c) {
        c.nrcon = 127;
        c.nrcper = "B";
        c.datacon = QDate(2019, 10, 1);
        c.nume2 = "SC AGROSERV CAMPIA DUNARII SRL";
        c.supraft = 3.4567;
        c.valoare = 900;
        c.tipplata = "LEI";
    });
    // Contract 1 is left without payments, so only the selected contract's window shows lines.
    addLines(folder.db(), *ReadContract(folder.db(), 2));

    RegisterWindow reg;
    // The payments window gets the register as its parent.
    reg.setPaymentsHandler([&reg](qint64 idcon, const QString& header) {
        paymentsWindow(&reg).ShowContractPayments(header, idcon);
    });
    reg.ShowRegister();

    // Each timer is armed before the click or trigger that opens a modal window, because that call
    // blocks until the window closes. The PlatiBut click returns only after the payments window
    // has been rejected, and only then are the register closed and the application quit.
    after(1200, [&] {
        after(1200, [&] {
            auto* payments = qobject_cast<PaymentsWindow*>(modal());
            // Exits with code 1 when the payments window did not come up as the modal dialog.
            if (!payments)
                return app.exit(1);
            grab(out + "/payments_window.png");
            after(1000, [&] {
                grab(out + "/amount_due_editor.png");
                modal()->reject();
            });
            // Blocks until the amount-due editor is rejected by the timer armed just above. Only
            // then is the next picture's timer armed.
            payments->addMenu()->findChild<QAction*>("AdaugaDePlata")->trigger();
            after(1000, [&] {
                auto* d = modal();
                auto* doc = d->findChild<QComboBox*>("Document");
                // Index 2 of "Document" is chosen so the picture shows the editor with a different
                // document than the one it opens with.
                doc->setCurrentIndex(2);
                after(800, [&] {
                    grab(out + "/payment_editor.png");
                    modal()->reject();
                });
            });
            payments->addMenu()->findChild<QAction*>("AdaugaPlata")->trigger();
            // The "Adauga" menu as it drops below its button.
            after(800, [payments, out] {
                grab(out + "/payments_add_menu.png");
                payments->addMenu()->close();
                after(300, [payments] { payments->reject(); });
            });
            // The menu's own loop runs while it is open. The timer closes it and then, 300 ms
            // later, rejects the payments window.
            payments->findChild<QPushButton*>("Adauga")->click();
        });
        reg.findChild<QPushButton*>("PlatiBut")->click();
        reg.close();
        app.quit();
    });
    return app.exec();
}
