// Not a test: pictures of the updater's progress window slid in above the panel, during a
// download, with the text of a package install, and of the new-version window over it.
//   updater_window_pictures OUTPUT_FOLDER   (under a window manager, e.g. openbox in Xvfb)

#include "updater/windows/new_version_dialog.h"
#include "updater/windows/update_progress_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

using namespace tolvan::updater;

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

    UpdateProgressWindow progress;
    progress.setStatus(QStringLiteral("Actualizare program..."));
    progress.progressBar()->setRange(0, 2048);
    progress.slideIn();
    picture(out + "/updater_progress.png");

    NewVersionDialog offer(10151, 10152,
                           {QStringLiteral("Declaratia 112 pentru anul 2027"),
                            QStringLiteral("Rapoartele de plati pe localitati"),
                            QStringLiteral("Corectura la calculul impozitului pe arenda")});
    offer.show();
    picture(out + "/updater_new_version.png");
    offer.hide();

    progress.progressBar()->setValue(1300);
    progress.setStatus(QStringLiteral("Aveti deja ultima versiune a programului."));
    picture(out + "/updater_result.png");

    // A package install: the longest text the window shows; nothing is downloaded.
    progress.progressBar()->setValue(0);
    progress.setStatus(QStringLiteral("A aparut versiunea 1.0152. Actualizarea vine prin "
                                      "managerul de pachete al sistemului."));
    picture(out + "/updater_package.png");
    return 0;
}
