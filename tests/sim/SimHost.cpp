/*
 * Runs the simulated chain behind a loopback TCP server and a pseudo-terminal, all driven from one
 * worker object living in SimHost's own thread. Each SimHost call reaches the worker through a
 * blocking queued invocation, so the caller waits until the worker thread has done the work. Bytes
 * arriving on a socket or the pseudo-terminal are fed to the chain under the host's recursive
 * mutex. The replies are queued with due times and sent by a single-shot timer, while streams and
 * babble run on timers of their own. The chain is touched only under that mutex, from either
 * thread.
 */
#include "sim/SimHost.h"

#include "sim/SimPty.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <deque>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace kvsim {

// All its Qt objects are created inside the worker thread and parented to it, so they are deleted
// with it and their signals run there.
class SimWorker : public QObject {
public:
    explicit SimWorker(SimHost& host) : host_(host) { clock_.start(); }
    // Runs in the worker thread when it is deleted on the thread's finish, so the pseudo-terminal
    // and its link are closed before the host goes away.
    ~SimWorker() override { closePtyNow(); }

    quint16 listen(quint16 port)
    {
        // Built on the first startTcp call; a failed listen returns 0, which startTcp hands back
        // to its caller.
        server_ = new QTcpServer(this);
        if (!server_->listen(QHostAddress::LocalHost, port))
            return 0;
        connect(server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may cover several connections, so all pending ones are
            // taken.
            while (QTcpSocket* s = server_->nextPendingConnection()) {
                // Turns off Nagle's delay so short replies leave at once instead of being batched.
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                clients_.append(s);
                ++accepted_;
                // The socket goes along with its bytes so the replies return to the connection
                // that asked.
                connect(s, &QTcpSocket::readyRead, this, [this, s] { received(s->readAll(), s); });
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    // The connection leaves clients_ but stays counted in accepted_; deleteLater
                    // is used because the socket is still emitting this signal.
                    clients_.removeAll(s);
                    s->deleteLater();
                });
            }
        });
        return server_->serverPort();
    }

    QString openPty()
    {
        if (!pty_) {
            // Created once and reused by later opens; its input enters received with a null
            // socket, which marks the pseudo-terminal as the line.
            pty_ = new SimPty(this);
            pty_->onReceived = [this](const QByteArray& data) { received(data, nullptr); };
        }
        // A link of its own, removed when the line is dropped: a freed
        // /dev/pts/N is soon given to another process, which the program's
        // reopen would otherwise reach.
        return pty_->open("unit");
    }

    void closePtyNow()
    {
        if (pty_)
            pty_->close();
    }

    void dropClients()
    {
        // abort resets each connection at once and drops any bytes not yet sent.
        for (QTcpSocket* s : clients_)
            s->abort();
    }

    int clientCount() const { return int(clients_.size()); }
    int acceptedCount() const { return accepted_; }

    // Calling it again only restarts the one timer with the new period.
    void startBabble(int everyMs)
    {
        if (!babble_) {
            babble_ = new QTimer(this);
            connect(babble_, &QTimer::timeout, this, [this] {
                QByteArray chunk;
                {
                    std::lock_guard<std::recursive_mutex> lock(host_.mutex_);
                    // The knobs are read fresh on each tick, so the timer stops itself once
                    // babbleMs is no longer positive or the chunk is empty.
                    if (host_.chain_.knobs.babbleMs > 0)
                        chunk = host_.chain_.knobs.babbleChunk;
                }
                if (chunk.isEmpty()) {
                    babble_->stop();
                    return;
                }
                // Babble goes to every open line: the pseudo-terminal and all TCP clients.
                writePty(chunk);
                for (QTcpSocket* s : clients_)
                    writeSocket(s, chunk);
            });
        }
        babble_->start(everyMs);
    }

private:
    // Copies what it needs out of the chain under the lock, then sends and sleeps without holding
    // it.
    void received(const QByteArray& data, QTcpSocket* socket)
    {
        QList<SimOutput> outputs;
        bool newStream = false;
        int paceMs = 1;
        int stallMs = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(host_.mutex_);
            const int before = host_.chain_.streamsStarted;
            outputs = host_.chain_.feed(data);
            // A change in streamsStarted across the feed tells whether these bytes began a stream.
            newStream = host_.chain_.streamsStarted != before;
            paceMs = host_.chain_.streamPaceMs();
            stallMs = host_.chain_.knobs.hostStallMs;
        }
        if (newStream)
            startStream(socket, paceMs);
        for (qsizetype i = 0; i < outputs.size(); ++i) {
            const SimOutput& o = outputs[i];
            // Each piece is due its delay after the one before it, and goes
            // out only after every piece queued before it, however late this
            // thread gets here.
            nextFree_ = std::max(nextFree_, clock_.elapsed()) + o.delayMs;
            // With hostStallMs set, the thread sleeps halfway through the pieces (before piece 2
            // of 4). No timer fires meanwhile, and the later pieces are timed from the later
            // clock.
            if (stallMs > 0 && i == outputs.size() / 2)
                QThread::msleep(ulong(stallMs));
            // A null socket means the pseudo-terminal; target is a QPointer, so it reads null if
            // the socket has been deleted and that piece is then not written.
            outbox_.push_back({nextFree_, o.bytes, socket, socket == nullptr, o.dropLine});
        }
        sendDue();
    }

    // Sends the queued pieces that are due, in the order they were queued,
    // and waits for the next one.
    void sendDue()
    {
        // Created once, single-shot and precise, and re-armed below for whichever piece is at the
        // front.
        if (!outboxTimer_) {
            outboxTimer_ = new QTimer(this);
            outboxTimer_->setSingleShot(true);
            outboxTimer_->setTimerType(Qt::PreciseTimer);
            connect(outboxTimer_, &QTimer::timeout, this, [this] { sendDue(); });
        }
        // Only the front is checked: nextFree_ never goes back while delays are not negative, so
        // due times rise along the queue.
        while (!outbox_.empty() && outbox_.front().due <= clock_.elapsed()) {
            Piece piece = std::move(outbox_.front());
            outbox_.pop_front();
            // Bytes after which the line drops are held back until the close,
            // so they reach the far end in one piece with it: the program sees
            // the reply and the closed connection at the same moment.
            if (piece.dropLine && piece.target && !piece.toPty)
                holdUntilClose(piece.target);
            if (piece.toPty)
                writePty(piece.bytes);
            else if (piece.target)
                writeSocket(piece.target, piece.bytes);
            // The line drops after its bytes are written, closing the pseudo-terminal or aborting
            // that socket.
            if (piece.dropLine) {
                if (piece.toPty)
                    closePtyNow();
                else if (piece.target)
                    piece.target->abort();
            }
        }
        if (!outbox_.empty())
            outboxTimer_->start(int(std::max<qint64>(0, outbox_.front().due - clock_.elapsed())));
    }

    // Sends the chain's stream to the line it was asked on, one piece a pace,
    // until it ends or an ESC cancels it.
    void startStream(QTcpSocket* socket, int paceMs)
    {
        // Each tick takes the next chunk under the lock. The timer stops only when the chunk is
        // empty and the chain is not waiting.
        if (!stream_) {
            stream_ = new QTimer(this);
            connect(stream_, &QTimer::timeout, this, [this] {
                QByteArray chunk;
                bool waiting = false;
                {
                    std::lock_guard<std::recursive_mutex> lock(host_.mutex_);
                    chunk = host_.chain_.streamChunk();
                    waiting = chunk.isEmpty() && host_.chain_.streamWaiting();
                }
                if (chunk.isEmpty()) {
                    // A paged stream waiting for its LF is asked again at the next pace.
                    if (!waiting)
                        stream_->stop();
                    return;
                }
                if (streamToPty_)
                    writePty(chunk);
                else if (streamSocket_)
                    writeSocket(streamSocket_, chunk);
            });
        }
        // A new stream retargets the one timer to the line that asked, replacing any stream still
        // running.
        streamToPty_ = socket == nullptr;
        streamSocket_ = socket;
        stream_->start(paceMs);
    }

    void writePty(const QByteArray& bytes)
    {
        if (pty_)
            pty_->write(bytes);
    }
    static void holdUntilClose(QTcpSocket* socket)
    {
        const int on = 1;
        if (const qintptr fd = socket->socketDescriptor(); fd >= 0)
            ::setsockopt(int(fd), IPPROTO_TCP, TCP_CORK, &on, sizeof on);
    }
    static void writeSocket(QTcpSocket* socket, const QByteArray& bytes)
    {
        socket->write(bytes);
        // Pushes the bytes to the system now instead of at the next event loop pass.
        socket->flush();
    }

    SimHost& host_;
    QTimer* babble_ = nullptr;
    QTimer* stream_ = nullptr;
    bool streamToPty_ = false;
    // Becomes null if the socket is deleted, after which stream chunks for it are not written.
    QPointer<QTcpSocket> streamSocket_;
    QTcpServer* server_ = nullptr;
    QList<QTcpSocket*> clients_;
    // Counts every connection ever accepted and never goes down.
    int accepted_ = 0;
    SimPty* pty_ = nullptr;
    QElapsedTimer clock_;
    // The clock time at which the most recently queued piece is due.
    qint64 nextFree_ = 0;
    // Pieces of replies waiting for their time, in the order they go out.
    struct Piece {
        qint64 due;
        QByteArray bytes;
        QPointer<QTcpSocket> target;
        bool toPty;
        bool dropLine;
    };
    std::deque<Piece> outbox_;
    QTimer* outboxTimer_ = nullptr;
};

SimHost::SimHost(int unitCount) : chain_(unitCount)
{
    worker_ = new SimWorker(*this);
    // Moved before the thread starts, so every later call to the worker runs in that thread.
    worker_->moveToThread(&thread_);
    // The worker is deleted inside its own thread as the thread finishes.
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

SimHost::~SimHost()
{
    // Waiting for the thread means the worker, which holds host_, is gone before chain_ and mutex_
    // are destroyed after this body.
    thread_.quit();
    thread_.wait();
}

quint16 SimHost::startTcp(quint16 port)
{
    quint16 result = 0;
    // The caller blocks until the worker has run the lambda, so capturing locals by reference is
    // sound. It must not be called from the worker thread itself, which would deadlock.
    QMetaObject::invokeMethod(worker_, [&] { result = worker_->listen(port); }, Qt::BlockingQueuedConnection);
    return result;
}

QString SimHost::startPty()
{
    QString path;
    QMetaObject::invokeMethod(worker_, [&] { path = worker_->openPty(); }, Qt::BlockingQueuedConnection);
    return path;
}

QStringList SimHost::commandLog()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Returns a copy taken under the lock, so the caller may read it while the worker keeps
    // logging.
    return chain_.commandLog;
}

void SimHost::clearLog()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    chain_.commandLog.clear();
}

void SimHost::dropTcpConnections()
{
    QMetaObject::invokeMethod(worker_, [this] { worker_->dropClients(); }, Qt::BlockingQueuedConnection);
}

void SimHost::closePty()
{
    QMetaObject::invokeMethod(worker_, [this] { worker_->closePtyNow(); }, Qt::BlockingQueuedConnection);
}

void SimHost::startBabble(int everyMs, const QByteArray& chunk)
{
    // The knobs are set under the lock before the timer starts, so its first tick finds them.
    withChain([&](SimChain& chain) {
        chain.knobs.babbleMs = everyMs;
        chain.knobs.babbleChunk = chunk;
    });
    QMetaObject::invokeMethod(worker_, [this, everyMs] { worker_->startBabble(everyMs); }, Qt::BlockingQueuedConnection);
}

int SimHost::tcpConnectionCount()
{
    int n = 0;
    QMetaObject::invokeMethod(worker_, [&] { n = worker_->clientCount(); }, Qt::BlockingQueuedConnection);
    return n;
}

int SimHost::tcpConnectionsAccepted()
{
    int n = 0;
    QMetaObject::invokeMethod(worker_, [&] { n = worker_->acceptedCount(); }, Qt::BlockingQueuedConnection);
    return n;
}

} // namespace kvsim
