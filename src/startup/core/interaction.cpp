#include "startup/core/interaction.h"

namespace tolvan {
namespace {

class SilentInteraction final : public UserInteraction {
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

SilentInteraction g_silent;
UserInteraction* g_current = &g_silent;

}  // namespace

UserInteraction& interaction() { return *g_current; }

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
