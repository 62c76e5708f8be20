// Writes a picture of the message dialog of each kind into the folder given as the only
// argument, for a person to look at: bands, colours, icon, button placement.

#include "startup/windows/message_dialog.h"

#include "platform/widgets/problemballoon.h"
#include "startup/windows/login_dialog.h"
#include "startup/windows/new_password_dialog.h"
#include "startup/windows/progress_window.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

#include <cstdio>

// Runs no event loop of its own: each picture is taken inside a dialog's own modal loop or after
// processEvents, and the program returns 0 once the last prompt is closed.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Without an argument the pictures go to the system temporary folder.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    // kind selects the dialog's look and buttons is the bit set of buttons to show; both are
    // passed unchanged to Mesaj.
    struct Picture {
        int kind;
        int buttons;
        const char* title;
        const char* text;
        const char* file;
    };
    const Picture pictures[] = {
        {0, 4, "Date incomplete", "Nu ati completat numele arendatorului.",
         "message_dialog_0_warning.png"},
        {1, 4, "Eroare la salvare",
         "\rNu pot scrie fisierul. Verificati daca discul este plin sau protejat la scriere.",
         "message_dialog_1_error.png"},
        {2, 15, "Arhivare terminata", "Arhiva a fost salvata.\r\nFisier: Salvare0.tlv",
         "message_dialog_2_information.png"},
        {3, 3, "Stergere contract", "Doriti sa stergeti contractul 12 si toate parcelele lui?",
         "message_dialog_3_confirmation.png"},
        {3, 11, "Trei butoane", "Da, Nu si Renunt.", "message_dialog_3_three.png"},
    };
    tolvan::MessageDialog dialog;
    for (const Picture& p : pictures) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(p.file);
        // Armed before Mesaj because Mesaj blocks until answered; 300 ms later, inside the
        // dialog's modal loop, the dialog is grabbed, its path printed and the dialog rejected, so
        // Mesaj returns and the next picture can start. path is captured by value because it ends
        // with the loop iteration.
        QTimer::singleShot(300, &dialog, [&dialog, path] {
            dialog.grab().save(path);
            std::printf("%s\n", qPrintable(path));
            dialog.reject();
        });
        dialog.Mesaj(QString::fromLatin1(p.title), QString::fromLatin1(p.text), p.buttons, p.kind);
    }

    tolvan::ProgressWindow contor;
    contor.Descr()->setText(QStringLiteral("Salvare date in arhiva..."));
    contor.ShowProgress();
    contor.Bar()->setValue(42);
    // The progress window is not modal, so its pending paint is run here before it is grabbed.
    QApplication::processEvents();
    contor.grab().save(folder + QStringLiteral("/progress_window.png"));
    contor.HideProgress();

    QWidget form;
    form.resize(360, 120);
    auto* edit = new QLineEdit(&form);
    edit->setGeometry(20, 20, 200, 24);
    form.show();
    tolvan::ShowProblemBalloon(QStringLiteral("Nu ati scris nicio parola!"), edit);
    QApplication::processEvents();
    // The grab is skipped when no balloon is current.
    if (tolvan::ProblemBalloon* balloon = tolvan::ProblemBalloon::current())
        balloon->grab().save(folder + QStringLiteral("/balloon.png"));

    tolvan::LoginDialog form5;
    // The same timer trick as for the message dialog, for the two password prompts, which block
    // until they are closed.
    QTimer::singleShot(300, &form5, [&form5, folder] {
        form5.grab().save(folder + QStringLiteral("/login_dialog.png"));
        form5.reject();
    });
    QString typed;
    form5.askPassword(typed);
    tolvan::NewPasswordDialog editPass;
    QTimer::singleShot(300, &editPass, [&editPass, folder] {
        editPass.grab().save(folder + QStringLiteral("/new_password_dialog.png"));
        editPass.reject();
    });
    editPass.AskNewPassword();
    return 0;
}
