#pragma once
// A UserInteraction for tests: answers come from queues the test fills beforehand,
// and everything shown or opened is recorded so the test can check the exact texts.
// An unexpected question (empty queue) answers "cancel" and is recorded too.

#include "startup/core/interaction.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

namespace tolvan::test {

struct ShownMessage {
    QString title;
    QString text;
    int buttons = 0;
    int kind = 0;
};

class ScriptedInteraction : public UserInteraction {
public:
    ScriptedInteraction();   // installs itself
    ~ScriptedInteraction() override;  // restores the silent default

    // Answers, consumed in order.
    QQueue<int> messageAnswers;            // results of Mesaj; empty -> ResultCancel
    QQueue<std::optional<QString>> fileAnswers;     // open/save choosers
    QQueue<std::optional<QString>> folderAnswers;
    QQueue<std::optional<QString>> textAnswers;     // input boxes
    QQueue<std::optional<QString>> passwordAnswers; // administrator prompt

    // What happened.
    QList<ShownMessage> messages;
    QStringList openedDocuments;
    QStringList chooserTitles;
    int beeps = 0;
    int progressShows = 0;
    int progressSteps = 0;
    int progressHides = 0;
    QStringList progressDescriptions;
    bool openDocumentSucceeds = true;

    const ShownMessage& lastMessage() const { return messages.last(); }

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
    void beep() override { ++beeps; }
    void progressShow(const QString& description, int maximum) override;
    void progressStep() override { ++progressSteps; }
    void progressSetPosition(int) override {}
    void progressHide() override { ++progressHides; }
};

}  // namespace tolvan::test
