#pragma once
// The one door through which the program talks to the user: questions and notices
// (Mesaj), file and folder choosers, input boxes, "open this document", beeps and the
// progress window. Core code calls these; the program installs the real windows
// (startup/windows) and tests install a scripted stand-in (tests/support).

#include <QString>
#include <QStringList>
#include <optional>

namespace tolvan {

// Button bits of Mesaj. DefaultNu is no button: with it Enter (and the focus at the opening)
// is on "Nu" instead of the first button, for questions whose "Da" deletes or replaces.
enum MessageButton : int {
    ButtonDa = 1,
    ButtonNu = 2,
    ButtonOk = 4,
    ButtonRenunt = 8,
    DefaultNu = 16
};

// Results of Mesaj.
enum MessageResult : int { ResultOk = 1, ResultCancel = 2, ResultYes = 6, ResultNo = 7 };

// Kinds of Mesaj; any other code is shown as an error.
enum MessageKind : int { KindWarning = 0, KindError = 1, KindInformation = 2, KindConfirmation = 3 };

class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    // Modal message; returns the pressed button's result, or ResultCancel.
    virtual int message(const QString& title, const QString& text, int buttons, int kind) = 0;

    // File choosers: the chosen full path, or nullopt when cancelled. The save chooser asks
    // nothing about a file that exists: its caller does, in its own words.
    virtual std::optional<QString> chooseOpenFile(const QString& title, const QString& folder,
                                                  const QString& filter) = 0;
    virtual std::optional<QString> chooseSaveFile(const QString& title, const QString& suggested,
                                                  const QString& filter) = 0;
    virtual std::optional<QString> chooseFolder(const QString& title, const QString& initial) = 0;

    // A one-line input box; nullopt when cancelled. `password` hides what is typed.
    virtual std::optional<QString> inputText(const QString& title, const QString& label,
                                             const QString& initial, bool password) = 0;

    // The administrator prompt ("Autentificare"); nullopt when closed unconfirmed.
    virtual std::optional<QString> askAdministratorPassword() = 0;

    // Opens a document with the user's associated program; false when it could not.
    virtual bool openDocument(const QString& path) = 0;

    virtual void beep() = 0;

    // The progress window: shown with a description, stepped, hidden again.
    virtual void progressShow(const QString& description, int maximum) = 0;
    virtual void progressStep() = 0;
    virtual void progressSetPosition(int position) = 0;
    virtual void progressHide() = 0;
};

// Answers every question with ResultCancel / nullopt and shows nothing: the default, and a
// base for handlers that answer only some calls (the command line's).
class SilentInteraction : public UserInteraction {
public:
    int message(const QString&, const QString&, int, int) override { return ResultCancel; }
    std::optional<QString> chooseOpenFile(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> chooseSaveFile(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> inputText(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    std::optional<QString> askAdministratorPassword() override { return std::nullopt; }
    bool openDocument(const QString&) override { return false; }
    void beep() override {}
    void progressShow(const QString&, int) override {}
    void progressStep() override {}
    void progressSetPosition(int) override {}
    void progressHide() override {}
};

// The installed interaction. Before anything is installed, a silent one answers
// every question with ResultCancel / nullopt (so a forgotten install refuses, never
// agrees).
UserInteraction& interaction();
void setInteraction(UserInteraction* handler);

// Shorthand used everywhere: Mesaj(title, text, buttons, kind).
int Mesaj(const QString& title, const QString& text, int buttons, int kind);

// Shows a progress window for the lifetime of the object.
class ProgressScope {
public:
    ProgressScope(const QString& description, int maximum = 100);
    ~ProgressScope();
    void step();
    void setPosition(int position);
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

}  // namespace tolvan
