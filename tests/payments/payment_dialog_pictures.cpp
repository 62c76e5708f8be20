// Whole-screen pictures of the payment reports' selection dialogs over a small register,
// taken under a real window manager: payment_dialog_pictures OUTPUT_DIR (run through
// xvfb-run with openbox, as scripts/window_pictures.sh does).

#include "contracts/core/records.h"
#include "payments/windows/payment_period_dialog.h"
#include "payments/windows/payment_report_dialog.h"
#include "payments/windows/payment_year_dialog.h"
#include "reports/windows/period_dialog.h"
#include "startup/core/appstate.h"
#include "support/scripted_interaction.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tolvan::test {
// Declared here so main can lay out the register's tables in the temporary data folder before the
// database is opened on it.
void createRegisterTables(const QString& folder);
}

using namespace tolvan;

namespace {

// Once the modal dialog is up and drawn: the picture, then the dialog closed.
void pictureWhenShown(const QString& path) {
    // The timer is armed before Run is called, so it fires from inside the loop the dialog runs;
    // the 800 ms leave the window manager time to map, decorate and draw the dialog.
    QTimer::singleShot(800, [path] {
        QWidget* d = QApplication::activeModalWidget();
        // Window id 0 grabs the whole screen, so the picture includes the window manager's frame
        // around the dialog.
        QGuiApplication::primaryScreen()->grabWindow(0).save(path);
        // Rejecting closes the dialog as a cancel, which lets Run return so main moves on to the
        // next picture.
        if (d)
            static_cast<QDialog*>(d)->reject();
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // With no argument, the pictures go to /tmp.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    QDir().mkpath(out);
    QTemporaryDir dir;
    const QString data = dir.path() + "/Data";
    QDir().mkpath(data);
    // Every folder the program uses points into the temporary directory, so the dialogs read and
    // write nothing outside it.
    appState().programFolder = dir.path();
    appState().dataFolder = appState().localDataFolder = data;
    test::createRegisterTables(data);
    auto db = std::move(*dbase::Database::open(data));
    // Three leases, each with one payment of 10 for years 2024, 2025 and 2026 (2023 + i). The
    // results are discarded because only the pictures matter.
    for (int i = 1; i <= 3; ++i) {
        Contract c;
        c.idcon = i;
        c.tipcon = "ARENDA";
        c.nrcon = i;
        c.nume1 = QStringList({"POPESCU ION VASILE", "ANTON MARIA", "ZAMFIR DAN"})[i - 1];
        c.nume2 = "SC AGROSERV CAMPIA DUNARII SRL";
        QStringList marks;
        for (int k = 0; k < contractColumns().size(); ++k)
            marks << "?";
        (void)db->exec(QString("INSERT INTO Contract (%1) VALUES (%2)")
                           .arg(contractColumns().join(", "), marks.join(", ")),
                       contractValues(c));
        (void)db->exec("INSERT INTO Plati2 (IDCON, IDPLATA, ANAFERENT, PLATA) VALUES (?, ?, ?, 10)",
                       {i, i, 2023 + i});
    }
    {
        // Each dialog lives in its own block and is destroyed before the next timer is armed.
        // pictureWhenShown has to come before Run, because Run does not return until the timer has
        // closed the dialog.
        PaymentReportDialog d;
        pictureWhenShown(out + "/payment_report_dialog.png");
        d.Run(*db, "Borderou Plati Arenda");
    }
    {
        PaymentYearDialog d;
        pictureWhenShown(out + "/payment_year_dialog.png");
        d.Run(*db);
    }
    {
        PaymentPeriodDialog d;
        pictureWhenShown(out + "/payment_period_dialog.png");
        d.Run(*db, "Declaratia 112", false);
    }
    {
        PeriodDialog d;
        pictureWhenShown(out + "/payment_list_period.png");
        d.Run("Lista Platilor", "Plati efectuate in perioada");
    }
    // Each dialog ran its own loop, so app.exec is never needed.
    return 0;
}
