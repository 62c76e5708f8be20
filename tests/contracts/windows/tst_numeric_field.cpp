/*
 * Exercises NumericField key by key, by paste and through its static MaskAccepts check. Most cases
 * build a field, set MaskInt, MaskZec and a maximum length, put in a starting text, then type keys
 * and compare the text, value() and the beeps counted by ScriptedInteraction. Paste cases go
 * through the clipboard and check that grouped Romanian amounts end where typing them key by key
 * ends. fitColumn and LimitToColumn tie a field's length and tooltip to a database column. Pastes
 * past that limit are refused and reported through ProblemBalloon.
 */
#include "contracts/windows/numeric_field.h"

#include "contracts/windows/column_limit.h"

#include "platform/widgets/problemballoon.h"
#include "support/scripted_interaction.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QtTest>

using tolvan::NumericField;

namespace {

// Keys written as text: control characters stand for the keys that type nothing.
//   \b Backspace, \x7f Delete, \x01 Home, \x05 End, \x02 Left, \x06 Right,
//   \x11 Ctrl+A (select all), \x16 Ctrl+V (paste); anything else is typed.
void typeKeys(QWidget* w, const QString& keys) {
    for (QChar c : keys) {
        switch (c.unicode()) {
        case '\b': QTest::keyClick(w, Qt::Key_Backspace); break;
        case 0x7f: QTest::keyClick(w, Qt::Key_Delete); break;
        case 0x01: QTest::keyClick(w, Qt::Key_Home); break;
        case 0x05: QTest::keyClick(w, Qt::Key_End); break;
        case 0x02: QTest::keyClick(w, Qt::Key_Left); break;
        case 0x06: QTest::keyClick(w, Qt::Key_Right); break;
        case 0x11: QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier); break;
        case 0x16: QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier); break;
        // Ordinary characters are sent one at a time, so the field judges each as a separate
        // keypress and may beep for each.
        default: QTest::keyClicks(w, QString(c)); break;
        }
    }
}

}  // namespace

class TstNumericField : public QObject {
    Q_OBJECT
private slots:
    void startsAsNumberField();
    void typing_data();
    void typing();
    void value_data();
    void value();
    void maskTest_data();
    void maskTest();
    void enteringSelectsAll();
    void pasteKeepsTheShape();
    void keypadDecimalKey();
    void romanianNumbersKeyByKey_data();
    void romanianNumbersKeyByKey();
    void fieldsHoldWhatTheirColumnHolds();
    void pastesPastTheLimitAreRefusedAloud();
    void enterIsLeftToTheForm();
};

// A new field already holds 0, allows 10 characters and is right-aligned.
void TstNumericField::startsAsNumberField() {
    NumericField field;
    QCOMPARE(field.text(), QStringLiteral("0"));
    QCOMPARE(field.maxLength(), 10);
    QVERIFY(field.alignment() & Qt::AlignRight);
}

void TstNumericField::typing_data() {
    QTest::addColumn<int>("maskInt");
    QTest::addColumn<int>("maskZec");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("beeps");

    // Each row gives the masks, the maximum length, the starting text, the keys, the text left and
    // the number of refused keys, each of which beeps. MaskInt 12 with MaskZec 0 is a whole-number
    // field. MaskInt -6 with MaskZec 4 lets a minus in and allows six integer digits and four
    // decimals. In this first row End is followed by '.' and '-', and both are refused, giving 2
    // beeps.
    QTest::newRow("whole number refuses point and minus") << 12 << 0 << 12 << "0" << "\x05.-" << "0" << 2;
    QTest::newRow("area takes -12.5") << -6 << 4 << 11 << "0" << "\x05-12.5" << "-12.5" << 0;
    QTest::newRow("area refuses a seventh integer digit") << -6 << 4 << 11 << "0" << "\x05" "1234567" << "123456" << 1;
    QTest::newRow("area refuses a fifth decimal") << -6 << 4 << 11 << "0" << "\x05" "1.23456" << "1.2345" << 1;
    QTest::newRow("digit replaces a lone zero") << 12 << 0 << 12 << "0" << "\x05" "5" << "5" << 0;
    QTest::newRow("no zero before a leading digit") << 12 << 0 << 12 << "5" << "\x01" "0" << "5" << 1;
    QTest::newRow("zero after a digit is fine") << 12 << 0 << 12 << "5" << "\x05" "0" << "50" << 0;
    // Backspacing the only digit, or a lone minus, puts 0 back instead of leaving the field empty,
    // and still beeps once. Only Backspace on a whole selection empties the field.
    QTest::newRow("backspace on the last digit leaves 0") << 12 << 0 << 12 << "7" << "\x05\b" << "0" << 1;
    QTest::newRow("backspace on a lone minus leaves 0") << -6 << 4 << 11 << "-" << "\x05\b" << "0" << 1;
    QTest::newRow("backspace removes the digit before the caret") << 12 << 0 << 12 << "123" << "\x05\x02\b" << "13" << 0;
    QTest::newRow("backspace at the start does nothing") << 12 << 0 << 12 << "123" << "\x01\b" << "123" << 0;
    // From 100 with the caret after the 1, Backspace would leave 00, which the no-leading-zero
    // rule refuses.
    QTest::newRow("backspace that would leave 00 is refused") << 12 << 0 << 12 << "100" << "\x01\x06\b" << "100" << 1;
    QTest::newRow("backspace on a wholly selected text empties it") << 12 << 0 << 12 << "123" << "\x11\b" << "" << 0;
    QTest::newRow("delete does nothing") << 12 << 0 << 12 << "123" << "\x01\x7f\x7f" << "123" << 0;
    QTest::newRow("letters and blanks are refused") << 12 << 2 << 12 << "12" << "\x05" "a x" << "12" << 3;
    // In a field with decimals a comma types the decimal point. A comma after an existing point,
    // or in a whole-number field, is refused.
    QTest::newRow("comma types the decimal point") << 8 << 2 << 11 << "0" << "\x05" "9000,50" << "9000.50" << 0;
    QTest::newRow("comma after a point is a second separator") << 8 << 2 << 11 << "1.5" << "\x05," << "1.5" << 1;
    QTest::newRow("comma refused in a whole-number field") << 12 << 0 << 12 << "5" << "\x05," << "5" << 1;
    QTest::newRow("minus only at the start") << -6 << 4 << 11 << "12" << "\x05-" << "12" << 1;
    QTest::newRow("minus at the start") << -6 << 4 << 11 << "12" << "\x01-" << "-12" << 0;
    QTest::newRow("second minus refused") << 0 << 4 << 10 << "-12" << "\x01\x06-" << "-12" << 1;
    QTest::newRow("minus refused when MaskInt is 1") << 1 << 0 << 10 << "0" << "\x01-" << "0" << 1;
    // Home puts the caret before the minus, so the digit and the point typed there are both
    // refused.
    QTest::newRow("nothing in front of the minus") << -6 << 4 << 11 << "-12" << "\x01" "5." << "-12" << 2;
    QTest::newRow("minus replaces a lone zero") << -6 << 4 << 11 << "0" << "\x05-5" << "-5" << 0;
    QTest::newRow("second point refused") << 8 << 2 << 11 << "1.5" << "\x05." << "1.5" << 1;
    QTest::newRow("point after zero") << 8 << 2 << 11 << "0" << "\x05.5" << "0.5" << 0;
    // With MaskZec 2, a point typed before 123 would leave three decimals, so it is refused.
    QTest::newRow("point that would leave too many decimals") << 6 << 2 << 11 << "123" << "\x01." << "123" << 1;
    QTest::newRow("typed digit replaces the selection") << 12 << 0 << 12 << "123" << "\x11" "9" << "9" << 0;
    QTest::newRow("refused key keeps the selected text") << 12 << 0 << 12 << "123" << "\x11." << "123" << 1;
    // With both masks 0 there is no digit limit but also no separator. Of -12345678.91 the point
    // is refused, the 9 makes ten characters, and the last 1 is refused by maxLength 10, giving
    // -123456789 and 2 beeps.
    QTest::newRow("no masks: any digits, no separator, the length limits") << 0 << 0 << 10 << "0" << "\x05" "-12345678.91" << "-123456789" << 2;
    QTest::newRow("maximum length") << 12 << 0 << 12 << "0" << "\x05" "1234567890123" << "123456789012" << 1;
    QTest::newRow("form's own maximum length") << 12 << 0 << 4 << "0" << "\x05" "12345" << "1234" << 1;
    QTest::newRow("paste key refused") << 12 << 0 << 12 << "12" << "\x05\x16" << "12" << 1;
}

// Runs one typing row: the masks and length go on the field before the starting text, then the
// keys are replayed and the text and beep count compared.
void TstNumericField::typing() {
    QFETCH(int, maskInt);
    QFETCH(int, maskZec);
    QFETCH(int, maxLength);
    QFETCH(QString, initial);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(int, beeps);

    tolvan::test::ScriptedInteraction scripted;
    // The clipboard holds a valid number, so the paste-key row shows that Ctrl+V itself is refused
    // rather than that the clipboard was empty.
    QApplication::clipboard()->setText(QStringLiteral("99"));
    NumericField field;
    field.setMaskInt(maskInt);
    field.setMaskZec(maskZec);
    field.setMaxLength(maxLength);
    field.setText(initial);
    typeKeys(&field, keys);
    QCOMPARE(field.text(), expected);
    QCOMPARE(scripted.beeps, beeps);
}

void TstNumericField::value_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // value() reads leniently: a leading or trailing point is read, and so is a decimal comma.
    // Dots grouping thousands before a decimal comma are dropped. Anything that does not parse,
    // including a lone minus or empty text, reads as 0.
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("minus point") << "-.5" << -0.5;
    QTest::newRow("lone minus") << "-" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("decimals") << "12.25" << 12.25;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("negative") << "-3" << -3.0;
    QTest::newRow("not a number") << "1-2" << 0.0;
    QTest::newRow("decimal comma") << "12,5" << 12.5;
    QTest::newRow("thousands and decimal comma") << "1.234,5" << 1234.5;
}

void TstNumericField::value() {
    QFETCH(QString, text);
    QFETCH(double, value);
    NumericField field;
    field.setText(text);
    QCOMPARE(field.value(), value);
}

void TstNumericField::maskTest_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maskInt");
    QTest::addColumn<int>("maskZec");
    QTest::addColumn<bool>("passes");
    // MaskAccepts accepts empty text and refuses a leading 00 even after a minus. MaskInt 0 with
    // MaskZec 0 sets no digit limit. A negative MaskInt limits integer digits by its size: -123456
    // passes under -6 while 1234567.1 fails. A bare trailing separator passes with MaskZec 0, but
    // MaskInt 0 with decimals allows no digit before the point.
    QTest::newRow("empty") << "" << 3 << 0 << true;
    QTest::newRow("leading 00") << "00" << 0 << 0 << false;
    QTest::newRow("leading -00") << "-001" << -6 << 4 << false;
    QTest::newRow("no limit") << "123456789012345" << 0 << 0 << true;
    QTest::newRow("integer digits at the limit") << "-123456" << -6 << 4 << true;
    QTest::newRow("integer digits over the limit") << "1234567.1" << -6 << 4 << false;
    QTest::newRow("decimals at the limit") << "1.1234" << 6 << 4 << true;
    QTest::newRow("decimals over the limit") << "1.12345" << 6 << 4 << false;
    QTest::newRow("separator with MaskZec 0") << "1." << 6 << 0 << true;
    QTest::newRow("MaskInt 0 alone allows no digit before the point") << "1.5" << 0 << 2 << false;
}

void TstNumericField::maskTest() {
    QFETCH(QString, text);
    QFETCH(int, maskInt);
    QFETCH(int, maskZec);
    QFETCH(bool, passes);
    // Calls the static check directly, with no field.
    QCOMPARE(NumericField::MaskAccepts(text, maskInt, maskZec), passes);
}

void TstNumericField::enteringSelectsAll() {
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* field = new NumericField(&window);
    field->move(0, 40);
    field->setMaskInt(12);
    field->setText(QStringLiteral("1234"));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    // Keyboard focus can only move once the window is active, so the test waits for that first.
    // Tab from the other line edit then brings focus into the field, and focus gained this way
    // must select all of its text.
    QTest::keyClick(other, Qt::Key_Tab);
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->selectedText(), QStringLiteral("1234"));
}

void TstNumericField::pasteKeepsTheShape() {
    // The context menu's paste does not come through the keys; the shape still holds.
    tolvan::test::ScriptedInteraction scripted;
    NumericField field;
    field.setMaskInt(12);
    field.setMaskZec(0);
    const struct {
        const char* clip;
        const char* expected;  // empty: refused
    } cases[] = {{"12a", ""}, {"-5", ""}, {"1.5", ""}, {"0042", ""}, {"42", "42"}};
    for (const auto& c : cases) {
        // Each case starts from empty text, so a refused paste leaves the field empty.
        field.setText(QString());
        QApplication::clipboard()->setText(QString::fromLatin1(c.clip));
        field.paste();
        QCOMPARE(field.text(), QString::fromLatin1(c.expected));
    }
    // A pasted amount is read as typed numbers are, then held to the masks.
    NumericField amount;
    amount.setMaskInt(8);
    amount.setMaskZec(2);
    amount.setMaxLength(11);
    const struct {
        const char* clip;
        const char* expected;  // empty: refused
    } amounts[] = {{"1.234,50", "1234.50"}, {"12,5", "12.5"}, {"1,234.5", "1234.5"},
                   {"1.23,4", ""}, {"1,234.567", ""}, {"123.456.789", ""}};
    for (const auto& c : amounts) {
        amount.setText(QString());
        QApplication::clipboard()->setText(QString::fromLatin1(c.clip));
        amount.paste();
        QCOMPARE(amount.text(), QString::fromLatin1(c.expected));
    }
}

void TstNumericField::keypadDecimalKey() {
    // The keypad's decimal key types "," under the Romanian layout, "." under others; some
    // layouts send no text at all. Each is the decimal separator.
    const struct {
        Qt::Key key;
        const char* text;
    } keys[] = {{Qt::Key_Comma, ","}, {Qt::Key_Period, ","}, {Qt::Key_Period, "."},
                {Qt::Key_Comma, ""}};
    for (const auto& k : keys) {
        tolvan::test::ScriptedInteraction scripted;
        NumericField field;
        field.setMaskInt(8);
        field.setMaskZec(2);
        field.setText(QString());
        // The digits carry the keypad modifier too, so the whole number is entered as keypad keys,
        // like the separator.
        QTest::keyClicks(&field, QStringLiteral("12"), Qt::KeypadModifier);
        QTest::sendKeyEvent(QTest::Click, &field, k.key, QString::fromLatin1(k.text),
                            Qt::KeypadModifier);
        QTest::keyClicks(&field, QStringLiteral("50"), Qt::KeypadModifier);
        // Both the shown text and the parsed value are checked, so a separator that slipped in as
        // a literal comma would still fail on value().
        QCOMPARE(field.text(), QStringLiteral("12.50"));
        QCOMPARE(field.value(), 12.5);
        QCOMPARE(scripted.beeps, 0);
    }
}

void TstNumericField::romanianNumbersKeyByKey_data() {
    QTest::addColumn<int>("maskInt");
    QTest::addColumn<int>("maskZec");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");  // what the field holds after the last key
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("pasteAgrees");  // pasting the keys gives the same text

    // sums of lei: two decimals
    QTest::newRow("thousands and decimal comma") << 8 << 2 << 11 << "1.234,50" << "1234.50" << 1234.5 << 0 << true;
    QTest::newRow("two thousands marks") << 12 << 2 << 15 << "12.345.678,90" << "12345678.90" << 12345678.9 << 0 << true;
    QTest::newRow("plain decimal comma") << 8 << 2 << 11 << "12,50" << "12.50" << 12.5 << 0 << true;
    QTest::newRow("a lone mark before three digits") << 8 << 2 << 11 << "1.234" << "1234" << 1234.0 << 0 << true;
    QTest::newRow("grouped the other way round") << 8 << 2 << 11 << "1,234.50" << "1234.50" << 1234.5 << 0 << true;
    QTest::newRow("negative") << -8 << 2 << 11 << "-1.234,5" << "-1234.5" << -1234.5 << 0 << true;
    // Here the comma comes after a group of only two digits, so it is refused with a beep and the
    // text ends as 1234. Pasted, the same clip is refused whole, hence pasteAgrees is false.
    QTest::newRow("a group too short for a decimal comma") << 8 << 2 << 11 << "1.23,4" << "1234" << 1234.0 << 1 << false;
    QTest::newRow("a fourth digit after the mark") << 8 << 2 << 11 << "1.2345" << "1234" << 1234.0 << 1 << false;
    // The third decimal is refused under MaskZec 2, leaving 1234.56.
    QTest::newRow("a third decimal after the comma") << 8 << 2 << 11 << "1.234,567" << "1234.56" << 1234.56 << 1 << false;
    QTest::newRow("a mark after a short group") << 8 << 2 << 11 << "12.3.4" << "12.34" << 12.34 << 1 << false;
    // Grouping past the six integer digits of MaskInt 6 costs four refused keys and stops at 1234.
    QTest::newRow("grouped past the integer digits") << 6 << 2 << 11 << "1.234.567" << "1234" << 1234.0 << 4 << false;
    // an unfinished group stays as typed and is no number yet
    QTest::newRow("unfinished group") << 12 << 2 << 15 << "12.345.6" << "12.345.6" << 0.0 << 0 << false;
    // areas: four decimals, a lone mark is their decimal point until the comma comes
    QTest::newRow("area with a decimal point") << -6 << 4 << 11 << "1.234" << "1.234" << 1.234 << 0 << true;
    QTest::newRow("area with thousands and comma") << -6 << 4 << 11 << "1.234,5" << "1234.5" << 1234.5 << 0 << true;
}

// Typed one key at a time, a Romanian number arrives where the same text pasted does.
void TstNumericField::romanianNumbersKeyByKey() {
    QFETCH(int, maskInt);
    QFETCH(int, maskZec);
    QFETCH(int, maxLength);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(double, value);
    QFETCH(int, beeps);
    QFETCH(bool, pasteAgrees);

    tolvan::test::ScriptedInteraction scripted;
    NumericField field;
    field.setMaskInt(maskInt);
    field.setMaskZec(maskZec);
    field.setMaxLength(maxLength);
    // Selecting all first lets the first key replace the starting 0, whatever that key is.
    field.selectAll();
    QTest::keyClicks(&field, keys);
    QCOMPARE(field.text(), shown);
    QCOMPARE(field.value(), value);
    QCOMPARE(scripted.beeps, beeps);

    NumericField pasted;
    pasted.setMaskInt(maskInt);
    pasted.setMaskZec(maskZec);
    pasted.setMaxLength(maxLength);
    // The paste target starts empty, so its text is only what the paste produced. The row says
    // whether that should equal the typed result.
    pasted.setText(QString());
    QApplication::clipboard()->setText(keys);
    pasted.paste();
    QCOMPARE(pasted.text() == shown, pasteAgrees);
}

void TstNumericField::fieldsHoldWhatTheirColumnHolds() {
    tolvan::test::ScriptedInteraction scripted;
    const struct {
        const char* table;
        const char* column;
        int maskInt;  // before: <= 0 lets a minus in
        const char* keys;
        const char* expected;
        const char* tooltip;
    } numbers[] = {
        // 10 wide, 2 decimals: 7 integer digits
        {"Plati2", "PLATA", 8, "123456789.999", "1234567.99", "Cel mult 9999999.99"},
        // a minus takes a place: "-1234.5000" fills the 10 of SUPRAF
        {"Parcele", "SUPRAF", -6, "-12345.67891", "-1234.6789", "Cel mult 9999.9999"},
        {"Parcele", "SUPU", 6, "123456.5", "12345.5", "Cel mult 99999.9999"},
        {"Contract", "VALOARE", 12, "12345678,5", "1234567.5", "Cel mult 9999999.9999"},
        {"Contract", "NRCON", 12, "1234567890123", "123456789012", "Cel mult 999999999999"},
    };
    // MaskInt is set before fitColumn, which then sets the length and tooltip from the column's
    // width and decimals. For PLATA, 10 wide with 2 decimals, 123456789.999 keeps 1234567.99: the
    // 8, the 9 and the last 9 are refused.
    for (const auto& n : numbers) {
        NumericField field;
        field.setMaskInt(n.maskInt);
        field.fitColumn(QString::fromLatin1(n.table), QString::fromLatin1(n.column));
        field.setText(QString());
        typeKeys(&field, QString::fromLatin1(n.keys));
        QCOMPARE(field.text(), QString::fromLatin1(n.expected));
        QCOMPARE(field.toolTip(), QString::fromLatin1(n.tooltip));
    }

    const struct {
        const char* table;
        const char* column;
        int shorter;
        int maxLength;
        const char* tooltip;
    } texts[] = {
        {"Contract", "NUME1", 0, 40, "Cel mult 40 de caractere"},
        {"Contract", "EMAIL", 25, 25, "Cel mult 25 de caractere"},  // the editor's own, shorter
        {"Contract", "CNP1", 20, 13, "Cel mult 13 caractere"},      // never past the column
        {"Plati2", "UM", 0, 5, "Cel mult 5 caractere"},
        {"Contract", "OBS", 0, 254, "Cel mult 254 de caractere"},
        {"Parcele", "VECINN", 0, 100, "Cel mult 100 de caractere"},
        {"Contract", "ACTP", 0, 240, "Cel mult 240 de caractere"},
    };
    // LimitToColumn on a plain QLineEdit takes the column width unless a smaller non-zero shorter
    // is given. EMAIL keeps 25, and CNP1 stays at the column's 13 though 20 is asked.
    for (const auto& t : texts) {
        QLineEdit edit;
        tolvan::LimitToColumn(&edit, QString::fromLatin1(t.table), QString::fromLatin1(t.column),
                              t.shorter);
        QCOMPARE(edit.maxLength(), t.maxLength);
        QCOMPARE(edit.toolTip(), QString::fromLatin1(t.tooltip));
    }
    // The tooltip's wording follows the number: 101 reads without "de", while 100 and 40 carry it.
    QCOMPARE(tolvan::CharacterLimitText(101), QStringLiteral("Cel mult 101 caractere"));
}

// Pastes through the keys or the context menu: what does not fit is refused with the
// balloon naming the limit, never cut.
void TstNumericField::pastesPastTheLimitAreRefusedAloud() {
    enum Route { Keys, Menu };
    // pasteInto either presses Ctrl+V or triggers the paste action of the context menu that a
    // keyboard context-menu event opens. The menu is looked up as the field's child, then closed
    // and deleted so the next case does not find it.
    const auto pasteInto = [](QLineEdit* field, const QString& clip, Route route) {
        QApplication::clipboard()->setText(clip);
        if (route == Keys) {
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            return;
        }
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                    field->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(field, &menuEvent);
        QMenu* menu = field->findChild<QMenu*>();
        QVERIFY(menu);
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (tolvan::isPasteAction(a))
                paste = a;
        QVERIFY(paste);
        paste->trigger();
        menu->close();
        delete menu;
    };
    // NUME1 holds 40 characters, the limit the balloon message names.
    const QString forty(40, u'A');
    const struct {
        const char* name;
        Route route;
        QString before;
        bool selectAll;
        QString clip;
        QString after;  // the text the field keeps
        bool balloon;
    } texts[] = {
        {"fits exactly", Keys, "", false, forty, forty, false},
        {"one letter past", Keys, "", false, forty + u'B', "", true},
        {"past with what was there", Menu, "ION ", false, QString(37, u'C'), "ION ", true},
        {"replacing the selection fits", Menu, "ION ", true, forty, forty, false},
        {"menu, one letter past", Menu, "", false, forty + u'B', "", true},
    };
    for (const auto& t : texts) {
        tolvan::test::ScriptedInteraction scripted;
        QWidget window;
        auto* field = new QLineEdit(&window);
        tolvan::LimitToColumn(field, QStringLiteral("Contract"), QStringLiteral("NUME1"));
        window.show();
        // The text is set, then the caret is put at the end or all of it selected, so the paste
        // either adds to what was there or replaces it. "ION " plus 37 letters would make 41
        // characters, so it is refused, while 40 letters replacing the selection fit.
        field->setText(t.before);
        field->setFocus();
        if (t.selectAll)
            field->selectAll();
        else
            field->end(false);
        pasteInto(field, t.clip, t.route);
        // QVERIFY2 carries the case name, so a failure says which case it was.
        QVERIFY2(field->text() == t.after, t.name);
        // The last balloon's control is forgotten with the window of the case before.
        QVERIFY2((tolvan::ProblemBalloon::lastControl() == field) == t.balloon, t.name);
        if (t.balloon)
            QCOMPARE(tolvan::ProblemBalloon::lastMessage(),
                     QStringLiteral("Textul lipit nu incape. Cel mult 40 de caractere."));
    }

    // A number field judges a paste on the number it becomes: "1.234.567,89" has 12
    // characters, but the 10 of PLATA hold the 1234567.89 it stands for; the toolkit would
    // have kept "1.234.567," of it, 1234567.
    const struct {
        const char* clip;
        const char* after;
        bool balloon;
    } numbers[] = {
        {"1.234.567,89", "1234567.89", false},
        {"12345678901", "0", true},
    };
    for (const auto& n : numbers) {
        tolvan::test::ScriptedInteraction scripted;
        QWidget window;
        // 12345678901 has eleven digits, more than the 7 integer places of PLATA. It is refused
        // with a balloon and the selected 0 stays.
        auto* field = new NumericField(&window);
        field->setMaskInt(8);
        field->fitColumn(QStringLiteral("Plati2"), QStringLiteral("PLATA"));
        window.show();
        field->setFocus();
        field->selectAll();
        pasteInto(field, QString::fromLatin1(n.clip), Menu);
        QCOMPARE(field->text(), QString::fromLatin1(n.after));
        QCOMPARE(tolvan::ProblemBalloon::lastControl() == field, n.balloon);
    }
}

void TstNumericField::enterIsLeftToTheForm() {
    NumericField field;
    // Return emits returnPressed but leaves the event unaccepted, so a parent widget may still
    // handle it, and the text stays 0.
    QSignalSpy returns(&field, &QLineEdit::returnPressed);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(&field, &enter);
    QCOMPARE(returns.count(), 1);
    QVERIFY(!enter.isAccepted());
    QCOMPARE(field.text(), QStringLiteral("0"));
}

QTEST_MAIN(TstNumericField)
#include "tst_numeric_field.moc"
