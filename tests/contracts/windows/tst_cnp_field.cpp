/*
 * Data-driven tests pin down how CnpField judges a personal numeric code and what it reads from
 * one. The corect rows give AcceptGol and then the text to a new field and compare Corect().
 * answersOfTheField checks a default field and its instance Sex and NascutLa on the text it holds.
 * The nascutLa and sex rows call the static overloads directly with raw strings, including short,
 * malformed and empty ones.
 */
#include "contracts/windows/cnp_field.h"

#include <QtTest>

using tolvan::CnpField;

class TstCnpField : public QObject {
    Q_OBJECT
private slots:
    void corect_data();
    void corect();
    void answersOfTheField();
    void nascutLa_data();
    void nascutLa();
    void sex_data();
    void sex();
};

void TstCnpField::corect_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("acceptGol");
    QTest::addColumn<bool>("valid");
    // The first digit sets century and sex: these rows accept 1, 2, 6, 7 and 9 and refuse 3.
    // Changing only the last digit of the first code makes it fail, so that digit is checked
    // against the rest.
    QTest::newRow("1900s man") << "1800101220011" << false << true;
    QTest::newRow("2000s woman") << "6800101220010" << false << true;
    QTest::newRow("1900s woman") << "2800101220013" << false << true;
    QTest::newRow("first digit 7") << "7800101220012" << false << true;
    QTest::newRow("first digit 9") << "9800101220016" << false << true;
    QTest::newRow("first digit 3") << "3800101220015" << false << false;
    QTest::newRow("wrong check digit") << "1800101220012" << false << false;
    // A check remainder of 10 must be written as 1; the same code ending in 0 is refused.
    QTest::newRow("remainder 10 counts as 1") << "1101012001231" << false << true;
    QTest::newRow("remainder 10 written as 0") << "1101012001230" << false << false;
    // Dates must be real calendar days: April has no 31st, and 29 February passes in 2000 (first
    // digit 5) but not in 1900 (first digit 1), because 1900 is not a leap year.
    QTest::newRow("31 April") << "1800431123458" << false << false;
    QTest::newRow("30 April") << "1800430123455" << false << true;
    QTest::newRow("29 Feb 1900") << "1000229123456" << false << false;
    QTest::newRow("29 Feb 2000") << "5000229123453" << false << true;
    QTest::newRow("letter inside") << "18001012200A1" << false << false;
    QTest::newRow("12 digits") << "180010122001" << false << false;
    // Empty text passes only when AcceptGol is set, and AcceptGol never saves a non-empty code
    // whose check digit is wrong.
    QTest::newRow("empty refused") << "" << false << false;
    QTest::newRow("empty accepted") << "" << true << true;
    QTest::newRow("AcceptGol does not excuse a bad code") << "1800101220012" << true << false;
}

void TstCnpField::corect() {
    QFETCH(QString, code);
    QFETCH(bool, acceptGol);
    QFETCH(bool, valid);
    CnpField field;
    // Each row uses a new field and sets AcceptGol before the text.
    field.setAcceptGol(acceptGol);
    field.setText(code);
    QCOMPARE(field.Corect(), valid);
}

void TstCnpField::answersOfTheField() {
    CnpField field;
    // A default field is read-only, holds at most 13 characters and refuses empty text.
    QVERIFY(field.isReadOnly());
    QCOMPARE(field.maxLength(), 13);
    QCOMPARE(field.AcceptGol(), false);
    field.setText(QStringLiteral("6800101220010"));
    QVERIFY(field.Corect());
    QCOMPARE(field.Sex(), QStringLiteral("feminin"));
    // Year 80 becomes 2080 under first digit 6 and 1980 under first digit 1, so the century comes
    // from the first digit, not from today's date.
    QCOMPARE(field.NascutLa(), QDate(2080, 1, 1));
    field.setText(QStringLiteral("1800101220011"));
    QCOMPARE(field.Sex(), QStringLiteral("masculin"));
    QCOMPARE(field.NascutLa(), QDate(1980, 1, 1));
}

void TstCnpField::nascutLa_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QDate>("date");
    QTest::newRow("1 gives 1900s") << "1951215400129" << QDate(1995, 12, 15);
    QTest::newRow("5 gives 2000s") << "5000229123453" << QDate(2000, 2, 29);
    QTest::newRow("6 gives 2000s") << "6800101220010" << QDate(2080, 1, 1);
    QTest::newRow("9 gives 1900s") << "9800101220016" << QDate(1980, 1, 1);
    // Seven characters (the first digit plus six date digits) are enough for a date, and six give
    // a null QDate. A day that does not exist, or month 13, gives 1900-01-01 rather than null,
    // while letters among the date digits give null.
    QTest::newRow("seven characters are enough") << "1800101" << QDate(1980, 1, 1);
    QTest::newRow("six characters give no date") << "180010" << QDate();
    QTest::newRow("no such day") << "1800431123458" << QDate(1900, 1, 1);
    QTest::newRow("month 13") << "1801301000000" << QDate(1900, 1, 1);
    QTest::newRow("letters in the date") << "18A0101220011" << QDate();
}

void TstCnpField::nascutLa() {
    QFETCH(QString, code);
    QFETCH(QDate, date);
    QCOMPARE(CnpField::NascutLa(code), date);
}

void TstCnpField::sex_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("sex");
    // Empty text and first digits 1, 5, 7 and 9 read as masculin. Every other first character
    // listed reads as feminin, including 3, which Corect refuses, and a letter.
    QTest::newRow("empty") << "" << "masculin";
    for (const char* first : {"1", "5", "7", "9"})
        QTest::newRow(first) << QString::fromLatin1(first) + "800101220011" << "masculin";
    for (const char* first : {"2", "6", "8", "3", "A"})
        QTest::newRow(first) << QString::fromLatin1(first) + "800101220011" << "feminin";
}

void TstCnpField::sex() {
    QFETCH(QString, code);
    QFETCH(QString, sex);
    QCOMPARE(CnpField::Sex(code), sex);
}

QTEST_MAIN(TstCnpField)
#include "tst_cnp_field.moc"
