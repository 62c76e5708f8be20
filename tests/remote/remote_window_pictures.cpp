// Not a test: pictures of the remote backup window (log-in, account with actions, the list of
// stored copies) and of the suggestion window, served by the test peer.
//   remote_window_pictures OUTPUT_FOLDER   (under a window manager, e.g. scripts/window_pictures.sh)

#include "remote_peer.h"

#include "admin/core/administration.h"
#include "remote/windows/remote_backup_window.h"
#include "remote/windows/suggestions_dialog.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/interaction.h"
#include "startup/core/settings.h"
#include "startup/windows/toolbar_window.h"
#include "startup/windows/widget_interaction.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

using namespace tolvan;

namespace {

// The whole screen, so the window's place on it shows too.
void picture(const QString& file) {
    QApplication::processEvents();
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    QApplication::primaryScreen()->grabWindow(0).save(file);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir dir;
    qputenv("TOLVAN_CONFIG_HOME", (dir.path() + "/cfg").toUtf8());
    QString error;
    initialiseFolders(dir.path(), &error);
    appState().windowsFolder = resolveMachineFolder();
    administration().comuna = QStringLiteral("SAGU");
    administration().judet = 1;

    test::RemotePeer peer;
    peer.start();
    peer.accounts.insert("contabil@primaria-sagu.ro", {"PAROLA7", true, 1, "03.05.2024"});
    for (int i = 0; i < 6; ++i)
        peer.stored.append({1000 + i, 46300.0 + i * 7.25, i % 2 ? "***" : "Salvare la inchiderea programului.", "x"});
    WriteMachineSetting("ServiceUrl", peer.serviceUrl());
    WriteMachineSetting("BackupPort", QString::number(peer.tcpPort()));

    // Opened over the toolbar, as from the utility menu.
    ToolbarWindow toolbar;
    toolbar.setToolbarCaption();
    toolbar.UnlockToolbar();
    toolbar.show();
    QApplication::processEvents();

    // The questions in the program's own message window.
    WidgetInteraction windows;
    setInteraction(&windows);

    RemoteBackupWindow window;
    QTimer::singleShot(300, &window, [&] {
        window.findChild<QLineEdit*>("Email")->setText("contabil@primaria-sagu.ro");
        window.findChild<QLineEdit*>("Pass")->setText("PAROLA7");
        picture(out + "/remote_login.png");
        window.logIn();
        picture(out + "/remote_account.png");
        window.showStoredCopies();
        picture(out + "/remote_list.png");
        // "Incarcare date": "Nu" is what Enter answers.
        QTimer::singleShot(300, &window, [&] {
            picture(out + "/remote_question_load.png");
            if (QWidget* question = QApplication::activeModalWidget())
                static_cast<QDialog*>(question)->reject();
        });
        window.findChild<QPushButton*>("IncarcaDate")->click();
        // A transfer the server never answers, with its stop beside the bar.
        window.back();
        peer.fault = test::RemotePeer::Fault::StallAfterCommand;
        QTimer::singleShot(800, &window, [&] {
            picture(out + "/remote_transfer_stop.png");
            QTimer::singleShot(300, &window, [] {
                if (QWidget* message = QApplication::activeModalWidget())
                    static_cast<QDialog*>(message)->reject();
            });
            window.findChild<QPushButton*>("Opreste")->click();
        });
        window.showStoredCopies();
        window.reject();
    });
    window.Open();
    setInteraction(nullptr);

    SuggestionsDialog suggestions;
    QTimer::singleShot(300, &suggestions, [&] {
        picture(out + "/suggestions.png");
        suggestions.reject();
    });
    suggestions.Run();
    return 0;
}
