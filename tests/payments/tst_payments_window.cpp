// The payments window with its two editors, driven through the real buttons, menu, fields
// and modal dialogs: amounts due and payments of each kind added, changed and deleted, the
// button states of every kind of line, the remainder, the documents and the register's
// "Plati" button.

#include "contracts/windows/register_window_fixture.h"

#include "contracts/windows/register_window.h"
#include "payments/core/payment_operations.h"
#include "payments/windows/amount_due_editor.h"
#include "payments/windows/payment_editor.h"
#include "payments/windows/payment_model.h"
#include "payments/windows/payments_window.h"
#include "platform/widgets/bandedheader.h"
#include "platform/widgets/problemballoon.h"
#include "startup/core/appstate.h"
#include "startup/core/settings.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>

using namespace tolvan;
using namespace tolvan::test;

namespace {

// An editable combo box is reached through its line edit. If no field has the name, qFatal stops
// the whole run instead of failing a single test.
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
    // Selecting all and pressing Backspace empties the field. The key events then reach its
    // validators and edit signals, which setText would bypass.
    QLineEdit* e = lineOf(w, name);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
}

QString textOf(QWidget* w, const QString& name) {
    // A label with the name wins over a field with the same name.
    if (auto* l = w->findChild<QLabel*>(name))
        return l->text();
    return lineOf(w, name)->text();
}

void chooseIndex(QWidget* w, const QString& name, int index) {
    auto* c = w->findChild<QComboBox*>(name);
    QVERIFY2(c, qPrintable(name));
    // setCurrentIndex alone does not emit activated, and the editors react to activated, so it is
    // emitted here as a user's choice would emit it.
    c->setCurrentIndex(index);
    emit c->activated(index);
}

// Expected enabled states of Modifica, Sterge, ListeazaAct and ListeazaSituatie, plus the
// ListeazaAct caption, in the order that checkButtons reads them.
struct ButtonStates {
    bool change, remove, act, situation;
    QString actCaption;
};

}  // namespace

class TstPaymentsWindow : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a new folder holding contract 1 (2.5 ha at 800 lei) and a new window. So
    // counters, settings and lines left by one test do not reach the next.
    void init() {
        m_folder = std::make_unique<RegisterFolder>();
        m_folder->putContract(1, "POPESCU ION", [](Contract& c) {
            c.nrcon = 12;
            c.datacon = QDate(2014, 10, 1);
            c.supraft = 2.5;
            c.valoare = 800;
            c.tipplata = "LEI";
        });
        m_window = std::make_unique<PaymentsWindow>();
    }
    void cleanup() {
        // The window is released before the folder, the reverse of their creation.
        m_window.reset();
        m_folder.reset();
    }

    void emptyContractOffersOnlyAdd();
    void gridColumnsAndBands();
    void addChangeDeleteThroughTheEditors();
    void amountDueEditorProposalsAndChecks();
    void amountDueEditorYearsAndLegalEntities();
    void amountsTypedWithTheDecimalComma();
    void paymentEditorChecksAndCancel();
    void editorsReachEveryFieldWithTabAndEnter();
    void documentsOfTheCurrentLine();
    void damagedLineShowsNoRemainder();
    void readOnlySession();
    void registerButtonOpensTheWindow();
    void enterPressesTheFocusedButton();

private:
    void openWindow() {
        QVERIFY(m_window->openContract("POPESCU ION: Contract 12/01.10.2014", 1));
        m_window->show();
    }
    void trigger(const char* action) {
        // Menu actions are found by object name among the children of the add menu.
        auto* a = m_window->addMenu()->findChild<QAction*>(action);
        QVERIFY2(a, action);
        a->trigger();
    }
    void checkButtons(const ButtonStates& s) {
        // Adauga is expected to be enabled in every state checked here.
        QVERIFY(buttonOf(m_window.get(), "Adauga")->isEnabled());
        QCOMPARE(buttonOf(m_window.get(), "Modifica")->isEnabled(), s.change);
        QCOMPARE(buttonOf(m_window.get(), "Sterge")->isEnabled(), s.remove);
        QCOMPARE(buttonOf(m_window.get(), "ListeazaAct")->isEnabled(), s.act);
        QCOMPARE(buttonOf(m_window.get(), "ListeazaSituatie")->isEnabled(), s.situation);
        QCOMPARE(buttonOf(m_window.get(), "ListeazaAct")->text(), s.actCaption);
    }
    void selectLine(qint64 idplata) {
        auto* grid = m_window->findChild<QTableView*>("Plati");
        // rowOf gives a negative row when the id is not listed, so the selection is refused
        // instead of moving to a wrong row.
        const int row = m_window->payments().rowOf(idplata);
        QVERIFY(row >= 0);
        grid->setCurrentIndex(m_window->payments().index(row, 0));
    }
    qint64 currentId() const {
        const Payment* p = m_window->currentPayment();
        // -1 stands for no current line.
        return p ? p->idplata : -1;
    }
    QString rest() const { return m_window->findChild<QLabel*>("RestDePlata")->text(); }
    // Adds a payment through the editor; `fill` types its fields.
    void addPaymentWith(const std::function<void(QDialog*)>& fill) {
        // Registered before the trigger, because the trigger blocks in the editor's modal loop
        // until the editor closes.
        onNextModal([fill](QDialog* d) {
            fill(d);
            submit(d);
        });
        trigger("AdaugaPlata");
        // A non-empty stuckReason means the scripted modal steps did not end the editor.
        QVERIFY2(stuckReason().isEmpty(), qPrintable(stuckReason()));
    }

    std::unique_ptr<RegisterFolder> m_folder;
    std::unique_ptr<PaymentsWindow> m_window;
};

void TstPaymentsWindow::emptyContractOffersOnlyAdd() {
    openWindow();
    QCOMPARE(m_window->windowTitle(), QString("Evidenta Plati"));
    QCOMPARE(m_window->findChild<QLabel*>("Header")->text(),
             QString("POPESCU ION: Contract 12/01.10.2014"));
    QCOMPARE(m_window->payments().rowCount(), 0);
    QCOMPARE(rest(), QString("0.00"));
    // With no lines, only Adauga is enabled and the act caption is the generic one.
    checkButtons({false, false, false, false, "&Listeaza Act"});
    // A double click on the empty grid opens nothing; Esc closes the window.
    auto* grid = m_window->findChild<QTableView*>("Plati");
    // (20, 10) lies in the viewport, where an empty grid has no cell, so no editor may open.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QVERIFY(!QApplication::activeModalWidget());
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
}

void TstPaymentsWindow::gridColumnsAndBands() {
    openWindow();
    auto* grid = m_window->findChild<QTableView*>("Plati");
    const QStringList titles = {"Denumire", "Numar", "Din data", "Tip plata", "Anul aferent",
                                "Denumire produs", "U.M.", "Cantitate", "Pret unitar",
                                "Valoare BRUT", "De plata", "Platit", "Scopul"};
    const QStringList bands = {"Document justificativ", "Document justificativ",
                               "Document justificativ", "Document justificativ", "",
                               "Mod de plata", "Mod de plata", "", "", "", "Valoare NET",
                               "Valoare NET", ""};
    auto* header = qobject_cast<BandedHeader*>(grid->horizontalHeader());
    QVERIFY(header);
    QCOMPARE(grid->model()->columnCount(), titles.size());
    for (int c = 0; c < titles.size(); ++c) {
        QCOMPARE(grid->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        QCOMPARE(header->band(c), bands[c]);
    }
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TstPaymentsWindow::addChangeDeleteThroughTheEditors() {
    openWindow();

    // 1. An amount due: proposed 2.5 ha x 800 lei, taxes live as the gross is typed.
    onNextModal([](QDialog* d) {
        QCOMPARE(d->windowTitle(), QString("De plata"));
        QCOMPARE(textOf(d, "Header"), QString("Adauga suma de plata"));
        // Proposed gross 2.5 ha × 800 = 2000. The net is 1880, so 120 is withheld, which is 10 %
        // of 1200, that is 60 % of 2000.
        QCOMPARE(textOf(d, "Valoare"), QString("2000.00"));
        QCOMPARE(textOf(d, "Net"), QString("1880.00"));
        QVERIFY(!d->findChild<QLineEdit*>("PretU")->isVisible());
        type(d, "Valoare", "70000");
        // 70000 gives a base of 42000 (60 %), a tax of 4200 (10 % of the base) and a CASS of 2178,
        // so the net is 70000 − 4200 − 2178 = 63622.
        QCOMPARE(textOf(d, "Baza"), QString("42000.00"));
        QCOMPARE(textOf(d, "Impozit"), QString("4200.00"));
        QCOMPARE(textOf(d, "CASS"), QString("2178.00"));
        QCOMPARE(textOf(d, "Net"), QString("63622.00"));
        // Going back to 2000 stores the 1880 net, which the remainder below shows.
        type(d, "Valoare", "2000");
        submit(d);
    });
    trigger("AdaugaDePlata");
    QVERIFY2(stuckReason().isEmpty(), qPrintable(stuckReason()));
    QCOMPARE(m_window->payments().rowCount(), 1);
    const qint64 due = currentId();
    QCOMPARE(rest(), QString("1880.00"));
    checkButtons({false, true, false, true, "&Listeaza Act"});
    // A double click on an amount due changes nothing.
    auto* grid = m_window->findChild<QTableView*>("Plati");
    // Only payment lines open the editor; the amount-due line does not.
    doubleClickCell(grid, m_window->payments().index(0, 0));
    QVERIFY(!QApplication::activeModalWidget());

    // 2. Cash: number 1 from the counter, the remainder proposed.
    addPaymentWith([](QDialog* d) {
        QCOMPARE(d->windowTitle(), QString("Plati"));
        QCOMPARE(textOf(d, "Header"), QString("Adaugare Plata"));
        QCOMPARE(d->findChild<QComboBox*>("Document")->currentText(),
                 QString("DISPOZITIE DE PLATA"));
        // The counter proposes 1 and, once the payment is stored, moves on to 2, as PeekCounter
        // checks below.
        QCOMPARE(textOf(d, "NrP"), QString("1"));
        // The remainder, 1880, is proposed as the amount.
        QCOMPARE(textOf(d, "Plata"), QString("1880.00"));
        QVERIFY(!d->findChild<QGroupBox*>("Produse")->isVisible());
    });
    const qint64 cash = currentId();
    QVERIFY(cash != due);
    QCOMPARE(rest(), QString("0.00"));
    checkButtons({true, true, true, true, "&Listeaza Dispozitie"});
    QCOMPARE(PeekCounter("DISPOZITIE"), QString("2"));

    // 3. Produce: the panel, number 1 from AVIZ, value = quantity x price.
    addPaymentWith([](QDialog* d) {
        chooseIndex(d, "Document", 2);
        QVERIFY(d->findChild<QGroupBox*>("Produse")->isVisible());
        QCOMPARE(textOf(d, "NrP"), QString("1"));
        type(d, "Produs", "grau");
        type(d, "UM", "kg");
        type(d, "PretU", "0.85");
        type(d, "Cant", "100");
        // Value = quantity × price: 100 × 0.85 = 85.
        QCOMPARE(textOf(d, "Plata"), QString("85.00"));
    });
    const qint64 produce = currentId();
    // Remainder 1880 − 1880 − 85 = −85; paid beyond the amount due shows as negative.
    QCOMPARE(rest(), QString("-85.00"));
    checkButtons({true, true, true, true, "&Listeaza Aviz"});
    QCOMPARE(m_window->currentPayment()->tipplataText(), QString("produse"));

    // 4. A bank transfer has no number to propose and no document to print.
    addPaymentWith([](QDialog* d) {
        chooseIndex(d, "Document", 1);
        QCOMPARE(textOf(d, "NrP"), QString(""));
        // With no number, MemoBut must refuse and keep the editor open.
        QTest::mouseClick(buttonOf(d, "MemoBut"), Qt::LeftButton);
        QVERIFY(d->isVisible());
        QCOMPARE(ProblemBalloon::lastMessage(), QString("Lipseste Numarul documentului!"));
        // Typed as "op77"; the log below shows it stored as "OP77".
        type(d, "NrP", "op77");
        type(d, "Plata", "15");
    });
    const qint64 transfer = currentId();
    // Remainder −85 − 15 = −100.
    QCOMPARE(rest(), QString("-100.00"));
    // A transfer line has nothing to print as an act, so ListeazaAct is off and the caption
    // returns to the generic one.
    checkButtons({true, true, false, true, "&Listeaza Act"});

    // 5. Changing the cash payment by a double click: its own number, the counter left alone.
    selectLine(cash);
    onNextModal([](QDialog* d) {
        QCOMPARE(textOf(d, "Header"), QString("Modificare Plata"));
        QCOMPARE(textOf(d, "NrP"), QString("1"));
        QCOMPARE(textOf(d, "Plata"), QString("1880.00"));
        type(d, "NrP", "9");
        // Remainder after the change: 1880 − 1800 − 85 − 15 = −20.
        type(d, "Plata", "1800");
        submit(d);
    });
    doubleClickCell(grid, m_window->payments().index(m_window->payments().rowOf(cash), 0));
    QVERIFY2(stuckReason().isEmpty(), qPrintable(stuckReason()));
    QCOMPARE(currentId(), cash);
    QCOMPARE(rest(), QString("-20.00"));
    // Changing a line keeps its own number and does not take a new one from the counter.
    QCOMPARE(PeekCounter("DISPOZITIE"), QString("2"));
    QCOMPARE(m_window->currentPayment()->nrp, QString("9"));

    // 6. Delete: "&Nu" keeps the line, "&Da" removes it and the last line becomes current.
    selectLine(produce);
    // The answer is queued before the click that asks the question.
    m_folder->answer({ResultNo});
    QTest::mouseClick(buttonOf(m_window.get(), "Sterge"), Qt::LeftButton);
    QCOMPARE(m_window->payments().rowCount(), 4);
    // The question text begins with "\r".
    QCOMPARE(m_folder->user->lastMessage().text, QString("\rDoriti sa stergeti linia selectata?"));
    m_folder->answer({ResultYes});
    QTest::mouseClick(buttonOf(m_window.get(), "Sterge"), Qt::LeftButton);
    QCOMPARE(m_window->payments().rowCount(), 3);
    // Remainder 1880 − 1800 − 15 = 65 once the produce line is gone.
    QCOMPARE(currentId(), transfer);
    QCOMPARE(rest(), QString("65.00"));

    // Deleting every line leaves an empty list with remainder 0.00.
    for (int i = 0; i < 3; ++i) {
        m_folder->answer({ResultYes});
        QTest::mouseClick(buttonOf(m_window.get(), "Sterge"), Qt::LeftButton);
    }
    QCOMPARE(m_window->payments().rowCount(), 0);
    QCOMPARE(rest(), QString("0.00"));
    checkButtons({false, false, false, false, "&Listeaza Act"});

    // Amounts are logged without decimals. The amount-due line is deleted under its contract's
    // number and date, with an empty "nr.".
    QCOMPARE(m_folder->logTexts(),
             (QStringList{"Adaugare DE PLATA 1880lei, la Contract 12",
                          "Adaugare PLATA: DISPOZITIE DE PLATA nr.1=1880 lei",
                          "Adaugare PLATA: PLATA IN PRODUSE nr.1=85 lei",
                          "Adaugare PLATA: ORDIN DE PLATA nr.OP77=15 lei",
                          "Modificare PLATA: DISPOZITIE DE PLATA nr.9=1800 lei",
                          "Stergere DE PLATA/PLATA PLATA IN PRODUSE nr.1",
                          "Stergere DE PLATA/PLATA ORDIN DE PLATA nr.OP77",
                          "Stergere DE PLATA/PLATA DISPOZITIE DE PLATA nr.9",
                          "Stergere DE PLATA/PLATA CONTRACT 12/01.10.2014 nr."}));
}

void TstPaymentsWindow::amountDueEditorProposalsAndChecks() {
    m_folder->putContract(2, "IONESCU ANA", [](Contract& c) {
        c.supraft = 2.5;
        c.valoare = 1000;
        c.tipplata = "KG/HA";
    });
    QVERIFY(m_window->openContract("IONESCU ANA", 2));
    m_window->show();
    onNextModal([](QDialog* d) {
        // KG/HA without a wheat price: an empty price, gross 0, refused until a price is typed.
        QVERIFY(d->findChild<QLineEdit*>("PretU")->isVisible());
        QCOMPARE(textOf(d, "PretU"), QString(""));
        QCOMPARE(textOf(d, "Valoare"), QString("0.00"));
        QTest::mouseClick(buttonOf(d, "MemoBut"), Qt::LeftButton);
        QVERIFY(d->isVisible());
        QCOMPARE(ProblemBalloon::lastMessage(), QString("Nu ati scris Valoarea totala!"));
        // A price proposes the gross; a typed gross stays as typed.
        type(d, "PretU", "1.2");
        // 2.5 ha × 1000 kg × 1.2 = 3000.
        QCOMPARE(textOf(d, "Valoare"), QString("3000.00"));
        type(d, "Valoare", "2999");
        // 2999 × 60 % = 1799.4; 10 % of that is 179.94, withheld as 180, so the net is 2819.
        QCOMPARE(textOf(d, "Net"), QString("2819.00"));
        // PRET FIX: the contract's value itself, the price hidden.
        chooseIndex(d, "Unitate", 5);
        QVERIFY(!d->findChild<QLineEdit*>("PretU")->isVisible());
        QCOMPARE(textOf(d, "Valoare"), QString("1000.00"));
        chooseIndex(d, "Unitate", 3);  // EURO: the remembered rate, none yet
        QCOMPARE(textOf(d, "PretU"), QString(""));
        type(d, "PretU", "4.97");
        // 2.5 × 1000 × 4.97 = 12425.
        QCOMPARE(textOf(d, "Valoare"), QString("12425.00"));
        type(d, "Reprezentand", "arenda 2024");
        submit(d);
    });
    trigger("AdaugaDePlata");
    QVERIFY2(stuckReason().isEmpty(), qPrintable(stuckReason()));
    const Payment* p = m_window->currentPayment();
    QVERIFY(p);
    QCOMPARE(p->produs, QString("EURO"));
    // "arenda 2024" is stored upper case, as ARENDA 2024.
    QCOMPARE(p->docjus, QString("ARENDA 2024"));
    QCOMPARE(p->deplata.value_or(-1), 11679.0);  // 12425 less a tax of 746 (10 % of 7455, rounded)
    // The EURO rate typed is kept in the CONST settings and proposed by the next editor.
    QCOMPARE(ReadSetting("CONST", "PretDPEURO"), QString("4.97"));

    // The next one starts at the contract's unit again; EURO now proposes 4.97.
    onNextModal([](QDialog* d) {
        QCOMPARE(d->findChild<QComboBox*>("Unitate")->currentText(), QString("KG/HA"));
        chooseIndex(d, "Unitate", 3);
        QCOMPARE(textOf(d, "PretU"), QString("4.97"));
        // Cancel adds nothing; the single row is still the one stored above.
        buttonOf(d, "RenuntBut")->click();
    });
    trigger("AdaugaDePlata");
    QCOMPARE(m_window->payments().rowCount(), 1);
}

// The year chosen brings its constants and its wheat price; a lessor with a fiscal code has
// nothing withheld, and the tax lines say why.
void TstPaymentsWindow::amountDueEditorYearsAndLegalEntities() {
    const int current = QDate::currentDate().year();
    const QString last = QString::number(current - 1);
    // This year's wheat price goes in CONST, last year's price and tax in CONST followed by last
    // year's number.
    WriteSetting("CONST", "PRETGRAU", "1.2");
    WriteSetting("CONST" + last, "PRETGRAU", "0.9");
    WriteSetting("CONST" + last, "IMPOZIT", "16");
    m_folder->putContract(2, "IONESCU ANA", [](Contract& c) {
        c.datacon = QDate(2014, 10, 1);  // last year is within the contract's term
        c.supraft = 2.5;
        c.valoare = 1000;
        c.tipplata = "KG/HA";
    });
    QVERIFY(m_window->openContract("IONESCU ANA", 2));
    m_window->show();
    onNextModal([&](QDialog* d) {
        QCOMPARE(textOf(d, "PretU"), QString("1.20"));
        QCOMPARE(textOf(d, "Valoare"), QString("3000.00"));
        // 3000 × 60 % = 1800, and 10 % of that is 180.
        QCOMPARE(textOf(d, "Impozit"), QString("180.00"));
        auto* years = d->findChild<QComboBox*>("An");
        chooseIndex(d, "An", years->findText(last));
        QCOMPARE(textOf(d, "PretU"), QString("0.90"));
        // 2.5 × 1000 × 0.9 = 2250, with a base of 1350.
        QCOMPARE(textOf(d, "Valoare"), QString("2250.00"));
        QCOMPARE(textOf(d, "Impozit"), QString("216.00"));  // 16 % of 1350
        const QList<QLabel*> labels = d->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == "Impozit = 16 %"; }));
        submit(d);
    });
    trigger("AdaugaDePlata");
    QVERIFY2(stuckReason().isEmpty(), qPrintable(stuckReason()));
    QVERIFY(m_window->currentPayment());
    QCOMPARE(m_window->currentPayment()->anaferent, qint64(current - 1));
    // 2250 − 216 = 2034; nothing else is withheld at this amount.
    QCOMPARE(m_window->currentPayment()->deplata.value_or(-1), 2034.0);

    m_folder->putContract(3, "PAROHIA SF NICOLAE", [](Contract& c) {
        // A fiscal code in cnp1 makes the lessor a legal entity, so neither tax nor CASS is
        // withheld.
        c.cnp1 = "RO 18547290";
        c.supraft = 2;
        c.valoare = 1000.5;
        c.tipplata = "LEI";
    });
    QVERIFY(m_window->openContract("PAROHIA SF NICOLAE", 3));
    onNextModal([](QDialog* d) {
        type(d, "Valoare", "2001.25");
        QCOMPARE(textOf(d, "Impozit"), QString("0.00"));
        QCOMPARE(textOf(d, "CASS"), QString("0.00"));
        QCOMPARE(textOf(d, "Net"), QString("2001.25"));
        QStringList labels;
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->text().contains("persoana juridica"))
                labels << l->text();
        // Sorted because the order of findChildren is not part of what is checked.
        labels.sort();
        QCOMPARE(labels, QStringList({"C.A.S.S.: nu se retine (persoana juridica)",
                                      "Impozit: nu se retine (persoana juridica)"}));
        submit(d);
    });
    trigger("AdaugaDePlata");
    QVERIFY2(stuckReason().isEmpty(), qPrintable(stuckReason()));
    QCOMPARE(m_window->currentPayment()->deplata.value_or(-1), 2001.25);
}

// "," and the keypad's decimal key (which types "," under the Romanian layout) are the decimal
// separator; a second amount for the same year is asked about, "Nu" the default.
void TstPaymentsWindow::amountsTypedWithTheDecimalComma() {
    openWindow();
    const QString year = QString::number(QDate::currentDate().year());
    onNextModal([](QDialog* d) {
        // The comma is shown and stored as a decimal point.
        type(d, "Valoare", "9000,50");
        QCOMPARE(textOf(d, "Valoare"), QString("9000.50"));
        submit(d);
    });
    trigger("AdaugaDePlata");
    QVERIFY2(stuckReason().isEmpty(), qPrintable(stuckReason()));
    QCOMPARE(m_window->payments().rowCount(), 1);
    QCOMPARE(m_window->currentPayment()->brut(), 9000.5);

    bool stayedOpen = false;
    onNextModal([this, &stayedOpen](QDialog* d) {
        QLineEdit* gross = lineOf(d, "Valoare");
        gross->setFocus();
        gross->selectAll();
        QTest::keyClick(gross, Qt::Key_Backspace);
        // Digits typed with the keypad flag, as the keypad sends them.
        QTest::keyClicks(gross, "12", Qt::KeypadModifier);
        // Qt::Key_Comma with the keypad flag stands for the keypad's decimal key under a layout
        // that types ",".
        QTest::sendKeyEvent(QTest::Click, gross, Qt::Key_Comma, QStringLiteral(","),
                            Qt::KeypadModifier);
        QTest::keyClicks(gross, "50", Qt::KeypadModifier);
        QCOMPARE(gross->text(), QString("12.50"));
        // The year already has its amount: "Nu" keeps the editor open with nothing stored.
        m_folder->answer({ResultNo});
        // "Nu" must leave the editor open and store nothing. The second submit, answered "Da",
        // goes through.
        QTest::mouseClick(buttonOf(d, "MemoBut"), Qt::LeftButton);
        stayedOpen = d->isVisible();
        m_folder->answer({ResultYes});
        submit(d);
    });
    trigger("AdaugaDePlata");
    QVERIFY2(stuckReason().isEmpty(), qPrintable(stuckReason()));
    QVERIFY(stayedOpen);
    // Read from the second-last message, since the "Da" submission comes after the question that
    // was answered "Nu".
    const auto& question = m_folder->user->messages.at(m_folder->user->messages.size() - 2);
    QCOMPARE(question.text, "Contractul are deja o suma De plata pentru anul " + year +
                                ".\rAdaugati totusi suma De plata?");
    QCOMPARE(question.buttons, ButtonDa | ButtonNu | DefaultNu);
    QCOMPARE(m_window->payments().rowCount(), 2);
    QCOMPARE(m_window->currentPayment()->brut(), 12.5);
    QCOMPARE(m_window->currentPayment()->anaferent, QDate::currentDate().year());

    // Thousands marks typed key by key are stored as the same text pasted would be.
    onNextModal([this](QDialog* d) {
        // The dot, typed key by key, is taken as a thousands mark: "1.234,50" becomes 1234.50.
        type(d, "Valoare", "1.234,50");
        QCOMPARE(textOf(d, "Valoare"), QString("1234.50"));
        m_folder->answer({ResultYes});
        submit(d);
    });
    trigger("AdaugaDePlata");
    QVERIFY2(stuckReason().isEmpty(), qPrintable(stuckReason()));
    QCOMPARE(m_window->payments().rowCount(), 3);
    QCOMPARE(m_window->currentPayment()->brut(), 1234.5);
}

void TstPaymentsWindow::paymentEditorChecksAndCancel() {
    openWindow();
    // Cancelling writes nothing and leaves the counters and products alone.
    onNextModal([](QDialog* d) {
        chooseIndex(d, "Document", 2);
        type(d, "Produs", "porumb");
        type(d, "PretU", "2");
        type(d, "Cant", "3");
        buttonOf(d, "RenuntBut")->click();
    });
    trigger("AdaugaPlata");
    QCOMPARE(m_window->payments().rowCount(), 0);
    // The AVIZ counter still proposes 1, and no PORUMB settings group was written.
    QCOMPARE(PeekCounter("AVIZ"), QString("1"));
    QCOMPARE(ReadSetting("PORUMB", "EXISTA"), QString());

    // The checks in their order: price, quantity, amount (0.00 remainder proposed).
    addPaymentWith([](QDialog* d) {
        // No amount due exists, so the proposed remainder is 0.00.
        QCOMPARE(textOf(d, "Plata"), QString("0.00"));
        chooseIndex(d, "Document", 2);
        type(d, "Produs", "porumb");
        // Each MemoBut press reports only the first missing field: price, then quantity, then
        // amount. A typed 0 counts as missing.
        QTest::mouseClick(buttonOf(d, "MemoBut"), Qt::LeftButton);
        QCOMPARE(ProblemBalloon::lastMessage(), QString("Lipseste Pretul unitar!"));
        QCOMPARE(ProblemBalloon::lastControl()->objectName(), QString("PretU"));
        type(d, "PretU", "2");
        QTest::mouseClick(buttonOf(d, "MemoBut"), Qt::LeftButton);
        QCOMPARE(ProblemBalloon::lastMessage(), QString("Lipseste Cantitatea!"));
        type(d, "Cant", "3");
        type(d, "UM", "t");
        type(d, "Plata", "0");
        QTest::mouseClick(buttonOf(d, "MemoBut"), Qt::LeftButton);
        QCOMPARE(ProblemBalloon::lastMessage(), QString("Lipseste Suma platita!"));
        type(d, "Plata", "6");
    });
    QCOMPARE(m_window->payments().rowCount(), 1);
    // The unit is stored upper case under the product's upper-case name.
    QCOMPARE(ReadSetting("PORUMB", "UM"), QString("T"));

    // A product paid before fills its unit and price; the lists come from Plati2.
    addPaymentWith([](QDialog* d) {
        chooseIndex(d, "Document", 2);
        // The first produce payment took AVIZ number 1, so the counter now proposes 2.
        QCOMPARE(textOf(d, "NrP"), QString("2"));
        auto* products = d->findChild<QComboBox*>("Produs");
        QVERIFY(products->findText("PORUMB") >= 0);
        // The unit list holds units paid in produce, not LEI.
        QCOMPARE(d->findChild<QComboBox*>("UM")->findText("LEI"), -1);
        type(d, "Produs", "PORUMB");
        QCOMPARE(textOf(d, "UM"), QString("T"));
        QCOMPARE(textOf(d, "PretU"), QString("2.00"));
        type(d, "Cant", "10");
        QCOMPARE(textOf(d, "Plata"), QString("20.00"));
    });
    QCOMPARE(m_window->payments().rowCount(), 2);
    // No amount due, so the remainder is 0 − 6 − 20 = −26.
    QCOMPARE(rest(), QString("-26.00"));
}

void TstPaymentsWindow::editorsReachEveryFieldWithTabAndEnter() {
    m_folder->putContract(2, "IONESCU ANA", [](Contract& c) {
        c.supraft = 2.5;
        c.valoare = 1000;
        c.tipplata = "KG/HA";  // the unit price shown
    });
    QVERIFY(m_window->openContract("IONESCU ANA", 2));
    m_window->show();
    onNextModal([](QDialog* d) {
        QVERIFY(d->findChild<QLineEdit*>("PretU")->isVisible());
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return})
            QCOMPARE(fieldsMissedBy(d, key), QStringList());
        buttonOf(d, "RenuntBut")->click();
    });
    trigger("AdaugaDePlata");

    // The payment editor with its produce panel: "Numarul" too.
    onNextModal([](QDialog* d) {
        chooseIndex(d, "Document", 2);
        QVERIFY(d->findChild<QGroupBox*>("Produse")->isVisible());
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return})
            QCOMPARE(fieldsMissedBy(d, key), QStringList());
        // Tab from the document list goes to its number.
        d->findChild<QWidget*>("Document")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("NrP"));
        buttonOf(d, "RenuntBut")->click();
    });
    trigger("AdaugaPlata");
}

void TstPaymentsWindow::documentsOfTheCurrentLine() {
    openWindow();
    addPaymentWith([](QDialog* d) { type(d, "Plata", "1880"); });
    // Enter on "Modifica" acts as the button.
    QString header;
    onNextModal([&header](QDialog* d) {
        header = textOf(d, "Header");
        buttonOf(d, "RenuntBut")->click();
    });
    // The button gets focus first so that Return acts on it.
    buttonOf(m_window.get(), "Modifica")->setFocus();
    QTest::keyClick(buttonOf(m_window.get(), "Modifica"), Qt::Key_Return);
    QCOMPARE(header, QString("Modificare Plata"));
    QCOMPARE(m_window->payments().rowCount(), 1);
    QTest::mouseClick(buttonOf(m_window.get(), "ListeazaAct"), Qt::LeftButton);
    QCOMPARE(m_folder->user->openedDocuments.size(), 1);
    // The cash payment's document is an .rtf file named DP0.
    QVERIFY(m_folder->user->openedDocuments[0].endsWith("/DP0.rtf"));
    QTest::mouseClick(buttonOf(m_window.get(), "ListeazaSituatie"), Qt::LeftButton);
    QCOMPARE(m_folder->user->openedDocuments.size(), 2);
    QVERIFY(m_folder->user->openedDocuments[1].endsWith(".xls"));
    QVERIFY(m_folder->logTexts().contains("Vizualizare/Listare DISPOZITIE DE PLATA POPESCU ION"));
    for (const ShownMessage& m : m_folder->user->messages)
        QVERIFY2(m.kind != KindError, qPrintable(m.text));
}

void TstPaymentsWindow::damagedLineShowsNoRemainder() {
    // The row has DOCJUS and PLATA but no amount due, which the window reports as unfilled.
    QVERIFY(m_folder->db().exec(
        "INSERT INTO Plati2 (IDCON, IDPLATA, DOCJUS, PLATA) VALUES (1, 4, 'X', 0)"));
    openWindow();
    QCOMPARE(m_window->payments().rowCount(), 1);
    // With a line lacking its amount due, the remainder is shown as "?" instead of a number.
    QCOMPARE(rest(), QString("?"));
    QVERIFY(m_folder->user->lastMessage().text.contains("nu are completata suma De plata"));
    // A new payment is not offered a remainder nobody knows; the line can still be deleted.
    onNextModal([](QDialog* d) {
        QCOMPARE(textOf(d, "Plata"), QString("0.00"));
        buttonOf(d, "RenuntBut")->click();
    });
    trigger("AdaugaPlata");
    m_folder->answer({ResultYes});
    QTest::mouseClick(buttonOf(m_window.get(), "Sterge"), Qt::LeftButton);
    QCOMPARE(m_window->payments().rowCount(), 0);
    QCOMPARE(rest(), QString("0.00"));
}

void TstPaymentsWindow::readOnlySession() {
    // The line is stored through AddAmountDue before the window opens, so the read-only window has
    // a line to list.
    QVERIFY(AddAmountDue(m_folder->db(), [] {
                Payment p;
                p.idcon = 1;
                p.tipplata = 0;
                p.docjus = "ARENDA";
                p.deplata = 100.0;
                p.plata = 0.0;
                return p;
            }(), "100").done());
    appState().readOnlySession = true;
    openWindow();
    QVERIFY(!buttonOf(m_window.get(), "Adauga")->isEnabled());
    QVERIFY(!buttonOf(m_window.get(), "Sterge")->isEnabled());
    QVERIFY(buttonOf(m_window.get(), "ListeazaSituatie")->isEnabled());
    // Reset so that the tests that follow, which share appState, run writable again.
    appState().readOnlySession = false;
}

void TstPaymentsWindow::registerButtonOpensTheWindow() {
    RegisterWindow reg;
    // The register's Plati button only calls this handler, and the handler opens the payments
    // window for that contract.
    reg.setPaymentsHandler([&reg](qint64 idcon, const QString& header) {
        paymentsWindow(&reg).ShowContractPayments(header, idcon);
    });
    QVERIFY(reg.ShowRegister());
    QString header;
    int rows = -1;
    onNextModal([&header, &rows](QDialog* d) {
        // Here the payments window itself is the modal.
        auto* w = qobject_cast<PaymentsWindow*>(d);
        QVERIFY(w);
        header = w->findChild<QLabel*>("Header")->text();
        rows = w->payments().rowCount();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::mouseClick(buttonOf(&reg, "PlatiBut"), Qt::LeftButton);
    QCOMPARE(header, QString("POPESCU ION: Contract 12/01.10.2014"));
    QCOMPARE(rows, 0);
    QVERIFY(!QApplication::activeModalWidget());
}

// In the window as the program opens it, Enter (either key) on a focused button presses it.
void TstPaymentsWindow::enterPressesTheFocusedButton() {
    openWindow();
    addPaymentWith([](QDialog* d) { type(d, "Plata", "1880"); });
    // Hidden so that ShowContractPayments opens it again, as the program opens it.
    m_window->hide();
    // Cleared so that `asked` and `documents` count only what this run of the window produces.
    m_folder->user->messages.clear();
    m_folder->user->openedDocuments.clear();
    // Queued for the delete question, so the line stays.
    m_folder->answer({ResultNo});
    QString asked;
    int documents = -1, rows = -1;
    onNextModal([&](QDialog* d) {
        QPushButton* remove = buttonOf(d, "Sterge");
        remove->setFocus();
        QTest::keyClick(remove, Qt::Key_Return);
        asked =
            m_folder->user->messages.isEmpty() ? QString() : m_folder->user->lastMessage().title;
        QPushButton* situation = buttonOf(d, "ListeazaSituatie");
        situation->setFocus();
        // Keypad Enter, the second of the two Enter keys.
        QTest::keyClick(situation, Qt::Key_Enter, Qt::KeypadModifier);
        documents = int(m_folder->user->openedDocuments.size());
        rows = qobject_cast<PaymentsWindow*>(d)->payments().rowCount();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    m_window->ShowContractPayments("POPESCU ION: Contract 12/01.10.2014", 1);
    QCOMPARE(asked, QString("Stergere plata"));
    QCOMPARE(documents, 1);
    QVERIFY(m_folder->user->openedDocuments[0].endsWith(".xls"));
    QCOMPARE(rows, 1);  // answered "Nu": nothing deleted
}

QTEST_MAIN(TstPaymentsWindow)
#include "tst_payments_window.moc"
