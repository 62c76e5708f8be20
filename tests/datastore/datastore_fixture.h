/*
 * Gives each test a fresh temporary folder with a Data subfolder, points the global application
 * state and the interaction hook at it, and offers helpers that create tables, read back a table's
 * fields, open the folder as a database and run queries. SetUp must run before any helper, because
 * it fills in data. TearDown clears the interaction pointer, since ui is a member and dies with
 * the fixture. readWithDbfread runs a separate python3 script, so files can be checked by a reader
 * other than the project's own codec.
 */
#pragma once
// A data folder made by the test: the run's folders pointed at a QTemporaryDir, old-layout
// tables written with our codec, and python3-dbfread as an independent reader.

#include "platform/dbase/database.h"
#include "platform/dbase/table.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"
#include "support/scripted_interaction.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace tolvan::test {

using dbase::Field;

// Shorthands that build a character, numeric or date field from a C string; for N the decimals
// default to 0.
inline Field C(const char* n, int w) { return Field::character(QLatin1String(n), w); }
inline Field N(const char* n, int w, int d = 0) { return Field::numeric(QLatin1String(n), w, d); }
inline Field D(const char* n) { return Field::date(QLatin1String(n)); }

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        data = m_dir.path() + QStringLiteral("/Data");
        QDir().mkpath(data);
        AppState& s = appState();
        s.programFolder = m_dir.path();
        // Shared and local data folders are the same folder, so every path the code builds lands
        // in the temporary Data folder.
        s.dataFolder = s.localDataFolder = data;
        s.tempFolder = m_dir.path() + QStringLiteral("/Temp");
        s.windowsFolder = m_dir.path() + QStringLiteral("/cfg");
        s.operatorName = QStringLiteral("PC - ion");
        setInteraction(&ui);
    }
    void TearDown() override { setInteraction(nullptr); }

    QString path(const QString& file) const { return data + QLatin1Char('/') + file; }

    void makeTable(const QString& file, const QList<Field>& fields,
                   const QList<dbase::Table::Row>& rows = {}) {
        // An ASSERT failing here returns only from makeTable, not from the test, so the caller
        // goes on after a failed create.
        ASSERT_TRUE(dbase::Table::create(path(file), fields).ok()) << file.toStdString();
        if (rows.isEmpty())
            return;
        // The table is reopened after create so the rows are appended through the normal write
        // path; an empty row list stops after create.
        auto t = dbase::Table::open(path(file));
        ASSERT_TRUE(t.ok());
        auto appended = (*t)->append(rows);
        ASSERT_TRUE(appended.ok()) << appended.error().text().toStdString();
    }

    // Name -> field of a table file, read with our codec.
    QList<Field> layout(const QString& file) const {
        auto t = dbase::Table::open(path(file), dbase::Table::ReadOnly);
        EXPECT_TRUE(t.ok()) << file.toStdString();
        // Uses EXPECT rather than ASSERT because the function returns a value; on failure it hands
        // back an empty list.
        return t ? (*t)->fields() : QList<Field>();
    }

    std::unique_ptr<dbase::Database> db() {
        auto d = dbase::Database::open(data);
        EXPECT_TRUE(d.ok()) << (d ? "" : d.error().text().toStdString());
        // Each call opens its own Database, which closes when the returned pointer is dropped; a
        // failed open yields nullptr.
        return d ? std::move(*d) : nullptr;
    }

    dbase::QueryResult rows(const QString& sql) {
        auto d = db();
        auto r = d->query(sql);
        EXPECT_TRUE(r.ok()) << sql.toStdString() << ": "
                            << (r ? "" : r.error().text().toStdString());
        // A failed query gives an empty QueryResult after recording the failure, so callers still
        // get a result object.
        return r ? *r : dbase::QueryResult();
    }

    QString data;
    ScriptedInteraction ui;

private:
    QTemporaryDir m_dir;
};

// python3-dbfread's view of a table: {"fields": [[name, type, length, decimals]...],
// "records": [[values as text]...], "deleted": count}.
inline QJsonObject readWithDbfread(const QString& file) {
    // Strict cp1250 decoding makes the script exit nonzero on any undecodable byte; the deleted
    // count uses a second, non-strict reader; values become text and a missing value stays null.
    const QString script = QStringLiteral(R"(
import json, sys
from dbfread import DBF
t = DBF(sys.argv[1], encoding='cp1250', char_decode_errors='strict')
recs = [[None if v is None else str(v) for v in r.values()] for r in t]
dele = sum(1 for _ in DBF(sys.argv[1], encoding='cp1250').deleted)
print(json.dumps({'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
                  'records': recs, 'deleted': dele}))
)");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Output that is not JSON gives a null document, so the caller gets an empty object.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

}  // namespace tolvan::test
