#pragma once
// The records of a table in the order of an ORDER BY over several of its columns, so the SQL
// module can hand rows over already sorted instead of SQLite copying every row into its sorter.

#include "platform/dbase/format.h"

#include <functional>
#include <optional>
#include <vector>

namespace tolvan::dbase {

struct OrderTerm {
    const Field* field = nullptr;
    bool descending = false;
};

// Whether rows can be ordered by this column the way SQLite orders its values: numbers,
// dates and texts (logical columns are left to SQLite).
bool canOrderBy(const Field& f);

// The live records (not marked deleted) among the first `count`, ordered by `terms` as SQLite
// orders the values the module hands it (NULL first, numbers by value, dates by day, texts by
// their UTF-8 bytes), equal rows by record number. `recordAt` gives a record's bytes or null
// when it cannot be read, and then the result is empty.
std::optional<std::vector<quint32>> orderRecords(
    const std::vector<OrderTerm>& terms, quint32 count,
    const std::function<const char*(quint32)>& recordAt);

}  // namespace tolvan::dbase
