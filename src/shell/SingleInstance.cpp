#include "shell/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kv {

QString SingleInstance::defaultLockFilePath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + "/kelvara-ii.lock";
}

SingleInstance::SingleInstance() : path_(defaultLockFilePath()) {}

SingleInstance::SingleInstance(QString lockFilePath) : path_(std::move(lockFilePath)) {}

bool SingleInstance::acquire()
{
    if (held_)
        return true;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    lock_ = std::make_unique<QLockFile>(path_);
    // A running copy never lets its lock go stale.
    lock_->setStaleLockTime(0);
    held_ = lock_->tryLock(0);
    return held_;
}

} // namespace kv
