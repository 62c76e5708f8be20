/*
 * One reusable message dialog. Its caption, icon, band colours and beep come from the message
 * kind, and its four buttons are made once, then shown, placed and made default on each call.
 * Mesaj runs prepare, which sets the texts, grows the dialog for long text, recolours the bands
 * and places the chosen buttons with MessageButtonLefts. It then runs the dialog modally, and each
 * button ends it with its own result code. showEvent and paintEvent together append each message
 * to an optional test log once, on its first paint after showing.
 */
#include "startup/windows/message_dialog.h"

#include "platform/widgets/gradientpanel.h"
#include "platform/widgets/windowhelpers.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace tolvan {
namespace {

// bit picks the button out of Mesaj's mask, name is its object name, and result is the code done()
// returns.
struct ButtonSpec {
    int bit;
    const char* name;
    const char* caption;
    int result;
};

// In the order the buttons are laid out.
constexpr ButtonSpec kButtons[4] = {
    {ButtonDa, "BE1", "&Da", ResultYes},
    {ButtonNu, "BE2", "&Nu", ResultNo},
    {ButtonRenunt, "BE3", "&Renunt", ResultCancel},
    {ButtonOk, "BE4", "&OK", ResultOk},
};

// Turns the stored line breaks ("\r" or "\r\n") into the ones the label understands, and lets a
// long path wrap after each "/" (the label wraps only where it may break a line) instead of
// being cut at the dialog's edge.
QString displayText(QString text) {
    // "\r\n" goes first; otherwise it would become two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return BreakablePath(text);
}

}  // namespace

namespace {

// A linear blend per channel: share 0 gives `from` and 1 gives `to`. Alpha is not mixed, so the
// result is opaque.
QColor mixed(const QColor& from, const QColor& to, double share) {
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * share,
                            from.greenF() + (to.greenF() - from.greenF()) * share,
                            from.blueF() + (to.blueF() - from.blueF()) * share);
}

MessageLook withTitleColours(MessageLook look) {
    // The top band stops 35% of the way from bandFrom to bandTo. The title takes bandTo moved 75%
    // toward black: the error look's pure red gives a red of 0.25.
    look.titleBandTo = mixed(look.bandFrom, look.bandTo, 0.35);
    look.title = mixed(look.bandTo, Qt::black, 0.75);
    return look;
}

// Unknown kinds fall to the default, the error look, which is also the only look that beeps.
MessageLook baseLookFor(int kind) {
    switch (kind) {
    case KindWarning:
        return {QStringLiteral("Atentie !"), QColor(0xB7, 0xB1, 0x8A), QColor(0x38, 0x36, 0x23),
                QStyle::SP_MessageBoxWarning, false};
    case KindInformation:
        return {QStringLiteral("Informatie"), QColor(0xE1, 0xDE, 0xFA), QColor(0x00, 0x00, 0xBB),
                QStyle::SP_MessageBoxInformation, false};
    case KindConfirmation:
        return {QStringLiteral("Confirmare"), QColor(0x81, 0xA2, 0xD3), QColor(0x36, 0x5F, 0x9C),
                QStyle::SP_MessageBoxQuestion, false};
    default:
        return {QStringLiteral("Eroare"), QColor(0xFF, 0xD5, 0xD5), QColor(0xFF, 0x00, 0x00),
                QStyle::SP_MessageBoxCritical, true};
    }
}

}  // namespace

MessageLook MessageLookFor(int kind) {
    return withTitleColours(baseLookFor(kind));
}

std::vector<int> MessageButtonLefts(int count) {
    std::vector<int> lefts;
    if (count <= 0)
        return lefts;
    // Spreads the buttons over 342 pixels, 73 per button. Two buttons: gap (342-146)/3 = 65, lefts
    // 65 and 203. Four: gap 10, lefts 10, 93, 176 and 259. Integer division drops the remainder.
    const int gap = (342 - 73 * count) / (count + 1);
    for (int k = 1; k <= count; ++k)
        lefts.push_back(k * gap + (k - 1) * 73);
    return lefts;
}

MessageDialog::MessageDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("MessageDialog"));
    PlaceAlwaysOnOwner(this);
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    setPalette(pal);

    m_topBand = new GradientPanel(this);
    m_topBand->setObjectName(QStringLiteral("TopBand"));
    m_topBand->setGeometry(0, 0, kWidth, kTopBand);

    m_icon = new QLabel(m_topBand);
    m_icon->setObjectName(QStringLiteral("Icon"));
    // Centres the 32-pixel icon in the 49-pixel band: (49-32)/2 = 8.
    m_icon->setGeometry(8, (kTopBand - 32) / 2, 32, 32);

    m_title = new QLabel(m_topBand);
    m_title->setObjectName(QStringLiteral("TitleLabel"));
    m_title->setGeometry(48, 0, kWidth - 56, kTopBand);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont titleFont(QStringLiteral("Arial"), 11);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("MessageLabel"));
    // Centred in the middle area: left (336-321)/2 = 7, top 49 + (171-49-42-65)/2 = 56.
    m_text->setGeometry((kWidth - kTextWidth) / 2,
                        kTopBand + (kHeight - kTopBand - kBottomBand - kTextHeight) / 2, kTextWidth,
                        kTextHeight);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // Top-aligned: a text that starts with a line break shows that empty first line.
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_bottomBand = new GradientPanel(this);
    m_bottomBand->setObjectName(QStringLiteral("BottomBand"));
    m_bottomBand->setGeometry(0, kHeight - kBottomBand, kWidth, kBottomBand);

    for (int i = 0; i < 4; ++i) {
        const ButtonSpec& entry = kButtons[i];
        auto* button = new QPushButton(QString::fromLatin1(entry.caption), m_bottomBand);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->resize(kButtonWidth, kButtonHeight);
        const int result = entry.result;
        // result is captured by value, so each button ends the dialog with its own code.
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        m_buttons[i] = button;
    }
}

void MessageDialog::prepare(const QString& title, const QString& text, int buttons, int kind) {
    const MessageLook look = MessageLookFor(kind);
    m_shownTitle = title;
    m_shownText = text;
    setWindowTitle(look.caption);
    m_title->setText(title);
    m_text->setText(displayText(text));
    // A text longer than the usual four lines (a long path) makes the dialog taller rather
    // than being cut.
    const int extra = qMax(0, m_text->heightForWidth(kTextWidth) - kTextHeight);
    setFixedSize(kWidth, kHeight + extra);
    const int middle = kHeight - kTopBand - kBottomBand;
    // The text keeps its base top and only its height grows by extra; the bottom band moves down
    // by the same amount.
    m_text->setGeometry((kWidth - kTextWidth) / 2, kTopBand + (middle - kTextHeight) / 2,
                        kTextWidth, kTextHeight + extra);
    m_bottomBand->setGeometry(0, kHeight + extra - kBottomBand, kWidth, kBottomBand);
    m_topBand->setColors(look.bandFrom, look.titleBandTo);
    QPalette titlePal = m_title->palette();
    titlePal.setColor(QPalette::WindowText, look.title);
    m_title->setPalette(titlePal);
    m_bottomBand->setColors(look.bandFrom, look.bandTo);
    m_icon->setPixmap(style()->standardIcon(look.icon, nullptr, this).pixmap(32, 32));

    // The shown buttons are counted first, so MessageButtonLefts spaces exactly those.
    int shown = 0;
    for (const ButtonSpec& entry : kButtons)
        shown += (buttons & entry.bit) ? 1 : 0;
    const std::vector<int> lefts = MessageButtonLefts(shown);
    const int top = (kBottomBand - kButtonHeight) / 2;
    int k = 0;
    QPushButton* chosen = nullptr;
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = m_buttons[i];
        const bool visible = (buttons & kButtons[i].bit) != 0;
        button->setVisible(visible);
        // The dialog is reused, so the default left over from an earlier message is cleared.
        button->setDefault(false);
        if (!visible)
            continue;
        button->move(lefts[k++], top);
        // The first visible button becomes the default; with DefaultNu, "Nu" takes over wherever
        // it sits.
        if (!chosen || (kButtons[i].bit == ButtonNu && (buttons & DefaultNu)))
            chosen = button;
    }
    if (chosen) {
        chosen->setDefault(true);
        chosen->setFocus();
    }
}

int MessageDialog::Mesaj(const QString& title, const QString& text, int buttons, int kind) {
    prepare(title, text, buttons, kind);
    // The beep comes before the button check, so an error with no buttons still beeps.
    if (MessageLookFor(kind).beep)
        interaction().beep();
    if ((buttons & (ButtonDa | ButtonNu | ButtonOk | ButtonRenunt)) == 0)
        return ResultCancel;
    return ExecOver(this, OwnerWindow(this));
}

void MessageDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The log line waits for the next paint, which comes only once the message is on screen.
    m_logPending = true;
}

void MessageDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // Read once per process; when it is unset or empty, nothing is logged.
    static const QString log = qEnvironmentVariable("TOLVAN_TEST_MESSAGE_LOG");
    if (!m_logPending || log.isEmpty())
        return;
    m_logPending = false;
    QString text = m_shownText;
    // The breaks are escaped so each message stays on one log line.
    text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    QFile file(log);
    // Appends; if the file cannot be opened, the line is skipped without notice.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((m_shownTitle + QLatin1Char('\t') + text + QLatin1Char('\n')).toUtf8());
}

// Esc and the close box answer "cancel".
void MessageDialog::reject() {
    // Ends with ResultCancel, the same code as "Renunt", rather than QDialog's Rejected.
    done(ResultCancel);
}

}  // namespace tolvan
