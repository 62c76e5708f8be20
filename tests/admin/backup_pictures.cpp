// Not a test: pictures of the whole screen under a real window manager with the backup window
// over the toolbar of an archive being worked on, and the messages of loading and writing back,
// for a person to look at (nothing cut, each centred on its owner).
//   xvfb-run -s "-screen 0 1366x768x24" sh -c 'openbox & sleep 1;
//       QT_QPA_PLATFORM=xcb build/tests/admin/backup_pictures /tmp/pictures'

#include "admin/core/backup.h"
#include "admin/windows/backup_window.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/interaction.h"
#include "startup/windows/toolbar_window.h"
#include "startup/windows/widget_interaction.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace tolvan;

namespace {

QString g_folder;

// Once the next modal window is up and framed: the whole screen into `name`, then that window
// closed as if Esc was pressed.
void shootNextModal(const char* name) {
    QTimer::singleShot(700, [name] {
        const QString path = g_folder + QLatin1Char('/') + QLatin1String(name);
        QGuiApplication::primaryScreen()->grabWindow(0).save(path);
        std::printf("%s\n", qPrintable(path));
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir dir;
    qputenv("TOLVAN_CONFIG_HOME", (dir.path() + "/cfg").toUtf8());
    QString error;
    initialiseFolders(dir.path(), &error);
    WidgetInteraction windows;
    setInteraction(&windows);

    ToolbarWindow toolbar;
    toolbar.setToolbarCaption();
    appState().openArchive = dir.path() + "/Lucru.tlv";
    toolbar.setStatus(QStringLiteral("Lucru in salvarea: LUCRU.TLV."));
    toolbar.setContractsHandler([] {});
    toolbar.UnlockToolbar();
    toolbar.show();
    QTest::qWait(500);

    BackupWindow window;
    shootNextModal("backup_window_archive.png");
    window.ShowBackupWindow();
    appState().openArchive.clear();
    toolbar.setStatus(QStringLiteral("Lucru local."));
    shootNextModal("backup_window.png");
    window.ShowBackupWindow();

    shootNextModal("incarcare_date.png");
    Mesaj(QStringLiteral("Incarcare date"),
          QStringLiteral("Prin preluarea datelor dintr-o salvare anterioara,\rse sterg datele curente "
                         "si sunt inlocuite cu cele din salvare!\rContinuam operatiunea?"),
          ButtonDa | ButtonNu, KindWarning);

    QFile hostile(dir.path() + "/Salvare 14122026_0.tlv");
    hostile.open(QIODevice::WriteOnly);
    hostile.write(QByteArray("\x02\x00\x00\x00\x08\x00\x00\x00..\\x.dbf", 16));
    hostile.close();
    QFile data(appState().dataFolder + "/Tolvan.set");
    data.open(QIODevice::WriteOnly);
    data.write("[INDEX]\r\n");
    data.close();
    shootNextModal("restaurare_esuata.png");
    RestoreArchive(hostile.fileName());

    shootNextModal("distanta.png");
    window.sendToRemote(QString());

    shootNextModal("salvare_modificari.png");
    Mesaj(QStringLiteral("Salvare modificari"), QStringLiteral("\rDoriti sa salvati modificarile ?"),
          ButtonDa | ButtonNu, KindConfirmation);
    setInteraction(nullptr);
    return 0;
}
