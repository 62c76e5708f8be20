// Hostile text in every field of both editors: quotes, backslashes, SQL, 300 characters and
// Romanian letters are stored cleaned and cut to the column, and never change a statement.

#include "register_fixture.h"

#include "contracts/core/contract_operations.h"
#include "contracts/core/parcel_operations.h"
#include "contracts/core/register.h"

using namespace tolvan;
using tolvan::test::RegisterTest;

namespace {

// What a user might paste: SQL, quotes of both kinds, backslashes, Romanian letters, and
// enough text to overflow any column.
QString payload() {
    // The opening text is padded with "abcdefghij" until it is at least 300 characters long, then
    // cut to exactly 300, longer than any column below.
    QString s = QString::fromUtf8("o'brien \"x\" \\ '); DELETE FROM Contract; -- ăâîşţ ");
    while (s.size() < 300)
        s += "abcdefghij";
    return s.left(300);
}
// The same after cleaning: double quotes gone, runs of spaces single.
QString cleaned(bool upper) {
    // The tail is taken from payload after the length of the raw opening, so it is the same
    // padding. Only the two double quotes disappear, which makes the result two characters shorter
    // than payload.
    QString s = QString::fromUtf8("o'brien x \\ '); DELETE FROM Contract; -- ăâîşţ ");
    QString tail = payload().mid(QString::fromUtf8("o'brien \"x\" \\ '); DELETE FROM Contract; -- ăâîşţ ").size());
    s += tail;
    return upper ? s.toUpper() : s;
}

// Pairs the form field that receives the payload with the record field read back, and says whether
// that column is stored in capitals.
struct ContractText {
    const char* column;
    QString ContractForm::*field;
    QString Contract::*stored;
    bool upper;
};

class BadInput : public RegisterTest {};

TEST_F(BadInput, ContractTextsAreCutAndHarmless) {
    const QList<ContractText> texts = {
        {"TIPCON", &ContractForm::tipCon, &Contract::tipcon, true},
        {"NRCPER", &ContractForm::nrcPer, &Contract::nrcper, true},
        {"NRIPER", &ContractForm::nriPer, &Contract::nriper, true},
        {"NUME1", &ContractForm::nume1, &Contract::nume1, true},
        {"ADRESA1", &ContractForm::adresa1, &Contract::adresa1, true},
        {"LOC1", &ContractForm::loc1, &Contract::loc1, true},
        {"MAMA", &ContractForm::mama, &Contract::mama, true},
        {"TATA", &ContractForm::tata, &Contract::tata, true},
        {"CISERIA", &ContractForm::ciSeria, &Contract::ciseria, true},
        {"CINR", &ContractForm::ciNr, &Contract::cinr, true},
        {"CIPOL", &ContractForm::ciPol, &Contract::cipol, true},
        {"ACTP", &ContractForm::actP, &Contract::actp, true},
        {"TELEFON", &ContractForm::telefon, &Contract::telefon, true},
        {"NUME2", &ContractForm::nume2, &Contract::nume2, true},
        {"ADRESA2", &ContractForm::adresa2, &Contract::adresa2, false},
        {"LOC2", &ContractForm::loc2, &Contract::loc2, false},
        {"OBS", &ContractForm::obs, &Contract::obs, false},
        {"NOTIFICARI", &ContractForm::notificari, &Contract::notificari, false},
    };
    // Column widths used to cut the expected text. For example, CISERIA at 4 expects the first
    // four characters of the upper-cased cleaned text.
    const QMap<QString, int> widths = {{"TIPCON", 32}, {"NRCPER", 12}, {"NRIPER", 12}, {"NUME1", 40},
                                       {"ADRESA1", 80}, {"LOC1", 24}, {"MAMA", 24}, {"TATA", 24},
                                       {"CISERIA", 4}, {"CINR", 10}, {"CIPOL", 32}, {"ACTP", 240},
                                       {"TELEFON", 25}, {"NUME2", 250}, {"ADRESA2", 80}, {"LOC2", 24},
                                       {"OBS", 254}, {"NOTIFICARI", 200}};
    // n is both the contract number and the expected row count after each pass. This proves the
    // pasted DELETE text removed nothing and no pass wrote twice.
    int n = 0;
    for (const ContractText& t : texts) {
        SCOPED_TRACE(t.column);
        ++n;
        ContractForm f;
        f.tipCon = "ARENDA";
        f.nrCon = QString::number(n);
        f.dataCon = QDate(2020, 1, 1);
        f.expira = QDate(2040, 1, 1);
        f.nume1 = "POPESCU ION";
        f.nume2 = "AGRO SRL";
        f.jud2 = "ALBA";
        f.valoare = "1";
        f.tipPlata = "LEI";
        f.*(t.field) = payload();
        for (int i = 0; i < 3; ++i)
            user->messageAnswers.enqueue(ResultYes);  // the same deed or pair asks
        const ContractValidation v = ValidateContract(*db, -1, f, today);
        ASSERT_TRUE(v.check.accepted()) << v.check.message.toStdString();
        const OperationResult r = AddContract(*db, v.record);
        ASSERT_TRUE(r.done()) << r.error.toStdString();
        auto back = ReadContract(*db, r.id);
        ASSERT_TRUE(back);
        // The expected value is cleaned, cut to the width, then trimmed, because a cut can end on
        // a space the stored value does not keep.
        EXPECT_EQ((*back).*(t.stored), cleaned(t.upper).left(widths[t.column]).trimmed());
        EXPECT_EQ(count("Contract"), n);
    }
    // The log text of the lessor case carries the cut name and is itself cut to 120.
    const QString lessor = cleaned(true).left(40);
    // NUME1 is the fourth entry, so its contract is Nr.4. The name in the log is the cleaned
    // capitals cut to NUME1's 40, and the whole log line is then cut to 120.
    EXPECT_TRUE(logTexts().contains(("Adaugare Contract Nr.4 / 01.01.2020, " + lessor + ".").left(120)));
}

TEST_F(BadInput, ValidatedContractFieldsRefuseIt) {
    // Fields checked by format: the payload never passes, the refusal names the field, and nothing
    // is written, as the final count of 0 shows.
    const QList<std::pair<QString ContractForm::*, QString>> fields = {
        {&ContractForm::cnp1, "CNP1"},   {&ContractForm::cnp2, "CNP2"},
        {&ContractForm::jud1, "Jud1"},   {&ContractForm::jud2, "Jud2"},
        {&ContractForm::email, "Email"}, {&ContractForm::tipPlata, "TipPlata"},
        {&ContractForm::nrCon, "NrCon"}, {&ContractForm::valoare, "Valoare"},
        {&ContractForm::nrInreg, "NrInreg"},
    };
    for (const auto& [field, name] : fields) {
        SCOPED_TRACE(name.toStdString());
        ContractForm f;
        f.tipCon = "ARENDA";
        f.nrCon = "1";
        f.dataCon = QDate(2020, 1, 1);
        f.expira = QDate(2040, 1, 1);
        f.nume1 = "POPESCU ION";
        f.nume2 = "AGRO SRL";
        f.jud2 = "ALBA";
        f.tipPlata = "LEI";
        f.*field = payload();
        const ContractValidation v = ValidateContract(*db, -1, f, today);
        EXPECT_EQ(v.check.outcome, CheckResult::Refused);
        EXPECT_EQ(v.check.field, name);
    }
    EXPECT_EQ(count("Contract"), 0);
}

// A control character between letters leaves no gap (POP\x01ESCU becomes POPESCU), while a tab and
// a CR LF pair each end up as one space. Trailing ones are dropped.
TEST_F(BadInput, ControlCharactersNeverReachTheTables) {
    ContractForm f;
    f.tipCon = "ARENDA";
    f.nrCon = "1";
    f.dataCon = QDate(2020, 1, 1);
    f.expira = QDate(2040, 1, 1);
    f.nume1 = QStringLiteral("POP\x01" "ESCU\x1f ION\x7f");
    f.adresa1 = QStringLiteral("STR.\tMORII\r\nNR. 4");
    f.nume2 = QStringLiteral("AGRO\x1b SRL");
    f.jud2 = "ALBA";
    f.valoare = "1";
    f.tipPlata = "LEI";
    // The memos keep their lines and tabs, nothing else.
    f.obs = QStringLiteral("rand 1\nrand\t2\x07");
    // The leading \x02 goes, and the trailing line break is trimmed with the rest of the memo's
    // ends.
    f.notificari = QStringLiteral("\x02notificat\r\n");
    const ContractValidation v = ValidateContract(*db, -1, f, today);
    ASSERT_TRUE(v.check.accepted()) << v.check.message.toStdString();
    const OperationResult r = AddContract(*db, v.record);
    ASSERT_TRUE(r.done()) << r.error.toStdString();
    const auto back = ReadContract(*db, r.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nume1, "POPESCU ION");
    EXPECT_EQ(back->adresa1, "STR. MORII NR. 4");
    EXPECT_EQ(back->nume2, "AGRO SRL");
    EXPECT_EQ(back->obs, "rand 1\nrand\t2");
    EXPECT_EQ(back->notificari, "notificat");

    // The same rule holds for parcel texts: a vertical tab or form feed next to a space leaves a
    // single space.
    ParcelForm p = *NewParcelForm(*db);
    p.parcNr = "7";
    p.supraf = "1";
    p.vecinN = QStringLiteral("DRUM\x0b DE\x0c EXPLOATARE");
    const ParcelValidation pv = ValidateParcel(*db, -1, p, f.dataCon, f.expira);
    ASSERT_TRUE(pv.check.accepted()) << pv.check.message.toStdString();
    const OperationResult pr = AddParcel(*db, r.id, pv.record);
    ASSERT_TRUE(pr.done()) << pr.error.toStdString();
    EXPECT_EQ(ReadParcel(*db, pr.id)->vecinn, "DRUM DE EXPLOATARE");
}

// Like ContractText, but every parcel text is stored in capitals, so only the width varies.
struct ParcelText {
    const char* column;
    QString ParcelForm::*field;
    QString Parcel::*stored;
    int width;
};

TEST_F(BadInput, ParcelTextsAreCutAndHarmless) {
    // The contract is inserted directly with id 1, so parcels can be added to it without going
    // through contract validation.
    Contract c;
    c.idcon = 1;
    c.nrcon = 1;
    c.datacon = QDate(2020, 1, 1);
    c.expira = QDate(2040, 1, 1);
    c.nume1 = "POPESCU ION";
    putContract(c);
    const QList<ParcelText> texts = {
        {"ACT", &ParcelForm::act, &Parcel::act, 32},
        {"TARLADEN", &ParcelForm::tarlaDen, &Parcel::tarladen, 32},
        {"TARLANR", &ParcelForm::tarlaNr, &Parcel::tarlanr, 32},
        {"PARCDET", &ParcelForm::parcDet, &Parcel::parcdet, 20},
        {"ACULTNR", &ParcelForm::acultNr, &Parcel::acultnr, 4},
        {"NRCAD", &ParcelForm::nrCad, &Parcel::nrcad, 30},
        {"NRCADOLD", &ParcelForm::nrCadOld, &Parcel::nrcadold, 30},
        {"CULTURA", &ParcelForm::cultura, &Parcel::cultura, 40},
        {"VECINN", &ParcelForm::vecinN, &Parcel::vecinn, 100},
        {"VECINE", &ParcelForm::vecinE, &Parcel::vecine, 100},
        {"VECINS", &ParcelForm::vecinS, &Parcel::vecins, 100},
        {"VECINV", &ParcelForm::vecinV, &Parcel::vecinv, 100},
        {"LOCALIT", &ParcelForm::localit, &Parcel::localit, 32},
    };
    int n = 0;
    for (const ParcelText& t : texts) {
        SCOPED_TRACE(t.column);
        ++n;
        ParcelForm f = *NewParcelForm(*db);
        f.parcNr = QString::number(n);
        f.supraf = "1";
        f.*(t.field) = payload();
        const ParcelValidation v = ValidateParcel(*db, -1, f, c.datacon, c.expira);
        ASSERT_TRUE(v.check.accepted()) << v.check.message.toStdString();
        const OperationResult r = AddParcel(*db, 1, v.record);
        ASSERT_TRUE(r.done()) << r.error.toStdString();
        auto back = ReadParcel(*db, r.id);
        ASSERT_TRUE(back);
        EXPECT_EQ((*back).*(t.stored), cleaned(true).left(t.width).trimmed());
        EXPECT_EQ(count("Parcele"), n);
    }
    EXPECT_EQ(count("Contract"), 1);
    // Every parcel has SUPRAF 1, so after the 13 passes the contract's total area must be 13: each
    // add updates the total kept on the contract.
    EXPECT_DOUBLE_EQ(*ReadContract(*db, 1)->supraft, double(n));

    // These parcel fields are checked by format; the payload is refused in each, and the parcel
    // count does not change.
    for (QString ParcelForm::*field : {&ParcelForm::siruta, &ParcelForm::categ, &ParcelForm::supraf,
                                       &ParcelForm::blocF}) {
        ParcelForm f = *NewParcelForm(*db);
        f.supraf = "1";
        f.*field = payload();
        EXPECT_EQ(ValidateParcel(*db, -1, f, c.datacon, c.expira).check.outcome, CheckResult::Refused);
    }
    EXPECT_EQ(count("Parcele"), n);
}

// The stored name holds a single quote, a backslash and Romanian letters. A shorter search text
// with the same characters still matches, so matching treats them as plain text.
TEST_F(BadInput, SearchBoxesWithHostileText) {
    Contract c;
    c.idcon = 1;
    c.nrcon = 1;
    c.expira = today;
    c.nume1 = QString::fromUtf8("O'BRIEN \\ ĂÂ");
    putContract(c);
    auto stored = ReadContracts(*db);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1);
    RegisterSearch s;
    s.nume1 = QString::fromUtf8("O'BRIEN \\ Ă");
    EXPECT_TRUE(ContractMatches(stored->first(), s, today));
    // The payload in four search boxes matches nothing, and the DELETE in it removes no row.
    s.nume1 = payload();
    s.nume2 = payload();
    s.nrcPer = payload();
    s.tipCon = payload();
    EXPECT_FALSE(ContractMatches(stored->first(), s, today));
    EXPECT_EQ(count("Contract"), 1);
}

}  // namespace
