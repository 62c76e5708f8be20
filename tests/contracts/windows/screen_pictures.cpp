// Not a test: pictures of the whole screen, window manager's frames included, with the toolbar,
// the register, both editors, the period dialog, the problem balloon, "Evidenta Plati", the
// parcel editor reopened where it was moved, the parcel list, the administration window with
// long paths, the backup and conditions windows opened from the toolbar, the password prompt, the save
// chooser and a message of each kind, for a person to look at (nothing cut, editors centred
// on the register, nothing over the toolbar). After every question asked over the register it
// notes which window is active in active.txt, with the places noted along the way.
// Run under a real window manager at a given screen size by scripts/window_pictures.sh.

#include "register_window_fixture.h"

#include "admin/core/administration.h"
#include "admin/windows/administration_window.h"
#include "admin/windows/backup_window.h"
#include "contracts/windows/parcel_list_window.h"
#include "contracts/windows/register_window.h"
#include "contracts/windows/registermodels.h"
#include "payments/windows/payments_window.h"
#include "platform/widgets/datefield.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/romanian_texts.h"
#include "platform/widgets/windowhelpers.h"
#include "reports/windows/filter_report_window.h"
#include "reports/windows/period_dialog.h"
#include "startup/core/interaction.h"
#include "startup/windows/toolbar_window.h"
#include "startup/windows/widget_interaction.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace tolvan;
using namespace tolvan::test;

namespace {

QString g_folder;
QStringList g_notes;
QMap<QString, QString> g_kept;

// Lets the window manager frame and place what was just shown.
void settle() {
    QTest::qWait(400);
}

void shoot(const char* name) {
    settle();
    const QString path = g_folder + QLatin1Char('/') + QLatin1String(name);
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s\n", qPrintable(path));
}

QString nameOf(const QWidget* w) {
    return w ? QStringLiteral("%1 \"%2\"").arg(w->metaObject()->className(), w->windowTitle())
             : QStringLiteral("none");
}

void note(const QString& after, const QWidget* expected) {
    QTest::qWait(300);
    const QWidget* active = QApplication::activeWindow();
    g_notes << QStringLiteral("%1: active %2%3")
                   .arg(after, nameOf(active),
                        active == expected ? QString()
                                           : QStringLiteral("  <-- NOT ") + nameOf(expected));
}

void fillData(RegisterFolder& data) {
    const QDate today = QDate::currentDate();
    data.putContract(1, "POPESCU ION", [](Contract& c) {
        c.nrcper = "A";
        c.cnp1 = "1850101400014";
        c.adresa1 = "STR. MORII NR. 4";
        c.loc1 = "SACALAZ";
        c.jud1 = "TIMIS";
        c.actp = "TP 1234/1995";
        c.supraft = 3.7533;
        c.fisier = "/home/ana/Documente/contract-1-scanat.pdf";
    });
    static const char* names[] = {"CONSTANTINESCU-DUMITRESCU ALEXANDRA-MIHAELA", "IONESCU MARIA",
                                  "STAN PAUL", "GHEORGHIU VASILE", "MUNTEANU ELENA"};
    for (int i = 2; i <= 60; ++i) {
        data.putContract(
            i, QString::fromLatin1(names[i % 5]) + QStringLiteral(" ") + QString::number(i),
            [&, i](Contract& c) {
                c.cnp1 = QStringLiteral("2850101400%1").arg(i, 3, 10, QLatin1Char('0'));
                c.nume2 = i % 7 == 0 ? QStringLiteral(
                                           "SOCIETATEA AGRICOLA CAMPIA "
                                           "BANATULUI DE SUS SRL")
                                     : QStringLiteral("AGRO SACALAZ SRL");
                c.valoare = 1234567.8912;
                c.supraft = 123.4567;
                c.datacon = today.addDays(-i);
            });
    }
    data.putSampleParcels();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallRomanianTexts();
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    // Places kept in memory, as the program keeps them in the machine settings.
    setWindowPlacementStore(
        {[](const QString& key) { return g_kept.value(key); },
         [](const QString& key, const QString& value) { g_kept[key] = value; }});
    RegisterFolder data;
    fillData(data);
    WidgetInteraction windows;
    setInteraction(&windows);

    ToolbarWindow toolbar;
    toolbar.setToolbarCaption();
    toolbar.setStatus(QStringLiteral("Lucru local."));
    toolbar.setContractsHandler([] {});
    toolbar.UnlockToolbar();
    toolbar.show();
    shoot("toolbar.png");

    RegisterWindow& reg = contractsRegister(&toolbar);
    reg.ShowRegister();
    shoot("register.png");
    auto* cx = reg.findChild<QTableView*>(QStringLiteral("SMDBGrid1"));
    const int rows = cx->viewport()->height() / cx->verticalHeader()->defaultSectionSize();
    g_notes << QStringLiteral("register %1x%2 on a free area of %3x%4: %5 contract rows seen")
                   .arg(reg.width())
                   .arg(reg.height())
                   .arg(reg.screen()->availableGeometry().width())
                   .arg(reg.screen()->availableGeometry().height())
                   .arg(rows);
    note(QStringLiteral("register opened"), &reg);

    onNextModal([](QDialog* d) {
        shoot("contract_editor.png");
        d->reject();
    });
    reg.changeContract();
    note(QStringLiteral("after the contract editor"), &reg);
    // The first contract has parcels.
    cx->setCurrentIndex(cx->model()->index(reg.contracts().rowOf(1), 0));
    QApplication::processEvents();
    onNextModal([](QDialog* d) {
        shoot("parcel_editor.png");
        d->reject();
    });
    reg.changeParcel();
    note(QStringLiteral("after the parcel editor"), &reg);

    // "Sterge Contract" answered Nu, then Esc.
    onNextModal([](QDialog* d) {
        shoot("question_delete_contract.png");
        d->findChild<QPushButton*>(QStringLiteral("BE2"))->click();
    });
    reg.deleteContract();
    note(QStringLiteral("after \"Sterge Contract\" answered Nu"), &reg);
    onNextModal([](QDialog* d) {
        settle();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    reg.deleteContract();
    note(QStringLiteral("after \"Sterge Contract\" closed with Esc"), &reg);

    const struct {
        int kind;
        const char* title;
        const char* text;
        const char* file;
    } kinds[] = {
        {0, "Date incomplete", "Nu ati completat numele arendatorului.", "message_warning.png"},
        {1, "Eroare la salvare", "Nu s-a putut scrie fisierul\r/home/ana/Tolvan/Data/Contract.dbf",
         "message_error.png"},
        {2, "Tabel Nominal",
         "Nu s-a gasit un program care sa deschida documentul:\r"
         "/home/ana/.local/share/tolvan/Temp/Tabel nominal contracte.xls",
         "message_information.png"},
        {3, "Stergere", "Doriti sa stergeti contractul?", "message_confirmation.png"},
    };
    for (const auto& k : kinds) {
        const QString file = QString::fromLatin1(k.file);
        onNextModal([file](QDialog* d) {
            shoot(qPrintable(file));
            QTest::keyClick(d, Qt::Key_Escape);
        });
        Mesaj(QString::fromLatin1(k.title), QString::fromLatin1(k.text),
              k.kind == 3 ? ButtonDa | ButtonNu : ButtonOk, k.kind);
        note(QStringLiteral("after a message of kind %1").arg(k.kind), &reg);
    }

    // The problem balloon beside a field of the contract editor, the field left in sight.
    onNextModal([](QDialog* d) {
        settle();
        ShowProblemBalloon(QStringLiteral("Nu ati completat numele arendatorului!"),
                           d->findChild<QLineEdit*>(QStringLiteral("Nume1")));
        shoot("balloon.png");
        d->reject();
    });
    reg.changeContract();

    // "Evidenta Plati" with the underlined letter of each button; Enter on the focused
    // "Sterge" asks, and "Nu" is the answer Enter gives.
    reg.setPaymentsHandler([&reg](qint64 idcon, const QString& header) {
        paymentsWindow(&reg).ShowContractPayments(header, idcon);
    });
    onNextModal([](QDialog* d) {
        shoot("payments.png");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    reg.findChild<QPushButton*>(QStringLiteral("PlatiBut"))->click();
    note(QStringLiteral("after \"Evidenta Plati\""), &reg);

    // Placement memory: the parcel editor moved by the user opens there the next time.
    onNextModal([](QDialog* d) {
        settle();
        d->move(d->x() - 250, d->y() + 60);
        settle();
        d->reject();
    });
    reg.changeParcel();
    QPoint left;
    onNextModal([&left](QDialog* d) {
        shoot("parcel_editor_remembered.png");
        left = d->pos();
        d->reject();
    });
    reg.changeParcel();
    g_notes << QStringLiteral("parcel editor reopened at %1,%2; kept: %3")
                   .arg(left.x())
                   .arg(left.y())
                   .arg(g_kept.value(QStringLiteral("FereastraParcelEditor")));

    // The period dialog over the register, typed into as a clerk does: a reversed period
    // refused, a day the calendar lacks refused at its field, the calendar.
    onNextModal([](QDialog* w) {
        auto* d = static_cast<PeriodDialog*>(w);
        QTest::keyClicks(d->fromField(), "01.01.2025");
        QTest::keyClick(d->fromField(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "31.12.2024");
        d->acceptButton()->click();
        shoot("period_reversed.png");
        d->toField()->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(d->toField(), "31022025");
        QTest::keyClick(d->toField(), Qt::Key_Return);
        shoot("period_wrong_day.png");
        QTest::keyClicks(d->toField(), "31.12.2025");
        QTest::keyClick(d->toField(), Qt::Key_Return);
        d->toField()->showCalendar();
        shoot("period_calendar.png");
        d->toField()->calendar()->close();
        d->reject();
    });
    const auto period = PeriodDialog::ask(&reg, QStringLiteral("Raport Curtea de Conturi"),
                                          QStringLiteral("Contracte care se incheie in perioada"));
    note(QStringLiteral("after the period dialog"), &reg);
    Q_UNUSED(period);

    openParcelList(&toolbar);
    shoot("parcel_list.png");
    parcelListWindow(&toolbar).close();
    reg.close();
    settle();

    AdministrationValues& v = administration();
    v.comuna = QStringLiteral("SAGU");
    v.judet = 1;
    // Long paths, as a user's are, shown whole.
    v.caleSalvari =
        QStringLiteral("/home/contabil/Documente/Salvari automate Tolvan/Primaria SAGU");
    v.caleServer = QStringLiteral("/mnt/server-primarie/Tolvan/Data");
    AdministrationWindow admin(&toolbar);
    QTimer::singleShot(0, &admin, [&] {
        shoot("administration.png");
        admin.reject();
    });
    admin.ShowAdministration();

    // Opened from the toolbar: below its strip, its caption and status line in sight.
    BackupWindow backup;
    QTimer::singleShot(0, &backup, [&] {
        shoot("backup_window.png");
        backup.reject();
    });
    backup.ShowBackupWindow();
    FilterReportWindow filter(&toolbar);
    onNextModal([](QDialog* d) {
        shoot("filter_contracts.png");
        QTest::mouseClick(d->findChild<QRadioButton*>(QStringLiteral("SUPRAFETE")), Qt::LeftButton,
                          {}, QPoint(4, 8));
        shoot("filter_parcels.png");
        g_notes << QStringLiteral("filter window with the parcels: %1,%2 %3x%4")
                       .arg(d->frameGeometry().x())
                       .arg(d->frameGeometry().y())
                       .arg(d->frameGeometry().width())
                       .arg(d->frameGeometry().height());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    filter.Run({QStringLiteral("COMUNA SACALAZ"), QStringLiteral("TIMIS")});

    // The administrator's password, and the save chooser in Romanian.
    onNextModal([](QDialog* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("Parola")), QStringLiteral("abc"));
        shoot("login.png");
        d->reject();
    });
    interaction().askAdministratorPassword();
    onNextModal([](QDialog* d) {
        shoot("save_dialog.png");
        d->reject();
    });
    interaction().chooseSaveFile(QStringLiteral("Unde salvam datele ?"), QString(),
                                 QStringLiteral("Arhiva Tolvan (*.tlv)"));

    QFile notes(g_folder + QStringLiteral("/active.txt"));
    if (notes.open(QIODevice::WriteOnly | QIODevice::Text))
        QTextStream(&notes) << g_notes.join(QLatin1Char('\n')) << '\n';
    std::printf("%s\n", qPrintable(g_notes.join(QLatin1Char('\n'))));
    return 0;
}
