/*
 * Supplies Romanian texts for the toolkit's file dialog, file model, standard buttons and edit
 * menus from a fixed table keyed by context and source text. RomanianToolkitTexts::translate looks
 * each request up in that table, which is built once on first use. InstallRomanianTexts first
 * installs the toolkit's own Romanian catalogue when it can be loaded, then this table above it. A
 * text missing from the table comes back empty, so the toolkit asks the next translator, and a
 * text that neither knows stays in English.
 */
#include "platform/widgets/romanian_texts.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>

namespace tolvan {
namespace {

// Keyed by context and text, as the toolkit asks for them.
const QHash<QString, QString>& table() {
    // A function-local static built by an immediately invoked lambda: the table is filled on the
    // first translate call, and the language runs that initialisation only once, even with
    // concurrent callers.
    static const QHash<QString, QString> texts = [] {
        // Plain C strings, read as Latin-1 below; the Romanian texts are written without
        // diacritics.
        struct Entry {
            const char* context;
            const char* source;
            const char* romanian;
        };
        // Each source must equal the toolkit's text exactly, ampersand, spaces and punctuation
        // included, or the lookup misses; "All Files (*)" and "All files (*)" are both listed, so
        // either spelling matches.
        static const Entry entries[] = {
            {"QFileDialog", "Look in:", "Cauta in:"},
            {"QFileDialog", "File &name:", "&Numele fisierului:"},
            {"QFileDialog", "Files of type:", "Fisiere de tipul:"},
            {"QFileDialog", "Directory:", "Dosarul:"},
            {"QFileDialog", "&Open", "&Deschide"},
            {"QFileDialog", "&Save", "&Salveaza"},
            {"QFileDialog", "&Choose", "&Alege"},
            {"QFileDialog", "Open", "Deschide"},
            {"QFileDialog", "Save As", "Salvare ca"},
            {"QFileDialog", "Find Directory", "Alegere dosar"},
            {"QFileDialog", "Back", "Inapoi"},
            {"QFileDialog", "Go back", "Inapoi"},
            {"QFileDialog", "Forward", "Inainte"},
            {"QFileDialog", "Go forward", "Inainte"},
            {"QFileDialog", "Parent Directory", "Dosarul parinte"},
            {"QFileDialog", "Go to the parent directory", "Dosarul parinte"},
            {"QFileDialog", "Create New Folder", "Dosar nou"},
            {"QFileDialog", "Create a New Folder", "Creeaza un dosar nou"},
            {"QFileDialog", "New Folder", "Dosar nou"},
            {"QFileDialog", "&New Folder", "Dosar &nou"},
            {"QFileDialog", "List View", "Lista"},
            {"QFileDialog", "Change to list view mode", "Arata ca lista"},
            {"QFileDialog", "Detail View", "Detalii"},
            {"QFileDialog", "Change to detail view mode", "Arata cu detalii"},
            {"QFileDialog", "Sidebar", "Locuri"},
            {"QFileDialog", "List of places and bookmarks", "Locuri si semne de carte"},
            {"QFileDialog", "Files", "Fisiere"},
            {"QFileDialog", "Recent Places", "Locuri recente"},
            {"QFileDialog", "Directories", "Dosare"},
            {"QFileDialog", "All Files (*)", "Toate fisierele (*)"},
            {"QFileDialog", "All files (*)", "Toate fisierele (*)"},
            {"QFileDialog", "Show ", "Arata "},
            {"QFileDialog", "Show &hidden files", "Arata fisierele &ascunse"},
            {"QFileDialog", "&Rename", "&Redenumeste"},
            {"QFileDialog", "&Delete", "&Sterge"},
            {"QFileDialog", "%1 already exists.\nDo you want to replace it?",
             "%1 exista deja.\nDoriti sa il inlocuiti?"},
            {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
             "%1\nFisierul nu exista.\nVerificati numele fisierului."},
            {"QFileDialog",
             "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
             "%1\nDosarul nu exista.\nVerificati numele dosarului."},
            {"QFileDialog", "Are you sure you want to delete '%1'?", "Doriti sa stergeti '%1'?"},
            {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
             "'%1' este protejat la scriere.\nDoriti sa il stergeti totusi?"},
            {"QFileDialog", "Could not delete directory.", "Dosarul nu a putut fi sters."},
            {"QFileSystemModel", "Name", "Nume"},
            {"QFileSystemModel", "Size", "Marime"},
            {"QFileSystemModel", "Type", "Tip"},
            {"QFileSystemModel", "Kind", "Tip"},
            {"QFileSystemModel", "Date Modified", "Data modificarii"},
            {"QFileSystemModel", "Computer", "Calculator"},
            {"QFileSystemModel", "My Computer", "Calculatorul meu"},
            {"QAbstractFileIconProvider", "Drive", "Unitate"},
            {"QAbstractFileIconProvider", "Folder", "Dosar"},
            {"QPlatformTheme", "OK", "OK"},
            {"QPlatformTheme", "Save", "Salveaza"},
            {"QPlatformTheme", "Save All", "Salveaza tot"},
            {"QPlatformTheme", "Open", "Deschide"},
            {"QPlatformTheme", "&Yes", "&Da"},
            {"QPlatformTheme", "Yes to &All", "Da la &toate"},
            {"QPlatformTheme", "&No", "&Nu"},
            {"QPlatformTheme", "N&o to All", "N&u la toate"},
            {"QPlatformTheme", "Abort", "Abandoneaza"},
            {"QPlatformTheme", "Retry", "Reincearca"},
            {"QPlatformTheme", "Ignore", "Ignora"},
            {"QPlatformTheme", "Close", "Inchide"},
            {"QPlatformTheme", "Cancel", "Renunt"},
            {"QPlatformTheme", "Discard", "Nu salva"},
            {"QPlatformTheme", "Help", "Ajutor"},
            {"QPlatformTheme", "Apply", "Aplica"},
            {"QPlatformTheme", "Reset", "Reface"},
            {"QPlatformTheme", "Restore Defaults", "Valorile initiale"},
        };
        // The edit menu of a one-line field and of a text box.
        static const Entry editing[] = {
            {"", "&Undo", "&Anuleaza"},
            {"", "&Redo", "&Refa"},
            {"", "Cu&t", "&Taie"},
            {"", "&Copy", "&Copiaza"},
            {"", "&Paste", "&Lipeste"},
            {"", "Delete", "Sterge"},
            {"", "Select All", "Selecteaza tot"},
        };
        // Keys join context and source with "|": "QFileDialog" and "&Open" give
        // "QFileDialog|&Open", mapped to "&Deschide". insert replaces an existing key, so a
        // repeated pair keeps its last text.
        QHash<QString, QString> all;
        for (const Entry& e : entries)
            all.insert(QLatin1String(e.context) + QLatin1Char('|') + QLatin1String(e.source),
                       QString::fromLatin1(e.romanian));
        // The edit-menu entries have no context of their own, so each is stored once per editing
        // class. The seven entries give fourteen keys, such as "QLineEdit|&Copy" and
        // "QWidgetTextControl|&Copy".
        for (const char* context : {"QLineEdit", "QWidgetTextControl"})
            for (const Entry& e : editing)
                all.insert(QLatin1String(context) + QLatin1Char('|') + QLatin1String(e.source),
                           QString::fromLatin1(e.romanian));
        return all;
    }();
    return texts;
}

}  // namespace

// The disambiguation and plural count are ignored, so every variant of one context and source gets
// the same text.
QString RomanianToolkitTexts::translate(const char* context, const char* sourceText, const char*,
                                        int) const {
    // With either pointer null there is no key to build; the empty result counts as no
    // translation.
    if (!context || !sourceText)
        return {};
    // The key is built exactly as in the table; a missing key gives an empty QString, which sends
    // the toolkit on to the next installed translator.
    return table().value(QLatin1String(context) + QLatin1Char('|') + QLatin1String(sourceText));
}

void InstallRomanianTexts() {
    // Without an application object there is nothing to install the translators into or to own
    // them, so this must be called after the application is created.
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    // The application owns it; when the catalogue cannot be loaded, it is deleted at once, so only
    // a loaded one is installed.
    auto* toolkit = new QTranslator(app);
    // The toolkit's own Romanian catalogue, from its installed translations directory; when it is
    // missing, only the table translates.
    if (toolkit->load(QStringLiteral("qtbase_ro"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(toolkit);
    else
        delete toolkit;
    // Installed last, asked first.
    QCoreApplication::installTranslator(new RomanianToolkitTexts(app));
}

}  // namespace tolvan
