#pragma once
// One running copy of the program per user: a lock file held for the life of
// the program, in a folder only the user can write (the per-user runtime
// location, else a private folder under the user's cache), so that no other
// user can take the lock first. A lock left by a program that died is taken
// over.

#include <QLockFile>
#include <QString>
#include <memory>

namespace kv {

class SingleInstance {
public:
    // The lock at defaultLockFilePath().
    SingleInstance();
    explicit SingleInstance(QString lockFilePath);

    // True when this is the only running copy; the lock is then held. False
    // as well when no private folder could be had (see error()).
    bool acquire();
    bool held() const { return held_; }
    const QString& lockFilePath() const { return path_; }
    // Why acquire() failed other than for a running copy; empty otherwise.
    const QString& error() const { return error_; }

    // "kelvara-ii-<user id>.lock" in the runtime location, or in
    // "<cache>/kelvara-ii" (made with mode 0700); empty when neither is a
    // folder of this user's that others cannot write.
    static QString defaultLockFilePath();
    static QString lockFilePathIn(const QString& runtimeFolder, const QString& cacheFolder);

private:
    QString path_;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

} // namespace kv
