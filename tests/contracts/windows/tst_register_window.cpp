// The contracts register window with its two editors, driven through its real buttons,
// fields and modal dialogs.

#include "register_window_fixture.h"

#include "contracts/core/register.h"
#include "contracts/windows/contract_editor.h"
#include "contracts/windows/parcel_editor.h"
#include "contracts/windows/register_window.h"
#include "contracts/windows/registermodels.h"
#include "platform/widgets/bandedheader.h"
#include "platform/widgets/datefield.h"
#include "platform/widgets/problemballoon.h"
#include "startup/core/appstate.h"
#include "startup/core/settings.h"
#include "startup/windows/widget_interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <algorithm>

using namespace tolvan;
using namespace tolvan::test;

namespace {

// Looks the name up first as an editable combo box and hands back that combo's own line edit, so
// filter boxes and editor lists can be typed into like plain fields. Otherwise it takes a
// QLineEdit of that object name. If neither exists, qFatal ends the whole run, not just the
// current test.
QLineEdit* lineOf(QWidget* w, const QString& name) {
    if (auto* combo = w->findChild<QComboBox*>(name); combo && combo->isEditable())
        return combo->lineEdit();
    auto* e = w->findChild<QLineEdit*>(name);
    if (!e)
        qFatal("no field %s", qPrintable(name));
    return e;
}

// Types `text` into a field as the user would, after emptying it.
void type(QWidget* w, const QString& name, const QString& text) {
    // Goes through lineOf, so an editable combo such as Nume2 or Nume1F is filled through its line
    // edit.
    QLineEdit* e = lineOf(w, name);
    e->setFocus();
    // Emptying with setText first means the keystrokes replace the old value instead of appending
    // to it. An empty `text` then leaves the field blank without sending a single key.
    e->setText(QString());
    // Real key events pass through the field's validators and edit handlers, which is how
    // lower-case input gets upper-cased and how dependent fields get filled.
    QTest::keyClicks(e, text);
}

// Selects an existing list item by its exact text. findText gives -1 for an unknown item, and
// setCurrentIndex(-1) then clears the selection instead of failing.
void choose(QWidget* w, const QString& name, const QString& item) {
    auto* c = w->findChild<QComboBox*>(name);
    // QVERIFY2 only returns from this helper. The failure is recorded, and the calling test goes
    // on.
    QVERIFY2(c, qPrintable(name));
    c->setCurrentIndex(c->findText(item));
}

// Sets the date on the DateField directly rather than typing it, so the test does not depend on
// the field's input format.
void setDate(QWidget* w, const QString& name, const QDate& d) {
    w->findChild<DateField*>(name)->setDate(d);
}

// Reads the lessor name of every row in the order the model currently shows them, so callers can
// check both filtering and sorting.
QStringList lessors(const RegisterWindow& w) {
    QStringList names;
    for (int r = 0; r < w.contracts().rowCount(); ++r)
        names << w.contracts().contract(r).nume1;
    return names;
}

// The fields a valid new contract needs, typed into the editor.
void fillValidContract(QDialog* d, const QString& nrcon, const QString& nume1) {
    // These are the fields the editor insists on. Each EditorCase starts from here, so spoiling a
    // single one of them leaves all the other checks passing.
    type(d, "NrCon", nrcon);
    setDate(d, "DataCon", QDate::currentDate());
    // Expiry is five years after today, which is well past the signing date. The "expiry same day"
    // and "expiry next day" cases move it to the boundary.
    setDate(d, "Expira", QDate::currentDate().addYears(5));
    type(d, "Nume1", nume1);
    type(d, "Nume2", "AGROVEST SRL");
    choose(d, "Jud2", "TIMIS");
}

}  // namespace

// Drives RegisterWindow through clicks, typing and modal dialogs. Each test gets a fresh folder
// and a fresh window, so nothing carries over from one test to the next.
class TstRegisterWindow : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // The folder is built before the window. Tests add their contracts and parcels to it
        // before calling show().
        m_folder = std::make_unique<RegisterFolder>();
        m_window = std::make_unique<RegisterWindow>();
    }
    void cleanup() {
        // Teardown goes in the reverse order of init: the window is destroyed first, then the
        // folder.
        m_window.reset();
        m_folder.reset();
    }

    void emptyRegisterOffersOnlyAdd();
    void titlesAndGroupHeadings();
    void addChangeAndRememberDefaults();
    void cancelledEditorChangesNothing();
    void knownLesseeFillsItsDetails();
    void newContractTakesTheRememberedTexts();
    void changeWithAUnitOutsideTheList();
    void contractEditorChecks_data();
    void contractEditorChecks();
    void deleteContract();
    void duplicateContract();
    void parcelAddChangeDelete();
    void parcelEditorChecks();
    void editorsReachEveryFieldWithTabAndEnter();
    void filterBoxes();
    void filterBoxesGiveTheCoreSearch();
    void filterCoalescesChangesDuringARebuild();
    void titleClicksSort();
    void romanianOrderAndSearch();
    void readOnlySession();
    void attachedFile();
    void laterFeaturesEnabledByTheirHandlers();
    void questionsGiveTheRegisterBack_data();
    void questionsGiveTheRegisterBack();
    void twentyRowsOnALaptopScreen();

private:
    // ShowRegister reads the register as the folder holds it at that moment. Data added afterwards
    // needs RefreshRegister, as titleClicksSort does.
    RegisterWindow& show() {
        m_window->ShowRegister();
        return *m_window;
    }
    std::unique_ptr<RegisterFolder> m_folder;
    std::unique_ptr<RegisterWindow> m_window;
};

// On an empty register only adding and closing are possible. Every button that needs a selected
// contract, parcel or attached file must be off.
void TstRegisterWindow::emptyRegisterOffersOnlyAdd() {
    RegisterWindow& w = show();
    QCOMPARE(w.findChild<QLabel*>("ContracteAfisate")->text(), QString("0"));
    QCOMPARE(w.parcels().rowCount(), 0);
    QVERIFY(buttonOf(&w, "AddConBut")->isEnabled());
    QVERIFY(buttonOf(&w, "InchideBut")->isEnabled());
    for (const char* name : {"ModConBut", "DelConBut", "DublBut", "PrintConBut", "PlatiBut",
                             "TabelBut", "ExportBut", "AddParcBut", "ModParcBut", "DelParcBut",
                             "ExportParcBut", "CerereBut", "ArataBut", "AdaugaFisBut",
                             "StergeFisBut"})
        QVERIFY2(!buttonOf(&w, name)->isEnabled(), name);
    // A double-click on the empty grid opens nothing.
    auto* grid = w.findChild<QTableView*>("SMDBGrid1");
    // The point (20, 10) falls inside the viewport where a first row would sit, but there is no
    // row there.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    // A double-click that opened an editor would leave it as the active modal widget. None must be
    // open.
    QVERIFY(!QApplication::activeModalWidget());
}

// One stored contract is enough to build both grids. The test then compares each column's title
// with the band heading drawn above it.
void TstRegisterWindow::titlesAndGroupHeadings() {
    m_folder->putContract(1, "POPESCU ION");
    RegisterWindow& w = show();
    const auto* cx = w.findChild<QTableView*>("SMDBGrid1");
    auto* header = qobject_cast<BandedHeader*>(cx->horizontalHeader());
    QVERIFY(header);
    QStringList titles, bands;
    for (int c = 0; c < cx->model()->columnCount(); ++c) {
        titles << cx->model()->headerData(c, Qt::Horizontal).toString();
        bands << header->band(c);
    }
    QCOMPARE(titles, QStringList({"Numar", "/", "Din data", "Data expirarii", "Numarul", "/",
                                  "Din data", "Nume si prenume", "CNP /Cod fiscal",
                                  "Nume si prenume", "CNP /Cod fiscal", "Supraf.  -ha-",
                                  "Valoare", "Tip Plata", "Telefon", "Email", "Observatii",
                                  "Notificari"}));
    // Only the first 11 columns carry band headings that are checked. These are the groups for the
    // contract, its registration and the two parties.
    QCOMPARE(bands.mid(0, 11),
             QStringList({"Contract de Arenda", "Contract de Arenda", "Contract de Arenda",
                          "Contract de Arenda", "Inregistrat", "Inregistrat", "Inregistrat",
                          "Arendator", "Arendator", "Arendas", "Arendas"}));
    // Column 1 belongs to a band that runs from column 0 to column 3, which is the four "Contract
    // de Arenda" columns.
    QCOMPARE(header->bandSpan(1), std::make_pair(0, 3));
    // Column 8 lies in the "Arendator" band, and that band covers only columns 7 and 8.
    QCOMPARE(header->bandSpan(8), std::make_pair(7, 8));
    const auto* dx = w.findChild<QTableView*>("SMDBGrid3");
    auto* dheader = qobject_cast<BandedHeader*>(dx->horizontalHeader());
    QCOMPARE(dheader->band(1), QString("Tarla"));
    QCOMPARE(dheader->band(14), QString("Vecini"));
    // In the parcel grid, the "Vecini" band covers columns 14 through 17.
    QCOMPARE(dheader->bandSpan(15), std::make_pair(14, 17));
    QCOMPARE(dx->model()->headerData(13, Qt::Horizontal).toString(),
             QString("Suprafata utila -ha-"));
}

// Adds a contract through the editor, checks that its texts are stored upper-case and logged,
// checks that its values come back as the next proposal, and then changes it by double-click.
void TstRegisterWindow::addChangeAndRememberDefaults() {
    RegisterWindow& w = show();
    // The handler has to be queued before the click, because the click only returns after the
    // dialog has closed.
    onNextModal([](QDialog* d) {
        QCOMPARE(d->windowTitle(), QString("Adaugare Contract"));
        // An empty register proposes the ordinary lease.
        QCOMPARE(d->findChild<QComboBox*>("TipCon")->currentText(), QString("ARENDA"));
        // nume1 must come out as "POPESCU ION" and nrcper as "A". This shows the editor
        // upper-cases these fields while they are typed.
        fillValidContract(d, "12", "popescu ion");  // typed in lower case, kept upper
        type(d, "NRCPER", "a");
        submit(d);
    });
    QTest::mouseClick(buttonOf(&w, "AddConBut"), Qt::LeftButton);
    QCOMPARE(stuckReason(), QString());
    QCOMPARE(w.contracts().rowCount(), 1);
    const Contract* c = w.currentContract();
    QVERIFY(c);
    QCOMPARE(c->nume1, QString("POPESCU ION"));
    QCOMPARE(c->nrcon, 12);
    QCOMPARE(c->nrcper, QString("A"));
    // The log line joins the number, the signing date and the lessor, for example "Adaugare
    // Contract Nr.12 / <today>, POPESCU ION.".
    QCOMPARE(m_folder->logTexts(),
             QStringList({"Adaugare Contract Nr.12 / " + dateText(QDate::currentDate()) +
                          ", POPESCU ION."}));
    // The new name is offered at once in the search list.
    QVERIFY(w.findChild<QComboBox*>("Nume1F")->findText("POPESCU ION") >= 0);

    // The next new contract proposes the same dates and names; cancelled, nothing changes.
    QString proposed;
    QDate proposedExpiry;
    // The second editor is only read and then closed with Esc. It must propose the last lessor and
    // the last expiry date, and must store nothing.
    onNextModal([&](QDialog* d) {
        proposed = d->findChild<QLineEdit*>("Nume1")->text();
        proposedExpiry = d->findChild<DateField*>("Expira")->date();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::mouseClick(buttonOf(&w, "AddConBut"), Qt::LeftButton);
    QCOMPARE(proposed, QString("POPESCU ION"));
    QCOMPARE(proposedExpiry, QDate::currentDate().addYears(5));
    QCOMPARE(m_folder->count("Contract"), 1);

    // Change through a double-click on the row.
    onNextModal([](QDialog* d) {
        QCOMPARE(d->windowTitle(), QString("Modificare Contract"));
        QCOMPARE(d->findChild<QLineEdit*>("Nume1")->text(), QString("POPESCU ION"));
        type(d, "Nume1", "POPESCU IOAN");
        submit(d);
    });
    auto* grid = w.findChild<QTableView*>("SMDBGrid1");
    // A double-click on a cell of the row opens the same editor that ModConBut opens, this time
    // titled for a change.
    doubleClickCell(grid, grid->model()->index(0, 0));
    QCOMPARE(stuckReason(), QString());
    QCOMPARE(w.currentContract()->nume1, QString("POPESCU IOAN"));
    QCOMPARE(m_folder->logTexts().last(),
             "Modificare Contract Nr.12 / " + dateText(QDate::currentDate()) + ", POPESCU IOAN.");
}

// Text typed before RenuntBut is pressed must neither reach the stored contract nor write a log
// line.
void TstRegisterWindow::cancelledEditorChangesNothing() {
    m_folder->putContract(1, "POPESCU ION");
    RegisterWindow& w = show();
    onNextModal([](QDialog* d) {
        type(d, "Nume1", "ALTCINEVA");
        QTest::mouseClick(buttonOf(d, "RenuntBut"), Qt::LeftButton);
    });
    QTest::mouseClick(buttonOf(&w, "ModConBut"), Qt::LeftButton);
    QCOMPARE(w.currentContract()->nume1, QString("POPESCU ION"));
    QCOMPARE(m_folder->logTexts(), QStringList());
}

// Picking an existing lessee from the Nume2 list fills in its fiscal code, address, locality and
// county from the stored contract. A typed name that matches no list item fills in nothing.
void TstRegisterWindow::knownLesseeFillsItsDetails() {
    m_folder->putContract(1, "POPESCU ION", [](Contract& c) {
        c.nume2 = "CAMPIA SA";
        c.cnp2 = "RO18547290";
        c.adresa2 = "Str. Garii 2";
        c.loc2 = "Lovrin";
        c.jud2 = "ARAD";
    });
    RegisterWindow& w = show();
    QStringList typedNew, picked;
    onNextModal([&](QDialog* d) {
        // Reads the four detail fields each time it is called, so the same check can be taken
        // before and after the pick.
        const auto details = [d] {
            return QStringList{d->findChild<QLineEdit*>("CNP2")->text(),
                               d->findChild<QLineEdit*>("Adresa2")->text(),
                               d->findChild<QLineEdit*>("Loc2")->text(),
                               d->findChild<QComboBox*>("Jud2")->currentText()};
        };
        type(d, "Nume2", "ZORILE SRL");  // matches no item: nothing filled
        typedNew = details();
        auto* nume2 = d->findChild<QComboBox*>("Nume2");
        // setCurrentIndex is the same as choosing from the drop-down. Only a real selection
        // triggers the fill.
        nume2->setCurrentIndex(nume2->findText("CAMPIA SA"));  // picked from the list
        picked = details();
        // reject closes the editor without saving, so only the snapshots taken inside the handler
        // matter.
        d->reject();
    });
    QTest::mouseClick(buttonOf(&w, "AddConBut"), Qt::LeftButton);
    QCOMPARE(typedNew, QStringList({"", "", "", ""}));
    QCOMPARE(picked, QStringList({"RO18547290", "Str. Garii 2", "Lovrin", "ARAD"}));
}

// The TEMP settings hold the texts of the last contract. A new editor shows them, while the
// address, locality and county still come from the stored contract of that lessee.
void TstRegisterWindow::newContractTakesTheRememberedTexts() {
    // The lessee's older contract has another code, the largest the lookup knows.
    m_folder->putContract(1, "POPESCU ION", [](Contract& c) {
        c.nume2 = "CAMPIA SA";
        c.cnp2 = "RO18547290";
        c.adresa2 = "Str. Garii 2";
        c.loc2 = "Lovrin";
        c.jud2 = "ARAD";
    });
    const QDate today = QDate::currentDate();
    // The remembered dates, lessor and lessee are written as if an earlier session had saved them.
    // WriteSetting must succeed for the proposal to be read back.
    for (const auto& [key, value] :
         QList<std::pair<QString, QString>>{{"DATACON", dateText(today)},
                                            {"EXPIRA", dateText(today.addYears(5))},
                                            {"NUME1", "IONESCU ANA"},
                                            {"CNP1", "2800203420011"},
                                            {"NUME2", "CAMPIA SA"},
                                            {"CNP2", "18547290"}})
        QVERIFY(WriteSetting("TEMP", key, value));
    RegisterWindow& w = show();
    QStringList shown;
    onNextModal([&](QDialog* d) {
        shown = QStringList{d->findChild<QLineEdit*>("Nume1")->text(),
                            d->findChild<QLineEdit*>("CNP1")->text(),
                            d->findChild<QComboBox*>("Nume2")->currentText(),
                            d->findChild<QLineEdit*>("CNP2")->text(),
                            d->findChild<QLineEdit*>("Adresa2")->text(),
                            d->findChild<QLineEdit*>("Loc2")->text(),
                            d->findChild<QComboBox*>("Jud2")->currentText()};
        // Only the type and the number are entered by hand. Every other required field comes from
        // the remembered texts.
        choose(d, "TipCon", "ARENDA");
        type(d, "NrCon", "8");
        submit(d);
    });
    QTest::mouseClick(buttonOf(&w, "AddConBut"), Qt::LeftButton);
    QCOMPARE(stuckReason(), QString());
    // CNP2 shows the remembered "18547290", not the stored "RO18547290", while Adresa2, Loc2 and
    // Jud2 come from the stored contract.
    QCOMPARE(shown, QStringList({"IONESCU ANA", "2800203420011", "CAMPIA SA", "18547290",
                                 "Str. Garii 2", "Lovrin", "ARAD"}));
    QCOMPARE(w.currentContract()->nrcon, 8);
    QCOMPARE(w.currentContract()->cnp2, QString("18547290"));
    // Saving keeps the remembered code in TEMP exactly as it was shown in the editor.
    QCOMPARE(ReadSetting("TEMP", "CNP2"), QString("18547290"));
}

// Both contracts hold a payment unit that is not in the TipPlata list, either empty or "GALBENI".
// The editor selects nothing for them, and saving an unrelated change must keep the stored unit
// unchanged.
void TstRegisterWindow::changeWithAUnitOutsideTheList() {
    // Lessors of their own, so no question about the same pair comes.
    m_folder->putContract(1, "POPESCU ION", [](Contract& c) {
        c.tipplata = "";
        c.cnp1 = "1800101221144";
    });
    m_folder->putContract(2, "POPA MARIA", [](Contract& c) {
        c.tipplata = "GALBENI";
        c.cnp1 = "18547290";
    });
    RegisterWindow& w = show();
    for (qint64 id : {1, 2}) {
        auto* grid = w.findChild<QTableView*>("SMDBGrid1");
        // rowOf maps a contract id to its row in the current order, so the loop does not depend on
        // how the rows are sorted.
        grid->setCurrentIndex(w.contracts().index(w.contracts().rowOf(id), 0));
        QCOMPARE(w.currentContract()->idcon, id);
        int unitShown = 0;
        onNextModal([&](QDialog* d) {
            unitShown = d->findChild<QComboBox*>("TipPlata")->currentIndex();
            type(d, "Telefon", "0722000111");
            submit(d);
        });
        QTest::mouseClick(buttonOf(&w, "ModConBut"), Qt::LeftButton);
        QCOMPARE(stuckReason(), QString());
        // An index of -1 means the combo has no current item. The unit is therefore not replaced
        // by the first entry of the list.
        QCOMPARE(unitShown, -1);  // none selected
        QCOMPARE(w.currentContract()->telefon, QString("0722000111"));
    }
    // The unit was never touched, so both rows keep their original TIPPLATA: empty for contract 1
    // and "GALBENI" for contract 2.
    QCOMPARE(m_folder->scalar("SELECT TIPPLATA FROM Contract WHERE IDCON = 1").toString(),
             QString());
    QCOMPARE(m_folder->scalar("SELECT TIPPLATA FROM Contract WHERE IDCON = 2").toString(),
             QString("GALBENI"));
}

// Each case starts from a valid new contract, spoils one thing, and expects the balloon.
struct EditorCase {
    // The tag of the data row. It is also what QTest prints when the case fails.
    const char* name;
    // Changes exactly one field of the otherwise valid contract.
    std::function<void(QDialog*)> spoil;
    const char* field;  // empty: accepted
    // The balloon text expected for this case. It is ignored when `field` is empty.
    const char* message;
};

// The list is built once, on the first call, and shared by contractEditorChecks_data and
// contractEditorChecks, which find their case through the row index.
static const QList<EditorCase>& editorCases() {
    static const QList<EditorCase> cases = {
        {"number empty", [](QDialog* d) { type(d, "NrCon", ""); }, "NrCon",
         "Numar de contract incorect!"},
        {"expiry same day",
         [](QDialog* d) { setDate(d, "Expira", d->findChild<DateField*>("DataCon")->date()); },
         "Expira", "Data Expirarii incorecta!"},
        {"expiry next day",
         [](QDialog* d) {
             // The expiry must come strictly after the signing date. The same day is refused, and
             // one day later is accepted.
             setDate(d, "Expira", d->findChild<DateField*>("DataCon")->date().addDays(1));
         },
         "", ""},
        {"no type", [](QDialog* d) { type(d, "TipCon", ""); }, "TipCon",
         "Nu ati scris Tipul de contract !"},
        {"lessor too short", [](QDialog* d) { type(d, "Nume1", "AB"); }, "Nume1", "Nume incorect!"},
        {"lessee too short", [](QDialog* d) { type(d, "Nume2", "  X "); }, "Nume2",
         "Nume incorect!"},
        {"CNP wrong check digit", [](QDialog* d) { type(d, "CNP1", "1850101400011"); }, "CNP1",
         "CNP/Cod Fiscal incorect!"},
        {"fiscal code with RO", [](QDialog* d) { type(d, "CNP2", "RO18547290"); }, "", ""},
        {"no county", [](QDialog* d) { d->findChild<QComboBox*>("Jud2")->setCurrentIndex(-1); },
         "Jud2", "Nu ati ales niciun judet!"},
        {"percent 100",
         [](QDialog* d) {
             // The pair of percent cases marks a boundary: 100 is accepted and 100.5 is refused.
             choose(d, "TipPlata", "PROCENT");
             type(d, "Valoare", "100");
         },
         "", ""},
        {"percent 100.5",
         [](QDialog* d) {
             choose(d, "TipPlata", "PROCENT");
             type(d, "Valoare", "100.5");
         },
         "Valoare", "Ce avioane mi-ati scris aici ?!"},
        {"bad e-mail", [](QDialog* d) { type(d, "Email", "ion@"); }, "Email", "E-mail incorect!"},
    };
    return cases;
}

void TstRegisterWindow::contractEditorChecks_data() {
    // Only an int index is passed as row data, so EditorCase with its std::function never has to
    // be a registered metatype.
    QTest::addColumn<int>("index");
    for (int i = 0; i < editorCases().size(); ++i)
        QTest::newRow(editorCases()[i].name) << i;
}

// Fills a valid contract, applies one spoiling change and presses MemoBut. A refused case keeps
// the editor open with a balloon; an accepted case closes it and stores the contract.
void TstRegisterWindow::contractEditorChecks() {
    QFETCH(int, index);
    const EditorCase& k = editorCases()[index];
    RegisterWindow& w = show();
    bool stayedOpen = false;
    QString balloonField;
    onNextModal([&](QDialog* d) {
        fillValidContract(d, "5", "IONESCU ANA");
        k.spoil(d);
        QTest::mouseClick(buttonOf(d, "MemoBut"), Qt::LeftButton);
        // If the editor is still visible after MemoBut, the save was refused.
        stayedOpen = d->isVisible();
        if (stayedOpen) {
            // lastControl may be null, and then no field name is recorded.
            balloonField = ProblemBalloon::lastControl() ? ProblemBalloon::lastControl()->objectName()
                                                          : QString();
            // The balloon of a field inside an editable list points at its line.
            if (auto* p = ProblemBalloon::lastControl(); p && balloonField.isEmpty())
                balloonField = p->parentWidget()->objectName();
            d->reject();
        }
    });
    QTest::mouseClick(buttonOf(&w, "AddConBut"), Qt::LeftButton);
    // An empty `field` marks a case that must be accepted. Exactly one contract is then stored,
    // and none is stored for a refused case.
    if (QByteArray(k.field).isEmpty()) {
        QVERIFY(!stayedOpen);
        QCOMPARE(m_folder->count("Contract"), 1);
    } else {
        QVERIFY(stayedOpen);
        QCOMPARE(ProblemBalloon::lastMessage(), QString(k.message));
        QCOMPARE(balloonField, QString(k.field));
        QCOMPARE(m_folder->count("Contract"), 0);
    }
}

// Removes contracts one at a time. The parcels of a deleted contract go with it, the next row
// becomes current, and emptying the register turns off the contract buttons.
void TstRegisterWindow::deleteContract() {
    for (qint64 id : {1, 2, 3})
        m_folder->putContract(id, QString("LESSOR %1").arg(id));
    m_folder->putParcel(2, 20, 1.5);
    RegisterWindow& w = show();
    // Contracts 1 to 3 appear in id order, so row 1 is contract 2, which is the one holding the
    // parcel.
    QCOMPARE(w.currentContract()->idcon, 3);  // the register opens on the last contract
    w.findChild<QTableView*>("SMDBGrid1")->setCurrentIndex(w.contracts().index(1, 0));
    QCOMPARE(w.currentContract()->idcon, 2);
    QCOMPARE(w.parcels().rowCount(), 1);

    // The queued answer serves the next question. "No" must leave all three rows in place.
    m_folder->answer({ResultNo});
    QTest::mouseClick(buttonOf(&w, "DelConBut"), Qt::LeftButton);
    QCOMPARE(m_folder->user->lastMessage().text, QString("Doriti sa stergeti contractul selectat?"));
    QCOMPARE(w.contracts().rowCount(), 3);

    m_folder->answer({ResultYes});
    QTest::mouseClick(buttonOf(&w, "DelConBut"), Qt::LeftButton);
    QCOMPARE(w.contracts().rowCount(), 2);
    // The row after the deleted one, contract 3, takes over the selection.
    QCOMPARE(w.currentContract()->idcon, 3);  // the next one
    QCOMPARE(m_folder->count("Parcele"), 0);
    // Only the confirmed deletion is logged. The refused one leaves no trace.
    QCOMPARE(m_folder->logTexts().size(), 1);

    // Down to the last contract: nothing selected, the contract buttons off.
    m_folder->answer({ResultYes, ResultYes});
    QTest::mouseClick(buttonOf(&w, "DelConBut"), Qt::LeftButton);
    QTest::mouseClick(buttonOf(&w, "DelConBut"), Qt::LeftButton);
    QCOMPARE(w.contracts().rowCount(), 0);
    QVERIFY(!w.currentContract());
    QVERIFY(!buttonOf(&w, "ModConBut")->isEnabled());
    QVERIFY(!buttonOf(&w, "DelConBut")->isEnabled());
    QCOMPARE(w.findChild<QLabel*>("ContracteAfisate")->text(), QString("0"));
}

// Duplicating asks a question and then confirms, which is why two answers are queued. The copy
// gets its own id and its own copies of the three parcels, while the originals stay with contract
// 7.
void TstRegisterWindow::duplicateContract() {
    m_folder->putContract(7, "POPA MARIA", [](Contract& c) { c.nrcper = "B"; });
    for (qint64 id : {70, 71, 72})
        m_folder->putParcel(7, id, 1);
    RegisterWindow& w = show();
    m_folder->answer({ResultYes, ResultOk});
    QTest::mouseClick(buttonOf(&w, "DublBut"), Qt::LeftButton);
    QCOMPARE(m_folder->user->messages.first().title, QString("Dublura Contract"));
    QCOMPARE(m_folder->user->lastMessage().text,
             QString("\r Am adaugat o dublura la Contractul selectat."));
    QCOMPARE(w.contracts().rowCount(), 2);
    const Contract* copy = w.currentContract();
    QVERIFY(copy && copy->idcon != 7);
    QCOMPARE(copy->nume1, QString("POPA MARIA"));
    QCOMPARE(w.parcels().rowCount(), 3);
    // The copied parcels must have new ids, none of them in 70 to 72, which belong to contract 7's
    // parcels.
    for (int r = 0; r < 3; ++r)
        QVERIFY(w.parcels().parcel(r).idparc > 72 || w.parcels().parcel(r).idparc < 70);
    QCOMPARE(m_folder->count("Parcele", "IDCON = 7"), 3);
}

// Adds, changes and deletes one parcel, checking each time that the contract's total area follows
// the parcels.
void TstRegisterWindow::parcelAddChangeDelete() {
    m_folder->putContract(4, "MUNTEANU DAN", [](Contract& c) { c.nrcper = "C"; });
    RegisterWindow& w = show();
    QVERIFY(buttonOf(&w, "AddParcBut")->isEnabled());
    QString header;
    onNextModal([&](QDialog* d) {
        // ContractLine shows the contract as number, suffix and signing date. The expected text
        // implies a default signing date of 1 March of the current year.
        header = d->findChild<QLabel*>("ContractLine")->text();
        type(d, "TarlaNr", "t12");
        type(d, "ParcNr", "40");
        type(d, "Supraf", "2.75");
        // Supu is filled from Supraf while Supraf is typed. A value typed into Supu afterwards
        // replaces that copy and is kept.
        QCOMPARE(d->findChild<QLineEdit*>("Supu")->text(), QString("2.75"));
        type(d, "Supu", "2.5");  // usable area typed after the area stays
        submit(d);
    });
    QTest::mouseClick(buttonOf(&w, "AddParcBut"), Qt::LeftButton);
    QCOMPARE(stuckReason(), QString());
    QCOMPARE(header, "4/C/" + dateText(QDate(QDate::currentDate().year(), 3, 1)));
    QCOMPARE(w.parcels().rowCount(), 1);
    QCOMPARE(w.currentParcel()->tarlanr, QString("T12"));
    QCOMPARE(w.currentParcel()->supu, 2.5);
    // The contract total is the sum of its parcels. With a single parcel of 2.75 ha, the total is
    // 2.75.
    QCOMPARE(w.currentContract()->supraft.value_or(-1), 2.75);
    const qint64 idparc = w.currentParcel()->idparc;

    // Change by double-click: a negative area (the field allows a minus) is saved with its
    // copy in the usable area, and the contract's total follows.
    onNextModal([](QDialog* d) {
        QCOMPARE(d->findChild<QLineEdit*>("Supu")->text(), QString("2.5"));
        type(d, "Supraf", "-0.5");
        QCOMPARE(d->findChild<QLineEdit*>("Supu")->text(), QString("-0.5"));
        submit(d);
    });
    auto* dx = w.findChild<QTableView*>("SMDBGrid3");
    // A double-click on column 1 of the parcel row opens the change editor for that parcel.
    doubleClickCell(dx, w.parcels().index(0, 1));
    QCOMPARE(stuckReason(), QString());
    QCOMPARE(w.currentParcel()->idparc, idparc);
    QCOMPARE(w.currentParcel()->supraf, -0.5);
    QCOMPARE(w.currentParcel()->supu, -0.5);
    // The total follows the negative area as well: with only this parcel left, it is -0.5.
    QCOMPARE(w.currentContract()->supraft.value_or(-1), -0.5);

    // A written contract on disk: the question comes, "Nu" keeps the file.
    QFile written(m_folder->dataFolder() + "/C4.rtf");
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.close();
    // "Yes" deletes the parcel, and "No" to the second question keeps the written file.
    m_folder->answer({ResultYes, ResultNo});
    QTest::mouseClick(buttonOf(&w, "DelParcBut"), Qt::LeftButton);
    QCOMPARE(m_folder->user->messages.at(0).text, QString("Stergeti suprafata selectata?"));
    QCOMPARE(m_folder->user->messages.at(1).title, QString("Stergere Suprafata"));
    QVERIFY(written.exists());
    QCOMPARE(w.parcels().rowCount(), 0);
    // A contract without parcels has no total at all, not a total of zero.
    QVERIFY(!w.currentContract()->supraft.has_value());  // no parcels: blank total
    QVERIFY(!buttonOf(&w, "DelParcBut")->isEnabled());
    const QStringList log = m_folder->logTexts();
    // Three log lines follow: add, change, delete. The add line carries the suffix "/C", and the
    // delete line does not.
    QCOMPARE(log.size(), 3);
    QVERIFY(log[0].startsWith("Adaugare parcela la Contract Nr.4/C / "));
    QVERIFY(log[2].startsWith("Stergere parcela la Contract Nr.4 / "));
}

void TstRegisterWindow::editorsReachEveryFieldWithTabAndEnter() {
    m_folder->putContract(1, "POPESCU ION");
    m_folder->putParcel(1, 10, 1);
    RegisterWindow& w = show();
    for (const char* button : {"AddConBut", "ModConBut", "AddParcBut", "ModParcBut"}) {
        // Starting from "not opened" makes the check fail with that text if the editor never
        // appears.
        QStringList missedByTab{"not opened"};
        QStringList missedByEnter{"not opened"};
        onNextModal([&](QDialog* d) {
            // fieldsMissedBy is run twice, once stepping with Tab and once with Return. Both must
            // reach every field of each of the four editors.
            missedByTab = fieldsMissedBy(d, Qt::Key_Tab);
            missedByEnter = fieldsMissedBy(d, Qt::Key_Return);
            d->reject();
        });
        QTest::mouseClick(buttonOf(&w, button), Qt::LeftButton);
        QVERIFY2(missedByTab.isEmpty(), qPrintable(button + (": " + missedByTab.join(", "))));
        QVERIFY2(missedByEnter.isEmpty(),
                 qPrintable(button + (": " + missedByEnter.join(", "))));
    }
}

// Runs three checks of the parcel editor in a single dialog: a balloon for a missing area, a
// question for a missing parcel number, and a question when the same parcel already belongs to
// this contract.
void TstRegisterWindow::parcelEditorChecks() {
    m_folder->putContract(4, "MUNTEANU DAN");
    m_folder->putParcel(4, 40, 1, [](Parcel& p) {
        p.tarladen = "LUNCA";
        p.tarlanr = "T2";
        p.parcnr = 9;
    });
    RegisterWindow& w = show();
    QStringList seen;
    onNextModal([&](QDialog* d) {
        // Area 0: a balloon, the editor stays.
        QTest::mouseClick(buttonOf(d, "MemoBut"), Qt::LeftButton);
        seen << ProblemBalloon::lastMessage() << ProblemBalloon::lastControl()->objectName();
        // No parcel number: a question; "Nu" keeps the editor open.
        type(d, "Supraf", "1");
        // The "No" answer must keep the editor open, so the next step can still type into it.
        m_folder->answer({ResultNo});
        QTest::mouseClick(buttonOf(d, "MemoBut"), Qt::LeftButton);
        seen << m_folder->user->lastMessage().text;
        QVERIFY(d->isVisible());
        // The same parcel already in this contract: a question naming it; "Da" saves.
        type(d, "TarlaDen", "LUNCA");
        type(d, "TarlaNr", "T2");
        type(d, "ParcNr", "9");
        m_folder->answer({ResultYes});
        submit(d);
        seen << m_folder->user->lastMessage().text;
    });
    QTest::mouseClick(buttonOf(&w, "AddParcBut"), Qt::LeftButton);
    QCOMPARE(stuckReason(), QString());
    QCOMPARE(seen.value(0), QString("Mai trebuie o valoare aici!"));
    QCOMPARE(seen.value(1), QString("Supraf"));
    QCOMPARE(seen.value(2), QString("Nu ati scris numarul parcelei!\rContinuam asa?"));
    QVERIFY2(seen.value(3).startsWith("Aceasta Parcela mai este arendata de MUNTEANU DAN\r"
                                      "cu Contractul 4/"),
             qPrintable(seen.value(3)));
    // The existing parcel plus the duplicate saved after the "Yes" answer.
    QCOMPARE(w.parcels().rowCount(), 2);
}

// Each filter box narrows the list by itself. A box emptied again removes its condition, and
// DoarActive keeps only contracts that have not expired before today.
void TstRegisterWindow::filterBoxes() {
    const QDate today = QDate::currentDate();
    m_folder->putContract(1, "POPESCU ION", [](Contract& c) { c.nrcon = 7; });
    m_folder->putContract(2, "POPA MARIA", [&](Contract& c) { c.expira = today; });
    m_folder->putContract(3, "APOSTOL PO", [&](Contract& c) { c.expira = today.addDays(-1); });
    m_folder->putContract(4, "STAN PAUL", [](Contract& c) {
        c.tipcon = "ARENDA SPECIALA";
        c.nrinreg = 33;
        c.nrcper = "BIS";
    });
    m_folder->putContract(5, "VASILE RADU", [](Contract& c) { c.tipcon = "COMODAT"; });
    RegisterWindow& w = show();
    // Active only (ticked at first): expiring today stays, yesterday goes.
    QVERIFY(w.findChild<QCheckBox*>("DoarActive")->isChecked());
    // Of the five contracts, only the one that expired yesterday is hidden, so expiring today
    // still counts as active.
    QCOMPARE(lessors(w).size(), 4);
    QVERIFY(lessors(w).contains("POPA MARIA"));
    QVERIFY(!lessors(w).contains("APOSTOL PO"));

    // Lessor prefix, typed in lower case.
    type(&w, "Nume1F", "po");
    QCOMPARE(lineOf(&w, "Nume1F")->text(), QString("PO"));
    // The Nume1F filter matches from the start of the name, so "APOSTOL PO" is not among the
    // results.
    QCOMPARE(lessors(w), QStringList({"POPA MARIA", "POPESCU ION"}));  // by number
    // The click unticks DoarActive, and the expired "APOSTOL PO" still does not appear, because it
    // contains "PO" but does not start with it.
    QTest::mouseClick(w.findChild<QCheckBox*>("DoarActive"), Qt::LeftButton);
    QCOMPARE(lessors(w).size(), 2);  // APOSTOL PO only contains PO
    type(&w, "Nume1F", "");
    QCOMPARE(lessors(w).size(), 5);
    QCOMPARE(w.findChild<QLabel*>("ContracteAfisate")->text(), QString("5"));

    struct Box {
        const char* box;
        const char* text;
        QStringList expected;
    };
    // A number box holding 0 sets no condition. NrCPer matches the start of the suffix after
    // upper-casing, so "bi" finds "BIS".
    const QList<Box> boxes = {
        {"NrCon", "7", {"POPESCU ION"}},
        {"NrCon", "0", {"POPESCU ION", "POPA MARIA", "APOSTOL PO", "STAN PAUL", "VASILE RADU"}},
        {"NrInreg", "33", {"STAN PAUL"}},
        {"NrCPer", "bi", {"STAN PAUL"}},
        {"NrCPer", "\"", {}},  // a quote is searched as itself
    };
    for (const Box& b : boxes) {
        type(&w, b.box, b.text);
        QStringList got = lessors(w);
        QStringList want = b.expected;
        got.sort();
        want.sort();
        QCOMPARE(got, want);
        // Each box is emptied again before the next row, so the conditions never add up.
        type(&w, b.box, "");
    }
    // Type "ARENDA" keeps the types that begin with it.
    choose(&w, "TipCon", "ARENDA");
    QCOMPARE(lessors(w).size(), 4);
    QVERIFY(!lessors(w).contains("VASILE RADU"));
}

// Compares the rows the window shows with the rows ContractMatches keeps, over the same stored
// contracts and many combinations of boxes.
void TstRegisterWindow::filterBoxesGiveTheCoreSearch() {
    // What the boxes hold, typed as a user types it, keeps exactly the contracts the core's
    // ContractMatches keeps for the same values.
    const QDate today = QDate::currentDate();
    // The names include quotes, a percent sign, lower case and an empty name, so that typed text
    // must be matched as plain characters.
    const QStringList names = {"POPESCU ION", "POPA MARIA", "APOSTOL PO", "PO", "popescu",
                               "PO'PA", "PO\"X", "P%", ""};
    qint64 id = 1;
    for (const QString& n : names) {
        m_folder->putContract(id, n, [&](Contract& c) {
            // The fields vary with the id. For example, id 3 gets an expiry of yesterday, nrcon 3,
            // nrinreg 1, suffix "A", nriper "X", type "ARENDA" and lessee "AGRO".
            c.expira = today.addDays(int(id % 3) - 1);
            c.nrcon = id % 4;
            c.nrinreg = id % 2;
            c.nrcper = id % 2 ? "A" : "AB";
            c.nriper = id % 3 ? "" : "X";
            c.tipcon = id % 2 ? "ARENDA" : "ARENDA 2";
            c.nume2 = id % 2 ? "AGRO" : "AGRICOLA";
        });
        ++id;
    }
    // The full list is read directly from the database, with no filter, and is the base for the
    // expected result.
    auto all = ReadContracts(m_folder->db());
    QVERIFY(all);
    RegisterWindow& w = show();
    auto* doarActive = w.findChild<QCheckBox*>("DoarActive");
    QList<RegisterSearch> searches;
    for (const char* n1 : {"", "PO", "PO'", "PO\"", "P%", " "})
        for (bool active : {false, true})
            searches << RegisterSearch{.nume1 = n1, .doarActive = active};
    searches << RegisterSearch{.nume2 = "AGRI", .doarActive = false}
             << RegisterSearch{.tipCon = "ARENDA 2", .doarActive = false}
             << RegisterSearch{.tipCon = "ARENDA", .nrCon = 2, .doarActive = false}
             << RegisterSearch{.nrcPer = "AB", .nrInreg = 1, .doarActive = false}
             << RegisterSearch{.nriPer = "X", .doarActive = true};
    for (const RegisterSearch& s : searches) {
        // Describes the search in the failure message, in the order of its fields.
        const QString what = QString("%1|%2|%3|%4|%5|%6|%7|%8")
                                 .arg(s.tipCon, s.nume1, s.nume2)
                                 .arg(s.nrCon)
                                 .arg(s.nrcPer)
                                 .arg(s.nrInreg)
                                 .arg(s.nriPer)
                                 .arg(s.doarActive);
        // An empty type in the search is represented by the combo's kAnyContractType item.
        choose(&w, "TipCon", s.tipCon.isEmpty() ? kAnyContractType : s.tipCon);
        type(&w, "Nume1F", s.nume1);
        type(&w, "Nume2F", s.nume2);
        // A 0 number means no condition, so its box is left empty.
        type(&w, "NrCon", s.nrCon ? QString::number(s.nrCon) : QString());
        type(&w, "NrCPer", s.nrcPer);
        type(&w, "NrInreg", s.nrInreg ? QString::number(s.nrInreg) : QString());
        type(&w, "NrIPer", s.nriPer);
        // A click toggles the box, so it is clicked only when its state differs from the one
        // wanted.
        if (doarActive->isChecked() != s.doarActive)
            QTest::mouseClick(doarActive, Qt::LeftButton);
        QList<qint64> shown, kept;
        for (int r = 0; r < w.contracts().rowCount(); ++r)
            shown << w.contracts().contract(r).idcon;
        for (const Contract& c : *all)
            if (ContractMatches(c, s, today))
                kept << c.idcon;
        std::sort(shown.begin(), shown.end());
        std::sort(kept.begin(), kept.end());
        QVERIFY2(shown == kept, qPrintable(what));
        QCOMPARE(w.findChild<QLabel*>("ContracteAfisate")->text(), QString::number(kept.size()));
    }
}

// Changes that arrive while the list is being rebuilt must not leave an older result behind. The
// shown list must end up matching the last text.
void TstRegisterWindow::filterCoalescesChangesDuringARebuild() {
    for (qint64 id = 1; id <= 6; ++id)
        m_folder->putContract(id, id % 2 ? QString("POPESCU %1").arg(id) : QString("IONESCU %1").arg(id));
    RegisterWindow& w = show();
    QLineEdit* box = lineOf(&w, "Nume1F");
    // While the first rebuild lets pending events run, two more changes arrive.
    QTimer::singleShot(0, [box] {
        box->setText("IO");
        box->setText("ION");
    });
    box->setText("PO");
    // Only the names starting with "ION" remain, meaning the final text "ION" was applied, not
    // "PO" or "IO".
    QCOMPARE(lessors(w), QStringList({"IONESCU 2", "IONESCU 4", "IONESCU 6"}));
    QCOMPARE(w.findChild<QLabel*>("ContracteAfisate")->text(), QString("3"));
}

void TstRegisterWindow::titleClicksSort() {
    m_folder->putContract(1, "CCC");
    RegisterWindow& w = show();
    auto* header = w.findChild<QTableView*>("SMDBGrid1")->horizontalHeader();
    // Clicks the middle of a column in the lower part of the header, where its title is.
    const auto clickTitle = [header](int section) {
        const QPoint p(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                       header->height() - 4);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, p);
    };
    // With a single row, a title click leaves the default order in place.
    clickTitle(7);  // one row: nothing changes
    QCOMPARE(w.contractOrder(), kContractOrder);

    m_folder->putContract(2, "AAA", [](Contract& c) { c.nrcon = 9; });
    m_folder->putContract(3, "BBB", [](Contract& c) { c.nrcon = 5; });
    // The contracts added after show() are read in only now.
    w.RefreshRegister();
    w.findChild<QTableView*>("SMDBGrid1")->setCurrentIndex(w.contracts().index(1, 0));
    const qint64 selected = w.currentContract()->idcon;
    clickTitle(7);
    // The lessor column sorts with the RO collation, and the contract that was selected stays
    // current after the new order.
    QCOMPARE(w.contractOrder(), QString("ORDER BY NUME1 COLLATE RO"));
    QCOMPARE(lessors(w), QStringList({"AAA", "BBB", "CCC"}));
    QCOMPARE(w.currentContract()->idcon, selected);
    clickTitle(1);  // "/" after the number sorts by number and suffix
    QCOMPARE(w.contractOrder(), QString("ORDER BY NRCON, NRCPER"));
    QCOMPARE(lessors(w), QStringList({"CCC", "BBB", "AAA"}));

    // Parcels: sorted by the clicked column, the same parcel kept.
    m_folder->putParcel(1, 10, 3, [](Parcel& p) { p.tarlanr = "B"; });
    m_folder->putParcel(1, 11, 1, [](Parcel& p) { p.tarlanr = "A"; });
    w.RefreshRegister();
    w.findChild<QTableView*>("SMDBGrid1")->setCurrentIndex(w.contracts().index(0, 0));
    QCOMPARE(w.parcels().parcel(0).idparc, 10);
    auto* dheader = w.findChild<QTableView*>("SMDBGrid3")->horizontalHeader();
    QTest::mouseClick(dheader->viewport(), Qt::LeftButton, {},
                      QPoint(dheader->sectionViewportPosition(2) + 5, dheader->height() - 4));
    QCOMPARE(w.parcelOrder(), QString("ORDER BY TARLANR COLLATE RO"));
    QCOMPARE(w.parcels().parcel(0).idparc, 11);
    QCOMPARE(w.currentParcel()->idparc, 10);
}

// The lessor list and a click on the lessor title in the order of the Romanian alphabet
// (S < Ş < T < Ţ < Z); the lessor box finds a name without its diacritics, or by its CNP.
void TstRegisterWindow::romanianOrderAndSearch() {
    const QStringList stored = {"ZAHARIA ION", "ŢICU ANA", "TUDOR DAN", "ŞERBAN ION", "SZABO EVA"};
    for (int i = 0; i < stored.size(); ++i)
        m_folder->putContract(i + 1, stored[i], [i](Contract& c) {
            c.nrcon = 10 + i;
            // The CNP ends in the two-digit index. For i = 3 it is "1800101000003", which belongs
            // to "ŞERBAN ION".
            c.cnp1 = QString("18001010000%1").arg(i, 2, 10, QChar('0'));
        });
    RegisterWindow& w = show();
    const QStringList alphabetical = {"SZABO EVA", "ŞERBAN ION", "TUDOR DAN", "ŢICU ANA", "ZAHARIA ION"};
    auto* box = w.findChild<QComboBox*>("Nume1F");
    QStringList listed;
    // The drop-down of the lessor box is already in alphabetical order.
    for (int i = 0; i < box->count(); ++i)
        listed << box->itemText(i);
    QCOMPARE(listed, alphabetical);

    auto* header = w.findChild<QTableView*>("SMDBGrid1")->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(7) + header->sectionSize(7) / 2,
                             header->height() - 4));
    QCOMPARE(lessors(w), alphabetical);

    // Lower-case text without diacritics finds a name with Ş.
    type(&w, "Nume1F", "serban");
    QCOMPARE(lessors(w), QStringList({"ŞERBAN ION"}));
    // "t" finds names beginning with both T and Ţ.
    type(&w, "Nume1F", "t");
    QCOMPARE(lessors(w), QStringList({"TUDOR DAN", "ŢICU ANA"}));
    type(&w, "Nume1F", "1800101000003");
    QCOMPARE(lessors(w), QStringList({"ŞERBAN ION"}));
    // "18001" is the start of every CNP, so the box matches all five contracts by CNP.
    type(&w, "Nume1F", "18001");
    QCOMPARE(lessors(w).size(), 5);
}

// A read-only session turns off every button that would write, and double-clicks open no editor.
// Viewing the attached file stays possible.
void TstRegisterWindow::readOnlySession() {
    m_folder->putContract(1, "POPESCU ION", [](Contract& c) { c.fisier = "/tmp/x.pdf"; });
    m_folder->putParcel(1, 10, 1);
    // appState is global and is set before the window is built, then reset at the end so later
    // tests run writable.
    appState().readOnlySession = true;
    RegisterWindow& w = show();
    for (const char* name : {"AddConBut", "ModConBut", "DelConBut", "DublBut", "AddParcBut",
                             "ModParcBut", "DelParcBut", "AdaugaFisBut", "StergeFisBut"})
        QVERIFY2(!buttonOf(&w, name)->isEnabled(), name);
    // ArataBut stays on because the contract has a file name.
    QVERIFY(buttonOf(&w, "ArataBut")->isEnabled());
    auto* grid = w.findChild<QTableView*>("SMDBGrid1");
    doubleClickCell(grid, w.contracts().index(0, 0));
    auto* dx = w.findChild<QTableView*>("SMDBGrid3");
    doubleClickCell(dx, w.parcels().index(0, 0));
    QVERIFY(!QApplication::activeModalWidget());
    appState().readOnlySession = false;
}

// Attaches a file chosen through the queued file answer, shows it, refuses a name that is too
// long, and detaches it without removing the file.
void TstRegisterWindow::attachedFile() {
    m_folder->putContract(1, "POPESCU ION");
    RegisterWindow& w = show();
    QVERIFY(!buttonOf(&w, "ArataBut")->isEnabled());
    const QString moved = m_folder->dataFolder() + "/scan contract.pdf";
    // The next file chooser returns this path instead of asking.
    m_folder->user->fileAnswers.enqueue(moved);
    QTest::mouseClick(buttonOf(&w, "AdaugaFisBut"), Qt::LeftButton);
    QCOMPARE(m_folder->user->chooserTitles.last(), QString("Alegeti fisierul"));
    QCOMPARE(w.findChild<QLabel*>("FisierLabel")->text(), moved);
    QVERIFY(buttonOf(&w, "ArataBut")->isEnabled());
    // Attaching a file writes no log line.
    QCOMPARE(m_folder->logTexts(), QStringList());

    // The file is not there: the error, and the name stays.
    QTest::mouseClick(buttonOf(&w, "ArataBut"), Qt::LeftButton);
    QCOMPARE(m_folder->user->lastMessage().title, QString("Deschidere fisier"));
    QCOMPARE(m_folder->user->lastMessage().text, "\rFisierul " + moved + " nu exista!");
    QCOMPARE(w.currentContract()->fisier, moved);
    // An empty file now exists at the stored path, so the next ArataBut opens it.
    QFile f(moved);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QTest::mouseClick(buttonOf(&w, "ArataBut"), Qt::LeftButton);
    QCOMPARE(m_folder->user->openedDocuments, QStringList({moved}));

    // A name longer than the column is refused, not cut.
    m_folder->user->fileAnswers.enqueue("/" + QString(170, 'x'));
    QTest::mouseClick(buttonOf(&w, "AdaugaFisBut"), Qt::LeftButton);
    QCOMPARE(m_folder->user->lastMessage().kind, int(KindError));
    QCOMPARE(w.currentContract()->fisier, moved);

    m_folder->answer({ResultYes});
    // The detach question is answered "Yes". Only the stored name is removed, and the file stays
    // on disk.
    QTest::mouseClick(buttonOf(&w, "StergeFisBut"), Qt::LeftButton);
    QCOMPARE(m_folder->user->lastMessage().title, QString("Sterge atasamentul"));
    QCOMPARE(w.findChild<QLabel*>("FisierLabel")->text(), QString());
    QVERIFY(QFile::exists(moved));  // the file itself stays
    QVERIFY(!buttonOf(&w, "StergeFisBut")->isEnabled());
}

// PlatiBut stays off until a payments handler is set. The handler then gets the contract id and a
// heading text.
void TstRegisterWindow::laterFeaturesEnabledByTheirHandlers() {
    m_folder->putContract(12, "POPESCU ION", [](Contract& c) {
        c.nrcper = "A ";
        c.datacon = QDate(2015, 3, 1);
    });
    RegisterWindow& w = show();
    QVERIFY(!buttonOf(&w, "PlatiBut")->isEnabled());
    QString header;
    qint64 id = 0;
    w.setPaymentsHandler([&](qint64 idcon, const QString& text) {
        id = idcon;
        header = text;
    });
    QVERIFY(buttonOf(&w, "PlatiBut")->isEnabled());
    QTest::mouseClick(buttonOf(&w, "PlatiBut"), Qt::LeftButton);
    QCOMPARE(id, 12);
    // The heading is the lessor, ": Contract ", then number/suffix/signing date. The suffix "A "
    // appears as "A", and the date is shown as 01.03.2015.
    QCOMPARE(header, QString("POPESCU ION: Contract 12/A/01.03.2015"));
}

void TstRegisterWindow::questionsGiveTheRegisterBack_data() {
    // The button to click on the register.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("answer");  // a button of the dialog, or "Esc"
    // Each row names the dialog button to press by its object name, or uses Esc.
    QTest::newRow("Sterge Contract, Nu") << "DelConBut"
                                         << "BE2";
    QTest::newRow("Sterge Contract, Esc") << "DelConBut"
                                          << "Esc";
    QTest::newRow("Sterge Suprafata, Nu") << "DelParcBut"
                                          << "BE2";
    QTest::newRow("Sterge (fisier atasat), Nu") << "StergeFisBut"
                                                << "BE2";
    QTest::newRow("Modifica Contract, Renunt") << "ModConBut"
                                               << "RenuntBut";
    QTest::newRow("Modifica Suprafata, Esc") << "ModParcBut"
                                             << "Esc";
}

// The real message dialog and editors over a register opened from a toolbar: each belongs to
// the register, and when it closes the register is the active window again, never the
// toolbar behind it.
void TstRegisterWindow::questionsGiveTheRegisterBack() {
    // Runs with the real dialogs over a register whose parent is a toolbar widget. It checks that
    // each dialog's transient parent is the register and that focus comes back to the register.
    QFETCH(QString, button);
    QFETCH(QString, answer);
    m_folder->putContract(1, "POPESCU ION", [](Contract& c) { c.fisier = "/tmp/scan.pdf"; });
    m_folder->putParcel(1, 10, 1.5);
    QWidget toolbar;
    toolbar.setWindowTitle(QStringLiteral("toolbar"));
    toolbar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolbar));
    RegisterWindow w(&toolbar);
    WidgetInteraction windows;
    // The real WidgetInteraction is used for this test only, so actual message boxes appear.
    setInteraction(&windows);
    QVERIFY(w.ShowRegister());
    QVERIFY(QTest::qWaitForWindowActive(&w));

    QWindow* owner = nullptr;
    bool seen = false;
    onNextModal([&](QDialog* d) {
        seen = true;
        if (d->windowHandle())
            owner = d->windowHandle()->transientParent();
        if (answer == QLatin1String("Esc"))
            QTest::keyClick(d, Qt::Key_Escape);
        else
            QTest::mouseClick(buttonOf(d, qPrintable(answer)), Qt::LeftButton);
    });
    QTest::mouseClick(buttonOf(&w, qPrintable(button)), Qt::LeftButton);
    // The fake user from the folder is restored as soon as the click returns, so later steps and
    // tests do not see real dialogs.
    setInteraction(m_folder->user.get());
    QVERIFY(seen);
    QCOMPARE(owner, w.windowHandle());
    // QTRY_COMPARE keeps polling, because window activation arrives asynchronously.
    QTRY_COMPARE(QApplication::activeWindow(), &w);
    QCOMPARE(w.contracts().rowCount(), 1);  // every answer kept the contract
}

// A 1366x768 screen leaves the register about 1358x736 inside its frame: at least 20 contract
// rows, and a 13-digit code, a date and an amount whole in their columns.
void TstRegisterWindow::twentyRowsOnALaptopScreen() {
    // Thirty rows is more than fit on the screen. The long names, the 13-digit CNP and the large
    // amount all test the column widths.
    for (int i = 1; i <= 30; ++i)
        m_folder->putContract(i, QStringLiteral("CONSTANTINESCU ALEXANDRA %1").arg(i),
                              [](Contract& c) {
                                  c.cnp1 = "2850101400014";
                                  c.valoare = 1234567.8912;
                              });
    RegisterWindow& w = show();
    QVERIFY(!QApplication::overrideCursor());  // the busy cursor of the reading is gone
    // The register is given the inside size of a 1366x768 screen, and processEvents applies the
    // layout before anything is measured.
    w.resize(1358, 736);
    QApplication::processEvents();
    auto* grid = w.findChild<QTableView*>("SMDBGrid1");
    // Integer division counts only whole rows. For example, a 620-pixel viewport with 30-pixel
    // rows gives 20.
    const int rows = grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
    QVERIFY2(rows >= 20, qPrintable(QString::number(rows)));

    const QList<GridColumn>& columns = ContractListModel::columns();
    const QFontMetrics fm = grid->fontMetrics();
    for (const auto& [name, text] :
         {std::pair{"CNP1", "2850101400014"}, std::pair{"DATACON", "01.03.2026"},
          std::pair{"VALOARE", "1234567.8912"}}) {
        // The grid column is found by its position in ContractListModel::columns, so that list
        // must follow the grid's column order.
        const auto at = std::find_if(columns.begin(), columns.end(),
                                     [&](const GridColumn& c) { return c.name == name; });
        QVERIFY(at != columns.end());
        const int width = grid->columnWidth(int(at - columns.begin()));
        // Each column must hold its sample text plus 8 pixels, so it appears whole.
        QVERIFY2(width >= fm.horizontalAdvance(QString::fromLatin1(text)) + 8, name);
    }
}

// QTEST_MAIN creates the application and runs each private slot as a test, with init before it and
// cleanup after it.
QTEST_MAIN(TstRegisterWindow)
#include "tst_register_window.moc"
