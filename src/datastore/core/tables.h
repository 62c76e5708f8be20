#pragma once
// The four tables of a register, described once: names, columns in file order, types,
// widths and decimals. Everything that creates, checks or upgrades a table reads them here.
//
//   auto db = openDataStore();                 // the data folder of this run
//   if (!db) return db.error().text();
//   for (const TableLayout& t : tableLayouts()) ...

#include "platform/dbase/database.h"
#include "platform/dbase/format.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tolvan {

struct TableLayout {
    QString name;                   // table name, also the file name without ".dbf"
    QList<dbase::Field> fields;     // in file order, as a new table is created
};

// Log, Contract, Parcele, Plati2: the order in which missing tables are created.
const QList<TableLayout>& tableLayouts();
// The layout of one of the four tables (case-insensitive); nullptr for any other name.
const TableLayout* tableLayout(const QString& name);

// "Contract", "Parcele", "Plati2": the tables that make a folder a data folder and that the
// daily pack packs. Log is not among them.
const QStringList& tableList();

// The data folder's file of a table, found without regard to case ("CONTRACT.DBF" from an
// old archive counts); folder + "/" + name + ".dbf" when there is none.
QString tableFile(const QString& folder, const QString& name);

// An SQL session over appState().dataFolder.
dbase::Result<std::unique_ptr<dbase::Database>> openDataStore();

// Creates every table of tableLayouts() whose file is missing from appState().dataFolder.
// An existing table is never touched, whatever its layout; only a file too short to hold a
// record (a creation cut short) is made again, with a warning. A table whose header disagrees
// with its file (read-only until `data repair`) is reported with a warning.
dbase::Status CreateMissingTables();

// `tolvan-cli data repair TABLE`: a table whose header disagrees with the file is rewritten
// with the records the header covers, after a copy of the original goes to the Old folder.
// Returns the text to show.
dbase::Result<QString> RepairTable(const QString& name);

}  // namespace tolvan
