// The parcel editor's checks and questions, and add, change and delete of a parcel with
// the contract's area, the change-log texts and the written-contract question.

#include "register_fixture.h"

#include "contracts/core/parcel_operations.h"
#include "contracts/core/register.h"
#include "startup/core/settings.h"

#include <QFile>

#include <functional>

using namespace tolvan;
using tolvan::test::RegisterTest;

namespace {

// kStart and kEnd are contract 5's period. validate() checks other holders of the parcel against
// this period, and the boundary cases in OverlapQuestionAtThePeriodBoundaries are built from these
// two dates.
const QDate kStart(2020, 10, 1);
const QDate kEnd(2030, 10, 1);

// Every test starts with contract 5 stored, numbered 12/A, with lessor POPESCU ION and payment in
// LEI. Parcel operations then have a contract to add areas to, to ask questions about and to name
// in the log texts.
class Parcels : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        Contract c;
        c.idcon = 5;
        c.nrcon = 12;
        c.nrcper = "A";
        c.datacon = kStart;
        c.expira = kEnd;
        c.nume1 = "POPESCU ION";
        c.tipcon = "ARENDA";
        c.tipplata = "LEI";
        putContract(c);
    }
    // Returns a form that passes every check: tarla LUNCA 5, parcel 12 with detail "a", 1.5 ha in
    // both area fields. It starts from NewParcelForm's proposals, so fields left untouched keep
    // their defaults. FieldChecks changes one field of it at a time.
    ParcelForm form() {
        ParcelForm f = *NewParcelForm(*db);
        f.tarlaDen = "LUNCA";
        f.tarlaNr = "5";
        f.parcNr = "12";
        f.parcDet = "a";
        f.supraf = "1.5";
        f.supu = "1.5";
        return f;
    }
    // Another contract holding the same parcel, over [start, end).
    void otherHolder(const QDate& start, const QDate& end) {
        Contract c;
        c.idcon = 9;
        c.nrcon = 40;
        c.datacon = start;
        c.expira = end;
        c.nume1 = "IONESCU DAN";
        putContract(c);
        // This parcel matches form() on tarla name, tarla number and parcel number. Its detail is
        // stored as "A" while form() types "a". FieldChecks shows validation stores "a" as "A", so
        // the two rows describe the same parcel.
        Parcel p;
        p.idcon = 9;
        p.idparc = 90;
        p.tarladen = "LUNCA";
        p.tarlanr = "5";
        p.parcnr = 12;
        p.parcdet = "A";
        p.supraf = 2.25;
        putParcel(p);
    }
    // edited is the idparc of the parcel being changed, or -1 for a new one.
    // OverlapWithinTheSameContractButNotWithItself passes 3 so that the parcel is not reported as
    // overlapping itself.
    ParcelValidation validate(const ParcelForm& f, qint64 edited = -1) {
        return ValidateParcel(*db, edited, f, kStart, kEnd);
    }
};

TEST_F(Parcels, NewEditorProposals) {
    // A fresh form proposes "0" for the numeric fields, an empty crop number and the category
    // "Teren arabil".
    ParcelForm empty = *NewParcelForm(*db);
    EXPECT_EQ(empty.parcNr, "0");
    EXPECT_EQ(empty.supraf, "0");
    EXPECT_EQ(empty.supu, "0");
    EXPECT_EQ(empty.blocF, "0");
    EXPECT_EQ(empty.aparcNr, "0");
    EXPECT_EQ(empty.acultNr, "");
    EXPECT_EQ(empty.categ, "Teren arabil");
    // Two parcels with crop numbers "7B" and "12" are stored on contract 5. The proposal becomes
    // "12", so the comparison is by text: "1" sorts before "7".
    Parcel p;
    p.idcon = 5;
    p.idparc = 1;
    p.acultnr = "7B";
    putParcel(p);
    p.idparc = 2;
    p.acultnr = "12";
    putParcel(p);
    EXPECT_EQ(NewParcelForm(*db)->acultNr, "12");  // the smallest known crop number
}

TEST_F(Parcels, FieldChecks) {
    // field is the input a refusal points to, and message is the text shown for it. An empty field
    // means the form must be accepted.
    struct Case {
        const char* name;
        std::function<void(ParcelForm&)> change;
        QString field;  // empty: accepted
        QString message;
    };
    const QString more = "Mai trebuie o valoare aici!";
    const QString wrong = "Valoare incorecta!";
    // The cases pin down the edge rules. "0.00001" rounds to 0 and counts as missing, not as
    // wrong. Seven integer digits ("1000000") are wrong. A negative area is accepted. A negative
    // usable area of -1 next to an area of 1.5 is refused, but -0.5 in both fields passes. A blank
    // SIRUTA or a blank category is no error.
    const QList<Case> cases = {
        {"valid", [](ParcelForm&) {}, {}, {}},
        {"area 0", [](ParcelForm& f) { f.supraf = "0"; }, "Supraf", more},
        {"area empty", [](ParcelForm& f) { f.supraf = ""; }, "Supraf", more},
        {"area rounds to 0", [](ParcelForm& f) { f.supraf = "0.00001"; }, "Supraf", more},
        {"area negative", [](ParcelForm& f) { f.supraf = "-0.5"; }, {}, {}},
        {"area 7 integer digits", [](ParcelForm& f) { f.supraf = "1000000"; }, "Supraf", wrong},
        {"usable area negative", [](ParcelForm& f) { f.supu = "-1"; }, "Supu", wrong},
        {"negative area copied into the usable area",
         [](ParcelForm& f) { f.supraf = f.supu = "-0.5"; }, {}, {}},
        {"block not a number", [](ParcelForm& f) { f.blocF = "B12"; }, "BlocF", wrong},
        {"APIA number 7 digits", [](ParcelForm& f) { f.aparcNr = "1234567"; }, "APARCNR", wrong},
        {"SIRUTA empty", [](ParcelForm& f) { f.siruta = ""; }, {}, {}},
        {"SIRUTA digits", [](ParcelForm& f) { f.siruta = "1017"; }, {}, {}},
        {"SIRUTA letters", [](ParcelForm& f) { f.siruta = "ALBA"; }, "Siruta", wrong},
        {"category not in list", [](ParcelForm& f) { f.categ = "Lac"; }, "Categ", wrong},
        {"category none", [](ParcelForm& f) { f.categ = ""; }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh valid form, so only the field under test differs from an
        // accepted one.
        ParcelForm f = form();
        c.change(f);
        const ParcelValidation v = validate(f);
        if (c.field.isEmpty()) {
            EXPECT_TRUE(v.check.accepted()) << v.check.message.toStdString();
        } else {
            EXPECT_EQ(v.check.outcome, CheckResult::Refused);
            EXPECT_EQ(v.check.field, c.field);
            EXPECT_EQ(v.check.message, c.message);
        }
    }
    // The field checks report through the returned result alone: none of these cases shows the
    // user a message.
    EXPECT_TRUE(user->messages.isEmpty());

    // The accepted record converts what was typed. SIRUTA "1017" becomes the number 1017 and a
    // blank block becomes 0. Detail "a" becomes "A". The neighbour text "  ion  \"x\" " loses its
    // quotes, its outer spaces and its double inner space, and is upper-cased to "ION X".
    ParcelForm f = form();
    f.siruta = "1017";
    f.blocF = "";
    f.vecinN = "  ion  \"x\" ";
    const ParcelValidation v = validate(f);
    ASSERT_TRUE(v.check.accepted());
    EXPECT_EQ(v.record.siruta, 1017);
    EXPECT_EQ(v.record.blocf, 0);
    EXPECT_EQ(v.record.parcdet, "A");
    EXPECT_EQ(v.record.vecinn, "ION X");
}

// A parcel number of "0" counts as not typed. Instead of refusing, validation asks whether to go
// on, and the answer decides the outcome.
TEST_F(Parcels, MissingParcelNumberAsks) {
    ParcelForm f = form();
    f.parcNr = "0";
    // answer() queues the reply to the next question. ResultNo makes the form Declined; with
    // ResultYes the same form is accepted.
    answer({ResultNo});
    EXPECT_EQ(validate(f).check.outcome, CheckResult::Declined);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->lastMessage().title, "Adaugare parcela");
    EXPECT_EQ(user->lastMessage().text, "Nu ati scris numarul parcelei!\rContinuam asa?");
    EXPECT_EQ(user->lastMessage().kind, KindWarning);
    answer({ResultYes});
    EXPECT_TRUE(validate(f).check.accepted());
}

// The other holder's [start, end) overlaps contract 5's [kStart, kEnd) only when it ends after
// kStart and begins before kEnd. Ending on kStart, or beginning on kEnd, only touches the period,
// so no question is asked. One day further in either direction asks.
TEST_F(Parcels, OverlapQuestionAtThePeriodBoundaries) {
    struct Case {
        const char* name;
        QDate start, end;
        bool asks;
    };
    const QList<Case> cases = {
        {"ends the day before", kStart.addYears(-5), kStart.addDays(-1), false},
        {"ends on the first day", kStart.addYears(-5), kStart, false},
        {"ends a day after the first", kStart.addYears(-5), kStart.addDays(1), true},
        {"begins on the expiry day", kEnd, kEnd.addYears(5), false},
        {"begins the day before expiry", kEnd.addDays(-1), kEnd.addYears(5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's contract 9 and all parcels are removed, so each case sees exactly
        // one other holder.
        ASSERT_TRUE(db->exec("DELETE FROM Contract WHERE IDCON = 9"));
        ASSERT_TRUE(db->exec("DELETE FROM Parcele"));
        user->messages.clear();
        otherHolder(c.start, c.end);
        answer({ResultNo});
        const ParcelValidation v = validate(form());
        if (c.asks) {
            EXPECT_EQ(v.check.outcome, CheckResult::Declined);
            ASSERT_EQ(user->messages.size(), 1);
            EXPECT_EQ(user->lastMessage().title, "Memorare Parcela");
            // The question names the other lessor, the other contract's number and start date, and
            // the other parcel's area: 2.25 printed as "2.25ha".
            EXPECT_EQ(user->lastMessage().text,
                      "Aceasta Parcela mai este arendata de IONESCU DAN\rcu Contractul 40/" +
                          c.start.toString("dd.MM.yyyy") + " supraf.2.25ha !\rContinuati asa ?");
            EXPECT_EQ(user->lastMessage().kind, KindWarning);
        } else {
            EXPECT_TRUE(v.check.accepted());
            EXPECT_TRUE(user->messages.isEmpty());
        }
    }
}

// A second row with the same parcel inside contract 5 itself also counts as another holding. The
// question then names contract 5's own lessor and reference 12/01.10.2020.
TEST_F(Parcels, OverlapWithinTheSameContractButNotWithItself) {
    Parcel p;
    p.idcon = 5;
    p.idparc = 3;
    p.tarladen = "LUNCA";
    p.tarlanr = "5";
    p.parcnr = 12;
    p.parcdet = "A";
    p.supraf = 1.5;
    putParcel(p);
    answer({ResultYes});
    EXPECT_TRUE(validate(form()).check.accepted());
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_TRUE(user->lastMessage().text.startsWith(
        "Aceasta Parcela mai este arendata de POPESCU ION\rcu Contractul 12/01.10.2020 supraf.1.5ha !"));
    user->messages.clear();
    // Passing 3 as the edited id leaves that row out of the search, so nothing is asked when that
    // very parcel is saved again.
    EXPECT_TRUE(validate(form(), 3).check.accepted());  // changing that very parcel
    EXPECT_TRUE(user->messages.isEmpty());
}

TEST_F(Parcels, AddChangeDeleteKeepAreaAndLog) {
    // The next idparc is set to 20, so the two adds get ids 20 and 21.
    ASSERT_TRUE(SetCounter("IDPARC", 20));
    Parcel p = validate(form()).record;
    OperationResult r = AddParcel(*db, 5, p);
    ASSERT_TRUE(r.done()) << r.error.toStdString();
    EXPECT_EQ(r.id, 20);
    // The second parcel has -0.5 ha and number 13. The contract total becomes 1.5 + (-0.5) = 1.0.
    p.supraf = -0.5;
    p.parcnr = 13;
    r = AddParcel(*db, 5, p);
    ASSERT_TRUE(r.done());
    EXPECT_EQ(r.id, 21);
    EXPECT_DOUBLE_EQ(*ReadContract(*db, 5)->supraft, 1.0);  // a negative area lowers the total

    // ChangeParcel is given no contract id, yet the row stays on contract 5. The total becomes 1.5
    // + 4.125 = 5.625.
    p.supraf = 4.125;
    r = ChangeParcel(*db, 21, p, ParcelOrigin::Register);
    ASSERT_TRUE(r.done());
    auto stored = ReadParcel(*db, 21);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->idcon, 5);
    EXPECT_DOUBLE_EQ(stored->supraf, 4.125);
    EXPECT_DOUBLE_EQ(*ReadContract(*db, 5)->supraft, 5.625);

    // Deleting asks first. With ResultNo the outcome is Cancelled and parcel 20 stays. From the
    // register the question is a confirmation whose default button is No.
    answer({ResultNo});
    EXPECT_EQ(DeleteParcel(*db, 20, ParcelOrigin::Register).outcome, OperationResult::Cancelled);
    EXPECT_EQ(user->lastMessage().title, "Stergere Suprafata");
    EXPECT_EQ(user->lastMessage().text, "Stergeti suprafata selectata?");
    EXPECT_EQ(user->lastMessage().buttons, ButtonDa | ButtonNu | DefaultNu);
    EXPECT_EQ(user->lastMessage().kind, KindConfirmation);
    answer({ResultYes});
    ASSERT_TRUE(DeleteParcel(*db, 20, ParcelOrigin::Register).done());
    EXPECT_DOUBLE_EQ(*ReadContract(*db, 5)->supraft, 4.125);
    answer({ResultYes});
    // From the parcel list the question has other text and is a warning. Deleting the last parcel
    // leaves the contract total blank rather than 0.
    ASSERT_TRUE(DeleteParcel(*db, 21, ParcelOrigin::ParcelList).done());
    EXPECT_EQ(user->lastMessage().text, "\rDoriti sa stergeti Suprafata selectata?");
    EXPECT_EQ(user->lastMessage().kind, KindWarning);
    EXPECT_FALSE(ReadContract(*db, 5)->supraft.has_value());  // no parcel left: blank

    // One line per operation that was done; the cancelled delete writes none. Adds name the
    // contract with its suffix ("12/A"), while changes and deletes leave the suffix out.
    EXPECT_EQ(logTexts(), QStringList({"Adaugare parcela la Contract Nr.12/A / 01.10.2020, POPESCU ION.",
                                       "Adaugare parcela la Contract Nr.12/A / 01.10.2020, POPESCU ION.",
                                       "Modificare parcela la Contract Nr.12 / 01.10.2020, POPESCU ION.",
                                       "Stergere parcela la Contract Nr.12 / 01.10.2020, POPESCU ION.",
                                       "Stergere parcela la Contract Nr.12 / 01.10.2020, POPESCU ION."}));
}

// The rebuild question comes only when the written contract C5.rtf exists and the operation starts
// from the register. ResultYes removes the file; ResultNo keeps it.
TEST_F(Parcels, WrittenContractQuestionOnlyFromTheRegister) {
    const QString written = dataFolder() + "/C5.rtf";
    // Creates an empty C5.rtf in the data folder; the file's presence alone is what the question
    // depends on.
    const auto touch = [&] {
        QFile f(written);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch();
    Parcel p = validate(form()).record;
    answer({ResultNo});
    OperationResult r = AddParcel(*db, 5, p);
    ASSERT_TRUE(r.done());
    EXPECT_EQ(user->lastMessage().title, "Adaugare Suprafata");
    EXPECT_EQ(user->lastMessage().text, "Doriti sa refaceti vechiul contract scris?");
    EXPECT_TRUE(QFile::exists(written));

    answer({ResultYes});
    ASSERT_TRUE(ChangeParcel(*db, r.id, p, ParcelOrigin::Register).done());
    EXPECT_EQ(user->lastMessage().title, "Modificare Suprafata");
    EXPECT_FALSE(QFile::exists(written));

    touch();
    user->messages.clear();
    // From the parcel list no question is asked, even though the file exists again.
    ASSERT_TRUE(ChangeParcel(*db, r.id, p, ParcelOrigin::ParcelList).done());
    EXPECT_TRUE(user->messages.isEmpty());
    // Two replies are queued: the first answers the delete confirmation and the second answers the
    // rebuild question. The last message shown is therefore the rebuild question.
    answer({ResultYes, ResultYes});
    ASSERT_TRUE(DeleteParcel(*db, r.id, ParcelOrigin::Register).done());
    EXPECT_EQ(user->lastMessage().title, "Stergere Suprafata");
    EXPECT_EQ(user->lastMessage().text, "Doriti sa refaceti vechiul contract scris?");
    EXPECT_FALSE(QFile::exists(written));
}

TEST_F(Parcels, FailedWriteChangesNothing) {
    Parcel p = validate(form()).record;
    ASSERT_TRUE(AddParcel(*db, 5, p).done());
    // The session is dropped before Log.dbf is removed and is reopened afterwards, so the next add
    // cannot write its log line.
    db.reset();
    ASSERT_TRUE(QFile::remove(dataFolder() + "/Log.dbf"));
    reopen();
    p.supraf = 3;
    // The failed add leaves one parcel row and a total of 1.5, so neither the new parcel nor its
    // area remains.
    EXPECT_EQ(AddParcel(*db, 5, p).outcome, OperationResult::Failed);
    EXPECT_EQ(count("Parcele"), 1);
    EXPECT_DOUBLE_EQ(*ReadContract(*db, 5)->supraft, 1.5);
    EXPECT_EQ(AddParcel(*db, 404, p).outcome, OperationResult::Failed);  // no such contract
}

}  // namespace
