/*
 * A dialog that runs the remote-backup account. It covers logging in, checking an e-mailed code
 * when the address is unconfirmed, showing account details, storing a copy, and listing, deleting
 * or loading stored copies. Five panels stacked in a column are shown or hidden by ShowPanels from
 * a mask string. Each button builds a command and runs it through exchangeWith on the shared
 * m_exchange; failed() then reports errors and applyReply() takes in the reply's keys. Archive
 * building, restoring and the new-password prompt are std::function members, set in the
 * constructor and replaceable through the setters. Open resets the per-use state, runs the dialog
 * and returns whether data was restored.
 */
#include "remote/windows/remote_backup_window.h"

#include "admin/core/administration.h"
#include "admin/core/backup.h"
#include "contracts/windows/numeric_field.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"
#include "remote/core/remembered_account.h"
#include "remote/core/remote_commands.h"
#include "startup/core/appstate.h"
#include "startup/core/counties.h"
#include "startup/core/helpers.h"
#include "startup/core/interaction.h"
#include "startup/windows/new_password_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

namespace tolvan {

namespace {

// Every panel and the progress strip get this width, so the column keeps one width as panels come
// and go.
constexpr int kWidth = 470;

// The server's list file, read by fillList and deleted by back() and loadStoredCopy().
QString stocFile() {
    return appState().tempFolder + QStringLiteral("/Stoc.dbf");
}

QLabel* bold(const QString& text) {
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

RemoteBackupWindow::RemoteBackupWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RemoteBackupWindow"));
    setWindowTitle(QStringLiteral("Copie / Recupereaza date la Distanta"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* column = new QVBoxLayout(this);
    // With a fixed-size constraint, the dialog takes the size of the visible panels. The
    // adjustSize calls after each change then shrink or grow it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);

    // Login.
    m_login = panel(QStringLiteral("LoginPanel"));
    {
        auto* grid = new QGridLayout(m_login);
        grid->addWidget(bold(QStringLiteral("Contul dvs.:")), 0, 0, 1, 3);
        grid->addWidget(new QLabel(QStringLiteral("E-mail")), 1, 0);
        m_email = new QLineEdit;
        m_email->setObjectName(QStringLiteral("Email"));
        m_email->setMaxLength(100);
        grid->addWidget(m_email, 1, 1, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("Parola")), 2, 0);
        m_password = new QLineEdit;
        m_password->setObjectName(QStringLiteral("Pass"));
        m_password->setMaxLength(NewPasswordDialog::kMaxLength);
        // The validator and the uppercase form used when a remembered password is loaded (in Open)
        // keep the password in upper case.
        m_password->setValidator(new UpperCaseValidator(m_password));
        SetPasswordEcho(m_password);
        grid->addWidget(m_password, 2, 1, 1, 2);
        m_remember = new QCheckBox(QStringLiteral("Memoreaza-mi datele"));
        m_remember->setObjectName(QStringLiteral("Memoreaza"));
        grid->addWidget(m_remember, 3, 1, 1, 2);
        m_connect = new QPushButton(QStringLiteral("&Conectare la cont"));
        m_connect->setObjectName(QStringLiteral("Conectare"));
        m_sendPassword = new QPushButton(QStringLiteral("&Trimte-mi parola pe email !"));
        m_sendPassword->setObjectName(QStringLiteral("TrimiteParola"));
        grid->addWidget(m_connect, 4, 1);
        grid->addWidget(m_sendPassword, 4, 2);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(2, 1);
    }
    // Code.
    m_code = panel(QStringLiteral("CodePanel"));
    {
        auto* grid = new QGridLayout(m_code);
        grid->addWidget(bold(QStringLiteral("V-am trimis pe E-mail un cod de verificare!")), 0, 0, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("Cod de verificare primit pe e-mail")), 1, 0);
        m_codeField = new NumericField;
        m_codeField->setObjectName(QStringLiteral("CodConf"));
        // Eight integer digits and no decimals. checkCode still refuses a code of 7 or more
        // characters.
        m_codeField->setMaskInt(8);
        m_codeField->setMaskZec(0);
        m_codeField->setMaxLength(8);
        grid->addWidget(m_codeField, 1, 1);
        m_checkCode = new QPushButton(QStringLiteral("&Verifica Codul din e-mail"));
        m_checkCode->setObjectName(QStringLiteral("VerificaCod"));
        grid->addWidget(m_checkCode, 2, 0, 1, 2, Qt::AlignRight);
    }
    // Account.
    m_account = panel(QStringLiteral("AccountPanel"));
    {
        auto* grid = new QGridLayout(m_account);
        grid->addWidget(bold(QStringLiteral("Contul dvs.")), 0, 0, 1, 3);
        grid->addWidget(new QLabel(QStringLiteral("E-mail")), 1, 0);
        m_accountEmail = new QLabel;
        m_accountEmail->setObjectName(QStringLiteral("ContEmail"));
        grid->addWidget(m_accountEmail, 1, 1, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("Parola")), 2, 0);
        grid->addWidget(new QLabel(QStringLiteral("XXXXXXX")), 2, 1);
        m_changePassword = new QPushButton(QStringLiteral("Schimba &Parola"));
        m_changePassword->setObjectName(QStringLiteral("SchimbaParola"));
        grid->addWidget(m_changePassword, 2, 2);
        grid->addWidget(new QLabel(QStringLiteral("Data crearii")), 3, 0);
        m_createdOn = new QLabel;
        m_createdOn->setObjectName(QStringLiteral("DataCrearii"));
        grid->addWidget(m_createdOn, 3, 1, 1, 2);
        grid->setColumnStretch(1, 1);
    }
    // Actions.
    m_actions = panel(QStringLiteral("ActionsPanel"));
    {
        auto* row = new QHBoxLayout(m_actions);
        m_store = new QPushButton(QStringLiteral("&Salveaza o copie a datelor"));
        m_store->setObjectName(QStringLiteral("SalveazaCopie"));
        m_showList = new QPushButton(QStringLiteral("&Incarca o salvare anterioara"));
        m_showList->setObjectName(QStringLiteral("IncarcaSalvare"));
        row->addWidget(m_store);
        row->addWidget(m_showList);
    }
    // Stored backups.
    m_list = panel(QStringLiteral("StoredPanel"));
    {
        auto* box = new QVBoxLayout(m_list);
        m_grid = new QTableWidget(0, 3);
        m_grid->setObjectName(QStringLiteral("Salvari"));
        m_grid->setHorizontalHeaderLabels(
            {QStringLiteral("Data"), QStringLiteral("Ora"), QStringLiteral("Observatii")});
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
        m_grid->verticalHeader()->hide();
        m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
        m_grid->horizontalHeader()->setStretchLastSection(true);
        // Each column is as wide as a sample text slightly longer than the dates ("dd.MM.yyyy")
        // and times ("HH:mm:ss") fillList writes.
        m_grid->setColumnWidth(0, m_grid->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")));
        m_grid->setColumnWidth(1, m_grid->fontMetrics().horizontalAdvance(QStringLiteral("00:00:0000")));
        m_grid->setFixedHeight(200);
        box->addWidget(m_grid);
        auto* row = new QHBoxLayout;
        m_load = new QPushButton(QStringLiteral("Incarca &datele in program"));
        m_load->setObjectName(QStringLiteral("IncarcaDate"));
        m_delete = new QPushButton(QStringLiteral("Sterge s&alvarea"));
        m_delete->setObjectName(QStringLiteral("StergeSalvarea"));
        m_back = new QPushButton(QStringLiteral("I&napoi"));
        m_back->setObjectName(QStringLiteral("Inapoi"));
        row->addWidget(m_load);
        row->addWidget(m_delete);
        row->addWidget(m_back);
        box->addLayout(row);
    }
    // Progress strip.
    m_progressStrip = new QFrame;
    m_progressStrip->setObjectName(QStringLiteral("ProgressStrip"));
    {
        auto* box = new QVBoxLayout(m_progressStrip);
        box->setContentsMargins(2, 2, 2, 2);
        m_progressText = new QLabel;
        m_progressText->setObjectName(QStringLiteral("ProgressText"));
        m_progressBar = new QProgressBar;
        m_progressBar->setTextVisible(false);
        m_progressBar->setFixedHeight(14);
        // Stops the transfer under way; the window stays open.
        m_stop = new QPushButton(QStringLiteral("&Opreste"));
        m_stop->setObjectName(QStringLiteral("Opreste"));
        auto* row = new QHBoxLayout;
        row->addWidget(m_progressBar, 1);
        row->addWidget(m_stop);
        box->addWidget(m_progressText);
        box->addLayout(row);
    }
    // The progress strip joins the column as the sixth frame, but it is not part of the panel
    // masks.
    for (QFrame* p : {m_login, m_code, m_account, m_actions, m_list, m_progressStrip}) {
        p->setFixedWidth(kWidth);
        column->addWidget(p);
    }
    // Hidden until the exchange's progress handler asks for it.
    m_progressStrip->hide();

    // The filter turns Enter in these fields into moving on or logging in (see eventFilter).
    for (QWidget* w : {static_cast<QWidget*>(m_email), static_cast<QWidget*>(m_password),
                       static_cast<QWidget*>(m_codeField)})
        w->installEventFilter(this);

    connect(m_connect, &QPushButton::clicked, this, &RemoteBackupWindow::logIn);
    connect(m_sendPassword, &QPushButton::clicked, this, &RemoteBackupWindow::sendPasswordByEmail);
    connect(m_checkCode, &QPushButton::clicked, this, &RemoteBackupWindow::checkCode);
    connect(m_changePassword, &QPushButton::clicked, this, &RemoteBackupWindow::changePassword);
    connect(m_store, &QPushButton::clicked, this, &RemoteBackupWindow::storeCopy);
    connect(m_showList, &QPushButton::clicked, this, &RemoteBackupWindow::showStoredCopies);
    connect(m_delete, &QPushButton::clicked, this, &RemoteBackupWindow::deleteStoredCopy);
    connect(m_load, &QPushButton::clicked, this, &RemoteBackupWindow::loadStoredCopy);
    connect(m_back, &QPushButton::clicked, this, &RemoteBackupWindow::back);
    connect(m_stop, &QPushButton::clicked, this, [this] { m_exchange.abort(); });
    // Auto-default is switched off so that Enter never presses a button by itself; only the event
    // filter acts on Enter.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    // m_exchange reports each transfer step here, and showProgress shows or hides the strip from
    // it.
    m_exchange.setProgressHandler(
        [this](const QString& text, qint64 position, qint64 maximum, bool visible) {
            showProgress(text, position, maximum, visible);
        });
    m_newPasswordPrompt = [this]() -> std::optional<QString> {
        NewPasswordDialog dialog(this);
        if (!dialog.AskNewPassword())
            return std::nullopt;
        return dialog.password();
    };
    m_buildArchive = [](const QString& target) { return BuildArchive(target); };
    m_restore = [](const QString& archive) { return RestoreArchive(archive); };
    // Only the login panel is shown. ShowPanels reads just the first five mask characters, so the
    // sixth is ignored.
    ShowPanels(QStringLiteral("100000"));
}

RemoteBackupWindow::~RemoteBackupWindow() = default;

QFrame* RemoteBackupWindow::panel(const QString& name) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

void RemoteBackupWindow::setNewPasswordPrompt(std::function<std::optional<QString>()> prompt) {
    m_newPasswordPrompt = std::move(prompt);
}

void RemoteBackupWindow::setArchiveBuilder(std::function<bool(const QString&)> build) {
    m_buildArchive = std::move(build);
}

void RemoteBackupWindow::setRestorer(std::function<bool(const QString&)> restore) {
    m_restore = std::move(restore);
}

// The dialog is built once and can be opened several times, so the fields that decide its
// behaviour are reset on every call. A non-empty `archive` means this copy is stored automatically
// right after a successful login.
bool RemoteBackupWindow::Open(const QString& archive) {
    ShowPanels(QStringLiteral("100000"));
    m_uploadFile = archive;
    m_restored = false;
    m_closing = false;
    m_sendPassword->hide();
    m_progressStrip->hide();
    const RememberedAccount account = LoadRememberedAccount();
    m_remember->setChecked(account.remembered);
    m_email->setText(account.remembered ? account.email : QString());
    // The remembered password is upper-cased to match what the validator allows.
    m_password->setText(account.remembered ? account.password.toUpper() : QString());
    m_email->setFocus();
    ExecOver(this, OwnerWindow(this));
    // The list and grid are emptied once ExecOver returns, so the next opening starts without
    // rows.
    m_stored.clear();
    m_grid->setRowCount(0);
    return m_restored;
}

// The reverse of ShowPanels: one '0' or '1' per panel, in the same order, without the progress
// strip.
QString RemoteBackupWindow::panelMask() const {
    QString mask;
    for (const QFrame* p : {m_login, m_code, m_account, m_actions, m_list})
        mask += p->isHidden() ? u'0' : u'1';
    return mask;
}

void RemoteBackupWindow::ShowPanels(QString mask) {
    // Short masks are padded with '0' and extra characters are ignored, so "00110" and "001100"
    // show the same panels.
    while (mask.size() < 5)
        mask += u'0';
    const QList<QFrame*> panels = {m_login, m_code, m_account, m_actions, m_list};
    for (int i = 0; i < panels.size(); ++i)
        panels[i]->setVisible(mask[i] != u'0');
    adjustSize();
    // The window is re-centred only once it is visible; the first showing is centred by showEvent.
    if (isVisible())
        CenterOnScreen(this);
}

void RemoteBackupWindow::showProgress(const QString& text, qint64 position, qint64 maximum,
                                      bool visible) {
    m_progressStrip->setVisible(visible);
    if (visible) {
        // Sizes above what the bar holds are shown in thousandths.
        const bool scaled = maximum > INT_MAX;
        m_progressText->setText(text);
        m_progressBar->setRange(0, scaled ? 1000 : int(qMax<qint64>(maximum, 1)));
        m_progressBar->setValue(scaled ? int(position * 1000 / maximum) : int(position));
    }
    adjustSize();
}

ExchangeOutcome RemoteBackupWindow::exchangeWith(const QStringList& lines,
                                                 const QStringList& attachments) {
    // The account is set again before every command, because the e-mail and password fields may
    // have changed since the last one.
    const AdministrationValues& unit = administration();
    m_exchange.setAccount(m_email->text(), m_password->text(), unit.comuna,
                          countyList().value(unit.judet));
    return RunRemoteCommand(m_exchange, lines, attachments);
}

// A failed exchange, or a reply that could not be read. Nothing is shown once the window was
// closed: the user left the exchange on purpose.
bool RemoteBackupWindow::failed(const ExchangeOutcome& outcome) {
    // Returns true when the outcome failed, so callers stop there.
    if (outcome.ok())
        return false;
    if (!m_closing)
        Mesaj(QStringLiteral("Transmitere date"), QStringLiteral("\r") + outcome.errorText,
              ButtonOk, KindError);
    return true;
}

// The reply's keys: a refused password shows the button that sends it by e-mail; the
// server's texts are shown as they come.
bool RemoteBackupWindow::applyReply(const ExchangeOutcome& outcome) {
    const ReplyContent& reply = outcome.reply;
    // A refused password returns false without reading the other keys.
    if (reply.passwordRefused) {
        m_sendPassword->show();
        return false;
    }
    // The flag changes only when the reply carries the key; otherwise the last value stays, and
    // Open does not reset it.
    if (reply.addressConfirmed)
        m_addressConfirmed = *reply.addressConfirmed;
    if (!reply.createdOn.isEmpty())
        m_createdOn->setText(reply.createdOn);
    for (const QString& text : reply.serverMessages)
        Mesaj(QStringLiteral("Mesaj de la Server"), QStringLiteral("\r") + text, ButtonOk,
              KindInformation);
    return true;
}

// Cleans and checks the e-mail, then the password, and saves or forgets the remembered account. A
// failure to save is reported, but the login goes on. It then sends the info command and picks the
// next panels from the reply.
void RemoteBackupWindow::logIn() {
    const QString email = CleanText(m_email->text());
    m_email->setText(email);
    if (!IsValidEmail(email)) {
        ShowProblemBalloon(QStringLiteral("Email incorect!!"), m_email);
        return;
    }
    const QString password = CleanText(m_password->text());
    m_password->setText(password);
    if (password.isEmpty()) {
        ShowProblemBalloon(QStringLiteral("Lipseste parola!!"), m_password);
        return;
    }
    QString error;
    if (!StoreRememberedAccount(m_remember->isChecked(), email, password, &error))
        Mesaj(QStringLiteral("Memoreaza-mi datele"), QStringLiteral("\r") + error, ButtonOk,
              KindError);

    // The login panel is disabled while the exchange runs, so a second click cannot start another
    // one.
    m_login->setEnabled(false);
    const ExchangeOutcome outcome = exchangeWith(InfoCommand());
    if (failed(outcome)) {
        m_login->setEnabled(true);
        return;
    }
    // The code field is reset for every answered login, before the reply decides whether the code
    // panel is needed.
    m_codeField->setText(QStringLiteral("0"));
    m_sendPassword->hide();
    const bool accepted = applyReply(outcome);
    m_login->setEnabled(true);
    if (!accepted) {
        Mesaj(QStringLiteral("Conectare la server"), QStringLiteral("\rParola este incorecta!"),
              ButtonOk, KindError);
        return;
    }
    m_accountEmail->setText(email);
    // An unconfirmed address shows the code and account panels ("011000"). A confirmed one shows
    // the account and actions panels ("001100").
    if (!m_addressConfirmed) {
        ShowPanels(QStringLiteral("011000"));
        return;
    }
    ShowPanels(QStringLiteral("001100"));
    // When the dialog was opened with an archive to upload, storing starts at once without another
    // click.
    if (!m_uploadFile.isEmpty() && !m_actions->isHidden())
        storeCopy();
}

void RemoteBackupWindow::checkCode() {
    const QString code = m_codeField->text().trimmed();
    // A code of 7 or more characters is refused, so at most six digits reach toLongLong. For
    // example, "1234567" gets the balloon.
    if (code.size() >= 7) {
        ShowProblemBalloon(QStringLiteral("Cod incorect!"), m_codeField);
        return;
    }
    m_code->setEnabled(false);
    const ExchangeOutcome outcome = exchangeWith(CheckCodeCommand(code.toLongLong()));
    if (failed(outcome)) {
        m_code->setEnabled(true);
        return;
    }
    // The return value is not used here. The reply's addressConfirmed key alone decides whether
    // the code was right.
    applyReply(outcome);
    m_code->setEnabled(true);
    if (!m_addressConfirmed) {
        Mesaj(QStringLiteral("Verificare Cod"), QStringLiteral("\rCodul introdus este incorect!"),
              ButtonOk, KindError);
        return;
    }
    ShowPanels(QStringLiteral("00110"));
}

void RemoteBackupWindow::sendPasswordByEmail() {
    // The button is hidden before the request; applyReply shows it again if the password is still
    // refused.
    m_sendPassword->hide();
    m_login->setEnabled(false);
    const ExchangeOutcome outcome = exchangeWith(SendPasswordCommand());
    m_login->setEnabled(true);
    if (!failed(outcome))
        applyReply(outcome);
}

void RemoteBackupWindow::changePassword() {
    // With no prompt set, or an empty answer, nothing is sent.
    const std::optional<QString> fresh = m_newPasswordPrompt ? m_newPasswordPrompt() : std::nullopt;
    if (!fresh || fresh->trimmed().isEmpty())
        return;
    m_changePassword->setEnabled(false);
    // The new password is trimmed and upper-cased, matching how the password field keeps it.
    const ExchangeOutcome outcome = exchangeWith(SetPasswordCommand(fresh->trimmed().toUpper()));
    if (!failed(outcome))
        applyReply(outcome);
    m_changePassword->setEnabled(true);
}

// Like failed(), this stays silent when the window was closed during a transfer.
void RemoteBackupWindow::storeFailed() {
    if (!m_closing)
        Mesaj(QStringLiteral("Salvare pe server"), QStringLiteral("\rSalvarea nu s-a facut!"),
              ButtonOk, KindError);
}

void RemoteBackupWindow::storeCopy() {
    // The upload archive lives in the temporary folder under kUploadName. A stale copy must be
    // removable, or storing stops.
    const QString archive = appState().tempFolder + u'/' + QString::fromLatin1(kUploadName);
    if (QFile::exists(archive) && !QFile::remove(archive)) {
        storeFailed();
        return;
    }
    QString observation;
    // There are two sources for the archive. A copy handed to Open is stored with a fixed
    // observation; otherwise the user is asked for an observation and a fresh archive is built.
    if (!m_uploadFile.isEmpty()) {
        observation = QStringLiteral("Salvare la inchiderea programului.");
        if (!QFile::copy(m_uploadFile, archive)) {
            storeFailed();
            return;
        }
    } else {
        const std::optional<QString> typed = interaction().inputText(
            QStringLiteral("Transmitere salvare"), QStringLiteral("Observatii"), QString(), false);
        // A cancelled input gives an empty text, which still goes through BackupObservation.
        observation = BackupObservation(typed.value_or(QString()));
        if (!m_buildArchive || !m_buildArchive(archive)) {
            QFile::remove(archive);
            storeFailed();
            return;
        }
    }
    m_actions->setEnabled(false);
    m_account->setEnabled(false);
    // The account and actions panels are disabled for the upload. The archive is removed
    // afterwards, whatever the outcome.
    const ExchangeOutcome outcome = exchangeWith(PutFileCommand(observation), {archive});
    m_actions->setEnabled(true);
    m_account->setEnabled(true);
    QFile::remove(archive);
    if (failed(outcome)) {
        storeFailed();
        return;
    }
    applyReply(outcome);
    // The strip is left at a full bar with "Terminat.". An upload handed to Open then closes the
    // dialog by accepting it.
    showProgress(QStringLiteral("Terminat."), 1, 1, true);
    if (!m_uploadFile.isEmpty())
        accept();
}

void RemoteBackupWindow::showStoredCopies() {
    for (QFrame* p : {m_account, m_actions})
        p->setEnabled(false);
    // The account and actions panels are disabled while the list is requested, and then the list
    // is read from stocFile.
    const ExchangeOutcome outcome = exchangeWith(ListCommand());
    for (QFrame* p : {m_account, m_actions})
        p->setEnabled(true);
    if (failed(outcome))
        return;
    applyReply(outcome);
    // Shows the account and list panels, then fills the grid with the first row selected.
    ShowPanels(QStringLiteral("00101"));
    fillList(0);
}

// A read failure is reported, but the grid is still rebuilt from the list, which ReadStoredBackups
// has cleared, so it ends empty. `selectRow` is clamped, so INT_MAX selects the last row.
void RemoteBackupWindow::fillList(int selectRow) {
    QString error;
    if (!ReadStoredBackups(stocFile(), &m_stored, &error))
        Mesaj(QStringLiteral("Incarcare date"), QStringLiteral("\r") + error, ButtonOk, KindError);
    m_grid->setRowCount(int(m_stored.size()));
    for (int i = 0; i < m_stored.size(); ++i) {
        const QDateTime when = m_stored[i].storedAt();
        const QStringList cells = {when.toString(QStringLiteral("dd.MM.yyyy")),
                                   when.toString(QStringLiteral("HH:mm:ss")),
                                   m_stored[i].observation};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    if (!m_stored.isEmpty())
        m_grid->selectRow(qBound(0, selectRow, int(m_stored.size()) - 1));
    // Load and Delete are enabled only while the list has rows.
    updateListButtons();
}

void RemoteBackupWindow::updateListButtons() {
    const bool any = !m_stored.isEmpty();
    m_load->setEnabled(any);
    m_delete->setEnabled(any);
}

// Empty when no row is current or the row is outside the list.
QString RemoteBackupWindow::selectedId() const {
    const int row = m_grid->currentRow();
    return row >= 0 && row < m_stored.size() ? m_stored[row].id : QString();
}

// Drops the list and its file and returns to the account and actions panels.
void RemoteBackupWindow::back() {
    m_stored.clear();
    m_grid->setRowCount(0);
    QFile::remove(stocFile());
    ShowPanels(QStringLiteral("00110"));
}

void RemoteBackupWindow::deleteStoredCopy() {
    const QString id = selectedId();
    if (id.isEmpty())
        return;
    // The question defaults to No, so pressing Enter does not delete.
    if (Mesaj(QStringLiteral("Stergere Salvare"),
              QStringLiteral("\rDoriti sa stergeti salvarea selectata?"),
              ButtonDa | ButtonNu | DefaultNu, KindConfirmation) != ResultYes)
        return;
    m_list->setEnabled(false);
    const ExchangeOutcome outcome = exchangeWith(DeleteCommand(id));
    if (!failed(outcome)) {
        applyReply(outcome);
        QString error;
        // The local row is removed only after the server answered; an error here is ignored.
        // Rereading the file then selects its last row.
        DeleteStoredBackupRow(stocFile(), id, &error);
        fillList(INT_MAX);
    }
    m_list->setEnabled(true);
    // The buttons follow the list also when the exchange failed.
    updateListButtons();
}

void RemoteBackupWindow::loadStoredCopy() {
    const QString id = selectedId();
    // An id that IsStoredBackupId refuses does nothing.
    if (!IsStoredBackupId(id))
        return;
    if (Mesaj(QStringLiteral("Incarcare date"),
              QStringLiteral("\rDoriti sa inlocuim datele cu cele din Salvarea selectata?"),
              ButtonDa | ButtonNu | DefaultNu, KindConfirmation) != ResultYes)
        return;
    m_list->setEnabled(false);
    const ExchangeOutcome outcome = exchangeWith(GetFileCommand(id));
    m_list->setEnabled(true);
    if (failed(outcome))
        return;
    applyReply(outcome);
    // The list and its file are dropped once the server has answered, whether or not the backup
    // file arrived.
    m_stored.clear();
    m_grid->setRowCount(0);
    updateListButtons();
    QFile::remove(stocFile());
    // The fetched backup is looked for in the temporary folder, under its id as the file name.
    const QString fetched = appState().tempFolder + u'/' + id;
    if (!QFile::exists(fetched)) {
        Mesaj(QStringLiteral("Transmitere date"),
              QStringLiteral("\rServerul nu a trimis salvarea ") + id + u'.', ButtonOk, KindError);
        return;
    }
    // The fetched file is deleted whatever the restore's result. Only a successful restore sets
    // the value Open returns and closes the dialog.
    const bool restored = m_restore && m_restore(fetched);
    QFile::remove(fetched);
    if (restored) {
        m_restored = true;
        accept();
    }
}

bool RemoteBackupWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter are consumed here, so QDialog never treats them as a default-button
        // press.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the password logs in; in the other fields it moves on.
            if (watched == m_password)
                m_connect->click();
            else
                focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// m_closing is true only when an exchange was running. That silences the error messages of the
// exchange being aborted, so the dialog can close at once.
void RemoteBackupWindow::reject() {
    m_closing = m_exchange.running();
    m_exchange.abort();
    QDialog::reject();
}

// Centred on the screen whatever it is opened from, as after each change of its panels: opened
// from the toolbar's strip it would otherwise cover the toolbar.
void RemoteBackupWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterOnScreen(this);
    // The frame is known only once the window manager has framed the window.
    QTimer::singleShot(0, this, [this] { CenterOnScreen(this); });
}

// The same handling as reject(), for closing from the title bar.
void RemoteBackupWindow::closeEvent(QCloseEvent* event) {
    m_closing = m_exchange.running();
    m_exchange.abort();
    QDialog::closeEvent(event);
}

}  // namespace tolvan
