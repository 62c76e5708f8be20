#include "contracts/core/operation.h"

#include "datastore/core/changelog.h"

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
    const auto value = text::parseNumber(t);
    if (!value || !std::isfinite(*value) || (*value < 0 && !allowMinus))
        return std::nullopt;
    if (std::abs(*value) >= std::pow(10.0, integerDigits))
        return std::nullopt;
    return *value;
}

dbase::Result<qint64> NewId(const QString& counter) {
    const QString id = NextCounter(counter);
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    if (!ok)
        return dbase::Error{settingsFilePath(), -1,
                            QStringLiteral("contorul %1 nu poate fi citit").arg(counter)};
    return value;
}

dbase::Status AppendLogRow(dbase::Database& db, const QString& action) {
    return LogAction(db, action);
}

QString WrittenContractPath(qint64 idcon) {
    return caseBlindPath(appState().dataFolder, QStringLiteral("C%1.rtf").arg(idcon));
}

}  // namespace tolvan
