#include "core/PlainFileReads.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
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

// As many symbolic links as the system itself follows in one path.
constexpr int MaxLinksFollowed = 40;

bool underSystemTree(const QByteArray& cleanPath)
{
    for (const QByteArray& tree : {QByteArrayLiteral("/proc"), QByteArrayLiteral("/sys"), QByteArrayLiteral("/dev")})
        if (cleanPath == tree || cleanPath.startsWith(tree + '/'))
            return true;
    return false;
}

// The path's names, from the first, leaving out empty ones and ".".
QList<QByteArray> pathNames(const QByteArray& path)
{
    QList<QByteArray> names;
    for (const QByteArray& name : path.split('/'))
        if (!name.isEmpty() && name != ".")
            names << name;
    return names;
}

} // namespace

bool InSystemTree(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray absolute = QFile::encodeName(QDir::isAbsolutePath(path) ? path
                                                                            : QDir::currentPath() + u'/' + path);
    if (underSystemTree(QFile::encodeName(QDir::cleanPath(QFile::decodeName(absolute)))))
        return true;
    // The path is followed name by name as the system follows it, and every
    // place it passes counts: a link whose target runs through /proc (as
    // /proc/self/root/...) leads to a file the system's tree gives, wherever
    // that tree then points. Only the names' own kinds and the links' targets
    // are read.
    QList<QByteArray> left = pathNames(absolute);
    std::reverse(left.begin(), left.end()); // the next name last
    QByteArray reached;                       // "" is the root
    int links = 0;
    while (!left.isEmpty()) {
        const QByteArray name = left.takeLast();
        if (name == "..") {
            reached.truncate(std::max<qsizetype>(0, reached.lastIndexOf('/')));
            continue;
        }
        const QByteArray here = reached + '/' + name;
        if (underSystemTree(here))
            return true;
        struct stat st;
        if (::lstat(here.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            // Not there (the rest is as written) or not a link.
            reached = here;
            continue;
        }
        if (++links > MaxLinksFollowed)
            return false; // a loop: the system opens nothing there
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(here.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size()) {
            reached = here;
            continue;
        }
        target.truncate(n);
        if (target.startsWith('/'))
            reached.clear();
        QList<QByteArray> names = pathNames(target);
        std::reverse(names.begin(), names.end());
        left += names;
    }
    return false;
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
