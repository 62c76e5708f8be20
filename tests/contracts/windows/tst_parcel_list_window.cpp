// The parcel list window beside the register: its list of active contracts' parcels, the
// exact-match boxes with their totals, change and delete, and the reloads both ways.

#include "register_window_fixture.h"

#include "contracts/windows/parcel_editor.h"
#include "contracts/windows/parcel_list_window.h"
#include "contracts/windows/register_window.h"
#include "contracts/windows/registermodels.h"
#include "platform/widgets/datefield.h"
#include "startup/core/appstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace tolvan;
using namespace tolvan::test;

namespace {

// Finds the named line edit, clears it and types the text key by key, so the filters react as they
// do to a user. A failing QVERIFY2 returns from this helper only, not from the calling test.
void type(QWidget* w, const QString& name, const QString& text) {
    auto* e = w->findChild<QLineEdit*>(name);
    QVERIFY2(e, qPrintable(name));
    e->setFocus();
    e->setText(QString());
    QTest::keyClicks(e, text);
}

// Collects each row's idparc in display order, for comparison with expected lists.
QList<qint64> parcelIds(const ParcelListWindow& w) {
    QList<qint64> ids;
    for (int r = 0; r < w.rows().rowCount(); ++r)
        ids << w.rows().row(r).parcel.idparc;
    return ids;
}

// Joins the row count and the area total as "rows / area".
QString totals(QWidget* w) {
    return w->findChild<QLabel*>("LiniiAfisate")->text() + " / " +
           w->findChild<QLabel*>("SuprafataAfisata")->text();
}

}  // namespace

class TstParcelListWindow : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a fresh folder. Contract 1 is active with three parcels; contract 2 expired
    // yesterday and has one parcel of 9 ha. Both windows share one parent and are linked to each
    // other in both directions.
    void init() {
        m_folder = std::make_unique<RegisterFolder>();
        const QDate today = QDate::currentDate();
        m_folder->putContract(1, "POPESCU ION");
        m_folder->putContract(2, "IONESCU ANA", [&](Contract& c) { c.expira = today.addDays(-1); });
        m_folder->putParcel(1, 10, 1.25, [](Parcel& p) { p.tarlanr = "T1"; p.parcnr = 5; p.parcdet = "A"; });
        m_folder->putParcel(1, 11, 2.5, [](Parcel& p) { p.tarlanr = "T1"; p.parcnr = 5; p.parcdet = "B"; });
        m_folder->putParcel(1, 12, 0.3333, [](Parcel& p) { p.tarlanr = "T2"; p.parcnr = 7; p.blocf = 88; p.aparcnr = 12; });
        m_folder->putParcel(2, 20, 9, [](Parcel& p) { p.tarlanr = "T1"; p.parcnr = 5; });
        m_toolbar = std::make_unique<QWidget>();
        m_list = new ParcelListWindow(m_toolbar.get());
        m_register = new RegisterWindow(m_toolbar.get());
        m_list->setRegister(m_register);
        m_register->setParcelList(m_list);
    }
    // The parent is reset first, destroying both child windows before the folder they read from
    // goes away.
    void cleanup() {
        m_toolbar.reset();
        m_folder.reset();
    }

    void listsActiveContractsWithTitles();
    void activeMeansExpiringTodayOrLater();
    void boxesNarrowRowsAndTotals();
    void reloadKeepsChoicesAfterARegisterChange();
    void changeFromTheListRefreshesTheRegister();
    void deleteTheOnlyRowShown();
    void readOnlySession();

private:
    std::unique_ptr<RegisterFolder> m_folder;
    std::unique_ptr<QWidget> m_toolbar;
    // Owned by m_toolbar through Qt parentage, hence raw pointers.
    ParcelListWindow* m_list = nullptr;
    RegisterWindow* m_register = nullptr;
};

void TstParcelListWindow::listsActiveContractsWithTitles() {
    QVERIFY(m_list->ShowList());
    QCOMPARE(m_list->windowTitle(), QString("Lista Suprafete"));
    // Ordered by tarla, parcel and detail; the expired contract's parcel is not listed.
    QCOMPARE(parcelIds(*m_list), QList<qint64>({10, 11, 12}));
    // Three rows, and 1.25 + 2.5 + 0.3333 = 4.0833 ha.
    QCOMPARE(totals(m_list), QString("3 / 4.0833"));
    QStringList titles;
    for (int c = 0; c < m_list->rows().columnCount(); ++c)
        titles << m_list->rows().headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, QStringList({"Numar", "/", "Din data", "Expira la", "Nume si prenume",
                                  "CNP/CUI", "Tarla Numar", "Numar", "/SubDiviziune",
                                  "Nr. parcela", "Nr. cultura", "Supraf.  -ha-", "Bloc Fizic",
                                  "Act de proprietate", "Nou", "Vechi"}));
    auto* tarla = m_list->findChild<QComboBox*>("TarlaNr");
    QCOMPARE(tarla->itemText(0), QString(" * indiferent *"));
    QCOMPARE(tarla->count(), 3);  // T1, T2 (from every parcel)
}

void TstParcelListWindow::activeMeansExpiringTodayOrLater() {
    // Contract 2 expired yesterday (init); 3 expires today, 4 tomorrow.
    const QDate today = QDate::currentDate();
    m_folder->putContract(3, "STAN PAUL", [&](Contract& c) { c.expira = today; });
    m_folder->putContract(4, "VASILE RADU", [&](Contract& c) { c.expira = today.addDays(1); });
    m_folder->putParcel(3, 30, 1, [](Parcel& p) { p.tarlanr = "T3"; });
    m_folder->putParcel(4, 40, 2, [](Parcel& p) { p.tarlanr = "T4"; });
    QVERIFY(m_list->ShowList());
    QCOMPARE(parcelIds(*m_list), QList<qint64>({10, 11, 12, 30, 40}));
    // The new parcels add 1 and 2 ha to 4.0833, giving 7.0833 over five rows; contract 2's parcel
    // stays out.
    QCOMPARE(totals(m_list), QString("5 / 7.0833"));
}

void TstParcelListWindow::boxesNarrowRowsAndTotals() {
    QVERIFY(m_list->ShowList());
    auto* tarla = m_list->findChild<QComboBox*>("TarlaNr");
    // Choosing T1 keeps parcels 10 and 11, 1.25 + 2.5 = 3.75 ha. The ParcDet box then narrows
    // further, and "b" matches detail B.
    tarla->setCurrentIndex(tarla->findText("T1"));
    QCOMPARE(parcelIds(*m_list), QList<qint64>({10, 11}));
    QCOMPARE(totals(m_list), QString("2 / 3.75"));
    type(m_list, "ParcDet", "b");
    QCOMPARE(parcelIds(*m_list), QList<qint64>({11}));
    QCOMPARE(totals(m_list), QString("1 / 2.5"));
    type(m_list, "ParcDet", "");
    // Both filters are cleared before the loop, so each box is tried alone.
    tarla->setCurrentIndex(0);
    struct Box {
        const char* box;
        const char* text;
        QList<qint64> ids;
    };
    // Number boxes match exactly, not by prefix: 50 and 1 find nothing although 5 and 12 exist.
    // The change button is enabled only while some row is shown.
    for (const Box& b : {Box{"ParcNr", "5", {10, 11}}, Box{"ParcNr", "50", {}},
                         Box{"BlocF", "88", {12}}, Box{"AParcNr", "12", {12}},
                         Box{"AParcNr", "1", {}}}) {
        type(m_list, b.box, b.text);
        QCOMPARE(parcelIds(*m_list), b.ids);
        QCOMPARE(m_list->findChild<QLabel*>("LiniiAfisate")->text(),
                 QString::number(b.ids.size()));
        QCOMPARE(buttonOf(m_list, "ModParcBut")->isEnabled(), !b.ids.isEmpty());
        type(m_list, b.box, "");
    }
}

void TstParcelListWindow::reloadKeepsChoicesAfterARegisterChange() {
    QVERIFY(m_list->ShowList());
    auto* tarla = m_list->findChild<QComboBox*>("TarlaNr");
    tarla->setCurrentIndex(tarla->findText("T1"));
    auto* grid = m_list->findChild<QTableView*>("SMDBGrid1");
    // Under the T1 filter row 1 is parcel 11. After the reload the current row must still be one
    // with parcel number 5.
    grid->setCurrentIndex(m_list->rows().index(1, 0));  // parcel 11, number 5
    QVERIFY(m_register->ShowRegister());
    // In the register: move the expired contract's end forward; its parcel appears.
    QTest::mouseClick(m_register->findChild<QCheckBox*>("DoarActive"), Qt::LeftButton);
    auto* cx = m_register->findChild<QTableView*>("SMDBGrid1");
    cx->setCurrentIndex(m_register->contracts().index(m_register->contracts().rowOf(2), 0));
    QCOMPARE(m_register->currentContract()->idcon, 2);
    // Answers the contract editor that ModConBut opens: the end date moves a year ahead and the
    // form is submitted.
    onNextModal([](QDialog* d) {
        d->findChild<DateField*>("Expira")->setDate(QDate::currentDate().addYears(1));
        submit(d);
    });
    m_folder->answer({ResultYes});  // same (empty) codes as contract 1 in the same period
    QTest::mouseClick(buttonOf(m_register, "ModConBut"), Qt::LeftButton);
    QCOMPARE(stuckReason(), QString());
    QCOMPARE(tarla->currentText(), QString("T1"));
    // Parcel 20 of contract 2 now appears under T1. With an empty detail it sorts before A and B,
    // and the total is 9 + 1.25 + 2.5 = 12.75.
    QCOMPARE(parcelIds(*m_list), QList<qint64>({20, 10, 11}));
    QCOMPARE(m_list->rows().row(m_list->currentRow()).parcel.parcnr, 5);
    QCOMPARE(totals(m_list), QString("3 / 12.75"));
}

void TstParcelListWindow::changeFromTheListRefreshesTheRegister() {
    QVERIFY(m_register->ShowRegister());
    QVERIFY(m_list->ShowList());
    QVERIFY(!m_register->currentContract()->supraft.has_value());  // as put in
    // Row 2 is parcel 12. Double-clicking a cell opens its editor, where the area is retyped as
    // 10.
    m_list->findChild<QTableView*>("SMDBGrid1")->setCurrentIndex(m_list->rows().index(2, 0));
    onNextModal([](QDialog* d) {
        auto* e = d->findChild<QLineEdit*>("Supraf");
        e->setText(QString());
        QTest::keyClicks(e, "10");
        submit(d);
    });
    auto* grid = m_list->findChild<QTableView*>("SMDBGrid1");
    doubleClickCell(grid, m_list->rows().index(2, 3));
    QCOMPARE(stuckReason(), QString());
    QCOMPARE(m_list->rows().row(m_list->currentRow()).parcel.idparc, 12);
    // 1.25 + 2.5 + 10 = 13.75. The register's contract total follows, and exactly one log entry is
    // written.
    QCOMPARE(totals(m_list), QString("3 / 13.75"));
    // No written-contract question from this window.
    QCOMPARE(m_folder->user->messages.size(), 0);
    QCOMPARE(m_register->currentContract()->supraft.value_or(-1), 13.75);
    QCOMPARE(m_folder->logTexts().size(), 1);
}

void TstParcelListWindow::deleteTheOnlyRowShown() {
    QVERIFY(m_list->ShowList());
    type(m_list, "BlocF", "88");
    QCOMPARE(parcelIds(*m_list), QList<qint64>({12}));
    // Confirms the warning that asks whether to delete the selected parcel.
    m_folder->answer({ResultYes});
    QTest::mouseClick(buttonOf(m_list, "DelParcBut"), Qt::LeftButton);
    QCOMPARE(m_folder->user->lastMessage().text,
             QString("\rDoriti sa stergeti Suprafata selectata?"));
    QCOMPARE(m_folder->user->lastMessage().kind, int(KindWarning));
    QCOMPARE(m_list->rows().rowCount(), 0);
    // With no row left both counters read 0, and the change and delete buttons are disabled.
    QCOMPARE(totals(m_list), QString("0 / 0"));
    QVERIFY(!buttonOf(m_list, "ModParcBut")->isEnabled());
    QVERIFY(!buttonOf(m_list, "DelParcBut")->isEnabled());
    QVERIFY(m_folder->logTexts().value(0).startsWith("Stergere parcela la Contract Nr.1 / "));
    QVERIFY(m_folder->logTexts().value(0).endsWith(", POPESCU ION."));
    // Contract 1's SUPRAFT is recomputed from its remaining parcels: 1.25 + 2.5 = 3.75.
    QCOMPARE(m_folder->scalar("SELECT SUPRAFT FROM Contract WHERE IDCON = 1").toDouble(), 3.75);
}

void TstParcelListWindow::readOnlySession() {
    // In a read-only session the list still loads, but both buttons are off and a double-click
    // opens no modal editor.
    appState().readOnlySession = true;
    QVERIFY(m_list->ShowList());
    QVERIFY(m_list->rows().rowCount() > 0);
    QVERIFY(!buttonOf(m_list, "ModParcBut")->isEnabled());
    QVERIFY(!buttonOf(m_list, "DelParcBut")->isEnabled());
    auto* grid = m_list->findChild<QTableView*>("SMDBGrid1");
    doubleClickCell(grid, m_list->rows().index(0, 0));
    QVERIFY(!QApplication::activeModalWidget());
    appState().readOnlySession = false;
}

QTEST_MAIN(TstParcelListWindow)
#include "tst_parcel_list_window.moc"
