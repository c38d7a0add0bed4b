#pragma once
// One running copy of the program per user: a lock file in the per-user runtime
// location, held for the life of the program. A lock left by a program that
// died is taken over.

#include <QLockFile>
#include <QString>
#include <memory>

namespace kv {

class SingleInstance {
public:
    // The lock in the per-user runtime location ("kelvara-ii.lock").
    SingleInstance();
    explicit SingleInstance(QString lockFilePath);

    // True when this is the only running copy; the lock is then held.
    bool acquire();
    bool held() const { return held_; }
    const QString& lockFilePath() const { return path_; }
    static QString defaultLockFilePath();

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

} // namespace kv
