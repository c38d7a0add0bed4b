#include "core/PlainFileReads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

int OpenPlainFile(const QString& path, struct stat& st)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    if (::stat(native.constData(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    // The name may have been given another file in between: what counts is
    // the descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

namespace {
bool underSystemTree(const QString& cleanPath)
{
    for (const QString& tree : {QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev")})
        if (cleanPath == tree || cleanPath.startsWith(tree + QLatin1Char('/')))
            return true;
    return false;
}
} // namespace

bool InSystemTree(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return underSystemTree(QDir::cleanPath(info.absoluteFilePath())) || underSystemTree(info.canonicalFilePath());
}

bool OpenPlainFile(const QString& path, QFile& file, struct stat* st)
{
    file.close();
    struct stat own {};
    struct stat& info = st ? *st : own;
    const int fd = OpenPlainFile(path, info);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        errno = EIO;
        return false;
    }
    return true;
}

QDateTime ModificationTime(const struct stat& st)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

qsizetype ReadUpTo(int fd, char* out, qsizetype want)
{
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    qsizetype got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, out + got, size_t(std::min(kChunk, want - got)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

} // namespace kv
