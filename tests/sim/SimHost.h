#pragma once
// Runs a simulated unit chain in a thread of its own and carries it over TCP on
// 127.0.0.1 and over a pseudo-terminal. Its own thread lets the program block
// (the baud probe waits on the serial line) while the unit still answers.

#include "sim/SimUnit.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <mutex>

namespace kvsim {

class SimWorker;

class SimHost {
public:
    explicit SimHost(int unitCount = 1);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    // Listens on 127.0.0.1; returns the port (0 asks for any free port).
    quint16 startTcp(quint16 port = 0);
    // Opens a pseudo-terminal; returns a link to the side the program opens,
    // removed when the pseudo-terminal closes.
    QString startPty();

    // Runs f on the chain under the lock: set replies, handlers and knobs.
    template <class F>
    auto withChain(F&& f)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return f(chain_);
    }
    QStringList commandLog();
    void clearLog();
    // Drops the line: closes every TCP connection, or the pseudo-terminal.
    void dropTcpConnections();
    void closePty();
    // The unit babbles: a chunk every everyMs on the open line until it receives ESC.
    void startBabble(int everyMs, const QByteArray& chunk = "BABBLE ");
    int tcpConnectionCount();
    // Every TCP connection taken since the start, those closed since included.
    int tcpConnectionsAccepted();

private:
    friend class SimWorker;
    std::recursive_mutex mutex_;
    SimChain chain_;
    QThread thread_;
    SimWorker* worker_ = nullptr;
};

} // namespace kvsim
