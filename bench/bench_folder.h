#pragma once
// A data folder made for a benchmark the way the program makes its own: the application's
// folders pointed at a scratch folder, the tables created, the embedded files in place, and a
// session open on it. Each benchmark fills it with its own rows.

#include "datastore/core/tables.h"
#include "platform/dbase/database.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tolvan::bench {

// "INSERT INTO table (A, B) VALUES (?, ?)" for the given columns.
inline QString insertSql(const QString& table, const QStringList& columns) {
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

// Runs a statement of a benchmark's set-up; a failure ends the benchmark with its text.
inline void mustExec(dbase::Database& db, const QString& sql, const QVariantList& params = {}) {
    if (auto s = db.exec(sql, params); !s)
        qFatal("%s", qPrintable(s.error().text()));
}

class DataFolder {
public:
    DataFolder() {
        const QString data = m_dir.path() + QStringLiteral("/Data");
        QDir().mkpath(data);
        AppState& app = appState();
        app.programFolder = m_dir.path();
        app.dataFolder = app.localDataFolder = data;
        app.tempFolder = m_dir.path() + QStringLiteral("/Temp");
        app.windowsFolder = m_dir.path();
        if (auto s = CreateMissingTables(); !s)
            qFatal("%s", qPrintable(s.error().text()));
        DeployEmbeddedFiles();
        auto db = dbase::Database::open(data);
        if (!db)
            qFatal("%s", qPrintable(db.error().text()));
        m_db = std::move(*db);
    }
    dbase::Database& db() { return *m_db; }
    QString out() const { return m_dir.path() + QStringLiteral("/out.xls"); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<dbase::Database> m_db;
};

}  // namespace tolvan::bench
