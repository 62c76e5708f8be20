/*
 * Builds the main toolbar dialog: a row of five buttons, two drop-down menus and a two-panel
 * status bar. Each menu item is keyed by its caption in m_items. An item is enabled only while a
 * handler is registered under that caption. The backup item instead needs the backup handler and a
 * session that is not read-only. Contracte, Rapoarte and Utilitare stay hidden until
 * UnlockToolbar, which is called after a successful login. RunMainWindow blocks in exec(). Every
 * way out goes through reject: the Iesire button, Esc, F12, the close button and a completed
 * restore. reject records the backup answer that session::finish then uses.
 */
#include "startup/windows/toolbar_window.h"

#include "platform/text/numbers.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"
#include "startup/core/login.h"
#include "startup/core/startup_sequence.h"
#include "startup/core/startup_services.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvan {

namespace {

// The same side is passed to setIconSize, so the squares built by evenIcon are shown without being
// scaled again.
constexpr int kIconSize = 28;

// The style's pictures come in different sizes (some only 16 or 24 pixels); drawn into one
// square each, every icon is as large as the others and every label stands at one height.
QIcon evenIcon(const QIcon& icon, int side) {
    const QList<QSize> sizes = icon.availableSizes();
    // Starting from side by side, the loop keeps the widest available size larger than that. With
    // sizes 16, 24 and 48 and a side of 28 it picks 48, which is then scaled down. With only 16
    // and 24 it asks the icon for 28 by 28.
    QSize best(side, side);
    for (const QSize& size : sizes)
        if (size.width() > best.width())
            best = size;
    const QPixmap source = icon.pixmap(best);
    QPixmap square(side, side);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap fitted = source.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The fitted picture is centred in the square. A 28 by 21 picture is drawn at (0, 3).
    painter.drawPixmap((side - fitted.width()) / 2, (side - fitted.height()) / 2, fitted);
    painter.end();
    return QIcon(square);
}

}  // namespace
namespace {

// This caption is also a key. addItem and refreshItemStates compare against it to route this item
// to the backup handler instead of m_handlers.
const QString kBackupItem = QStringLiteral("Salvare / Incarcare baza de date");
// placeAtTop keeps the client area at this fixed height; only the width follows the screen.
constexpr int kClientHeight = 78;

}  // namespace

ToolbarWindow::ToolbarWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ToolbarWindow"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    SetTopStrip(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    layout->addLayout(row);

    m_contracts = addButton(QStringLiteral("MBut1"), QStringLiteral("&Contracte"),
                            QStringLiteral("Evidenta Tolvan."), QStyle::SP_FileDialogDetailedView);
    m_reports = addButton(QStringLiteral("MBut2"), QStringLiteral("&Rapoarte"),
                          QStringLiteral("Rapoarte diverse."), QStyle::SP_FileDialogContentsView);
    m_utilities = addButton(QStringLiteral("MBut3"), QStringLiteral("&Utilitare"),
                            QStringLiteral("Operatii cu datele. Sugestii. Explicatii. Legislatie."),
                            QStyle::SP_ComputerIcon);
    m_administrator = addButton(QStringLiteral("MButAdm"), QStringLiteral("&Administrare"),
                                QStringLiteral("Administrare program."), QStyle::SP_DialogNoButton);
    m_exit = addButton(QStringLiteral("ModelF"), QStringLiteral("&Iesire"),
                       QStringLiteral("Inchide programul."), QStyle::SP_DialogCloseButton);
    for (QToolButton* b : {m_contracts, m_reports, m_utilities, m_administrator, m_exit})
        row->addWidget(b);
    row->addStretch();

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_panel0 = new QLabel(QStringLiteral("ESC - Iesire din program"), status);
    // The left panel is at least 130 pixels wide, or its text's width plus 8 if that is larger.
    m_panel0->setFixedWidth(qMax(130, m_panel0->sizeHint().width() + 8));
    m_panel1 = new QLabel(status);
    m_panel1->setObjectName(QStringLiteral("StatusPanel1"));
    status->addWidget(m_panel0);
    status->addWidget(m_panel1, 1);
    layout->addWidget(status);

    buildMenus();

    // These stay hidden until UnlockToolbar. isUnlocked reads the state from Contracte's
    // visibility.
    m_contracts->hide();
    m_reports->hide();
    m_utilities->hide();

    connect(m_contracts, &QToolButton::clicked, this, &ToolbarWindow::contractsClicked);
    connect(m_reports, &QToolButton::clicked, this, [this] { dropDown(m_reports, m_reportMenu); });
    connect(m_utilities, &QToolButton::clicked, this,
            [this] { dropDown(m_utilities, m_utilityMenu); });
    connect(m_administrator, &QToolButton::clicked, this, &ToolbarWindow::administratorClicked);
    // The exit button takes the same path as Esc, so the backup question is asked here as well.
    connect(m_exit, &QToolButton::clicked, this, &ToolbarWindow::reject);
    // No handlers exist yet, so at this point every menu item and Contracte are disabled.
    refreshItemStates();
}

QToolButton* ToolbarWindow::addButton(const QString& name, const QString& caption,
                                      const QString& hint, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(evenIcon(style()->standardIcon(icon), kIconSize));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(80, 60);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QAction* ToolbarWindow::addItem(QMenu* menu, const QString& caption) {
    QAction* action = menu->addAction(caption);
    // Captions are the keys in m_items and m_handlers, so each caption must be unique across both
    // menus. A repeated caption would replace the earlier action in the hash.
    m_items.insert(caption, action);
    connect(action, &QAction::triggered, this, [this, caption] {
        if (caption == kBackupItem) {
            backupClicked();
            return;
        }
        // The handler is looked up when the item is triggered, so a handler set after the menus
        // were built is used without reconnecting. An item with no handler does nothing.
        const auto handler = m_handlers.value(caption);
        if (handler)
            handler();
    });
    return action;
}

void ToolbarWindow::buildMenus() {
    m_reportMenu = new QMenu(this);
    m_reportMenu->setObjectName(QStringLiteral("ReportMenu"));
    for (const char* item : {"Raport Curtea de Conturi", "Liste diverse", "Lista Suprafete",
                             "Centralizator Parcele - Arendasi", "Borderou Contracte - Tarlale",
                             "Borderou Contracte - Blocuri fizice", "Centralizator pe Arendatori"})
        addItem(m_reportMenu, QString::fromLatin1(item));
    QMenu* payments = m_reportMenu->addMenu(QStringLiteral("Evidenta Plati"));
    for (const char* item : {"Borderou Plati Arenda", "Borderou Plati pe produse",
                             "Centralizator Plati efectuate", "Lista platilor", "Sume de plata pe an"})
        addItem(payments, QString::fromLatin1(item));
    for (const char* item : {"A.P.I.A. - Tabel Centralizator", "Statistica - Raport", "Declaratia 112"})
        addItem(m_reportMenu, QString::fromLatin1(item));

    m_utilityMenu = new QMenu(this);
    m_utilityMenu->setObjectName(QStringLiteral("UtilityMenu"));
    addItem(m_utilityMenu, kBackupItem);
    QMenu* checks = m_utilityMenu->addMenu(QStringLiteral("Verificare baza de date"));
    for (const char* item : {"Verificare Suprafata din contract cu Suma parcelelor",
                             "Muta Denumirea tarlalei la Act de proprietate"})
        addItem(checks, QString::fromLatin1(item));
    for (const char* item : {"Condica de sugestii", "Istoricul modificarii datelor"})
        addItem(m_utilityMenu, QString::fromLatin1(item));
}

void ToolbarWindow::setMenuHandler(const QString& caption, std::function<void()> handler) {
    // Only a caption built by buildMenus can get a handler. The assertion checks this in debug
    // builds, and the refresh then enables the item.
    Q_ASSERT(m_items.contains(caption));
    m_handlers.insert(caption, std::move(handler));
    refreshItemStates();
}

void ToolbarWindow::setBackupHandler(std::function<bool()> handler) {
    m_backupHandler = std::move(handler);
    refreshItemStates();
}

void ToolbarWindow::setContractsHandler(std::function<void()> handler) {
    m_contractsHandler = std::move(handler);
    refreshItemStates();
}

void ToolbarWindow::setAdministrationHandler(std::function<void()> handler) {
    // No refresh is needed here, because the administrator button's enabled state does not depend
    // on this handler.
    m_administrationHandler = std::move(handler);
}

void ToolbarWindow::refreshItemStates() {
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (it.key() == kBackupItem)
            it.value()->setEnabled(m_backupHandler && !appState().readOnlySession);
        else
            it.value()->setEnabled(static_cast<bool>(m_handlers.value(it.key())));
    }
    m_contracts->setEnabled(static_cast<bool>(m_contractsHandler));
}

QAction* ToolbarWindow::menuAction(const QString& caption) const {
    return m_items.value(caption);
}

void ToolbarWindow::setStatus(const QString& text) {
    m_panel1->setText(text);
}

QString ToolbarWindow::status() const {
    return m_panel1->text();
}

void ToolbarWindow::setToolbarCaption() {
    setWindowTitle(QString::fromLatin1(kApplicationTitle) + QStringLiteral("  ver.") +
                   text::formatFixed(kProgramVersion, 4));
}

void ToolbarWindow::UnlockToolbar() {
    AppState& state = appState();
    // The administrator button is hidden for a read-only session, so that user gets no way into
    // administration from the toolbar.
    state.loggedIn = true;
    m_administrator->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    m_contracts->show();
    m_reports->show();
    m_utilities->show();
    m_administrator->setVisible(!state.readOnlySession);
    // The refresh re-evaluates the backup item against readOnlySession, which may have been set by
    // the login just done.
    refreshItemStates();
}

bool ToolbarWindow::isUnlocked() const {
    // backupClicked hides Contracte before calling reject, so this returns false for the backup
    // question that reject asks.
    return !m_contracts->isHidden();
}

void ToolbarWindow::contractsClicked() {
    if (m_contractsHandler)
        m_contractsHandler();
}

void ToolbarWindow::administratorClicked() {
    // Nothing and WrongPassword leave the toolbar as it was.
    switch (PressAdministratorButton()) {
    case LoginResult::Unlocked:
        UnlockToolbar();
        break;
    case LoginResult::UnlockedReadOnly:
        UnlockToolbar();
        Mesaj(QStringLiteral("Bine ati venit!"), QStringLiteral("Nu aveti dreptul sa modificati datele!"),
              ButtonOk, KindWarning);
        break;
    case LoginResult::OpenAdministration:
        if (m_administrationHandler)
            m_administrationHandler();
        break;
    case LoginResult::Nothing:
    case LoginResult::WrongPassword:
        break;
    }
}

void ToolbarWindow::backupClicked() {
    // Both conditions are checked again here, not only through the item's enabled state.
    if (!m_backupHandler || appState().readOnlySession)
        return;
    if (m_backupHandler()) {
        // A restore replaced the data under the session: end it without a backup.
        m_contracts->hide();
        reject();
    }
}

void ToolbarWindow::dropDown(QToolButton* button, QMenu* menu) {
    // Opens the menu at the button's lower-left corner, converted to screen coordinates.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void ToolbarWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F12:
        reject();
        return;
    case Qt::Key_F1:
        // F1 acts only when Contracte is both shown and enabled, which means logged in and with a
        // contracts handler registered.
        if (!m_contracts->isHidden() && m_contracts->isEnabled())
            m_contracts->click();
        return;
    case Qt::Key_F2:
        if (!m_reports->isHidden())
            m_reports->click();
        return;
    default:
        // Other keys go to QDialog. Esc never gets there, because it is handled above.
        QDialog::keyPressEvent(event);
    }
}

void ToolbarWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Placement runs once now, and again after one turn of the event loop.
    placeAtTop();
    // The window manager's frame is known only once it has framed the window.
    QTimer::singleShot(0, this, &ToolbarWindow::placeAtTop);
}

// The whole frame, title bar included, along the top of the screen's free area.
void ToolbarWindow::placeAtTop() {
    const QScreen* screen = this->screen();
    if (!screen || !isVisible())
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = WindowFrameMargins(this);
    // setGeometry places the client area, so shifting it by the frame margins puts the frame's
    // outer edge at the free area's corner. With a free area 1920 wide at (0,0), side margins of 8
    // and a top margin of 31, the geometry is (8, 31, 1904, 78).
    setGeometry(area.left() + frame.left(), area.top() + frame.top(),
                area.width() - frame.left() - frame.right(), kClientHeight);
}

void ToolbarWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A maximized or full-screen state is undone and the window goes back to the strip. Minimizing
    // is left alone.
    if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized) &&
        isVisible()) {
        setWindowState(Qt::WindowNoState);
        placeAtTop();
    }
}

void ToolbarWindow::reject() {
    // The backup question may open dialogs. A second Esc or close while they are up would call
    // reject again; this flag turns that call into a no-op.
    if (m_closing)
        return;
    m_closing = true;
    // The answer is stored for RunMainWindow. The session's documents are removed before the
    // dialog closes.
    m_backupRequested = session::askForBackup(isUnlocked());
    session::removeSessionDocuments();
    QDialog::reject();
    // The flag is cleared after closing, so a later session can end the same way.
    m_closing = false;
}

void ToolbarWindow::RunMainWindow() {
    const StartupServices& services = startupServices();
    if (services.logAction)
        services.logAction(QStringLiteral("Pornire Tolvan"));
    // Resetting the flag keeps an earlier run's answer from reaching session::finish.
    m_backupRequested = false;
    exec();
    // exec() returns only through reject, so m_backupRequested holds the answer given at that
    // close.
    session::finish(m_backupRequested, QDate::currentDate());
}

}  // namespace tolvan
