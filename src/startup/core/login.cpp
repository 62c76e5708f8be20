/*
 * Decides what the administrator button does from the session state and the stored scrambled
 * password. It shows its warnings through Mesaj and records only whether the session is read-only;
 * the caller acts on the returned result.
 */
#include "startup/core/login.h"

#include "startup/core/appstate.h"
#include "startup/core/interaction.h"
#include "startup/core/password.h"
#include "startup/core/settings.h"

namespace tolvan {

LoginResult PressAdministratorButton() {
    AppState& state = appState();
    if (state.loggedIn)
        return state.readOnlySession ? LoginResult::Nothing : LoginResult::OpenAdministration;

    const QString stored = ReadSetting(QStringLiteral("INIT"), QStringLiteral("WIN"));
    // With no stored password, the button unlocks with full rights after a warning.
    if (stored.isEmpty()) {
        Mesaj(QStringLiteral("Administrare"),
              QStringLiteral("        ATENTIE!\r\nNu aveti nici o parola!"), ButtonOk, KindWarning);
        state.readOnlySession = false;
        return LoginResult::Unlocked;
    }
    const auto typed = interaction().askAdministratorPassword();
    if (!typed)
        return LoginResult::Nothing;
    if (typed->isEmpty()) {
        state.readOnlySession = true;
        return LoginResult::UnlockedReadOnly;
    }
    // Compares scrambled forms; the stored text is never unscrambled.
    if (CodeazaStr(*typed) != stored) {
        Mesaj(QStringLiteral("Greseala!"), QStringLiteral("PAROLA INCORECTA !"), ButtonOk, KindError);
        return LoginResult::WrongPassword;
    }
    state.readOnlySession = false;
    return LoginResult::Unlocked;
}

}  // namespace tolvan
