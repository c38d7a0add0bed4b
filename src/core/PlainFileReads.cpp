#include "core/PlainFileReads.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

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
        if (::lstat(here.constData(), &st) != 0) {
            // Not there: the rest is as written. Any other failure (a place
            // too long to name, one that cannot be looked at) leaves where
            // the path leads unknown.
            if (errno == ENOENT || errno == ENOTDIR) {
                reached = here;
                continue;
            }
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            reached = here;
            continue;
        }
        if (++links > MaxLinksFollowed)
            return true; // a loop, or more links than the system follows
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(here.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size())
            return true; // the link changed, or cannot be read
        target.truncate(n);
        if (target.startsWith('/'))
            reached.clear();
        QList<QByteArray> names = pathNames(target);
        std::reverse(names.begin(), names.end());
        left += names;
    }
    return false;
}

namespace {

std::mutex testHooksLock;

QByteArray& mountTableForTests()
{
    static QByteArray path;
    return path;
}

QByteArray mountTable()
{
    std::lock_guard lock(testHooksLock);
    const QByteArray& path = mountTableForTests();
    return path.isEmpty() ? QByteArrayLiteral("/proc/self/mountinfo") : path;
}

// Whether one of the file systems the mount table lists as devtmpfs (the
// kernel's own tree of devices, whose type is tmpfs's or ramfs's to fstatfs)
// is device `device`. True when the table cannot be read whole.
bool isDevtmpfs(dev_t device)
{
    const int fd = ::open(mountTable().constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return true;
    constexpr qsizetype MaxTable = qsizetype(16) << 20;
    constexpr qsizetype Piece = qsizetype(64) << 10;
    QByteArray table;
    for (;;) {
        const qsizetype had = table.size();
        table.resize(had + Piece);
        const qsizetype n = ReadUpTo(fd, table.data() + had, Piece);
        if (n < 0 || had + n > MaxTable) {
            ::close(fd);
            return true;
        }
        table.truncate(had + n);
        if (n < Piece)
            break;
    }
    ::close(fd);
    // "<id> <parent> <major>:<minor> <root> <mount point> <options...> - <type> <source> <options>"
    for (const QByteArray& line : table.split('\n')) {
        const qsizetype dash = line.indexOf(" - ");
        if (dash < 0)
            continue;
        const QList<QByteArray> before = line.left(dash).split(' ');
        const QList<QByteArray> after = line.mid(dash + 3).split(' ');
        if (before.size() < 3 || after.isEmpty() || after[0] != "devtmpfs")
            continue;
        const QList<QByteArray> numbers = before[2].split(':');
        bool majorOk = false, minorOk = false;
        const uint major = numbers.value(0).toUInt(&majorOk);
        const uint minor = numbers.value(1).toUInt(&minorOk);
        if (numbers.size() == 2 && majorOk && minorOk && makedev(major, minor) == device)
            return true;
    }
    return false;
}

std::function<void(const QString&)>& betweenCheckAndOpen()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

} // namespace

bool OnKernelFileSystem(int fd)
{
    struct statfs fs {};
    struct stat st {};
    if (::fstatfs(fd, &fs) != 0 || ::fstat(fd, &st) != 0)
        return true;
    // The file systems whose files the kernel makes up as they are read (or
    // that hold its devices, its settings and its objects), not a store of
    // files someone wrote. configfs has no name in the headers.
    constexpr decltype(fs.f_type) ConfigfsMagic = 0x62656570;
    switch (fs.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case AAFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case RDTGROUP_SUPER_MAGIC:
    case ConfigfsMagic:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BPF_FS_MAGIC:
    case BINFMTFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case NSFS_MAGIC:
    case USBDEVICE_SUPER_MAGIC:
    case XENFS_SUPER_MAGIC:
    case OPENPROM_SUPER_MAGIC:
        return true;
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
        return isDevtmpfs(st.st_dev);
    default:
        return false;
    }
}

int OpenOutsideSystemTrees(const QString& path, struct stat& st)
{
    if (InSystemTree(path)) {
        errno = EACCES;
        return -1;
    }
    std::function<void(const QString&)> hook;
    {
        std::lock_guard lock(testHooksLock);
        hook = betweenCheckAndOpen();
    }
    if (hook)
        hook(path);
    const int fd = OpenPlainFile(path, st);
    if (fd < 0)
        return -1;
    // What the name led to then is what counts: it may lead elsewhere now,
    // or a tree of the kernel's may be mounted where no name says so.
    if (OnKernelFileSystem(fd)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

void SetBetweenCheckAndOpenForTests(std::function<void(const QString&)> hook)
{
    std::lock_guard lock(testHooksLock);
    betweenCheckAndOpen() = std::move(hook);
}

void SetMountTableForTests(const QByteArray& path)
{
    std::lock_guard lock(testHooksLock);
    mountTableForTests() = path;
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
