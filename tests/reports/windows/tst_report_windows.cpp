// The conditions window and the selection dialogs of the contract reports, driven through
// their controls offscreen; questions and documents go to the scripted user.

#include "reports/windows/filter_report_window.h"
#include "reports/windows/report_menu.h"
#include "reports/windows/selection_dialogs.h"

#include "contracts/windows/numeric_field.h"
#include "platform/widgets/datefield.h"
#include "platform/widgets/problemballoon.h"
#include "startup/core/appstate.h"
#include "startup/core/settings.h"
#include "startup/windows/modal.h"
#include "support/scripted_interaction.h"
#include "window_register.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace tolvan;
using tolvan::test::onNextModal;

namespace {

// Collects every entry text of the box in index order, so a whole list is checked in one QCOMPARE;
// a box with no entries gives an empty list.
QStringList items(const QComboBox* c) {
    QStringList list;
    for (int i = 0; i < c->count(); ++i) list << c->itemText(i);
    return list;
}

}  // namespace

// Each slot runs against a fresh register: init makes a temporary folder with the tables,
// templates and sample rows and a new scripted user before every test. cleanup drops the scripted
// user first and then the folder.
class TstReportWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void filterListsRefilledAtEachOpening();
    void filterConditionsFromTheControls();
    void filterReportMadeAndRefusals();
    void filterModelResetMessages();
    void apiaReversedNumbersStayOpen();
    void yearsOfTheStatistics();
    void blockDialogChoice();
    void menuEntries();

private:
    // Owns the temporary folder of one test; resetting it removes the folder with everything the
    // window wrote there.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<test::ScriptedInteraction> m_user;
};

void TstReportWindows::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QString error;
    // When the register cannot be made the error text is reported, m_user is not created and
    // QtTest skips the test function.
    QVERIFY2(test::makeWindowRegister(m_dir->path(), &error), qPrintable(error));
    m_user = std::make_unique<test::ScriptedInteraction>();
}

void TstReportWindows::cleanup() {
    m_user.reset();
    m_dir.reset();
}

void TstReportWindows::filterListsRefilledAtEachOpening() {
    FilterReportWindow w;
    QVERIFY(w.refillLists());
    // The parcels hold tarla numbers "10", "2", "1" and "2", so the list merges the duplicate and
    // orders the rest as numbers, not as text (text order would put "10" before "2").
    QCOMPARE(items(w.list("TarlaNr")), (QStringList{" * indiferent *", "1", "2", "10"}));
    QCOMPARE(items(w.list("Nume1")),
             (QStringList{" * indiferent *", "ANTON MARIA", "BARBU GEO", "POPESCU ION"}));
    QCOMPARE(items(w.list("TipPlata")), (QStringList{"* indiferent *", "KG/HA", "LEI"}));
    QCOMPARE(items(w.list("Localit")), (QStringList{"* indiferent *", "CAREI", "DOROLT"}));
    // Twelve entries although the sample parcels use one category only, so this list does not come
    // from the parcels alone.
    QCOMPARE(w.list("Categ")->count(), 12);
    QCOMPARE(w.list("Categ")->itemText(1), QStringLiteral("Teren arabil"));
    QVERIFY(m_user->progressShows >= 1);
    // Every progress display that was shown is also hidden again, even when the refill succeeds.
    QCOMPARE(m_user->progressShows, m_user->progressHides);
    // A lessor added meanwhile shows at the next opening; the choice starts again at the top.
    w.list("Nume1")->setCurrentIndex(2);
    auto db = dbase::Database::open(appState().dataFolder);
    QVERIFY(db);
    QVERIFY((*db)->exec("INSERT INTO Contract (IDCON, TIPCON, NRCON, NUME1) "
                        "VALUES (9, 'ARENDA', 99, 'ZAHARIA ION')"));
    // Releases this test's own database handle before the window reads the folder again.
    db->reset();
    QVERIFY(w.refillLists());
    // Index 0 is the "indiferent" entry and 1 to 3 hold the earlier names, so the new name sorting
    // after POPESCU lands at 4.
    QCOMPARE(w.list("Nume1")->itemText(4), QStringLiteral("ZAHARIA ION"));
    // The choice made at index 2 does not survive the refill.
    QCOMPARE(w.list("Nume1")->currentIndex(), 0);
}

void TstReportWindows::filterConditionsFromTheControls() {
    FilterReportWindow w;
    QVERIFY(w.refillLists());
    // With every list on its first entry and no range ticked, no condition is produced.
    QVERIFY(w.conditions().isEmpty());
    QVERIFY(!w.parcelPanel()->isVisibleTo(&w));
    w.list("Nume1")->setCurrentText("POPESCU ION");
    const FilterReportWindow::Range* nrcon = w.range("NRCON");
    // The fields of a range stay disabled until its "between" box is ticked.
    QVERIFY(nrcon && !nrcon->from->isEnabled());
    nrcon->between->setChecked(true);
    QVERIFY(nrcon->from->isEnabled());
    static_cast<NumericField*>(nrcon->from)->setText("5");
    static_cast<NumericField*>(nrcon->to)->setText("9");
    // A parcel list chosen off the panel adds nothing while "CONTRACTE" is the kind.
    w.list("TarlaNr")->setCurrentText("10");
    // NRCON comes before NUME1 although NUME1 was chosen first, so the order is the window's own
    // and not the order of the user's choices.
    QList<FilterCondition> c = w.conditions();
    QCOMPARE(c.size(), 2);
    QCOMPARE(c[0].column, QStringLiteral("NRCON"));
    QCOMPARE(c[0].from.toLongLong(), 5);
    QCOMPARE(c[0].to.toLongLong(), 9);
    QCOMPARE(c[1].column, QStringLiteral("NUME1"));
    QCOMPARE(c[1].from.toString(), QStringLiteral("POPESCU ION"));

    // Switching the base to parcels shows the panel, and the tarla number chosen earlier now
    // becomes a third condition.
    w.setBase(FilterBase::Parcels);
    QVERIFY(w.parcelPanel()->isVisibleTo(&w));
    c = w.conditions();
    QCOMPARE(c.size(), 3);
    QCOMPARE(c[2].column, QStringLiteral("TARLANR"));
    QCOMPARE(c[2].from.toString(), QStringLiteral("10"));
    w.setBase(FilterBase::Contracts);
    QVERIFY(!w.parcelPanel()->isVisibleTo(&w));

    // Dates typed in full into a range are exactly those dates, the day included.
    const FilterReportWindow::Range* expira = w.range("EXPIRA");
    expira->between->setChecked(true);
    // The first date is typed with dots and the second without, and both are read as day, month,
    // year.
    QTest::keyClicks(expira->from, "05.03.2016");
    QTest::keyClicks(expira->to, "07102017");
    c = w.conditions();
    // The position of the EXPIRA condition among the others is not fixed, so it is looked up by
    // its column.
    const auto expiry = std::find_if(c.cbegin(), c.cend(), [](const FilterCondition& f) {
        return f.column == QLatin1String("EXPIRA");
    });
    QVERIFY(expiry != c.cend());
    QCOMPARE(expiry->from.toDate(), QDate(2016, 3, 5));
    QCOMPARE(expiry->to.toDate(), QDate(2017, 10, 7));
}

void TstReportWindows::filterReportMadeAndRefusals() {
    FilterReportWindow w;
    QVERIFY(w.refillLists());
    // Without conditions the report opens with no message, under the first free numbered name,
    // Rap0.xls.
    w.createReport(2);
    QCOMPARE(m_user->messages.size(), 0);
    QCOMPARE(m_user->openedDocuments.size(), 1);
    QCOMPARE(QFileInfo(m_user->openedDocuments.first()).fileName(), QStringLiteral("Rap0.xls"));

    const FilterReportWindow::Range* date = w.range("DATACON");
    date->between->setChecked(true);
    // The start date lies after the end date, so the report is refused with an error and no second
    // document opens.
    static_cast<DateField*>(date->from)->setDate({2016, 1, 1});
    static_cast<DateField*>(date->to)->setDate({2015, 1, 1});
    w.createReport(1);
    QCOMPARE(m_user->messages.size(), 1);
    QCOMPARE(m_user->lastMessage().title, QStringLiteral("Creare raport"));
    QCOMPARE(m_user->lastMessage().text,
             QStringLiteral("Intervalul ales pentru Data Contractului este incorect!"));
    QCOMPARE(m_user->lastMessage().kind, int(KindError));
    QCOMPARE(m_user->openedDocuments.size(), 1);

    // A date the calendar does not have is refused at its field; no report is made.
    QTest::keyClicks(date->to, "31.09.2016");
    // The message count stays at 1: the impossible date is reported only by the balloon at the
    // field, and no document opens.
    w.createReport(1);
    QCOMPARE(ProblemBalloon::lastMessage(), QStringLiteral("Data incorecta!"));
    QCOMPARE(ProblemBalloon::lastControl(), date->to);
    QCOMPARE(m_user->messages.size(), 1);
    QCOMPARE(m_user->openedDocuments.size(), 1);
}

void TstReportWindows::filterModelResetMessages() {
    FilterReportWindow w;
    w.setBase(FilterBase::Parcels);
    // Under the parcels base, model 3 is put back to its original with an information message.
    w.resetModel(3);
    QCOMPARE(m_user->lastMessage().title, QStringLiteral("Refacere model"));
    QCOMPARE(m_user->lastMessage().text,
             QStringLiteral("Modelul Excel a fost inlocuit cu cel initial!"));
    QCOMPARE(m_user->lastMessage().kind, int(KindInformation));
    // An office-suite lock marker beside Filtrare.xls makes the same reset refuse with an error.
    QFile lock(appState().dataFolder + "/.~lock.Filtrare.xls#");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    w.resetModel(3);
    QCOMPARE(m_user->lastMessage().text, QStringLiteral("Inchideti mai intai Excelul!"));
    QCOMPARE(m_user->lastMessage().kind, int(KindError));
    // Arranging model 1 opens Filtrare1.xls for editing even though Filtrare.xls is locked.
    w.arrangeModel(1);
    QCOMPARE(QFileInfo(m_user->openedDocuments.last()).fileName(),
             QStringLiteral("Filtrare1.xls"));
}

void TstReportWindows::apiaReversedNumbersStayOpen() {
    // A stored "DA" ticks the details box before the dialog shows.
    WriteSetting("CONST", "DETCONAPIA", "DA");
    ApiaDialog d;
    bool presetDetails = false, openAfterReversed = false;
    // The callback runs while Run shows the dialog modally; it plays both attempts before the
    // dialog closes.
    onNextModal([&](QWidget* w) {
        auto* dialog = static_cast<ApiaDialog*>(w);
        presetDetails = dialog->detailsBox()->isChecked();
        dialog->onlyNumbersBox()->setChecked(true);
        // 7 to 5 is a reversed range. The first accept leaves the dialog open with one message and
        // turns "0007" into "7".
        dialog->fromField()->setText("0007");
        dialog->toField()->setText("5");
        dialog->acceptButton()->click();
        openAfterReversed = dialog->isVisible();
        QCOMPARE(dialog->fromField()->text(), QStringLiteral("7"));
        dialog->toField()->setText("12");
        dialog->detailsBox()->setChecked(false);
        dialog->acceptButton()->click();
    });
    QVERIFY(d.Run());
    QVERIFY(presetDetails);
    QVERIFY(openAfterReversed);
    QCOMPARE(m_user->messages.size(), 1);
    QCOMPARE(m_user->lastMessage().title, QStringLiteral("Alegere contracte"));
    QCOMPARE(m_user->lastMessage().text,
             QStringLiteral("Intervalul ales pentru numar de contract este incorect!"));
    const ApiaChoice c = d.choice();
    QVERIFY(c.onlyNumbers);
    QCOMPARE(c.numberFrom, 7);
    QCOMPARE(c.numberTo, 12);
    QVERIFY(!c.detailsOnEveryParcel);
    // The cleared details box is written back to the setting as "NU".
    QCOMPARE(ReadSetting("CONST", "DETCONAPIA"), QStringLiteral("NU"));
}

void TstReportWindows::yearsOfTheStatistics() {
    YearDialog d;
    QStringList years;
    QString header;
    onNextModal([&](QWidget* w) {
        auto* dialog = static_cast<YearDialog*>(w);
        years = items(dialog->yearList());
        header = dialog->headerLabel()->text();
        dialog->yearList()->setCurrentIndex(1);
        dialog->acceptButton()->click();
    });
    // Given 20 January 2016, the dialog lists that year and the two before it, newest first, so
    // index 1 yields 2015.
    QVERIFY(d.Run("Raport Statistica", QDate(2016, 1, 20)));
    QCOMPARE(d.windowTitle(), QStringLiteral("Rapoarte"));
    QCOMPARE(header, QStringLiteral("Raport Statistica"));
    QCOMPARE(years, (QStringList{"2016", "2015", "2014"}));
    QCOMPARE(d.year(), 2015);
}

void TstReportWindows::blockDialogChoice() {
    BlockScheduleDialog d;
    QStringList localities;
    onNextModal([&](QWidget* w) {
        auto* dialog = static_cast<BlockScheduleDialog*>(w);
        localities = items(dialog->localityList());
        dialog->localityList()->setCurrentText("CAREI");
        dialog->dateField()->setDate({2020, 5, 1});
        // Escape cancels the dialog, so Run returns false.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QVERIFY(!d.Run());
    QCOMPARE(localities, (QStringList{"* indiferent *", "CAREI", "DOROLT"}));
    onNextModal([&](QWidget* w) {
        auto* dialog = static_cast<BlockScheduleDialog*>(w);
        dialog->typeList()->setCurrentText("ARENDA");
        dialog->acceptButton()->click();
    });
    QVERIFY(d.Run());
    const BlockScheduleChoice c = d.choice();
    // The locality chosen in the cancelled run is not kept, and an "indiferent" choice reads as an
    // empty string.
    QCOMPARE(c.locality, QString());  // the lists start again at "* indiferent *"
    QCOMPARE(c.lessee, QString());
    QCOMPARE(c.type, QStringLiteral("ARENDA"));
    // The date set during the cancelled run is still there when the dialog runs again.
    QCOMPARE(c.date, QDate(2020, 5, 1));  // the date keeps the last choice
}

void TstReportWindows::menuEntries() {
    QStringList captions;
    // There is no parent widget. Each entry's caption is recorded and its action ignored, and the
    // unit source gives a default ReportUnit.
    InstallContractReportMenu(
        nullptr, [&](const QString& caption, std::function<void()>) { captions << caption; },
        [] { return ReportUnit{}; });
    // All eight report entries, in menu order.
    QCOMPARE(captions, (QStringList{"Raport Curtea de Conturi", "Liste diverse",
                                    "Centralizator Parcele - Arendasi",
                                    "Borderou Contracte - Tarlale",
                                    "Borderou Contracte - Blocuri fizice",
                                    "Centralizator pe Arendatori",
                                    "A.P.I.A. - Tabel Centralizator", "Statistica - Raport"}));
}

QTEST_MAIN(TstReportWindows)
#include "tst_report_windows.moc"
