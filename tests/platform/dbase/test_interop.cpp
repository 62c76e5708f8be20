// Tables we write are read by independent readers (dbfread), and tables written by python-dbf
// are read by us, with the same values.

#include "platform/dbase/database.h"
#include "platform/dbase/table.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvan::dbase;

namespace {

// Runs a Python script with Debian's interpreter; returns its standard output.
QByteArray runPython(const QString& script, const QStringList& args, bool* ok) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONUTF8"), QStringLiteral("1"));  // scripts carry Romanian letters
    p.setProcessEnvironment(env);
    // The script is passed with -c, so the first entry of args becomes sys.argv[1] in the script.
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // A failure is reported with the script's error output, but whatever the script printed is
    // still returned, so callers must check ok.
    if (!*ok)
        ADD_FAILURE() << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Prints the table's encoding and every record as one JSON object. Dates become ISO text because
// json cannot hold them, strict decoding makes any byte not valid in the table's encoding fail the
// script, and dbfread leaves deleted records out by default.
const char* kDbfreadDump = R"PY(
import sys, json, datetime, dbfread
t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')
rows = []
for r in t:
    rows.append({k: (v.isoformat() if isinstance(v, datetime.date) else v) for k, v in r.items()})
print(json.dumps({"encoding": t.encoding, "rows": rows}))
)PY";

}  // namespace

TEST(DbaseInterop, DbfreadReadsOurTablesWithTheSameValues) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Contract.dbf"));
    // The fields cover whole and decimal numbers, text and a date; SUPRAFT keeps four decimals, so
    // 1.23456 is stored as 1.2346.
    ASSERT_TRUE(Table::create(path, {Field::numeric(QStringLiteral("IDCON"), 10), Field::character(QStringLiteral("NUME1"), 40),
                                     Field::date(QStringLiteral("DATACON")), Field::numeric(QStringLiteral("SUPRAFT"), 10, 4),
                                     Field::numeric(QStringLiteral("PLATA"), 10, 2)}));
    auto db = Database::open(dir.path());
    ASSERT_TRUE(db);
    ASSERT_TRUE((*db)->exec(QStringLiteral("INSERT INTO Contract VALUES (?, ?, ?, ?, ?)"),
                            {1, QStringLiteral("ŞERBAN ŢĂRANU Î"), QDate(2003, 2, 1), 1.23456, -5.5}));
    // Row 2 holds an empty name and nulls; row 3 exists only to be deleted, so a reader that
    // showed deleted records would see three rows.
    ASSERT_TRUE((*db)->exec(QStringLiteral("INSERT INTO Contract VALUES (2, '', NULL, NULL, 0)")));
    ASSERT_TRUE((*db)->exec(QStringLiteral("INSERT INTO Contract VALUES (3, 'STERS', NULL, NULL, NULL)")));
    ASSERT_TRUE((*db)->exec(QStringLiteral("DELETE FROM Contract WHERE IDCON = 3")));

    bool ok = false;
    const QByteArray out = runPython(QString::fromLatin1(kDbfreadDump), {path}, &ok);
    ASSERT_TRUE(ok);
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    // The encoding dbfread reports comes from the header we wrote; cp1250 is what lets the
    // Romanian letters come back unchanged.
    EXPECT_EQ(o[QStringLiteral("encoding")].toString(), QStringLiteral("cp1250"));
    const QJsonArray rows = o[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 2) << out.toStdString();
    const QJsonObject r0 = rows[0].toObject(), r1 = rows[1].toObject();
    EXPECT_EQ(r0[QStringLiteral("IDCON")].toInt(), 1);
    EXPECT_EQ(r0[QStringLiteral("NUME1")].toString(), QStringLiteral("ŞERBAN ŢĂRANU Î"));
    EXPECT_EQ(r0[QStringLiteral("DATACON")].toString(), QStringLiteral("2003-02-01"));
    EXPECT_DOUBLE_EQ(r0[QStringLiteral("SUPRAFT")].toDouble(), 1.2346);
    EXPECT_DOUBLE_EQ(r0[QStringLiteral("PLATA")].toDouble(), -5.5);
    // An empty text field reads as empty text, a null date or number as JSON null, and a stored 0
    // stays 0 rather than null.
    EXPECT_EQ(r1[QStringLiteral("NUME1")].toString(), QString());
    EXPECT_TRUE(r1[QStringLiteral("DATACON")].isNull());
    EXPECT_TRUE(r1[QStringLiteral("SUPRAFT")].isNull());
    EXPECT_DOUBLE_EQ(r1[QStringLiteral("PLATA")].toDouble(), 0);

    // After a restructure and a pack the file still reads the same way elsewhere.
    ASSERT_TRUE((*db)->addFields(QStringLiteral("Contract"), {Field::character(QStringLiteral("OBS"), 254)}));
    ASSERT_TRUE((*db)->pack(QStringLiteral("Contract")));
    const QJsonArray after = QJsonDocument::fromJson(runPython(QString::fromLatin1(kDbfreadDump), {path}, &ok))
                                 .object()[QStringLiteral("rows")].toArray();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].toObject()[QStringLiteral("NUME1")].toString(), QStringLiteral("ŞERBAN ŢĂRANU Î"));
    EXPECT_EQ(after[1].toObject()[QStringLiteral("OBS")].toString(), QString());
}

TEST(DbaseInterop, WeReadTablesWrittenByPythonDbf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Plati2.dbf"));
    // python-dbf writes three rows and then marks the third as deleted; the table has a logical
    // field and a whole-number field that this file's other test does not create.
    const char* writer = R"PY(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], 'DOCJUS C(32); PLATA N(10,2); DATAP D; ACTIV L; ANAFERENT N(6,0)',
              codepage='cp1250', dbf_type='db3')
t.open(mode=dbf.READ_WRITE)
t.append(('DISPOZIŢIE ŞI ĂŞTEPTARE', 1234.5, datetime.date(2024, 2, 29), True, 2024))
t.append(('', None, None, None, None))
t.append(('ŞTERS', 1, None, False, 1))
dbf.delete(t[2])
t.close()
)PY";
    bool ok = false;
    runPython(QString::fromUtf8(writer), {path}, &ok);
    ASSERT_TRUE(ok);
    auto db = Database::open(dir.path());
    ASSERT_TRUE(db) << db.error().text().toStdString();
    // ORDER BY rowid keeps file order, so row 0 is the first one appended; the deleted row is not
    // returned, leaving two.
    auto r = (*db)->query(QStringLiteral("SELECT DOCJUS, PLATA, DATAP, ACTIV, ANAFERENT FROM Plati2 ORDER BY rowid"));
    ASSERT_TRUE(r) << r.error().text().toStdString();
    ASSERT_EQ(r->rowCount(), 2);
    EXPECT_EQ(r->value(0, 0).toString(), QStringLiteral("DISPOZIŢIE ŞI ĂŞTEPTARE"));
    EXPECT_DOUBLE_EQ(r->value(0, 1).toDouble(), 1234.5);
    EXPECT_EQ(r->value(0, 2), QVariant(QDate(2024, 2, 29)));
    // A logical true comes back as the integer 1, and ANAFERENT, having no decimals, comes back as
    // qint64.
    EXPECT_EQ(r->value(0, 3), QVariant(qint64(1)));
    EXPECT_EQ(r->value(0, 4), QVariant(qint64(2024)));
    // Python's empty string reads as empty text, not null, while None in a number, date or logical
    // field reads as null.
    EXPECT_EQ(r->value(1, 0), QVariant(QString()));
    EXPECT_TRUE(r->value(1, 1).isNull());
    EXPECT_TRUE(r->value(1, 2).isNull());
    EXPECT_TRUE(r->value(1, 3).isNull());
    // And we can write to it; python-dbf reads our row back.
    ASSERT_TRUE((*db)->exec(QStringLiteral("INSERT INTO Plati2 VALUES (?, ?, ?, ?, ?)"),
                            {QStringLiteral("ORDIN DE PLATĂ"), 10.126, QDate(2025, 1, 2), 0, 2025}));
    // Destroys our Database before python-dbf opens the file again, so no connection of ours is
    // open during its read.
    db->reset();
    const char* reader = R"PY(
import sys, dbf
t = dbf.Table(sys.argv[1]); t.open()
r = t[-1]
print('|'.join([r.docjus.rstrip(), '%.2f' % r.plata, r.datap.isoformat(), str(r.activ), str(int(r.anaferent)), str(len(t))]))
)PY";
    const QByteArray back = runPython(QString::fromUtf8(reader), {path}, &ok);
    ASSERT_TRUE(ok);
    // python-dbf counts the deleted record too, so the three rows it wrote plus ours make 4, and
    // t[-1] is our row.
    EXPECT_EQ(QString::fromUtf8(back).trimmed(), QStringLiteral("ORDIN DE PLATĂ|10.13|2025-01-02|False|2025|4"));
}
