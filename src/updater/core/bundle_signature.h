#pragma once
// The detached Ed25519 signature of a release bundle. The signature lives beside the bundle
// in BUNDLE + ".sig" (one line, base64 of 64 bytes), so the bundle itself stays unchanged.
// The maker's public key is built in (TOLVAN_UPDATE_PUBLIC_KEY at configure time) and the
// machine setting "UpdateKey" (base64 of 32 bytes) overrides it.

#include <QByteArray>
#include <QString>

namespace tolvan::updater {

inline constexpr int kPublicKeyBytes = 32;
inline constexpr int kSecretKeyBytes = 64;
inline constexpr int kSignatureBytes = 64;

QString SignatureFileOf(const QString& bundle);

// The key bundles are checked against: UpdateKey when set, else the built-in key. Empty,
// with the reason in `error`, when the setting is not a key or no key exists at all; then
// nothing verifies.
QByteArray UpdatePublicKey(QString* error = nullptr);

// A secret key file: base64 (or raw bytes) of a 32-byte seed or a 64-byte secret key.
// Returns the 64-byte secret key, or empty with the reason in `error`.
QByteArray ReadSecretKeyFile(const QString& path, QString* error = nullptr);
QByteArray PublicKeyOf(const QByteArray& secretKey);

// Writes SignatureFileOf(bundle). False with the reason when the bundle cannot be read, the
// key is not a secret key or the signature file cannot be written.
bool SignBundle(const QString& bundle, const QByteArray& secretKey, QString* error = nullptr);

// True only when the bundle's signature file holds a valid signature of the bundle's exact
// bytes by `publicKey`. False with the reason otherwise (missing, damaged, other key).
bool VerifyBundle(const QString& bundle, const QByteArray& publicKey, QString* error = nullptr);

}  // namespace tolvan::updater
