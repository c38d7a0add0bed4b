#include "connection/PortConfigModel.h"

#include "link/LinkEngine.h"
#include "link/Lines.h"
#include "state/LogonState.h"
#include "link/Session.h"

#include <utility>

namespace kv {

namespace {
constexpr int TcpConnection = 100;
constexpr int HighestPort = 99;

bool isSerial(int connection)
{
    return connection >= 1 && connection <= HighestPort;
}

QMap<int, QString> withoutEmptyPaths(const QMap<int, QString>& devices)
{
    QMap<int, QString> out;
    for (auto it = devices.cbegin(); it != devices.cend(); ++it)
        if (isSerial(it.key()) && !it.value().trimmed().isEmpty())
            out.insert(it.key(), it.value().trimmed());
    return out;
}
} // namespace

bool ServerProbeAvailable(const QByteArray& firstData)
{
    return firstData == ">";
}

QString AddressOnLeave(const QString& boxText, const QString& savedAddr)
{
    QString digits = boxText;
    digits.remove('.');
    bool allDigits = digits.size() == 12;
    for (QChar c : digits)
        allDigits = allDigits && c >= '0' && c <= '9';
    const QString groups = allDigits && boxText.size() == 15 ? boxText : savedAddr;
    if (groups.size() != 15)
        return groups;
    QString out = groups;
    for (int g = 0; g < 4; ++g) {
        bool ok = false;
        if (groups.mid(g * 4, 3).toInt(&ok, 10) > 255 && ok)
            out.replace(g * 4, 3, "255");
    }
    return out;
}

PortOnLeave PortBoxOnLeave(const QString& boxText, int savedPort)
{
    const QString typed = boxText.trimmed();
    if (typed.isEmpty())
        return {savedPort, {}};
    bool ok = false;
    const int port = typed.toInt(&ok, 10);
    bool digitsOnly = true;
    for (QChar c : typed)
        digitsOnly = digitsOnly && c >= '0' && c <= '9';
    if (!ok || !digitsOnly || port < 1 || port > 65535)
        return {savedPort, PortRangeText};
    return {port, {}};
}

PortConfigModel::PortConfigModel(PortSettings& saved, Examiner examine)
    : saved_(saved), examine_(std::move(examine))
{
}

void PortConfigModel::revertToSaved()
{
    pending.ConnectionType = saved_.ConnectionType;
    pending.UseServer = saved_.UseServer;
    pending.RemoteAddr = saved_.RemoteAddr;
    pending.RemotePort = saved_.RemotePort;
    pending.SerialDevices = withoutEmptyPaths(saved_.SerialDevices);
}

void PortConfigModel::load()
{
    revertToSaved();
    status_.clear();
    for (auto it = pending.SerialDevices.cbegin(); it != pending.SerialDevices.cend(); ++it)
        examine(it.key());
    // One number without a device, so a path can be given to a new port.
    for (int n = 1; n <= HighestPort; ++n) {
        if (!status_.contains(n)) {
            status_.insert(n, PortStatus::Unassigned);
            break;
        }
    }
    buildList();
}

void PortConfigModel::examine(int port)
{
    const QString path = pending.SerialDevices.value(port).trimmed();
    if (path.isEmpty()) {
        status_[port] = PortStatus::Unassigned;
        return;
    }
    if (port == saved_.ConnectionType && saved_.PortOpenError == 0 && path == saved_.devicePath(port)) {
        status_[port] = PortStatus::Current;
        return;
    }
    const int err = examine_ ? examine_(path) : PortError::OpenFailed;
    if (err == 0)
        status_[port] = PortStatus::Free;
    else if (err == PortError::PortInUse)
        status_[port] = PortStatus::InUse;
    else
        status_[port] = PortStatus::Missing;
}

QString PortConfigModel::text(int port) const
{
    return "Com" + QString::number(port) + " " + status_.value(port);
}

void PortConfigModel::buildList()
{
    entries_.clear();
    entries_.append({0, "None"});
    for (auto it = status_.cbegin(); it != status_.cend(); ++it)
        entries_.append({it.key(), text(it.key())});
    const bool tcpCurrent = saved_.ConnectionType == TcpConnection;
    entries_.append({TcpConnection, tcpCurrent ? "TCP/IP (Current)" : "TCP/IP"});
}

int PortConfigModel::rowOf(int connection) const
{
    for (int row = 0; row < entries_.size(); ++row)
        if (entries_[row].connection == connection)
            return row;
    return 0;
}

void PortConfigModel::selectRow(int row)
{
    if (row >= 0 && row < entries_.size())
        pending.ConnectionType = entries_[row].connection;
}

void PortConfigModel::setDevicePath(int port, const QString& path)
{
    if (!status_.contains(port))
        return;
    if (path.trimmed() == pending.SerialDevices.value(port))
        return;
    if (path.trimmed().isEmpty())
        pending.SerialDevices.remove(port);
    else
        pending.SerialDevices[port] = path.trimmed();
    examine(port);
    for (PortListEntry& e : entries_)
        if (e.connection == port)
            e.text = text(port);
}

bool PortConfigModel::takeOpenError(LinkEngine& engine)
{
    if (saved_.PortOpenError == 0)
        return false;
    engine.ShowPortOpenError(saved_.PortOpenError, saved_.ConnectionType, saved_.RemoteAddr);
    saved_.PortOpenError = 0;
    saved_.ConnectionType = 0;
    pending.ConnectionType = 0;
    return true;
}

bool PortConfigModel::changed() const
{
    const int c = pending.ConnectionType;
    return c != saved_.ConnectionType || pending.RemotePort != saved_.RemotePort ||
           pending.RemoteAddr != saved_.RemoteAddr || pending.UseServer != saved_.UseServer ||
           (isSerial(c) && pending.SerialDevices.value(c) != saved_.devicePath(c).trimmed());
}

namespace {

// Link establishment on the link now in force, unless the terminal holds the line.
void restartLinkTask(LinkEngine& engine)
{
    ProgramState& state = engine.state();
    if (state.windows.TerminalActive)
        return;
    if (state.unit.CurrentLinkState == LinkState::Up)
        engine.HandleLinkLost();
    engine.StartTask(Task::Link);
}

} // namespace

PortConfigModel::Outcome PortConfigModel::apply(LinkEngine& engine, const PortApplyHooks& hooks,
                                                std::function<void(Outcome)> finished)
{
    if (applying_ != Applying::No)
        return Outcome::Busy;
    ProgramState& state = engine.state();
    SerialLine& serial = engine.serial();
    SocketLine& socket = engine.socket();

    // 1, 2. Nothing changed: a direct link whose socket closed is connected again.
    if (!changed()) {
        saved_.SerialDevices = withoutEmptyPaths(pending.SerialDevices);
        if (socket.state() == SocketState::Closed && saved_.ConnectionType == TcpConnection &&
            saved_.UseServer == "NO") {
            const QString host = HostFromRemoteAddr(saved_.RemoteAddr);
            if (!host.isEmpty())
                socket.connectTo(host, saved_.RemotePort);
        }
        return Outcome::Unchanged;
    }
    // A probe of another window (or of the program's start) owns the serial line.
    if (engine.SerialProbeRunning())
        return Outcome::Busy;

    // 3. A new session: the login and the state of the last one go.
    // The login window of the last one closes first: its Cancel belongs to it.
    if (state.access.RemoteLoginShown && hooks.unloadRemoteLogin)
        hooks.unloadRemoteLogin();
    StartNewConnection(state);
    state.logon.ScanSitesPending = true;

    // 4, 5. The engine leaves the old link.
    const int s = socket.state();
    if ((serial.isOpen() || s == SocketState::Connected) && !state.windows.TerminalActive) {
        if (state.unit.CurrentLinkState == LinkState::Up)
            engine.HandleLinkLost();
        engine.StartTask(Task::Link);
    }
    if (serial.isOpen() || socket.state() == SocketState::Connected ||
        socket.state() == SocketState::Connecting)
        engine.CloseLink();

    // 6 to 9. The new link.
    const int c = pending.ConnectionType;
    savedDevices_ = saved_.SerialDevices;
    if (isSerial(c)) {
        saved_.SerialDevices = withoutEmptyPaths(pending.SerialDevices);
        std::weak_ptr<int> alive = alive_;
        const bool started = engine.ProbeSerialPort(c, false, [this, alive, &engine, hooks](int probe) {
            if (!alive.expired() && applying_ == Applying::Probing)
                probeEnded(engine, hooks, probe > 0 ? probe : 0);
        });
        if (started) {
            applying_ = Applying::Probing;
            finished_ = std::move(finished);
            if (hooks.holdControls)
                hooks.holdControls();
            return Outcome::Probing;
        }
        return failNow(engine, hooks, 0, std::move(finished));
    }
    int error = 0;
    if (c == TcpConnection && pending.UseServer == "NO") {
        const QString host = HostFromRemoteAddr(pending.RemoteAddr);
        error = host.isEmpty() ? SocketError::AddressNotAvailable : socket.connectTo(host, pending.RemotePort);
    }
    if (error)
        return failNow(engine, hooks, error, std::move(finished));
    putInForce(engine, hooks);
    return Outcome::Applied;
}

// A failure found inside apply: Failed when the old link is back already, or
// Probing while its serial port is probed (finished tells the end).
PortConfigModel::Outcome PortConfigModel::failNow(LinkEngine& engine, const PortApplyHooks& hooks, int error,
                                                  std::function<void(Outcome)> finished)
{
    finished_ = {};
    fallBack(engine, hooks, error);
    if (applying_ == Applying::No)
        return Outcome::Failed;
    finished_ = std::move(finished);
    if (hooks.holdControls)
        hooks.holdControls();
    return Outcome::Probing;
}

void PortConfigModel::probeEnded(LinkEngine& engine, const PortApplyHooks& hooks, int error)
{
    applying_ = Applying::No;
    if (error) {
        fallBack(engine, hooks, error);
        return;
    }
    putInForce(engine, hooks);
    if (auto finished = std::exchange(finished_, {}))
        finished(Outcome::Applied);
}

// 12, 10, 13. The new settings in force, the entries that go with them, and
// link establishment on the new link.
void PortConfigModel::putInForce(LinkEngine& engine, const PortApplyHooks& hooks)
{
    const int c = pending.ConnectionType;
    saved_.ConnectionType = c;
    saved_.RemoteAddr = pending.RemoteAddr;
    saved_.RemotePort = pending.RemotePort;
    saved_.UseServer = pending.UseServer;
    saved_.SerialDevices = withoutEmptyPaths(pending.SerialDevices);
    saved_.PortOpenError = 0;
    if (c != 0 && hooks.recaptionEntries)
        hooks.recaptionEntries();
    if (c != 0)
        restartLinkTask(engine);
}

// 11. A failure (error) or a stop (0): the old link again, and the copies back
// to the saved settings. Opening the old link may probe a serial port again;
// what follows that probe needs only the engine and the saved settings, so it
// ends well also when the window is gone by then.
void PortConfigModel::fallBack(LinkEngine& engine, const PortApplyHooks& hooks, int error)
{
    const int c = pending.ConnectionType;
    saved_.SerialDevices = savedDevices_;
    if (c == TcpConnection)
        engine.socket().close();
    if (error)
        engine.ShowPortOpenError(error, c, pending.RemoteAddr);
    PortSettings& saved = saved_;
    std::weak_ptr<int> alive = alive_;
    PortApplyHooks kept;
    kept.recaptionEntries = hooks.recaptionEntries;
    auto reopened = [this, alive, &engine, &saved, kept, c](int result) {
        if (result > 0) {
            engine.ShowPortOpenError(result, saved.ConnectionType, saved.RemoteAddr);
            if (c == TcpConnection)
                engine.socket().close();
            saved.ConnectionType = 0;
        }
        if (kept.recaptionEntries && saved.ConnectionType != 0)
            kept.recaptionEntries();
        restartLinkTask(engine);
        if (alive.expired())
            return;
        const bool told = applying_ == Applying::Reopening;
        applying_ = Applying::No;
        revertToSaved();
        buildList();
        if (auto finished = std::exchange(finished_, {}); finished && told)
            finished(Outcome::Failed);
    };
    applying_ = Applying::Reopening;
    if (!engine.OpenPort(reopened))
        reopened(0);
}

void PortConfigModel::stopApply(LinkEngine& engine, const PortApplyHooks& hooks)
{
    finished_ = {};
    if (applying_ == Applying::Probing) {
        engine.StopSerialProbe();
        fallBack(engine, hooks, 0);
    }
    // The old link's opening goes on without the window.
    if (applying_ == Applying::Reopening)
        applying_ = Applying::Detached;
}

} // namespace kv
