#include "app/remote_services.h"

#include "admin/windows/backup_window.h"
#include "remote/windows/remote_backup_window.h"
#include "remote/windows/suggestions_dialog.h"
#include "startup/windows/toolbar_window.h"

#include <QPointer>

#include <memory>

namespace tolvan {

void connectRemote(ToolbarWindow& toolbar, BackupWindow& backupWindow) {
    // A stored copy fetched from the server replaces the data like a local restore: the
    // toolbar then ends the session without the backup question.
    auto restoredFromServer = std::make_shared<bool>(false);
    backupWindow.setRemoteHandler([restoredFromServer](const QString& archive) {
        RemoteBackupWindow window;
        if (window.Open(archive))
            *restoredFromServer = true;
    });
    toolbar.setBackupHandler([&backupWindow, restoredFromServer] {
        *restoredFromServer = false;
        const bool restored = backupWindow.ShowBackupWindow();
        return restored || *restoredFromServer;
    });

    // One window for the run, so a suggestion that could not be sent is there at the next
    // opening.
    auto suggestions = std::make_shared<QPointer<SuggestionsDialog>>();
    toolbar.setMenuHandler(QStringLiteral("Condica de sugestii"), [&toolbar, suggestions] {
        if (!*suggestions)
            *suggestions = new SuggestionsDialog(&toolbar);
        (*suggestions)->Run();
    });
}

}  // namespace tolvan
