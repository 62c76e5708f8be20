// The change-log viewer: its grid over the log, band, texts and keys.

#include "datastore/core/tables.h"
#include "datastore/windows/change_log_window.h"
#include "datastore/windows/combofill.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"
#include "support/scripted_interaction.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tolvan;

// Each test gets a fresh data folder with empty tables and a scripted interaction that records
// messages instead of showing them.
class TstChangeLogWindow : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        // Each run uses a new numbered folder under the one temporary directory, so rows from one
        // test never reach the next. Both data folders point at it before the tables are created.
        m_data = m_dir.path() + QStringLiteral("/Data") + QString::number(++m_run);
        QDir().mkpath(m_data);
        appState().dataFolder = appState().localDataFolder = m_data;
        QVERIFY(CreateMissingTables().ok());
        setInteraction(&m_ui);
        m_ui.messages.clear();
    }
    // Detaching the interaction keeps later code from writing into m_ui after the test ends.
    void cleanup() { setInteraction(nullptr); }

    void emptyLogShowsAnEmptyGrid() {
        ChangeLogWindow view;
        QVERIFY(view.loadRows());
        QCOMPARE(view.grid()->model()->rowCount(), 0);
        QCOMPARE(view.grid()->model()->columnCount(), 4);
    }

    void rowsOldestFirstWithTheirTitlesAndBand() {
        // Rows are inserted newest first. Row 0 showing the IDLOG 4 entry of 1 May, as 01.05.2024,
        // proves the oldest comes first whatever the insert order.
        exec("INSERT INTO Log (IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR) VALUES "
             "(9, '2024-05-02', '10:00:00', 'Inchidere Tolvan', 'PC - ana'), "
             "(4, '2024-05-01', '09:15:30', 'Pornire Tolvan', 'PC - ion')");
        ChangeLogWindow view;
        // The tester checks the model's consistency while loadRows fills it and fails the Qt test
        // on any breach.
        QAbstractItemModelTester tester(view.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(view.loadRows());
        QCOMPARE(view.windowTitle(), QStringLiteral("Istoric modificari date"));
        const QAbstractItemModel* m = view.grid()->model();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("01.05.2024"));
        QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("09:15:30"));
        QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("Pornire Tolvan"));
        QCOMPARE(m->index(1, 3).data().toString(), QStringLiteral("PC - ana"));
        QCOMPARE(m->index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QStringList titles;
        for (int c = 0; c < m->columnCount(); ++c)
            titles << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, QStringList({"Data", "Ora", "Actiunea", "Operator"}));
        QCOMPARE(view.grid()->horizontalHeader()->sectionSize(2), 496);
        QCOMPARE(view.grid()->horizontalHeader()->sectionSize(3), 77);
        QVERIFY(view.grid()->alternatingRowColors());
        QCOMPARE(view.grid()->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(view.grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QStringList labels;
        for (const QLabel* l : view.findChildren<QLabel*>())
            labels << l->text();
        QVERIFY(labels.contains(QStringLiteral("Ultimele actiuni facute in program")));
        QVERIFY(labels.contains(QStringLiteral("Data si ora")));
    }

    void escAndInchideCloseTheShownWindow() {
        exec("INSERT INTO Log (IDLOG, ACTIUNE) VALUES (1, 'Pornire Tolvan')");
        ChangeLogWindow view;
        bool shown = false;
        // ShowLog blocks until the window closes, so this zero-delay timer runs inside it. It
        // records that the window is visible with one row, then presses Escape to close it.
        QTimer::singleShot(0, &view, [&] {
            shown = view.isVisible() && view.grid()->model()->rowCount() == 1;
            QTest::keyClick(&view, Qt::Key_Escape);
        });
        view.ShowLog();
        QVERIFY(shown);
        QVERIFY(!view.isVisible());
        QCOMPARE(view.grid()->model()->rowCount(), 0);  // released when closed

        QPushButton* close = nullptr;
        for (QPushButton* b : view.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("&Inchide"))
                close = b;
        QVERIFY(close);
        // The close button is clicked from inside the second ShowLog in the same way, and must
        // also leave the window hidden.
        QTimer::singleShot(0, close, &QPushButton::click);
        view.ShowLog();
        QVERIFY(!view.isVisible());
    }

    void unreadableLogIsReportedAndNotShown() {
        // With Log.dbf gone, ShowLog must report exactly one error through the interaction and
        // return without showing the window. Otherwise the test would block.
        QFile::remove(m_data + QStringLiteral("/Log.dbf"));
        ChangeLogWindow view;
        view.ShowLog();  // must not block: nothing is shown
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.lastMessage().kind, int(KindError));
    }

    void comboGetsDistinctValuesAppendedAndFirstSelected() {
        // LOC1 holds PITESTI twice, an empty value and ALBA. FillComboDistinct must skip the empty
        // value, add PITESTI once, sort ALBA first, keep the existing first item and leave index 0
        // selected.
        exec("INSERT INTO Contract (IDCON, LOC1) VALUES (1, 'PITESTI'), (2, ''), (3, 'ALBA'), (4, 'PITESTI')");
        QComboBox combo;
        combo.addItem(QStringLiteral("* indiferent *"));
        QVERIFY(FillComboDistinct(&combo, QStringLiteral("Contract"), QString(), QStringLiteral("LOC1")).ok());
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.itemText(1), QStringLiteral("ALBA"));
        QCOMPARE(combo.itemText(2), QStringLiteral("PITESTI"));
        QCOMPARE(combo.currentIndex(), 0);
        // A column that does not exist makes the fill fail without adding any item.
        QVERIFY(!FillComboDistinct(&combo, QStringLiteral("Contract"), QString(), QStringLiteral("NOPE")).ok());
        QCOMPARE(combo.count(), 3);
    }

private:
    // Opens the data store for each statement. A QVERIFY failure here returns only from this
    // helper: the test is marked failed, but the caller goes on.
    void exec(const char* sql) {
        auto db = openDataStore();
        QVERIFY(db.ok());
        const auto s = (*db)->exec(QString::fromUtf8(sql));
        QVERIFY2(s.ok(), s ? "" : qPrintable(s.error().text()));
    }

    QTemporaryDir m_dir;
    QString m_data;
    int m_run = 0;
    tolvan::test::ScriptedInteraction m_ui;
};

QTEST_MAIN(TstChangeLogWindow)
#include "tst_change_log_window.moc"
