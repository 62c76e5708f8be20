// The conditions window on a laptop's 1366x768 screen (the offscreen platform given that
// screen): whichever kind of list is chosen, all of it, its buttons too, is on the screen.

#include "reports/windows/filter_report_window.h"

#include "startup/windows/modal.h"
#include "support/scripted_interaction.h"
#include "window_register.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace tolvan;
using tolvan::test::onNextModal;

namespace {

// Formats a rectangle as "x,y wxh", for example "0,0 1366x768", so that each failure message shows
// where the widget lay.
QString geometryText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

// Qt Test runs fitsALaptopScreen once for each row that fitsALaptopScreen_data adds, with that
// row's value fetched by column name.
class TstFilterReportWindow : public QObject {
    Q_OBJECT
private slots:
    void fitsALaptopScreen_data();
    void fitsALaptopScreen();
};

void TstFilterReportWindow::fitsALaptopScreen_data() {
    QTest::addColumn<bool>("parcelsAtOpening");
    // On this row the window opens on contracts, so the lambda clicks the parcels choice and the
    // window has to grow while it is open. On the next row the choice is already checked and the
    // click is skipped.
    QTest::newRow("contracts, then parcels chosen") << false;
    QTest::newRow("parcels at the opening") << true;
}

void TstFilterReportWindow::fitsALaptopScreen() {
    QFETCH(bool, parcelsAtOpening);
    QTemporaryDir dir;
    QString error;
    QVERIFY2(test::makeWindowRegister(dir.path(), &error), qPrintable(error));
    test::ScriptedInteraction user;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Fails at once if the platform did not take the 1366x768 screen from main's config file,
    // because checking against any other screen would prove nothing.
    QCOMPARE(area.size(), QSize(1366, 768));

    FilterReportWindow window;
    window.setBase(parcelsAtOpening ? FilterBase::Parcels : FilterBase::Contracts);
    QStringList outside;
    // The callback runs while Run holds the window open modally. Problems are collected in outside
    // and checked only after Run returns.
    onNextModal([&](QWidget* d) {
        auto* parcels = d->findChild<QRadioButton*>(QStringLiteral("SUPRAFETE"));
        QVERIFY(parcels);
        if (!parcels->isChecked())
            QTest::mouseClick(parcels, Qt::LeftButton, {}, QPoint(4, parcels->height() / 2));
        // Lets the parcel panel show and the layout resize before any geometry is measured.
        QApplication::processEvents();
        QVERIFY(window.parcelPanel()->isVisible());
        if (!area.contains(d->frameGeometry()))
            outside << "window " + geometryText(d->frameGeometry());
        for (QPushButton* b : d->findChildren<QPushButton*>()) {
            // Button positions are made global so they compare with the screen's available area.
            const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
            if (!area.contains(r))
                outside << b->text() + " " + geometryText(r);
        }
        // Nothing squeezed below what its layout needs.
        if (d->width() < d->minimumSizeHint().width())
            outside << QStringLiteral("narrower than its layout: %1 < %2")
                           .arg(d->width())
                           .arg(d->minimumSizeHint().width());
        // Escape closes the window, so Run returns and the test goes on.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    window.Run({QStringLiteral("COMUNA DOROLT"), QStringLiteral("SATU-MARE")});
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join("; ")));
}

// The offscreen platform with a 1366x768 screen instead of its usual one.
int main(int argc, char** argv) {
    // The offscreen platform reads this file only when QApplication is built, so the file and
    // QT_QPA_PLATFORM must both exist before that line.
    const std::string config = QDir::tempPath().toStdString() + "/tolvan-screen-1366x768.json";
    std::ofstream(config) << R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366,)"
                          << R"( "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96,)"
                          << R"( "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
    QApplication app(argc, argv);
    TstFilterReportWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filter_report_window.moc"
