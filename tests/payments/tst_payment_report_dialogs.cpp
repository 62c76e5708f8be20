// The payment reports' selection dialogs pressed as a user presses them, offscreen: their
// lists, defaults, remembered values and refusals.

#include "contracts/core/records.h"
#include "contracts/windows/numeric_field.h"
#include "payments/windows/payment_period_dialog.h"
#include "payments/windows/payment_report_dialog.h"
#include "payments/windows/payment_year_dialog.h"
#include "platform/widgets/datefield.h"
#include "platform/widgets/problemballoon.h"
#include "startup/core/appstate.h"
#include "support/scripted_interaction.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace tolvan::test {
void createRegisterTables(const QString& folder);
}

using namespace tolvan;

namespace {

// Collects every entry's text in list order, so a whole list can be checked with one QCOMPARE; an
// empty list gives an empty QStringList.
QStringList items(const QComboBox* list) {
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->itemText(i);
    return all;
}

// Runs `steps` once the modal dialog of type T is up.
template <typename T>
void whenShown(std::function<void(T*)> steps) {
    // A zero-delay single shot runs only when the event loop turns, which here is the modal loop
    // that Run starts. So whenShown must be called before Run, because Run blocks. If no modal of
    // type T is up, QVERIFY returns from this lambda and the steps are skipped.
    QTimer::singleShot(0, [steps] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        QVERIFY(d);
        steps(d);
    });
}

}  // namespace

class TstPaymentReportDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Opened once in initTestCase on the temporary Data folder and shared by every test of this
    // class, so rows put there are seen by all of them.
    std::unique_ptr<dbase::Database> m_db;
    // Records each message shown; reportDialogRefusesAReversedRange clears it and then counts and
    // reads what its refusal showed.
    std::unique_ptr<test::ScriptedInteraction> m_user;

    // Builds one "?" per column and binds `values` by position; for example, six columns give
    // VALUES (?, ?, ?, ?, ?, ?). The error text is only built when the exec fails.
    void put(const QString& table, const QStringList& columns, const QVariantList& values) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << "?";
        auto s = m_db->exec(QString("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, columns.join(", "), marks.join(", ")),
                            values);
        QVERIFY2(s, qPrintable(s ? QString() : s.error().text()));
    }
    // The contract number equals its id, and the dates are the same for each row, so only the type
    // and the two names differ between the test contracts.
    void contract(qint64 id, const QString& tipcon, const QString& nume1, const QString& nume2) {
        Contract c;
        c.idcon = id;
        c.tipcon = tipcon;
        c.nrcon = id;
        c.nume1 = nume1;
        c.nume2 = nume2;
        c.datacon = {2024, 1, 1};
        c.expira = {2030, 1, 1};
        put("Contract", contractColumns(), contractValues(c));
    }

private slots:
    // The folders in appState point into the temporary directory before the tables are created and
    // opened there, so nothing is written outside it.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString data = m_dir.path() + "/Data";
        QDir().mkpath(data);
        AppState& app = appState();
        app.programFolder = m_dir.path();
        app.dataFolder = app.localDataFolder = data;
        app.windowsFolder = m_dir.path() + "/cfg";
        test::createRegisterTables(data);
        auto opened = dbase::Database::open(data);
        QVERIFY(opened);
        m_db = std::move(*opened);
        m_user = std::make_unique<test::ScriptedInteraction>();
        // Three ARENDA contracts and one COMODAT contract. The dialogs are expected to list ARENDA
        // names only, once each and sorted: SC AGRO SRL appears on contracts 1 and 4 but is
        // offered once.
        contract(1, "ARENDA", "POP ION", "SC AGRO SRL");
        contract(2, "ARENDA", "ANTON ANA", "SC CAMPIA SA");
        contract(3, "COMODAT", "ZAMFIR DAN", "PRIMARIA");
        contract(4, "ARENDA", "", "SC AGRO SRL");  // a blank name is never offered
        // All four payments belong to contract 1, with years 2024, 2026, 2025 and 2026. Their
        // distinct years, newest first, are the 2026, 2025, 2024 that the year dialog must offer.
        for (const auto& [id, year] : {std::pair{1, 2024}, {2, 2026}, {3, 2025}, {4, 2026}})
            put("Plati2", {"IDCON", "IDPLATA", "TIPPLATA", "ANAFERENT", "PLATA", "DEPLATA"},
                {1, id, 0, year, 10, 0});
    }

    // The steps run inside Run, so they only capture the lists and the header into locals; these
    // are compared once Run has returned.
    void reportDialogListsDefaultsAndChoice() {
        PaymentReportDialog dialog;
        PaymentSelection chosen;
        QStringList lessors, lessees, years;
        QString header;
        whenShown<PaymentReportDialog>([&](PaymentReportDialog* d) {
            lessors = items(d->lessorList());
            lessees = items(d->lesseeList());
            years = items(d->yearList());
            header = d->header()->text();
            QCOMPARE(d->fromField()->text(), QString("1"));
            QCOMPARE(d->toField()->text(), QString("999999"));
            // Index 2 of "* indiferent *", ANTON ANA, POP ION is POP ION. Index 1 of the years
            // counted down from 2026 is 2025. "0050" must come back as the number 50.
            d->lessorList()->setCurrentIndex(2);
            d->yearList()->setCurrentIndex(1);
            d->toField()->setText("0050");
            d->acceptButton()->click();
        });
        // The date passed fixes the year list: six years counting down from 2026, that is 2026 to
        // 2021.
        QVERIFY(dialog.Run(*m_db, "Borderou Plati Arenda", {2026, 12, 16}));
        QCOMPARE(dialog.windowTitle(), QString("Borderou Plati Arenda"));
        QCOMPARE(header, QString("Selectati conditiile"));
        QCOMPARE(lessors, QStringList({"* indiferent *", "ANTON ANA", "POP ION"}));
        QCOMPARE(lessees, QStringList({"* indiferent *", "SC AGRO SRL", "SC CAMPIA SA"}));
        QCOMPARE(years, QStringList({"2026", "2025", "2024", "2023", "2022", "2021"}));
        chosen = dialog.selection();
        QCOMPARE(chosen.lessor, QString("POP ION"));
        QCOMPARE(chosen.lessee, QString("* indiferent *"));
        QCOMPARE(chosen.year, 2025);
        QCOMPARE(chosen.numberTo, qint64(50));
        QCOMPARE(dialog.toField()->text(), QString("50"));

        // The next opening keeps the numbers; the lists start again on "* indiferent *".
        PaymentReportDialog again;
        // Only the range fields carry over to a new dialog; the lessor list is back at index 0.
        whenShown<PaymentReportDialog>([&](PaymentReportDialog* d) {
            QCOMPARE(d->toField()->text(), QString("50"));
            QCOMPARE(d->lessorList()->currentIndex(), 0);
            d->reject();
        });
        // A rejected dialog makes Run return false.
        QVERIFY(!again.Run(*m_db, "Centralizator Plati efectuate", {2026, 12, 16}));
    }

    // From 10 to 9 is a reversed range. Accept must show an error and leave the dialog open;
    // reject then ends Run with false.
    void reportDialogRefusesAReversedRange() {
        PaymentReportDialog dialog;
        bool stayed = false;
        whenShown<PaymentReportDialog>([&](PaymentReportDialog* d) {
            d->fromField()->setText("10");
            d->toField()->setText("9");
            d->acceptButton()->click();
            stayed = d->isVisible();
            d->reject();
        });
        // Cleared so that the single message counted below can only come from this refusal.
        m_user->messages.clear();
        QVERIFY(!dialog.Run(*m_db, "Centralizator Plati efectuate"));
        QVERIFY(stayed);
        QCOMPARE(m_user->messages.size(), 1);
        // The message title is "Borderou Plati" even though the dialog was opened as
        // "Centralizator Plati efectuate".
        QCOMPARE(m_user->lastMessage().title, QString("Borderou Plati"));
        QCOMPARE(m_user->lastMessage().text, QString("Numerele de contract sunt incorecte!"));
        QCOMPARE(m_user->lastMessage().kind, int(KindError));
        QCOMPARE(m_user->lastMessage().buttons, int(ButtonOk));
    }

    // Unlike the report dialog, the lessees here include PRIMARIA from the COMODAT contract, so
    // this list is not limited to ARENDA.
    void yearDialogOffersThePaymentYearsNewestFirst() {
        PaymentYearDialog dialog;
        QStringList years, lessees;
        whenShown<PaymentYearDialog>([&](PaymentYearDialog* d) {
            years = items(d->yearList());
            lessees = items(d->lesseeList());
            // Index 1 is PRIMARIA, the first name after "* indiferent *"; the year stays at index
            // 0, 2026.
            d->lesseeList()->setCurrentIndex(1);
            d->acceptButton()->click();
        });
        QVERIFY(dialog.Run(*m_db));
        QCOMPARE(dialog.windowTitle(), QString("Borderou Plati pe produse"));
        QCOMPARE(dialog.header()->text(), QString("Date Borderou"));
        QCOMPARE(years, QStringList({"2026", "2025", "2024"}));
        QCOMPARE(lessees, QStringList({"* indiferent *", "PRIMARIA", "SC AGRO SRL", "SC CAMPIA SA"}));
        QCOMPARE(dialog.year(), 2026);
        QCOMPARE(dialog.lessee(), QString("PRIMARIA"));
    }

    void yearDialogWithoutAYearShowsTheBalloon() {
        PaymentYearDialog dialog;
        bool stayed = false;
        whenShown<PaymentYearDialog>([&](PaymentYearDialog* d) {
            // Index -1 leaves no year chosen, which accept must refuse with a balloon on the year
            // list.
            d->yearList()->setCurrentIndex(-1);
            d->acceptButton()->click();
            stayed = d->isVisible();
            d->reject();
        });
        QVERIFY(!dialog.Run(*m_db));
        QVERIFY(stayed);
        QCOMPARE(ProblemBalloon::lastMessage(), QString("Nu ati ales Anul aferent!"));
        QVERIFY(ProblemBalloon::lastControl() == dialog.yearList());
    }

    // The constructor already sets both dates to today, before Run is called.
    void periodDialogStartsTodayRefusesAReversedPeriodAndRemembers() {
        const QDate today = QDate::currentDate();
        PaymentPeriodDialog dialog;
        QCOMPARE(dialog.fromField()->date(), today);
        QCOMPARE(dialog.toField()->date(), today);
        bool typeShown = true, stayed = false;
        QStringList years;
        QWidget* focused = nullptr;
        whenShown<PaymentPeriodDialog>([&](PaymentPeriodDialog* d) {
            focused = d->focusWidget();
            typeShown = d->typeList()->isVisible();
            years = items(d->yearList());
            // From 31 March to 1 March is reversed, so the first accept must keep the dialog open.
            // Moving only the end to 30 April makes the period valid, and year index 2 picks
            // "2025".
            d->fromField()->setDate({2026, 3, 31});
            d->toField()->setDate({2026, 3, 1});
            d->acceptButton()->click();
            stayed = d->isVisible();
            d->toField()->setDate({2026, 4, 30});
            d->yearList()->setCurrentIndex(2);
            d->acceptButton()->click();
        });
        // With false as the last argument the type list stays hidden.
        QVERIFY(dialog.Run(*m_db, "Declaratia 112", false));
        QCOMPARE(dialog.windowTitle(), QString("Rapoarte"));
        QCOMPARE(dialog.header()->text(), QString("Declaratia 112"));
        QVERIFY(focused == dialog.lessorList());
        QVERIFY(!typeShown);
        QVERIFY(stayed);
        QCOMPARE(ProblemBalloon::lastMessage(), QString("Perioada incorecta!"));
        // Here the years are ascending, after "* indiferent *", unlike the newest-first lists of
        // the other two dialogs.
        QCOMPARE(years, QStringList({"* indiferent *", "2024", "2025", "2026"}));
        const Declaration112Selection s = dialog.selection();
        QCOMPARE(s.from, QDate(2026, 3, 31));
        QCOMPARE(s.to, QDate(2026, 4, 30));
        QCOMPARE(s.year, QString("2025"));
        QCOMPARE(s.lessor, QString("* indiferent *"));

        // A new dialog starts from the last accepted period and shows the type when asked.
        PaymentPeriodDialog again;
        // The dates come from the last accepted period, 31 March to 30 April, not from today.
        QCOMPARE(again.fromField()->date(), QDate(2026, 3, 31));
        QCOMPARE(again.toField()->date(), QDate(2026, 4, 30));
        QStringList types;
        whenShown<PaymentPeriodDialog>([&](PaymentPeriodDialog* d) {
            typeShown = d->typeList()->isVisible();
            types = items(d->typeList());
            d->reject();
        });
        QVERIFY(!again.Run(*m_db, "Rapoarte", true));
        QVERIFY(typeShown);
        QCOMPARE(types, QStringList({"* indiferent *", "ARENDA", "COMODAT"}));

        // One month: this year's months and last year's, newest first; choosing one makes it
        // the period.
        PaymentPeriodDialog monthly;
        // Items: "* indiferent *", then this year's months up to the current one, then last year's
        // twelve, newest first. In May, for example, there are 1 + 5 + 12 = 18 items: Decembrie of
        // last year at index 6, February at 16 and Ianuarie at 17.
        QComboBox* months = monthly.monthList();
        QCOMPARE(months->itemText(0), QString("* indiferent *"));
        QCOMPARE(months->count(), 1 + today.month() + 12);
        QCOMPARE(months->itemText(today.month() + 1), QString("Decembrie %1").arg(today.year() - 1));
        QCOMPARE(months->itemText(today.month() + 12), QString("Ianuarie %1").arg(today.year() - 1));
        const int february = today.month() + 11;
        months->setCurrentIndex(february);
        // setCurrentIndex does not emit activated, so the choice the user would make is sent by
        // hand.
        emit months->activated(february);
        QCOMPARE(monthly.fromField()->date(), QDate(today.year() - 1, 2, 1));
        // The period becomes the whole month: from the first day to the day before the first of
        // the next month, which covers 28 or 29 days in February.
        QCOMPARE(monthly.toField()->date(), QDate(today.year() - 1, 2, 1).addMonths(1).addDays(-1));
    }
};

QTEST_MAIN(TstPaymentReportDialogs)
#include "tst_payment_report_dialogs.moc"
