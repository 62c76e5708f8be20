#include "register_fixture.h"

#include "startup/core/appstate.h"

#include <QDir>

namespace tolvan::test {

using dbase::Field;

void createRegisterTables(const QString& folder) {
    auto db = dbase::Database::open(folder);
    ASSERT_TRUE(db) << db.error().text().toStdString();
    const QList<std::pair<QString, QList<Field>>> tables = {
        {"Log",
         {Field::numeric("IDLOG", 10), Field::date("DATAL"), Field::character("ORA", 12),
          Field::character("ACTIUNE", 120), Field::character("UTILIZATOR", 16)}},
        {"Contract",
         {Field::numeric("IDCON", 10),      Field::character("TIPCON", 32),
          Field::numeric("NRCON", 12),      Field::character("NRCPER", 12),
          Field::date("DATACON"),           Field::numeric("NRINREG", 12),
          Field::character("NRIPER", 12),   Field::date("DATAINREG"),
          Field::date("EXPIRA"),            Field::character("NUME1", 40),
          Field::character("CNP1", 13),     Field::character("ADRESA1", 80),
          Field::character("LOC1", 24),     Field::character("JUD1", 24),
          Field::character("MAMA", 24),     Field::character("TATA", 24),
          Field::character("CISERIA", 4),   Field::character("CINR", 10),
          Field::character("CIPOL", 32),    Field::character("ACTP", 240),
          Field::character("TELEFON", 25),  Field::character("EMAIL", 60),
          Field::character("NOTIFICARI", 200), Field::character("NUME2", 250),
          Field::character("CNP2", 13),     Field::character("ADRESA2", 80),
          Field::character("LOC2", 24),     Field::character("JUD2", 24),
          Field::numeric("SUPRAFT", 10, 4), Field::numeric("VALOARE", 12, 4),
          Field::character("OBS", 254),     Field::character("TIPPLATA", 10),
          Field::character("FISIER", 160)}},
        {"Parcele",
         {Field::numeric("IDCON", 10),       Field::numeric("IDPARC", 10),
          Field::character("ACT", 32),       Field::character("TARLADEN", 32),
          Field::character("TARLANR", 32),   Field::numeric("PARCNR", 10),
          Field::character("PARCDET", 20),   Field::numeric("APARCNR", 6),
          Field::character("ACULTNR", 4),    Field::numeric("BLOCF", 10),
          Field::character("NRCAD", 30),     Field::character("NRCADOLD", 30),
          Field::character("CATEG", 40),     Field::character("CULTURA", 40),
          Field::numeric("SUPRAF", 10, 4),   Field::numeric("SUPU", 10, 4),
          Field::character("VECINN", 100),   Field::character("VECINE", 100),
          Field::character("VECINS", 100),   Field::character("VECINV", 100),
          Field::character("LOCALIT", 32),   Field::numeric("SIRUTA", 6)}},
        {"Plati2",
         {Field::numeric("IDCON", 10),      Field::numeric("IDPLATA", 10),
          Field::numeric("TIPPLATA", 6),    Field::character("DOCJUS", 32),
          Field::character("NRP", 12),      Field::date("DATAP"),
          Field::numeric("ANAFERENT", 6),   Field::character("PRODUS", 32),
          Field::character("UM", 5),        Field::numeric("BUC", 10, 2),
          Field::numeric("PRETU", 10, 2),   Field::numeric("DEPLATA", 10, 2),
          Field::numeric("PLATA", 10, 2),   Field::character("SCOP", 240)}},
    };
    for (const auto& [name, fields] : tables) {
        auto s = (*db)->createTable(name, fields);
        ASSERT_TRUE(s) << s.error().text().toStdString();
    }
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
    db.reset();
    auto opened = dbase::Database::open(dataFolder());
    ASSERT_TRUE(opened) << opened.error().text().toStdString();
    db = std::move(*opened);
}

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

qint64 RegisterTest::count(const QString& table, const QString& where, const QVariantList& params) {
    auto r = db->scalar("SELECT COUNT(*) FROM " + table + (where.isEmpty() ? QString() : " WHERE " + where),
                        params);
    EXPECT_TRUE(r) << r.error().text().toStdString();
    return r ? r->toLongLong() : -1;
}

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
