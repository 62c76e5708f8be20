#pragma once
// Filling a combo box with the distinct values of a column.

#include "platform/dbase/result.h"

#include <QString>
#include <QVariantList>

class QComboBox;

namespace tolvan {

// Adds the distinct non-blank values of `column` of `table` (see DistinctValues) to the
// combo's items, then selects the first item. The items are not cleared first; callers
// clear them. An error leaves the combo as it was and is returned.
dbase::Status FillComboDistinct(QComboBox* combo, const QString& table, const QString& condition,
                                const QString& column, const QVariantList& params = {});

}  // namespace tolvan
