/*
 * Holds the register columns an import can fill, each with the headings that name it. It uses
 * them, together with a user's map file, to find each sheet's heading row and which sheet column
 * feeds which register column. Both sides are compared only after normalizeHeading, so the lookup
 * in MapSheets is a plain hash match. ReadColumnMap and WriteColumnMap keep the user's corrections
 * as "heading = COLUMN" lines. MapSheets lets those corrections override the built-in headings,
 * then classifies each sheet as contracts, parcels or both from the columns it found.
 */
#include "import/core/column_map.h"

#include "platform/files/output_file.h"
#include "platform/text/collation.h"

#include <QFile>
#include <QTextStream>

namespace tolvan {
namespace {

// Builds a Contract column entry. Its own name, normalised, is always its first heading, so a
// sheet that uses the program's column names maps too. For example, c("NRCON", {"Nr. contract"})
// gets the headings NRCON and NRCONTRACT.
ImportColumn c(const char* column, std::initializer_list<const char*> headings) {
    ImportColumn ic{QLatin1String(column), true, {}};
    ic.headings << normalizeHeading(QLatin1String(column));
    for (const char* h : headings)
        ic.headings << normalizeHeading(QString::fromUtf8(h));
    return ic;
}

// The same as c, but marks a Parcele column; MapSheets uses this flag to recognise a parcel sheet.
ImportColumn p(const char* column, std::initializer_list<const char*> headings) {
    ImportColumn ic = c(column, headings);
    ic.contract = false;
    return ic;
}

}  // namespace

// Folds first (case, diacritics), then drops every character that is not a letter or a digit. So
// "Nr. crt." and "Nr crt" both become NRCRT and map to the same column.
QString normalizeHeading(const QString& heading) {
    const QString folded = text::foldForSearch(heading);
    QString out;
    out.reserve(folded.size());
    for (QChar ch : folded)
        if (ch.isLetterOrNumber())
            out += ch;
    return out;
}

// Built once on the first call and returned by reference, so the pointers returned by
// findImportColumn stay valid. When headings of two entries normalise alike, the later entry wins
// in MapSheets, because QHash::insert overwrites.
const QList<ImportColumn>& importColumns() {
    static const QList<ImportColumn> list = {
        c("IDCON", {"Nr. crt.", "Nr. crt", "Nr", "Nr. ordine", "Id contract"}),
        c("TIPCON", {"Tip contract", "Tip"}),
        c("NRCON", {"Nr. contract", "Numar contract", "Nr contract", "Contract nr", "Nr. contractului"}),
        c("NRCPER", {"Sufix contract"}),
        c("DATACON", {"Data contract", "Data contractului", "Data incheierii"}),
        c("NRINREG", {"Nr. inregistrare", "Numar inregistrare", "Nr. inreg."}),
        c("NRIPER", {"Sufix inregistrare"}),
        c("DATAINREG", {"Data inregistrare", "Data inregistrarii"}),
        c("EXPIRA", {"Expira", "Data expirarii", "Expirare", "Valabil pana la", "Data expirare"}),
        c("NUME1", {"Nume arendator", "Arendator", "Nume si prenume", "Proprietar", "Nume proprietar"}),
        c("CNP1", {"CNP", "CNP arendator", "CNP/CUI", "CNP/CIF", "Cod fiscal arendator"}),
        c("ADRESA1", {"Adresa", "Adresa arendator", "Domiciliu"}),
        c("LOC1", {"Localitate arendator", "Localitate domiciliu"}),
        c("JUD1", {"Judet", "Judet arendator"}),
        c("MAMA", {"Prenume mama"}),
        c("TATA", {"Prenume tata"}),
        c("CISERIA", {"Serie CI", "CI seria", "Seria"}),
        c("CINR", {"Nr. CI", "CI nr", "Numar CI"}),
        c("CIPOL", {"Eliberat de", "CI eliberat de"}),
        c("ACTP", {"Act proprietate", "Titlu proprietate", "Act de proprietate"}),
        c("TELEFON", {"Telefon", "Tel"}),
        c("EMAIL", {"E-mail", "Email"}),
        c("NOTIFICARI", {"Notificari"}),
        c("NUME2", {"Arendas", "Nume arendas"}),
        c("CNP2", {"CNP arendas", "CUI arendas", "Cod fiscal arendas"}),
        c("ADRESA2", {"Adresa arendas"}),
        c("LOC2", {"Localitate arendas"}),
        c("JUD2", {"Judet arendas"}),
        c("SUPRAFT", {"Suprafata totala", "Suprafata contract"}),
        c("VALOARE", {"Valoare", "Valoare arenda", "Pret"}),
        c("OBS", {"Observatii", "Obs."}),
        c("TIPPLATA", {"Tip plata", "UM", "Unitate"}),
        p("ACT", {"Act parcela"}),
        p("TARLADEN", {"Denumire tarla", "Tarla denumire"}),
        p("TARLANR", {"Tarla", "Nr. tarla", "Numar tarla"}),
        p("PARCNR", {"Parcela", "Nr. parcela", "Numar parcela"}),
        p("PARCDET", {"Detaliu parcela", "Parcela detaliu"}),
        p("APARCNR", {"Nr. parcela APIA", "Parcela APIA"}),
        p("ACULTNR", {"Nr. cultura APIA", "Cultura APIA"}),
        p("BLOCF", {"Bloc fizic", "Bloc"}),
        p("NRCAD", {"Nr. cadastral", "Numar cadastral", "Nr. cad."}),
        p("NRCADOLD", {"Nr. cadastral vechi", "Nr. topo"}),
        p("CATEG", {"Categorie", "Categorie folosinta", "Categoria de folosinta"}),
        p("CULTURA", {"Cultura"}),
        p("SUPRAF", {"Suprafata", "Suprafata (ha)", "Suprafata parcela", "Suprafata ha"}),
        p("SUPU", {"Suprafata utila", "Suprafata utila (ha)"}),
        p("VECINN", {"Vecin N", "Vecin nord"}),
        p("VECINE", {"Vecin E", "Vecin est"}),
        p("VECINS", {"Vecin S", "Vecin sud"}),
        p("VECINV", {"Vecin V", "Vecin vest"}),
        p("LOCALIT", {"Localitate", "Localitate parcela", "Localitatea"}),
        p("SIRUTA", {"Cod SIRUTA"}),
    };
    return list;
}

// A linear search, case-insensitive on the column name. It returns nullptr for a name outside the
// list, which ReadColumnMap reports as an unknown column.
const ImportColumn* findImportColumn(const QString& column) {
    for (const ImportColumn& ic : importColumns())
        if (ic.column.compare(column, Qt::CaseInsensitive) == 0)
            return &ic;
    return nullptr;
}

dbase::Result<ColumnMap> ReadColumnMap(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return dbase::Error{path, -1, QStringLiteral("Fisierul nu poate fi deschis: ") + f.errorString()};
    ColumnMap map;
    int line = 0;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString text = in.readLine().trimmed();
        ++line;
        // Blank lines and lines starting with "#" are skipped but still counted, so the line
        // numbers in error messages match the file.
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        // The last "=" splits the line, so a heading may itself contain "=" but a column cannot.
        // With no "=" at all, eq is -1: the heading is empty and the check below refuses the line.
        // Example: "Proprietar = nume1" gives the heading "Proprietar" and the column "NUME1".
        const int eq = int(text.lastIndexOf(QLatin1Char('=')));
        const QString heading = text.left(std::max(eq, 0)).trimmed();
        const QString column = text.mid(eq + 1).trimmed().toUpper();
        // A line starting with "=" (eq == 0) is refused, and so is a heading with no letters or
        // digits, since neither could match any sheet heading.
        if (eq <= 0 || normalizeHeading(heading).isEmpty())
            return dbase::Error{path, -1, QStringLiteral("randul %1: se asteapta \"Titlu = COLOANA\"").arg(line)};
        if (column != QLatin1String("-") && !findImportColumn(column))
            return dbase::Error{path, -1, QStringLiteral("randul %1: coloana necunoscuta \"%2\"").arg(line).arg(column)};
        // "-" is stored as an empty column, meaning the heading is not imported. A later line with
        // the same heading replaces the earlier one.
        map.byHeading.insert(heading, column == QLatin1String("-") ? QString() : column);
    }
    return map;
}

// The keys are sorted, so the text does not depend on hash order. Empty columns are written back
// as "-", which reverses what ReadColumnMap does.
QString columnMapText(const ColumnMap& map) {
    QString text = QStringLiteral("# titlu de coloana = coloana din registru (\"-\": nu se importa)\n");
    QStringList keys = map.byHeading.keys();
    keys.sort();
    for (const QString& k : keys) {
        const QString column = map.byHeading.value(k);
        text += k + QStringLiteral(" = ") + (column.isEmpty() ? QStringLiteral("-") : column) + QLatin1Char('\n');
    }
    return text;
}

dbase::Status WriteColumnMap(const QString& path, const ColumnMap& map) {
    QString error;
    if (!files::writeWholeFile(path, columnMapText(map).toUtf8(), &error))
        return dbase::Error{path, -1, error};
    return {};
}

QList<SheetLayout> MapSheets(const Spreadsheet& book, const ColumnMap& map) {
    QHash<QString, QString> byHeading;
    for (const ImportColumn& ic : importColumns())
        for (const QString& h : ic.headings)
            byHeading.insert(h, ic.column);
    // User entries are inserted after the built-in headings, so a user line for a known heading
    // overrides it. The key is normalised here because the map keeps headings as written.
    for (auto it = map.byHeading.begin(); it != map.byHeading.end(); ++it)
        byHeading.insert(normalizeHeading(it.key()), it.value());

    QList<SheetLayout> layouts;
    for (int s = 0; s < book.sheets.size(); ++s) {
        const Sheet& sheet = book.sheets[s];
        SheetLayout layout;
        layout.sheet = s;
        // A hidden sheet keeps its place in the result with kind None, so the layouts stay indexed
        // by sheet.
        if (sheet.hidden) {
            layouts.append(layout);
            continue;
        }
        // Only the first 20 rows are tried. Each try starts from the empty layout, so the headings
        // and unmapped texts of a rejected row do not carry over.
        for (int r = 0; r < std::min<int>(20, sheet.rows.size()); ++r) {
            SheetLayout candidate = layout;
            candidate.headingRow = r;
            for (const SheetCell& cell : sheet.rows[r].cells) {
                const QString column = byHeading.value(normalizeHeading(cell.text));
                candidate.headings.insert(cell.column, cell.text);
                // The first column of a heading wins; a repeated heading is left out.
                if (!column.isEmpty() && !candidate.columns.contains(column))
                    candidate.columns.insert(column, cell.column);
                else
                    candidate.unmapped << cell.text;
            }
            // At least two mapped columns are needed. If no row qualifies, the layout keeps
            // headingRow -1 and no columns, and its kind stays None.
            if (candidate.columns.size() >= 2) {
                layout = candidate;
                break;
            }
        }
        // A contract sheet is recognised by NUME1 only, and any Parcele column makes the sheet a
        // parcel sheet. For example, NUME1 with SUPRAF gives Combined, PARCNR with SUPRAF gives
        // Parcels, and NRCON with DATACON but no NUME1 stays None.
        const bool contract = layout.columns.contains(QStringLiteral("NUME1"));
        bool parcel = false;
        for (auto it = layout.columns.begin(); it != layout.columns.end(); ++it)
            parcel = parcel || !findImportColumn(it.key())->contract;
        if (contract && parcel)
            layout.kind = SheetLayout::Combined;
        else if (contract)
            layout.kind = SheetLayout::Contracts;
        else if (parcel)
            layout.kind = SheetLayout::Parcels;
        layouts.append(layout);
    }
    return layouts;
}

}  // namespace tolvan
