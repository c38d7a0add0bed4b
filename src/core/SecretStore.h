#pragma once
// Per-user protection of stored secrets (the remembered password, the fallback
// remote passwords, the scrambler key...). A value is sealed with a random
// per-user key kept in a file readable by its owner only, and stored as Base64
// text. A value that cannot be opened (another user's, a lost or damaged key,
// garbled text) reads as the empty text: nothing remembered.

#include <QByteArray>
#include <QString>

namespace kv {

class SecretStore {
public:
    // The key file in the per-user data location ("Kelvara II/secret.key").
    SecretStore();
    explicit SecretStore(QString keyFilePath);

    // Base64 text of the sealed value; "" for an empty value, and "" when no
    // key can be had (nothing is stored in the clear).
    QString protect(const QString& plain);
    // The value, or "" when it cannot be opened.
    QString unprotect(const QString& stored) const;

    const QString& keyFilePath() const { return keyFilePath_; }
    static QString defaultKeyFilePath();

private:
    // Reads the key; creates it (mode 0600) when create is set and none exists.
    bool loadKey(QByteArray& key, bool create) const;

    QString keyFilePath_;
};

} // namespace kv
