// Add, change, delete and duplicate of a contract: the rows written, the change-log texts
// word for word, the written-contract file, and all-or-nothing when a table fails.

#include "register_fixture.h"

#include "contracts/core/contract_operations.h"
#include "contracts/core/register.h"
#include "startup/core/settings.h"

#include <QFile>

using namespace tolvan;
using tolvan::test::RegisterTest;

namespace {

// Runs AddContract, ChangeContract, DeleteContract and DuplicateContract on the fixture's database
// and checks what each leaves: rows, the IDCON and IDPARC counters, Log texts and the
// written-contract file. sample() fills every column the checks read. parcel() tags each parcel's
// tarlanr with its id, so a copy's source row can be told, and touch() writes a small RTF file
// that stands for a written contract. Answers are scripted with answer() and the questions are
// read back from user->messages. AllOrNothing seeds one contract with two parcels, a payment and a
// file, then makes a table fail partway and expects all of it unchanged.
Contract sample() {
    Contract c;
    c.tipcon = "ARENDA";
    c.nrcon = 12;
    c.nrcper = "A";
    c.datacon = QDate(2015, 3, 1);
    c.expira = QDate(2035, 3, 1);
    c.nrinreg = 40;
    c.nriper = "R";
    c.datainreg = QDate(2015, 3, 2);
    c.nume1 = "POPESCU ION";
    c.cnp1 = "1800101221144";
    c.adresa1 = "STR. MARE 3";
    c.loc1 = "BLAJ";
    c.jud1 = "ALBA";
    c.actp = "TP 5/1999";
    c.nume2 = "AGRO SRL";
    c.cnp2 = "18547290";
    c.jud2 = "ALBA";
    c.valoare = 550.5;
    c.tipplata = "KG/HA";
    c.obs = "prima";
    return c;
}

// tarlanr is "T" plus the id and parcnr equals the id, so a copied parcel shows which source row
// it came from; supraf and supu both get the area.
Parcel parcel(qint64 idcon, qint64 idparc, double area) {
    Parcel p;
    p.idcon = idcon;
    p.idparc = idparc;
    p.tarladen = "LUNCA";
    p.tarlanr = "T" + QString::number(idparc);
    p.parcnr = idparc;
    p.supraf = area;
    p.supu = area;
    p.categ = "Teren arabil";
    return p;
}

// ASSERT inside a void helper returns only from touch, so the calling test goes on even if the
// file could not be opened.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1 }");
}

class ContractOperations : public RegisterTest {};

TEST_F(ContractOperations, AddWritesEveryFieldAndOneLogRow) {
    // The add takes the counter's current value 41 as the id and leaves 42 for the next one.
    ASSERT_TRUE(SetCounter("IDCON", 41));
    const OperationResult r = AddContract(*db, sample());
    ASSERT_TRUE(r.done()) << r.error.toStdString();
    EXPECT_EQ(r.id, 41);
    EXPECT_EQ(PeekCounter("IDCON"), "42");
    auto c = ReadContract(*db, 41);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nrcon, 12);
    EXPECT_EQ(c->nrcper, "A");
    EXPECT_EQ(c->datacon, QDate(2015, 3, 1));
    EXPECT_EQ(c->expira, QDate(2035, 3, 1));
    EXPECT_EQ(c->nrinreg, 40);
    EXPECT_EQ(c->datainreg, QDate(2015, 3, 2));
    EXPECT_EQ(c->actp, "TP 5/1999");
    EXPECT_DOUBLE_EQ(c->valoare, 550.5);
    EXPECT_EQ(c->tipplata, "KG/HA");
    EXPECT_EQ(c->supraft, 0.0);
    EXPECT_EQ(c->fisier, "");
    // The log text holds the number, the start date as dd.MM.yyyy and the lessor's name.
    EXPECT_EQ(logTexts(), QStringList{"Adaugare Contract Nr.12 / 01.03.2015, POPESCU ION."});
    auto who = db->query("SELECT DATAL, UTILIZATOR FROM Log");
    ASSERT_TRUE(who);
    EXPECT_EQ(who->value(0, "DATAL").toDate(), today);
    EXPECT_EQ(who->value(0, "UTILIZATOR").toString(), "STATIA-7 - conta");  // cut to 16
}

TEST_F(ContractOperations, ChangeKeepsAreaAndFileAndAsksAboutWrittenContract) {
    Contract c = sample();
    c.idcon = 3;
    // Area and file path set here must survive the change.
    c.supraft = 2.5;
    c.fisier = "/home/ion/scan.pdf";
    putContract(c);
    const QString written = dataFolder() + "/c3.RTF";  // found without regard to case
    touch(written);

    Contract changed = sample();
    changed.nume1 = "POPESCU IONEL";
    changed.nrcon = 13;
    // Values the change must ignore in favour of the stored row.
    changed.supraft = 99;
    changed.fisier = "x";
    // "No" keeps the written file, but the row is still updated.
    answer({ResultNo});
    OperationResult r = ChangeContract(*db, 3, changed);
    ASSERT_TRUE(r.done()) << r.error.toStdString();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->lastMessage().title, "Modificare Contract");
    EXPECT_EQ(user->lastMessage().text, "Doriti sa refaceti vechiul contract scris?");
    EXPECT_EQ(user->lastMessage().kind, KindConfirmation);
    EXPECT_TRUE(QFile::exists(written));
    auto after = ReadContract(*db, 3);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->nume1, "POPESCU IONEL");
    EXPECT_EQ(after->nrcon, 13);
    EXPECT_EQ(after->supraft, 2.5);
    EXPECT_EQ(after->fisier, "/home/ion/scan.pdf");

    // "Yes" deletes the written contract file.
    answer({ResultYes});
    r = ChangeContract(*db, 3, changed);
    ASSERT_TRUE(r.done());
    EXPECT_FALSE(QFile::exists(written));
    // One log row for each change; the change answered "No" is logged too.
    EXPECT_EQ(logTexts(), QStringList({"Modificare Contract Nr.13 / 01.03.2015, POPESCU IONEL.",
                                       "Modificare Contract Nr.13 / 01.03.2015, POPESCU IONEL."}));
    // Without a written contract there is no question.
    user->messages.clear();
    // The file is gone now, so this change asks nothing.
    ASSERT_TRUE(ChangeContract(*db, 3, changed).done());
    EXPECT_TRUE(user->messages.isEmpty());
}

TEST_F(ContractOperations, DeleteRemovesContractParcelsPaymentsAndFile) {
    Contract c = sample();
    c.idcon = 7;
    putContract(c);
    Contract other = sample();
    other.idcon = 8;
    putContract(other);
    putParcel(parcel(7, 1, 1.5));
    putParcel(parcel(7, 2, 2));
    putParcel(parcel(8, 3, 4));
    // Contract 8's parcel and payment must survive the delete of 7.
    putPayment(7, 1, 100);
    putPayment(8, 2, 200);
    // Upper-case C, whereas the change test uses lower case; both names are found.
    touch(dataFolder() + "/C7.rtf");

    // "No" cancels before anything is written or logged.
    answer({ResultNo});
    OperationResult r = DeleteContract(*db, 7);
    EXPECT_EQ(r.outcome, OperationResult::Cancelled);
    EXPECT_EQ(count("Contract"), 2);
    EXPECT_TRUE(logTexts().isEmpty());

    answer({ResultYes});
    r = DeleteContract(*db, 7);
    ASSERT_TRUE(r.done()) << r.error.toStdString();
    EXPECT_EQ(user->lastMessage().title, "Stergere Contract");
    EXPECT_EQ(user->lastMessage().text, "Doriti sa stergeti contractul selectat?");
    // The delete question defaults to "No".
    EXPECT_EQ(user->lastMessage().buttons, ButtonDa | ButtonNu | DefaultNu);
    EXPECT_EQ(user->lastMessage().kind, KindConfirmation);
    // Only contract 7's rows go; contract 8 keeps its contract, parcel and payment rows.
    EXPECT_EQ(count("Contract", "IDCON = 7"), 0);
    EXPECT_EQ(count("Parcele", "IDCON = 7"), 0);
    EXPECT_EQ(count("Plati2", "IDCON = 7"), 0);
    EXPECT_EQ(count("Contract"), 1);
    EXPECT_EQ(count("Parcele"), 1);
    EXPECT_EQ(count("Plati2"), 1);
    EXPECT_FALSE(QFile::exists(dataFolder() + "/C7.rtf"));
    EXPECT_EQ(logTexts(), QStringList{"Stergere Contract Nr.12 / 01.03.2015, POPESCU ION."});

    EXPECT_EQ(DeleteContract(*db, 7).outcome, OperationResult::Failed);  // gone already
}

TEST_F(ContractOperations, DuplicateCopiesContractAndParcelsWithNewIds) {
    Contract c = sample();
    c.idcon = 7;
    c.supraft = 6.5;
    c.fisier = "/home/ion/scan.pdf";
    putContract(c);
    // Inserted out of id order, so the copy's order can be shown to follow the stored order rather
    // than the ids.
    putParcel(parcel(7, 30, 1.5));
    putParcel(parcel(7, 10, 2));
    putParcel(parcel(7, 20, 3));
    putPayment(7, 1, 100);
    touch(dataFolder() + "/C7.rtf");
    // The copy takes contract id 50 and parcel ids from 100 upward.
    ASSERT_TRUE(SetCounter("IDCON", 50));
    ASSERT_TRUE(SetCounter("IDPARC", 100));

    // "Yes" to the question; the second message only reports the result.
    answer({ResultYes});
    const OperationResult r = DuplicateContract(*db, 7);
    ASSERT_TRUE(r.done()) << r.error.toStdString();
    EXPECT_EQ(r.id, 50);
    ASSERT_EQ(user->messages.size(), 2);
    EXPECT_EQ(user->messages[0].title, "Dublura Contract");
    EXPECT_EQ(user->messages[0].text, "\rDoriti sa adaugam o dublura la Contractul 12/A/01.03.2015 ?");
    EXPECT_EQ(user->messages[1].title, "Dublare contract");
    EXPECT_EQ(user->messages[1].text, "\r Am adaugat o dublura la Contractul selectat.");
    EXPECT_EQ(user->messages[1].kind, KindInformation);
    EXPECT_EQ(logTexts(), QStringList{"Adaugare dublura la Contractul 12/A/01.03.2015."});

    auto copy = ReadContract(*db, 50);
    ASSERT_TRUE(copy);
    auto source = ReadContract(*db, 7);
    ASSERT_TRUE(source);
    Contract expected = *source;
    expected.idcon = 50;
    EXPECT_EQ(contractValues(*copy), contractValues(expected));  // every column, FISIER too

    auto parcels = ReadParcels(*db, 50);
    ASSERT_TRUE(parcels);
    ASSERT_EQ(parcels->size(), 3);
    // New ids in the stored order of the source's parcels.
    EXPECT_EQ((*parcels)[0].idparc, 100);
    EXPECT_EQ((*parcels)[0].tarlanr, "T30");
    EXPECT_EQ((*parcels)[1].idparc, 101);
    EXPECT_EQ((*parcels)[1].tarlanr, "T10");
    EXPECT_EQ((*parcels)[2].idparc, 102);
    EXPECT_EQ((*parcels)[2].tarlanr, "T20");
    EXPECT_EQ(count("Parcele", "IDCON = 7"), 3);
    EXPECT_EQ(count("Plati2"), 1);  // payments stay with the source
    // The copy gets no written contract file.
    EXPECT_FALSE(QFile::exists(WrittenContractPath(50)));

    // "No" cancels, so no third contract is added.
    answer({ResultNo});
    EXPECT_EQ(DuplicateContract(*db, 7).outcome, OperationResult::Cancelled);
    EXPECT_EQ(count("Contract"), 2);
}

// A failing table in the middle of a delete or a duplicate leaves every table as it was.
class AllOrNothing : public ContractOperations {
protected:
    // Each AllOrNothing test starts from one contract with two parcels, one payment and a written
    // file.
    void SetUp() override {
        ContractOperations::SetUp();
        Contract c = sample();
        c.idcon = 7;
        putContract(c);
        putParcel(parcel(7, 1, 1.5));
        putParcel(parcel(7, 2, 2));
        putPayment(7, 1, 100);
        touch(dataFolder() + "/C7.rtf");
    }
    // The file counts too: a failed delete must not remove it.
    void expectUnchanged() {
        EXPECT_EQ(count("Contract"), 1);
        EXPECT_EQ(count("Parcele", "IDCON = 7"), 2);
        EXPECT_EQ(count("Plati2", "IDCON = 7"), 1);
        EXPECT_TRUE(QFile::exists(dataFolder() + "/C7.rtf"));
    }
};

TEST_F(AllOrNothing, DeleteWithPaymentsLockedByAnotherUser) {
    // Another session holds the payment row in an open transaction: its record lock makes
    // our DELETE FROM Plati2 fail after the contract and parcels were already deleted.
    auto other = dbase::Database::open(dataFolder());
    ASSERT_TRUE(other);
    // The transaction keeps its lock on the payment row until the rollback below.
    dbase::Transaction busy(**other);
    ASSERT_TRUE((*other)->exec("UPDATE Plati2 SET DEPLATA = 101 WHERE IDCON = 7"));
    answer({ResultYes});
    const OperationResult r = DeleteContract(*db, 7);
    EXPECT_EQ(r.outcome, OperationResult::Failed);
    EXPECT_FALSE(r.error.isEmpty());
    // Rolled back before checking, so the payment row is back to its seeded value.
    ASSERT_TRUE(busy.rollback());
    expectUnchanged();
    // No log row is kept for the failed delete.
    EXPECT_TRUE(logTexts().isEmpty());
}

TEST_F(AllOrNothing, DeleteAndDuplicateWithoutLogTable) {
    db.reset();
    ASSERT_TRUE(QFile::remove(dataFolder() + "/Log.dbf"));
    reopen();
    // One "Yes" for each of the two operations' questions.
    answer({ResultYes, ResultYes});
    EXPECT_EQ(DeleteContract(*db, 7).outcome, OperationResult::Failed);
    expectUnchanged();
    EXPECT_EQ(DuplicateContract(*db, 7).outcome, OperationResult::Failed);
    expectUnchanged();
    // The failed duplicate leaves no copied parcels behind.
    EXPECT_EQ(count("Parcele"), 2);
}

}  // namespace
