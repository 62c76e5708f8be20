/*
 * Implements the test interaction declared in the header. Each question method records what was
 * asked and pops the next scripted answer from its own queue. The constructor installs the object
 * through setInteraction(this), and the destructor calls setInteraction(nullptr), so the object
 * must outlive every call the code under test makes.
 */
#include "support/scripted_interaction.h"

namespace tolvan::test {
namespace {
// Pops the front answer, or returns an empty optional when the queue is empty, so an unscripted
// question reads as a cancel. A queued std::nullopt gives the same result, which is how a test
// scripts an explicit cancel.
template <typename T>
std::optional<QString> take(QQueue<T>& queue) {
    return queue.isEmpty() ? std::optional<QString>() : queue.dequeue();
}
}  // namespace

ScriptedInteraction::ScriptedInteraction() { setInteraction(this); }
ScriptedInteraction::~ScriptedInteraction() { setInteraction(nullptr); }

// The message is recorded before the button check. A message with no buttons returns ResultCancel
// without consuming an answer, so the answer queue stays aligned with the messages that actually
// ask something.
int ScriptedInteraction::message(const QString& title, const QString& text, int buttons, int kind) {
    messages.append({title, text, buttons, kind});
    if (buttons == 0)
        return ResultCancel;
    return messageAnswers.isEmpty() ? ResultCancel : messageAnswers.dequeue();
}

std::optional<QString> ScriptedInteraction::chooseOpenFile(const QString& title, const QString&,
                                                           const QString&) {
    chooserTitles.append(title);
    return take(fileAnswers);
}

std::optional<QString> ScriptedInteraction::chooseSaveFile(const QString& title, const QString&,
                                                           const QString&) {
    chooserTitles.append(title);
    return take(fileAnswers);
}

std::optional<QString> ScriptedInteraction::chooseFolder(const QString& title, const QString&) {
    chooserTitles.append(title);
    return take(folderAnswers);
}

// Input boxes add their title to chooserTitles along with the file and folder choosers, so one
// list shows the order of all prompts; the password flag is ignored.
std::optional<QString> ScriptedInteraction::inputText(const QString& title, const QString&,
                                                      const QString&, bool) {
    chooserTitles.append(title);
    return take(textAnswers);
}

// Unlike the other prompts, the administrator prompt records nothing; only its queue shows whether
// it was asked.
std::optional<QString> ScriptedInteraction::askAdministratorPassword() { return take(passwordAnswers); }

bool ScriptedInteraction::openDocument(const QString& path) {
    openedDocuments.append(path);
    return openDocumentSucceeds;
}

// The maximum is ignored; a test can only check how many times progress was shown and with which
// descriptions.
void ScriptedInteraction::progressShow(const QString& description, int) {
    ++progressShows;
    progressDescriptions.append(description);
}

}  // namespace tolvan::test
