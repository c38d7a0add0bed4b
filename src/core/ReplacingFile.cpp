#include "core/ReplacingFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {
// Bytes of a chosen file held before they are written out: the PDF engine
// and the reports hand over many small pieces.
constexpr qsizetype HeldBytes = 64 * 1024;
// Symbolic links followed to the file a chosen name stands for, as the system
// follows them itself.
constexpr int MaxLinks = 40;
// Names tried for the temporary file before giving up.
constexpr int MaxTries = 100;

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The path the chain of symbolic links at `path` ends on: the path itself
// when it is no link, or names nothing. False (errno set) when a link cannot
// be read or there are too many.
bool followLinks(QByteArray& path)
{
    for (int hops = 0; hops <= MaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        QByteArray to(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), to.data(), size_t(to.size()));
        if (n < 0)
            return false;
        if (n >= to.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        to.truncate(n);
        path = to.startsWith('/') ? to : folderOf(path) + '/' + to;
    }
    errno = ELOOP;
    return false;
}

QString randomTag()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return tag;
}

void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

QString TemporaryFileName(const QString& name, const QString& tag, int nameMax)
{
    const QString tail = '.' + tag + QStringLiteral(".part");
    QString kept = name;
    while (!kept.isEmpty() && QFile::encodeName('.' + kept + tail).size() > nameMax) {
        kept.chop(1);
        if (!kept.isEmpty() && kept.back().isHighSurrogate())
            kept.chop(1);
    }
    return '.' + kept + tail;
}

ReplacingFile::ReplacingFile(ReplaceRule rule) : rule_(rule) {}

ReplacingFile::~ReplacingFile()
{
    discard();
}

QString ReplacingFile::errorText() const
{
    return qt_error_string(error_);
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
    held_.clear();
    mode_ = 0;
    temporaryPath_.clear();
    targetPath_ = targetPath;
    QByteArray target = QFile::encodeName(targetPath);
    if (target.isEmpty())
        return fail(ENOENT);

    if (rule_ == ReplaceRule::ChosenFile) {
        if (!followLinks(target))
            return fail(errno);
        struct stat st {};
        if (::stat(target.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                return fail(EISDIR);
            if (!S_ISREG(st.st_mode))
                return fail(EINVAL);
            // The system's answer, and for a superuser, to whom it says yes
            // to everything, the file's own: nobody may write it.
            if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
                return fail(errno);
            if ((st.st_mode & 0222) == 0)
                return fail(EACCES);
            mode_ = st.st_mode & 07777;
        } else if (errno != ENOENT) {
            return fail(errno);
        }
    }
    replacedPath_ = QFile::decodeName(target);

    const QByteArray folder = folderOf(target);
    const long nameMax = ::pathconf(folder.constData(), _PC_NAME_MAX);
    const QString name = QFile::decodeName(nameOf(target));
    // A file kept under its own permissions is the owner's alone until then;
    // a new one is made with those the umask gives.
    const mode_t createMode = mode_ != 0 ? 0600 : 0666;
    int error = 0;
    for (int tries = 0; tries < MaxTries; ++tries) {
        const QByteArray temporary =
            folder + '/' + QFile::encodeName(TemporaryFileName(name, randomTag(), nameMax > 0 ? int(nameMax) : NAME_MAX));
        fd_ = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd_ >= 0) {
            temporaryPath_ = QFile::decodeName(temporary);
            return true;
        }
        error = errno;
        if (error != EEXIST)
            break;
    }
    return fail(error);
}

bool ReplacingFile::writeOut(const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(EIO);
        data += n;
        size -= n;
    }
    return true;
}

bool ReplacingFile::flushHeld()
{
    if (held_.isEmpty())
        return true;
    const bool ok = writeOut(held_.constData(), held_.size());
    held_.clear();
    return ok;
}

bool ReplacingFile::write(QByteArrayView bytes)
{
    if (fd_ < 0)
        return fail(EBADF);
    if (error_ != 0)
        return false;
    if (bytes.isEmpty())
        return true;
    // A download's blocks go to the disk as they come, so a failure is told
    // at the block it struck.
    const qsizetype hold = rule_ == ReplaceRule::Download ? 0 : HeldBytes;
    if (held_.size() + bytes.size() > hold) {
        if (!flushHeld())
            return false;
        if (bytes.size() >= hold) {
            if (!writeOut(bytes.data(), bytes.size()))
                return false;
            written_ += bytes.size();
            return true;
        }
    }
    held_.append(bytes.data(), bytes.size());
    written_ += bytes.size();
    return true;
}

bool ReplacingFile::commit(const QDateTime& modified, const std::atomic<bool>* stop)
{
    if (fd_ < 0)
        return fail(EBADF);
    if (putInPlace(modified, stop))
        return true;
    discard();
    return false;
}

bool ReplacingFile::putInPlace(const QDateTime& modified, const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop && stop->load(); };
    if (stopped())
        return fail(ECANCELED);
    if (error_ != 0 || !flushHeld())
        return false;
    if (mode_ != 0 && ::fchmod(fd_, mode_t(mode_)) != 0)
        return fail(errno);
    if (modified.isValid()) {
        const qint64 ms = modified.toMSecsSinceEpoch();
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time_t(ms / 1000);
        times[1].tv_nsec = long(ms % 1000) * 1000000L;
        ::futimens(fd_, times);
    }
    if (stopped())
        return fail(ECANCELED);
    // Some file systems report a full disk only when the data is synced or
    // the file closed; some cannot sync at all (EINVAL).
    if (::fsync(fd_) != 0 && errno != EINVAL)
        return fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        return fail(errno);
    if (stopped())
        return fail(ECANCELED);
    const QByteArray from = QFile::encodeName(temporaryPath_);
    const QByteArray to = QFile::encodeName(replacedPath_);
    if (::rename(from.constData(), to.constData()) != 0)
        return fail(errno);
    // The file now lives under the target's name: nothing is removed any more.
    temporaryPath_.clear();
    syncFolder(folderOf(to));
    return true;
}

void ReplacingFile::closeFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void ReplacingFile::discard()
{
    held_.clear();
    closeFile();
    if (!temporaryPath_.isEmpty())
        ::unlink(QFile::encodeName(temporaryPath_).constData());
    temporaryPath_.clear();
}

} // namespace kv
