#pragma once
// Which column of a sheet fills which column of the register, found from the sheet's
// headings: the program's own column names and the headings Romanian registers use
// ("Nume arendator", "Nr. contract", "Suprafata (ha)", ...), compared without regard to
// case, diacritics, blanks or punctuation. A map file corrects or completes what the
// headings say and is saved for the next import:
//
//   # heading in the file = column of the register ("-": not imported)
//   Proprietar = NUME1
//   Nr. topo = NRCAD
//   Observatii interne = -

#include "import/core/spreadsheet.h"
#include "platform/dbase/result.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tolvan {

// A register column an import fills: of Contract, of Parcele, or IDCON (the file's own
// number tying parcels to their contract, never stored).
struct ImportColumn {
    QString column;       // "NRCON", "SUPRAF", ...
    bool contract = true; // a column of Contract (else of Parcele)
    QStringList headings; // headings that mean it, normalised (normalizeHeading)
};
const QList<ImportColumn>& importColumns();
const ImportColumn* findImportColumn(const QString& column);

// "Suprafaţa (ha)" -> "SUPRAFATAHA": upper case, no diacritics, letters and digits only.
QString normalizeHeading(const QString& heading);

// Headings the user mapped by hand: heading as written -> column ("" for not imported).
// Headings are compared normalised.
struct ColumnMap {
    QHash<QString, QString> byHeading;
};
// Reads a map file; an unknown column or a line without "=" is an error naming the line.
dbase::Result<ColumnMap> ReadColumnMap(const QString& path);
QString columnMapText(const ColumnMap& map);
dbase::Status WriteColumnMap(const QString& path, const ColumnMap& map);

// What a sheet holds, found from its heading row.
struct SheetLayout {
    enum Kind {
        None,       // no heading row the import recognises
        Contracts,  // one row per contract
        Parcels,    // one row per parcel, tied to contracts of another sheet
        Combined,   // one row per parcel with its contract's columns repeated
    };
    int sheet = -1;
    Kind kind = None;
    int headingRow = -1;               // index into the sheet's rows
    QHash<QString, int> columns;       // register column -> sheet column
    QHash<int, QString> headings;      // sheet column -> heading as written
    QStringList unmapped;              // headings nothing maps to, in sheet order
};

// Each visible sheet's layout (hidden sheets are never read: what the user does not see is
// not imported). The heading row is the first of the first 20 rows where two or more
// headings map.
QList<SheetLayout> MapSheets(const Spreadsheet& book, const ColumnMap& map);

}  // namespace tolvan
