// Every window of the program, as it is built: each button with a caption has a mnemonic (an
// underlined letter, Alt + that letter presses it), and no letter serves two buttons of one
// window.

#include "admin/windows/administration_window.h"
#include "admin/windows/backup_window.h"
#include "contracts/windows/contract_editor.h"
#include "contracts/windows/parcel_editor.h"
#include "contracts/windows/parcel_list_window.h"
#include "contracts/windows/register_window.h"
#include "contracts/windows/sale_price_dialog.h"
#include "datastore/windows/change_log_window.h"
#include "payments/windows/amount_due_editor.h"
#include "payments/windows/payment_editor.h"
#include "payments/windows/payment_period_dialog.h"
#include "payments/windows/payment_report_dialog.h"
#include "payments/windows/payment_year_dialog.h"
#include "payments/windows/payments_window.h"
#include "remote/windows/remote_backup_window.h"
#include "remote/windows/suggestions_dialog.h"
#include "reports/windows/filter_report_window.h"
#include "reports/windows/period_dialog.h"
#include "reports/windows/selection_dialogs.h"
#include "startup/windows/login_dialog.h"
#include "startup/windows/message_dialog.h"
#include "startup/windows/new_password_dialog.h"
#include "startup/windows/toolbar_window.h"
#include "updater/windows/new_version_dialog.h"
#include "updater/windows/update_progress_window.h"

#include <QCheckBox>
#include <QKeySequence>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace tolvan;

namespace {

using Maker = std::function<QWidget*()>;

// The mnemonic letter of a caption ("" when it has none).
QString mnemonicOf(const QString& caption) {
    // QKeySequence::mnemonic gives the Alt+letter sequence for the character after a single
    // ampersand, or an empty sequence when there is none; toString turns it into text such as
    // "Alt+N", which is what the data rows and the clash report compare.
    const QKeySequence key = QKeySequence::mnemonic(caption);
    return key.isEmpty() ? QString() : key.toString();
}

}  // namespace

// Two data-driven checks: one fixes how mnemonicOf reads a caption, the other applies that reading
// to every window the factory list builds.
class TstWindowKeys : public QObject {
    Q_OBJECT
private slots:
    void everyButtonHasItsOwnMnemonic_data();
    void everyButtonHasItsOwnMnemonic();
    void mnemonicsOfCaptions_data();
    void mnemonicsOfCaptions();
};

// Each row pairs a caption with the key text mnemonicOf must return: in "Sterge Co&ntract" the
// letter after the ampersand is n, reported as "Alt+N"; "&&" is an escaped ampersand, so "A && B"
// yields the empty string.
void TstWindowKeys::mnemonicsOfCaptions_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("key");
    QTest::newRow("first letter") << "&Memoreaza"
                                  << "Alt+M";
    QTest::newRow("inside a word") << "Sterge Co&ntract"
                                   << "Alt+N";
    QTest::newRow("none") << "Inchide"
                          << "";
    QTest::newRow("a doubled ampersand is no mnemonic") << "A && B"
                                                        << "";
}

// The reading of a caption the window check relies on.
void TstWindowKeys::mnemonicsOfCaptions() {
    QFETCH(QString, caption);
    QFETCH(QString, key);
    QCOMPARE(mnemonicOf(caption), key);
}

// Rows hold factories rather than built windows, so each window is constructed inside its own run
// of the test function and deleted there; the row name only labels failures.
void TstWindowKeys::everyButtonHasItsOwnMnemonic_data() {
    QTest::addColumn<Maker>("make");
    const auto row = [](const char* name, Maker make) { QTest::newRow(name) << make; };
    row("toolbar", [] { return new ToolbarWindow; });
    row("Autentificare", [] { return new LoginDialog; });
    row("Schimbare parola", [] { return new NewPasswordDialog; });
    row("message", [] { return new MessageDialog; });
    row("Administrare program", [] { return new AdministrationWindow; });
    row("Copie - inlocuieste baza de date", [] { return new BackupWindow; });
    row("register", [] { return new RegisterWindow; });
    row("contract editor", [] { return new ContractEditor; });
    row("parcel editor", [] { return new ParcelEditor; });
    row("Lista Suprafete", [] { return new ParcelListWindow; });
    row("Cerere si Oferta de vanzare", [] { return new SalePriceDialog; });
    row("Istoric modificari date", [] { return new ChangeLogWindow; });
    row("Evidenta Plati", [] { return new PaymentsWindow; });
    row("De plata", [] { return new AmountDueEditor; });
    row("Plati", [] { return new PaymentEditor; });
    row("payment report", [] { return new PaymentReportDialog; });
    row("Borderou Plati pe produse", [] { return new PaymentYearDialog; });
    row("Declaratia 112", [] { return new PaymentPeriodDialog; });
    row("period", [] { return new PeriodDialog; });
    row("Rapoarte Diverse - Alegere conditii", [] { return new FilterReportWindow; });
    row("Borderou", [] { return new BlockScheduleDialog; });
    row("Tabel A.P.I.A.", [] { return new ApiaDialog; });
    row("Raport Statistica", [] { return new YearDialog; });
    row("Copie / Recupereaza date la Distanta", [] { return new RemoteBackupWindow; });
    row("Trimitere sugestie", [] { return new SuggestionsDialog; });
    row("Actualizare Tolvan", [] { return new updater::UpdateProgressWindow; });
    row("new version", [] { return new updater::NewVersionDialog(10151, 10152, {"x"}); });
}

// Captioned command buttons are counted and grouped by mnemonic; the window passes only if one was
// seen, none lacks a mnemonic, and no key holds two captions. For example "&Memoreaza" and
// "&Modifica" both land under "Alt+M" and are reported as "Alt+M: &Memoreaza / &Modifica".
void TstWindowKeys::everyButtonHasItsOwnMnemonic() {
    QFETCH(Maker, make);
    std::unique_ptr<QWidget> window(make());
    QStringList missing;
    QMap<QString, QStringList> byKey;
    int buttons = 0;
    // findChildren searches the whole object tree, so it also finds buttons of dialogs parented to
    // this window; the b->window() test below drops those.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        // Check boxes and option buttons are choices, not commands; the editors a window owns
        // are windows of their own.
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b) ||
            b->text().isEmpty() || b->window() != window.get())
            continue;
        ++buttons;
        const QString key = mnemonicOf(b->text());
        if (key.isEmpty())
            missing << b->text();
        else
            byKey[key] << b->text();
    }
    // Without this, a window that built no captioned command buttons would pass the two checks
    // below trivially.
    QVERIFY(buttons > 0);
    QVERIFY2(missing.isEmpty(), qPrintable("no mnemonic: " + missing.join(", ")));
    QStringList clashes;
    // QMap iterates in key order, so clashes are listed sorted by their Alt+letter text.
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it.value().size() > 1)
            clashes << it.key() + ": " + it.value().join(" / ");
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join("; ")));
}

QTEST_MAIN(TstWindowKeys)
#include "tst_window_keys.moc"
