#pragma once
// The administrator button: the password check that unlocks the toolbar, with full
// rights or for a read-only session.

namespace tolvan {

enum class LoginResult {
    Nothing,             // cancelled, or a read-only session pressed it again
    Unlocked,            // full rights: unlock the toolbar
    UnlockedReadOnly,    // empty password: unlock the toolbar without the right to change
    WrongPassword,       // refused, the toolbar stays locked
    OpenAdministration,  // already logged in with full rights
};

// Runs the button's rules on appState() (LoggedIn, ReadOnlySession) and the stored
// password [INIT] "WIN"; shows the messages through the user-interaction door. The
// caller unlocks the toolbar (which sets LoggedIn) or opens the administration window.
LoginResult PressAdministratorButton();

}  // namespace tolvan
