/*
 * Small helpers shared by the contract and parcel operations: reading entry numbers, taking ids
 * from counters, the log row and the path of the written contract.
 */
#include "contracts/core/operation.h"

#include "datastore/core/changelog.h"
#include "datastore/core/ids.h"

#include "platform/text/numbers.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/settings.h"

#include <QDateTime>

#include <cmath>

namespace tolvan {

std::optional<double> EntryNumber(const QString& text, int integerDigits, bool allowMinus) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    const auto value = text::readNumber(t);
    if (!value || !std::isfinite(*value) || (*value < 0 && !allowMinus))
        return std::nullopt;
    // The integer part must fit the field: with integerDigits 6, 999999.99 passes, while 1000000
    // and -1000000 are refused.
    if (std::abs(*value) >= std::pow(10.0, integerDigits))
        return std::nullopt;
    return *value;
}

dbase::Result<qint64> NewId(dbase::Database& db, const QString& counter) {
    // The counter name is matched without regard to case against the known id columns; a name that
    // numbers no table gives an error that carries the settings file path.
    for (const IdColumn& id : idColumns())
        if (id.column.compare(counter, Qt::CaseInsensitive) == 0)
            return NextId(db, id.table, id.column);
    return dbase::Error{settingsFilePath(), -1,
                        QStringLiteral("contorul %1 nu numeroteaza o tabela").arg(counter)};
}

dbase::Status AppendLogRow(dbase::Database& db, const QString& action) {
    return LogAction(db, action);
}

QString WrittenContractPath(qint64 idcon) {
    return caseBlindPath(appState().dataFolder, QStringLiteral("C%1.rtf").arg(idcon));
}

}  // namespace tolvan
