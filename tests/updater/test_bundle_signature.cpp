// Release bundles signed and verified with a key pair made for the test: only the exact
// bytes signed by the expected key pass; the key comes from the machine setting when set.

#include "startup/core/appstate.h"
#include "startup/core/settings.h"
#include "updater/core/bundle_signature.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

using namespace tolvan::updater;

namespace {

// The libsodium signing key is 64 bytes: the 32-byte seed followed by the 32-byte public key.
// Several key-file cases below are built from these parts.
struct KeyPair {
    QByteArray seed, secret, pub;
};

KeyPair makeKeyPair() {
    // sodium_init returns 1 when it is already initialised, so >= 0 accepts repeated calls from
    // each fixture.
    EXPECT_GE(sodium_init(), 0);
    KeyPair k;
    k.seed.resize(crypto_sign_SEEDBYTES);
    randombytes_buf(k.seed.data(), k.seed.size());
    k.secret.resize(crypto_sign_SECRETKEYBYTES);
    k.pub.resize(crypto_sign_PUBLICKEYBYTES);
    // The pair is derived from the random seed, so the seed alone reproduces the same secret and
    // public key.
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(k.pub.data()),
                             reinterpret_cast<unsigned char*>(k.secret.data()),
                             reinterpret_cast<const unsigned char*>(k.seed.constData()));
    return k;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Succeeds only when every byte is written; a short write counts as failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

class Signature : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        tolvan::appState().windowsFolder = m_dir.filePath("config");
        m_bundle = m_dir.filePath("UpTolvan");
        QByteArray bytes = "#!/bin/sh\nexit 0\n";
        // The bundle is the 17-byte script header plus 100000 'x' bytes, 100017 bytes in all.
        bytes += QByteArray(100000, 'x');
        ASSERT_TRUE(writeFile(m_bundle, bytes));
    }
    QTemporaryDir m_dir;
    QString m_bundle;
    // Initialised per fixture object, so every test gets a fresh key pair.
    KeyPair m_maker = makeKeyPair();
};

TEST_F(Signature, OnlyTheSignedBytesByTheExpectedKeyVerify) {
    QString error;
    ASSERT_TRUE(SignBundle(m_bundle, m_maker.secret, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(m_bundle + ".sig"));
    EXPECT_TRUE(VerifyBundle(m_bundle, m_maker.pub, &error)) << error.toStdString();

    const KeyPair other = makeKeyPair();
    // A valid signature checked against a different public key must fail with the exact message
    // below.
    EXPECT_FALSE(VerifyBundle(m_bundle, other.pub, &error));
    EXPECT_EQ(error, "Semnatura fisierului UpTolvan nu este valida.");
    EXPECT_FALSE(VerifyBundle(m_bundle, QByteArray(), &error));

    // One byte flipped anywhere in the bundle.
    QFile f(m_bundle);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Flips the low bit of the first, middle (50008) and last byte. Each pass starts from the
    // original bytes, so exactly one byte differs at a time.
    for (const qsizetype at : {qsizetype(0), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(at);
        QByteArray changed = bytes;
        changed[at] = char(changed[at] ^ 0x01);
        ASSERT_TRUE(writeFile(m_bundle, changed));
        EXPECT_FALSE(VerifyBundle(m_bundle, m_maker.pub, &error));
    }
    ASSERT_TRUE(writeFile(m_bundle, bytes + "\n"));
    EXPECT_FALSE(VerifyBundle(m_bundle, m_maker.pub, &error));
    // Restoring the original bytes verifies again, which shows the .sig file was never touched by
    // the failed checks.
    ASSERT_TRUE(writeFile(m_bundle, bytes));
    EXPECT_TRUE(VerifyBundle(m_bundle, m_maker.pub, &error));

    // Signed by another key, a damaged signature file, none at all.
    ASSERT_TRUE(SignBundle(m_bundle, other.secret));
    EXPECT_FALSE(VerifyBundle(m_bundle, m_maker.pub, &error));
    ASSERT_TRUE(writeFile(m_bundle + ".sig", "not base64 at all\n"));
    EXPECT_FALSE(VerifyBundle(m_bundle, m_maker.pub, &error));
    EXPECT_EQ(error.left(10), "Semnatura ");
    QFile::remove(m_bundle + ".sig");
    // A missing signature gets its own message, distinct from an invalid one.
    EXPECT_FALSE(VerifyBundle(m_bundle, m_maker.pub, &error));
    EXPECT_TRUE(error.startsWith("Lipseste semnatura")) << error.toStdString();
    EXPECT_FALSE(VerifyBundle(m_dir.filePath("absent"), m_maker.pub, &error));
}

TEST_F(Signature, EmptyBundleIsSignedLikeAnyOther) {
    ASSERT_TRUE(writeFile(m_bundle, {}));
    ASSERT_TRUE(SignBundle(m_bundle, m_maker.secret));
    EXPECT_TRUE(VerifyBundle(m_bundle, m_maker.pub));
    // Even for an empty bundle, the signature covers the length, so one added byte fails.
    ASSERT_TRUE(writeFile(m_bundle, "x"));
    EXPECT_FALSE(VerifyBundle(m_bundle, m_maker.pub));
}

TEST_F(Signature, SecretKeyFiles) {
    const QString path = m_dir.filePath("maker.key");
    const struct {
        const char* name;
        QByteArray content;
        bool ok;
    } cases[] = {
        {"base64 seed", m_maker.seed.toBase64() + "\n", true},
        {"base64 secret key", m_maker.secret.toBase64(), true},
        {"raw seed", m_maker.seed, true},
        {"raw secret key", m_maker.secret, true},
        {"secret key with another public half",
         (m_maker.seed + makeKeyPair().pub).toBase64(), false},
        {"too short", m_maker.seed.left(31).toBase64(), false},
        {"text", "parola", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(path, c.content));
        QString error;
        const QByteArray secret = ReadSecretKeyFile(path, &error);
        EXPECT_EQ(secret == m_maker.secret, c.ok);
        EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
        if (c.ok) {
            // On success the public key derived from the file equals the one made with the seed.
            EXPECT_EQ(PublicKeyOf(secret), m_maker.pub);
        }
    }
    QString error;
    // A missing file gives an empty key and a non-empty error.
    EXPECT_TRUE(ReadSecretKeyFile(m_dir.filePath("absent.key"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Signature, MachineSettingOverridesTheBuiltInKey) {
    const QByteArray builtIn = UpdatePublicKey();
    // The built-in key is either absent or exactly kPublicKeyBytes long.
    EXPECT_TRUE(builtIn.isEmpty() || builtIn.size() == kPublicKeyBytes);

    ASSERT_TRUE(tolvan::WriteMachineSetting("UpdateKey", QString::fromLatin1(m_maker.pub.toBase64())));
    QString error;
    EXPECT_EQ(UpdatePublicKey(&error), m_maker.pub);
    EXPECT_TRUE(error.isEmpty());

    // A setting that is not a key refuses everything rather than falling back.
    for (const char* bad : {"abc", "AAAA", "not a key at all, not even base64 ###"}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(tolvan::WriteMachineSetting("UpdateKey", QString::fromLatin1(bad)));
        // Each bad setting yields an empty key, never the built-in one, and an error naming the
        // setting.
        EXPECT_TRUE(UpdatePublicKey(&error).isEmpty());
        EXPECT_TRUE(error.contains("UpdateKey"));
    }
}

}  // namespace
