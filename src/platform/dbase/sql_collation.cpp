/*
 * Registers the RO collation on an SQLite connection: each comparison hands both UTF-8 texts, as
 * sized views, to the Romanian text comparison.
 */
#include "platform/dbase/sql_collation.h"

#include "platform/text/collation.h"

#include <sqlite3.h>

namespace tolvan::dbase {
namespace {

// The texts need not end in NUL, so their byte lengths go along; the unnamed first argument is the
// null user data given at registration.
int compareRo(void*, int na, const void* a, int nb, const void* b) {
    return tolvan::text::compareRoUtf8({static_cast<const char*>(a), size_t(na)},
                                       {static_cast<const char*>(b), size_t(nb)});
}

}  // namespace

int registerRoCollation(sqlite3* db) {
    // SQLITE_UTF8 has SQLite convert both values to UTF-8 before calling compareRo.
    return sqlite3_create_collation_v2(db, "RO", SQLITE_UTF8, nullptr, compareRo, nullptr);
}

}  // namespace tolvan::dbase
