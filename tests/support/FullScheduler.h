#pragma once
// A scheduler's address on the loopback (127.0.0.1 and a port) where a
// connect waits: the port is listened on, but its queue of connections is
// full and never taken from, so the system drops each new attempt and the
// connecting side keeps trying, as with a scheduler that accepts late or a
// host slow to reach. While it lives, CUPS_SERVER points libcups at it.

#include "support/SchedulerAt.h"

#include <QString>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace kvtest {

class FullScheduler {
public:
    FullScheduler()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 0) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        // The one connection the queue holds.
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (filler_ < 0 || ::connect(filler_, reinterpret_cast<sockaddr*>(&address), size) != 0)
            return;
        at_.emplace(QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port)));
    }
    ~FullScheduler()
    {
        at_.reset();
        if (filler_ >= 0)
            ::close(filler_);
        if (listener_ >= 0)
            ::close(listener_);
    }
    FullScheduler(const FullScheduler&) = delete;
    FullScheduler& operator=(const FullScheduler&) = delete;

    bool ready() const { return at_.has_value(); }

private:
    int listener_ = -1;
    int filler_ = -1;
    std::optional<SchedulerAt> at_;
};

} // namespace kvtest
