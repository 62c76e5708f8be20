// The sale price prompt pressed as a user presses it, offscreen, and the sale request it
// leads to.

#include "contracts/core/records.h"
#include "contracts/windows/numeric_field.h"
#include "contracts/windows/sale_price_dialog.h"
#include "platform/widgets/problemballoon.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"
#include "support/scripted_interaction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tolvan;

class TstSalePriceDialog : public QObject {
    Q_OBJECT

    // Runs `steps` once the modal prompt is up.
    static void whenShown(std::function<void(SalePriceDialog*)> steps) {
        // A zero-delay single shot is queued on the event loop, so `steps` runs only once the
        // modal loop inside AskPrice is spinning. whenShown must therefore be called before the
        // AskPrice call it is meant for.
        QTimer::singleShot(0, [steps] {
            // The prompt is looked up as the active modal widget. If some other window, or none,
            // is modal, the cast gives null and QVERIFY returns from the lambda without running
            // `steps`.
            auto* prompt = qobject_cast<SalePriceDialog*>(QApplication::activeModalWidget());
            QVERIFY(prompt);
            // `steps` has to close the prompt by reject, a button click or Esc, or the modal loop
            // never returns.
            steps(prompt);
        });
    }

private slots:
    // Checks the title, the single label and the button texts before the prompt is shown, then the
    // focus while it is shown.
    void captionLabelAndFocus() {
        SalePriceDialog prompt;
        QCOMPARE(prompt.windowTitle(), QStringLiteral("Cerere si Oferta de vanzare"));
        const auto labels = prompt.findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(), QStringLiteral("Pretul de vanzare (lei)"));
        QCOMPARE(prompt.continueButton()->text(), QStringLiteral("&Continuare"));
        QCOMPARE(prompt.cancelButton()->text(), QStringLiteral("&Renunt"));
        // Both mask values of the price field are pinned, so any change to the field's shape fails
        // here.
        QCOMPARE(prompt.priceField()->MaskInt(), 8);
        QCOMPARE(prompt.priceField()->MaskZec(), 2);
        // `focused` is captured by reference and read only after AskPrice returns, because the
        // lambda runs inside that call.
        bool focused = false;
        whenShown([&](SalePriceDialog* p) {
            focused = p->focusWidget() == p->priceField();
            // Rejecting ends the modal loop, so AskPrice answers false.
            p->reject();
        });
        QVERIFY(!prompt.AskPrice());
        QVERIFY(focused);
    }

    // Each row is a typed text the prompt must refuse: nothing at all, zero, and a fraction just
    // under one.
    void priceBelowOneIsRefusedWithTheBalloon_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << QString();
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("fraction") << QStringLiteral("0.99");
    }
    void priceBelowOneIsRefusedWithTheBalloon() {
        QFETCH(QString, typed);
        SalePriceDialog prompt;
        bool stayedOpen = false;
        QString balloon;
        whenShown([&](SalePriceDialog* p) {
            QTest::keyClicks(p->priceField(), typed);
            p->continueButton()->click();
            // Read right after the click, still inside the modal loop, so a prompt that had
            // accepted would already be hidden here.
            stayedOpen = p->isVisible();
            balloon = ProblemBalloon::lastMessage();
            // Needed to leave the modal loop, since the refused price kept the prompt open.
            p->reject();
        });
        QVERIFY(!prompt.AskPrice());
        QVERIFY(stayedOpen);
        QCOMPARE(balloon, QStringLiteral("Lipseste Pretul!"));
        // The balloon must point at the price field itself, not just carry the right text.
        QVERIFY(ProblemBalloon::lastControl() == prompt.priceField());
    }

    // The first Return in the field only moves focus to Continuare; a second Return on that button
    // accepts.
    void enterWalksToContinuareWhichAccepts() {
        SalePriceDialog prompt;
        bool stillOpenAfterFirstEnter = false;
        whenShown([&](SalePriceDialog* p) {
            QTest::keyClicks(p->priceField(), QStringLiteral("25000.5"));
            QTest::keyClick(p->priceField(), Qt::Key_Return);
            // Checked between the two key presses: the first Return must neither close the prompt
            // nor leave the focus in the field.
            stillOpenAfterFirstEnter = p->isVisible() && p->focusWidget() == p->continueButton();
            QTest::keyClick(p->continueButton(), Qt::Key_Return);
        });
        QVERIFY(prompt.AskPrice());
        QVERIFY(stillOpenAfterFirstEnter);
        // The accepted text is compared exactly, so it must come back as typed with its single
        // decimal digit.
        QCOMPARE(prompt.priceText(), QStringLiteral("25000.5"));

        // A second use starts unaccepted: Esc answers false.
        whenShown([](SalePriceDialog* p) { QTest::keyClick(p, Qt::Key_Escape); });
        QVERIFY(!prompt.AskPrice());
        // A valid price followed by Renunt still answers false, so cancelling discards the entry.
        whenShown([](SalePriceDialog* p) {
            QTest::keyClicks(p->priceField(), QStringLiteral("10"));
            p->cancelButton()->click();
        });
        QVERIFY(!prompt.AskPrice());
    }

    // The sale request must be written and opened only when the prompt is accepted with a price; a
    // cancelled prompt leaves no file.
    void saleRequestMadeOnlyAfterAPrice() {
        QTemporaryDir dir;
        AppState& app = appState();
        // The app state is pointed at the temporary folder, so the deployed templates and the
        // written request both land inside it.
        app.programFolder = dir.path();
        app.dataFolder = dir.path() + "/Data";
        app.localDataFolder = app.dataFolder;
        QVERIFY(QDir().mkpath(app.dataFolder));
        // Deploys the embedded files into the data folder; the next check relies on the sale
        // request template COf.rtf being among them.
        DeployEmbeddedFiles();
        QVERIFY(QFile::exists(app.dataFolder + "/COf.rtf"));
        // The `openedDocuments` and `messages` of `user` are read back below to see what the
        // helper asked to open or report.
        test::ScriptedInteraction user;
        Contract c;
        c.nume1 = "POPA ION";
        c.jud1 = "IASI";
        Parcel p;
        p.parcnr = 5;
        p.localit = "PODU ILOAIEI";

        whenShown([](SalePriceDialog* prompt) { prompt->cancelButton()->click(); });
        askPriceAndOpenSaleRequest(nullptr, c, p);
        QVERIFY(user.openedDocuments.isEmpty());
        // The output is expected in the program folder as COF0.rtf; after a cancel it must not
        // exist.
        QVERIFY(!QFile::exists(dir.path() + "/COF0.rtf"));

        whenShown([](SalePriceDialog* prompt) {
            QTest::keyClicks(prompt->priceField(), QStringLiteral("1200"));
            prompt->continueButton()->click();
        });
        askPriceAndOpenSaleRequest(nullptr, c, p);
        QCOMPARE(user.openedDocuments, QStringList{dir.path() + "/COF0.rtf"});
        QFile f(dir.path() + "/COF0.rtf");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray rtf = f.readAll();
        // The RTF is lowercased before the search, so the amount in words matches whatever case
        // the template gives it.
        QVERIFY(rtf.contains("1200"));
        QVERIFY(rtf.toLower().contains("unamiidouasute lei si zero bani"));
        // An empty message list means the fill reported nothing through the interaction.
        QVERIFY(user.messages.isEmpty());
    }
};

QTEST_MAIN(TstSalePriceDialog)
#include "tst_sale_price_dialog.moc"
