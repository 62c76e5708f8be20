// Not a test: pictures of the whole screen with the contract reports' windows over the
// toolbar, to look at (frames and placement under a window manager).
//   xvfb-run -s "-screen 0 1366x768x24" sh -c 'openbox & sleep 1;
//       QT_QPA_PLATFORM=xcb build/tests/reports/windows/report_pictures /tmp/pictures'

#include "reports/windows/filter_report_window.h"
#include "reports/windows/period_dialog.h"
#include "reports/windows/selection_dialogs.h"
#include "startup/windows/modal.h"
#include "startup/windows/toolbar_window.h"
#include "window_register.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace tolvan;
using tolvan::test::onNextModal;

namespace {

QString g_folder;

void shoot(const char* name) {
    QTest::qWait(500);
    const QString path = g_folder + QLatin1Char('/') + QLatin1String(name);
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s\n", qPrintable(path));
}

void shootAndClose(const char* name) {
    onNextModal([name](QWidget* d) {
        shoot(name);
        std::printf("  %s at %d,%d %dx%d\n", name, d->frameGeometry().x(), d->frameGeometry().y(),
                    d->width(), d->height());
        QTest::keyClick(d, Qt::Key_Escape);
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(g_folder);
    QTemporaryDir dir;
    qputenv("TOLVAN_CONFIG_HOME", (dir.path() + "/cfg").toUtf8());
    QString error;
    if (!test::makeWindowRegister(dir.path(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    ToolbarWindow toolbar;
    toolbar.setToolbarCaption();
    toolbar.setStatus(QStringLiteral("Lucru local."));
    toolbar.UnlockToolbar();
    toolbar.show();
    // The window manager frames the toolbar and it takes the screen's width; the dialogs
    // are centred on it only after that.
    QTest::qWait(1500);

    shootAndClose("period_dialog.png");
    PeriodDialog::ask(&toolbar, QStringLiteral("Raport Curtea de Conturi"),
                      QStringLiteral("Contracte care se incheie in perioada"));

    YearDialog year(&toolbar);
    shootAndClose("year_dialog.png");
    year.Run(QStringLiteral("Raport Statistica"));
    FilterReportWindow filter(&toolbar);
    shootAndClose("filter_contracts.png");
    filter.Run({QStringLiteral("COMUNA DOROLT"), QStringLiteral("SATU-MARE")});
    filter.setBase(FilterBase::Parcels);
    shootAndClose("filter_parcels.png");
    filter.Run({QStringLiteral("COMUNA DOROLT"), QStringLiteral("SATU-MARE")});

    BlockScheduleDialog block(&toolbar);
    shootAndClose("block_dialog.png");
    block.Run();
    ApiaDialog apia(&toolbar);
    shootAndClose("apia_dialog.png");
    apia.Run();
    return 0;
}
