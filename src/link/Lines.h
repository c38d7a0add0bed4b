#pragma once
// The two lines the engine talks to a unit over. The program implements them on
// QSerialPort and QTcpSocket; tests implement them with scripted fakes.
//
// A write the line takes is not yet with the unit: the line tells, through
// onBytesWritten, how many of the bytes it took have left for the unit, in
// the order they were taken, possibly from inside the write itself. Bytes
// still waiting when the line closes never leave and are never told.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace kv {

// Event numbers of the serial line, as the engine's receive handler knows them.
namespace CommEvent {
constexpr int DataReceived = 2;
constexpr int Framing = 1004;
constexpr int Overrun = 1006;
constexpr int RxOver = 1008;
constexpr int Parity = 1009;
constexpr int Dcb = 1011;
}

// Error numbers of a failed serial open.
namespace PortError {
constexpr int PortInUse = 8005;
constexpr int PortMissing = 8002;
constexpr int OpenFailed = 8010;
}

class SerialLine {
public:
    virtual ~SerialLine() = default;
    // Opens the device at the rate (no parity, 8 data bits, 1 stop bit, no
    // handshaking); returns 0 or an error number of PortError.
    virtual int open(const QString& device, int baud) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void setRts(bool on) = 0;
    // DSR state; a line whose modem lines cannot be read counts as DSR held.
    virtual bool dsrHolding() const = 0;
    virtual int bytesWaiting() = 0;
    // Everything waiting; nullopt when reading failed.
    virtual std::optional<QByteArray> readAll() = 0;
    // True when the port took the bytes (they leave as onBytesWritten tells).
    virtual bool write(const QByteArray& data) = 0;

    // Raised by the line: data received (CommEvent::DataReceived) or a line error.
    std::function<void(int commEvent)> onCommEvent;
    // Raised after the line went away under the program (the device was
    // unplugged, the far end of a pseudo-terminal hung up): the port is closed.
    std::function<void()> onLineLost;
    // Raised with the count of taken bytes that have just left for the unit.
    std::function<void(qint64 bytes)> onBytesWritten;
};

// Socket states as the engine reads them.
namespace SocketState {
constexpr int Closed = 0;
constexpr int Connecting = 6;
constexpr int Connected = 7;
constexpr int Closing = 8;
}

class SocketLine {
public:
    virtual ~SocketLine() = default;
    // Starts connecting; returns 0, or an error number when the call itself failed.
    virtual int connectTo(const QString& host, int port) = 0;
    virtual int state() const = 0;
    virtual void close() = 0;
    virtual qint64 bytesReceived() = 0;
    virtual QByteArray readAll() = 0;
    // True when the socket took the bytes (they leave as onBytesWritten
    // tells); false when it is not connected or the unit has closed its end.
    virtual bool send(const QByteArray& data) = 0;

    std::function<void()> onConnect;
    std::function<void()> onClose;
    std::function<void()> onDataArrival;
    std::function<void(int number, const QString& description)> onError;
    // Raised with the count of taken bytes that have just left for the unit.
    std::function<void(qint64 bytes)> onBytesWritten;
};

} // namespace kv
