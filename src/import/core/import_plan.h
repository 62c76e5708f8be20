#pragma once
// An import checked before anything is written: every row of the file through the contract
// and parcel editors' own checks, duplicates against the register and within the file, and
// every problem listed at once with its sheet, row, column and value. The editors' questions
// (the same lessor and lessee in force, a parcel already leased, no parcel number) become
// warnings. Then the register is written all or nothing.
//
//   auto book = ReadSpreadsheet(file);
//   auto plan = PrepareImport(db, *book, MapSheets(*book, map), file, today);
//   if (plan->errorCount() == 0 || skipBad) WriteImport(db, *plan, skipBad);

#include "contracts/core/records.h"
#include "import/core/column_map.h"
#include "import/core/spreadsheet.h"
#include "platform/dbase/database.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tolvan {

struct ImportProblem {
    enum Severity { Error, Warning };
    Severity severity = Error;
    QString sheet;
    int row = 0;      // as the spreadsheet numbers it (from 1); 0 for the file as a whole
    QString column;   // the heading as written in the file, or the register's column name
    QString value;
    QString message;
};

struct ImportedContract {
    Contract record;        // checked and normalised; IDCON and SUPRAFT set when written
    QList<Parcel> parcels;
    QString sheet;
    int row = 0;            // from 1
    int rows = 1;           // rows of the file it came from (its own and its parcels')
    bool bad = false;       // a problem in it or in one of its parcels: left out as a whole
};

struct ImportPlan {
    QString file;
    QList<ImportedContract> contracts;
    QList<ImportProblem> problems;
    int looseRows = 0;  // parcel rows tied to no contract of the file
    int errorCount() const;
    int warningCount() const;
};

struct ImportCounts {
    int contracts = 0;
    int parcels = 0;
    int balances = 0;
    int skipped = 0;  // rows of the file left out for their problems
};

// Checks the whole file; writes nothing. An error only when the register cannot be read.
dbase::Result<ImportPlan> PrepareImport(dbase::Database& db, const Spreadsheet& book,
                                        const QList<SheetLayout>& layouts, const QString& file,
                                        const QDate& today);

// What WriteImport would write.
ImportCounts CountImport(const ImportPlan& plan, bool skipBad);

// Writes every contract of the plan (with `skipBad` only those without problems; without
// it, nothing when any contract has one) and their parcels in one transaction: ids taken as
// blocks from the counters, SUPRAFT the sum of the parcels, one change-log row per contract
// and one for the import.
dbase::Result<ImportCounts> WriteImport(dbase::Database& db, const ImportPlan& plan, bool skipBad);

}  // namespace tolvan
