/*
 * Fills a combo box from DistinctValues, appending to the items it already has and selecting the
 * first item when there is any.
 */
#include "datastore/windows/combofill.h"

#include "datastore/core/query.h"

#include <QComboBox>

namespace tolvan {

dbase::Status FillComboDistinct(QComboBox* combo, const QString& table, const QString& condition,
                                const QString& column, const QVariantList& params) {
    auto values = DistinctValues(table, column, condition, params);
    if (!values)
        return values.error();
    combo->addItems(*values);
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
    return {};
}

}  // namespace tolvan
