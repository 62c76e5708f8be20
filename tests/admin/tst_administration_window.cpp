// The administration window: its fields show the loaded values, "&Memoreaza" stores them,
// "&Renunt" stores nothing, the path buttons refuse what they must.

#include "admin/core/administration.h"
#include "admin/windows/administration_window.h"
#include "contracts/windows/numeric_field.h"
#include "platform/widgets/problemballoon.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/settings.h"
#include "support/scripted_interaction.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tolvan;
using tolvan::test::ScriptedInteraction;

// QTest runs each private slot as a test, calling `init` before each one.
class TestTForm4 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void memoStoresAndRenuntDoesNot();
    void constantsOfAChosenYear();
    void enterInSecondPasswordBoxChangesThePassword();
    void pathRemovalWithNothingToRemoveShowsBalloon();
    void templateEntriesAreDisabledWithoutHandlers();

private:
    template <typename T>
    T* child(AdministrationWindow& w, const char* name) {
        return w.findChild<T*>(QString::fromLatin1(name));
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Each test gets its own folder, with HOME and the configuration home pointed into it, so settings
// written here land in that folder; the values are reset and reloaded after COMUNA is written, so
// the window starts from SAGU.
void TestTForm4::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("HOME", (m_dir->path() + "/home").toUtf8());
    qputenv("TOLVAN_CONFIG_HOME", (m_dir->path() + "/cfg").toUtf8());
    QString error;
    QVERIFY(initialiseFolders(m_dir->path(), &error));
    administration() = AdministrationValues();
    WriteSetting("CONST", "COMUNA", "SAGU");
    LoadAdministrationSettings(administration());
}

void TestTForm4::memoStoresAndRenuntDoesNot() {
    ScriptedInteraction script;
    AdministrationWindow window;
    // Renunt after changing the unit name keeps the stored one.
    QTimer::singleShot(0, &window, [&] {
        QCOMPARE(child<QLineEdit>(window, "ComunaE")->text(), QStringLiteral("SAGU"));
        // CASSP was never written by `init`, so "5.5" is the value loaded without a setting.
        QCOMPARE(child<NumericField>(window, "CASSP")->text(), QStringLiteral("5.5"));
        QTest::keyClicks(child<QLineEdit>(window, "ComunaE"), "x");
        child<QPushButton>(window, "RenuntBut")->click();
    });
    window.ShowAdministration();
    // Renunt leaves the setting as it was, despite the extra character typed into the field.
    QCOMPARE(ReadSetting("CONST", "COMUNA"), QStringLiteral("SAGU"));

    QTimer::singleShot(0, &window, [&] {
        auto* name = child<QLineEdit>(window, "ComunaE");
        name->clear();
        QTest::keyClicks(name, "sagu noua");
        // The index is stored as text: index 41 becomes "41" under JUDET.
        child<QComboBox>(window, "JudetC")->setCurrentIndex(41);
        auto* cassp = child<NumericField>(window, "CASSP");
        cassp->selectAll();
        QTest::keyClicks(cassp, "10");
        child<QPushButton>(window, "MemoBut")->click();
    });
    QCOMPARE(window.ShowAdministration(), AdministrationWindow::Outcome::Closed);
    // The unit name typed as "sagu noua" is stored in upper case.
    QCOMPARE(ReadSetting("CONST", "COMUNA"), QStringLiteral("SAGU NOUA"));
    QCOMPARE(ReadSetting("CONST", "JUDET"), QStringLiteral("41"));
    QCOMPARE(ReadSetting("CONST", "CASSP"), QStringLiteral("10"));
}

// Settings of earlier years live in sections named CONST followed by the year; CONST itself holds
// the current year's values.
void TestTForm4::constantsOfAChosenYear() {
    ScriptedInteraction script;
    const int current = QDate::currentDate().year();
    const QString last = QString::number(current - 1);
    WriteSetting("CONST", "SALARMIN", "3300");
    WriteSetting("CONST" + last, "SALARMIN", "3700");
    WriteSetting("CONST" + last, "CASSP", "10");
    AdministrationWindow window;
    QTimer::singleShot(0, &window, [&] {
        auto* years = child<QComboBox>(window, "AnConstante");
        // The year list starts with the current year, selected by default, with the earlier year
        // later in the list.
        QCOMPARE(years->itemText(0), QString::number(current));
        QCOMPARE(years->currentIndex(), 0);
        QVERIFY(years->findText(last) > 0);
        QCOMPARE(child<NumericField>(window, "SalarMin")->text(), QStringLiteral("3300"));
        // Each value's label names where it came from: "din CONST" when read from that section,
        // "implicit" when no setting exists.
        QCOMPARE(child<QLabel>(window, "SalarMinSursa")->text(), QStringLiteral("din CONST"));
        QCOMPARE(child<QLabel>(window, "CASSPSursa")->text(), QStringLiteral("implicit"));

        const int at = years->findText(last);
        years->setCurrentIndex(at);
        // setCurrentIndex does not emit `activated`, so it is emitted by hand to make the window
        // load that year's section.
        emit years->activated(at);
        QCOMPARE(child<NumericField>(window, "SalarMin")->text(), QStringLiteral("3700"));
        QCOMPARE(child<QLabel>(window, "SalarMinSursa")->text(), "din CONST" + last);
        QCOMPARE(child<NumericField>(window, "CASSP")->text(), QStringLiteral("10"));
        // BazaC was not written for the earlier year, so it shows 60 marked "implicit".
        QCOMPARE(child<NumericField>(window, "BazaC")->text(), QStringLiteral("60"));
        QCOMPARE(child<QLabel>(window, "BazaCSursa")->text(), QStringLiteral("implicit"));
        auto* wage = child<NumericField>(window, "SalarMin");
        wage->selectAll();
        QTest::keyClicks(wage, "3750");
        child<QPushButton>(window, "MemoBut")->click();
    });
    window.ShowAdministration();
    // The chosen year's section, all five values; CONST is the current year's and stays.
    QCOMPARE(ReadSetting("CONST" + last, "SALARMIN"), QStringLiteral("3750"));
    QCOMPARE(ReadSetting("CONST" + last, "BAZAC"), QStringLiteral("60"));
    QCOMPARE(ReadSetting("CONST", "SALARMIN"), QStringLiteral("3300"));
    // No section for the current year is created while another year is being saved.
    QCOMPARE(ReadSetting("CONST" + QString::number(current), "SALARMIN"), QString());
    QCOMPARE(ReadSetting("CONST", "COMUNA"), QStringLiteral("SAGU"));

    // Saving the current year writes its section and CONST, which an older program reads.
    QTimer::singleShot(0, &window, [&] {
        // The window opens again on the current year.
        QCOMPARE(child<QComboBox>(window, "AnConstante")->currentIndex(), 0);
        auto* wage = child<NumericField>(window, "SalarMin");
        wage->selectAll();
        QTest::keyClicks(wage, "4050");
        child<QPushButton>(window, "MemoBut")->click();
    });
    window.ShowAdministration();
    // Saving the current year writes both CONST and the section named with the year.
    QCOMPARE(ReadSetting("CONST", "SALARMIN"), QStringLiteral("4050"));
    QCOMPARE(ReadSetting("CONST" + QString::number(current), "SALARMIN"), QStringLiteral("4050"));
    QCOMPARE(ReadSetting("CONST" + last, "SALARMIN"), QStringLiteral("3750"));
}

// Return in the first box moves on; Return in the second compares the two, and different passwords
// give one error message while INIT/WIN stays empty. `reject` then closes the window.
void TestTForm4::enterInSecondPasswordBoxChangesThePassword() {
    ScriptedInteraction script;
    AdministrationWindow window;
    QTimer::singleShot(0, &window, [&] {
        auto* first = child<QLineEdit>(window, "Edit1");
        auto* second = child<QLineEdit>(window, "Edit2");
        QCOMPARE(first->text(), QString());
        QTest::keyClicks(first, "Parola1");
        QTest::keyClick(first, Qt::Key_Return);
        QTest::keyClicks(second, "Parola2");
        QTest::keyClick(second, Qt::Key_Return);
        window.reject();
    });
    window.ShowAdministration();
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.lastMessage().title, QStringLiteral("Eroare la completare"));
    QCOMPARE(ReadSetting("INIT", "WIN"), QString());
}

// `showValues` fills the fields without running the window, so the buttons are clicked directly;
// both refusals appear as balloons, and no message box is recorded.
void TestTForm4::pathRemovalWithNothingToRemoveShowsBalloon() {
    ScriptedInteraction script;
    AdministrationWindow window;
    window.showValues();
    child<QToolButton>(window, "StergeServer")->click();
    QCOMPARE(ProblemBalloon::lastMessage(), QStringLiteral("Nu aveti ce sterge."));
    // "-" marks automatic backup as off, so removing that path again is refused.
    administration().caleSalvari = "-";
    window.showValues();
    child<QToolButton>(window, "StergeSalvari")->click();
    QCOMPARE(ProblemBalloon::lastMessage(), QStringLiteral("Salvarea automata este deja dezactivata."));
    QCOMPARE(script.messages.size(), 0);
}

// No dialogs appear here, so no ScriptedInteraction is set up.
void TestTForm4::templateEntriesAreDisabledWithoutHandlers() {
    AdministrationWindow window;
    QMenu* menu = child<QToolButton>(window, "ModeleListare")->menu();
    // Seven entries; the first entry's submenu starts with "Modifica Modelul", which stays
    // disabled until template handlers are given.
    QCOMPARE(menu->actions().size(), 7);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Contract de Arenda"));
    QAction* edit = menu->actions().first()->menu()->actions().first();
    QCOMPARE(edit->text(), QStringLiteral("Modifica Modelul"));
    QVERIFY(!edit->isEnabled());
    QString edited;
    window.setTemplateHandlers([&](const QString& f) { edited = f; }, [](const QString&) {});
    QVERIFY(edit->isEnabled());
    edit->trigger();
    // The first handler receives the template's file name.
    QCOMPARE(edited, QStringLiteral("ModCon3.rtf"));
}

QTEST_MAIN(TestTForm4)
#include "tst_administration_window.moc"
