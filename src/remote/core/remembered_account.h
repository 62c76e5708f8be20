#pragma once
// The remote backup account remembered by "Memoreaza-mi datele": in section "CONST" of the
// settings file, "MEMOPASS" ("DA"/"NU"), "EM" (the address, three decimal digits per
// character) and "PS" (the password, sealed with a key that only this user can read).

#include <QByteArray>
#include <QString>

namespace tolvan {

// "A" -> "065". Characters above 255 cannot be written in three digits and become "063" ("?").
QString EncodeDecimal(const QString& text);
// Groups of three digits back to characters; an incomplete last group is ignored.
QString DecodeDecimal(const QString& digits);

// The per-user key: $XDG_CONFIG_HOME/tolvan/remote.key (the machine settings' folder),
// 32 random bytes, mode 0600, made on first use. Empty with `error` set when unavailable.
QString RemoteKeyFilePath();
QByteArray RemoteKey(QString* error = nullptr);

// "SB1:" + base64(nonce | secretbox(text)). Empty when the key is unavailable.
QString ProtectSecret(const QString& text);
// The text back; a value in the old decimal form is still read. Empty when the value was
// sealed with another key (another user or computer) or was changed.
QString UnprotectSecret(const QString& stored);

struct RememberedAccount {
    bool remembered = false;
    QString email;
    QString password;
};

RememberedAccount LoadRememberedAccount();
// Remembers the account (sealed password), or forgets it: "MEMOPASS" = "NU" and "EM" and
// "PS" removed. False with `error` set when the settings file cannot be written or the
// password cannot be sealed (it is then not written at all).
bool StoreRememberedAccount(bool remember, const QString& email, const QString& password,
                            QString* error = nullptr);

}  // namespace tolvan
