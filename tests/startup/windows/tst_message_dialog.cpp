/*
 * Checks MessageDialog from the outside: the MessageButtonLefts arithmetic, which buttons each bit
 * set shows and what each returns, the caption and colours of each kind, Esc, close and Enter, a
 * call with no buttons, the fixed layout, and how \r and \r\n become line breaks. Every
 * interactive test arms onNextModal before the blocking Mesaj. Once the dialog is visible, the
 * callback copies what it needs into locals captured by reference, then answers by key or click so
 * that Mesaj returns and the locals can be compared. Widgets are found by object name: BE1 to BE4,
 * TitleLabel, MessageLabel, Icon, TopBand and BottomBand.
 */
#include "startup/windows/message_dialog.h"

#include "modal.h"
#include "platform/widgets/gradientpanel.h"
#include "support/scripted_interaction.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace tolvan;
using tolvan::test::onNextModal;

namespace {

// Names of the buttons BE1 to BE4 that exist and are visible, in that order, so a comparison also
// checks the order.
QStringList visibleButtons(QWidget* dialog) {
    QStringList names;
    for (const char* name : {"BE1", "BE2", "BE3", "BE4"}) {
        auto* b = dialog->findChild<QPushButton*>(QLatin1String(name));
        if (b && b->isVisible())
            names << QLatin1String(name);
    }
    return names;
}

// Left edge within the dialog.
int leftOf(QWidget* dialog, const QString& name) {
    // The button must exist; mapTo gives its origin in the dialog's coordinates even when it is a
    // child of another widget.
    auto* b = dialog->findChild<QPushButton*>(name);
    return b->mapTo(dialog, QPoint(0, 0)).x();
}

}  // namespace

namespace {

// Contrast ratio of two colours as the accessibility guidelines define it.
double contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each channel in 0..1 is linearised, then weighted. White gives 1 and
    // black 0, so white on black is (1 + 0.05) / (0 + 0.05) = 21, the highest ratio.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The brighter colour goes over the darker one, so the ratio is at least 1 whichever colour is
    // passed first.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

class TstMessageDialog : public QObject {
    Q_OBJECT
private slots:
    void buttonArithmetic_data();
    void buttonArithmetic();
    void buttonsShownAndPressed_data();
    void buttonsShownAndPressed();
    void kinds_data();
    void kinds();
    void escapeAndCloseAnswerCancel();
    void enterAnswersTheDefault_data();
    void enterAnswersTheDefault();
    void noButtonsShowsNothing();
    void layout();
    void lineBreaks_data();
    void lineBreaks();
};

// Expected left edges per button count. Four buttons step by 83 (72 wide plus an 11 gap) from 10,
// three step by 103 from 30, and two by 138 from 65. One button sits at 134, and zero buttons give
// an empty list.
void TstMessageDialog::buttonArithmetic_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("lefts");
    QTest::newRow("none") << 0 << QList<int>{};
    QTest::newRow("one") << 1 << QList<int>{134};
    QTest::newRow("two") << 2 << QList<int>{65, 203};
    QTest::newRow("three") << 3 << QList<int>{30, 133, 236};
    QTest::newRow("four") << 4 << QList<int>{10, 93, 176, 259};
}

void TstMessageDialog::buttonArithmetic() {
    QFETCH(int, count);
    QFETCH(QList<int>, lefts);
    // MessageButtonLefts is called directly, with no dialog, and its vector is turned into a QList
    // for QCOMPARE.
    const std::vector<int> got = MessageButtonLefts(count);
    QCOMPARE(QList<int>(got.begin(), got.end()), lefts);
}

// Bits in the rows: 1 shows BE1 (Da, answer 6), 2 shows BE2 (Nu, 7), 8 shows BE3 (Renunt, 2) and 4
// shows BE4 (OK, 1). Bits 16 and 64 add no button. Shown buttons take the left edges for their
// count; for example, 12 shows BE3 and BE4 at 65 and 203.
void TstMessageDialog::buttonsShownAndPressed_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<int>>("lefts");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << 4 << QStringList{"BE4"} << QList<int>{134} << "BE4" << 1;
    QTest::newRow("Da of Da/Nu") << 3 << QStringList{"BE1", "BE2"} << QList<int>{65, 203} << "BE1" << 6;
    QTest::newRow("Nu of Da/Nu") << 3 << QStringList{"BE1", "BE2"} << QList<int>{65, 203} << "BE2" << 7;
    QTest::newRow("Renunt before OK") << 12 << QStringList{"BE3", "BE4"} << QList<int>{65, 203} << "BE3" << 2;
    QTest::newRow("Da/Nu/Renunt") << 11 << QStringList{"BE1", "BE2", "BE3"}
                                  << QList<int>{30, 133, 236} << "BE3" << 2;
    QTest::newRow("all four") << 15 << QStringList{"BE1", "BE2", "BE3", "BE4"}
                              << QList<int>{10, 93, 176, 259} << "BE4" << 1;
    QTest::newRow("unknown bits ignored") << (4 | 16 | 64) << QStringList{"BE4"} << QList<int>{134}
                                          << "BE4" << 1;
}

void TstMessageDialog::buttonsShownAndPressed() {
    QFETCH(int, buttons);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, lefts);
    QFETCH(QString, press);
    QFETCH(int, result);

    test::ScriptedInteraction scripted;
    MessageDialog dialog;
    // The same dialog is reused: a question with every button first must leave nothing
    // behind for the next one.
    onNextModal([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    // Escape on a dialog with all four buttons answers 2, the same as Renunt.
    QCOMPARE(dialog.Mesaj(QStringLiteral("t"), QStringLiteral("x"), 15, 0), 2);

    QStringList seenButtons;
    QList<int> seenLefts;
    QSize seenSize;
    // -1 makes the bottom-band checks fail if the callback never measured the button.
    int seenTop = -1;
    onNextModal([&](QWidget* d) {
        seenButtons = visibleButtons(d);
        for (const QString& name : seenButtons)
            seenLefts << leftOf(d, name);
        auto* b = d->findChild<QPushButton*>(press);
        seenSize = b->size();
        seenTop = b->mapTo(d, QPoint(0, 0)).y();
        QTest::mouseClick(b, Qt::LeftButton);
    });
    QCOMPARE(dialog.Mesaj(QStringLiteral("Titlu"), QStringLiteral("Text"), buttons, 0), result);
    QCOMPARE(seenButtons, shown);
    QCOMPARE(seenLefts, lefts);
    // Every pressed button is 72 by 25 pixels, whichever bits were asked for.
    QCOMPARE(seenSize, QSize(72, 25));
    // Inside the bottom band.
    QVERIFY(seenTop >= MessageDialog::kHeight - MessageDialog::kBottomBand);
    // The button's bottom edge, its top plus its 25-pixel height, must not pass the dialog's
    // height.
    QVERIFY(seenTop + 25 <= MessageDialog::kHeight);
}

// Kinds 0 to 3 have their own caption and colours. Any other value, such as 7 or -1, gets the
// error caption and look, and only the error look beeps, once.
void TstMessageDialog::kinds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("from");
    QTest::addColumn<QColor>("to");
    QTest::addColumn<int>("beeps");
    QTest::newRow("warning") << 0 << "Atentie !" << QColor(0xB7B18A) << QColor(0x383623) << 0;
    QTest::newRow("error") << 1 << "Eroare" << QColor(0xFFD5D5) << QColor(0xFF0000) << 1;
    QTest::newRow("information") << 2 << "Informatie" << QColor(0xE1DEFA) << QColor(0x0000BB) << 0;
    QTest::newRow("confirmation") << 3 << "Confirmare" << QColor(0x81A2D3) << QColor(0x365F9C) << 0;
    QTest::newRow("kind 7 is an error") << 7 << "Eroare" << QColor(0xFFD5D5) << QColor(0xFF0000) << 1;
    QTest::newRow("negative kind is an error") << -1 << "Eroare" << QColor(0xFFD5D5) << QColor(0xFF0000) << 1;
}

void TstMessageDialog::kinds() {
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QColor, from);
    QFETCH(QColor, to);
    QFETCH(int, beeps);

    test::ScriptedInteraction scripted;
    MessageDialog dialog;
    QString seenCaption, seenTitle;
    QColor seenTitleColour;
    // These are captured inside the callback while the dialog is on screen and checked after Mesaj
    // returns.
    QImage top, bottom;
    bool iconShown = false;
    onNextModal([&](QWidget* d) {
        seenCaption = d->windowTitle();
        seenTitle = d->findChild<QLabel*>(QStringLiteral("TitleLabel"))->text();
        seenTitleColour = d->findChild<QLabel*>(QStringLiteral("TitleLabel"))
                              ->palette()
                              .color(QPalette::WindowText);
        iconShown = !d->findChild<QLabel*>(QStringLiteral("Icon"))->pixmap().isNull();
        top = d->findChild<GradientPanel*>(QStringLiteral("TopBand"))->grab().toImage();
        bottom = d->findChild<GradientPanel*>(QStringLiteral("BottomBand"))->grab().toImage();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // Button bits 4 show OK alone; Escape still answers 2.
    QCOMPARE(dialog.Mesaj(QStringLiteral("Titlul mesajului"), QStringLiteral("x"), 4, kind), 2);
    QCOMPARE(seenCaption, caption);
    QCOMPARE(seenTitle, QStringLiteral("Titlul mesajului"));
    QVERIFY(iconShown);
    QCOMPARE(scripted.beeps, beeps);
    // The bottom band runs from the first colour to the second, the top band (behind the
    // title) from the first part of the way; sample where no child covers.
    const MessageLook look = MessageLookFor(kind);
    // Each band is sampled one row above its bottom, at x 0 and at the last column, and each
    // channel may differ from the expected colour by at most 4. The top band's right end must be
    // titleBandTo from MessageLookFor, and the bottom band's right end must be the row's to
    // colour.
    for (const auto& [band, end] : {std::pair{top, look.titleBandTo}, std::pair{bottom, to}}) {
        const QColor left = band.pixelColor(0, band.height() - 2);
        const QColor right = band.pixelColor(band.width() - 1, band.height() - 2);
        for (const auto& [got, want] : {std::pair{left, from}, std::pair{right, end}}) {
            QVERIFY2(qAbs(got.red() - want.red()) <= 4 && qAbs(got.green() - want.green()) <= 4 &&
                         qAbs(got.blue() - want.blue()) <= 4,
                     qPrintable(got.name() + " != " + want.name()));
        }
    }
    // The title reads at both ends of its band (contrast of at least 4.5 to 1).
    QCOMPARE(seenTitleColour, look.title);
    QVERIFY2(contrast(look.title, from) >= 4.5, qPrintable(look.title.name()));
    QVERIFY2(contrast(look.title, look.titleBandTo) >= 4.5, qPrintable(look.title.name()));
}

void TstMessageDialog::escapeAndCloseAnswerCancel() {
    MessageDialog dialog;
    // Escape and closing the window both answer 2 on a Da/Nu confirmation.
    onNextModal([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    QCOMPARE(dialog.Mesaj(QStringLiteral("Intrebare"), QStringLiteral("Stergeti?"), 3, 3), 2);
    onNextModal([](QWidget* d) { d->close(); });
    QCOMPARE(dialog.Mesaj(QStringLiteral("Intrebare"), QStringLiteral("Stergeti?"), 3, 3), 2);
}

// DefaultNu moves the default to BE2 only when Nu is shown; with OK alone, the first shown button,
// BE4, keeps it.
void TstMessageDialog::enterAnswersTheDefault_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("result");
    QTest::newRow("Da/Nu: the first") << int(ButtonDa | ButtonNu) << "BE1" << 6;
    QTest::newRow("Da/Nu, Nu the default") << int(ButtonDa | ButtonNu | DefaultNu) << "BE2" << 7;
    QTest::newRow("Da/Nu/Renunt, Nu the default")
        << int(ButtonDa | ButtonNu | ButtonRenunt | DefaultNu) << "BE2" << 7;
    QTest::newRow("no Nu shown: the first") << int(ButtonOk | DefaultNu) << "BE4" << 1;
}

// Enter, pressed at once on the focus the dialog opened with, answers the question's default.
void TstMessageDialog::enterAnswersTheDefault() {
    QFETCH(int, buttons);
    QFETCH(QString, focused);
    QFETCH(int, result);
    MessageDialog dialog;
    // A question with Nu the default first: the next one must not keep it.
    onNextModal([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    dialog.Mesaj(QStringLiteral("t"), QStringLiteral("x"), ButtonDa | ButtonNu | DefaultNu, 3);
    QString seen;
    onNextModal([&](QWidget* d) {
        // The focus is read before any key is pressed, so it is the focus the dialog opened with;
        // Return is then sent to that widget.
        seen = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(dialog.Mesaj(QStringLiteral("Intrebare"), QStringLiteral("Stergeti?"), buttons, 3),
             result);
    QCOMPARE(seen, focused);
}

void TstMessageDialog::noButtonsShowsNothing() {
    test::ScriptedInteraction scripted;
    MessageDialog dialog;
    bool appeared = false;
    QTimer watch;
    // The 1 ms timer records whether the dialog was ever visible, including during the qWait after
    // both calls.
    connect(&watch, &QTimer::timeout, [&] { appeared |= dialog.isVisible(); });
    watch.start(1);
    // No button bits, or only bit 16, which adds none, answer 2 at once without showing the
    // dialog; kind 2 does not change that.
    QCOMPARE(dialog.Mesaj(QStringLiteral("t"), QStringLiteral("x"), 0, 0), 2);
    QCOMPARE(dialog.Mesaj(QStringLiteral("t"), QStringLiteral("x"), 16, 2), 2);
    // Gives the watch timer time to run before the checks.
    QTest::qWait(20);
    QVERIFY(!appeared);
    QVERIFY(!dialog.isVisible());
}

void TstMessageDialog::layout() {
    MessageDialog dialog;
    QRect frame;
    QSize client;
    QRect textArea, topBand, bottomBand;
    QColor background;
    QFont titleFont;
    QColor titleColour;
    Qt::Alignment alignment;
    bool wraps = false;
    onNextModal([&](QWidget* d) {
        frame = d->frameGeometry();
        client = d->size();
        auto* text = d->findChild<QLabel*>(QStringLiteral("MessageLabel"));
        textArea = text->geometry();
        alignment = text->alignment();
        wraps = text->wordWrap();
        topBand = d->findChild<GradientPanel*>(QStringLiteral("TopBand"))->geometry();
        bottomBand = d->findChild<GradientPanel*>(QStringLiteral("BottomBand"))->geometry();
        auto* title = d->findChild<QLabel*>(QStringLiteral("TitleLabel"));
        titleFont = title->font();
        titleColour = title->palette().color(QPalette::WindowText);
        // Pixel (2, 49 + 2) lies just below the 49-pixel top band at the left edge, on the
        // dialog's own background.
        background = d->grab().toImage().pixelColor(2, 49 + 2);
        d->close();
    });
    dialog.Mesaj(QStringLiteral("t"), QStringLiteral("x"), 4, 2);
    // Fixed client size 336 by 171: the top band covers rows 0 to 48, the bottom band is 42 high
    // from row 129, and the 321 by 65 text area lies between them.
    QCOMPARE(client, QSize(336, 171));
    QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(topBand, QRect(0, 0, 336, 49));
    QCOMPARE(bottomBand, QRect(0, 171 - 42, 336, 42));
    QCOMPARE(textArea.size(), QSize(321, 65));
    // QRect::bottom() is the last row inside the rectangle, so < 171 - 42 keeps the text off the
    // bottom band.
    QVERIFY(textArea.top() >= 49 && textArea.bottom() < 171 - 42);
    QVERIFY(alignment & Qt::AlignHCenter);
    QVERIFY(wraps);
    QCOMPARE(background, QColor(0xEF, 0xEF, 0xEF));
    QVERIFY(titleFont.bold());
    QCOMPARE(titleFont.family(), QStringLiteral("Arial"));
    QCOMPARE(titleColour, MessageLookFor(2).title);
    // A fixed dialog: no minimise or maximise button.
    QVERIFY(dialog.windowFlags() & Qt::CustomizeWindowHint);
    QVERIFY(
        !(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The frame, title bar included, must be centred on the primary screen's available area within
    // 2 pixels.
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY(qAbs(frame.center().x() - centre.x()) <= 2);
    QVERIFY(qAbs(frame.center().y() - centre.y()) <= 2);
}

// Both \r\n and a lone \r become \n. A leading \r stays as an empty first line, and a trailing
// \r\n stays as a final \n.
void TstMessageDialog::lineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR LF") << "Unu\r\nDoi" << "Unu\nDoi";
    QTest::newRow("CR") << "Unu\rDoi\rTrei" << "Unu\nDoi\nTrei";
    QTest::newRow("leading CR is an empty first line") << "\rFisierul lipseste" << "\nFisierul lipseste";
    QTest::newRow("mixed") << "\r\nA\rB\r\n" << "\nA\nB\n";
}

void TstMessageDialog::lineBreaks() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    MessageDialog dialog;
    QString seen;
    int firstInk = -1;
    onNextModal([&](QWidget* d) {
        auto* label = d->findChild<QLabel*>(QStringLiteral("MessageLabel"));
        seen = label->text();
        // Where the first line of ink starts: one line lower when the text starts with a
        // line break.
        const QImage image = label->grab().toImage();
        // break leaves only the inner loop; the outer loop stops because firstInk is then set. A
        // pixel with lightness under 128 counts as ink.
        for (int y = 0; y < image.height() && firstInk < 0; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() < 128) {
                    firstInk = y;
                    break;
                }
        d->close();
    });
    dialog.Mesaj(QStringLiteral("t"), text, 4, 2);
    QCOMPARE(seen, shown);
    // The line spacing of the dialog's font is the step between rows. With a leading break the
    // first ink must be at least one step down; otherwise it must be within the first step.
    const int lineHeight = QFontMetrics(dialog.font()).lineSpacing();
    if (shown.startsWith(QLatin1Char('\n')))
        QVERIFY2(firstInk >= lineHeight, qPrintable(QString::number(firstInk)));
    else
        QVERIFY2(firstInk >= 0 && firstInk < lineHeight, qPrintable(QString::number(firstInk)));
}

QTEST_MAIN(TstMessageDialog)
#include "tst_message_dialog.moc"
