/*
 * Opens a pseudo-terminal pair, keeps the far side open in raw mode, and turns the master's
 * readiness into callbacks on the owning thread. Incoming bytes go straight to onReceived.
 * Outgoing bytes queue in pending_ and leave through flush, which the write-readiness notifier
 * resumes only after the master was found full. close undoes open in full and runs before each
 * open and on destruction, so open may be called again.
 */
#include "sim/SimPty.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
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
    // O_NOCTTY: opening the master does not make it the process's controlling terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        return {};
    const char* name = ptsname(master_);
    if (!name)
        return {};
    const QString path = QString::fromLocal8Bit(name);
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ >= 0) {
        // Raw mode lets bytes pass without line editing, echo or CR/LF translation.
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
    }
    // Non-blocking, so a read on a spurious activation or a write to a full master returns at once
    // instead of stalling the thread.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0 && onReceived)
            onReceived(QByteArray(buf, int(n)));
    });
    room_ = new QSocketNotifier(master_, QSocketNotifier::Write, this);
    // Armed only by flush when a write meets EAGAIN, since a write notifier on a descriptor with
    // room would fire on every pass of the event loop.
    room_->setEnabled(false);
    connect(room_, &QSocketNotifier::activated, this, [this] { flush(); });
    if (linkName.isEmpty())
        return path;
    // The temporary folder holds the link, and close deletes the folder along with it.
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
    // The notifiers are deleted before the descriptors close, so none is left watching a closed
    // descriptor.
    delete notifier_;
    notifier_ = nullptr;
    delete room_;
    room_ = nullptr;
    pending_.clear();
    sent_ = 0;
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
}

void SimPty::write(const QByteArray& bytes)
{
    if (master_ < 0 || bytes.isEmpty())
        return;
    pending_.append(bytes);
    flush();
}

void SimPty::flush()
{
    while (master_ >= 0 && sent_ < pending_.size()) {
        // A partial write advances sent_ and the loop goes on from there: with 10000 bytes queued
        // and 4096 taken, 5904 remain for the next pass.
        const ssize_t n = ::write(master_, pending_.constData() + sent_, size_t(pending_.size() - sent_));
        if (n > 0) {
            sent_ += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // The program is slow to read: go on when there is room.
            if (sent_ >= 65536) {
                // The sent prefix is cut off only once it reaches 64 KiB, so a large backlog is
                // not shifted on every attempt.
                pending_.remove(0, sent_);
                sent_ = 0;
            }
            room_->setEnabled(true);
            return;
        }
        break; // the far side is gone: what waits is dropped with the line
    }
    // Reached when everything is sent or the far side failed; in both cases the queue empties and
    // the write notifier is disarmed.
    pending_.clear();
    sent_ = 0;
    if (room_)
        room_->setEnabled(false);
}

} // namespace kvsim
