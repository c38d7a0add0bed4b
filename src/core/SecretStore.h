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

    // Why the last protect() or unprotect() found no key, with what to do;
    // empty when the key was there.
    const QString& error() const { return error_; }
    // Set when the last protect() replaced a damaged key file of this user's:
    // says so, and that values stored with the old key are lost.
    const QString& notice() const { return notice_; }

private:
    // Reads the key; with create, makes it (mode 0600) when none exists and
    // replaces a damaged one the user owns. A key file of another user, or
    // one that is not a plain file, is never touched.
    bool loadKey(QByteArray& key, bool create) const;
    bool writeNewKey(QByteArray& key, bool replace) const;

    QString keyFilePath_;
    mutable QString error_;
    mutable QString notice_;
};

// Keeps secrets out of core files and other processes' reach: the process
// leaves no core dump and is not dumpable.
void DisableCoreDumps();

// Overwrites a secret's characters with zeros where this is the only holder of
// them, then empties it. A buffer still shared with another value is only let
// go (that value still needs it). True when the characters were overwritten.
bool WipeSecret(QByteArray& secret);
bool WipeSecret(QString& secret);

} // namespace kv
