#pragma once
// A file system of one file whose reads wait, as a file on a network share
// that stopped answering does: a FUSE file system served by a thread of this
// process, speaking the kernel's protocol itself (no library). Looking the
// file up, its attributes, its open and the file system's statistics are
// answered at once; a read of the file waits until release(), then reads
// its text. So that a program that waits for the read on the test's own
// thread fails the test instead of hanging it, a held read is also let go a
// little before the test's own time-out.
//
// Mounting takes /dev/fuse and the right to mount: the caller runs in a
// mount namespace of its own (which takes the mount with it when it ends).
// problem() says why it could not be mounted.

#include "support/OutsideProgram.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fuse.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kvtest {

class HungFileSystem {
public:
    HungFileSystem(const QString& mountPoint, const QByteArray& name, const QByteArray& text)
        : mountPoint_(QFile::encodeName(mountPoint)), name_(name), text_(text),
          giveUp_(std::max(0, TestTimeOut::remainingMs() - GiveUpBeforeTimeOutMs))
    {
        fd_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) {
            problem_ = std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
            return;
        }
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0) {
            problem_ = std::string("no eventfd: ") + std::strerror(errno);
            return;
        }
        const std::string options = "fd=" + std::to_string(fd_) + ",rootmode=40000,user_id=" +
                                    std::to_string(::getuid()) + ",group_id=" + std::to_string(::getgid());
        if (::mount("kelvara-share", mountPoint_.constData(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            problem_ = std::string("a FUSE file system cannot be mounted here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        server_ = std::thread([this] { serve(); });
    }
    ~HungFileSystem()
    {
        release();
        if (mounted_)
            ::umount2(mountPoint_.constData(), MNT_DETACH);
        stop_ = true;
        wake();
        if (server_.joinable())
            server_.join();
        if (wake_ >= 0)
            ::close(wake_);
        if (fd_ >= 0)
            ::close(fd_); // ends what still waits on it
    }
    HungFileSystem(const HungFileSystem&) = delete;
    HungFileSystem& operator=(const HungFileSystem&) = delete;

    // Empty once mounted.
    const std::string& problem() const { return problem_; }
    QString filePath() const { return QFile::decodeName(mountPoint_ + '/' + name_); }
    // A read of the file waits now.
    bool readHeld() const
    {
        std::lock_guard lock(m_);
        return !held_.empty();
    }
    // Reads of the file came so far (answered or not).
    int reads() const { return reads_; }
    // Every read, held now or to come, reads the text.
    void release()
    {
        {
            std::lock_guard lock(m_);
            released_ = true;
        }
        wake();
    }

private:
    static constexpr int GiveUpBeforeTimeOutMs = 5000;
    static constexpr uint64_t FileNode = 2;

    struct Read {
        uint64_t unique;
        uint64_t offset;
        uint32_t size;
    };

    void wake()
    {
        if (wake_ >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
        }
    }

    void serve()
    {
        std::vector<char> buffer(FUSE_MIN_READ_BUFFER + 1024 * 1024);
        while (!stop_) {
            bool answerHeld = false;
            {
                std::lock_guard lock(m_);
                answerHeld = released_ || giveUp_.hasExpired();
            }
            if (answerHeld)
                answerHeldReads();
            pollfd p[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
            const int wait = readHeld() ? int(std::max<qint64>(1, giveUp_.remainingTime())) : -1;
            if (::poll(p, 2, wait) < 0 && errno != EINTR)
                return;
            if (p[1].revents & POLLIN) {
                uint64_t count;
                [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
            }
            if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL))
                return;
            if (!(p[0].revents & POLLIN))
                continue;
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR || errno == ENOENT)
                    continue;
                return; // unmounted
            }
            handle(buffer.data(), size_t(n));
        }
        answerHeldReads(); // released: nothing is left waiting
    }

    void answer(uint64_t unique, int error, const void* data = nullptr, size_t size = 0)
    {
        std::vector<char> out(sizeof(fuse_out_header) + size);
        fuse_out_header header{};
        header.len = uint32_t(out.size());
        header.error = -error;
        header.unique = unique;
        std::memcpy(out.data(), &header, sizeof header);
        if (size)
            std::memcpy(out.data() + sizeof header, data, size);
        [[maybe_unused]] const ssize_t n = ::write(fd_, out.data(), out.size());
    }

    fuse_attr attributes(uint64_t node) const
    {
        fuse_attr a{};
        a.ino = node;
        a.uid = ::getuid();
        a.gid = ::getgid();
        a.blksize = 4096;
        if (node == FileNode) {
            a.mode = S_IFREG | 0644;
            a.nlink = 1;
            a.size = uint64_t(text_.size());
            a.blocks = (a.size + 511) / 512;
        } else {
            a.mode = S_IFDIR | 0755;
            a.nlink = 2;
        }
        return a;
    }

    void answerRead(const Read& r)
    {
        const qsizetype from = qsizetype(std::min<uint64_t>(r.offset, uint64_t(text_.size())));
        const QByteArray part = text_.mid(from, r.size);
        answer(r.unique, 0, part.constData(), size_t(part.size()));
    }

    void answerHeldReads()
    {
        std::vector<Read> held;
        {
            std::lock_guard lock(m_);
            held.swap(held_);
        }
        for (const Read& r : held)
            answerRead(r);
    }

    void handle(const char* request, size_t size)
    {
        fuse_in_header in{};
        if (size < sizeof in)
            return;
        std::memcpy(&in, request, sizeof in);
        const char* argument = request + sizeof in;
        const size_t argumentSize = size - sizeof in;
        switch (in.opcode) {
        case FUSE_INIT: {
            fuse_init_in asked{};
            std::memcpy(&asked, argument, std::min(sizeof asked, argumentSize));
            fuse_init_out o{};
            o.major = FUSE_KERNEL_VERSION;
            o.minor = std::min<uint32_t>(asked.minor, FUSE_KERNEL_MINOR_VERSION);
            o.max_readahead = asked.max_readahead;
            o.max_background = 1;
            o.congestion_threshold = 1;
            o.max_write = 4096;
            o.time_gran = 1;
            answer(in.unique, 0, &o, asked.minor < 23 ? FUSE_COMPAT_22_INIT_OUT_SIZE : sizeof o);
            return;
        }
        case FUSE_LOOKUP: {
            const QByteArray name(argument, qsizetype(strnlen(argument, argumentSize)));
            if (in.nodeid != FUSE_ROOT_ID || name != name_) {
                answer(in.unique, ENOENT);
                return;
            }
            fuse_entry_out o{};
            o.nodeid = FileNode;
            o.attr = attributes(FileNode);
            answer(in.unique, 0, &o, sizeof o);
            return;
        }
        case FUSE_GETATTR: {
            fuse_attr_out o{};
            o.attr = attributes(in.nodeid);
            answer(in.unique, 0, &o, sizeof o);
            return;
        }
        case FUSE_OPEN:
        case FUSE_OPENDIR: {
            fuse_open_out o{};
            o.fh = 1;
            o.open_flags = in.opcode == FUSE_OPEN ? FOPEN_DIRECT_IO : 0; // every read comes here
            answer(in.unique, 0, &o, sizeof o);
            return;
        }
        case FUSE_READ: {
            fuse_read_in r{};
            std::memcpy(&r, argument, std::min(sizeof r, argumentSize));
            ++reads_;
            const Read read{in.unique, r.offset, r.size};
            {
                std::lock_guard lock(m_);
                if (!released_ && !giveUp_.hasExpired()) {
                    held_.push_back(read);
                    return;
                }
            }
            answerRead(read);
            return;
        }
        case FUSE_STATFS: {
            fuse_statfs_out o{};
            o.st.bsize = 4096;
            o.st.frsize = 4096;
            o.st.namelen = 255;
            answer(in.unique, 0, &o, sizeof o);
            return;
        }
        case FUSE_READDIR:
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR:
        case FUSE_FLUSH:
        case FUSE_ACCESS:
        case FUSE_DESTROY:
            answer(in.unique, 0);
            return;
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT:
            return; // nothing is answered to these
        default:
            answer(in.unique, ENOSYS);
            return;
        }
    }

    QByteArray mountPoint_;
    QByteArray name_;
    QByteArray text_;
    QDeadlineTimer giveUp_;
    std::string problem_;
    int fd_ = -1;
    int wake_ = -1;
    bool mounted_ = false;
    std::atomic_bool stop_{false};
    std::atomic_int reads_{0};
    mutable std::mutex m_;
    bool released_ = false;
    std::vector<Read> held_;
    std::thread server_;
};

} // namespace kvtest
