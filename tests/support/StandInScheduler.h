#pragma once
// A stand-in for the CUPS scheduler on a socket in a throw-away folder; while
// it lives, CUPS_SERVER points libcups at it. It takes every connection and
// reads every request. With takesJobs it makes each job asked for (answers
// Create-Job with a job number, and "100 Continue" to a request that waits
// for it) and then keeps quiet: a document sent to the job is read to its
// end and never answered. Without, it answers nothing at all.

#include "support/SchedulerAt.h"

#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace kvtest {

class StandInScheduler {
public:
    static constexpr int CreateJob = 0x0005;
    static constexpr int SendDocument = 0x0006;
    static constexpr int CancelJob = 0x0008;
    static constexpr int JobNumber = 7;

    explicit StandInScheduler(bool takesJobs) : takesJobs_(takesJobs)
    {
        server_.listen(dir_.filePath("cups.sock"));
        QObject::connect(&server_, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* s = server_.nextPendingConnection()) {
                auto c = std::make_shared<Connection>();
                c->socket = s;
                connections_ << c;
                QObject::connect(s, &QLocalSocket::readyRead, [this, c] { read(*c); });
            }
        });
        at_.emplace(server_.fullServerName());
    }
    ~StandInScheduler()
    {
        at_.reset();
        for (const auto& c : connections_)
            delete c->socket;
    }
    StandInScheduler(const StandInScheduler&) = delete;
    StandInScheduler& operator=(const StandInScheduler&) = delete;

    bool listening() const { return server_.isListening(); }
    // The operations asked for, in the order their requests ended (a
    // request whose body is still coming is not counted yet).
    QList<int> operations() const { return operations_; }

private:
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
                if (takesJobs_ && head.contains("expect: 100-continue"))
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
        operations_ << operation;
        if (takesJobs_ && operation == CreateJob)
            c.socket->write(jobMade(c.body.mid(4, 4)));
    }
    // "successful-ok" with the job's number, for the request of this id.
    static QByteArray jobMade(const QByteArray& requestId)
    {
        auto attribute = [](char tag, const QByteArray& name, const QByteArray& value) {
            QByteArray a(1, tag);
            a += char(name.size() >> 8);
            a += char(name.size());
            a += name;
            a += char(value.size() >> 8);
            a += char(value.size());
            a += value;
            return a;
        };
        QByteArray ipp("\x02\x00\x00\x00", 4);
        ipp += requestId;
        ipp += '\x01';
        ipp += attribute('\x47', "attributes-charset", "utf-8");
        ipp += attribute('\x48', "attributes-natural-language", "en");
        ipp += '\x02';
        ipp += attribute('\x21', "job-id", QByteArray("\x00\x00\x00", 3) + char(JobNumber));
        ipp += '\x03';
        return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
               QByteArray::number(ipp.size()) + "\r\n\r\n" + ipp;
    }

    bool takesJobs_;
    QTemporaryDir dir_;
    QLocalServer server_;
    QList<std::shared_ptr<Connection>> connections_;
    QList<int> operations_;
    std::optional<SchedulerAt> at_;
};

} // namespace kvtest
