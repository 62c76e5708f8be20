// tolvan-cli update: the check against a local HTTP peer standing in for the maker's server,
// and a bundle signed and verified with a key pair made for the test.

#include "cli/cli_runner.h"
#include "http_peer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

using tolvan::test::CliResult;
using tolvan::test::HttpPeer;
using tolvan::test::PeerAnswer;
using tolvan::test::runCli;

namespace {

// Truncate matters because the tamper step rewrites the bundle, and a shorter rewrite must not
// keep the old tail. The result is true only when the open succeeds and every byte is written; a
// short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Each test gets a fresh temporary home folder, and every `cli` call runs against it. Settings
// written by one call, such as ServiceUrl, CONST values or UpdateKey, are seen by later calls in
// the same test but never by another test.
class UpdateCli : public ::testing::Test {
protected:
    // An ASSERT in SetUp stops the test before its body when the temporary folder could not be
    // made, so no CLI run touches an invalid path.
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }
    CliResult cli(const QStringList& args) { return runCli(m_home.path(), args); }
    QTemporaryDir m_home;
};

TEST_F(UpdateCli, CheckPrintsTheCodeTheNewestVersionAndItsChanges) {
    HttpPeer peer;
    // The recorded request target at the end shows that the list is fetched at "/demo/UpList.php"
    // under this address.
    ASSERT_EQ(cli({"machine", "set", "ServiceUrl", peer.url() + "/"}).exitCode, 0);
    // Both CONST values come back in the list request: "12" as nj and "Gura Ialomitei" as lc, with
    // the space percent-encoded.
    ASSERT_EQ(cli({"setting", "set", "CONST", "JUDET", "12"}).exitCode, 0);
    ASSERT_EQ(cli({"setting", "set", "CONST", "COMUNA", "Gura Ialomitei"}).exitCode, 0);

    // Reading stops at VER=1.0, which is below the running 1.0151, so the newest version is
    // 99.0001. The two "//" lines become the change lines, and SIZE=812 is printed as "(812 Kb)".
    const QByteArray newer = "[47]\nVER=99.0001\n//Rapoarte noi\n// Declaratia 112 pe 2027\n"
                             "FILE=" + peer.url().toLatin1() + "/demo/UpTolvan\nSIZE=812\nVER=1.0\n";
    // The first output line is the result code and its text: 0 newer, 1 up to date, 2 connection
    // error. Exit code 1 comes only with the connection error. The third case has no SIZE line, so
    // 10000 Kb is shown, and its name-less address adds a warning line. The last two cases are
    // errors for different reasons: one is a 200 answer whose body opens with a doctype despite
    // holding "[47]", the other a 503 carrying a valid list.
    const struct {
        const char* name;
        PeerAnswer answer;
        int exitCode;
        QStringList lines;
    } cases[] = {
        {"newer version", {200, newer}, 0,
         {"0 Actualizare program...", "Versiunea dumneavoastra : 1.0151",
          "Ultima versiune : 99.0001", "Modificari aduse programului:", "  Rapoarte noi",
          "  Declaratia 112 pe 2027", "Fisier : " + peer.url() + "/demo/UpTolvan (812 Kb)"}},
        {"older version only", {200, "[47]\nVER=1.0000\nFILE=http://h.ro/demo/UpTolvan\n"}, 0,
         {"1 Aveti deja ultima versiune a programului.", "Versiunea dumneavoastra : 1.0151",
          "Ultima versiune : 1.0000"}},
        {"newer version without a usable name",
         {200, "[47]\nVER=99\nFILE=http://h.ro/demo/\n"}, 0,
         {"0 Actualizare program...", "Versiunea dumneavoastra : 1.0151",
          "Ultima versiune : 99.0000", "Modificari aduse programului:",
          "Fisier : http://h.ro/demo/ (10000 Kb)",
          "Adresa fisierului nu da un nume de fisier folosibil."}},
        {"error page", {200, "<!DOCTYPE html>\n<p>[47]</p>\n"}, 1, {"2 Eroare de conectare."}},
        {"HTTP error", {503, "[47]\nVER=99\nFILE=http://h.ro/demo/UpTolvan\n"}, 1,
         {"2 Eroare de conectare."}},
    };
    // The one peer serves every case in turn; `answer` replaces the reply for the list path before
    // each run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.answer("/demo/UpList.php", c.answer);
        const CliResult r = cli({"update", "check"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // Lines are joined with '|' so that a mismatch shows the whole output in one message.
        EXPECT_EQ(r.out.trimmed().split('\n').join(u'|').toStdString(),
                  c.lines.join(u'|').toStdString());
    }
    // The first request carries pr from the section key, nj and lc from the CONST settings, and
    // ver as the CLI's own version, the same 1.0151 printed as "Versiunea dumneavoastra".
    EXPECT_EQ(peer.targets().value(0).toStdString(),
              "/demo/UpList.php?pr=47&nj=12&lc=Gura%20Ialomitei&ver=1.0151");
}

TEST_F(UpdateCli, SignAndVerifyABundle) {
    // sodium_init returns 1 when already initialised and -1 only on failure, hence >= 0.
    ASSERT_GE(sodium_init(), 0);
    // Makes a random 32-byte seed, derives an Ed25519 pair from it, and returns the seed and
    // public key in base64. The key file holds the seed, so the public key the CLI prints after
    // signing must equal the one libsodium derives here.
    auto keyPair = [] {
        QByteArray seed(crypto_sign_SEEDBYTES, 0), pub(crypto_sign_PUBLICKEYBYTES, 0),
            secret(crypto_sign_SECRETKEYBYTES, 0);
        randombytes_buf(seed.data(), seed.size());
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(pub.data()),
                                 reinterpret_cast<unsigned char*>(secret.data()),
                                 reinterpret_cast<const unsigned char*>(seed.constData()));
        return std::pair{seed.toBase64(), pub.toBase64()};
    };
    const auto [makerSeed, makerPub] = keyPair();
    const auto [otherSeed, otherPub] = keyPair();
    const QString bundle = m_home.filePath("UpTolvan");
    const QString makerKey = m_home.filePath("maker.key");
    const QString otherKey = m_home.filePath("other.key");
    // The header "#!/bin/sh\necho instalare\n" is 25 bytes, so offset 100 falls inside the 'z'
    // padding.
    const QByteArray content = "#!/bin/sh\necho instalare\n" + QByteArray(5000, 'z');
    ASSERT_TRUE(writeFile(bundle, content));
    // The trailing newline checks that `sign` accepts a key file ending in one.
    ASSERT_TRUE(writeFile(makerKey, makerSeed + "\n"));
    ASSERT_TRUE(writeFile(otherKey, otherSeed + "\n"));

    CliResult r = cli({"update", "sign", bundle, makerKey});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Cheia publica (UpdateKey): " + QString::fromLatin1(makerPub)));
    EXPECT_TRUE(QFile::exists(bundle + ".sig"));

    // `verify` takes the public key from the UpdateKey machine setting, not from anything `sign`
    // left behind.
    ASSERT_EQ(cli({"machine", "set", "UpdateKey", QString::fromLatin1(makerPub)}).exitCode, 0);
    r = cli({"update", "verify", bundle});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "Semnatura valida.");

    // A flipped byte, then the right bytes signed by another key, then no key setting that
    // makes sense: each refused with a reason.
    QByteArray flipped = content;
    // XOR 0x20 flips one bit, turning the 'z' at offset 100 into 'Z'; the .sig from the maker's
    // key is left unchanged.
    flipped[100] = char(flipped[100] ^ 0x20);
    ASSERT_TRUE(writeFile(bundle, flipped));
    r = cli({"update", "verify", bundle});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("nu este valida")) << r.err.toStdString();
    // Restoring the original bytes makes the same signature pass again, so the refusal came from
    // the content alone.
    ASSERT_TRUE(writeFile(bundle, content));
    EXPECT_EQ(cli({"update", "verify", bundle}).exitCode, 0);
    // The other key overwrites the .sig, while UpdateKey still holds the maker's public key, so
    // unchanged content fails verification.
    ASSERT_EQ(cli({"update", "sign", bundle, otherKey}).exitCode, 0);
    EXPECT_EQ(cli({"update", "verify", bundle}).exitCode, 1);
    // A value that is not a usable public key fails with a message that names the setting.
    ASSERT_EQ(cli({"machine", "set", "UpdateKey", "parola"}).exitCode, 0);
    r = cli({"update", "verify", bundle});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("UpdateKey")) << r.err.toStdString();

    // A key file that holds no key, a missing bundle, a wrong call.
    ASSERT_TRUE(writeFile(otherKey, "not a key"));
    EXPECT_EQ(cli({"update", "sign", bundle, otherKey}).exitCode, 1);
    EXPECT_EQ(cli({"update", "sign", m_home.filePath("absent"), makerKey}).exitCode, 1);
    // A missing argument or missing subcommand gives exit code 2, kept apart from 1 for a failed
    // check.
    EXPECT_EQ(cli({"update", "verify"}).exitCode, 2);
    EXPECT_EQ(cli({"update"}).exitCode, 2);
}

}  // namespace

int main(int argc, char** argv) {
    // The application object exists for the whole run before any test starts.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
