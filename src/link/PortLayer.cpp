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

namespace {
// The unit answers ESC with its prompt CR LF ">": the first ">" is the third
// character. Once a ">" came the answer is decided, whatever follows.
bool probeAnswer(const QByteArray& heard)
{
    return heard.indexOf('>') == 2;
}
constexpr int ProbeStages = 4; // the saved rate, then indexes 1 to 3
} // namespace

bool LinkEngine::ProbeSerialPort(int portNumber, bool keepsErrorNumber, std::function<void(int)> done)
{
    if (probe_.running)
        return false;
    probe_ = SerialProbe{};
    probe_.running = true;
    probe_.port = portNumber;
    probe_.keepsErrorNumber = keepsErrorNumber;
    probe_.done = std::move(done);
    ++probeStep_;
    probeLater(0, &LinkEngine::probeRate);
    return true;
}

void LinkEngine::probeLater(int ms, void (LinkEngine::*step)())
{
    schedule_(ms, [this, step, at = probeStep_] {
        if (probe_.running && at == probeStep_)
            (this->*step)();
    });
}

void LinkEngine::StopSerialProbe()
{
    if (!probe_.running)
        return;
    probe_ = SerialProbe{};
    ++probeStep_;
    if (serial_.isOpen()) {
        serial_.setRts(false);
        serial_.close();
    }
}

// The next rate: the port, when open, is closed and gets its pause first.
void LinkEngine::probeRate()
{
    const int stage = probe_.stage;
    const int baud = stage == 0 ? BaudRateOf(state_.port.BaudRateIndex) : BaudRateOf(stage < ProbeStages ? stage : 1);
    if (!serial_.isOpen()) {
        probeOpen(baud);
        return;
    }
    serial_.close();
    ++probeStep_;
    schedule_(ReopenPauseMs, [this, baud, at = probeStep_] {
        if (probe_.running && at == probeStep_)
            probeOpen(baud);
    });
}

void LinkEngine::probeOpen(int baud)
{
    const int err = SetupSerialPort(probe_.port, baud);
    if (probe_.keepsErrorNumber)
        state_.port.PortOpenError = err;
    if (err) {
        probeEnd(err, 0);
        return;
    }
    if (probe_.stage == ProbeStages) {
        // No unit answered: the port stays open at 57600.
        probeEnd(-1, 1);
        return;
    }
    if (serial_.bytesWaiting() > 0)
        serial_.readAll();
    probe_.heard.clear();
    probe_.waiting = true;
    ++probeStep_;
    schedule_(ProbeWaitMs, [this, at = probeStep_] { probeWaitOver(at); });
    // Last: an answer may come as the ESC goes out.
    writeSerial(QByteArray(1, ESC));
}

// Input while the probe owns the line: an answer ends the wait at once.
void LinkEngine::probeInput()
{
    // Once the probe has ended, what comes is left to the link.
    if (probe_.ending)
        return;
    const QByteArray data = serial_.readAll().value_or(QByteArray());
    if (!probe_.waiting)
        return;
    probe_.heard += data;
    if (!probeAnswer(probe_.heard))
        return;
    probe_.waiting = false;
    ++probeStep_;
    probeLater(0, &LinkEngine::probeAnswered);
}

void LinkEngine::probeWaitOver(std::uint64_t step)
{
    if (!probe_.running || step != probeStep_ || !probe_.waiting)
        return;
    probe_.waiting = false;
    if (serial_.isOpen())
        probe_.heard += serial_.readAll().value_or(QByteArray());
    if (probeAnswer(probe_.heard)) {
        probeAnswered();
        return;
    }
    ++probe_.stage;
    probeRate();
}

void LinkEngine::probeAnswered()
{
    // The port stays open at this rate; a rate tried after the saved one is kept.
    probeEnd(-1, probe_.stage > 0 ? probe_.stage : 0);
}

// The end is told from the event loop of its own, never inside a receive
// event. Until it is told the probe still owns the line, so a stop meanwhile
// closes the port and keeps the saved rate: only an end that is told changes
// BaudRateIndex (to baudRateIndex, when not 0).
void LinkEngine::probeEnd(int result, int baudRateIndex)
{
    probe_.waiting = false;
    probe_.ending = true;
    ++probeStep_;
    schedule_(0, [this, result, baudRateIndex, at = probeStep_] {
        if (!probe_.running || at != probeStep_)
            return;
        if (baudRateIndex > 0)
            state_.port.BaudRateIndex = baudRateIndex;
        std::function<void(int)> done = std::move(probe_.done);
        probe_ = SerialProbe{};
        ++probeStep_;
        if (done)
            done(result);
    });
}

bool LinkEngine::OpenPort(std::function<void(int)> done)
{
    if (probe_.running)
        return false;
    PortSettings& p = state_.port;
    int result = 0;
    if (p.ConnectionType == 0) {
        p.PortOpenError = 0;
        result = -1;
    } else if (p.ConnectionType >= 1 && p.ConnectionType <= 99) {
        return ProbeSerialPort(p.ConnectionType, true, std::move(done));
    } else if (p.ConnectionType == 100 && p.UseServer == "NO") {
        const QString host = HostFromRemoteAddr(p.RemoteAddr);
        const int err = host.isEmpty() ? SocketError::AddressNotAvailable : socket_.connectTo(host, p.RemotePort);
        p.PortOpenError = err;
        result = err ? err : -1;
    }
    if (done)
        done(result);
    return true;
}

bool LinkEngine::OpenLink(std::function<void(bool)> done)
{
    return OpenPort([this, done = std::move(done)](int) {
        PortSettings& p = state_.port;
        bool open = false;
        if (p.ConnectionType >= 1 && p.ConnectionType <= 99) {
            open = serial_.isOpen();
        } else if (p.ConnectionType == 100) {
            const int s = socket_.state();
            open = s == SocketState::Connecting || s == SocketState::Connected || p.UseServer == "YES";
        } else if (p.ConnectionType != 0) {
            ui_.SetPointer(Pointer::Arrow);
            ShowPortOpenError(0, p.ConnectionType);
            ui_.SetPointer(Pointer::Hourglass);
            p.ConnectionType = 0;
        }
        if (done)
            done(open);
    });
}

void LinkEngine::CloseLink()
{
    StopSerialProbe();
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
    if (probe_.running)
        return false;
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
    // The serial probe owns the line: nothing else goes out meanwhile.
    if (probe_.running)
        return false;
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
    if (probe_.running)
        return;
    if (serial_.isOpen())
        serial_.readAll();
    else if (socket_.state() == SocketState::Connected)
        socket_.readAll();
}

void LinkEngine::SendEscape()
{
    const QByteArray esc(1, ESC);
    if (probe_.running)
        return;
    if (serial_.isOpen())
        writeSerial(esc);
    else if (socket_.state() == SocketState::Connected)
        sendSocket(esc);
}

QByteArray LinkEngine::ReadPortInput()
{
    if (probe_.running)
        return {};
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
