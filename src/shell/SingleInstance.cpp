#include "shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

// A folder that is really a folder (not a symbolic link), owned by this user
// and writable by nobody else. With `make` it is created (mode 0700) when
// missing, and a folder of this user's with a looser mode is narrowed.
bool privateFolder(const QString& folder, bool make)
{
    if (folder.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (!make || errno != ENOENT)
            return false;
        QDir().mkpath(QFileInfo(folder).absolutePath());
        if (::mkdir(path.constData(), 0700) != 0 || ::lstat(path.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0) {
        if (!make || ::chmod(path.constData(), 0700) != 0)
            return false;
    }
    return true;
}

} // namespace

QString SingleInstance::lockFilePathIn(const QString& runtimeFolder, const QString& cacheFolder)
{
    const QString name = "/kelvara-ii-" + QString::number(::geteuid()) + ".lock";
    if (privateFolder(runtimeFolder, false))
        return runtimeFolder + name;
    const QString own = cacheFolder.isEmpty() ? QString() : cacheFolder + "/kelvara-ii";
    if (privateFolder(own, true))
        return own + name;
    return {};
}

QString SingleInstance::defaultLockFilePath()
{
    return lockFilePathIn(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                          QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
}

SingleInstance::SingleInstance() : path_(defaultLockFilePath()) {}

SingleInstance::SingleInstance(QString lockFilePath) : path_(std::move(lockFilePath)) {}

bool SingleInstance::acquire()
{
    if (held_)
        return true;
    error_.clear();
    if (path_.isEmpty()) {
        error_ = "The program cannot start: it found no folder of its own for its lock file (the runtime "
                 "folder and the cache folder are missing or can be written by other users).";
        return false;
    }
    QDir().mkpath(QFileInfo(path_).absolutePath());
    lock_ = std::make_unique<QLockFile>(path_);
    // A running copy never lets its lock go stale.
    lock_->setStaleLockTime(0);
    held_ = lock_->tryLock(0);
    if (!held_ && lock_->error() != QLockFile::LockFailedError)
        error_ = "The program cannot start: its lock file " + QDir::toNativeSeparators(path_) + " cannot be made.";
    return held_;
}

} // namespace kv
