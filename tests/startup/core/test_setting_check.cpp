// What `setting set` may store: the keys the program reads with the kind of value each takes,
// CONST<year> like CONST, product sections once they exist, everything else only when asked.

#include "startup/core/setting_check.h"

#include "startup/core/appstate.h"
#include "startup/core/settings.h"

#include <QDir>
#include <QTemporaryDir>

#include "startup/core/print_qt.h"

#include <gtest/gtest.h>

namespace tolvan {
namespace {

class SettingCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        appState().dataFolder = m_dir.path() + "/Data";
        ASSERT_TRUE(QDir().mkpath(appState().dataFolder));
        ASSERT_TRUE(WriteSetting("GRAU", "EXISTA", "DA"));
    }
    QTemporaryDir m_dir;
};

TEST_F(SettingCheckTest, KnownKeysTakeTheirKindOfValue) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
        bool allowNew;
        const char* stored;  // nullptr: refused
        const char* error;   // part of the refusal
    } cases[] = {
        // numbers read as typed, stored in the program's own form
        {"CONST", "BAZAC", "60,5", false, "60.5", ""},
        {"CONST", "IMPOZIT", " 10.00 ", false, "10", ""},
        {"const", "salarmin", "3700", false, "3700", ""},
        {"CONST", "CASSP", "5,5", false, "5.5", ""},
        {"CONST", "PretGrau", "1,25", false, "1.25", ""},
        {"CONST2026", "SALARMIN", "4.050,00", false, "4050", ""},
        // one mark is the decimal one: 4.05 is no whole number, never read as 4050
        {"CONST2026", "SALARMIN", "4.050", false, nullptr, "trebuie sa fie un numar intreg"},
        {"CONST2025", "BAZAC", "60", false, "60", ""},
        {"INDEX", "IDCON", "40", false, "40", ""},
        {"GRAU", "PRETU", "0,85", false, "0.85", ""},
        // the size of each entry field, no minus, no letters
        {"CONST", "SALARMIN", "0,95", false, nullptr,
         "CONST: SALARMIN=0,95 trebuie sa fie un numar intreg"},
        {"CONST", "SALARMIN", "1234567", false, nullptr, "este peste 999999"},
        {"CONST", "SALARMIN", "4.000", false, nullptr, "un numar intreg"},
        {"CONST", "SALARMIN", "3700,00", false, "3700", ""},
        {"CONST", "BAZAC", "60.123", false, nullptr, "are mai mult de 2 zecimale"},
        {"CONST", "BAZAC", "-5", false, nullptr, "nu poate fi negativ"},
        {"CONST", "IMPOZIT", "100,5", false, nullptr, "este peste 100"},
        {"CONST", "PretDPEURO", "4,976", false, nullptr, "cel mult 8 cifre intregi si 2 zecimale"},
        {"CONST", "IMPOZIT", "zece", true, nullptr, "nu este un numar"},
        {"CONST", "IMPOZIT", "1.23,4", false, nullptr, "nu este un numar"},
        {"INDEX", "IDCON", "abc", false, nullptr, "nu este un numar intreg"},
        // the other kinds
        {"CONST", "DETCONAPIA", "da", false, "DA", ""},
        {"CONST", "MEMOPASS", "poate", false, nullptr, "se scrie DA sau NU"},
        {"Server", "UpGradeOn", "1", false, "1", ""},
        {"Server", "UpGradeOn", "2", false, nullptr, "se scrie 0 sau 1"},
        {"TEMP", "DATACON", "1.3.2016", false, nullptr, "nu este o data"},
        {"TEMP", "DATACON", "01.03.2016", false, "01.03.2016", ""},
        {"CONST", "COMUNA", "Gura Ialomitei", false, "Gura Ialomitei", ""},
        // unknown sections and keys only with --new, then as given
        {"CONST", "SALRMIN", "3700", false, nullptr,
         "Cheia SALRMIN nu este folosita de program in sectiunea CONST"},
        {"CONST", "SALRMIN", "3700", true, "3700", ""},
        {"CONS", "SALARMIN", "3700", false, nullptr, "Sectiunea CONS nu este folosita de program"},
        {"CONST20261", "SALARMIN", "3700", false, nullptr, "Sectiunea CONST20261"},
        {"PORUMB", "PRETU", "2", false, nullptr, "Sectiunea PORUMB"},
        {"PORUMB", "PRETU", "2,5", true, "2,5", ""},
        {"GRAU", "PRET", "2", false, nullptr, "Cheia PRET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key + " " + c.value);
        const SettingCheck r = CheckSetting(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                            QString::fromUtf8(c.value), c.allowNew);
        EXPECT_EQ(r.ok(), c.stored != nullptr) << r.error.toStdString();
        if (c.stored)
            EXPECT_EQ(r.value, QString::fromUtf8(c.stored));
        else
            EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << r.error.toStdString();
    }
}

}  // namespace
}  // namespace tolvan
