#include "link/ui/QtLines.h"

#include <poll.h>
#include <sys/socket.h>

namespace kv {

void LeftCount::tell(qint64 waiting, const std::function<void(qint64)>& onBytesWritten)
{
    const qint64 left = taken_ - std::clamp<qint64>(waiting, 0, taken_);
    if (left <= told_)
        return;
    const qint64 now = left - std::exchange(told_, left);
    if (onBytesWritten)
        onBytesWritten(now);
}

void InputHandOff::take(QObject* owner, const QByteArray& data, std::function<void()> tell)
{
    pending_ += data;
    if (pending_.isEmpty() || queued_)
        return;
    queued_ = true;
    QMetaObject::invokeMethod(
        owner,
        [this, tell = std::move(tell)] {
            // Cleared first: input that arrives while the engine's handler runs
            // (a modal window's loop) queues the next call.
            queued_ = false;
            if (!pending_.isEmpty() && tell) // a send or a flush may have read it already
                tell();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- serial

QtSerialLine::QtSerialLine(QObject* parent) : QObject(parent)
{
    connect(&port_, &QSerialPort::readyRead, this, &QtSerialLine::takeInput);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialLine::onError);
    connect(&port_, &QSerialPort::bytesWritten, this, &QtSerialLine::tellLeft);
}

void QtSerialLine::tellLeft()
{
    // Bytes no longer in the port's buffer were written to the device.
    if (port_.isOpen())
        left_.tell(port_.bytesToWrite(), onBytesWritten);
}

void QtSerialLine::takeInput()
{
    const QByteArray data = port_.readAll();
    if (port_.error() == QSerialPort::ReadError)
        port_.clearError();
    input_.take(this, data, [this] {
        if (onCommEvent)
            onCommEvent(CommEvent::DataReceived);
    });
}

void QtSerialLine::onError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::UnsupportedOperationError: // modem lines of a pty
    case QSerialPort::TimeoutError:
        return;
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
        // The device went away (or the far end of a pty closed): Qt would
        // report this in a busy loop, so the port is closed at once, and the
        // engine hears of it once this signal is over. The next send opens
        // it again and restarts link establishment.
        if (!port_.isOpen())
            return;
        port_.close();
        QMetaObject::invokeMethod(
            this, [this] {
                if (onLineLost)
                    onLineLost();
            },
            Qt::QueuedConnection);
        return;
    default:
        return;
    }
}

int QtSerialLine::open(const QString& device, int baud)
{
    if (port_.isOpen())
        port_.close();
    input_.clear();
    left_.reset();
    port_.setPortName(device);
    port_.setBaudRate(baud);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        const auto err = port_.error();
        port_.clearError();
        switch (err) {
        case QSerialPort::DeviceNotFoundError: return PortError::PortMissing;
        case QSerialPort::PermissionError: return PortError::PortInUse;
        default: return PortError::OpenFailed;
        }
    }
    // A reopened port keeps RTS as it was last set.
    port_.setRequestToSend(rts_);
    port_.clearError();
    return 0;
}

void QtSerialLine::close()
{
    if (port_.isOpen())
        port_.close();
    input_.clear();
}

bool QtSerialLine::isOpen() const { return port_.isOpen(); }

void QtSerialLine::setRts(bool on)
{
    rts_ = on;
    if (port_.isOpen()) {
        port_.setRequestToSend(on);
        port_.clearError();
    }
}

bool QtSerialLine::dsrHolding() const
{
    if (!port_.isOpen())
        return false;
    const auto pins = port_.pinoutSignals();
    if (port_.error() != QSerialPort::NoError) {
        // Modem lines that cannot be read (a pty, some adapters) count as DSR held.
        port_.clearError();
        return true;
    }
    return pins.testFlag(QSerialPort::DataSetReadySignal);
}

int QtSerialLine::bytesWaiting()
{
    return int(input_.size()) + (port_.isOpen() ? int(port_.bytesAvailable()) : 0);
}

std::optional<QByteArray> QtSerialLine::readAll()
{
    // What was taken before the port went away is still handed over.
    QByteArray data = input_.takeAll();
    if (!port_.isOpen())
        return data.isEmpty() ? std::nullopt : std::optional<QByteArray>(data);
    data += port_.readAll();
    if (port_.error() == QSerialPort::ReadError) {
        port_.clearError();
        return std::nullopt;
    }
    return data;
}

bool QtSerialLine::write(const QByteArray& data)
{
    if (!port_.isOpen())
        return false;
    const qint64 taken = port_.write(data);
    left_.took(taken);
    port_.flush();
    tellLeft();
    return taken == data.size();
}

// ---------------------------------------------------------------- socket

QtSocketLine::QtSocketLine(QObject* parent) : QObject(parent)
{
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        if (onConnect)
            onConnect();
    });
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        if (closingByUs_)
            return;
        // Told after the input taken before it, and not at all when the link
        // was opened again meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, connection = connection_] {
                if (connection == connection_ && onClose)
                    onClose();
            },
            Qt::QueuedConnection);
    });
    // channelReadyRead, unlike readyRead, is emitted again while a slot of it
    // is still running: the engine hears of the bytes at once, and a modal
    // window's loop run beneath the engine's handler still receives.
    connect(&socket_, &QTcpSocket::channelReadyRead, this, [this](int) {
        if (socket_.bytesAvailable() > 0 && onDataArrival)
            onDataArrival();
    });
    // Bytes that waited in the socket's buffer are told once Qt wrote them.
    connect(&socket_, &QTcpSocket::bytesWritten, this, &QtSocketLine::tellLeft);
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError || closingByUs_)
            return; // the close event tells this one
        if (onError)
            onError(errorNumber(error), socket_.errorString());
    });
}

int QtSocketLine::errorNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::NetworkError: return 10065;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    default: return 10000 + int(error);
    }
}

int QtSocketLine::connectTo(const QString& host, int port)
{
    if (socket_.state() != QAbstractSocket::UnconnectedState) {
        closingByUs_ = true;
        socket_.abort();
        closingByUs_ = false;
    }
    ++connection_;
    left_.reset();
    socket_.connectToHost(host, quint16(port));
    return 0;
}

int QtSocketLine::state() const
{
    switch (socket_.state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState: return SocketState::Connecting;
    case QAbstractSocket::ConnectedState:
    case QAbstractSocket::BoundState: return SocketState::Connected;
    case QAbstractSocket::ClosingState: return SocketState::Closing;
    default: return SocketState::Closed;
    }
}

void QtSocketLine::close()
{
    closingByUs_ = true;
    socket_.flush();
    socket_.abort();
    closingByUs_ = false;
}

qint64 QtSocketLine::bytesReceived() { return socket_.bytesAvailable(); }

QByteArray QtSocketLine::readAll() { return socket_.readAll(); }

namespace {

// The far end closed its side of the connection (its FIN or a reset has
// arrived), whether or not the socket has read that yet.
bool peerClosed(qintptr fd)
{
    pollfd p{int(fd), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

} // namespace

void QtSocketLine::tellLeft()
{
    if (socket_.state() == QAbstractSocket::ConnectedState)
        left_.tell(socket_.bytesToWrite(), onBytesWritten);
}

bool QtSocketLine::send(const QByteArray& data)
{
    if (socket_.state() != QAbstractSocket::ConnectedState)
        return false;
    // A unit that closed its end reads nothing more: the bytes would be lost.
    const auto fd = socket_.socketDescriptor();
    if (fd >= 0 && peerClosed(fd))
        return false;
    // With nothing of the socket's own still waiting, the bytes go out now
    // instead of at the event loop's next turn. What the socket does not take
    // at once (full, or an error Qt reports as it does for its own writes)
    // follows through Qt's buffer, in order.
    qsizetype sent = 0;
    if (fd >= 0 && socket_.bytesToWrite() == 0 && !data.isEmpty()) {
        const ssize_t n = ::send(int(fd), data.constData(), size_t(data.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent = qsizetype(n);
    }
    left_.took(sent);
    bool taken = true;
    if (sent < data.size()) {
        const qint64 rest = data.size() - sent;
        const qint64 buffered = socket_.write(data.constData() + sent, rest);
        left_.took(buffered);
        taken = buffered == rest;
    }
    tellLeft();
    return taken;
}

} // namespace kv
