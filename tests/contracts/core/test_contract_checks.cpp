// The contract editor's "&Memoreaza" checks, in order, with their balloons and questions,
// and the values a new contract's editor proposes.

#include "register_fixture.h"

#include "contracts/core/contract_operations.h"
#include "contracts/core/register.h"
#include "startup/core/counties.h"
#include "startup/core/settings.h"

#include <QFile>

#include <functional>

using namespace tolvan;
using tolvan::test::RegisterTest;

namespace {

// Drives ValidateContract with a base form that passes every rule. Table cases change one or two
// fields and compare the outcome, the refused field's name and its exact message; the rows with
// two faults show which rule reports first. Other tests seed stored rows through the fixture to
// trigger the duplicate-number, title-deed and overlapping-pair rules, script the user's answer
// with answer() and read the questions back from user->messages. The last tests follow the TEMP
// settings from a stored add into NewContractForm, and check how ContractFormFrom and
// ChangeContract handle values outside the fixed unit and county lists.
const QDate kStart(2024, 3, 1);
// Ten years after kStart, so the base form passes the expiry rule. As another contract's expiry it
// must not fall before the fixture's today, or the "active other" case would stop being refused.
const QDate kEnd(2034, 3, 1);

// Base form that the "valid" case expects accepted unchanged. cnp1 is a personal code and cnp2 a
// fiscal code, both with right check digits, as the cases that alter one digit show. nrInreg,
// email, jud1 and actP stay empty, and the cases show empty passes each of them. With LEI the 100
// cap that PROCENT has does not apply to 500.
ContractForm validForm() {
    ContractForm f;
    f.tipCon = "ARENDA";
    f.nrCon = "12";
    f.nrcPer = "A";
    f.dataCon = kStart;
    f.expira = kEnd;
    f.dataInreg = kStart;
    f.nume1 = "POPESCU ION";
    f.cnp1 = "1800101221144";
    f.nume2 = "AGRO SRL";
    f.cnp2 = "18547290";
    f.jud2 = "ALBA";
    f.valoare = "500";
    f.tipPlata = "LEI";
    return f;
}

// Turns a form into the row putContract writes, so tests can seed other contracts. Only the fields
// the number, deed and pair rules read are copied, so addresses, registration and value stay at
// Contract's defaults and must be set by UPDATE where needed. nrCon goes through toLongLong, which
// yields 0 for non-numeric text, and tipplata is always "LEI" until a caller overrides it.
Contract stored(qint64 id, const ContractForm& f) {
    Contract c;
    c.idcon = id;
    c.tipcon = f.tipCon;
    c.nrcon = f.nrCon.toLongLong();
    c.nrcper = f.nrcPer;
    c.datacon = f.dataCon;
    c.expira = f.expira;
    c.nume1 = f.nume1;
    c.cnp1 = f.cnp1;
    c.nume2 = f.nume2;
    c.cnp2 = f.cnp2;
    c.jud2 = f.jud2;
    c.actp = f.actP;
    c.tipplata = "LEI";
    return c;
}

// One row of the field-rule table: a trace name, an edit applied to a fresh validForm, and the
// expected refused field and message.
struct FieldCase {
    const char* name;
    std::function<void(ContractForm&)> change;
    QString field;    // empty: accepted
    QString message;
};

// Adds nothing to RegisterTest; db, today, user, answer() and putContract used below come from
// that fixture.
class ContractChecks : public RegisterTest {};

TEST_F(ContractChecks, EachFieldRuleInOrder) {
    // Shared by several rows and compared exactly, so any change to a message text must be made
    // here too.
    const QString nrConMsg = "Numar de contract incorect!";
    const QString dateMsg = "Data Expirarii incorecta!";
    const QString nameMsg = "Nume incorect!";
    const QString codeMsg = "CNP/Cod Fiscal incorect!";
    const QString countyMsg = "Nu ati ales niciun judet!";
    // The "number first of two faults" and "lessor before its code" rows break two rules each and
    // expect the earlier field, so reordering the checks fails them. Other rows sit on edges:
    // expiry the same day is refused but the next day is accepted, and two letters after cleaning
    // is refused but three are accepted.
    const QList<FieldCase> cases = {
        {"valid", [](ContractForm&) {}, {}, {}},
        {"number empty", [](ContractForm& f) { f.nrCon = ""; }, "NrCon", nrConMsg},
        {"number 0", [](ContractForm& f) { f.nrCon = "0"; }, "NrCon", nrConMsg},
        {"number not a number", [](ContractForm& f) { f.nrCon = "12a"; }, "NrCon", nrConMsg},
        {"number 13 digits", [](ContractForm& f) { f.nrCon = "1234567890123"; }, "NrCon", nrConMsg},
        {"number first of two faults",
         [](ContractForm& f) { f.nrCon = "0"; f.expira = f.dataCon; }, "NrCon", nrConMsg},
        {"expiry same day", [](ContractForm& f) { f.expira = f.dataCon; }, "Expira", dateMsg},
        {"expiry before", [](ContractForm& f) { f.expira = f.dataCon.addDays(-1); }, "Expira", dateMsg},
        {"expiry next day", [](ContractForm& f) { f.expira = f.dataCon.addDays(1); }, {}, {}},
        {"registration number not a number", [](ContractForm& f) { f.nrInreg = "x"; }, "NrInreg",
         "Valoare incorecta!"},
        {"value with a decimal comma", [](ContractForm& f) { f.valoare = "12,5"; }, {}, {}},
        {"value with marks not in threes", [](ContractForm& f) { f.valoare = "1.23,5"; }, "Valoare",
         "Valoare incorecta!"},
        {"type blank", [](ContractForm& f) { f.tipCon = "   "; }, "TipCon", "Nu ati scris Tipul de contract !"},
        {"type only quotes", [](ContractForm& f) { f.tipCon = "\"\""; }, "TipCon",
         "Nu ati scris Tipul de contract !"},
        {"lessor 2 letters", [](ContractForm& f) { f.nume1 = "AB"; }, "Nume1", nameMsg},
        {"lessor 2 letters after cleaning", [](ContractForm& f) { f.nume1 = " A\"B "; }, "Nume1", nameMsg},
        {"lessor 3 letters", [](ContractForm& f) { f.nume1 = "ABC"; }, {}, {}},
        {"lessor before its code", [](ContractForm& f) { f.nume1 = "AB"; f.cnp1 = "1"; }, "Nume1", nameMsg},
        {"lessee 2 letters", [](ContractForm& f) { f.nume2 = "AB"; }, "Nume2", nameMsg},
        {"lessor code wrong check digit", [](ContractForm& f) { f.cnp1 = "1800101221145"; }, "CNP1", codeMsg},
        {"lessor fiscal code", [](ContractForm& f) { f.cnp1 = "18547290"; }, {}, {}},
        {"lessor fiscal code with RO", [](ContractForm& f) { f.cnp1 = "RO18547290"; }, {}, {}},
        {"lessor fiscal code wrong", [](ContractForm& f) { f.cnp1 = "18547291"; }, "CNP1", codeMsg},
        {"lessor code empty", [](ContractForm& f) { f.cnp1 = ""; }, {}, {}},
        {"lessee code wrong", [](ContractForm& f) { f.cnp2 = "2800203420012"; }, "CNP2", codeMsg},
        {"lessee code personal", [](ContractForm& f) { f.cnp2 = "2800203420011"; }, {}, {}},
        {"lessee county missing", [](ContractForm& f) { f.jud2 = ""; }, "Jud2", countyMsg},
        {"lessee county unknown", [](ContractForm& f) { f.jud2 = "ATLANTIDA"; }, "Jud2", countyMsg},
        {"lessee county lower case", [](ContractForm& f) { f.jud2 = "alba"; }, {}, {}},
        {"lessor county unknown", [](ContractForm& f) { f.jud1 = "ATLANTIDA"; }, "Jud1", countyMsg},
        {"percent 100", [](ContractForm& f) { f.tipPlata = "PROCENT"; f.valoare = "100"; }, {}, {}},
        {"percent 100.5", [](ContractForm& f) { f.tipPlata = "PROCENT"; f.valoare = "100.5"; }, "Valoare",
         "Ce avioane mi-ati scris aici ?!"},
        {"lei 100.5", [](ContractForm& f) { f.valoare = "100.5"; }, {}, {}},
        {"unit not in list", [](ContractForm& f) { f.tipPlata = "GALBENI"; }, "TipPlata", "Valoare incorecta!"},
        {"email wrong", [](ContractForm& f) { f.email = "ion popescu"; }, "Email", "E-mail incorect!"},
        {"email right", [](ContractForm& f) { f.email = "ion.popescu@exemplu.ro"; }, {}, {}},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh form for each case, so one row's edit never leaks into the next.
        ContractForm f = validForm();
        c.change(f);
        // -1 as the edited id means a new contract, so no stored row is left out of the duplicate
        // checks; the table is empty here, so only field rules can refuse.
        const ContractValidation v = ValidateContract(*db, -1, f, today);
        if (c.field.isEmpty()) {
            // The message is streamed so that an unexpected refusal shows its reason in the
            // failure output.
            EXPECT_EQ(v.check.outcome, CheckResult::Accepted) << v.check.message.toStdString();
        } else {
            EXPECT_EQ(v.check.outcome, CheckResult::Refused);
            EXPECT_EQ(v.check.field, c.field);
            EXPECT_EQ(v.check.message, c.message);
        }
    }
    // Field rules refuse through the result alone; none of these cases may raise a question.
    EXPECT_TRUE(user->messages.isEmpty());
}

TEST_F(ContractChecks, AcceptedRecordIsNormalised) {
    ContractForm f = validForm();
    f.nrcPer = "  a   b ";
    f.nrInreg = "";
    f.valoare = "12.345678";
    f.nume1 = "  popescu   \"ion\" ";
    f.email = "Ion@Exemplu.ro";
    f.loc2 = "Alba Iulia";
    const ContractValidation v = ValidateContract(*db, -1, f, today);
    ASSERT_TRUE(v.check.accepted());
    // "  a   b " is trimmed, its inner spaces are cut to one and it is upper-cased into "A B".
    EXPECT_EQ(v.record.nrcper, "A B");
    // An empty registration number is stored as 0, not refused.
    EXPECT_EQ(v.record.nrinreg, 0);
    // Four decimals are kept: 12.345678 becomes 12.3457.
    EXPECT_DOUBLE_EQ(v.record.valoare, 12.3457);
    // Quotes are dropped, spaces trimmed and collapsed, and the letters upper-cased, unlike email
    // and loc2, which keep their case.
    EXPECT_EQ(v.record.nume1, "POPESCU ION");
    EXPECT_EQ(v.record.email, "Ion@Exemplu.ro");  // typed as is
    EXPECT_EQ(v.record.loc2, "Alba Iulia");
}

TEST_F(ContractChecks, SameNumberRefusedOnlyWhileAnotherIsActive) {
    struct Case {
        const char* name;
        QDate otherExpiry;
        QString otherSuffix;
        // -1 checks a new contract; 7 is the seeded row's own id, so that row must not count
        // against itself.
        qint64 editedId;
        bool refused;
    };
    // "other expires today" is still refused while "expired yesterday" is not, so a contract
    // counts as active through its expiry day.
    const QList<Case> cases = {
        {"active other", kEnd, "A", -1, true},
        {"other expires today", today, "A", -1, true},
        {"other expired yesterday", today.addDays(-1), "A", -1, false},
        {"other has another suffix", kEnd, "B", -1, false},
        {"the contract itself", kEnd, "A", 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so only this case's seeded row is in the table.
        ASSERT_TRUE(db->exec("DELETE FROM Contract"));
        ContractForm other = validForm();
        other.nrcPer = c.otherSuffix;
        other.expira = c.otherExpiry;
        other.cnp1 = "18547290";  // a different pair, so only the number rule can speak
        putContract(stored(7, other));
        // validForm has number 12, suffix A and the same start date as the seeded row; only
        // suffix, expiry or the edited id differ between cases.
        const ContractValidation v = ValidateContract(*db, c.editedId, validForm(), today);
        if (c.refused) {
            EXPECT_EQ(v.check.outcome, CheckResult::Refused);
            EXPECT_EQ(v.check.field, "NrCon");
            EXPECT_EQ(v.check.message, "Mai exista un contract activ cu acelasi numar!");
        } else {
            EXPECT_TRUE(v.check.accepted()) << v.check.message.toStdString();
        }
    }
    // A duplicate number refuses outright; it never asks the user.
    EXPECT_TRUE(user->messages.isEmpty());
}

// "Ș" and "Ț" as Romanian keyboards type them (comma below) are stored as the code page's
// cedilla letters; the checks and the search must still see the stored contract.
TEST_F(ContractChecks, CommaBelowLettersFindTheStoredContract) {
    // Seeded with the comma-below letter as typed.
    ContractForm other = validForm();
    other.nume1 = QString::fromUtf8("POPESCU ȘTEFAN");
    other.cnp1 = "18547290";
    putContract(stored(7, other));
    // Read back to see the code-page form the table stores.
    auto read = ReadContract(*db, 7);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->nume1, QString::fromUtf8("POPESCU ŞTEFAN"));  // what the table gives back

    ContractForm typed = validForm();
    // Lower case and comma below, yet it must be recognised as the stored contract.
    typed.nume1 = QString::fromUtf8("Popescu Ștefan");
    // The seeded row has the same number 12, suffix A and an active expiry, so the number rule
    // refuses.
    const ContractValidation v = ValidateContract(*db, -1, typed, today);
    EXPECT_EQ(v.check.outcome, CheckResult::Refused);
    EXPECT_EQ(v.check.message, "Mai exista un contract activ cu acelasi numar!");
    // The record is normalised to upper case and to the cedilla letter, the same form the table
    // returns.
    EXPECT_EQ(v.record.nume1, QString::fromUtf8("POPESCU ŞTEFAN"));

    RegisterSearch search;
    // Turned off so that the name prefix alone decides the match.
    search.doarActive = false;
    // A comma-below prefix must match the stored cedilla name.
    search.nume1 = QString::fromUtf8("POPESCU Ș");
    EXPECT_TRUE(ContractMatches(*read, search, today));
}

TEST_F(ContractChecks, SameTitleDeedAsks) {
    ContractForm other = validForm();
    // Number 3 and a different lessor code keep the number and pair rules quiet, so only the deed
    // rule can ask.
    other.nrCon = "3";
    other.cnp1 = "18547290";
    other.actP = "TP 123/2001";
    putContract(stored(5, other));

    ContractForm f = validForm();
    // Lower-case spelling of the stored deed still triggers the question, so the deed comparison
    // ignores case.
    f.actP = "tp 123/2001";
    // Scripted "No" turns the question into a Declined outcome instead of a refusal.
    answer({ResultNo});
    ContractValidation v = ValidateContract(*db, -1, f, today);
    EXPECT_EQ(v.check.outcome, CheckResult::Declined);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->lastMessage().title, "Verificare Contract");
    // The question shows the deed in upper case and the other contract's number 3.
    EXPECT_EQ(user->lastMessage().text,
              "\rActul de proprietate TP 123/2001\rmai exista la Contractul nr.3 !\rContinuati asa?");
    EXPECT_EQ(user->lastMessage().buttons, ButtonDa | ButtonNu);
    EXPECT_EQ(user->lastMessage().kind, KindWarning);
    EXPECT_TRUE(ReadSetting("TEMP", "NUME1").isEmpty());  // nothing remembered when declined

    // The same form with "Yes" is accepted.
    answer({ResultYes});
    v = ValidateContract(*db, -1, f, today);
    EXPECT_TRUE(v.check.accepted());

    // A deed whose contract begins only after this one ends is no question.
    user->messages.clear();
    // This contract now runs from 01.03.2024 to 02.03.2024.
    f.expira = kStart.addDays(1);
    // The other contract now starts on this one's expiry day, so the periods do not overlap and
    // the deed is no longer asked about.
    ASSERT_TRUE(db->exec("UPDATE Contract SET DATACON = ? WHERE IDCON = 5", {f.expira}));
    v = ValidateContract(*db, -1, f, today);
    EXPECT_TRUE(v.check.accepted());
    EXPECT_TRUE(user->messages.isEmpty());
}

TEST_F(ContractChecks, SamePairInOverlappingPeriodAsks) {
    struct Case {
        const char* name;
        QDate otherStart, otherEnd;
        QString cnp1, cnp2;  // of both contracts
        bool asks;
    };
    // The two boundary cases show that touching on the first or last day is not an overlap. With
    // both codes empty, the two contracts are still taken as the same pair over the whole period.
    const QList<Case> cases = {
        {"overlap", kStart.addYears(-5), kStart.addDays(1), "1800101221144", "18547290", true},
        {"ends on the first day", kStart.addYears(-5), kStart, "1800101221144", "18547290", false},
        {"starts on the last day", kEnd, kEnd.addYears(5), "1800101221144", "18547290", false},
        {"both codes empty", kStart, kEnd, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db->exec("DELETE FROM Contract"));
        user->messages.clear();
        ContractForm other = validForm();
        // A different number keeps the duplicate-number rule from refusing first.
        other.nrCon = "99";
        other.dataCon = c.otherStart;
        other.expira = c.otherEnd;
        // Both contracts get the same two codes, so only the periods decide.
        other.cnp1 = c.cnp1;
        other.cnp2 = c.cnp2;
        putContract(stored(9, other));
        ContractForm f = validForm();
        f.cnp1 = c.cnp1;
        f.cnp2 = c.cnp2;
        // "No" makes a case that asks end as Declined; a case that doesn't ask never reads this
        // answer.
        answer({ResultNo});
        const ContractValidation v = ValidateContract(*db, -1, f, today);
        if (c.asks) {
            EXPECT_EQ(v.check.outcome, CheckResult::Declined);
            ASSERT_EQ(user->messages.size(), 1);
            EXPECT_EQ(user->lastMessage().title, "Notificari");
            EXPECT_EQ(user->lastMessage().text,
                      "Mai exista acest CNP arendas la un contract activ!\rContinuam asa?");
            EXPECT_EQ(user->lastMessage().kind, KindWarning);
        } else {
            EXPECT_TRUE(v.check.accepted());
            EXPECT_TRUE(user->messages.isEmpty());
        }
    }
}

TEST_F(ContractChecks, NewContractRemembersAndProposesDefaults) {
    // On an empty database and empty settings the proposal falls back to fixed defaults, with both
    // dates set to today.
    auto empty = NewContractForm(*db, today);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->tipCon, "ARENDA");  // no type known yet
    EXPECT_EQ(empty->dataCon, today);
    EXPECT_EQ(empty->expira, today);
    EXPECT_EQ(empty->valoare, "0");
    EXPECT_EQ(empty->tipPlata, "LEI");
    EXPECT_EQ(empty->jud1, "ALBA");

    // Written before the add; the next proposal's lessor county is checked against it below.
    ASSERT_TRUE(WriteSettingNumber("CONST", "JUDET", 20000));
    ContractForm f = validForm();
    const ContractValidation accepted = ValidateContract(*db, -1, f, today);
    ASSERT_TRUE(accepted.check.accepted());
    EXPECT_TRUE(ReadSetting("TEMP", "NUME1").isEmpty());  // checked, not stored yet
    // Only a stored add writes the TEMP values. Dates are kept as dd.MM.yyyy text, as the next two
    // checks show.
    const OperationResult added = AddContract(*db, accepted.record);
    ASSERT_TRUE(added.done()) << added.error.toStdString();
    EXPECT_EQ(ReadSetting("TEMP", "DATACON"), "01.03.2024");
    EXPECT_EQ(ReadSetting("TEMP", "EXPIRA"), "01.03.2034");

    auto next = NewContractForm(*db, today);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->tipCon, "");  // types exist: the user picks one
    // The remembered dates and both parties come back in the next new form.
    EXPECT_EQ(next->dataCon, kStart);
    EXPECT_EQ(next->expira, kEnd);
    EXPECT_EQ(next->nume1, "POPESCU ION");
    EXPECT_EQ(next->cnp1, "1800101221144");
    EXPECT_EQ(next->nume2, "AGRO SRL");
    EXPECT_EQ(next->cnp2, "18547290");
    EXPECT_EQ(next->jud1, "ARGES");

    // A change remembers nothing.
    f.nume1 = "IONESCU VASILE";
    f.nrCon = "77";
    // added.id excludes the contract's own row from the number rule.
    const ContractValidation changed = ValidateContract(*db, added.id, f, today);
    ASSERT_TRUE(changed.check.accepted());
    ASSERT_TRUE(ChangeContract(*db, added.id, changed.record).done());
    // The change did not overwrite the remembered lessor.
    EXPECT_EQ(ReadSetting("TEMP", "NUME1"), "POPESCU ION");
}

TEST_F(ContractChecks, RememberedOnlyWhenTheAddIsStored) {
    // Reads the six remembered TEMP values in a fixed order, so the snapshots can be compared as
    // lists.
    const auto remembered = [] {
        QStringList values;
        for (const char* key : {"DATACON", "EXPIRA", "NUME1", "CNP1", "NUME2", "CNP2"})
            values << ReadSetting("TEMP", key);
        return values;
    };
    ContractForm first = validForm();
    first.nrCon = "1";
    const ContractValidation v1 = ValidateContract(*db, -1, first, today);
    ASSERT_TRUE(v1.check.accepted());
    ASSERT_TRUE(AddContract(*db, v1.record).done());
    const QStringList before = remembered();
    // Snapshot after the first add, which every later step must leave as it is.
    ASSERT_EQ(before, QStringList({"01.03.2024", "01.03.2034", "POPESCU ION", "1800101221144",
                                   "AGRO SRL", "18547290"}));

    // Refused by a check: the same number, date and lessor while the first is active.
    ContractForm again = validForm();
    again.nrCon = "1";
    again.nume2 = "ALT ARENDAS SRL";
    again.cnp2 = "";
    again.expira = QDate(2040, 1, 1);
    // A refusal must not touch the remembered values.
    EXPECT_EQ(ValidateContract(*db, -1, again, today).check.outcome, CheckResult::Refused);
    EXPECT_EQ(remembered(), before);

    // Accepted by the checks, then the add fails (no change log to write to).
    ContractForm other = validForm();
    other.nrCon = "2";
    // Another date, another lessor and an empty lessor code keep the number and pair rules from
    // refusing.
    other.dataCon = QDate(2025, 5, 5);
    other.nume1 = "IONESCU DAN";
    other.cnp1 = "";
    const ContractValidation v2 = ValidateContract(*db, -1, other, today);
    ASSERT_TRUE(v2.check.accepted());
    // Releases the open database before its Log.dbf is deleted, then reopens it without that
    // table.
    db.reset();
    ASSERT_TRUE(QFile::remove(dataFolder() + "/Log.dbf"));
    reopen();
    // The add fails while writing the log.
    EXPECT_EQ(AddContract(*db, v2.record).outcome, OperationResult::Failed);
    EXPECT_EQ(remembered(), before);
    // The contract row from the failed add is not kept either.
    EXPECT_EQ(count("Contract"), 1);
}

TEST_F(ContractChecks, NewContractKeepsTheRememberedLesseeCode) {
    // The lessee's older contracts carry another code; the lookup's largest is "RO...".
    ContractForm old = validForm();
    old.nrCon = "3";
    old.cnp2 = "RO18547290";
    old.adresa2 = "Str. Garii 2";
    old.loc2 = "Lovrin";
    old.jud2 = "ARAD";
    putContract(stored(1, old));
    // stored() doesn't copy addresses, so they are set straight in the table.
    ASSERT_TRUE(db->exec("UPDATE Contract SET ADRESA2 = ?, LOC2 = ? WHERE IDCON = 1",
                         {old.adresa2, old.loc2}));
    ASSERT_TRUE(WriteSetting("TEMP", "NUME1", "POPESCU ION"));
    ASSERT_TRUE(WriteSetting("TEMP", "CNP1", "1800101221144"));
    ASSERT_TRUE(WriteSetting("TEMP", "NUME2", "AGRO SRL"));
    ASSERT_TRUE(WriteSetting("TEMP", "CNP2", "18547290"));

    auto f = NewContractForm(*db, today);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->nume1, "POPESCU ION");
    EXPECT_EQ(f->cnp1, "1800101221144");
    EXPECT_EQ(f->nume2, "AGRO SRL");
    // The remembered code wins over the lookup's "RO18547290".
    EXPECT_EQ(f->cnp2, "18547290");
    EXPECT_EQ(f->adresa2, "Str. Garii 2");  // the known lessee's address comes along
    EXPECT_EQ(f->loc2, "Lovrin");
    // The county comes from the lessee's stored contract, not from the base form.
    EXPECT_EQ(f->jud2, "ARAD");

    // An unknown remembered lessee starts without an address.
    ASSERT_TRUE(WriteSetting("TEMP", "NUME2", "FERMA NOUA SRL"));
    f = NewContractForm(*db, today);
    ASSERT_TRUE(f);
    // The remembered code is kept even though the lessee is unknown.
    EXPECT_EQ(f->cnp2, "18547290");
    EXPECT_EQ(QStringList({f->adresa2, f->loc2, f->jud2}), QStringList({"", "", ""}));
}

// The editor shows a stored payment unit or lessor county outside its fixed list as nothing
// chosen; a change then keeps what the contract has, and never blanks it.
TEST_F(ContractChecks, ChangeWithNothingChosenInAFixedListKeepsTheStoredValue) {
    struct Case {
        const char* name;
        QString storedUnit;
        QString chosen;  // the editor's unit; empty: none selected
        QString expected;
        QString storedCounty;
        QString chosenCounty;
        QString expectedCounty;
    };
    const QList<Case> cases = {
        {"blank unit, none chosen", "", "", "", "", "", ""},
        {"unit outside the list, none chosen", "GALBENI", "", "GALBENI", "ATLANTIDA", "", "ATLANTIDA"},
        {"unit in lower case, none chosen", "kg/ha", "", "kg/ha", "alba", "", "alba"},
        {"blank unit, one chosen", "", "EURO", "EURO", "", "SIBIU", "SIBIU"},
        {"unit in the list, another chosen", "LEI", "USD", "USD", "ALBA", "CLUJ", "CLUJ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db->exec("DELETE FROM Contract"));
        // Id 4 lets the change below edit the seeded row and excludes that row from the number
        // rule.
        Contract k = stored(4, validForm());
        k.tipplata = c.storedUnit;
        k.jud1 = c.storedCounty;
        putContract(k);
        auto back = ReadContract(*db, 4);
        ASSERT_TRUE(back);
        ContractForm f = ContractFormFrom(*back);
        // A unit outside the list shows as none selected.
        EXPECT_EQ(f.tipPlata, paymentUnits().contains(c.storedUnit) ? c.storedUnit : QString());
        // The same rule holds for the county: "ATLANTIDA" or lower-case "alba" shows as nothing
        // chosen.
        EXPECT_EQ(f.jud1, countyList().contains(c.storedCounty) ? c.storedCounty : QString());
        f.tipPlata = c.chosen;
        f.jud1 = c.chosenCounty;
        // A real edit, so the row is rewritten and the kept values are not just left untouched by
        // a skipped write.
        f.nume1 = "POPESCU IOAN";
        const ContractValidation v = ValidateContract(*db, 4, f, today);
        ASSERT_TRUE(v.check.accepted()) << v.check.field.toStdString() << ": "
                                        << v.check.message.toStdString();
        ASSERT_TRUE(ChangeContract(*db, 4, v.record).done());
        auto after = ReadContract(*db, 4);
        ASSERT_TRUE(after);
        // An empty choice keeps the stored value and a chosen one replaces it. For example, stored
        // "GALBENI" with nothing chosen stays "GALBENI", while "LEI" with "USD" chosen becomes
        // "USD".
        EXPECT_EQ(after->tipplata, c.expected);
        EXPECT_EQ(after->jud1, c.expectedCounty);
        EXPECT_EQ(after->nume1, "POPESCU IOAN");
    }
}

TEST_F(ContractChecks, KnownLesseeDetails) {
    ContractForm a = validForm();
    a.adresa2 = "Str. Lunga 1";
    a.loc2 = "Blaj";
    a.jud2 = "ALBA";
    putContract(stored(1, a));
    // stored() doesn't copy addresses, so they are written by UPDATE.
    ASSERT_TRUE(db->exec("UPDATE Contract SET ADRESA2 = ?, LOC2 = ? WHERE IDCON = 1", {a.adresa2, a.loc2}));
    ContractForm b = a;
    // Both rows share the lessee name, so the lookup has to combine them.
    b.jud2 = "NARNIA";  // a county that is no longer in the list shows as none
    putContract(stored(2, b));
    // The outer result reports the query's success; the inner optional is empty when no contract
    // has that lessee name.
    auto found = FindLessee(*db, "AGRO SRL");
    ASSERT_TRUE(found);
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->cnp2, "18547290");
    EXPECT_EQ((*found)->adresa2, "Str. Lunga 1");
    EXPECT_EQ((*found)->loc2, "Blaj");
    EXPECT_EQ((*found)->jud2, "");  // MAX("ALBA", "NARNIA") is not a county
    // "AGRO" is a prefix of the stored name yet finds nothing, so the name must match whole.
    auto missing = FindLessee(*db, "AGRO");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());
}

}  // namespace
