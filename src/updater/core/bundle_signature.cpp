/*
 * Signs and verifies release bundles with libsodium's detached Ed25519 signatures and reads the
 * keys they need. Keys and signatures travel as strict base64 through decodeKey, which also checks
 * their exact length. BundleBytes hands both signer and verifier the bundle's bytes, mapped when
 * the file allows and read into memory otherwise. SignBundle writes the base64 signature beside
 * the bundle through QSaveFile, and VerifyBundle reads it back and checks it against those exact
 * bytes. Each public function reports failure by an empty result or false, plus an optional
 * Romanian reason.
 */
#include "updater/core/bundle_signature.h"

#include "startup/core/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sodium.h>

#ifndef TOLVAN_UPDATE_PUBLIC_KEY
#define TOLVAN_UPDATE_PUBLIC_KEY ""
#endif

namespace tolvan::updater {

namespace {

// Every reason is optional: a null `error` simply drops the text.
void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// Strict base64 of exactly `size` bytes; empty otherwise.
QByteArray decodeKey(const QByteArray& text, int size) {
    // Surrounding whitespace is trimmed first, and decoding stops at the first character outside
    // the base64 alphabet. A 32-byte key is 44 characters; a 64-byte signature is 88.
    const auto decoded = QByteArray::fromBase64Encoding(
        text.trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return {};
    return decoded.decoded;
}

// The bundle's bytes, mapped rather than copied where the file allows it.
class BundleBytes {
public:
    explicit BundleBytes(const QString& path) : m_file(path) {
        if (!m_file.open(QIODevice::ReadOnly))
            return;
        m_ok = true;
        // An empty file opens fine but has nothing to map, so it yields size 0. When mapping
        // fails, the whole file is copied instead, and a short read marks the bytes unusable.
        if (m_file.size() > 0) {
            m_data = m_file.map(0, m_file.size());
            if (!m_data) {
                m_copy = m_file.readAll();
                m_ok = m_copy.size() == m_file.size();
            }
        }
    }
    bool ok() const { return m_ok; }
    const unsigned char* data() const {
        return m_data ? m_data : reinterpret_cast<const unsigned char*>(m_copy.constData());
    }
    unsigned long long size() const { return m_data ? m_file.size() : m_copy.size(); }

private:
    // Kept as a member and open for the object's life, because the mapping lasts only as long as
    // the file object does.
    QFile m_file;
    bool m_ok = false;
    uchar* m_data = nullptr;
    QByteArray m_copy;
};

}  // namespace

QString SignatureFileOf(const QString& bundle) { return bundle + QStringLiteral(".sig"); }

QByteArray UpdatePublicKey(QString* error) {
    const QString setting = ReadMachineSetting(QStringLiteral("UpdateKey")).trimmed();
    // A set but malformed UpdateKey gives no key at all rather than falling back to the built-in
    // key. A wrong setting therefore stops every verification.
    if (!setting.isEmpty()) {
        const QByteArray key = decodeKey(setting.toLatin1(), kPublicKeyBytes);
        if (key.isEmpty())
            setError(error, QStringLiteral("Cheia UpdateKey nu este o cheie publica Ed25519 "
                                           "(32 de octeti in base64)."));
        return key;
    }
    const QByteArray key = decodeKey(QByteArrayLiteral(TOLVAN_UPDATE_PUBLIC_KEY), kPublicKeyBytes);
    if (key.isEmpty())
        setError(error, QStringLiteral("Nu exista o cheie de verificare a actualizarilor "
                                       "(UpdateKey)."));
    return key;
}

QByteArray ReadSecretKeyFile(const QString& path, QString* error) {
    if (sodium_init() < 0) {
        setError(error, QStringLiteral("Biblioteca de semnaturi nu poate fi pornita."));
        return {};
    }
    QFile file(path);
    // A key file larger than 4096 bytes is refused without being read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096) {
        setError(error, QStringLiteral("Fisierul de cheie %1 nu poate fi citit.").arg(path));
        return {};
    }
    const QByteArray content = file.readAll();
    QByteArray raw;
    // Base64 of a 32-byte seed is tried first, then base64 of a 64-byte key. Only then are the raw
    // bytes accepted, at either length.
    for (const int size : {crypto_sign_SEEDBYTES, crypto_sign_SECRETKEYBYTES}) {
        if (raw.isEmpty())
            raw = decodeKey(content, size);
    }
    if (raw.isEmpty() && (content.size() == crypto_sign_SEEDBYTES ||
                          content.size() == crypto_sign_SECRETKEYBYTES))
        raw = content;
    if (raw.isEmpty()) {
        setError(error,
                 QStringLiteral("Fisierul %1 nu contine o cheie secreta Ed25519.").arg(path));
        return {};
    }
    QByteArray secret(crypto_sign_SECRETKEYBYTES, 0);
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, 0);
    const auto* seed = reinterpret_cast<const unsigned char*>(raw.constData());
    // Only the first 32 bytes of `raw` serve as the seed. For a 64-byte key this is its seed half,
    // and the full key is rebuilt from it for the comparison below.
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(pk.data()),
                             reinterpret_cast<unsigned char*>(secret.data()), seed);
    // A 64-byte key must carry the public half of its own seed.
    if (raw.size() == crypto_sign_SECRETKEYBYTES && raw != secret) {
        sodium_memzero(raw.data(), raw.size());
        setError(error,
                 QStringLiteral("Fisierul %1 nu contine o cheie secreta Ed25519.").arg(path));
        return {};
    }
    // The decoded key bytes are wiped once the rebuilt secret key holds the same key.
    sodium_memzero(raw.data(), raw.size());
    return secret;
}

QByteArray PublicKeyOf(const QByteArray& secretKey) {
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    // A libsodium secret key ends with its 32-byte public half.
    return secretKey.right(crypto_sign_PUBLICKEYBYTES);
}

bool SignBundle(const QString& bundle, const QByteArray& secretKey, QString* error) {
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES) {
        setError(error, QStringLiteral("Cheia de semnare nu este valida."));
        return false;
    }
    BundleBytes bytes(bundle);
    if (!bytes.ok()) {
        setError(error, QStringLiteral("Fisierul %1 nu poate fi citit.").arg(bundle));
        return false;
    }
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, bytes.data(), bytes.size(),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    // QSaveFile writes to a temporary file and replaces the .sig only on commit, so a failed write
    // leaves any earlier signature whole. The written line is 88 base64 characters plus a newline.
    QSaveFile out(SignatureFileOf(bundle));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(QByteArray(reinterpret_cast<const char*>(signature), crypto_sign_BYTES)
                      .toBase64() + '\n') < 0 ||
        !out.commit()) {
        setError(error, QStringLiteral("Semnatura nu poate fi scrisa in %1.")
                            .arg(SignatureFileOf(bundle)));
        return false;
    }
    return true;
}

bool VerifyBundle(const QString& bundle, const QByteArray& publicKey, QString* error) {
    if (sodium_init() < 0 || publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        setError(error, QStringLiteral("Nu exista o cheie de verificare a actualizarilor "
                                       "(UpdateKey)."));
        return false;
    }
    QFile sigFile(SignatureFileOf(bundle));
    if (!sigFile.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Lipseste semnatura %1.").arg(sigFile.fileName()));
        return false;
    }
    // At most 1024 bytes are read, and decodeKey's trimming lets the trailing newline through.
    const QByteArray signature = decodeKey(sigFile.read(1024), crypto_sign_BYTES);
    if (signature.isEmpty()) {
        setError(error, QStringLiteral("Semnatura %1 este deteriorata.").arg(sigFile.fileName()));
        return false;
    }
    BundleBytes bytes(bundle);
    if (!bytes.ok()) {
        setError(error, QStringLiteral("Fisierul %1 nu poate fi citit.").arg(bundle));
        return false;
    }
    // libsodium returns 0 only for a signature of exactly these bytes made by this key.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                    bytes.data(), bytes.size(),
                                    reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0) {
        setError(error, QStringLiteral("Semnatura fisierului %1 nu este valida.")
                            .arg(QFileInfo(bundle).fileName()));
        return false;
    }
    return true;
}

}  // namespace tolvan::updater
