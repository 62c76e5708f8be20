/*
 * Every user-facing call goes to one installed handler, held in a file-scope pointer that starts
 * at the silent handler. Mesaj and ProgressScope forward to whichever handler is installed at the
 * moment of each call.
 */
#include "startup/core/interaction.h"

namespace tolvan {
namespace {

SilentInteraction g_silent;
UserInteraction* g_current = &g_silent;

}  // namespace

UserInteraction& interaction() { return *g_current; }

// A null handler falls back to the silent one, so g_current is never null.
void setInteraction(UserInteraction* handler) { g_current = handler ? handler : &g_silent; }

int Mesaj(const QString& title, const QString& text, int buttons, int kind) {
    return g_current->message(title, text, buttons, kind);
}

ProgressScope::ProgressScope(const QString& description, int maximum) {
    g_current->progressShow(description, maximum);
}
ProgressScope::~ProgressScope() { g_current->progressHide(); }
void ProgressScope::step() { g_current->progressStep(); }
void ProgressScope::setPosition(int position) { g_current->progressSetPosition(position); }

}  // namespace tolvan
