#pragma once
// The program's lines: a serial port on QSerialPort and a TCP socket on QTcpSocket.

#include "link/Lines.h"

#include <QObject>
#include <QSerialPort>
#include <QTcpSocket>

namespace kv {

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
    void waitForInput(int ms) override;

private:
    void onError(QSerialPort::SerialPortError error);
    mutable QSerialPort port_;
    bool rts_ = false;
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
    QTcpSocket socket_;
    bool closingByUs_ = false;
};

} // namespace kv
