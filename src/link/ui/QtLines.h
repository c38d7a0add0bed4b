#pragma once
// The program's lines: a serial port on QSerialPort and a TCP socket on QTcpSocket.
//
// Qt does not emit readyRead again for a device until the slot returns, so a
// modal window opened from inside a reply handler would starve the line. The
// serial port's bytes are therefore taken inside readyRead and handed to the
// engine by a queued call; the socket tells the engine from channelReadyRead,
// which Qt emits again beneath a running slot, so replies keep arriving
// beneath the window without the extra turn of the event loop.

#include "link/Lines.h"

#include <QObject>
#include <QSerialPort>
#include <QTcpSocket>
#include <algorithm>
#include <functional>
#include <utility>

namespace kv {

// Bytes taken from a device and not yet read by the engine, and the queued call
// that tells the engine of them.
class InputHandOff {
public:
    // Keeps the bytes; queues one call of tell on the owner's thread unless one
    // is queued already.
    void take(QObject* owner, const QByteArray& data, std::function<void()> tell);
    QByteArray takeAll() { return std::exchange(pending_, QByteArray()); }
    qint64 size() const { return pending_.size(); }
    void clear() { pending_.clear(); }

private:
    QByteArray pending_;
    bool queued_ = false;
};

// The bytes a line took since it opened, and how many of them it has told
// as gone: everything taken but what still waits in the device's own buffer.
class LeftCount {
public:
    void reset() { taken_ = told_ = 0; }
    void took(qint64 bytes) { taken_ += std::max<qint64>(bytes, 0); }
    // Tells what left since the last telling, `waiting` bytes being still
    // in the device's buffer.
    void tell(qint64 waiting, const std::function<void(qint64)>& onBytesWritten);

private:
    qint64 taken_ = 0;
    qint64 told_ = 0;
};

class QtSerialLine : public QObject, public SerialLine {
    Q_OBJECT
public:
    explicit QtSerialLine(QObject* parent = nullptr);
    int open(const QString& device, int baud) override;
    void close() override;
    bool isOpen() const override;
    void setRts(bool on) override;
    bool dsrHolding() const override;
    int bytesWaiting() override;
    std::optional<QByteArray> readAll() override;
    bool write(const QByteArray& data) override;

private:
    void onError(QSerialPort::SerialPortError error);
    void takeInput();
    void tellLeft();
    mutable QSerialPort port_;
    bool rts_ = false;
    InputHandOff input_;
    LeftCount left_;
};

class QtSocketLine : public QObject, public SocketLine {
    Q_OBJECT
public:
    explicit QtSocketLine(QObject* parent = nullptr);
    int connectTo(const QString& host, int port) override;
    int state() const override;
    void close() override;
    qint64 bytesReceived() override;
    QByteArray readAll() override;
    bool send(const QByteArray& data) override;

    static int errorNumber(QAbstractSocket::SocketError error);

private:
    void tellLeft();
    QTcpSocket socket_;
    bool closingByUs_ = false;
    LeftCount left_;
    // Counts connections, so a queued event of an earlier one is dropped.
    quint64 connection_ = 0;
};

} // namespace kv
