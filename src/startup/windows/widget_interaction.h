#pragma once
// The real user interaction of the program: the message dialog, Qt's file and folder
// choosers, a small input box, the administrator prompt, the desktop's "open" and the
// progress window. The windows are made on first use and kept for the whole run.
// Chooser filters are in Qt's form: "Arhive (*.tlv);;Toate fisierele (*)".

#include "startup/core/interaction.h"

#include <functional>
#include <memory>

class QUrl;
class QWidget;

namespace tolvan {

class MessageDialog;
class ProgressWindow;
class LoginDialog;
class InputBox;

class WidgetInteraction : public UserInteraction {
public:
    WidgetInteraction();
    ~WidgetInteraction() override;

    int message(const QString& title, const QString& text, int buttons, int kind) override;
    std::optional<QString> chooseOpenFile(const QString& title, const QString& folder,
                                          const QString& filter) override;
    std::optional<QString> chooseSaveFile(const QString& title, const QString& suggested,
                                          const QString& filter) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& initial) override;
    std::optional<QString> inputText(const QString& title, const QString& label,
                                     const QString& initial, bool password) override;
    std::optional<QString> askAdministratorPassword() override;
    bool openDocument(const QString& path) override;
    void beep() override;
    void progressShow(const QString& description, int maximum) override;
    void progressStep() override;
    void progressSetPosition(int position) override;
    void progressHide() override;

    // Starts the user's program on a file (the desktop's "open" unless a test gives its own).
    void setDocumentOpener(std::function<bool(const QUrl&)> opener);
    // Told the full path of every document the program asks to open (the status bar shows
    // the last one, so a document that opened nowhere can still be found).
    void setDocumentHandler(std::function<void(const QString& path)> handler);

    MessageDialog& messageDialog();
    ProgressWindow& progressWindow();
    LoginDialog& loginDialog();

private:
    std::unique_ptr<MessageDialog> m_messageDialog;
    std::unique_ptr<ProgressWindow> m_progressWindow;
    std::unique_ptr<LoginDialog> m_loginDialog;
    std::unique_ptr<InputBox> m_input;
    std::function<bool(const QUrl&)> m_opener;
    std::function<void(const QString&)> m_documentHandler;
};

}  // namespace tolvan
