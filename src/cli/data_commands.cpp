// data init, data pack, data repair, sql, log: the data folder's tables from the command line.

#include "cli/command.h"
#include "datastore/core/changelog.h"
#include "datastore/core/tables.h"
#include "datastore/core/upgrade.h"
#include "startup/core/settings.h"
#include "startup/core/startup_sequence.h"
#include "startup/core/startup_services.h"

#include <QDate>
#include <QRegularExpression>

#include <sqlite3.h>

namespace tolvan::cli {
namespace {

int failed(const dbase::Status& s) {
    err() << s.error().text() << Qt::endl;
    return ExitRefused;
}

// The start-up's data steps, in its order: create, trim the log, templates, upgrade, the
// daily pack, counters.
int dataInit() {
    CliInteraction interaction(false);  // the steps' warnings reach stderr
    // Before anything opens the tables, so a damaged copy cannot stop the steps.
    RemoveFormerPaymentsTable();
    if (auto s = CreateMissingTables(); !s)
        return failed(s);
    if (auto s = PurgeChangeLog(); !s)
        return failed(s);
    const auto& deploy = startupServices().deployEmbeddedFiles;
    if (deploy)
        deploy();
    if (auto s = UpgradeDatabase(deploy); !s)
        return failed(s);
    const qint64 today = StartupSequence::dayNumber(QDate::currentDate());
    const QString kConst = QStringLiteral("CONST");
    if (ReadSettingNumber(kConst, QStringLiteral("LASTPACK")) / 10000 != today) {
        // Stored first, as at start-up: a pack that fails is not retried the same day.
        QString error;
        if (!WriteSettingNumber(kConst, QStringLiteral("LASTPACK"), today * 10000, &error)) {
            err() << "Nu pot scrie in fisierul de setari: " << error << Qt::endl;
            return ExitRefused;
        }
        for (const QString& table : tableList())
            if (auto s = PackTable(table); !s)
                return failed(s);
    }
    if (auto s = ResyncCounters(); !s)
        return failed(s);
    return ExitOk;
}

int data(const QStringList& a) {
    if (a.size() == 1 && a[0] == QLatin1String("init"))
        return dataInit();
    if (!a.isEmpty() && a[0] == QLatin1String("pack")) {
        const QStringList tables = a.size() > 1 ? a.mid(1) : tableList();
        for (const QString& table : tables)
            if (auto s = PackTable(table); !s)
                return failed(s);
        return ExitOk;
    }
    if (a.size() == 2 && a[0] == QLatin1String("repair")) {
        auto r = RepairTable(a[1]);
        if (!r)
            return failed(r.status());
        out() << *r << Qt::endl;
        return ExitOk;
    }
    return usageError(QStringLiteral("data"));
}

// Only one statement that reads: SQLite's own verdict, and SELECT or WITH as its first word
// (ATTACH and PRAGMA count as read-only for SQLite).
bool readOnlyStatement(sqlite3* handle, const QString& sql, QString* why) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &st, &tail) != SQLITE_OK) {
        *why = QString::fromUtf8(sqlite3_errmsg(handle));
        return false;
    }
    const bool single = tail == nullptr || QByteArray(tail).trimmed().isEmpty() ||
                        QByteArray(tail).trimmed() == QByteArray(";");
    const bool readOnly = st && sqlite3_stmt_readonly(st);
    sqlite3_finalize(st);
    const QString first = sql.trimmed().section(QRegularExpression(QStringLiteral("[\\s(]")), 0, 0).toUpper();
    if (!single) {
        *why = QStringLiteral("o singura instructiune este permisa");
        return false;
    }
    if (!readOnly || (first != QLatin1String("SELECT") && first != QLatin1String("WITH"))) {
        *why = QStringLiteral("instructiunea modifica date; folositi sql --write");
        return false;
    }
    return true;
}

int sql(const QStringList& a) {
    const bool write = !a.isEmpty() && a[0] == QLatin1String("--write");
    if (a.size() != (write ? 2 : 1) || a.last().trimmed().isEmpty())
        return usageError(QStringLiteral("sql"));
    const QString statement = a.last();
    auto db = openDataStore();
    if (!db)
        return failed(db.error());
    if (!write) {
        QString why;
        if (!readOnlyStatement((*db)->handle(), statement, &why)) {
            err() << why << Qt::endl;
            return ExitRefused;
        }
    }
    // Rows are written as they come: a table of any size prints in the memory of one row.
    bool headerShown = false;
    auto showHeader = [&](const dbase::QueryResult& columns) {
        if (headerShown || columns.columnCount() == 0)
            return;
        QStringList header;
        for (const QString& name : columns.columnNames())
            header.append(csvField(name));
        out() << header.join(QLatin1Char(',')) << "\r\n";
        headerShown = true;
    };
    QStringList fields;
    auto print = [&](const dbase::QueryResult& columns, const QVariantList& row) {
        showHeader(columns);
        fields.clear();
        for (const QVariant& v : row)
            fields.append(csvField(v));
        out() << fields.join(QLatin1Char(',')) << "\r\n";
        return true;
    };
    auto r = (*db)->forEachRow(statement, {}, print);
    if (!r)
        return failed(r.error());
    showHeader(*r);
    return ExitOk;
}

int log(const QStringList& a) {
    if (a.size() != 1)
        return usageError(QStringLiteral("log"));
    if (auto s = LogAction(a[0]); !s)
        return failed(s);
    return ExitOk;
}

const Registration registration{
    {QStringLiteral("data"), QStringLiteral("data init | data pack [TABLE...] | data repair TABLE"), data},
    {QStringLiteral("sql"), QStringLiteral("sql \"SELECT ...\" | sql --write \"STATEMENT\""), sql},
    {QStringLiteral("log"), QStringLiteral("log TEXT"), log},
};

}  // namespace
}  // namespace tolvan::cli
