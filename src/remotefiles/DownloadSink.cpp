#include "remotefiles/DownloadSink.h"

#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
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

TemporaryFileSink::TemporaryFileSink() = default;

TemporaryFileSink::~TemporaryFileSink()
{
    discard();
}

bool TemporaryFileSink::begin(const QString& directory, const QString& name)
{
    discard();
    targetPath_ = directory + '/' + name;
    temporaryPath_ = directory + "/." + name + ".XXXXXX.part";
    file_ = std::make_unique<QTemporaryFile>(temporaryPath_);
    file_->setAutoRemove(true);
    if (!file_->open()) {
        file_.reset();
        return false;
    }
    temporaryPath_ = file_->fileName();
    written_ = 0;
    return true;
}

bool TemporaryFileSink::write(const QByteArray& bytes)
{
    if (!file_)
        return false;
    if (bytes.isEmpty())
        return true;
    const qint64 n = file_->write(bytes);
    if (n != bytes.size())
        return false;
    written_ += n;
    return true;
}

bool TemporaryFileSink::commit(const QDateTime& modified)
{
    if (!file_)
        return false;
    if (!file_->flush())
        return false;
    const int fd = int(file_->handle());
    if (fd < 0 || ::fchmod(fd, newFileMode()) != 0)
        return false;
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
        return false;
    const QByteArray from = QFile::encodeName(file_->fileName());
    const QByteArray to = QFile::encodeName(targetPath_);
    if (::rename(from.constData(), to.constData()) != 0)
        return false;
    // The file now lives under the target name: nothing is removed any more.
    file_->setAutoRemove(false);
    file_->close();
    file_.reset();
    const QString directory = targetPath_.left(targetPath_.lastIndexOf('/'));
    syncDirectory(directory.isEmpty() ? QStringLiteral("/") : directory);
    return true;
}

void TemporaryFileSink::discard()
{
    if (!file_)
        return;
    file_->close();
    file_->remove();
    file_.reset();
}

} // namespace kv
