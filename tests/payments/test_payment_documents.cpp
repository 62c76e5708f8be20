// The payments window's documents: the payment order filled from "DispPlata.rtf" and read
// back through LibreOffice's PDF, the delivery note with every placeholder of every sheet
// replaced, and the payment situation whose TOTAL and REST DE PLATA LibreOffice recalculates;
// their log rows, the template written back when missing, and the refusals that leave
// nothing behind.

#include "payments/core/payment_documents.h"
#include "payments/core/payment_form.h"
#include "payments/core/payment_operations.h"
#include "platform/xls/xls_tools.h"
#include "reports/fill_tools.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"
#include "startup/core/helpers.h"
#include "support/scripted_interaction.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tolvan;
using namespace tolvan::test;

namespace tolvan::test {
// From the register's fixture (its header's printers clash with the workbook tools').
void createRegisterTables(const QString& folder);
}  // namespace tolvan::test

namespace {

// Each test gets its own temporary program folder, with Data, Temp and Windows inside it. That
// folder holds the register tables, an open database and one contract with IDCON 5 and number
// 12/A, and everything the code writes there disappears with the QTemporaryDir.
class PaymentDocuments : public ::testing::Test {
protected:
    // AppState's folders are pointed into the temporary directory before the tables are created,
    // the database is opened or the embedded files are deployed. A fatal assertion here stops the
    // test body from running.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(dataFolder());
        AppState& app = appState();
        app.programFolder = m_dir.path();
        app.dataFolder = app.localDataFolder = dataFolder();
        app.tempFolder = m_dir.path() + "/Temp";
        app.windowsFolder = m_dir.path() + "/Windows";
        app.operatorName = "STATIA-7 - casier";
        createRegisterTables(dataFolder());
        // The scripted interaction records what the code under test shows the user; tests read its
        // openedDocuments, messages and lastMessage.
        user = std::make_unique<ScriptedInteraction>();
        auto opened = dbase::Database::open(dataFolder());
        ASSERT_TRUE(opened) << opened.error().text().toStdString();
        db = std::move(*opened);
        // These fields reappear in the expected texts. nume2 becomes the lessee "AGRO SRL", and
        // nrcon, nrcper and datacon give "nr.12/A/01.10.2014" in the purpose line. supraft 2.5 is
        // the area the situation report shows.
        c.idcon = 5;
        c.nrcon = 12;
        c.nrcper = "A";
        c.datacon = QDate(2014, 10, 1);
        c.expira = QDate(2034, 10, 1);
        c.nume1 = "POPESCU ION";
        c.cnp1 = "1800101221144";
        c.ciseria = "AR";
        c.cinr = "123456";
        c.adresa1 = "STR. MARE 1";
        c.loc1 = "PECICA";
        c.jud1 = "ARAD";
        c.nume2 = "AGRO SRL";
        c.cnp2 = "RO123";
        c.tipcon = "ARENDA";
        c.tipplata = "LEI";
        c.supraft = 2.5;
        c.valoare = 800;
        // One "?" is written per name in contractColumns(), so contractValues(c) is bound by
        // position. The two lists must keep the same length and order.
        QStringList marks;
        for (int i = 0; i < contractColumns().size(); ++i)
            marks << "?";
        ASSERT_TRUE(db->exec(QString("INSERT INTO Contract (%1) VALUES (%2)")
                                 .arg(contractColumns().join(", "), marks.join(", ")),
                             contractValues(c)));
        // The payment-order tests assert that DispPlata.rtf can be removed from, or overwritten
        // in, the data folder, so the deployment must have written it there.
        DeployEmbeddedFiles();
    }
    // This closes the database and drops the scripted interaction early. m_dir is declared first,
    // so it is destroyed after both in any case.
    void TearDown() override {
        db.reset();
        user.reset();
    }
    QString dataFolder() const { return m_dir.path() + "/Data"; }
    // This writes a Plati2 row straight through SQL, without ValidatePayment or AddPayment. Only
    // the amount due DEPLATA is set; TIPPLATA and PLATA are 0.
    void putPayment(qint64 idcon, qint64 idplata, double deplata) {
        ASSERT_TRUE(db->exec("INSERT INTO Plati2 (IDCON, IDPLATA, TIPPLATA, DEPLATA, PLATA) "
                             "VALUES (?, ?, 0, ?, 0)",
                             {idcon, idplata, deplata}));
    }
    // Returns ACTIONE of every Log row in IDLOG order. A failed query is a non-fatal failure and
    // yields an empty list.
    QStringList logTexts() {
        QStringList texts;
        auto r = db->query("SELECT ACTIUNE FROM Log ORDER BY IDLOG");
        EXPECT_TRUE(r);
        for (int i = 0; r && i < r->rowCount(); ++i)
            texts << r->value(i, 0).toString();
        return texts;
    }
    // Builds a form dated 09.03.2024 for the year 2023, validates it against the fixture's
    // contract c and stores it, returning the new row's id. For produce, the amount is replaced by
    // produceValue(quantity, price), so quantity 100 at price 0.85 gives the 85.00 the delivery
    // note expects.
    qint64 add(const QString& document, const QString& amount, const QString& number,
               const QString& product = {}, const QString& quantity = {}, const QString& price = {}) {
        PaymentForm f = NewPaymentForm(QDate(2024, 3, 9), amount);
        f.year = 2023;
        f.document = document;
        f.number = number;
        f.product = product;
        f.unit = "KG";
        f.quantity = quantity;
        f.price = price;
        if (f.isProduce())
            f.amount = produceValue(quantity, price);
        const auto v = ValidatePayment(f, c);
        EXPECT_TRUE(v.check.accepted()) << v.check.message.toStdString();
        const auto r = AddPayment(*db, v.row, v.amountText);
        EXPECT_TRUE(r.done()) << r.error.toStdString();
        return r.id;
    }
    // Only files directly in the program folder are matched, not subfolders. The tests use it to
    // show that working copies named DP* or SP* are gone.
    QStringList programFiles(const QString& pattern) const {
        return QDir(m_dir.path()).entryList({pattern}, QDir::Files);
    }
    QTemporaryDir m_dir;
    std::unique_ptr<dbase::Database> db;
    std::unique_ptr<ScriptedInteraction> user;
    Contract c;
};

// [PLATA] comes out with two decimals from the typed "1880". [DATAP] is the form date as
// dd.MM.yyyy. [SCOP] joins the form's year with the contract's number, period letter and date.
// [SUMALITERE] is compared with AmountInWords itself, so the test pins only the text it is given.
TEST_F(PaymentDocuments, PaymentOrderPlaceholders) {
    const qint64 id = add(kPaymentOrder, "1880", "7");
    const Payment p = *ReadPayment(*db, id);
    const Placeholders expected = {
        {"[ARENDAS]", "AGRO SRL"},
        {"[NRP]", "7"},
        {"[DATAP]", "09.03.2024"},
        {"[ARENDATOR]", "POPESCU ION"},
        {"[CNP]", "1800101221144"},
        {"[PLATA]", "1880.00"},
        {"[SCOP]", "Arenda aferenta anului 2023, conform contract nr.12/A/01.10.2014"},
        {"[SERIA]", "AR"},
        {"[NUMARA]", "123456"},
        {"[SUMALITERE]", AmountInWords("1880.00")},
    };
    EXPECT_EQ(PaymentOrderPlaceholders(p, c), expected);
}

// Only two DOCJUS texts lead to a printable document. Any other line, whether or not it has an
// amount, gets the generic "Listeaza Act" caption and PaymentDocumentKind::None.
TEST_F(PaymentDocuments, CaptionAndKindOfEachLine) {
    struct Case {
        const char* docjus;
        double plata;
        PaymentDocumentKind kind;
        const char* caption;
    } cases[] = {
        {"DISPOZITIE DE PLATA", 10, PaymentDocumentKind::PaymentOrder, "Listeaza Dispozitie"},
        {"PLATA IN PRODUSE", 10, PaymentDocumentKind::DeliveryNote, "Listeaza Aviz"},
        {"ORDIN DE PLATA", 10, PaymentDocumentKind::None, "Listeaza Act"},
        {"CONTRACT 12/01.10.2014", 0, PaymentDocumentKind::None, "Listeaza Act"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.docjus);
        Payment p;
        p.docjus = k.docjus;
        p.plata = k.plata;
        EXPECT_EQ(paymentDocumentKind(p), k.kind);
        EXPECT_EQ(paymentDocumentCaption(p), k.caption);
    }
}

// The third argument true makes PaymentDocument open the file, which openedDocuments shows. The
// file name DP0.rtf is the first free one. The log gains two rows: one from adding the payment,
// one from viewing it.
TEST_F(PaymentDocuments, PaymentOrderForAThousandEightHundredEightyLei) {
    const qint64 id = add(kPaymentOrder, "1880", "7");
    // The template is written back when the user's copy is missing.
    ASSERT_TRUE(QFile::remove(dataFolder() + "/DispPlata.rtf"));
    const DocumentResult r = PaymentDocument(*db, id, true);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(QFile::exists(dataFolder() + "/DispPlata.rtf"));
    EXPECT_EQ(QFileInfo(r.path).fileName(), "DP0.rtf");
    EXPECT_EQ(user->openedDocuments, QStringList{r.path});
    EXPECT_EQ(logTexts(), (QStringList{"Adaugare PLATA: DISPOZITIE DE PLATA nr.7=1880 lei",
                                       "Vizualizare/Listare DISPOZITIE DE PLATA POPESCU ION"}));

    // Without soffice or pdftotext the rest is skipped, not failed. The checks above have already
    // run by then.
    if (!haveLibreOffice() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "soffice or pdftotext is not installed";
    const QStringList pdf = libreOfficeConvert({r.path}, "pdf", m_dir.path() + "/pdf");
    ASSERT_EQ(pdf.size(), 1);
    const ToolRun text = runTool("pdftotext", {"-layout", "-enc", "UTF-8", pdf[0], "-"});
    ASSERT_TRUE(text.ok) << text.err.toStdString();
    // simplified() folds the layout's line breaks and padding into single spaces, so phrases split
    // across PDF lines still match.
    const QString flat = text.out.simplified();
    for (const QString& expected :
         {QString("POPESCU ION"), QString("AGRO SRL"), QString("Nr. 7 din data 09.03.2024"),
          QString("1800101221144"), QString("seria AR nr. 123456"), QString("1880.00 lei"),
          AmountInWords("1880"),
          QString("Arenda aferenta anului 2023, conform contract nr.12/A/01.10.2014")})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString() << "\n" << flat.toStdString();
    // No '[' left in the rendered text means every bracketed placeholder in the template was
    // replaced.
    EXPECT_FALSE(flat.contains('[')) << flat.toStdString();
}

// Payment orders printed together for one lessor to sign: one file, one page each, opened
// once, logged once each; a line that is no payment order is refused with no file.
TEST_F(PaymentDocuments, PaymentOrdersTogetherOnePageEach) {
    // Three payment orders with distinct numbers and amounts, plus a produce payment that serves
    // as the line that is not a payment order.
    const QList<qint64> ids = {add(kPaymentOrder, "1880", "41"), add(kPaymentOrder, "405.50", "42"),
                               add(kPaymentOrder, "2500", "43")};
    const qint64 produce = add(kProducePayment, "", "9", "GRAU", "100", "1");
    const QString out = m_dir.path() + "/semnat.rtf";
    // A list mixing in the produce line is refused before anything is written, so the output path
    // stays absent.
    EXPECT_FALSE(PaymentOrdersDocument(*db, {ids[0], produce}, out, true).ok());
    EXPECT_FALSE(QFile::exists(out));
    const DocumentResult r = PaymentOrdersDocument(*db, ids, out, true);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.path, out);
    EXPECT_EQ(user->openedDocuments, QStringList{out});
    // One log row per order, while the file itself is opened only once.
    EXPECT_EQ(logTexts().filter("Vizualizare/Listare DISPOZITIE DE PLATA POPESCU ION").size(), 3);
    // Never over an existing file.
    EXPECT_FALSE(PaymentOrdersDocument(*db, ids, out, false).ok());

    // Counting pages needs pdfinfo as well, so all three tools must be present.
    if (!haveLibreOffice() || QStandardPaths::findExecutable("pdftotext").isEmpty() ||
        QStandardPaths::findExecutable("pdfinfo").isEmpty())
        GTEST_SKIP() << "soffice, pdftotext or pdfinfo is not installed";
    const QStringList pdf = libreOfficeConvert({out}, "pdf", m_dir.path() + "/pdf");
    ASSERT_EQ(pdf.size(), 1);
    const ToolRun info = runTool("pdfinfo", {pdf[0]});
    ASSERT_TRUE(info.ok) << info.err.toStdString();
    // The word boundary keeps a count such as 30 from matching 3.
    EXPECT_TRUE(info.out.contains(QRegularExpression("Pages:\\s+3\\b"))) << info.out.toStdString();
    // Page by page, each order with its own number and amount.
    const struct {
        int page;
        const char* number;
        const char* amount;
    } pages[] = {{1, "Nr. 41 din data", "Suma 1880.00 lei"}, {2, "Nr. 42 din data", "Suma 405.50 lei"},
                 {3, "Nr. 43 din data", "Suma 2500.00 lei"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        // The same value for -f and -l extracts exactly one page, tying each number and amount to
        // its own page.
        const ToolRun text = runTool("pdftotext", {"-layout", "-f", QString::number(p.page), "-l",
                                                   QString::number(p.page), pdf[0], "-"});
        ASSERT_TRUE(text.ok);
        const QString flat = text.out.simplified();
        EXPECT_TRUE(flat.contains(p.number)) << flat.toStdString();
        EXPECT_TRUE(flat.contains(p.amount)) << flat.toStdString();
    }
}

// Passing false leaves the note unopened, yet its view is still logged under the AVIZ MARFA label.
TEST_F(PaymentDocuments, DeliveryNoteOnEverySheet) {
    const qint64 id = add(kProducePayment, "0", "3", "GRAU", "100", "0.85");
    const DocumentResult r = PaymentDocument(*db, id, false);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(user->openedDocuments.isEmpty());
    EXPECT_EQ(logTexts().last(), "Vizualizare/Listare AVIZ MARFA POPESCU ION");

    const XlrdBook book = readWithXlrd(r.path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    for (const QString sheet : {"Aviz", "Factura"}) {
        SCOPED_TRACE(sheet.toStdString());
        EXPECT_EQ(book.value(sheet + "!A1"), "Furnizor: AGRO SRL");
        EXPECT_EQ(book.value(sheet + "!A2"), "C.U.I./C.N.P.: RO123");
        EXPECT_EQ(book.value(sheet + "!D3"), "Adresa: STR. MARE 1, PECICA");
        EXPECT_EQ(book.value(sheet + "!D4"), "Judetul: ARAD");
        EXPECT_EQ(book.value(sheet + "!D5"), "B.I./C.I. seria AR nr. 123456");
        EXPECT_EQ(book.value(sheet + "!B8"), "Nr. 3");
        // The date is stored as a day number, not as text, so xlrd reads back the serial that
        // dayNumber gives for 09.03.2024.
        EXPECT_EQ(book.value(sheet + "!D8"), QString::number(dayNumber(QDate(2024, 3, 9))));
        EXPECT_EQ(book.value(sheet + "!B11"),
                  "Arenda aferenta anului 2023, conform contract nr.12/A/01.10.2014 - GRAU");
        EXPECT_EQ(book.value(sheet + "!C11"), "KG");
        EXPECT_EQ(book.value(sheet + "!D11"), "100");
        // Sums of lei with their two decimals.
        EXPECT_EQ(book.value(sheet + "!E11"), "85.00");
        EXPECT_EQ(book.value(sheet + "!E12"), "85.00");
    }
    // Only the Factura sheet carries the "Total de plata" line.
    EXPECT_EQ(book.value("Factura!A21"), "Total de plata: 85.00 lei");

    if (!haveLibreOffice())
        GTEST_SKIP() << "soffice is not installed";
    // LibreOffice opens every sheet, and no placeholder is left on any of them.
    const auto csv = libreOfficeCsv({r.path}, m_dir.path() + "/csv");
    ASSERT_EQ(csv.count(r.path), 1u);
    ASSERT_EQ(csv.at(r.path).size(), 2u);
    for (const auto& [sheet, rows] : csv.at(r.path))
        for (const QStringList& row : rows)
            for (const QString& cell : row)
                EXPECT_FALSE(cell.contains('[') || cell.contains('#'))
                    << sheet.toStdString() << ": " << cell.toStdString();
}

// The contract gets four lines: a due of 1880 written directly, an order of 1000, produce worth 85
// (100 × 0.85) and a transfer of 900.5. The paid column totals 1985.5, and the remainder is 1880 −
// 1985.5 = −105.5.
TEST_F(PaymentDocuments, SituationTotalsRecalculated) {
    putPayment(5, 1, 1880);
    add(kPaymentOrder, "1000", "1");
    add(kProducePayment, "0", "2", "GRAU", "100", "0.85");
    add(kBankTransfer, "900.5", "OP9");
    const QString out = m_dir.path() + "/situatie.xls";
    // The output path is given and false leaves it unopened. The working copy SP*.xls made from
    // the template must be gone afterwards.
    const DocumentResult r = PaymentSituationReport(*db, 5, QDate(2024, 5, 6), out, false);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.path, out);
    EXPECT_TRUE(programFiles("SP*.xls").isEmpty());  // the template copy is deleted
    EXPECT_TRUE(user->openedDocuments.isEmpty());

    const XlrdBook book = readWithXlrd(out);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(book.value("Raport!A1"), "AGRO SRL");
    EXPECT_EQ(book.value("Raport!C3"), "POPESCU ION");
    EXPECT_EQ(book.value("Raport!C4"), "12/A");
    EXPECT_EQ(book.value("Raport!E4"), "01.10.2014");
    EXPECT_EQ(book.value("Raport!L2"), "06.05.2024");
    EXPECT_EQ(book.value("Raport!B9"), "DISPOZITIE DE PLATA");
    // F9 shows the contract's area of 2.5.
    EXPECT_EQ(book.value("Raport!F9"), "2.5");

    if (!haveLibreOffice())
        GTEST_SKIP() << "soffice is not installed";
    const auto csv = libreOfficeCsv({out}, m_dir.path() + "/csv");
    // CSV rows are zero-based, so rows[11] is sheet row 12 and rows[12] is row 13.
    const Csv& rows = csv.at(out).at("Raport");
    ASSERT_GE(rows.size(), 13u);
    // Rows 8-11 hold the four lines, 12 the totals, 13 the remainder.
    EXPECT_EQ(rows[11].value(0), "TOTAL");
    EXPECT_EQ(rows[11].value(10), "1985.5");  // gross: the amount due put in without a price, + 1000 + 85 + 900.5
    EXPECT_EQ(rows[11].value(11), "1880");
    EXPECT_EQ(rows[11].value(12), "1985.5");
    EXPECT_EQ(rows[12].value(0), "REST DE PLATA");
    // The remainder is the due total 1880 minus the paid total 1985.5. ContractRemainder gives the
    // same −105.5, written with two decimals.
    EXPECT_EQ(rows[12].value(12), "-105.5");
    EXPECT_EQ(ContractRemainder(*db, 5).text(), "-105.50");
}

// The log size is taken after the two additions. It must be unchanged at the end, so none of the
// refused calls below writes a log row.
TEST_F(PaymentDocuments, RefusalsLeaveNothingBehind) {
    const qint64 transfer = add(kBankTransfer, "10", "OP1");
    const qint64 order = add(kPaymentOrder, "10", "1");
    const int logged = logTexts().size();

    // A bank transfer has no printable document, and an id with no payment is refused outright.
    DocumentResult r = PaymentDocument(*db, transfer, true);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("nu are un document de listat")) << r.error.toStdString();
    r = PaymentDocument(*db, 999, true);
    EXPECT_FALSE(r.ok());

    // A damaged template is refused, naming the file; no document, no log row.
    QFile t(dataFolder() + "/DispPlata.rtf");
    // This template opens two RTF groups but closes only one, so it cannot be filled. The error
    // must name the file, and no DP* copy may remain.
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("{\\rtf1 {\\pard [ARENDATOR]\\par }");
    t.close();
    r = PaymentDocument(*db, order, true);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("DispPlata.rtf")) << r.error.toStdString();
    EXPECT_TRUE(programFiles("DP*").isEmpty());

    // A missing contract is refused by name before any SP* copy is made and before anything is
    // opened.
    r = PaymentSituationReport(*db, 99, QDate(2024, 5, 6), {}, false);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("Contractul cu id 99 nu exista.")) << r.error.toStdString();
    EXPECT_TRUE(programFiles("SP*").isEmpty());
    EXPECT_TRUE(user->openedDocuments.isEmpty());
    EXPECT_EQ(logTexts().size(), logged);
}

}  // namespace
