#include "contracts/core/operation.h"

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
    auto id = NewId(QStringLiteral("IDLOG"));
    if (!id)
        return id.error();
    const QDateTime now = QDateTime::currentDateTime();
    return db.exec(QStringLiteral("INSERT INTO Log (IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {*id, now.date(), now.time().toString(QStringLiteral("HH:mm:ss")),
                    action.left(120), appState().operatorName.left(16)});
}

QString WrittenContractPath(qint64 idcon) {
    return caseBlindPath(appState().dataFolder, QStringLiteral("C%1.rtf").arg(idcon));
}

}  // namespace tolvan
