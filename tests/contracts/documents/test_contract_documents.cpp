// The written contract and the sale request on a real data folder, and the move of tarla
// names to the title deed. The office suite reads the written contract back through its
// PDF text when soffice and pdftotext are installed.
//
// Set TOLVAN_KEEP_DOCUMENTS to a folder to keep the written contract and its PDF.

#include "contracts/core/contract_documents.h"
#include "contracts/core/contract_operations.h"
#include "contracts/core/data_checks.h"
#include "contracts/core/register.h"
#include "contracts/core/rtf_replace.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"

#include "contracts/core/register_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tolvan {
namespace {

using test::RegisterTest;

// Returns an empty array when the file cannot be opened, so the contains() checks that follow fail
// rather than stop the test.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns the first value for the placeholder, or "<absent>" when the list lacks it. Tests can
// then tell a missing placeholder from one that prints blank (" ").
QString valueOf(const Placeholders& list, const QString& placeholder) {
    for (const auto& [p, v] : list)
        if (p == placeholder)
            return v;
    return QStringLiteral("<absent>");
}

// --- values of the placeholders ---------------------------------------------------------

struct DurationCase {
    const char* name;
    QDate from, to;
    const char* text;
};

class Duration : public ::testing::TestWithParam<DurationCase> {};

// Only months count, days are ignored. 2015-03-31 to 2016-03-01 is 12 × 1 + (3 − 3) = 12 months,
// so "1 (unu) ani". 2015-12-31 to 2016-02-01 is 12 + (2 − 12) = 2 months. 2015-03-01 to 2017-02-28
// is 23 months, not a whole number of years, so it is printed in months.
TEST_P(Duration, MonthsOrYearsInWords) {
    EXPECT_EQ(ContractDuration(GetParam().from, GetParam().to).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Duration,
    ::testing::Values(
        DurationCase{"FiveYears", {2015, 3, 1}, {2020, 3, 1}, "5 (cinci) ani"},
        DurationCase{"DaysIgnored", {2015, 3, 1}, {2017, 2, 28}, "23 (douazecisitrei) luni"},
        DurationCase{"OneYearMasculine", {2015, 3, 31}, {2016, 3, 1}, "1 (unu) ani"},
        DurationCase{"TwoMonthsMasculine", {2015, 12, 31}, {2016, 2, 1}, "2 (doi) luni"},
        DurationCase{"TwelveYears", {2010, 1, 1}, {2022, 1, 1}, "12 (doisprezece) ani"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each of the six known units gets its own phrase. An unknown unit such as "TONE" is printed as
// itself.
TEST(RentPhrase, SixUnitsAndAnUnknownOne) {
    EXPECT_EQ(RentPhrase("LEI"),
              QString::fromUtf8("lei/ha sau in produse \u00een echivalentul acestei sume la "
                                "pretul pietei, in functie de anul productiv"));
    EXPECT_EQ(RentPhrase("KG/HA"),
              QString::fromUtf8("kg/ha sau \u00een bani, \u00een echivalentul acestei cantitati "
                                "la pretul pietei, in functie de anul productiv"));
    EXPECT_EQ(
        RentPhrase("PROCENT"),
        QString::fromUtf8("% din productia obtinuta sau \u00een bani, \u00een echivalentul "
                          "acestei cantitati la pretul pietei, in functie de anul productiv"));
    EXPECT_EQ(RentPhrase("EURO"), "EURO la cursul BNR din ziua platii");
    EXPECT_EQ(RentPhrase("USD"), "USD la cursul BNR din ziua platii");
    EXPECT_EQ(RentPhrase("PRET FIX"),
              QString::fromUtf8("lei sau in produse \u00een echivalentul acestei sume la pretul "
                                "pietei, in functie de anul productiv"));
    EXPECT_EQ(RentPhrase("TONE"), "TONE");
}

// Money units (LEI, PRET FIX, EURO, USD) print two decimals; the other units print their shortest
// form, so 1000 KG/HA stays "1000".
TEST(RentValueText, MoneyWithTwoDecimalsQuantitiesShortest) {
    const struct {
        double value;
        const char* unit;
        const char* text;
    } cases[] = {
        {1234.5, "LEI", "1234.50"},  {600, "PRET FIX", "600.00"}, {150.25, "EURO", "150.25"},
        {99, "USD", "99.00"},        {1000, "KG/HA", "1000"},     {12.5, "PROCENT", "12.5"},
        {0.1234, "TONE", "0.1234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RentValueText(c.value, c.unit), c.text) << c.unit;
}

// The suffix " A " is padded so that trimming shows up as "12/A". The lessor's name holds a
// non-Latin-1 letter, the lessor's CNP gives 12.03.1985, and the lessee has a company code in
// place of a CNP.
Contract sampleContract() {
    Contract c;
    c.idcon = 17;
    c.tipcon = "ARENDA";
    c.nrcon = 12;
    c.nrcper = " A ";
    c.datacon = {2015, 3, 1};
    c.nrinreg = 345;
    c.datainreg = {2015, 3, 5};
    c.expira = {2020, 3, 1};
    c.nume1 = QString::fromUtf8("POPESCU \u015eTEFAN");
    c.cnp1 = "1850312226668";
    c.adresa1 = "Str. Morii nr. 4";
    c.loc1 = "PODU ILOAIEI";
    c.jud1 = "IASI";
    c.nume2 = "SC AGROSERV SRL";
    c.cnp2 = "RO1234567";
    c.adresa2 = "Str. Garii nr. 2";
    c.supraft = 4.25;
    c.valoare = 1000;
    c.tipplata = "LEI";
    return c;
}

// Three parcels of contract 17 whose areas add up to the contract's 4.25: 1.5 + 2 + 0.75. Parcel
// 102 has a blank detail.
QList<Parcel> sampleParcels() {
    auto parcel = [](qint64 id, const char* tarla, const char* nr, qint64 parc, const char* det,
                     const char* categ, double area) {
        Parcel p;
        p.idcon = 17;
        p.idparc = id;
        p.tarladen = QString::fromLatin1(tarla);
        p.tarlanr = QString::fromLatin1(nr);
        p.parcnr = parc;
        p.parcdet = QString::fromLatin1(det);
        p.categ = QString::fromLatin1(categ);
        p.supraf = area;
        p.vecinn = "DRUM";
        p.act = "TP 1234/1995";
        p.localit = "PODU ILOAIEI";
        return p;
    };
    return {parcel(101, "La Lunca", "T12", 5, "2", "A", 1.5),
            parcel(102, "Dealul Mare", "T13", 41, "", "A", 2),
            parcel(103, "Valea Seaca", "T14", 7, "1", "F", 0.75)};
}

TEST(WrittenContractPlaceholders, NumbersParcelsAndBlankRows) {
    const Placeholders list = WrittenContractPlaceholders(sampleContract(), sampleParcels());
    EXPECT_EQ(valueOf(list, "[NRCON]"), "12/A");
    EXPECT_EQ(valueOf(list, "[DATACON]"), "01.03.2015");
    EXPECT_EQ(valueOf(list, "[NRINREG]"), "345");
    EXPECT_EQ(valueOf(list, "[SUPRAFT]"), "4.25");
    // Row numbers carry a dot. A detail is printed after a slash, and a blank detail prints " ".
    EXPECT_EQ(valueOf(list, "[N3]"), "3.");
    EXPECT_EQ(valueOf(list, "[PARCDET1]"), "/2");
    EXPECT_EQ(valueOf(list, "[PARCDET2]"), " ");
    EXPECT_EQ(valueOf(list, "[SUPRAF3]"), "0.75");
    // Rows beyond the parcels print empty up to the 80th; their numbers stay as typed.
    EXPECT_EQ(valueOf(list, "[TARLANR4]"), " ");
    EXPECT_EQ(valueOf(list, "[NRCRT80]"), " ");
    EXPECT_EQ(valueOf(list, "[ACT80]"), " ");
    // N exists only for real parcel rows, while the other row placeholders go on to 80 and none
    // goes past it.
    EXPECT_EQ(valueOf(list, "[N4]"), "<absent>");
    EXPECT_EQ(valueOf(list, "[TARLANR81]"), "<absent>");
    // The lessor's birth date comes from the CNP.
    EXPECT_EQ(valueOf(list, "[DATAN1]"), "12.03.1985");
    EXPECT_EQ(valueOf(list, "[DURATA]"), "5 (cinci) ani");
    // The order the filler needs: the contract's columns, then each parcel after its number,
    // the four person and duration values last.
    EXPECT_EQ(list.first().first, "[IDCON]");
    EXPECT_EQ(list.at(3).first, "[DATACON]");
    EXPECT_EQ(list.last().first, "[DURATA]");
    // Returns the placeholder's index in the list, or the list size when it is absent.
    const auto at = [&](const QString& p) {
        return std::find_if(list.begin(), list.end(), [&](const auto& x) { return x.first == p; }) -
               list.begin();
    };
    // IDCON2 right after N2 shows that each parcel's fields follow its number. ACT3 before IDCON4
    // shows that parcel 3's fields end before the blank row 4 begins.
    EXPECT_EQ(at("[IDCON2]"), at("[N2]") + 1);
    EXPECT_LT(at("[ACT3]"), at("[IDCON4]"));
}

TEST(WrittenContractPlaceholders, NumberZeroPrintsUnderscores) {
    Contract c = sampleContract();
    c.nrcon = 0;
    c.nrinreg = 0;
    const Placeholders list = WrittenContractPlaceholders(c, {});
    // With number 0, the registration date is printed as underscores too, even though a date is
    // set.
    EXPECT_EQ(valueOf(list, "[NRCON]"), "______________");
    EXPECT_EQ(valueOf(list, "[DATACON]"), "________________");
    EXPECT_EQ(valueOf(list, "[NRINREG]"), "______________");
    EXPECT_EQ(valueOf(list, "[DATAINREG]"), "________________");
    // Without parcels the one numbered row prints empty.
    EXPECT_EQ(valueOf(list, "[N1]"), " ");
    EXPECT_EQ(valueOf(list, "[TARLANR1]"), " ");
}

// datan is " - " when no date is taken from the CNP. dl and subsemnat are the forms of address
// picked for the lessor.
struct PersonCase {
    const char* name;
    const char* cnp;
    const char* datan;
    const char* dl;
    const char* subsemnat;
};

class PersonForms : public ::testing::TestWithParam<PersonCase> {};

TEST_P(PersonForms, BirthDateAndAddress) {
    Contract c = sampleContract();
    c.cnp1 = QString::fromLatin1(GetParam().cnp);
    const Placeholders list = WrittenContractPlaceholders(c, sampleParcels());
    EXPECT_EQ(valueOf(list, "[DATAN1]").toStdString(), GetParam().datan);
    EXPECT_EQ(valueOf(list, "[DL]").toStdString(), GetParam().dl);
    EXPECT_EQ(valueOf(list, "[SUBSEMNAT]").toStdString(), GetParam().subsemnat);
}

// Every invalid CNP prints " - " and the masculine forms. This holds even for WrongCheckDigit,
// whose date PersonalCodeBirthDate can still read. A first digit of 6 gives a birth date in 2001.
INSTANTIATE_TEST_SUITE_P(
    Table, PersonForms,
    ::testing::Values(PersonCase{"Man", "1850312226668", "12.03.1985", "Dl.", "Subsemnatul"},
                      PersonCase{"Woman", "2850312226661", "12.03.1985", "D-na.", "Subsemnata"},
                      PersonCase{"WomanBornAfter2000", "6010101226668", "01.01.2001", "D-na.",
                                 "Subsemnata"},
                      PersonCase{"Empty", "", " - ", "Dl.", "Subsemnatul"},
                      PersonCase{"WrongCheckDigit", "2850312226662", " - ", "Dl.", "Subsemnatul"},
                      PersonCase{"NoSuchDate", "2850230226663", " - ", "Dl.", "Subsemnatul"},
                      PersonCase{"CompanyCode", "RO1234567", " - ", "Dl.", "Subsemnatul"}),
    [](const auto& info) { return std::string(info.param.name); });

// The town hall comes from the parcel's locality, and the parcel number from number and detail.
// The request date comes from the last argument. The typed price is printed with two decimals and
// in words. A blank detail drops the slash.
TEST(SaleRequestPlaceholders, ParcelPriceAndTownHall) {
    const Parcel p = sampleParcels().first();
    const Placeholders list = SaleRequestPlaceholders(sampleContract(), p, "25000", {2026, 12, 16});
    EXPECT_EQ(valueOf(list, "[PRIMARIA]"), "U.A.T. PODU ILOAIEI");
    EXPECT_EQ(valueOf(list, "[NRPARC]"), "5/2");
    EXPECT_EQ(valueOf(list, "[DATAN]"), "12.03.1985");
    EXPECT_EQ(valueOf(list, "[DATAC]"), "16.12.2026");
    EXPECT_EQ(valueOf(list, "[PRET]"), "25000.00");
    EXPECT_EQ(valueOf(list, "[PRETL]"), "douazecisicincimii lei si zero bani");
    EXPECT_EQ(valueOf(SaleRequestPlaceholders(sampleContract(), p, "1234.5", {}), "[PRET]"),
              "1234.50");
    Parcel blankDetail = p;
    blankDetail.parcdet = "  ";
    EXPECT_EQ(valueOf(SaleRequestPlaceholders(sampleContract(), blankDetail, "1", {}), "[NRPARC]"),
              "5");
}

// --- documents on a data folder ---------------------------------------------------------

class Documents : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        // The data folder of a fresh install: the templates written from the program.
        DeployEmbeddedFiles();
        contract = sampleContract();
        putContract(contract);
        for (const Parcel& p : sampleParcels()) putParcel(p);
        auto read = ReadParcels(*db, 17);
        ASSERT_TRUE(read);
        parcels = *read;
    }
    Contract contract;
    QList<Parcel> parcels;
};

TEST_F(Documents, WrittenContractMadeOnceThenReusedWithItsEdits) {
    // The first print writes C17.rtf in the data folder, opens it and logs one line with the
    // lessee's name.
    const DocumentResult first = OpenContractDocument(*db, contract, parcels);
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    EXPECT_EQ(first.path, dataFolder() + "/C17.rtf");
    EXPECT_FALSE(first.reused);
    EXPECT_EQ(user->openedDocuments, QStringList{first.path});
    EXPECT_EQ(logTexts(), QStringList{"Vizualizare/Listare Contract SC AGROSERV SRL"});

    const QByteArray rtf = readFile(first.path);
    EXPECT_TRUE(RtfTemplate::parse(rtf, "C17.rtf"));
    // Matches any bracketed name starting with a letter. Finding one means a placeholder was left
    // unfilled.
    static const QRegularExpression placeholder(R"(\[[A-Za-z][A-Za-z0-9*]*\])");
    const auto left = placeholder.match(QString::fromLatin1(rtf));
    EXPECT_FALSE(left.hasMatch()) << left.captured(0).toStdString();
    // The template's copy with the repeated rows stays in the program folder; the user's
    // template keeps its single row.
    EXPECT_TRUE(QFile::exists(m_dir.path() + "/ModCon0.rtf"));
    // The working copy holds a third row's placeholder, so its rows were repeated.
    EXPECT_TRUE(readFile(m_dir.path() + "/ModCon0.rtf").contains("[TarlaNr3]"));
    EXPECT_FALSE(readFile(dataFolder() + "/ModCon3.rtf").contains("[TarlaNr1]"));

    // The user edits the written contract; the next print opens it as it is.
    QByteArray edited = rtf;
    edited.replace("SC AGROSERV SRL", "SC AGROSERV EDITAT SRL");
    {
        QFile f(first.path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(edited);
    }
    const DocumentResult second = OpenContractDocument(*db, contract, parcels);
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(second.reused);
    EXPECT_EQ(second.path, first.path);
    EXPECT_EQ(readFile(second.path), edited);
    EXPECT_EQ(user->openedDocuments, (QStringList{first.path, first.path}));
    EXPECT_EQ(logTexts().size(), 1);
}

TEST_F(Documents, RebuildQuestionAfterAChangeDeletesTheWrittenContract) {
    // This call takes only the contract id and writes C17.rtf.
    ASSERT_TRUE(WriteContractDocument(*db, 17).ok());
    ASSERT_TRUE(QFile::exists(dataFolder() + "/C17.rtf"));

    // "&Nu" keeps it; "&Da" removes it and the next print builds it with the new values.
    Contract changed = contract;
    changed.nume2 = "SC NOUL ARENDAS SRL";
    // ChangeContract asks the rebuild question because C17.rtf exists. No keeps the file.
    answer({ResultNo});
    ASSERT_TRUE(ChangeContract(*db, 17, changed).done());
    EXPECT_EQ(user->lastMessage().text, "Doriti sa refaceti vechiul contract scris?");
    EXPECT_TRUE(QFile::exists(dataFolder() + "/C17.rtf"));

    answer({ResultYes});
    ASSERT_TRUE(ChangeContract(*db, 17, changed).done());
    EXPECT_FALSE(QFile::exists(dataFolder() + "/C17.rtf"));

    // After Yes deleted the file, a new print builds it again and carries the changed lessee.
    const DocumentResult rebuilt = WriteContractDocument(*db, 17);
    ASSERT_TRUE(rebuilt.ok()) << rebuilt.error.toStdString();
    EXPECT_FALSE(rebuilt.reused);
    EXPECT_TRUE(readFile(rebuilt.path).contains("SC NOUL ARENDAS SRL"));
}

TEST_F(Documents, MissingTemplateDeployedAgainAndUseAgreementChosen) {
    // The missing template is written again from the program. Type UTILIZARE takes ModCon4.rtf,
    // whose text differs from the lease's. WriteContractDocument alone opens nothing.
    QFile::remove(dataFolder() + "/ModCon4.rtf");
    contract.tipcon = "UTILIZARE";
    const DocumentResult r = WriteContractDocument(*db, contract, parcels);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(QFile::exists(dataFolder() + "/ModCon4.rtf"));
    const QByteArray rtf = readFile(r.path);
    EXPECT_TRUE(rtf.contains("ACORD DE UTILIZARE"));
    EXPECT_FALSE(rtf.contains("CONTRACT DE ARENDARE"));
    EXPECT_TRUE(user->openedDocuments.isEmpty());
}

TEST_F(Documents, TemplateThatCannotBeFilledLeavesNoWrittenContract) {
    // A template damaged by hand: refused with the filler's message, no file in the way of
    // the next attempt, nothing logged.
    QFile f(dataFolder() + "/ModCon3.rtf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An RTF with no paragraph at all is something the filler cannot fill.
    f.write("{\\rtf1 no paragraph at all}");
    f.close();
    const DocumentResult r = OpenContractDocument(*db, contract, parcels);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(QFile::exists(dataFolder() + "/C17.rtf"));
    EXPECT_TRUE(user->openedDocuments.isEmpty());
    EXPECT_TRUE(logTexts().isEmpty());
}

// A damaged template is reported as the user's file, with an offset inside it: never the
// working copy, whose repeated rows would put the offset past the file's end.
TEST_F(Documents, DamagedTemplateNamedAsTheUsersFile) {
    const QString templ = dataFolder() + "/ModCon3.rtf";
    const QByteArray good = readFile(templ);
    ASSERT_TRUE(good.trimmed().endsWith('}'));
    // Without its last brace the damage is found at the end of the file, offset unclosed.size().
    // With text after the end, the offset is good.size(), the first byte after the closing brace.
    const QByteArray unclosed = good.left(good.lastIndexOf('}'));
    const QByteArray runOn = good + "more text\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        qsizetype offset;
    } cases[] = {
        {"last brace missing", unclosed, unclosed.size()},
        {"text after the end", runOn, good.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(templ);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const DocumentResult r = WriteContractDocument(*db, contract, parcels);
        EXPECT_FALSE(r.ok());
        // The error must start with the user's template path, then "octetul" and the offset.
        EXPECT_TRUE(r.error.startsWith(templ + ", octetul " + QString::number(c.offset) + ": "))
            << r.error.toStdString();
        EXPECT_FALSE(r.error.contains("ModCon0")) << r.error.toStdString();
        EXPECT_FALSE(QFile::exists(dataFolder() + "/C17.rtf"));
    }
    EXPECT_TRUE(logTexts().isEmpty());
}

// A link named like the written contract is never written through, dangling or not.
TEST_F(Documents, LinkInTheWrittenContractsPlaceIsRefused) {
    const QString outside = m_dir.path() + "/outside";
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString target = outside + "/victim.rtf";
    const QString link = dataFolder() + "/C17.rtf";
    // The link points to a file that does not exist, in another folder. The error must name the
    // link, the target must never be created, and the link must stay a link.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
              0);
    const DocumentResult r = OpenContractDocument(*db, contract, parcels);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(link) && r.error.contains("legatura simbolica"))
        << r.error.toStdString();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(user->openedDocuments.isEmpty());
    EXPECT_TRUE(logTexts().isEmpty());
}

// What the user typed prints as typed: placeholders in a value stay text, line breaks stay
// line breaks.
TEST_F(Documents, TypedPlaceholdersAndLineBreaksPrintAsTyped) {
    Contract c = contract;
    // Text that looks like placeholders is filled in once and not replaced again. The line break
    // becomes RTF's \line.
    c.adresa1 = "STR [NUME2] NR [VALOARE]";
    c.adresa2 = "LINE1\nLINE2";
    const DocumentResult r = WriteContractDocument(*db, c, parcels);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const QByteArray rtf = readFile(r.path);
    EXPECT_TRUE(rtf.contains("STR [NUME2] NR [VALOARE]")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("STR SC AGROSERV SRL"));
    EXPECT_TRUE(rtf.contains("LINE1\\line LINE2"));

    // The rest needs soffice. It converts the written contract to UTF-8 text with its own profile
    // inside the test folder.
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    QProcess soffice;
    soffice.start("soffice", {"-env:UserInstallation=file://" + m_dir.path() + "/profile",
                              "--headless", "--convert-to", "txt:Text (encoded):UTF8", "--outdir",
                              m_dir.path(), r.path});
    ASSERT_TRUE(soffice.waitForFinished(240000));
    const QString text = QString::fromUtf8(readFile(m_dir.path() + "/C17.txt"));
    ASSERT_FALSE(text.isEmpty()) << soffice.readAllStandardError().toStdString();
    EXPECT_TRUE(text.contains("STR [NUME2] NR [VALOARE]")) << text.toStdString();
    // The break must become a real new line in the text, not two lines run together.
    EXPECT_TRUE(text.contains(QRegularExpression("LINE1\\s*\\n\\s*LINE2"))) << text.toStdString();
    EXPECT_FALSE(text.contains("LINE1LINE2"));
}

TEST_F(Documents, SaleRequestFilledAndOpenedNothingLogged) {
    // The sale request is written to the program folder as COF0.rtf and opened, and nothing is
    // logged. The price in words may come in either case.
    const DocumentResult r = SaleRequestDocument(contract, parcels.first(), "25000");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.path, m_dir.path() + "/COF0.rtf");
    EXPECT_EQ(user->openedDocuments, QStringList{r.path});
    const QByteArray rtf = readFile(r.path);
    EXPECT_TRUE(rtf.contains("DOUAZECISICINCIMII LEI SI ZERO BANI") ||
                rtf.contains("douazecisicincimii lei si zero bani"));
    EXPECT_TRUE(rtf.contains("U.A.T. PODU ILOAIEI"));
    EXPECT_TRUE(logTexts().isEmpty());

    // Once its template COf.rtf is gone from the data folder, the next request fails and names
    // that file.
    QFile::remove(dataFolder() + "/COf.rtf");
    const DocumentResult missing = SaleRequestDocument(contract, parcels.first(), "25000");
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.contains("COf.rtf")) << missing.error.toStdString();
}

// The text the office suite reads from a PDF.
QString pdfText(const QString& pdf) {
    // Returns the -layout text with whitespace collapsed to single spaces, or an empty string when
    // pdftotext fails or runs past 60 seconds.
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

bool inOrder(const QString& text, const QStringList& parts) {
    // Each part is searched from the end of the previous one, so the parts must occur in this
    // order without overlapping.
    qsizetype at = 0;
    for (const QString& part : parts) {
        at = text.indexOf(part, at);
        if (at < 0)
            return false;
        at += part.size();
    }
    return true;
}

TEST_F(Documents, OfficeSuiteReadsTheWrittenContract) {
    if (QStandardPaths::findExecutable("soffice").isEmpty() ||
        QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "soffice or pdftotext is not installed";
    const DocumentResult r = WriteContractDocument(*db, 17);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    QProcess soffice;
    soffice.start("soffice",
                  {"-env:UserInstallation=file://" + m_dir.path() + "/profile", "--headless",
                   "--convert-to", "pdf", "--outdir", m_dir.path(), r.path});
    ASSERT_TRUE(soffice.waitForFinished(240000));
    const QString pdf = m_dir.path() + "/C17.pdf";
    ASSERT_TRUE(QFile::exists(pdf)) << soffice.readAllStandardError().toStdString();
    // When TOLVAN_KEEP_DOCUMENTS is set, the RTF and the PDF are copied there, replacing copies
    // from an earlier run.
    if (const QString keep = qEnvironmentVariable("TOLVAN_KEEP_DOCUMENTS"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        for (const QString& f : {r.path, pdf}) {
            QFile::remove(keep + "/" + QFileInfo(f).fileName());
            QFile::copy(f, keep + "/" + QFileInfo(f).fileName());
        }
    }
    const QString text = pdfText(pdf);
    const QString lessor = QString::fromUtf8("POPESCU \u015eTEFAN");
    EXPECT_TRUE(inOrder(text, {"CONTRACT DE ARENDARE", "Nr. 12/A din 01.03.2015"}))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Dl. " + lessor + ", nascut(a) la data de 12.03.1985"));
    // Each row reads: number, tarla number, parcel/detail, category, area, then "N:" and the
    // neighbour, then the deed. The rows end with the 4.25 total.
    EXPECT_TRUE(
        inOrder(text, {"1. T12 5/2 A 1.5 N:DRUM", "TP 1234/1995", "2. T13 41 A 2 N:DRUM",
                       "TP 1234/1995", "3. T14 7/1 F 0.75 N:DRUM", "TP 1234/1995", "TOTAL 4.25"}))
        << text.toStdString();
    // The blank rows up to 80 print no row number.
    EXPECT_FALSE(text.contains("4. "));
    EXPECT_TRUE(text.contains("pe o durata de 5 (cinci) ani, incepand cu data de 01.03.2015"));
    EXPECT_TRUE(text.contains(QString::fromUtf8(
        "1000.00 lei/ha sau in produse \u00een echivalentul acestei sume la pretul pietei")));
    EXPECT_TRUE(inOrder(text, {"SC AGROSERV SRL", lessor}));
}

// --- tarla names to the title deed ------------------------------------------------------

class TarlaMove : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        // The three parcels are one with a name and a deed, one with a blank name, and one on
        // contract 99, which does not exist, with a name and a blank deed.
        Contract c = sampleContract();
        putContract(c);
        Parcel a;
        a.idcon = 17;
        a.idparc = 1;
        a.tarladen = "La Lunca";
        a.act = "TP 1/1995";
        Parcel b = a;
        b.idparc = 2;
        b.tarladen = "";
        b.act = "TP 2/1995";
        Parcel orphan = a;
        orphan.idcon = 99;
        orphan.idparc = 3;
        orphan.tarladen = "Dealul Mare";
        orphan.act = "";
        putParcel(a);
        putParcel(b);
        putParcel(orphan);
    }
    // (TARLADEN, ACT) of every parcel by id, from `table` of the session.
    QStringList columns(dbase::Database& session, const QString& table = "Parcele") {
        auto r = session.query("SELECT TARLADEN, ACT FROM " + table + " ORDER BY IDPARC");
        EXPECT_TRUE(r) << r.error().text().toStdString();
        QStringList out;
        // Each row comes out as "TARLADEN|ACT".
        for (int i = 0; r && i < r->rowCount(); ++i)
            out << r->value(i, 0).toString() + "|" + r->value(i, 1).toString();
        return out;
    }
};

TEST_F(TarlaMove, NoMovesNothingAndCopiesNothing) {
    // No cancels the move: the table stays as it was, no copy is made and nothing is logged.
    answer({ResultNo});
    EXPECT_EQ(MoveTarlaNamesToDeed(*db).outcome, OperationResult::Cancelled);
    const test::ShownMessage& q = user->lastMessage();
    EXPECT_EQ(q.title, "Mutare");
    EXPECT_EQ(q.text, "\rDoriti sa mutati Denumirea Tarlalei la Act de proprietate?");
    EXPECT_EQ(q.buttons, ButtonDa | ButtonNu);
    EXPECT_EQ(q.kind, KindWarning);
    EXPECT_EQ(columns(*db), (QStringList{"La Lunca|TP 1/1995", "|TP 2/1995", "Dealul Mare|"}));
    EXPECT_FALSE(QFile::exists(m_dir.path() + "/Old/ParceleOld0.dbf"));
    EXPECT_TRUE(logTexts().isEmpty());
}

TEST_F(TarlaMove, MovesEveryRowKeepsTheCopyAndASecondRunEmptiesTheDeeds) {
    answer({ResultYes});
    ASSERT_TRUE(MoveTarlaNamesToDeed(*db).done());
    EXPECT_EQ(user->lastMessage().text, "\rMutarea s-a facut cu succes!");
    EXPECT_EQ(user->lastMessage().kind, KindInformation);
    // Every row's deed takes its tarla name and the name is blanked. A blank name empties the deed
    // "TP 2/1995", and the parcel on contract 99 is moved too.
    EXPECT_EQ(columns(*db), (QStringList{"|La Lunca", "|", "|Dealul Mare"}));
    EXPECT_EQ(logTexts(), QStringList{"Mutare Denumire Tarla la Act de proprietate"});

    // The copy holds the table as it was before the move.
    const QString copy0 = m_dir.path() + "/Old/ParceleOld0.dbf";
    ASSERT_TRUE(QFile::exists(copy0));
    // The copy ParceleOld0.dbf is attached as Copy0 to show it holds the rows as they were before
    // the move.
    ASSERT_TRUE(db->attach(copy0, "Copy0"));
    EXPECT_EQ(columns(*db, "Copy0"),
              (QStringList{"La Lunca|TP 1/1995", "|TP 2/1995", "Dealul Mare|"}));

    answer({ResultYes});
    // A second run moves the now blank names, so every deed ends empty. Its copy takes the next
    // number, ParceleOld1, and the earlier copy keeps its contents.
    ASSERT_TRUE(MoveTarlaNamesToDeed(*db).done());
    EXPECT_EQ(columns(*db), (QStringList{"|", "|", "|"}));
    ASSERT_TRUE(QFile::exists(m_dir.path() + "/Old/ParceleOld1.dbf"));
    ASSERT_TRUE(db->attach(m_dir.path() + "/Old/ParceleOld1.dbf", "Copy1"));
    EXPECT_EQ(columns(*db, "Copy1"), (QStringList{"|La Lunca", "|", "|Dealul Mare"}));
    EXPECT_EQ(columns(*db, "Copy0"),
              (QStringList{"La Lunca|TP 1/1995", "|TP 2/1995", "Dealul Mare|"}));
}

TEST_F(TarlaMove, NoCopyNoMove) {
    // "Old" is a file here, so no copy can be made: the deeds are not overwritten.
    QFile blocker(m_dir.path() + "/Old");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    answer({ResultYes});
    // Without a copy the move is Failed, and the table and the log are unchanged.
    const OperationResult r = MoveTarlaNamesToDeed(*db);
    EXPECT_EQ(r.outcome, OperationResult::Failed);
    EXPECT_TRUE(r.error.contains("Mutarea nu s-a facut")) << r.error.toStdString();
    EXPECT_EQ(columns(*db), (QStringList{"La Lunca|TP 1/1995", "|TP 2/1995", "Dealul Mare|"}));
    EXPECT_TRUE(logTexts().isEmpty());
}

TEST_F(TarlaMove, NotOfferedInAReadOnlySession) {
    // In a read-only session the move is Cancelled without any question being asked.
    appState().readOnlySession = true;
    EXPECT_EQ(MoveTarlaNamesToDeed(*db).outcome, OperationResult::Cancelled);
    // appState() is shared between tests, so the flag is reset before the checks that follow.
    appState().readOnlySession = false;
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_EQ(columns(*db), (QStringList{"La Lunca|TP 1/1995", "|TP 2/1995", "Dealul Mare|"}));
}

}  // namespace
}  // namespace tolvan
