#include "core/ReplacingFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {
// The permissions a newly made file would get under the process's umask. The
// mask is read, never set: setting it, even for a moment, would change the
// mode of files other threads create meanwhile.
mode_t newFileMode()
{
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok && mask <= 0777)
                return 0666 & ~mode_t(mask);
        }
    }
    return 0644; // the usual mask, 022
}

void syncDirectory(const QString& directory)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

ReplacingFile::ReplacingFile() = default;

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::fail(int systemError)
{
    error_ = systemError != 0 ? systemError : EIO;
    return false;
}

bool ReplacingFile::begin(const QString& targetPath)
{
    discard();
    error_ = 0;
    written_ = 0;
    targetPath_ = targetPath;
    const QFileInfo target(targetPath);
    temporaryPath_ = target.absolutePath() + "/." + target.fileName() + ".XXXXXX.part";
    file_ = std::make_unique<QTemporaryFile>(temporaryPath_);
    file_->setAutoRemove(true);
    errno = 0;
    if (!file_->open()) {
        const int e = errno;
        file_.reset();
        return fail(e);
    }
    temporaryPath_ = file_->fileName();
    return true;
}

bool ReplacingFile::write(QByteArrayView bytes)
{
    if (!file_)
        return fail(EBADF);
    if (bytes.isEmpty())
        return true;
    errno = 0;
    const qint64 n = file_->write(bytes.data(), bytes.size());
    if (n != bytes.size())
        return fail(errno);
    written_ += n;
    return true;
}

bool ReplacingFile::commit(const QDateTime& modified)
{
    if (!file_)
        return fail(EBADF);
    errno = 0;
    if (!file_->flush())
        return fail(errno);
    const int fd = int(file_->handle());
    if (fd < 0)
        return fail(EBADF);
    if (::fchmod(fd, newFileMode()) != 0)
        return fail(errno);
    if (modified.isValid()) {
        const qint64 ms = modified.toMSecsSinceEpoch();
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time_t(ms / 1000);
        times[1].tv_nsec = long(ms % 1000) * 1000000L;
        ::futimens(fd, times);
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    const QByteArray from = QFile::encodeName(file_->fileName());
    const QByteArray to = QFile::encodeName(targetPath_);
    if (::rename(from.constData(), to.constData()) != 0)
        return fail(errno);
    // The file now lives under the target name: nothing is removed any more.
    file_->setAutoRemove(false);
    file_->close();
    file_.reset();
    syncDirectory(QFileInfo(targetPath_).absolutePath());
    return true;
}

void ReplacingFile::discard()
{
    if (!file_)
        return;
    file_->close();
    file_->remove();
    file_.reset();
}

} // namespace kv
