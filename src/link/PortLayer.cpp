// The port layer: opening the configured link (serial probe or direct TCP),
// closing it, and the one send routine through which text goes to the unit.

#include "link/LinkEngine.h"

namespace kv {

namespace {
constexpr int ProbeWaitMs = 1000;
constexpr int ReopenPauseMs = 50;
} // namespace

QString HostFromRemoteAddr(const QString& addr)
{
    if (addr.size() != 15)
        return {};
    QStringList groups;
    for (int g = 0; g < 4; ++g) {
        bool ok = false;
        const int value = addr.mid(g * 4, 3).trimmed().toInt(&ok, 10);
        if (!ok || value < 0 || value > 255)
            return {};
        groups << QString::number(value);
    }
    return groups.join('.');
}

int LinkEngine::BaudRateOf(int baudRateIndex)
{
    switch (baudRateIndex) {
    case 2: return 115200;
    case 3: return 19200;
    default: return 57600;
    }
}

int LinkEngine::SetupSerialPort(int portNumber, int baud)
{
    const QString device = state_.port.devicePath(portNumber);
    lastDevice_ = device;
    lastBaud_ = baud;
    if (device.isEmpty())
        return PortError::PortMissing;
    const int err = serial_.open(device, baud);
    if (err == 0) {
        lineOpened();
        serial_.setRts(true);
    }
    return err;
}

bool LinkEngine::ProbeAnswered()
{
    FlushPortInput();
    SendEscape();
    serial_.waitForInput(ProbeWaitMs);
    const QByteArray answer = ReadPortInput();
    // The unit answers ESC with its prompt CR LF ">": the first ">" is the third character.
    return answer.indexOf('>') == 2;
}

int LinkEngine::ProbeSerialPort(int portNumber, bool keepsErrorNumber)
{
    PortSettings& p = state_.port;
    auto reopen = [&](int baud) {
        if (serial_.isOpen()) {
            serial_.close();
            sleep_(ReopenPauseMs);
        }
        const int err = SetupSerialPort(portNumber, baud);
        if (keepsErrorNumber)
            p.PortOpenError = err;
        return err;
    };

    if (int err = reopen(BaudRateOf(p.BaudRateIndex)))
        return err;
    if (ProbeAnswered())
        return -1;
    for (int index = 1; index <= 3; ++index) {
        if (int err = reopen(BaudRateOf(index)))
            return err;
        if (ProbeAnswered()) {
            p.BaudRateIndex = index;
            return -1;
        }
    }
    p.BaudRateIndex = 1;
    if (int err = reopen(BaudRateOf(1)))
        return err;
    return -1;
}

int LinkEngine::OpenPort()
{
    PortSettings& p = state_.port;
    if (p.ConnectionType == 0) {
        p.PortOpenError = 0;
        return -1;
    }
    if (p.ConnectionType >= 1 && p.ConnectionType <= 99)
        return ProbeSerialPort(p.ConnectionType, true);
    if (p.ConnectionType == 100 && p.UseServer == "NO") {
        const QString host = HostFromRemoteAddr(p.RemoteAddr);
        const int err = host.isEmpty() ? SocketError::AddressNotAvailable : socket_.connectTo(host, p.RemotePort);
        p.PortOpenError = err;
        return err ? err : -1;
    }
    return 0;
}

bool LinkEngine::OpenLink()
{
    OpenPort();
    PortSettings& p = state_.port;
    if (p.ConnectionType >= 1 && p.ConnectionType <= 99)
        return serial_.isOpen();
    if (p.ConnectionType == 100) {
        const int s = socket_.state();
        return s == SocketState::Connecting || s == SocketState::Connected || p.UseServer == "YES";
    }
    if (p.ConnectionType == 0)
        return false;
    ui_.SetPointer(Pointer::Arrow);
    ShowPortOpenError(0, p.ConnectionType);
    ui_.SetPointer(Pointer::Hourglass);
    p.ConnectionType = 0;
    return false;
}

void LinkEngine::CloseLink()
{
    if (serial_.isOpen()) {
        SetRts(false);
        serial_.close();
        return;
    }
    const int s = socket_.state();
    if (s == SocketState::Connecting || s == SocketState::Connected || s == SocketState::Closing)
        socket_.close();
}

// Writes to the open serial port or the connected socket. An open port whose
// DSR line is down, or whose waiting input cannot be read, counts as a lost link.
bool LinkEngine::WriteToOpenLine(const QByteArray& text, bool discardWaiting)
{
    if (serial_.isOpen()) {
        if (!serial_.dsrHolding()) {
            HandleLinkLost();
            serial_.close();
            return false;
        }
        if (discardWaiting && serial_.bytesWaiting() > 0 && !serial_.readAll()) {
            HandleLinkLost();
            serial_.close();
            return false;
        }
        return writeSerial(text);
    }
    if (socket_.state() == SocketState::Connected) {
        if (discardWaiting && socket_.bytesReceived() > 0)
            socket_.readAll();
        return sendSocket(text);
    }
    return false;
}

void LinkEngine::lineOpened()
{
    ++LinesOpened;
    bytesHanded_ = 0;
    bytesLeft_ = 0;
}

void LinkEngine::tookBytes(qsizetype bytes)
{
    bytesHanded_ += std::uint64_t(bytes);
    LastSend = {LinesOpened, bytesHanded_};
}

void LinkEngine::bytesLeft(qint64 bytes)
{
    if (bytes <= 0)
        return;
    bytesLeft_ += std::uint64_t(bytes);
    for (const auto& hook : bytesLeftHooks_)
        hook();
}

bool LinkEngine::writeSerial(const QByteArray& text)
{
    if (!serial_.write(text))
        return false;
    tookBytes(text.size());
    return true;
}

bool LinkEngine::sendSocket(const QByteArray& text)
{
    if (!socket_.send(text))
        return false;
    tookBytes(text.size());
    return true;
}

bool LinkEngine::SendCommand(const QByteArray& text)
{
    const PortSettings& p = state_.port;
    if (!serial_.isOpen() && p.ConnectionType >= 1 && p.ConnectionType <= 99) {
        const QString device = lastDevice_.isEmpty() ? p.devicePath(p.ConnectionType) : lastDevice_;
        if (device.isEmpty() || serial_.open(device, lastBaud_) != 0)
            return false;
        lineOpened();
        if (serial_.bytesWaiting() > 0)
            serial_.readAll();
        const bool taken = writeSerial(text);
        if (!state_.windows.WaitBoxOpen && !state_.windows.DialWindowOpen)
            StartTask(Task::Link);
        return taken;
    }
    return WriteToOpenLine(text, text != "\n");
}

bool LinkEngine::SendRaw(const QByteArray& text)
{
    return WriteToOpenLine(text, false);
}

void LinkEngine::SetRts(bool on)
{
    if (serial_.isOpen())
        serial_.setRts(on);
}

void LinkEngine::FlushPortInput()
{
    if (serial_.isOpen())
        serial_.readAll();
    else if (socket_.state() == SocketState::Connected)
        socket_.readAll();
}

void LinkEngine::SendEscape()
{
    const QByteArray esc(1, ESC);
    if (serial_.isOpen())
        writeSerial(esc);
    else if (socket_.state() == SocketState::Connected)
        sendSocket(esc);
}

QByteArray LinkEngine::ReadPortInput()
{
    if (serial_.isOpen())
        return serial_.readAll().value_or(QByteArray());
    if (socket_.state() == SocketState::Connected)
        return socket_.readAll();
    return {};
}

void LinkEngine::ShowPortOpenError(int errorNumber, int portNumber, const QString& remoteAddr)
{
    const QString port = QString::number(portNumber);
    QString text;
    if (errorNumber == SocketError::AddressNotAvailable)
        text = "The TCP/IP address " + (remoteAddr.isNull() ? state_.port.RemoteAddr : remoteAddr)
            + " cannot be used: it must be four numbers from 0 to 255.";
    else if (errorNumber == PortError::PortInUse)
        text = "Serial port COM" + port + " is already in use.";
    else if (errorNumber == PortError::PortMissing)
        text = "Serial port COM" + port + " is not present in this system.";
    else
        text = "Win Kelvara cannot open serial port COM" + port + ".";
    if (HandlerRunning())
        ui_.PostMessageBox(6330, 1800, 1, QString(), text);
    else
        ui_.ShowMessageBox(6330, 1800, 1, QString(), QString(), QString(), text);
}

// ---------------------------------------------------------------- socket events

void LinkEngine::OnSocketConnect()
{
    lineOpened();
    if (display_)
        display_->setLinkCaption("TCP/IP \r\nConnected");
}

void LinkEngine::OnSocketClose()
{
    socket_.close();
    OnLineLost();
}


void LinkEngine::OnSocketError(int number, const QString& description)
{
    ui_.ShowPlatformMessage(MessageIcon::Critical, "Kelvara II",
                            "Error: " + QString::number(number) + "\r\nTCP/IP " + description);
    socket_.close();
    if (state_.windows.DialWindowOpen && onUnloadDialWindow)
        onUnloadDialWindow();
}

} // namespace kv
