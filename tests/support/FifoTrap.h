#pragma once
// A FIFO that notes whether anyone opened it for reading. Such a reader would
// wait for a writer for ever; the trap's writer lets it go (it opens and
// closes the writing end, so the reader sees the end of the file), so a test
// of a program that opens it fails instead of hanging.

#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kvtest {

class FifoTrap {
public:
    explicit FifoTrap(const QString& path) : path_(QFile::encodeName(path))
    {
        made_ = ::mkfifo(path_.constData(), 0600) == 0;
        if (made_)
            watcher_ = std::thread([this] { watch(); });
    }
    ~FifoTrap()
    {
        done_ = true;
        if (watcher_.joinable())
            watcher_.join();
    }
    FifoTrap(const FifoTrap&) = delete;
    FifoTrap& operator=(const FifoTrap&) = delete;

    bool made() const { return made_; }
    // Someone opened the FIFO for reading.
    bool opened() const { return opened_; }

private:
    void watch()
    {
        while (!done_) {
            // Opening the writing end without blocking works only while a
            // reader holds the FIFO.
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                opened_ = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    QByteArray path_;
    bool made_ = false;
    std::atomic<bool> opened_{false};
    std::atomic<bool> done_{false};
    std::thread watcher_;
};

} // namespace kvtest
