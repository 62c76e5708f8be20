// The remote service's bytes and files without a network: frames, strings, the room, command
// and reply files, the address file, the remembered account and the suggestion query.

#include "platform/dbase/database.h"
#include "platform/net/frames.h"
#include "remote/core/command_file.h"
#include "remote/core/remembered_account.h"
#include "remote/core/remote_commands.h"
#include "remote/core/remote_exchange.h"
#include "remote/core/server_address.h"
#include "remote/core/stored_backups.h"
#include "remote/core/suggestions.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvan;

namespace {

// Copies the four bytes of v in the host's memory order; the tests build expected frame headers
// and length prefixes from these.
QByteArray le(qint32 v) {
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

// Returns the whole file, or an empty array when it cannot be opened, because readAll on a QFile
// that is not open yields nothing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// On failure, ASSERT_TRUE returns only from this helper, so the calling test goes on. Truncate
// makes a reused path, such as the reply file rewritten in each loop case, hold only the new
// bytes.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Gives each test its own folder tree under a QTemporaryDir, which removes the tree when the
// fixture is destroyed.
class RemoteFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Set before initialiseFolders runs, so anything that reads TOLVAN_CONFIG_HOME during that
        // call already sees the temporary path.
        qputenv("TOLVAN_CONFIG_HOME", (m_dir.path() + "/cfg").toUtf8());
        QString error;
        ASSERT_TRUE(initialiseFolders(m_dir.path(), &error)) << error.toStdString();
        // The machine folder is resolved and then created, because the folder it names need not
        // exist yet.
        appState().windowsFolder = resolveMachineFolder();
        QDir().mkpath(appState().windowsFolder);
    }
    // The temporary folder that initialiseFolders recorded in appState. Reply attachments are
    // extracted there.
    QString temp() const { return appState().tempFolder; }
    QTemporaryDir m_dir;
};

}  // namespace

TEST(Frames, ArriveWholeWhateverTheSplit) {
    const QByteArray stream = net::encodeFrame(12) + net::encodeFrame(19, "abcdef") +
                              net::encodeFrame(8, QByteArray(300, 'x')) + net::encodeFrame(18);
    // Each frame has an 8-byte header plus its payload: 8 for an empty frame, 8 + 6 = 14 for
    // "abcdef", 8 + 300 = 308, and 8 again, so 338 bytes in all.
    ASSERT_EQ(stream.size(), 8 + 14 + 308 + 8);
    // Every cut point, and every stream fed one byte at a time.
    for (int cut = 0; cut <= stream.size(); ++cut) {
        net::FrameReader reader;
        QList<net::Frame> frames;
        // After each half, next() is drained until it returns an empty optional, so a frame that
        // only the second half completes is still collected.
        for (const QByteArray& part : {stream.left(cut), stream.mid(cut)}) {
            reader.feed(part);
            while (auto f = reader.next())
                frames << *f;
        }
        ASSERT_EQ(frames.size(), 4) << "cut at " << cut;
        EXPECT_EQ(frames[0].type, 12u);
        EXPECT_EQ(frames[1].payload, QByteArray("abcdef"));
        EXPECT_EQ(frames[2].payload.size(), 300);
        EXPECT_EQ(frames[3].type, 18u);
        // Zero buffered bytes shows that nothing was left over after the last frame, whatever the
        // cut.
        EXPECT_EQ(reader.buffered(), 0);
    }
    // Fed one byte at a time, every header and payload is completed only by its last byte, and all
    // four frames must still come out.
    net::FrameReader bytewise;
    int count = 0;
    for (char c : stream) {
        bytewise.feed(QByteArray(1, c));
        while (bytewise.next())
            ++count;
    }
    EXPECT_EQ(count, 4);
}

// The length field counts the 8-byte header, so le(8) + le(9) is a whole frame with an empty
// payload, while lengths 3 and 7 cannot even hold the header.
TEST(Frames, ImpossibleLengthsDamageTheStream) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool damaged;
    };
    const Case cases[] = {
        {"length 3", le(3) + le(2), true},
        {"length 7", le(7) + le(2), true},
        {"length 2^31", le(qint32(0x80000000u)) + le(19) + QByteArray(64, 'x'), true},
        {"length above the limit", le(qint32(net::kMaxFrameSize + 1)) + le(19), true},
        {"length 8", le(8) + le(9), false},
        {"a whole data packet", net::encodeFrame(19, QByteArray(65535, 'd')), false},
    };
    // Each case gets a fresh reader. A damaged reader must return no frame, and an undamaged one
    // must return the first frame.
    for (const Case& c : cases) {
        net::FrameReader reader;
        reader.feed(c.bytes);
        const auto frame = reader.next();
        EXPECT_EQ(reader.damaged(), c.damaged) << c.name;
        EXPECT_EQ(frame.has_value(), !c.damaged) << c.name;
        // Once damaged, nothing more comes out.
        reader.feed(net::encodeFrame(18));
        if (c.damaged)
            EXPECT_FALSE(reader.next().has_value()) << c.name;
    }
}

TEST(Frames, HeaderIsLengthThenType) {
    EXPECT_EQ(net::encodeFrame(9), le(8) + le(9));
    // Length 20 = 8 header bytes + 4 bytes of le(65536) + 8 bytes of "\"trimit\"", quotes
    // included.
    EXPECT_EQ(net::encodeFrame(2, OfferPayload(65536)), le(8 + 4 + 8) + le(2) + le(65536) + "\"trimit\"");
}

// Three encodings appear: tag byte 0x06 with a one-byte length for ASCII up to 255 characters;
// 0x0c with a four-byte length for longer ASCII; 0x14 with a four-byte count of UTF-8 bytes for
// anything non-ASCII.
TEST(SerialisedStrings, ThreeKinds) {
    struct Case {
        const char* name;
        QString text;
        QByteArray expected;
    };
    // 256 is the first length that no longer fits in one byte, so it moves from the first form to
    // the second.
    const QString long256 = QString(256, u'a');
    const QString unicode = QStringLiteral("ION Ş.");  // Ş is in the code page, not in ASCII
    const Case cases[] = {
        {"empty", QString(), QByteArray("\x06\x00", 2)},
        {"short ASCII", QStringLiteral("047ion@x.ro"), QByteArray("\x06\x0b") + "047ion@x.ro"},
        {"255 ASCII", QString(255, u'b'), QByteArray("\x06\xff") + QByteArray(255, 'b')},
        {"256 ASCII", long256, QByteArray("\x0c") + le(256) + QByteArray(256, 'a')},
        {"non-ASCII", unicode, QByteArray("\x14") + le(unicode.toUtf8().size()) + unicode.toUtf8()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::serialisedString(c.text), c.expected) << c.name;
}

// The password is upper-cased and padded with spaces to 40 characters. The trimmed unit, "/" and
// the county follow, and the whole is padded to 140 characters but never cut. For example, 40 +
// "SAGU/ARAD" (9) = 49, plus 91 spaces = 140.
TEST(Identification, RoomHoldsPasswordUnitAndCounty) {
    const QString forty = QString(40, u'P');
    struct Case {
        const char* name;
        QString password, unit, county, expected;
    };
    const Case cases[] = {
        {"40 characters fill the password's room", forty, "SAGU", "ARAD",
         forty + "SAGU/ARAD" + QString(140 - 49, u' ')},
        {"short password padded, lower case raised", "secret", "  SAGU  ", "ARAD",
         "SECRET" + QString(34, u' ') + "SAGU/ARAD" + QString(91, u' ')},
        {"longer values are not cut", forty + "XY", QString(120, u'U'), "ALBA",
         forty + "XY" + QString(120, u'U') + "/ALBA"},
    };
    // In the third case, 42 + 120 + 5 = 167 characters: the room is over 140, so there is no
    // padding and no cut.
    for (const Case& c : cases) {
        EXPECT_EQ(RemoteRoom(c.password, c.unit, c.county), c.expected) << c.name;
    }
    EXPECT_EQ(RemoteRoom(forty, "SAGU", "ARAD").size(), 140);
    // The user name is trimmed and prefixed with 047.
    EXPECT_EQ(RemoteUserName(QStringLiteral(" ion@primaria.ro ")), QStringLiteral("047ion@primaria.ro"));
}

// Expected layout: each command line in a single-byte code page ("ăî" becomes e3 ee), each ending
// CR LF. Then one "#ATTACH name : size" line per attachment that exists, then /END, then the
// attachment bytes. The missing path is left out without failing.
TEST_F(RemoteFiles, CommandFileLinesAttachmentsAndEnd) {
    const QString a = temp() + "/Srv";
    const QString missing = temp() + "/absent";
    writeFile(a, QByteArray("\x00\x01\xff", 3));
    const QString cmd = m_dir.path() + "/Comanda0cmd";
    QString error;
    ASSERT_TRUE(WriteCommandFile(cmd, {"/PUT_FILE Salvare ăî", "/INFO"}, {a, missing}, &error));
    const QByteArray expected = QByteArray("/PUT_FILE Salvare \xe3\xee\r\n/INFO\r\n#ATTACH Srv : 3\r\n/END\r\n") +
                                QByteArray("\x00\x01\xff", 3);
    EXPECT_EQ(readAll(cmd), expected);
    // Both the group-read and other-read bits must be clear on the command file.
    EXPECT_EQ(QFile::permissions(cmd) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// Keys are upper-cased before comparison, but values are not, so only a value of exactly "NO"
// unconfirms. The final line is applied only when it is /END: "unu" counts when "doi" follows it,
// but not when it is last itself. "/PASS no" marks the password refused and stops reading at once.
TEST_F(RemoteFiles, ReplyKeysAndTheLastLine) {
    struct Case {
        const char* name;
        QByteArray reply;
        bool refused;
        std::optional<bool> confirmed;
        QString created;
        QStringList messages;
    };
    const Case cases[] = {
        {"keys up to /END", "/PASS OK\r\n/CODCONF DA\r\n/DATAIN 01.02.2025\r\n/MSG_DLG Bun venit\r\n/END\r\n",
         false, true, "01.02.2025", {"Bun venit"}},
        {"keys compared in upper case, lines after /END ignored",
         "/codconf NO\r\n  /end  \r\n/MSG_DLG dupa\r\n", false, false, "", {}},
        {"CODCONF other than exactly NO is confirmed", "/CODCONF no\r\n/END\r\n", false, true, "", {}},
        {"a last line without /END is not applied", "/MSG_DLG unu\r\n/MSG_DLG doi", false, {}, "", {"unu"}},
        {"nor one ended by a line break alone", "/MSG_DLG unu\r\n", false, {}, "", {}},
        {"PASS NO stops the reading", "/PASS no\r\n/MSG_DLG ascuns\r\n/END\r\n", true, {}, "", {}},
        {"unknown keys ignored", "/ALTCEVA x\r\n/MSG_DLG a b  c\r\n/END\r\n", false, {}, "", {"a b  c"}},
    };
    for (const Case& c : cases) {
        // One path is reused for every case. This works because ReadReplyFile deletes the file
        // each time, as the last check requires.
        const QString path = m_dir.path() + "/Primit0.cmd";
        writeFile(path, c.reply);
        const ReplyContent r = ReadReplyFile(path, temp());
        EXPECT_EQ(r.passwordRefused, c.refused) << c.name;
        EXPECT_EQ(r.addressConfirmed, c.confirmed) << c.name;
        EXPECT_EQ(r.createdOn, c.created) << c.name;
        EXPECT_EQ(r.serverMessages, c.messages) << c.name;
        EXPECT_TRUE(r.error.isEmpty()) << c.name;
        EXPECT_FALSE(QFile::exists(path)) << c.name << ": the reply file is deleted";
    }
}

// The temporary folder is emptied only when the reply carries attachments. The bytes after /END
// are split in #ATTACH order: Stoc.dbf takes the first 4 ("STOC") and 1001 the next 2 ("ab").
TEST_F(RemoteFiles, AttachmentsEmptyTheTemporaryFolderFirst) {
    writeFile(temp() + "/old.txt", "old");
    const QString path = m_dir.path() + "/Primit0.cmd";

    writeFile(path, "/MSG_DLG nimic atasat\r\n/END\r\n");
    ReplyContent r = ReadReplyFile(path, temp());
    EXPECT_TRUE(QFile::exists(temp() + "/old.txt")) << "no attachment: the folder is untouched";

    writeFile(path, "#ATTACH Stoc.dbf : 4\r\n#ATTACH 1001 : 2\r\n/END\r\nSTOCab");
    r = ReadReplyFile(path, temp());
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_FALSE(QFile::exists(temp() + "/old.txt"));
    EXPECT_EQ(readAll(temp() + "/Stoc.dbf"), QByteArray("STOC"));
    EXPECT_EQ(readAll(temp() + "/1001"), QByteArray("ab"));
    ASSERT_EQ(r.attachments.size(), 2);
    EXPECT_EQ(r.attachments[1].name, QStringLiteral("1001"));
}

// Any mismatch rejects the whole reply. The sizes must account exactly for the bytes after /END: 5
// or 3 against the 4 sent both fail. The names must not be paths, and the size must be a number.
TEST_F(RemoteFiles, DamagedRepliesExtractNothing) {
    struct Case {
        const char* name;
        QByteArray reply;
    };
    const Case cases[] = {
        {"size one more than sent", "#ATTACH 1001 : 5\r\n/END\r\nabcd"},
        {"size one less than sent", "#ATTACH 1001 : 3\r\n/END\r\nabcd"},
        {"no /END", "#ATTACH 1001 : 4\r\nabcd\r\n"},
        {"a path for a name", "#ATTACH ../../Data/Contract.dbf : 4\r\n/END\r\nabcd"},
        {"a size that is no number", "#ATTACH 1001 : patru\r\n/END\r\nabcd"},
    };
    for (const Case& c : cases) {
        // old.txt is rewritten in each case, so a case that emptied the folder would show up in
        // the listing check.
        writeFile(temp() + "/old.txt", "old");
        const QString path = m_dir.path() + "/Primit0.cmd";
        writeFile(path, c.reply);
        const ReplyContent r = ReadReplyFile(path, temp());
        EXPECT_FALSE(r.error.isEmpty()) << c.name;
        EXPECT_TRUE(r.attachments.isEmpty()) << c.name;
        // Only old.txt remains, so a rejected reply neither empties the folder nor leaves a partly
        // extracted file.
        EXPECT_EQ(QDir(temp()).entryList(QDir::Files), QStringList{"old.txt"}) << c.name;
        // The data folder stays empty, so the "../../Data/Contract.dbf" name wrote nothing outside
        // the temporary folder.
        EXPECT_TRUE(QDir(appState().dataFolder).entryList(QDir::Files).isEmpty()) << c.name;
        EXPECT_FALSE(QFile::exists(path)) << c.name;
    }
}

TEST(ServerAddress, SevenToTwentyCharacters) {
    struct Case {
        const char* name;
        QByteArray body;
        QString expected;
    };
    const Case cases[] = {
        // Each line counts with its line break: 18 characters of text at most, 5 at least.
        {"seven characters", "1.2.3.4", "1.2.3.4"},
        {"with a line break and blanks", "  10.0.0.1\r\n", "10.0.0.1"},
        {"a host name", "backup.tolvan.ro", "backup.tolvan.ro"},
        {"eighteen characters", "abcdefgh.tolvan.ro", "abcdefgh.tolvan.ro"},
        {"nineteen characters", "abcdefghi.tolvan.ro", ""},
        {"twenty characters", "abcdefghij.tolvan.ro", ""},
        {"empty", "", ""},
        {"six characters", "tol.ro", "tol.ro"},
        {"five characters", "t.com", "t.com"},
        {"four characters", "t.ro", ""},
        {"twenty-one characters", "abcdefghijk.tolvan.ro", ""},
        {"two lines counted with their breaks", "1.2.3.4\r\n5.6.7.89", ""},
        {"two short lines: the first", "1.2.3.4\r\nx", "1.2.3.4"},
        {"an error page", "<html><body>404 Not Found</body></html>", ""},
        {"a short error page", "<b>404</b>", ""},
    };
    // The result is the first line, trimmed, or empty when the check fails. "<b>404</b>" is within
    // the length range yet is refused, so length is not the only check.
    for (const Case& c : cases)
        EXPECT_EQ(ParseServerAddress(c.body), c.expected) << c.name;
}

TEST_F(RemoteFiles, RememberedAccountNeverInTheClear) {
    // Each character becomes three decimal digits of its code: A = 065, @ = 064, b = 098. Decoding
    // reads groups of three, so the trailing incomplete "09" is dropped.
    EXPECT_EQ(EncodeDecimal("A@b"), QStringLiteral("065064098"));
    EXPECT_EQ(DecodeDecimal("06506409809"), QStringLiteral("A@b"));

    const QString password = QStringLiteral("PAROLA SECRETA 7");
    ASSERT_TRUE(StoreRememberedAccount(true, "ion@primaria.ro", password));
    const RememberedAccount back = LoadRememberedAccount();
    EXPECT_TRUE(back.remembered);
    EXPECT_EQ(back.email, QStringLiteral("ion@primaria.ro"));
    EXPECT_EQ(back.password, password);

    const QByteArray settings = readAll(settingsFilePath());
    // The settings file must hold neither the password itself nor its decimal form.
    EXPECT_FALSE(settings.contains(password.toLatin1()));
    EXPECT_FALSE(settings.contains(EncodeDecimal(password).toLatin1()));
    // Every permission bit outside owner and user read/write must be clear on the key file.
    EXPECT_EQ(QFile::permissions(RemoteKeyFilePath()) & ~(QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());

    // Another key (another user or computer) cannot open it; a changed value opens as nothing.
    const QString sealed = ReadSetting("CONST", "PS");
    // Removing the key file stands in for a different key: the sealed value read just before must
    // now open as empty.
    QFile::remove(RemoteKeyFilePath());
    EXPECT_TRUE(UnprotectSecret(sealed).isEmpty());
    // A value with the "SB1:" prefix whose contents were changed also opens as empty rather than
    // as garbage.
    EXPECT_TRUE(UnprotectSecret("SB1:AAAA").isEmpty());
    // The old decimal form is still read.
    EXPECT_EQ(UnprotectSecret(EncodeDecimal("VECHE")), QStringLiteral("VECHE"));
    // A remembered password in the old decimal form is sealed the first time it is used.
    IniFile(settingsFilePath()).write("CONST", "PS", EncodeDecimal("VECHE"));
    // Loading it returns the plain text and rewrites the setting in the sealed "SB1:" form, so the
    // decimal form is gone from the file afterwards.
    EXPECT_EQ(LoadRememberedAccount().password, QStringLiteral("VECHE"));
    EXPECT_TRUE(ReadSetting("CONST", "PS").startsWith("SB1:")) << ReadSetting("CONST", "PS").toStdString();
    EXPECT_FALSE(readAll(settingsFilePath()).contains(EncodeDecimal("VECHE").toLatin1()));
    // A second load must read the newly sealed value back to the same password.
    EXPECT_EQ(LoadRememberedAccount().password, QStringLiteral("VECHE"));

    // Forgetting clears both the EM and PS settings, not just the remembered flag.
    ASSERT_TRUE(StoreRememberedAccount(false, {}, {}));
    const RememberedAccount forgotten = LoadRememberedAccount();
    EXPECT_FALSE(forgotten.remembered);
    EXPECT_TRUE(ReadSetting("CONST", "EM").isEmpty());
    EXPECT_TRUE(ReadSetting("CONST", "PS").isEmpty());
}

// Each case breaks one field of a good suggestion. The check reports the failing field: names are
// trimmed, so " Io " has 2 letters and fails where "Ion" passes; phones need 10 digits and 08 is
// refused; the text needs at least 10 characters.
TEST(Suggestions, FieldChecksInOrder) {
    struct Case {
        const char* name;
        Suggestion s;
        SuggestionField field;
    };
    const Suggestion good{"Ion", "SAGU / ARAD", "0722222777", "ion@primaria.ro", "0123456789"};
    // Copies good and applies one change, so each case differs from good in exactly one field.
    auto with = [&](auto change) {
        Suggestion s = good;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"all right, 3-letter name, 10 characters", good, SuggestionField::None},
        {"name of 2", with([](Suggestion& s) { s.name = " Io "; }), SuggestionField::Name},
        {"phone starting 08", with([](Suggestion& s) { s.phone = "0822222777"; }), SuggestionField::Phone},
        {"phone of 9 digits", with([](Suggestion& s) { s.phone = "072222277"; }), SuggestionField::Phone},
        {"phone of 11 digits", with([](Suggestion& s) { s.phone = "07222227770"; }), SuggestionField::Phone},
        {"bad e-mail", with([](Suggestion& s) { s.email = "ion.primaria.ro"; }), SuggestionField::Email},
        {"9 characters", with([](Suggestion& s) { s.text = "012345678"; }), SuggestionField::Text},
        {"empty suggestion", with([](Suggestion& s) { s.text = ""; }), SuggestionField::Text},
    };
    for (const Case& c : cases) {
        // A copy is passed, so the const case table stays unchanged whatever CheckSuggestion does
        // with its argument.
        Suggestion s = c.s;
        EXPECT_EQ(CheckSuggestion(s).field, c.field) << c.name;
    }
}

// The query takes the fields in the order nume, comuna, telefon_fax, mail, produs. The name is
// prefixed "TOLVAN : " and loses its double quotes. Spaces become "+", and "/", "@", CR, LF and
// braces are percent-encoded.
TEST(Suggestions, QueryEscapedAsThePageReadsIt) {
    Suggestion s{"Ion \"Mare\"", "SAGU / ARAD", "0722222777", "ion@primaria.ro", "doua vorbe\r\nalte {doua}"};
    const SuggestionCheck check = CheckSuggestion(s);
    ASSERT_EQ(check.field, SuggestionField::None);
    EXPECT_EQ(check.query,
              QStringLiteral("nume=TOLVAN+:+Ion+Mare&comuna=SAGU+%2F+ARAD&telefon_fax=0722222777"
                             "&mail=ion%40primaria.ro&produs=doua+vorbe%0D%0Aalte+%7Bdoua%7D"));
}

TEST_F(RemoteFiles, StoredBackupsListInFileOrder) {
    {
        // The enclosing block ends the database object's life before ReadStoredBackups opens the
        // same file.
        auto db = dbase::Database::open(temp());
        ASSERT_TRUE(db);
        ASSERT_TRUE((*db)->createTable("Stoc", {dbase::Field::numeric("IDSTOC", 12),
                                                dbase::Field::numeric("DATAORA", 18, 8),
                                                dbase::Field::character("OBS", 120)}));
        // 1002 is inserted before 1001, so the list coming back in that order shows file order,
        // not sorting by id.
        for (const auto& [id, when, obs] : {std::tuple{1002.0, 46370.75, QString("***")},
                                            std::tuple{1001.0, 46000.0, QString("Salvare la inchiderea programului.")}})
            ASSERT_TRUE((*db)->exec("INSERT INTO Stoc (IDSTOC, DATAORA, OBS) VALUES (?, ?, ?)", {id, when, obs}));
    }
    QList<StoredBackup> list;
    QString error;
    ASSERT_TRUE(ReadStoredBackups(temp() + "/Stoc.dbf", &list, &error)) << error.toStdString();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, QStringLiteral("1002"));
    // DATAORA counts days, with the fraction of a day as the time: 46370.75 gives 14.12.2026, and
    // .75 of 24 hours is 18:00.
    EXPECT_EQ(list[0].storedAt().toString("dd.MM.yyyy HH:mm:ss"), QStringLiteral("14.12.2026 18:00:00"));
    EXPECT_EQ(list[1].observation, QStringLiteral("Salvare la inchiderea programului."));
    // A row is deleted by its id text, and the reread shows only 1001 left.
    ASSERT_TRUE(DeleteStoredBackupRow(temp() + "/Stoc.dbf", "1002", &error));
    ASSERT_TRUE(ReadStoredBackups(temp() + "/Stoc.dbf", &list, &error));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].id, QStringLiteral("1001"));
    // A non-whole id keeps its fraction, while 1002.0 was shown as "1002".
    EXPECT_EQ(StoredBackupIdText(12.5), QStringLiteral("12.5"));
}

TEST(Observation, CleanedStarredAndCut) {
    // Blank input becomes "***", the same observation the window stores when none is typed.
    EXPECT_EQ(BackupObservation("   "), QStringLiteral("***"));
    // The text is trimmed, runs of spaces are collapsed, and double quotes are removed.
    EXPECT_EQ(BackupObservation(" a  \"b\" "), QStringLiteral("a b"));
    // 130 characters are cut to 120, the width of the OBS column created above.
    EXPECT_EQ(BackupObservation(QString(130, u'x')).size(), 120);
    // The line break becomes one space, so "/DEL 1001" stays on the same line instead of starting
    // a line of its own.
    EXPECT_EQ(BackupObservation("un\r\n/DEL 1001"), QStringLiteral("un /DEL 1001"));
}
