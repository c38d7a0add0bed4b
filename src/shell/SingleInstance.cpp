/*
 * acquire takes a lock file at each path in turn, after making that path's folder private. The
 * first failure releases the locks already taken, so acquire ends holding every lock or none. Once
 * it has succeeded, later calls return true at once.
 */
#include "shell/SingleInstance.h"

#include "core/PrivateFolders.h"

#include <QDir>
#include <QFileInfo>

namespace kv {

namespace {
const QString LockName = "/Kelvara II.lock";
} // namespace

QStringList SingleInstance::defaultLockFilePaths()
{
    return {ProgramConfigFolder() + LockName, ProgramDataFolder() + LockName};
}

SingleInstance::SingleInstance() : paths_(defaultLockFilePaths()) {}

SingleInstance::SingleInstance(QStringList lockFilePaths) : paths_(std::move(lockFilePaths)) {}

void SingleInstance::release()
{
    locks_.clear();
    held_ = false;
}

bool SingleInstance::acquire()
{
    if (held_)
        return true;
    error_.clear();
    for (const QString& path : paths_) {
        // The folder is the user's alone, so no other user can take the lock
        // first.
        const QString folder = QFileInfo(path).absolutePath();
        if (path.isEmpty() || !MakePrivateFolder(folder, true)) {
            error_ = "The program cannot start: its folder " + QDir::toNativeSeparators(folder)
                + " cannot be made, or is not the user's own.";
            release();
            return false;
        }
        auto lock = std::make_unique<QLockFile>(path);
        // A running copy never lets its lock go stale.
        lock->setStaleLockTime(0);
        // tryLock(0) does not wait. LockFailedError means another copy holds the lock, so error_
        // stays empty and the caller can tell a running copy from other failures.
        if (!lock->tryLock(0)) {
            if (lock->error() != QLockFile::LockFailedError)
                error_ = "The program cannot start: its lock file " + QDir::toNativeSeparators(path)
                    + " cannot be made.";
            release();
            return false;
        }
        locks_.push_back(std::move(lock));
    }
    // An empty path list holds nothing and counts as a failure.
    held_ = !paths_.isEmpty();
    if (!held_)
        error_ = "The program cannot start: it has no lock file.";
    return held_;
}

} // namespace kv
