// Not a test: writes pictures of the toolbar (locked and unlocked) and of the
// administration window, to look at.
//   xvfb-run build/tests/admin/window_pictures /tmp

#include "admin/core/administration.h"
#include "admin/windows/administration_window.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/windows/toolbar_window.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

using namespace tolvan;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir dir;
    qputenv("TOLVAN_CONFIG_HOME", (dir.path() + "/cfg").toUtf8());
    QString error;
    initialiseFolders(dir.path(), &error);

    ToolbarWindow toolbar;
    toolbar.setToolbarCaption();
    toolbar.setStatus(QStringLiteral("Lucru local."));
    toolbar.setContractsHandler([] {});
    toolbar.show();
    QApplication::processEvents();
    toolbar.grab().save(out + "/toolbar_locked.png");
    toolbar.UnlockToolbar();
    QApplication::processEvents();
    toolbar.grab().save(out + "/toolbar_unlocked.png");

    AdministrationValues& v = administration();
    v.comuna = QStringLiteral("SAGU");
    v.judet = 1;
    v.caleSalvari = QStringLiteral("/home/contabil/Salvari_Tolvan");
    AdministrationWindow window;
    QTimer::singleShot(200, &window, [&] {
        window.grab().save(out + "/administrare.png");
        window.reject();
    });
    window.ShowAdministration();
    return 0;
}
