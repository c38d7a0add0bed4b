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
    // A probe owns the serial line (this window's, another window's or the
    // program's start): nothing at all is done meanwhile.
    if (applying() || engine.SerialProbeRunning())
        return Outcome::Busy;
    SocketLine& socket = engine.socket();
    finished_ = {};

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

    ++applies_;
    const int c = pending.ConnectionType;
    savedDevices_ = saved_.SerialDevices;
    // A serial port while the old link is not on the serial line: the old
    // link stays up until the probe has found the new port usable.
    oldLinkKept_ = isSerial(c) && !engine.serial().isOpen() && !isSerial(saved_.ConnectionType);
    oldSocketConnected_ = socket.state() == SocketState::Connected;
    if (!oldLinkKept_)
        leaveOldLink(engine, hooks);

    // 6 to 9. The new link.
    if (isSerial(c)) {
        if (startProbe(engine, hooks, c)) {
            finished_ = std::move(finished);
            return Outcome::Probing;
        }
        if (oldLinkKept_) {
            saved_.SerialDevices = savedDevices_;
            return Outcome::Busy;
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
    stage_ = Stage::Done;
    return Outcome::Applied;
}

// 3, 4, 5. A new session: the login and the state of the last one go (the
// login window of the last one closes first: its Cancel belongs to it), and
// the engine leaves the old link.
void PortConfigModel::leaveOldLink(LinkEngine& engine, const PortApplyHooks& hooks)
{
    ProgramState& state = engine.state();
    SerialLine& serial = engine.serial();
    SocketLine& socket = engine.socket();
    startNewSession(state, hooks);
    const int s = socket.state();
    if ((serial.isOpen() || s == SocketState::Connected) && !state.windows.TerminalActive) {
        if (state.unit.CurrentLinkState == LinkState::Up)
            engine.HandleLinkLost();
        engine.StartTask(Task::Link);
    }
    if (serial.isOpen() || socket.state() == SocketState::Connected ||
        socket.state() == SocketState::Connecting)
        engine.CloseLink();
}

void PortConfigModel::startNewSession(ProgramState& state, const PortApplyHooks& hooks)
{
    if (state.access.RemoteLoginShown && hooks.unloadRemoteLogin)
        hooks.unloadRemoteLogin();
    StartNewConnection(state);
    state.logon.ScanSitesPending = true;
}

bool PortConfigModel::startProbe(LinkEngine& engine, const PortApplyHooks& hooks, int port)
{
    saved_.SerialDevices = withoutEmptyPaths(pending.SerialDevices);
    std::weak_ptr<int> alive = alive_;
    const std::uint64_t apply = applies_;
    const bool started = engine.ProbeSerialPort(port, false, [this, alive, apply, &engine, hooks](int probe) {
        if (!alive.expired() && stage_ == Stage::Probing && applies_ == apply)
            probeEnded(engine, hooks, probe > 0 ? probe : 0);
    });
    if (!started)
        return false;
    stage_ = Stage::Probing;
    if (hooks.holdControls)
        hooks.holdControls();
    return true;
}

// A failure found inside apply: Failed when the old link is back already, or
// Probing while its serial port is probed (finished tells the end).
PortConfigModel::Outcome PortConfigModel::failNow(LinkEngine& engine, const PortApplyHooks& hooks, int error,
                                                  std::function<void(Outcome)> finished)
{
    fallBack(engine, hooks, error);
    if (stage_ != Stage::FallingBack)
        return Outcome::Failed;
    finished_ = std::move(finished);
    if (hooks.holdControls)
        hooks.holdControls();
    return Outcome::Probing;
}

void PortConfigModel::probeEnded(LinkEngine& engine, const PortApplyHooks& hooks, int error)
{
    if (!error) {
        if (oldLinkKept_) {
            // The switch-over: the old link goes with its session only now
            // (the new port is open already and stays so).
            startNewSession(engine.state(), hooks);
            if (engine.socket().state() != SocketState::Closed)
                engine.socket().close();
        }
        putInForce(engine, hooks);
        end(Outcome::Applied);
        return;
    }
    if (oldLinkKept_) {
        // The old link never went: only the failure is told.
        saved_.SerialDevices = savedDevices_;
        engine.ShowPortOpenError(error, pending.ConnectionType, pending.RemoteAddr);
        revertToSaved();
        buildList();
        keptLinkLostMeanwhile(engine);
        end(Outcome::Failed);
        return;
    }
    fallBack(engine, hooks, error);
}

void PortConfigModel::keptLinkLostMeanwhile(LinkEngine& engine)
{
    if (oldLinkKept_ && oldSocketConnected_ && engine.socket().state() == SocketState::Closed)
        engine.OnLineLost();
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

// 11. A failure: the failure told, the old link again, and the copies back to
// the saved settings.
void PortConfigModel::fallBack(LinkEngine& engine, const PortApplyHooks& hooks, int error)
{
    const int c = pending.ConnectionType;
    saved_.SerialDevices = savedDevices_;
    if (c == TcpConnection)
        engine.socket().close();
    if (error)
        engine.ShowPortOpenError(error, c, pending.RemoteAddr);
    reopenOldLink(engine, hooks, false);
}

// Opening the old link may probe a serial port again; what follows that probe
// needs only the engine and the saved settings, so it ends well also when the
// window is gone by then.
void PortConfigModel::reopenOldLink(LinkEngine& engine, const PortApplyHooks& hooks, bool afterStop)
{
    const int c = pending.ConnectionType;
    PortSettings& saved = saved_;
    std::weak_ptr<int> alive = alive_;
    const std::uint64_t apply = applies_;
    auto recaption = hooks.recaptionEntries;
    auto reopened = [this, alive, apply, &engine, &saved, recaption, c, afterStop](int result) {
        // After a stop an old port that cannot open is noted, as at start,
        // and told when the settings are opened next; the settings stay.
        if (result > 0 && !afterStop) {
            engine.ShowPortOpenError(result, saved.ConnectionType, saved.RemoteAddr);
            if (c == TcpConnection)
                engine.socket().close();
            saved.ConnectionType = 0;
        }
        if (recaption && saved.ConnectionType != 0)
            recaption();
        restartLinkTask(engine);
        if (alive.expired() || stage_ != Stage::FallingBack || applies_ != apply)
            return;
        revertToSaved();
        buildList();
        end(Outcome::Failed);
    };
    if (!afterStop)
        stage_ = Stage::FallingBack;
    if (!engine.OpenPort(reopened))
        reopened(0);
}

void PortConfigModel::stopApply(LinkEngine& engine, const PortApplyHooks& hooks, StopReason why)
{
    switch (stage_) {
    case Stage::Probing:
        engine.StopSerialProbe();
        saved_.SerialDevices = savedDevices_;
        // An old link left up stays as it is; one the apply took down opens
        // again, unless the program ends.
        if (!oldLinkKept_ && why == StopReason::Cancel)
            reopenOldLink(engine, hooks, true);
        if (why == StopReason::Cancel)
            keptLinkLostMeanwhile(engine);
        revertToSaved();
        buildList();
        end(Outcome::Stopped);
        return;
    case Stage::FallingBack:
        // The old link's opening goes on without the window; the end stops it.
        if (why == StopReason::Ending)
            engine.StopSerialProbe();
        end(Outcome::Stopped);
        return;
    case Stage::Idle:
    case Stage::Done:
        return;
    }
}

void PortConfigModel::end(Outcome outcome)
{
    stage_ = Stage::Done;
    oldLinkKept_ = false;
    oldSocketConnected_ = false;
    if (auto finished = std::exchange(finished_, {}))
        finished(outcome);
}

} // namespace kv
