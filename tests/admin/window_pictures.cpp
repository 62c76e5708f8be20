// Not a test: writes pictures of the toolbar (locked and unlocked) and of the
// administration window, to look at.
//   xvfb-run build/tests/admin/window_pictures /tmp

#include "admin/core/administration.h"
#include "admin/windows/administration_window.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/settings.h"
#include "startup/core/tax_constants.h"
#include "startup/windows/toolbar_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QScreen>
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

    // Last year with a section of its own, part of it: the values say where they come from.
    const int current = QDate::currentDate().year();
    WriteSetting(QStringLiteral("CONST"), QStringLiteral("SALARMIN"), QStringLiteral("4050"));
    WriteSetting(yearSection(current - 1), QStringLiteral("SALARMIN"), QStringLiteral("3700"));
    WriteSetting(yearSection(current - 1), QStringLiteral("CASSP"), QStringLiteral("10"));
    AdministrationValues& v = administration();
    LoadAdministrationSettings(v);
    v.comuna = QStringLiteral("SAGU");
    v.judet = 1;
    v.caleSalvari = QStringLiteral("/home/contabil/Salvari_Tolvan");
    AdministrationWindow window;
    QTimer::singleShot(300, &window, [&] {
        window.grab().save(out + "/administrare.png");
        auto* years = window.findChild<QComboBox*>(QStringLiteral("AnConstante"));
        const int last = years->findData(current - 1);
        years->setCurrentIndex(last);
        emit years->activated(last);
        window.grab().save(out + "/administrare_anul_trecut.png");
        years->showPopup();
        QTimer::singleShot(300, &window, [&window, &out, years] {
            // The whole screen: the open list is a window of its own.
            window.screen()->grabWindow(0).save(out + "/administrare_ani.png");
            years->hidePopup();
            window.reject();
        });
    });
    window.ShowAdministration();
    return 0;
}
