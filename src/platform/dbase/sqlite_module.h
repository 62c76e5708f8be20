#pragma once
// The SQLite virtual-table module "dbf": a dBase file as an SQL table.
//
//   registerDbfModule(db);
//   CREATE VIRTUAL TABLE temp.Contract USING dbf('/data/Contract.dbf');
//
// Columns: C -> text, trailing blanks removed ('' when blank, never NULL); N with no decimals
// -> INTEGER, other N/F -> REAL, blank -> NULL; D -> 'YYYY-MM-DD', blank -> NULL; L -> 0/1.
// The declared column types are the old engine's (CHAR(n), DECIMAL(p,s), DATE).
// rowid is the physical record number from 1 (it changes after a pack).
// Writes are cut/rounded to the column; a number that does not fit fails the statement.
// DELETE marks records deleted. Every statement takes the record count afresh and reads the
// records, or reuses an earlier statement's copy while the file provably has not changed
// (inode, size, mtime, ctime, count, this handle's writes; docs/dbase.md). `=` constraints are
// answered from a sorted index built once per statement and kept with that copy.
// Transactions: see table.h and journal.h.

struct sqlite3;

namespace tolvan::dbase {

class JournalSet;

// Returns an SQLite result code. `journals` (owned by the caller, outliving the connection)
// gives the tables of this connection one journal per folder; without it each table has its
// own and a transaction is atomic per table only.
int registerDbfModule(sqlite3* db, JournalSet* journals = nullptr);

}  // namespace tolvan::dbase
