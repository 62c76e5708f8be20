/*
 * Implements UserInteraction with Qt widgets. The message, progress and login windows are made on
 * first request through their accessors, and the input box on first use. Each is owned by a
 * unique_ptr and kept while this object lives. File and folder choosers are built anew for each
 * call and return nothing when cancelled. openDocument reports the full path to the document
 * handler, then tries the given opener or the desktop, and warns when neither opened the file. The
 * progress calls all drive the one progress window.
 */
#include "startup/windows/widget_interaction.h"

#include "platform/shell/desktop_opener.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/windows/login_dialog.h"
#include "startup/windows/message_dialog.h"
#include "startup/windows/progress_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tolvan {

// A one-line input box with the program's own button texts.
class InputBox : public QDialog {
public:
    InputBox()
        : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint) {
        setObjectName(QStringLiteral("InputBox"));
        PlaceAlwaysOnOwner(this);
        m_label = new QLabel(this);
        m_label->setWordWrap(true);
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(QStringLiteral("InputEdit"));
        m_label->setBuddy(m_edit);
        auto* ok = new QPushButton(QStringLiteral("&OK"), this);
        ok->setObjectName(QStringLiteral("InputOk"));
        // Enter accepts the box.
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("&Renunt"), this);
        cancel->setObjectName(QStringLiteral("InputRenunt"));
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_label);
        layout->addWidget(m_edit);
        layout->addLayout(buttons);
        setMinimumWidth(320);
    }

    std::optional<QString> ask(const QString& title, const QString& label, const QString& initial,
                               bool password) {
        setWindowTitle(title);
        m_label->setText(label);
        // The echo mode is set on every call, because the box is reused and an earlier password
        // prompt would otherwise leave the next input masked.
        if (password)
            SetPasswordEcho(m_edit);
        else
            m_edit->setEchoMode(QLineEdit::Normal);
        m_edit->setText(initial);
        // The initial text is selected, so typing replaces it.
        m_edit->selectAll();
        m_edit->setFocus();
        adjustSize();
        // Cancel or closing gives nullopt. OK with an empty field gives an empty string, not
        // nullopt.
        if (ExecOver(this, OwnerWindow(this)) != QDialog::Accepted)
            return std::nullopt;
        return m_edit->text();
    }

private:
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
};

namespace {

// The toolkit's own file dialog rather than the desktop's: it speaks the program's language
// (the desktop's follows the system) and asks nothing of its own about replacing a file, so
// the user meets one question, the program's, where it matters.
std::optional<QString> chooseWith(const QString& title, const QString& start, const QString& filter,
                                  QFileDialog::AcceptMode accept, QFileDialog::FileMode mode) {
    QFileDialog dialog(nullptr, title, start, filter);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Only the folder chooser restricts the list to directories.
    dialog.setOption(QFileDialog::ShowDirsOnly, mode == QFileDialog::Directory);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    if (ExecOver(&dialog, OwnerWindow(&dialog)) != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    // An empty selection counts as a cancel.
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    // Only the first selected path is returned.
    return files.first();
}

}  // namespace

WidgetInteraction::WidgetInteraction() = default;
WidgetInteraction::~WidgetInteraction() = default;

MessageDialog& WidgetInteraction::messageDialog() {
    if (!m_messageDialog)
        m_messageDialog = std::make_unique<MessageDialog>();
    return *m_messageDialog;
}

ProgressWindow& WidgetInteraction::progressWindow() {
    if (!m_progressWindow)
        m_progressWindow = std::make_unique<ProgressWindow>();
    return *m_progressWindow;
}

LoginDialog& WidgetInteraction::loginDialog() {
    if (!m_loginDialog)
        m_loginDialog = std::make_unique<LoginDialog>();
    return *m_loginDialog;
}

int WidgetInteraction::message(const QString& title, const QString& text, int buttons, int kind) {
    // A message asked while another is open (from a timer, during a long operation) gets
    // a dialog of its own instead of re-entering the one on screen.
    if (messageDialog().isVisible()) {
        // The second dialog is local, so it is destroyed when it returns. The kept dialog is left
        // untouched on screen.
        MessageDialog second;
        return second.Mesaj(title, text, buttons, kind);
    }
    return messageDialog().Mesaj(title, text, buttons, kind);
}

std::optional<QString> WidgetInteraction::chooseOpenFile(const QString& title,
                                                         const QString& folder,
                                                         const QString& filter) {
    return chooseWith(title, folder, filter, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

std::optional<QString> WidgetInteraction::chooseSaveFile(const QString& title,
                                                         const QString& suggested,
                                                         const QString& filter) {
    // The suggested path is the dialog's starting point, so it can name both a folder and a file.
    return chooseWith(title, suggested, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

std::optional<QString> WidgetInteraction::chooseFolder(const QString& title,
                                                       const QString& initial) {
    return chooseWith(title, initial, QString(), QFileDialog::AcceptOpen, QFileDialog::Directory);
}

std::optional<QString> WidgetInteraction::inputText(const QString& title, const QString& label,
                                                    const QString& initial, bool password) {
    if (!m_input)
        m_input = std::make_unique<InputBox>();
    return m_input->ask(title, label, initial, password);
}

std::optional<QString> WidgetInteraction::askAdministratorPassword() {
    QString text;
    if (!loginDialog().askPassword(text))
        return std::nullopt;
    return text;
}

void WidgetInteraction::setDocumentOpener(std::function<bool(const QUrl&)> opener) {
    m_opener = std::move(opener);
}

void WidgetInteraction::setDocumentHandler(std::function<void(const QString&)> handler) {
    m_documentHandler = std::move(handler);
}

bool WidgetInteraction::openDocument(const QString& path) {
    // A relative path is resolved against the current directory.
    const QString full = QFileInfo(path).absoluteFilePath();
    // The handler is told before any attempt to open, so it learns the path even when opening
    // fails.
    if (m_documentHandler)
        m_documentHandler(full);
    // No program took the file (no opener, none installed for its type, the opener failed):
    // name it in full so the user can open it by hand.
    auto notOpened = [this, full] {
        message(QStringLiteral("Deschidere document"),
                QStringLiteral("Nu s-a gasit un program care sa deschida documentul:\r") + full,
                ButtonOk, KindWarning);
    };
    // A given opener replaces the desktop completely. Only the desktop path receives notOpened.
    const bool opened = m_opener ? m_opener(QUrl::fromLocalFile(full))
                                 : shell::OpenWithDesktop(full, notOpened);
    // A false result from either opener shows the warning with the full path.
    if (!opened)
        notOpened();
    return opened;
}

void WidgetInteraction::beep() { QApplication::beep(); }

void WidgetInteraction::progressShow(const QString& description, int maximum) {
    ProgressWindow& window = progressWindow();
    window.Descr()->setText(description);
    // A maximum of zero or less becomes 100.
    window.Bar()->setMaximum(maximum > 0 ? maximum : 100);
    // A second call while the window is shown updates the text and the maximum and resets the bar.
    // The owner window is not disabled again.
    window.ShowProgress();
}

void WidgetInteraction::progressStep() {
    progressWindow().Step();
}

void WidgetInteraction::progressSetPosition(int position) {
    QProgressBar* bar = progressWindow().Bar();
    // The position is clamped to the bar's range: 150 with a maximum of 100 shows 100, and -5
    // shows the minimum.
    bar->setValue(qBound(bar->minimum(), position, bar->maximum()));
    // Events are processed so the bar repaints during the long operation that is calling this.
    QCoreApplication::processEvents();
}

void WidgetInteraction::progressHide() {
    // When no progress window was ever made there is nothing to hide, and none is created just for
    // this call.
    if (m_progressWindow)
        m_progressWindow->HideProgress();
}

}  // namespace tolvan
