// The calculation constants by year: which section each key is read from, what may be
// stored, what a save writes, the years offered, and who pays his own taxes.

#include "startup/core/tax_constants.h"

#include "startup/core/appstate.h"
#include "startup/core/settings.h"

#include <QDir>
#include <QTemporaryDir>

#include "startup/core/print_qt.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tolvan {
namespace {

class TaxConstantsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        appState().dataFolder = m_dir.path() + "/Data";
        ASSERT_TRUE(QDir().mkpath(appState().dataFolder));
    }
    QTemporaryDir m_dir;
};

TEST_F(TaxConstantsTest, EachKeyFromTheYearThenConstThenTheDefault) {
    // CONST as an older program left it, one year with a full section, one with a part.
    WriteSetting("CONST", "BAZAC", "60");
    WriteSetting("CONST", "SALARMIN", "3300");
    WriteSetting("CONST", "CASSP", "5.5");
    for (const char* key : {"BAZAC", "IMPOZIT", "CASSP", "SALARMIN", "PRETGRAU"})
        WriteSetting("CONST2026", key, QString(key) == "SALARMIN" ? "4050" : "10");
    WriteSetting("const2025", "salarmin", "3700");  // names are case-blind
    WriteSetting("CONST2025", "CASSP", "zece");      // not a number: falls back
    WriteSetting("CONST2025", "IMPOZIT", "");        // empty: falls back

    struct Case {
        int year;
        const char* key;
        double value;
        const char* from;
    };
    const Case cases[] = {
        {2026, "SALARMIN", 4050, "CONST2026"}, {2026, "PRETGRAU", 10, "CONST2026"},
        {2025, "SALARMIN", 3700, "CONST2025"}, {2025, "CASSP", 5.5, "CONST"},
        {2025, "IMPOZIT", 10, ""},             {2025, "BAZAC", 60, "CONST"},
        {2025, "PRETGRAU", 1, ""},             {2019, "SALARMIN", 3300, "CONST"},
        {2019, "IMPOZIT", 10, ""},
    };
    for (const Case& c : cases) {
        const YearConstants y = LoadYearConstants(c.year);
        EXPECT_EQ(y.values.value(c.key), c.value) << c.year << " " << c.key;
        EXPECT_EQ(y.from(c.key), c.from) << c.year << " " << c.key;
    }
    EXPECT_TRUE(LoadYearConstants(2026).complete());
    EXPECT_FALSE(LoadYearConstants(2025).complete());
    EXPECT_TRUE(HasOwnConstants(2025));
    EXPECT_FALSE(HasOwnConstants(2019));
    // The wheat price proposed as stored: the year's, CONST's, nothing when never stored.
    EXPECT_EQ(YearSettingText(2026, "PretGrau"), "10");
    EXPECT_EQ(YearSettingText(2025, "PRETGRAU"), "");
    WriteSetting("CONST", "PretGrau", "0.95");
    EXPECT_EQ(YearSettingText(2025, "PRETGRAU"), "0.95");
}

TEST_F(TaxConstantsTest, ValuesThatMayBeStored) {
    struct Case {
        const char* key;
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"SALARMIN", "4050", true},    {"salarmin", "4050", true},  {"SALARMIN", "4050.5", false},
        {"SALARMIN", "1000000", false}, {"CASSP", "10", true},       {"CASSP", "5.5", true},
        {"CASSP", "100.01", false},    {"BAZAC", "60.125", false},  {"IMPOZIT", "-1", false},
        {"IMPOZIT", "10,5", true},     {"IMPOZIT", "1.0,5", false}, {"IMPOZIT", "", false},
        {"PRETGRAU", "0.95", true},    {"PRETGRAU", "0,95", true},
        {"PRETGRAU", "1.005", false},  {"PRETGRAU", "100000", false}, {"COMUNA", "10", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckTaxConstant(c.key, c.text).isEmpty(), c.accepted)
            << c.key << "=" << c.text << ": " << CheckTaxConstant(c.key, c.text).toStdString();
}

TEST_F(TaxConstantsTest, SaveWritesTheYearAndConstOnlyWhenAsked) {
    TaxConstants k;
    k.salarMin = 4050;
    k.cassp = 10;
    ASSERT_TRUE(SaveYearConstants(2026, k, false));
    EXPECT_EQ(ReadSetting("CONST2026", "SALARMIN"), "4050");
    EXPECT_EQ(ReadSetting("CONST2026", "CASSP"), "10");
    EXPECT_EQ(ReadSetting("CONST2026", "PRETGRAU"), "1");
    EXPECT_EQ(ReadSetting("CONST", "SALARMIN"), "");

    k.salarMin = 3700;
    ASSERT_TRUE(SaveYearConstants(2025, k, true, nullptr, {"SALARMIN"}));
    EXPECT_EQ(ReadSetting("CONST2025", "SALARMIN"), "3700");
    EXPECT_EQ(ReadSetting("CONST", "SALARMIN"), "3700");
    EXPECT_EQ(ReadSetting("CONST2025", "CASSP"), "");  // only the keys given

    // A folder that cannot be written says so and changes nothing (root writes anyway).
    if (geteuid() == 0)
        return;
    QFile::setPermissions(appState().dataFolder, QFile::ReadOwner | QFile::ExeOwner);
    QString error;
    const bool saved = SaveYearConstants(2024, k, false, &error);
    QFile::setPermissions(appState().dataFolder,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadSetting("CONST2024", "SALARMIN"), "");
}

TEST_F(TaxConstantsTest, YearsOfferedTheCurrentFirst) {
    EXPECT_EQ(ConstantYears(2026), QList<int>({2026, 2027, 2025, 2024, 2023, 2022, 2021}));
    WriteSetting("CONST2012", "SALARMIN", "700");
    WriteSetting("CONST2031", "SALARMIN", "9000");
    WriteSetting("CONST20XX", "SALARMIN", "1");
    WriteSetting("CONST202", "SALARMIN", "1");
    EXPECT_EQ(ConstantYears(2026),
              QList<int>({2026, 2031, 2027, 2025, 2024, 2023, 2022, 2021, 2012}));
    EXPECT_EQ(ParseConstantYear(" 2025 "), 2025);
    EXPECT_EQ(ParseConstantYear("25"), std::nullopt);
    EXPECT_EQ(ParseConstantYear("+202"), std::nullopt);
    EXPECT_EQ(ParseConstantYear("1899"), std::nullopt);
}

TEST(LegalEntity, AFiscalCodeThatIsNoPersonalCode) {
    const std::pair<const char*, bool> cases[] = {
        {"18547290", true},          // a parish's fiscal code
        {"RO 18547290", true},       // with the VAT prefix
        {" 18547290 ", true},
        {"18547291", false},         // wrong check digit: neither, stays a person (to check)
        {"1800101221144", false},    // a valid CNP
        {"", false},
        {"abc", false},
    };
    for (const auto& [code, legal] : cases)
        EXPECT_EQ(IsLegalEntityCode(code), legal) << code;
}

}  // namespace
}  // namespace tolvan
