/*
 * Runs the relay's TCP server on a worker thread while tests drive it from their own thread.
 * SimRelay owns that thread and the shared state (validation line, unit and busy tables, knobs,
 * log) behind mutex_. The worker reads this state under the same lock and keeps its per-connection
 * sessions to itself. start and connectionCount run on the worker thread and block the caller
 * until they return. Each connection steps through validation, unit id and joined stages, and
 * every server text leaves through single-shot timers, so delays and chunking follow the knobs.
 */
#include "sim/SimRelay.h"

#include "sim/SimHost.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace kvsim {

namespace {
// One connection's progress; line collects the current line until CR, and unit is set only on
// reaching Joined.
struct Session {
    enum Stage { Validation, UnitId, Joined, Done } stage = Validation;
    QByteArray line;
    SimHost* unit = nullptr;
    QByteArray tail; // the last bytes carried, to find ESC "disc" CR
};
} // namespace

class SimRelayWorker : public QObject {
public:
    explicit SimRelayWorker(SimRelay& relay) : relay_(relay) {}

    // Port 0 lets the system pick a free port; 0 is returned when listening fails.
    quint16 listen()
    {
        server_ = new QTcpServer(this);
        if (!server_->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_->nextPendingConnection())
                accept(s);
        });
        return server_->serverPort();
    }
    int count() const { return int(sessions_.size()); }

private:
    void log(const QString& text)
    {
        std::lock_guard<std::mutex> lock(relay_.mutex_);
        relay_.log_ << text;
    }
    SimRelayKnobs knobs()
    {
        std::lock_guard<std::mutex> lock(relay_.mutex_);
        return relay_.knobs_;
    }
    // Server texts, whole or in pieces a few milliseconds apart.
    void say(QTcpSocket* s, const QByteArray& text, int delayMs = 0)
    {
        // Pieces of splitChunk bytes go out 5 ms apart: "\r\nUnit>" with a chunk of 3 leaves as
        // "\r\nU", "nit" and ">" at 0, 5 and 10 ms past the delay. QPointer skips pieces whose
        // socket is already gone.
        const int split = knobs().splitChunk;
        QPointer<QTcpSocket> target(s);
        int at = 0, step = 0;
        do {
            const QByteArray piece = split > 0 ? text.mid(at, split) : text;
            QTimer::singleShot(delayMs + step * 5, this, [target, piece] {
                if (target) {
                    target->write(piece);
                    target->flush();
                }
            });
            at += split > 0 ? split : int(text.size());
            ++step;
        } while (at < text.size());
    }

    void accept(QTcpSocket* s)
    {
        // Low delay turns off Nagle's algorithm, so small pieces leave at once and keep their
        // timing.
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        sessions_.insert(s, Session{});
        log("connection");
        connect(s, &QTcpSocket::readyRead, this, [this, s] { received(s, s->readAll()); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // The session goes at once, so count() stops including it, while the socket itself is
            // deleted later.
            sessions_.remove(s);
            log("closed");
            s->deleteLater();
        });
        const SimRelayKnobs k = knobs();
        if (!k.silent)
            say(s, k.banner + ">");
    }

    void received(QTcpSocket* s, const QByteArray& data)
    {
        // Once joined, every read goes to carry unparsed.
        Session& session = sessions_[s];
        if (session.stage == Session::Joined) {
            carry(s, session, data);
            return;
        }
        for (char c : data) {
            // LF is ignored and CR ends a line; characters past 256 in one line are dropped.
            if (c == '\n')
                continue;
            if (c != '\r') {
                if (session.line.size() < 256)
                    session.line += c;
                continue;
            }
            // The line is copied out and cleared before dispatch. In the Done stage lines are
            // still collected, but neither branch acts on them.
            const QByteArray line = session.line;
            session.line.clear();
            if (session.stage == Session::Validation) {
                bool ok = false;
                {
                    std::lock_guard<std::mutex> lock(relay_.mutex_);
                    ok = line == relay_.validation_;
                }
                log(ok ? "validation accepted" : "validation refused");
                if (!ok) {
                    // A refused line closes the connection, and the rest of this read is not
                    // looked at.
                    s->disconnectFromHost();
                    return;
                }
                session.stage = Session::UnitId;
                say(s, "\r\nUnit>");
            } else if (session.stage == Session::UnitId) {
                log("unit " + QString::fromLatin1(line));
                SimHost* unit = nullptr;
                bool busy = false;
                {
                    std::lock_guard<std::mutex> lock(relay_.mutex_);
                    unit = relay_.units_.value(line);
                    busy = relay_.busy_.contains(line);
                }
                // Busy is checked first, so an id that is both attached and busy answers BUSY and
                // stays at the unit-id stage for another try.
                if (busy) {
                    log("BUSY");
                    say(s, "\r\nBUSY\r\n>");
                } else if (!unit) {
                    log("FAILED>");
                    say(s, "\r\nFAILED>");
                } else {
                    session.stage = Session::Joined;
                    session.unit = unit;
                    log("CONNECTED>");
                    say(s, "\r\nCONNECTED>", knobs().connectDelayMs);
                }
                // Returning here drops any bytes that follow the id's CR in the same read.
                return;
            }
        }
    }

    // Joined: the bytes go to the unit, except the session's end.
    void carry(QTcpSocket* s, Session& session, const QByteArray& data)
    {
        // The last 16 bytes are kept across reads, so ESC "disc" CR is found even when split, e.g.
        // ESC "di" in one read and "sc" CR in the next.
        session.tail = (session.tail + data).right(16);
        // Logged only when a read holds exactly one "~".
        if (data == "~")
            log("rx ~");
        const QByteArray disc = QByteArray(1, '\x1b') + "disc\r";
        if (session.tail.endsWith(disc)) {
            log("disc");
            // Done is set before the knob is read, so even with discIgnored later bytes are no
            // longer carried to the unit.
            session.stage = Session::Done;
            if (knobs().discIgnored)
                return;
            say(s, "\r\n>\r\n>");
            QPointer<QTcpSocket> target(s);
            // The close comes 300 ms after the prompts are queued at no delay, so they reach the
            // program first.
            QTimer::singleShot(300, this, [target] {
                if (target)
                    target->disconnectFromHost();
            });
            return;
        }
        // Each output's delay counts from the previous one, so delays add up: 10 and 20 ms send at
        // 10 and 30 ms.
        const QList<SimOutput> outputs = session.unit->withChain([&](SimChain& c) { return c.feed(data); });
        QPointer<QTcpSocket> target(s);
        int at = 0;
        for (const SimOutput& o : outputs) {
            at += o.delayMs;
            QTimer::singleShot(at, this, [target, bytes = o.bytes] {
                if (target) {
                    target->write(bytes);
                    target->flush();
                }
            });
        }
    }

    SimRelay& relay_;
    QTcpServer* server_ = nullptr;
    QHash<QTcpSocket*, Session> sessions_;
};

SimRelay::SimRelay(QByteArray validationLine) : validation_(std::move(validationLine))
{
    // The worker has no parent so it can move to the thread; it is scheduled for deletion when the
    // thread finishes.
    worker_ = new SimRelayWorker(*this);
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

SimRelay::~SimRelay()
{
    // Waiting for the thread ensures no worker code still touches the state being destroyed.
    thread_.quit();
    thread_.wait();
}

quint16 SimRelay::start()
{
    quint16 port = 0;
    // listen runs on the worker's thread while the caller waits for the port, so this must not be
    // called from the worker's own thread.
    QMetaObject::invokeMethod(worker_, [&] { port = worker_->listen(); }, Qt::BlockingQueuedConnection);
    return port;
}

void SimRelay::attach(const QByteArray& unitId, SimHost& chain)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A second attach under the same id replaces the first.
    units_.insert(unitId, &chain);
}

void SimRelay::setBusy(const QByteArray& unitId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // busy_ is never cleared, so the id answers BUSY for the relay's whole life.
    busy_ << unitId;
}

void SimRelay::setKnobs(const SimRelayKnobs& knobs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    knobs_ = knobs;
}

QStringList SimRelay::log()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Returned as a copy, so the caller can read it while the worker goes on logging.
    return log_;
}

int SimRelay::connectionCount()
{
    int n = 0;
    QMetaObject::invokeMethod(worker_, [&] { n = worker_->count(); }, Qt::BlockingQueuedConnection);
    return n;
}

} // namespace kvsim
