// Whole-screen pictures of "Sume de plata pe an" (after its preview) and "Arendator" over a
// generated register: rent_year_pictures OUTPUT_DIR, run as scripts/window_pictures.sh runs
// its tool.

#include "contracts/windows/register_window_fixture.h"
#include "generated_leases.h"

#include "contracts/windows/numeric_field.h"
#include "payments/core/billing.h"
#include "payments/windows/lessor_desk_window.h"
#include "payments/windows/year_billing_window.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/appstate.h"
#include "startup/core/settings.h"
#include "startup/core/tax_constants.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

using namespace tolvan;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    QDir().mkpath(out);
    test::RegisterFolder folder;
    (void)folder.db().exec("DELETE FROM Contract");
    (void)test::putGeneratedLeases(folder.db(), 600, 2025);
    WriteSetting(yearSection(2025), "PRETGRAU", "1.07");
    // Last year billed for all, so the desk has something due.
    BillingRequest r{2025, QDate(2025, 10, 1), {{DueUnit::Euro, "4.97"}, {DueUnit::Percent, "30"}}};
    if (auto plan = PlanBilling(folder.db(), r))
        (void)RunBilling(folder.db(), *plan);
    const auto grab = [](const QString& path) {
        QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    };
    // Each window is given a database opened afresh on the same data folder.
    const auto open = [] { return std::move(*dbase::Database::open(appState().dataFolder)); };

    YearBillingWindow billing(open());
    // Armed before exec, because exec blocks. The year, the EURO price and the preview are set
    // first, and accept ends exec 800 ms after the preview is drawn.
    QTimer::singleShot(800, [&] {
        billing.findChild<QSpinBox*>("An")->setValue(2026);
        billing.findChild<NumericField*>("PretEURO")->setText("5.02");
        billing.findChild<QPushButton*>("PreviewBut")->click();
        QTimer::singleShot(800, [&] {
            grab(out + "/year_billing_window.png");
            billing.accept();
        });
    });
    PlaceWindow(&billing, nullptr);
    billing.exec();

    LessorDeskWindow desk(open());
    // The lessor of contract 2 is selected before the window is shown.
    desk.showLessorOf(2);
    QTimer::singleShot(1000, [&] {
        grab(out + "/lessor_desk_window.png");
        desk.accept();
    });
    PlaceWindow(&desk, nullptr);
    desk.exec();
    return 0;
}
