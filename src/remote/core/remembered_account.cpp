/*
 * Keeps the remembered backup account in the settings file: the address in a three-digit decimal
 * form and the password sealed with libsodium's secretbox under a per-user key file. RemoteKey
 * creates that key file on first use, and checks the file's owner, type and mode before reading
 * it. ProtectSecret and UnprotectSecret wrap and unwrap values with the key. LoadRememberedAccount
 * reads the three values and reseals a password still in the decimal form, while
 * StoreRememberedAccount writes them, or empties them when the account is forgotten.
 */
#include "remote/core/remembered_account.h"

#include "startup/core/folders.h"
#include "startup/core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvan {

namespace {

// Section of the settings file that holds all three values.
const QString kConst = QStringLiteral("CONST");
// Marks a sealed value; UnprotectSecret treats any value without it as the older decimal form.
const QString kSealedPrefix = QStringLiteral("SB1:");

bool sodiumReady() {
    // sodium_init runs only on the first call; a negative result is kept, so later calls fail at
    // once without retrying.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

QString EncodeDecimal(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const int code = c.unicode() <= 255 ? c.unicode() : '?';
        // Width 3 with '0' fill lets DecodeDecimal split at fixed steps: "Ab" becomes "065098".
        out += QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0'));
    }
    return out;
}

QString DecodeDecimal(const QString& digits) {
    QString out;
    // For example, "06509" yields only "A": the trailing "09" is never read.
    for (qsizetype i = 0; i + 3 <= digits.size(); i += 3) {
        bool ok = false;
        const int code = digits.mid(i, 3).toInt(&ok);
        // A group that is not a number, or is "000", is skipped rather than ending the decode, so
        // a damaged group loses one character.
        if (ok && code > 0 && code <= 255)
            out += QChar(code);
    }
    return out;
}

QString RemoteKeyFilePath() {
    return resolveMachineFolder() + QStringLiteral("/remote.key");
}

QByteArray RemoteKey(QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    if (!sodiumReady())
        return fail(QStringLiteral("libsodium nu poate fi pornit"));
    const QString path = RemoteKeyFilePath();
    // The folder is made first, so the creating open below can succeed on a fresh machine.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW makes open fail on a symbolic link instead of following it; any failure here,
    // including a missing file, leads to the creation path.
    int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        unsigned char key[crypto_secretbox_KEYBYTES];
        crypto_secretbox_keygen(key);
        // O_EXCL fails if the file appeared since the read attempt, so two processes never
        // overwrite each other's key; the one that loses reads the winner's key below.
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            const bool written = ::write(fd, key, sizeof key) == ssize_t(sizeof key) && ::fsync(fd) == 0;
            ::close(fd);
            // The stack copy is wiped whether or not the write worked; the key is always reread
            // from the file, so the caller gets the bytes on disk.
            sodium_memzero(key, sizeof key);
            if (!written) {
                ::unlink(native.constData());
                return fail(QStringLiteral("nu pot scrie %1").arg(path));
            }
        }
        // Made now, or by another process at the same moment: read what is there.
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return fail(QStringLiteral("nu pot citi %1").arg(path));
    }
    struct stat st {};
    // The opened descriptor is checked, not the path, so the file inspected is the one read; a
    // non-regular file or one owned by another uid is refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return fail(QStringLiteral("%1 nu este al utilizatorului").arg(path));
    }
    // Group and other permission bits are dropped, and the read goes on whatever fchmod returns.
    if ((st.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    const ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    // Fewer bytes than the key size, or a read error (-1), is reported as damage; bytes past the
    // key are never read.
    if (n != key.size())
        return fail(QStringLiteral("%1 este deteriorat").arg(path));
    return key;
}

QString ProtectSecret(const QString& text) {
    // The key is read from disk on every call; its error text is dropped, and the caller sees only
    // an empty result.
    const QByteArray key = RemoteKey();
    if (key.isEmpty())
        return {};
    const QByteArray plain = text.toUtf8();
    // The layout is nonce, then MAC and ciphertext: a 5-byte password with the 24-byte nonce and
    // 16-byte MAC gives 45 bytes before base64.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // A fresh nonce per call makes two sealings of the same password differ.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()), plain.size(),
                          nonce, reinterpret_cast<const unsigned char*>(key.constData()));
    return kSealedPrefix + QString::fromLatin1(sealed.toBase64());
}

QString UnprotectSecret(const QString& stored) {
    // Only an all-digit value is decoded; any other value without the prefix yields empty, while
    // an empty value decodes to empty.
    if (!stored.startsWith(kSealedPrefix)) {
        for (const QChar c : stored) {
            if (!c.isDigit())
                return {};
        }
        return DecodeDecimal(stored);
    }
    // fromBase64 skips invalid characters instead of failing; the length and MAC checks below
    // catch the damage.
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(kSealedPrefix.size()).toLatin1());
    // Anything shorter than nonce plus MAC cannot hold even an empty text; this also keeps the
    // plain size below from going negative.
    if (sealed.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return {};
    const QByteArray key = RemoteKey();
    if (key.isEmpty())
        return {};
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray plain(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // The MAC is verified first, so another key or altered bytes give an empty result instead of
    // wrong text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return {};
    return QString::fromUtf8(plain);
}

RememberedAccount LoadRememberedAccount() {
    RememberedAccount account;
    // Any value other than exactly "DA", including a missing one, counts as not remembered, and
    // the email and password then stay empty.
    account.remembered = ReadSetting(kConst, QStringLiteral("MEMOPASS")) == QLatin1String("DA");
    if (account.remembered) {
        account.email = DecodeDecimal(ReadSetting(kConst, QStringLiteral("EM")));
        const QString stored = ReadSetting(kConst, QStringLiteral("PS"));
        account.password = UnprotectSecret(stored);
        // The old decimal form is readable by anyone who reads the file: sealed at its first
        // use. Should sealing fail (no key), the old value stays and still works.
        if (!account.password.isEmpty() && !stored.startsWith(kSealedPrefix)) {
            const QString sealed = ProtectSecret(account.password);
            // The value is rewritten only when sealing worked, and the write's result is ignored,
            // so the account returned is the same either way.
            if (!sealed.isEmpty())
                IniFile(settingsFilePath()).write(kConst, QStringLiteral("PS"), sealed);
        }
    }
    return account;
}

bool StoreRememberedAccount(bool remember, const QString& email, const QString& password,
                            QString* error) {
    IniFile file(settingsFilePath());
    if (!remember) {
        // The settings file has no key removal: the values are emptied.
        return file.write(kConst, QStringLiteral("MEMOPASS"), QStringLiteral("NU"), error) &&
               file.write(kConst, QStringLiteral("EM"), QString(), error) &&
               file.write(kConst, QStringLiteral("PS"), QString(), error);
    }
    QString keyError;
    // The key is checked before anything is written, so a failure leaves the stored values as they
    // were.
    if (RemoteKey(&keyError).isEmpty()) {
        if (error)
            *error = QStringLiteral("Parola nu poate fi memorata: %1").arg(keyError);
        return false;
    }
    const QString sealed = ProtectSecret(password);
    // The && chain stops at the first failed write, and "DA" is written only after both values.
    return file.write(kConst, QStringLiteral("EM"), EncodeDecimal(email), error) &&
           file.write(kConst, QStringLiteral("PS"), sealed, error) &&
           file.write(kConst, QStringLiteral("MEMOPASS"), QStringLiteral("DA"), error);
}

}  // namespace tolvan
