/*
 * Holds the one AppState of the run and formats the program version as text.
 */
#include "startup/core/appstate.h"

#include "platform/text/numbers.h"

namespace tolvan {

AppState& appState() {
    static AppState state;
    return state;
}

QString programVersionText() { return text::formatFixed(kProgramVersion, 4); }

}  // namespace tolvan
