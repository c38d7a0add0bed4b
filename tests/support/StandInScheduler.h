#pragma once
// A stand-in for the CUPS scheduler on a socket in a throw-away folder; while
// it lives, CUPS_SERVER points libcups at it. It takes every connection and
// reads every request, and answers as its behaviour says:
// - takesJobs: it makes each job asked for (answers Create-Job with a job
//   number, and "100 Continue" to a request that waits for it); a document
//   sent to the job is read to its end and, unless finishesJobs, never
//   answered;
// - listsQueues: it answers the questions for its queues (names, locations,
//   the default) as the real one does;
// - each answer comes answerAfterMs late (then one byte every dripMs, when
//   set), and after `answers` answers none comes any more;
// - each queue's default paper and sides, when given, are told with it.
// Without any of them it answers nothing at all. stop() makes it a scheduler
// stopped where it is: it still takes connections and reads, and answers
// nothing more, not even what it was about to send. It runs on a thread of
// its own, as a scheduler in another process would: what the program's
// event loop does never holds its answers up.

#include "support/SchedulerAt.h"

#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace kvtest {

class StandInScheduler {
public:
    static constexpr int CreateJob = 0x0005;
    static constexpr int SendDocument = 0x0006;
    static constexpr int CancelJob = 0x0008;
    static constexpr int GetDefault = 0x4001;
    static constexpr int GetPrinters = 0x4002;
    static constexpr int JobNumber = 7;

    struct Queue {
        QByteArray name;
        QByteArray location;
        bool isDefault = false;
        QByteArray media = {}; // media-default, when told
        QByteArray sides = {}; // sides-default, when told
    };
    struct Behaviour {
        bool takesJobs = false;
        bool finishesJobs = false;
        bool listsQueues = false;
        QList<Queue> queues;
        int answerAfterMs = 0;
        int dripMs = 0;   // 0: the whole answer at once
        int answers = -1; // -1: every one
    };

    explicit StandInScheduler(bool takesJobs) : StandInScheduler(jobsOnly(takesJobs)) {}
    explicit StandInScheduler(const Behaviour& behaviour) : behaviour_(behaviour)
    {
        thread_.start();
        home_->moveToThread(&thread_);
        QMetaObject::invokeMethod(home_.get(), [this] { begin(); }, Qt::BlockingQueuedConnection);
        at_.emplace(socketPath());
    }
    ~StandInScheduler()
    {
        at_.reset();
        QMetaObject::invokeMethod(home_.get(), [this] { end(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    StandInScheduler(const StandInScheduler&) = delete;
    StandInScheduler& operator=(const StandInScheduler&) = delete;

    bool listening() const { return listening_; }
    // From now on nothing is answered.
    void stop() { stopped_ = true; }
    // Every connection made to it was closed by the other side.
    bool allClosed() const { return closed_ == made_; }
    // The operations asked for, in the order their requests ended (a
    // request whose body is still coming is not counted yet).
    QList<int> operations() const
    {
        std::lock_guard lock(m_);
        return operations_;
    }

private:
    static Behaviour jobsOnly(bool takesJobs)
    {
        Behaviour b;
        b.takesJobs = takesJobs;
        return b;
    }
    QString socketPath() const { return dir_.filePath("cups.sock"); }
    // On the scheduler's thread.
    void begin()
    {
        server_ = std::make_unique<QLocalServer>();
        listening_ = server_->listen(socketPath());
        QObject::connect(server_.get(), &QLocalServer::newConnection, [this] {
            while (QLocalSocket* s = server_->nextPendingConnection()) {
                auto c = std::make_shared<Connection>();
                c->socket = s;
                connections_ << c;
                QObject::connect(s, &QLocalSocket::readyRead, [this, c] { read(*c); });
                QObject::connect(s, &QLocalSocket::disconnected, [this] { ++closed_; });
                ++made_;
            }
        });
    }
    void end()
    {
        for (const auto& c : connections_)
            delete c->socket;
        connections_.clear();
        server_.reset();
    }

    struct Connection {
        QLocalSocket* socket = nullptr;
        QByteArray in;         // what is not read yet
        bool inBody = false;
        bool chunked = false;
        qsizetype left = 0;    // of a body of known length
        QByteArray body;       // the request's body, de-chunked
    };

    void read(Connection& c)
    {
        c.in += c.socket->readAll();
        for (;;) {
            if (!c.inBody) {
                const qsizetype end = c.in.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray head = c.in.left(end).toLower();
                c.in.remove(0, end + 4);
                c.inBody = true;
                c.chunked = head.contains("transfer-encoding: chunked");
                c.left = 0;
                const qsizetype at = head.indexOf("content-length:");
                if (at >= 0)
                    c.left = head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                c.body.clear();
                if (behaviour_.takesJobs && !stopped_ && head.contains("expect: 100-continue"))
                    c.socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            if (!(c.chunked ? readChunks(c) : readLength(c)))
                return;
            c.inBody = false;
            ended(c);
        }
    }
    // True when the body is whole.
    static bool readLength(Connection& c)
    {
        const qsizetype n = std::min(c.left, c.in.size());
        c.body += c.in.left(n);
        c.in.remove(0, n);
        c.left -= n;
        return c.left == 0;
    }
    static bool readChunks(Connection& c)
    {
        for (;;) {
            const qsizetype line = c.in.indexOf("\r\n");
            if (line < 0)
                return false;
            bool ok = false;
            const qsizetype size = c.in.left(line).trimmed().toLongLong(&ok, 16);
            if (!ok || c.in.size() < line + 2 + size + 2)
                return false;
            c.body += c.in.mid(line + 2, size);
            c.in.remove(0, line + 2 + size + 2);
            if (size == 0)
                return true;
        }
    }
    void ended(Connection& c)
    {
        if (c.body.size() < 8)
            return;
        const int operation = (quint8(c.body[2]) << 8) | quint8(c.body[3]);
        {
            std::lock_guard lock(m_);
            operations_ << operation;
        }
        const QByteArray id = c.body.mid(4, 4);
        if (behaviour_.takesJobs && operation == CreateJob)
            answer(c, response(id, 0, '\x02', attribute('\x21', "job-id", integer(JobNumber))));
        else if (behaviour_.finishesJobs && (operation == SendDocument || operation == CancelJob))
            answer(c, response(id, 0, 0, {}));
        else if (behaviour_.listsQueues && operation == GetPrinters)
            answer(c, queues(id));
        else if (behaviour_.listsQueues && operation == GetDefault)
            answer(c, defaultQueue(id));
    }
    void answer(Connection& c, const QByteArray& bytes)
    {
        if (stopped_ || (behaviour_.answers >= 0 && answered_ >= behaviour_.answers))
            return;
        ++answered_;
        QPointer<QLocalSocket> socket = c.socket;
        const int drip = behaviour_.dripMs;
        auto send = [this, socket, bytes, drip] {
            if (!socket || stopped_)
                return;
            if (drip <= 0) {
                socket->write(bytes);
                return;
            }
            auto* dripping = new QTimer(socket.data());
            dripping->setInterval(drip);
            QObject::connect(dripping, &QTimer::timeout, [this, socket, dripping, bytes, at = qsizetype(0)]() mutable {
                if (!socket || stopped_ || at >= bytes.size()) {
                    dripping->deleteLater();
                    return;
                }
                socket->write(bytes.mid(at++, 1));
                socket->flush();
            });
            dripping->start();
        };
        if (behaviour_.answerAfterMs > 0)
            QTimer::singleShot(behaviour_.answerAfterMs, socket.data(), send);
        else
            send();
    }
    QByteArray queues(const QByteArray& requestId) const
    {
        if (behaviour_.queues.isEmpty())
            return response(requestId, 0x0406, 0, {}); // "not found", as a scheduler without queues says
        QByteArray printers;
        for (const Queue& q : behaviour_.queues) {
            printers += '\x04';
            printers += attribute('\x42', "printer-name", q.name);
            printers += attribute('\x41', "printer-location", q.location);
            printers += attribute('\x23', "printer-type", integer(q.isDefault ? 0x20000 : 0));
            if (!q.media.isEmpty())
                printers += attribute('\x44', "media-default", q.media);
            if (!q.sides.isEmpty())
                printers += attribute('\x44', "sides-default", q.sides);
        }
        return response(requestId, 0, 0, printers);
    }
    QByteArray defaultQueue(const QByteArray& requestId) const
    {
        for (const Queue& q : behaviour_.queues)
            if (q.isDefault)
                return response(requestId, 0, '\x04', attribute('\x42', "printer-name", q.name));
        return response(requestId, 0x0406, 0, {});
    }
    static QByteArray integer(int value)
    {
        QByteArray v(4, '\0');
        for (int i = 0; i < 4; ++i)
            v[i] = char(value >> (24 - 8 * i));
        return v;
    }
    static QByteArray attribute(char tag, const QByteArray& name, const QByteArray& value)
    {
        QByteArray a(1, tag);
        a += char(name.size() >> 8);
        a += char(name.size());
        a += name;
        a += char(value.size() >> 8);
        a += char(value.size());
        a += value;
        return a;
    }
    // An answer of this status to the request of this id, with a group of
    // this tag (none: 0) holding the attributes, or groups made whole.
    static QByteArray response(const QByteArray& requestId, int status, char group, const QByteArray& attributes)
    {
        QByteArray ipp("\x02\x00", 2);
        ipp += char(status >> 8);
        ipp += char(status);
        ipp += requestId;
        ipp += '\x01';
        ipp += attribute('\x47', "attributes-charset", "utf-8");
        ipp += attribute('\x48', "attributes-natural-language", "en");
        if (group)
            ipp += group;
        ipp += attributes;
        ipp += '\x03';
        return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
               QByteArray::number(ipp.size()) + "\r\n\r\n" + ipp;
    }

    Behaviour behaviour_;
    std::atomic_bool stopped_{false};
    std::atomic_bool listening_{false};
    int answered_ = 0;
    std::atomic_int made_{0};
    std::atomic_int closed_{0};
    QTemporaryDir dir_;
    QThread thread_;
    std::unique_ptr<QObject> home_ = std::make_unique<QObject>(); // lives on the thread
    std::unique_ptr<QLocalServer> server_;
    QList<std::shared_ptr<Connection>> connections_;
    mutable std::mutex m_;
    QList<int> operations_;
    std::optional<SchedulerAt> at_;
};

} // namespace kvtest
