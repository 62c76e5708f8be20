// Backup archives: the format against independent readers and writers (Python's zlib), round
// trips of a register's data folder, hostile archives refused with the data folder unchanged,
// restores that refuse tables in use, and backups that never catch a change half-way.

#include "admin/core/archive.h"
#include "admin/core/backup.h"
#include "datastore/core/tables.h"
#include "platform/dbase/database.h"
#include "platform/dbase/file_lock.h"
#include "platform/dbase/journal.h"
#include "platform/dbase/table.h"
#include "platform/text/cp1250.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/print_qt.h"
#include "support/scripted_interaction.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

using namespace tolvan;
using tolvan::test::ScriptedInteraction;

namespace {

// A file that cannot be opened reads as empty, so folderState cannot tell a missing or unreadable
// file from an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // In a void helper, a failed ASSERT returns only from this helper, not from the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every entry of a folder (files with their bytes, folders marked), to compare before and after.
QMap<QString, QByteArray> folderState(const QString& folder) {
    QMap<QString, QByteArray> state;
    const QDir dir(folder);
    // Hidden and System entries are included, so dot folders such as .index and broken links are
    // counted. Folders are recorded as a "<dir>" marker, so their contents are not compared.
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        state.insert(info.fileName(), info.isDir() ? QByteArray("<dir>") : readAll(info.absoluteFilePath()));
    return state;
}

QByteArray le32(qint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
}

QByteArray zlibLevel9(const QByteArray& data) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    // One compress2 call at level 9, with the buffer trimmed to the length actually used. The
    // Python reader checks archive streams against the same one-shot output from
    // zlib.compress(data, 9).
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), 9);
    out.truncate(qsizetype(size));
    return out;
}

QByteArray entry(const QByteArray& name, const QByteArray& content) {
    // Each entry is the name length, the name, the uncompressed size and then the zlib stream. No
    // stream length is stored, so a reader finds the next entry only by inflating to the end of
    // the stream. For example, entry("..", "x") is 02 00 00 00, "..", 01 00 00 00, then the
    // stream.
    return le32(qint32(name.size())) + name + le32(qint32(content.size())) + zlibLevel9(content);
}

// Some kilobytes that look like table rows: they compress, but not to nothing.
QByteArray rows(int count, int seed) {
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b += QStringLiteral(" POPESCU ION %1 TARLA %2 PARCELA %3\n").arg(i * seed).arg(i % 97).arg(i ^ seed).toLatin1();
    return b;
}

int runPython(const QString& script, const QStringList& args, QByteArray* output = nullptr) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    // The wait is capped at two minutes. A non-zero exit adds a failure with Python's stderr but
    // does not stop the test; the caller checks the returned code.
    p.waitForFinished(120000);
    if (output)
        *output = p.readAllStandardOutput();
    if (p.exitCode() != 0)
        ADD_FAILURE() << p.readAllStandardError().toStdString();
    return p.exitCode();
}

// An independent writer: N, then per file its cp1250 name, size and zlib.compress(data, 9).
const char* kPythonWriter = R"(
import sys, zlib, struct, os
target, folder = sys.argv[1], sys.argv[2]
names = sorted(os.listdir(folder))
with open(target, 'wb') as out:
    out.write(struct.pack('<i', len(names)))
    for n in names:
        data = open(os.path.join(folder, n), 'rb').read()
        raw = n.encode('cp1250')
        out.write(struct.pack('<i', len(raw)) + raw + struct.pack('<i', len(data)))
        out.write(zlib.compress(data, 9))
)";

// An independent reader: every entry inflated with a decompressobj, the next entry read from
// its unused_data; prints name (UTF-8), size, and whether the stream equals zlib.compress(., 9).
const char* kPythonReader = R"(
import sys, zlib, struct, os
src, folder = sys.argv[1], sys.argv[2]
buf = open(src, 'rb').read()
n, = struct.unpack_from('<i', buf, 0)
pos = 4
for i in range(n):
    l, = struct.unpack_from('<i', buf, pos); pos += 4
    name = buf[pos:pos + l].decode('cp1250'); pos += l
    s, = struct.unpack_from('<i', buf, pos); pos += 4
    d = zlib.decompressobj()
    data = d.decompress(buf[pos:])
    assert d.eof, name
    used = len(buf) - pos - len(d.unused_data)
    same = buf[pos:pos + used] == zlib.compress(data, 9)
    pos += used
    assert len(data) == s, (name, len(data), s)
    open(os.path.join(folder, name), 'wb').write(data)
    print(name, s, 'compress2' if same else 'blocks')
assert pos == len(buf), 'trailing bytes'
)";

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The shared appState is reset before the folders are set up, so no test sees folders left
        // by an earlier one. `data` caches the resulting data folder.
        appState() = AppState();
        QString error;
        ASSERT_TRUE(initialiseFolders(dir.path() + "/prog", &error));
        data = appState().dataFolder;
    }

    // The four tables with a few rows (names in Windows-1250), "Tolvan.set", two templates,
    // a written contract, a stray index, an empty file and the engine's empty journal.
    void makeRegister() {
        for (const TableLayout& layout : tableLayouts()) {
            const QString path = data + "/" + layout.name + ".dbf";
            ASSERT_TRUE(dbase::Table::create(path, layout.fields));
            auto table = dbase::Table::open(path);
            ASSERT_TRUE(table);
            QList<dbase::Table::Row> list;
            // Each table gets 20 rows. Only character fields at least 20 wide are filled, and
            // every other field is left at its row default.
            for (int i = 0; i < 20; ++i) {
                dbase::Table::Row row(layout.fields.size());
                for (int f = 0; f < layout.fields.size(); ++f)
                    if (layout.fields[f].type == 'C' && layout.fields[f].width >= 20)
                        row[f] = QStringLiteral("ŞTEFĂNESCU ŢĂRANU %1").arg(i);
                list.append(row);
            }
            ASSERT_TRUE((*table)->append(list));
        }
        QFile contract(data + "/Contract.dbf");
        ASSERT_TRUE(contract.open(QIODevice::ReadWrite));
        // After a backup and extraction, the round-trip test expects this byte to read 0.
        contract.seek(28);
        contract.putChar('\1');  // as the old engine leaves a table with a production index
        contract.close();
        // The index, the empty file and the journal are the files the round-trip test expects to
        // be left out of an archive.
        writeFile(data + "/Contract.mdx", QByteArray(2048, '\x5a'));
        writeFile(data + "/Tolvan.set", "[INDEX]\r\nIDCON=21\r\n[CONST]\r\nCOMUNA=SAGU\r\n");
        writeFile(data + "/ModCon3.rtf", "{\\rtf1 [NUME1] " + rows(300, 3) + "}");
        writeFile(data + "/TabNom.xls", rows(2000, 7));
        writeFile(data + "/C12.rtf", "{\\rtf1 contract 12}");
        writeFile(data + "/gol.txt", QByteArray());
        writeFile(data + "/Tolvan.jnl", QByteArray());
    }

    QString path(const QString& name) const { return dir.path() + "/" + name; }

    QTemporaryDir dir;
    QString data;
};

TEST_F(ArchiveTest, RoundTripOfARegisterFolder) {
    makeRegister();
    // Names an archive cannot carry back: two that Windows-1250 would make the same, one the old
    // program's system cannot have. Left out, so the archive stays restorable.
    writeFile(data + QStringLiteral("/水.txt"), "x");
    writeFile(data + QStringLiteral("/火.txt"), "y");
    writeFile(data + "/a:b.txt", "z");
    const QMap<QString, QByteArray> before = folderState(data);
    const QString tlv = path("copie.tlv");
    ASSERT_TRUE(backup::MakeArchive(data, tlv));
    EXPECT_EQ(folderState(data), before) << "a backup never changes the data folder";

    auto entries = archive::VerifyArchive(tlv);
    ASSERT_TRUE(entries) << entries.error().text().toStdString();
    QStringList names;
    for (const archive::Entry& e : *entries) {
        names << e.name;
        // Each entry's recorded size must equal the length of the file it came from.
        EXPECT_EQ(e.size, before.value(e.name).size()) << e.name.toStdString();
    }
    names.sort();
    // Eight names are expected. Contract.mdx, gol.txt, Tolvan.jnl and the three unrestorable names
    // are absent.
    EXPECT_EQ(names, QStringList({"C12.rtf", "Contract.dbf", "Log.dbf", "ModCon3.rtf", "Parcele.dbf",
                                  "Plati2.dbf", "TabNom.xls", "Tolvan.set"}));

    const QString out = path("out");
    QDir().mkpath(out);
    ASSERT_TRUE(archive::ExtractArchive(tlv, out));
    const QMap<QString, QByteArray> after = folderState(out);
    EXPECT_EQ(after.size(), names.size());
    for (const QString& name : names) {
        QByteArray expected = before.value(name);
        // Contract.dbf may differ only at byte 28. The expected copy is patched there, so the rest
        // of the file is still compared byte for byte.
        if (name == "Contract.dbf") {
            EXPECT_EQ(after.value(name).at(28), '\0');
            expected[28] = '\0';
        }
        EXPECT_EQ(after.value(name), expected) << name.toStdString();
    }
}

TEST_F(ArchiveTest, OursReadByAnIndependentReaderAndTheirsRestored) {
    // A file of several compression blocks, one of exactly one block, small ones.
    const QString src = path("src");
    QDir().mkpath(src);
    // For the roughly 4 MB table, the reader is expected to report "blocks", meaning its stream is
    // not the one-shot compress2 output. The 1 MiB file and the small one are expected to match
    // that output exactly.
    writeFile(src + "/Parcele.dbf", rows(90000, 11));  // about 4 MB
    // leftJustified pads the single row with 'x' up to exactly 1 << 20 = 1048576 bytes.
    writeFile(src + "/bloc.bin", rows(1, 1).leftJustified(1 << 20, 'x'));
    const QByteArray small = "{\\rtf1 ŞŢ}";
    writeFile(src + QStringLiteral("/Situaţie pădure.rtf"), small);
    writeFile(src + "/Tolvan.set", "[CONST]\r\n");
    const QString tlv = path("ours.tlv");
    ASSERT_TRUE(archive::WriteArchive(src, tlv));

    QByteArray listing;
    const QString read = path("read");
    QDir().mkpath(read);
    ASSERT_EQ(runPython(kPythonReader, {tlv, read}, &listing), 0);
    EXPECT_TRUE(listing.contains("Parcele.dbf " + QByteArray::number(rows(90000, 11).size()) + " blocks"));
    EXPECT_TRUE(listing.contains("bloc.bin 1048576 compress2")) << listing.toStdString();
    EXPECT_TRUE(QString::fromUtf8(listing).contains(QStringLiteral("Situaţie pădure.rtf %1 compress2").arg(small.size())));
    // The files the independent reader extracts must equal the source folder byte for byte.
    EXPECT_EQ(folderState(read), folderState(src));

    // Their archive, names in Windows-1250, restored over a data folder.
    const QString theirs = path("theirs.tlv");
    const QString given = path("given");
    QDir().mkpath(given);
    // The folder has only three tables, with no Log.dbf, plus a file whose name needs
    // Windows-1250. The Python writer stores its entries in sorted order.
    for (const char* table : {"Contract", "Parcele", "Plati2"})
        ASSERT_TRUE(dbase::Table::create(given + "/" + table + ".dbf", tableLayout(table)->fields));
    writeFile(given + QStringLiteral("/Învoială ştampilă.rtf"), rows(50, 5));
    writeFile(given + "/Tolvan.set", "[INDEX]\r\nIDCON=1\r\n");
    ASSERT_EQ(runPython(kPythonWriter, {theirs, given}), 0);
    EXPECT_TRUE(archive::VerifyArchive(theirs));

    makeRegister();
    const dbase::Status restored = backup::RestoreFolder(theirs, data, path("prog/DataBAK"));
    ASSERT_TRUE(restored) << restored.error().text().toStdString();
    // Exact equality shows that everything makeRegister added beyond the archive is gone from the
    // data folder, including Log.dbf, the index and the templates.
    EXPECT_EQ(folderState(data), folderState(given));
}

// Archives a hostile or damaged writer could make; each must be refused whole.
struct Hostile {
    const char* name;
    QByteArray bytes;
};

QList<Hostile> hostileArchives() {
    const QByteArray first = entry("Contract.dbf", rows(400, 2));
    const QByteArray second = entry("Parcele.dbf", rows(400, 3));
    QByteArray badCheck = le32(1) + first;
    // The last bytes of a zlib stream are its Adler-32 trailer. Flipping bits there makes
    // inflation end with a checksum mismatch even though the data itself inflates.
    badCheck[badCheck.size() - 1] = char(badCheck.at(badCheck.size() - 1) ^ 0x55);
    // 50 MB of zeros declared as 1,000 bytes.
    const QByteArray bomb = le32(1) + le32(8) + "bomb.dbf" + le32(1000) +
                            zlibLevel9(QByteArray(50 << 20, '\0'));
    // The declared size is 10, but rows(10, 1) is far longer, so inflating yields more bytes than
    // declared.
    const QByteArray longer = le32(1) + le32(8) + "long.dbf" + le32(10) + zlibLevel9(rows(10, 1));
    QList<Hostile> list = {
        {"truncated second entry", le32(2) + first + second.left(second.size() / 2)},
        {"second entry missing", le32(2) + first},
        {"name ..\\x.dbf", le32(2) + first + entry("..\\x.dbf", "x")},
        {"name with a slash", le32(1) + entry("../Contract.dbf", "x")},
        {"name with a colon", le32(1) + entry("C:Contract.dbf", "x")},
        {"name ..", le32(1) + entry("..", "x")},
        {"name .", le32(1) + entry(".", "x")},
        {"name with NUL", le32(1) + entry(QByteArray("a\0b", 3), "x")},
        {"the same name twice", le32(2) + first + entry("CONTRACT.DBF", "x")},
        {"negative count", le32(-1) + first},
        {"zero count", le32(0)},
        {"huge count", le32(0x7FFFFFFF) + first},
        {"negative name length", le32(1) + le32(-5) + "x"},
        {"huge name length", le32(1) + le32(0x7FFFFFFF) + "x"},
        {"negative size", le32(1) + le32(1) + "a" + le32(-1) + zlibLevel9("x")},
        {"huge size", le32(1) + le32(1) + "a" + le32(0x7FFFFFFF) + zlibLevel9("x")},
        {"stream longer than its size", longer},
        {"zlib bomb", bomb},
        {"bad checksum", badCheck},
        {"not zlib", le32(1) + le32(1) + "a" + le32(5) + QByteArray("hello world")},
        {"garbage after the last entry", le32(1) + first + "GARBAGE"},
        {"empty file", QByteArray()},
        {"table whose header lies", le32(1) + entry("Contract.dbf", QByteArray(200, '\x03'))},
    };
    return list;
}

TEST_F(ArchiveTest, HostileArchivesAreRefusedAndTheDataFolderStaysAsItWas) {
    makeRegister();
    QDir().mkpath(data + "/Rapoarte");
    const QMap<QString, QByteArray> before = folderState(data);
    const QString parent = QFileInfo(data).path();
    // The parent folder is listed too, so any working folder made beside the data folder and not
    // removed is caught.
    const QStringList parentBefore = QDir(parent).entryList(QDir::AllEntries | QDir::Hidden);
    for (const Hostile& h : hostileArchives()) {
        SCOPED_TRACE(h.name);
        const QString tlv = path("hostile.tlv");
        writeFile(tlv, h.bytes);
        // Only the case whose name starts with "table" has a sound format. VerifyArchive accepts
        // it, but VerifyBackup and RestoreFolder must still refuse it.
        const bool tableCheck = QByteArray(h.name).startsWith("table");
        EXPECT_EQ(bool(archive::VerifyArchive(tlv)), tableCheck);
        EXPECT_FALSE(backup::VerifyBackup(tlv)) << "verify refuses what a restore refuses";
        const dbase::Status s = backup::RestoreFolder(tlv, data, path("prog/DataBAK"));
        EXPECT_FALSE(s);
        EXPECT_EQ(folderState(data), before);
        EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden), parentBefore)
            << "nothing is left beside the data folder";
    }

    // The window's path shows the Part's message.
    ScriptedInteraction script;
    // The first entry is acceptable and the second name is not. The restore still shows exactly
    // one message and changes nothing.
    writeFile(path("hostile.tlv"), le32(2) + entry("Contract.dbf", "x") + entry("..\\x.dbf", "y"));
    EXPECT_FALSE(RestoreArchive(path("hostile.tlv")));
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.lastMessage().title, QStringLiteral("Restaurare date"));
    EXPECT_TRUE(script.lastMessage().text.startsWith(QStringLiteral("Restaurare esuata!")));
    EXPECT_EQ(folderState(data), before);
}

TEST_F(ArchiveTest, RestoreReplacesTheFolderAndKeepsTheOldFilesInDataBak) {
    makeRegister();
    const QString tlv = path("copie.tlv");
    ASSERT_TRUE(backup::MakeArchive(data, tlv));
    const QMap<QString, QByteArray> archived = folderState(data);

    // The data changes after the backup: a new file, a changed one, a sub-folder of its own.
    writeFile(data + "/nou.txt", "dupa salvare");
    writeFile(data + "/C12.rtf", "{\\rtf1 schimbat}");
    QDir().mkpath(data + "/Rapoarte");
    writeFile(data + "/Rapoarte/r.xls", "r");
    QDir().mkpath(data + "/.index");  // the engine's own, about the tables being replaced
    const QString bak = path("prog/DataBAK");
    // DataBAK already holds a sub-folder and a file from an earlier restore. Afterwards the file
    // is gone while the sub-folder remains.
    QDir().mkpath(bak + "/pastrat");
    writeFile(bak + "/vechi.txt", "de la restaurarea trecuta");
    const QMap<QString, QByteArray> replaced = folderState(data);

    ScriptedInteraction script;
    ASSERT_TRUE(RestoreArchive(tlv));
    EXPECT_EQ(script.lastMessage().text,
              QStringLiteral("Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !"));

    QMap<QString, QByteArray> now = folderState(data);
    // The new file, the index, the journal and the engine's .index folder leave the data folder,
    // while the user's sub-folder Rapoarte stays.
    EXPECT_FALSE(now.contains("nou.txt"));
    EXPECT_FALSE(now.contains("Contract.mdx"));
    EXPECT_FALSE(now.contains("Tolvan.jnl"));
    EXPECT_EQ(now.value("Rapoarte"), QByteArray("<dir>")) << "sub-folders stay with the data";
    EXPECT_FALSE(now.contains(".index"));
    EXPECT_EQ(now.value("C12.rtf"), archived.value("C12.rtf"));
    EXPECT_EQ(now.value("Contract.dbf").at(28), '\0');

    QMap<QString, QByteArray> kept = folderState(bak);
    EXPECT_FALSE(kept.contains("vechi.txt"));
    EXPECT_EQ(kept.value("pastrat"), QByteArray("<dir>"));
    // Each replaced file moves to DataBAK with the content it had just before the restore.
    for (const QString& name : {"nou.txt", "C12.rtf", "Contract.dbf", "Contract.mdx", "gol.txt"})
        EXPECT_EQ(kept.value(name), replaced.value(name)) << name.toStdString();

    // Opening the restored folder with the engine and counting 20 rows shows the table is usable,
    // not just present.
    auto db = dbase::Database::open(data);
    ASSERT_TRUE(db);
    auto count = (*db)->query("SELECT COUNT(*) FROM Parcele");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->value(0, 0).toInt(), 20);
}

// An archive that is sound but is not a copy of a register: restore and verify both refuse it.
TEST_F(ArchiveTest, AnArchiveWithoutTheRegistersTablesIsNotRestored) {
    makeRegister();
    const QMap<QString, QByteArray> before = folderState(data);
    const QByteArray settings = entry("Tolvan.set", "[CONST]\r\nCOMUNA=SAGU\r\n");
    const QByteArray contract = entry("Contract.dbf", readAll(data + "/Contract.dbf"));
    // The upper-case name shows that required tables are matched regardless of case. The third
    // case also passes without Log.dbf, so that table is not required.
    const QByteArray parcele = entry("PARCELE.DBF", readAll(data + "/Parcele.dbf"));
    const QByteArray plati = entry("Plati2.dbf", readAll(data + "/Plati2.dbf"));
    const struct {
        const char* name;
        QByteArray bytes;
        const char* missing;  // the table named by the refusal; nullptr: restorable
    } cases[] = {
        {"only the settings", le32(1) + settings, "Contract.dbf"},
        {"without Plati2", le32(3) + settings + contract + parcele, "Plati2.dbf"},
        {"the three tables, names in any case", le32(4) + settings + contract + parcele + plati, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tlv = path("partial.tlv");
        writeFile(tlv, c.bytes);
        ASSERT_TRUE(archive::VerifyArchive(tlv)) << "the format itself is sound";
        const auto verified = backup::VerifyBackup(tlv);
        const dbase::Status restored = backup::RestoreFolder(tlv, data, path("prog/DataBAK"));
        if (!c.missing) {
            EXPECT_TRUE(verified);
            EXPECT_TRUE(restored) << restored.error().text().toStdString();
            continue;
        }
        ASSERT_FALSE(verified);
        EXPECT_TRUE(verified.error().message.contains(QLatin1String(c.missing)))
            << verified.error().text().toStdString();
        ASSERT_FALSE(restored);
        // Verify and restore refuse with the same message, and the refusal names the first missing
        // table. With all three missing, that is Contract.dbf.
        EXPECT_EQ(restored.error().message, verified.error().message);
        EXPECT_EQ(folderState(data), before);
    }
}

// DataBAK is emptied and filled by a restore: when it is a link (to a USB backup folder, say)
// the restore is refused before anything changes, and a link inside it is removed, never
// written through.
TEST_F(ArchiveTest, RestoreNeverDeletesOrWritesThroughALink) {
    makeRegister();
    const QString tlv = path("copie.tlv");
    ASSERT_TRUE(backup::MakeArchive(data, tlv));
    writeFile(data + "/C12.rtf", "dupa salvare");
    const QMap<QString, QByteArray> before = folderState(data);

    const QString usb = path("usb");
    QDir().mkpath(usb);
    writeFile(usb + "/salvare_veche.tlv", "a user's own backup");
    writeFile(usb + "/C12.rtf", "a user's own file");
    const QMap<QString, QByteArray> usbBefore = folderState(usb);
    const QString bak = path("prog/DataBAK");
    // DataBAK is made a link to another folder. The refusal must mention the link, and neither
    // folder may change.
    ASSERT_TRUE(QFile::link(usb, bak));
    const dbase::Status s = backup::RestoreFolder(tlv, data, bak);
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().message.contains(QLatin1String("legatura"))) << s.error().text().toStdString();
    EXPECT_EQ(folderState(usb), usbBefore);
    EXPECT_EQ(folderState(data), before);

    ScriptedInteraction script;
    EXPECT_FALSE(RestoreArchive(tlv));
    // Through the window's path, the message names DataBAK.
    EXPECT_TRUE(script.lastMessage().text.contains(QLatin1String("DataBAK")));
    EXPECT_EQ(folderState(usb), usbBefore);

    // A real DataBAK holding links planted at the names the replaced files will take.
    ASSERT_TRUE(QFile::remove(bak));
    QDir().mkpath(bak);
    // Links are planted where the replaced C12.rtf and the Rapoarte folder would go. The restore
    // must replace them with real entries, and the link targets must stay as they were.
    ASSERT_TRUE(QFile::link(usb + "/C12.rtf", bak + "/C12.rtf"));
    ASSERT_TRUE(QFile::link(usb, bak + "/Rapoarte"));
    ASSERT_TRUE(backup::RestoreFolder(tlv, data, bak));
    EXPECT_EQ(folderState(usb), usbBefore);
    EXPECT_FALSE(QFileInfo(bak + "/C12.rtf").isSymLink());
    EXPECT_EQ(readAll(bak + "/C12.rtf"), QByteArray("dupa salvare"));
    EXPECT_FALSE(QFileInfo::exists(bak + "/Rapoarte"));
}

TEST_F(ArchiveTest, AJournalInAnArchiveNeverPlaysBackOverTheRestoredTables) {
    makeRegister();
    const QString src = path("src");
    QDir().mkpath(src);
    for (const QString& name : {"Contract.dbf", "Parcele.dbf", "Plati2.dbf", "Log.dbf"})
        QFile::copy(data + "/" + name, src + "/" + name);
    // A hot journal whose before-image would blank Parcele's records.
    const QByteArray parcele = readAll(src + "/Parcele.dbf");
    writeFile(src + "/Tolvan.jnl",
              dbase::journalEntry(1, "Parcele.dbf", quint64(parcele.size()), parcele.left(32)) +
                  dbase::journalEntry(2, "Parcele.dbf", 600, QByteArray(400, ' ')));
    const QString tlv = path("cu_jurnal.tlv");
    // ListedFiles is given the journal by hand, so the archive is sure to carry it.
    ASSERT_TRUE(archive::WriteArchiveFiles(archive::ListedFiles(src) << src + "/Tolvan.jnl", tlv));
    ASSERT_TRUE(backup::RestoreFolder(tlv, data, path("prog/DataBAK")));
    // After the restore, no non-empty journal may be left in the data folder.
    EXPECT_FALSE(QFileInfo::exists(data + "/Tolvan.jnl") && QFileInfo(data + "/Tolvan.jnl").size() > 0);
    auto db = dbase::Database::open(data);
    ASSERT_TRUE(db);
    // Opening the database would replay a hot journal, so unchanged Parcele bytes show it was not
    // replayed.
    EXPECT_EQ(readAll(data + "/Parcele.dbf"), parcele);
}

TEST_F(ArchiveTest, RestoreIsRefusedWhileTheTablesAreInUse) {
    makeRegister();
    const QString tlv = path("copie.tlv");
    ASSERT_TRUE(backup::MakeArchive(data, tlv));
    writeFile(data + "/C12.rtf", "dupa salvare");
    const QMap<QString, QByteArray> before = folderState(data);

    {   // another program has a table open (a read-only file, as copied from a disc)
        // The file is made read-only and opened read-only by another handle. The refusal must name
        // Plati2.dbf.
        QFile::setPermissions(data + "/Plati2.dbf", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        auto table = dbase::Table::open(data + "/Plati2.dbf", dbase::Table::ReadOnly);
        ASSERT_TRUE(table);
        const dbase::Status s = backup::RestoreFolder(tlv, data, path("prog/DataBAK"));
        ASSERT_FALSE(s);
        EXPECT_TRUE(s.error().file.endsWith("Plati2.dbf"));
        EXPECT_EQ(folderState(data), before);
    }
    {   // a writer is committing a change
        const int fd = ::open(QFile::encodeName(data + "/Tolvan.jnl").constData(), O_RDWR);
        ASSERT_GE(fd, 0);
        // An exclusive lock on the journal's writer byte stands for a commit in progress. Closing
        // the descriptor releases it, which lets the final restore succeed.
        ASSERT_TRUE(dbase::filelock::tryLock(fd, dbase::Journal::kWriterByte, dbase::filelock::Kind::Exclusive));
        ScriptedInteraction script;
        EXPECT_FALSE(RestoreArchive(tlv));
        EXPECT_EQ(script.lastMessage().title, QStringLiteral("Restaurare date"));
        EXPECT_TRUE(script.lastMessage().text.contains(QStringLiteral("folosite de alt program")));
        ::close(fd);
        EXPECT_EQ(folderState(data), before);
    }
    EXPECT_TRUE(backup::RestoreFolder(tlv, data, path("prog/DataBAK")));
}

TEST_F(ArchiveTest, ABackupNeverHoldsAChangeHalfWay) {
    // Two tables changed together in every transaction; each archive must show both at the
    // same value.
    QList<dbase::Field> fields = {dbase::Field::numeric("V", 10), dbase::Field::character("T", 200)};
    for (const char* name : {"A", "B"}) {
        const QString file = data + "/" + name + ".dbf";
        ASSERT_TRUE(dbase::Table::create(file, fields));
        auto t = dbase::Table::open(file);
        ASSERT_TRUE(t);
        QList<dbase::Table::Row> list;
        for (int i = 0; i < 3000; ++i)
            list.append({0, QString(150, 'x')});
        ASSERT_TRUE((*t)->append(list));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    // Each transaction sets V in both tables between one BEGIN and COMMIT. A failed ASSERT here
    // returns only from the lambda.
    std::thread writer([&] {
        auto db = dbase::Database::open(data);
        ASSERT_TRUE(db);
        for (int v = 1; !stop; ++v) {
            for (const auto& [sql, params] :
                 {std::pair<QString, QVariantList>{"BEGIN", {}}, {"UPDATE A SET V = ?", {v}},
                  {"UPDATE B SET V = ?", {v}}, {"COMMIT", {}}}) {
                const dbase::Status s = (*db)->exec(sql, params);
                ASSERT_TRUE(s) << s.error().text().toStdString();
            }
            ++commits;
        }
    });
    // The loop runs at least 6 rounds, then continues until 40 commits have been counted or 400
    // rounds have passed.
    for (int round = 0; round < 400 && (round < 6 || commits < 40); ++round) {
        const QString tlv = path(QStringLiteral("r%1.tlv").arg(round));
        const QString out = path(QStringLiteral("r%1").arg(round));
        ASSERT_TRUE(backup::MakeArchive(data, tlv));
        QDir().mkpath(out);
        ASSERT_TRUE(archive::ExtractArchive(tlv, out));
        auto db = dbase::Database::open(out);
        ASSERT_TRUE(db);
        // When all four minimums and maximums are equal, every row of both tables holds the same
        // value, so each archive reflects a single committed state.
        auto r = (*db)->query("SELECT (SELECT MIN(V) FROM A), (SELECT MAX(V) FROM A), "
                              "(SELECT MIN(V) FROM B), (SELECT MAX(V) FROM B)");
        ASSERT_TRUE(r);
        const qint64 a = r->value(0, 0).toLongLong();
        EXPECT_EQ(r->value(0, 1).toLongLong(), a);
        EXPECT_EQ(r->value(0, 2).toLongLong(), a);
        EXPECT_EQ(r->value(0, 3).toLongLong(), a);
    }
    // The writer is stopped and joined before the commit count is read.
    stop = true;
    writer.join();
    EXPECT_GE(commits.load(), 40);
}

TEST_F(ArchiveTest, AFailedWriteLeavesTheOldArchiveWhole) {
    makeRegister();
    const QString tlv = path("copie.tlv");
    ASSERT_TRUE(backup::MakeArchive(data, tlv));
    const QByteArray old = readAll(tlv);
    // lipsa.dbf does not exist, so the write fails. The earlier archive must keep every byte, and
    // no temporary file may remain beside it.
    const dbase::Status s = archive::WriteArchiveFiles({data + "/Tolvan.set", data + "/lipsa.dbf"}, tlv);
    EXPECT_FALSE(s);
    EXPECT_EQ(readAll(tlv), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"copie.tlv"});
    // A folder that does not exist yields a failure and no archive file.
    EXPECT_FALSE(archive::WriteArchive(path("nimic"), path("nimic.tlv")));
    EXPECT_FALSE(QFileInfo::exists(path("nimic.tlv")));
}

TEST_F(ArchiveTest, AnInterruptedTwoRenameRestoreIsPutBack) {
    makeRegister();
    const QMap<QString, QByteArray> before = folderState(data);
    // PreviousFolder names the place where a restore moves the old data aside.
    const QString previous = backup::PreviousFolder(data);
    // Cut between its two renames: the data moved aside, an empty Data made by a start-up.
    ASSERT_TRUE(QDir().rename(data, previous));
    ASSERT_TRUE(QDir().mkpath(data));
    // With the moved-aside folder present beside an empty data folder, the old data is moved back
    // and the aside folder disappears.
    backup::FinishInterruptedRestore(data);
    EXPECT_EQ(folderState(data), before);
    EXPECT_FALSE(QFileInfo::exists(previous));
}

}  // namespace
