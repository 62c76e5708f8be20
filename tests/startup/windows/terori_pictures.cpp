// Writes a picture of the message dialog of each kind into the folder given as the only
// argument, for a person to look at: bands, colours, icon, button placement.

#include "startup/windows/terori.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Pictures go to the system temporary folder when no folder is given.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    struct Picture {
        int kind;
        int buttons;
        const char* title;
        const char* text;
        const char* file;
    };
    // Each row gives the kind and the button bits passed unchanged to Mesaj, the title and text,
    // and the file name written.
    const Picture pictures[] = {
        {0, 4, "Date incomplete", "Nu ati completat numele arendatorului.", "terori_0_warning.png"},
        {1, 4, "Eroare la salvare",
         "\rNu pot scrie fisierul. Verificati daca discul este plin sau protejat la scriere.",
         "terori_1_error.png"},
        {2, 15, "Arhivare terminata", "Arhiva a fost salvata.\r\nFisier: Salvare0.tlv",
         "terori_2_information.png"},
        {3, 3, "Stergere contract", "Doriti sa stergeti contractul 12 si toate parcelele lui?",
         "terori_3_confirmation.png"},
        {3, 11, "Trei butoane", "Da, Nu si Renunt.", "terori_3_three.png"},
    };
    tolvan::TErori dialog;
    for (const Picture& p : pictures) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(p.file);
        // Armed before Mesaj, which blocks; 300 ms later the timer fires inside the dialog's modal
        // loop, saves the grab, prints the path and rejects, so Mesaj returns and the loop moves
        // on. path is captured by value because it ends with the iteration.
        QTimer::singleShot(300, &dialog, [&dialog, path] {
            dialog.grab().save(path);
            std::printf("%s\n", qPrintable(path));
            dialog.reject();
        });
        dialog.Mesaj(QString::fromLatin1(p.title), QString::fromLatin1(p.text), p.buttons, p.kind);
    }
    return 0;
}
