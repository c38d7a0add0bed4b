#include "sim/SimPty.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <poll.h>
#include <cerrno>
#include <cstdlib>

namespace kvsim {

SimPty::SimPty(QObject* parent) : QObject(parent) {}

SimPty::~SimPty()
{
    close();
}

QString SimPty::open(const QString& linkName)
{
    close();
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        return {};
    const char* name = ptsname(master_);
    if (!name)
        return {};
    const QString path = QString::fromLocal8Bit(name);
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ >= 0) {
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0 && onReceived)
            onReceived(QByteArray(buf, int(n)));
    });
    if (linkName.isEmpty())
        return path;
    linkDir_ = std::make_unique<QTemporaryDir>();
    link_ = linkDir_->path() + "/" + linkName;
    if (!QFile::link(path, link_))
        return {};
    return link_;
}

void SimPty::close()
{
    if (!link_.isEmpty())
        QFile::remove(link_);
    link_.clear();
    linkDir_.reset();
    delete notifier_;
    notifier_ = nullptr;
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
}

void SimPty::write(const QByteArray& bytes)
{
    qsizetype at = 0;
    while (master_ >= 0 && at < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EAGAIN) {
            // The far side is slow to read: wait for room rather than drop a stream's bytes.
            pollfd room{master_, POLLOUT, 0};
            if (::poll(&room, 1, 200) > 0)
                continue;
        }
        if (n <= 0)
            break;
        at += n;
    }
}

} // namespace kvsim
