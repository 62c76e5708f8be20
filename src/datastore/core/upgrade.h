#pragma once
// Bringing a data folder of any older layout to the current one, packing, counters.
//
// There is no layout version inside the tables: each change is found by probing the tables
// (a column missing, a column too narrow, an old file present), so the upgrade is idempotent
// and a run stopped by an error resumes, at the next start, with the first probe that still
// fails. Only template refreshes are keyed to the version stored in the settings file.

#include "platform/dbase/database.h"

#include <QString>

#include <functional>

namespace tolvan {

// What the probes found, before any change is made.
struct UpgradeProbes {
    bool plati2HasNumara = false;
    bool parceleLacksCateg = false;
    bool parceleLacksVecinn = false;
    bool parceleLacksAparcnr = false;
    bool parceleLacksNrcad = false;
    bool parceleLacksLocalit = false;
    bool parceleLacksAct = false;
    bool parceleLacksNrcadold = false;
    bool parceleAcultnrNarrow = false;   // ACULTNR present and narrower than 4
    bool contracteExists = false;        // the oldest layout, one row per parcel
    bool contractLacksNrinreg = false;
    bool contractLacksObs = false;
    bool contractLacksTipcon = false;
    bool contractLacksFisier = false;
    bool contractLacksNrcper = false;
    bool contractLacksTelefon = false;
    bool contractLacksNotificari = false;
    bool contractNume2Narrow = false;    // NUME2 narrower than 250
    bool contractActpNarrow = false;     // ACTP present and narrower than 240

    // True when nothing is left to change.
    bool current() const;
};

dbase::Result<UpgradeProbes> ProbeDatabase(dbase::Database& db);

// The version-keyed template refreshes, the removal of the old payments table, the probes
// and every layout step, in order. `deployEmbeddedFiles` writes the templates that are
// missing from the data folder (empty: no templates in this build). Works on
// appState().dataFolder and its settings file.
dbase::Status UpgradeDatabase(const std::function<void()>& deployEmbeddedFiles);

// Deletes the former payments table (Plati.dbf, never migrated) without opening it. Run
// before the first step that opens the data folder's tables: every .dbf of the folder is
// attached then, and a damaged copy of this one would stop the start.
void RemoveFormerPaymentsTable();

// Gives a character column a new width, keeping its data; the table must be open nowhere
// else.
dbase::Status WidenField(dbase::Database& db, const QString& table, const QString& column,
                         int newWidth);

// Removes the rows marked deleted from one table of the data folder; fails while the table
// is open elsewhere.
dbase::Status PackTable(const QString& table);

// Raises IDCON, IDPARC, IDLOG and IDPLATA to the largest id of their table plus 1 when they
// are lower; a counter is never moved back. A table that cannot be read leaves its counter
// as it was; the first error is returned.
dbase::Status ResyncCounters();

// The old parcel text split into number and detail: "123/4" -> 123 and "4", "7 A" -> 7 and
// "A", "A12" -> 0 and "A12".
struct ParcelNumber {
    qint64 number = 0;
    QString detail;
};
ParcelNumber SplitParcelNumber(const QString& text);

}  // namespace tolvan
