#pragma once
// The SQL collation RO: the Romanian order of texts a person reads (platform/text/collation.h),
// for `ORDER BY NUME1 COLLATE RO`. Database::open registers it on every connection. The dbf
// module is never handed such an ORDER BY (SQLite offers a virtual table only the orders of
// its columns' own collation), so SQLite sorts those rows itself.

struct sqlite3;

namespace tolvan::dbase {

// Returns an SQLite result code.
int registerRoCollation(sqlite3* db);

}  // namespace tolvan::dbase
