// "Sume de plata pe an" pressed as a user presses it, offscreen: the preview of a year, the
// run with its message, a run stopped with "Opreste", a wrong price, a read-only session.

#include "generated_leases.h"

#include "contracts/windows/numeric_field.h"
#include "payments/windows/year_billing_window.h"
#include "startup/core/appstate.h"
#include "startup/core/settings.h"
#include "startup/core/tax_constants.h"
#include "support/scripted_interaction.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace tolvan::test {
// Called once from initTestCase with the data folder, before the generated leases are put into it.
void createRegisterTables(const QString& folder);
}

using namespace tolvan;

// Each slot builds its own window over a fresh connection and uses its own year (2025, 2024, 2023,
// 2022), so amounts written by one slot never show in another slot's counts; what the slots share
// is the folders, tables and leases set up once in initTestCase and the messages recorded in
// m_user.
class TstYearBillingWindow : public QObject {
    Q_OBJECT

    static constexpr int kLeases = 400;
    // Holds the program, Data and cfg folders for the whole run; the folders go away with the
    // object when the test ends.
    QTemporaryDir m_dir;
    // Records the messages the windows show (messages, lastMessage) and hands out the answers
    // queued in messageAnswers; created last in initTestCase.
    std::unique_ptr<test::ScriptedInteraction> m_user;

    // Opens a new Database on appState().dataFolder each call, so dataFolder must be set first; a
    // failure stops the whole run through qFatal, because no slot could proceed without the
    // tables.
    std::unique_ptr<dbase::Database> open() {
        auto db = dbase::Database::open(appState().dataFolder);
        if (!db)
            qFatal("%s", qPrintable(db.error().text()));
        return std::move(*db);
    }
    // Counts the year's rows in Plati2 through its own connection, apart from the window's; -1
    // marks a failed query so it can never equal a real count such as 0.
    qint64 amountsOf(int year) {
        auto n = open()->scalar("SELECT COUNT(*) FROM Plati2 WHERE ANAFERENT = ?", {year});
        return n ? n->toLongLong() : -1;
    }
    // Looks a widget up by objectName among all descendants; a missing name aborts the run with
    // that name instead of dereferencing null later.
    template <typename T>
    static T* child(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(QLatin1String(name));
        if (!c)
            qFatal("no child %s", name);
        return c;
    }
    // Joins the cells of the totals table's last row with commas, as in
    // "TOTAL,0,0.00,0.00,0.00,0.00"; the slots read field 1 of this text as the number of planned
    // amounts, and "(no rows)" marks an empty table in failure output.
    static QString totalRow(YearBillingWindow& w) {
        QTableWidget* t = w.totalsTable();
        const int last = t->rowCount() - 1;
        if (last < 0)
            return QStringLiteral("(no rows)");
        QStringList cells;
        for (int c = 0; c < t->columnCount(); ++c)
            cells << t->item(last, c)->text();
        return cells.join(',');
    }

private slots:
    // The folders must point into m_dir before open() is first called, since open() reads
    // dataFolder; the leases are then generated for 2025, and that year's PRETGRAU setting gets
    // 1.07, which the first slot expects to see proposed.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString data = m_dir.path() + "/Data";
        QDir().mkpath(data);
        AppState& app = appState();
        app.programFolder = m_dir.path();
        app.dataFolder = app.localDataFolder = data;
        app.windowsFolder = m_dir.path() + "/cfg";
        test::createRegisterTables(data);
        QVERIFY(test::putGeneratedLeases(*open(), kLeases, 2025));
        WriteSetting(yearSection(2025), "PRETGRAU", "1.07");
        m_user = std::make_unique<test::ScriptedInteraction>();
    }

    void previewThenRunThenNothingLeft() {
        YearBillingWindow w(open());
        w.show();
        auto* year = child<QSpinBox>(&w, "An");
        year->setValue(2025);
        // The year's wheat price is proposed for "KG/HA".
        QCOMPARE(child<NumericField>(&w, "PretKGHA")->text(), QString("1.07"));
        auto* add = child<QPushButton>(&w, "AddBut");
        QVERIFY(!add->isEnabled());  // nothing to add before a preview
        child<NumericField>(&w, "PretEURO")->setText("4.97");
        // Only the EURO price is set here, besides the proposed wheat price.
        child<QPushButton>(&w, "PreviewBut")->click();

        const QString total = totalRow(w);
        // On failure, the last message shown, if any, is printed with the row so the reason the
        // preview failed is visible.
        QVERIFY2(total.startsWith("TOTAL,"),
                 qPrintable(total + " " + (m_user->messages.isEmpty() ? QString() : m_user->lastMessage().text)));
        // Each of the 400 leases ends up either among the planned amounts or as a row in the
        // left-out table, so the two counts must add up to kLeases; more than a third (over 133)
        // must be planned.
        const int planned = total.section(',', 1, 1).toInt();
        QVERIFY(planned > kLeases / 3);
        QCOMPARE(planned + w.leftOutTable()->rowCount(), kLeases);
        QVERIFY(add->isEnabled());
        // A price changed after the preview needs another preview.
        child<NumericField>(&w, "PretUSD")->setText("4.41");
        QVERIFY(!add->isEnabled());
        child<QPushButton>(&w, "PreviewBut")->click();
        // With a USD price as well, more leases get an amount, so the count must rise above the
        // EURO-only preview.
        const int withUsd = totalRow(w).section(',', 1, 1).toInt();
        QVERIFY(withUsd > planned);

        // Queued before the click so the dialog the run shows is answered with OK without waiting
        // for a person.
        m_user->messageAnswers.enqueue(ResultOk);
        add->click();
        // Every planned amount becomes exactly one Plati2 row for 2025, and the progress bar ends
        // at that same count.
        QCOMPARE(amountsOf(2025), qint64(withUsd));
        QCOMPARE(m_user->lastMessage().text,
                 QString("Au fost adaugate %1 sume De plata pentru anul 2025.").arg(withUsd));
        QCOMPARE(w.progressBar()->value(), withUsd);
        // The preview is shown again: nothing left to add.
        QCOMPARE(totalRow(w), QString("TOTAL,0,0.00,0.00,0.00,0.00"));
        QVERIFY(!add->isEnabled());
    }

    // No price is typed for 2024, yet the preview still enables Add; Stop is enabled only while
    // rows are being written.
    void stoppedRunWritesNothing() {
        YearBillingWindow w(open());
        w.show();
        child<QSpinBox>(&w, "An")->setValue(2024);
        child<QPushButton>(&w, "PreviewBut")->click();
        auto* add = child<QPushButton>(&w, "AddBut");
        QVERIFY(add->isEnabled());
        auto* stop = child<QPushButton>(&w, "StopBut");
        QVERIFY(!stop->isEnabled());
        // "Opreste" pressed while the rows are written; closing is refused meanwhile.
        bool stopWasEnabled = false, closeRefused = false;
        // A zero-delay timer fires only when the event loop runs, which here happens inside
        // add->click() while the run is writing; there it records whether Stop is live, tries to
        // close the window, notes that the window stayed visible, then presses Stop.
        QTimer::singleShot(0, [&] {
            stopWasEnabled = stop->isEnabled();
            w.reject();
            closeRefused = w.isVisible();
            stop->click();
        });
        m_user->messageAnswers.enqueue(ResultOk);
        add->click();
        QVERIFY(stopWasEnabled);
        QVERIFY(closeRefused);
        QCOMPARE(m_user->lastMessage().text, QString("Oprit: nu s-a adaugat nicio suma."));
        // A stopped run leaves 2024 with no rows at all, not even the rows written before Stop was
        // pressed.
        QCOMPARE(amountsOf(2024), qint64(0));
        QVERIFY(add->isEnabled());  // the same preview may be run again
    }

    void wrongPriceShowsNoPreview() {
        YearBillingWindow w(open());
        w.show();
        child<QSpinBox>(&w, "An")->setValue(2023);
        // A price with two commas cannot be read as a number, so the preview must fill no rows and
        // leave Add disabled.
        child<NumericField>(&w, "PretEURO")->setText("4,9,7");
        child<QPushButton>(&w, "PreviewBut")->click();
        QCOMPARE(w.totalsTable()->rowCount(), 0);
        QVERIFY(!child<QPushButton>(&w, "AddBut")->isEnabled());
    }

    void readOnlySessionPreviewsOnly() {
        // The flag is global, so it is set before the window is built and cleared at the end for
        // any slot that follows.
        appState().readOnlySession = true;
        YearBillingWindow w(open());
        w.show();
        child<QSpinBox>(&w, "An")->setValue(2022);
        child<QPushButton>(&w, "PreviewBut")->click();
        // More than one row means at least one lease row besides the TOTAL row: previewing works,
        // and only adding is withheld.
        QVERIFY(w.totalsTable()->rowCount() > 1);
        QVERIFY(!child<QPushButton>(&w, "AddBut")->isEnabled());
        appState().readOnlySession = false;
    }
};

// Runs the private slots in their declared order after initTestCase, inside the application object
// the macro creates.
QTEST_MAIN(TstYearBillingWindow)
#include "tst_year_billing_window.moc"
