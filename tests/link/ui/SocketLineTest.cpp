// The program's TCP line against a plain listening socket of the test: what it
// sends goes out at once and in order, every byte is told gone once it left,
// what arrives reaches the engine's callback even while that callback runs a
// loop of its own, and nothing is taken for a unit that closed its end.

#include "link/ui/QtLines.h"
#include "support/OutsideProgram.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

using namespace kv;

namespace {

// A listening socket on 127.0.0.1 and the one connection it takes, and the
// bytes the line told gone on it.
struct Peer {
    int listener = -1;
    int fd = -1;
    quint16 port = 0;
    qint64 told = 0;
    Peer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(listener, 1) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~Peer()
    {
        if (fd >= 0)
            ::close(fd);
        if (listener >= 0)
            ::close(listener);
    }
    // Connects the line and takes the connection.
    bool connect(QtSocketLine& line)
    {
        if (port == 0 || line.connectTo("127.0.0.1", port) != 0)
            return false;
        line.onBytesWritten = [this](qint64 n) { told += n; };
        if (!kvtest::WaitUntil([&] { return line.state() == SocketState::Connected; }))
            return false;
        fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        return fd >= 0;
    }
    // What arrives, read without turning the program's event loop; waited
    // for to the test's own time-out.
    QByteArray readArrived()
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kvtest::TestTimeOut::remainingMs()) != 1)
            return {};
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }
};

} // namespace

TEST(SocketLine, ACommandGoesOutBeforeTheEventLoopTurnsAgain)
{
    Peer peer;
    QtSocketLine line;
    ASSERT_TRUE(peer.connect(line));
    ASSERT_TRUE(line.send("vers\r"));
    EXPECT_EQ(peer.readArrived(), "vers\r");
    // A second one too, once the first has gone.
    ASSERT_TRUE(line.send("site\r"));
    EXPECT_EQ(peer.readArrived(), "site\r");
}

TEST(SocketLine, WhatTheSocketCannotTakeAtOnceFollowsInOrder)
{
    Peer peer;
    QtSocketLine line;
    ASSERT_TRUE(peer.connect(line));
    // Far more than the kernel takes at once, then more behind it.
    QByteArray big(24 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char('A' + i % 23);
    ASSERT_TRUE(line.send(big));
    ASSERT_TRUE(line.send("tail\r"));
    ASSERT_TRUE(line.send("end\r"));
    const QByteArray expected = big + "tail\rend\r";
    QByteArray got;
    ::fcntl(peer.fd, F_SETFL, ::fcntl(peer.fd, F_GETFL) | O_NONBLOCK);
    (void)kvtest::WaitUntil(
        [&] {
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(peer.fd, buffer, sizeof buffer)) > 0)
                got.append(buffer, n);
            return got.size() >= expected.size();
        });
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the bytes came out of order";
    EXPECT_TRUE(kvtest::WaitUntil([&] { return peer.told == expected.size(); }))
        << peer.told << " of " << expected.size() << " bytes told gone";
}

// The unit answers and closes its end at once (its reply and its FIN come in
// one segment): the command written from inside the reply's callback, while
// the socket still reads as connected, is refused and never told gone.
TEST(SocketLine, NothingIsTakenForAUnitThatClosedItsEnd)
{
    Peer peer;
    QtSocketLine line;
    ASSERT_TRUE(peer.connect(line));
    ASSERT_TRUE(line.send("port 04000\r"));
    EXPECT_EQ(peer.told, 11);
    EXPECT_EQ(peer.readArrived(), "port 04000\r");

    int calls = 0;
    bool taken = true;
    int stateThen = SocketState::Closed;
    line.onDataArrival = [&] {
        if (++calls > 1)
            return;
        line.readAll();
        stateThen = line.state();
        taken = line.send("ipwr\r");
    };
    const int cork = 1;
    ASSERT_EQ(::setsockopt(peer.fd, IPPROTO_TCP, TCP_CORK, &cork, sizeof cork), 0);
    ASSERT_EQ(::write(peer.fd, "\r\n>", 3), 3);
    ::close(std::exchange(peer.fd, -1)); // the FIN goes with the held reply
    ASSERT_TRUE(kvtest::WaitUntil([&] { return calls >= 1; }));
    EXPECT_EQ(stateThen, SocketState::Connected) << "the close was already seen: nothing to show";
    EXPECT_FALSE(taken);
    EXPECT_EQ(peer.told, 11);
}

TEST(SocketLine, BytesArrivingWhileTheCallbackRunsALoopStillReachIt)
{
    Peer peer;
    QtSocketLine line;
    ASSERT_TRUE(peer.connect(line));
    QByteArray received;
    int calls = 0;
    bool heardInsideLoop = false;
    line.onDataArrival = [&] {
        ++calls;
        received += line.readAll();
        if (calls != 1)
            return;
        // A window's loop run from inside the callback: the next bytes still arrive.
        QEventLoop loop;
        QTimer giveUp;
        QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
        giveUp.start(kvtest::TestTimeOut::remainingMs());
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (received.endsWith("\r\n>")) {
                heardInsideLoop = true;
                loop.quit();
            }
        });
        check.start(5);
        ASSERT_EQ(::write(peer.fd, "rest\r\n>", 7), 7);
        loop.exec();
    };
    ASSERT_EQ(::write(peer.fd, "first ", 6), 6);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return calls >= 2; }));
    EXPECT_TRUE(heardInsideLoop);
    EXPECT_EQ(received, "first rest\r\n>");
}
