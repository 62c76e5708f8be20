/*
 * Gives each register test a fresh temporary program folder with a Data subfolder, and points the
 * global AppState at it. SetUp then creates the register tables there, makes a scripted user and
 * opens a Database session on the folder. Every helper goes through `db`, so SetUp must have run
 * first. The put helpers insert rows straight by SQL with ids chosen by the caller, and count and
 * logTexts read results back. reopen swaps the session for a new one after other processes have
 * written to the folder.
 */
#include "register_fixture.h"

#include "datastore/core/tables.h"
#include "startup/core/appstate.h"

#include <QDir>

namespace tolvan::test {

// dataFolder is global state that CreateMissingTables reads. It is restored before the ASSERT,
// because a failed ASSERT returns at once and would otherwise leave AppState pointing at `folder`.
void createRegisterTables(const QString& folder) {
    const QString previous = appState().dataFolder;
    appState().dataFolder = folder;
    const auto s = CreateMissingTables();
    appState().dataFolder = previous;
    ASSERT_TRUE(s) << s.error().text().toStdString();
}

void RegisterTest::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    QDir().mkpath(dataFolder());
    AppState& app = appState();
    app.programFolder = m_dir.path();
    app.dataFolder = dataFolder();
    app.localDataFolder = dataFolder();
    app.tempFolder = m_dir.path() + "/Temp";
    app.windowsFolder = m_dir.path() + "/Windows";
    app.operatorName = "STATIA-7 - contabil.sef";
    app.readOnlySession = false;
    createRegisterTables(dataFolder());
    user = std::make_unique<ScriptedInteraction>();
    reopen();
}

void RegisterTest::TearDown() {
    db.reset();
    user.reset();
}

void RegisterTest::reopen() {
    // The old session is released before a new one is opened on the same folder.
    db.reset();
    auto opened = dbase::Database::open(dataFolder());
    ASSERT_TRUE(opened) << opened.error().text().toStdString();
    db = std::move(*opened);
}

// Builds one "?" per column, so the column list and contractValues must stay the same length and
// order. It returns c.idcon as given, not a generated id. A failed insert is reported, but the
// test goes on.
qint64 RegisterTest::putContract(Contract c) {
    QStringList cols = contractColumns();
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << "?";
    auto s = db->exec(QString("INSERT INTO Contract (%1) VALUES (%2)").arg(cols.join(", "), marks.join(", ")),
                      contractValues(c));
    EXPECT_TRUE(s) << s.error().text().toStdString();
    return c.idcon;
}

qint64 RegisterTest::putParcel(Parcel p) {
    QStringList cols = parcelColumns();
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << "?";
    auto s = db->exec(QString("INSERT INTO Parcele (%1) VALUES (%2)").arg(cols.join(", "), marks.join(", ")),
                      parcelValues(p));
    EXPECT_TRUE(s) << s.error().text().toStdString();
    return p.idparc;
}

void RegisterTest::putPayment(qint64 idcon, qint64 idplata, double deplata) {
    auto s = db->exec("INSERT INTO Plati2 (IDCON, IDPLATA, TIPPLATA, DEPLATA, PLATA) VALUES (?, ?, 0, ?, 0)",
                      {idcon, idplata, deplata});
    EXPECT_TRUE(s) << s.error().text().toStdString();
}

// Table and condition are pasted in as text and only `params` are bound, e.g. count("Parcele",
// "IDCON = ?", {3}). A failed query returns -1, which no real count can equal.
qint64 RegisterTest::count(const QString& table, const QString& where, const QVariantList& params) {
    auto r = db->scalar("SELECT COUNT(*) FROM " + table + (where.isEmpty() ? QString() : " WHERE " + where),
                        params);
    EXPECT_TRUE(r) << r.error().text().toStdString();
    return r ? r->toLongLong() : -1;
}

// Ordered by IDLOG so that tests can compare the whole log against an exact list in order.
QStringList RegisterTest::logTexts() {
    QStringList texts;
    auto r = db->query("SELECT ACTIUNE FROM Log ORDER BY IDLOG");
    EXPECT_TRUE(r);
    if (r)
        for (int i = 0; i < r->rowCount(); ++i)
            texts << r->value(i, 0).toString();
    return texts;
}

}  // namespace tolvan::test
