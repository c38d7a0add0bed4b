#pragma once
// What the communication settings dialog works on: its own copies of the link
// settings while it is open, the list of connections (every mapped serial
// port with what was found on it, then TCP/IP), the rules of the address and
// port boxes, the answer of the relay server's probe, and the steps that put
// new settings in force (with the fall-back to the old link when they fail).

#include "state/ProgramState.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace kv {

class LinkEngine;

// The dialog's copies of the link settings, and the device paths as edited.
struct PendingPortSettings {
    int ConnectionType = 0;
    QString UseServer = "NO";
    QString RemoteAddr;
    int RemotePort = 0;
    QMap<int, QString> SerialDevices;
};

// What the list says after a port's number.
namespace PortStatus {
inline const QString Free = " ";
inline const QString InUse = "(In Use)";
inline const QString Current = "(Current)";
// A mapped device that is not there, and a number with no device yet.
inline const QString Missing = "(Missing)";
inline const QString Unassigned = "(Unassigned)";
}

struct PortListEntry {
    int connection = 0; // 0 none, 1 to 99 serial port, 100 TCP/IP
    QString text;       // "None", "Com3  ", "Com4 (In Use)", "TCP/IP (Current)"
};

// The relay server answered the probe: its first data is exactly ">".
bool ServerProbeAvailable(const QByteArray& firstData);

// Leaving the address box. boxText is what the box holds without its prompt
// characters ("192.168.1.1" when complete is "192.168.001.001"): an address
// without all 12 digits gives the saved one; groups above 255 become 255.
QString AddressOnLeave(const QString& boxText, const QString& savedAddr);

// Leaving the port box: the port to keep, and a message when the typed value
// was refused. An empty box keeps the saved port; 0, anything above 65535 or
// anything that is not a number is refused and the saved port comes back.
struct PortOnLeave {
    int port = 0;
    QString message;
};
PortOnLeave PortBoxOnLeave(const QString& boxText, int savedPort);
inline const QString PortRangeText = "The port must be a number from 1 to 65535.";
// Said when a connection is asked for while the serial probe runs.
inline const QString SerialProbeRunningText = "The serial port is being probed: try again once the probe has ended.";

// What the apply needs of the windows around it.
struct PortApplyHooks {
    // The remote login window is open and must go.
    std::function<void()> unloadRemoteLogin;
    // The serial probe runs (or the old link's, after a failure): the window
    // shows it is busy and holds OK and the boxes until the apply ends;
    // Cancel stays, and stops it.
    std::function<void()> holdControls;
    // The main window's Communications entries for the connection now in force.
    std::function<void()> recaptionEntries;
};

class PortConfigModel {
public:
    // Opens the device at 19200 bit/s and closes it again: 0, or an open error
    // number (PortError::PortInUse, PortError::PortMissing...).
    using Examiner = std::function<int(const QString& device)>;
    PortConfigModel(PortSettings& saved, Examiner examine);

    // Load: the copies from the saved settings, every mapped port examined
    // (the current one, when it opened, is not touched), the list built.
    void load();

    PendingPortSettings pending;

    const QList<PortListEntry>& entries() const { return entries_; }
    // The row of a connection in the list (the serial port's row, "None" for 0
    // or for a port that is not listed, the TCP/IP row for 100).
    int rowOf(int connection) const;
    // A list selection: the pending connection becomes the row's.
    void selectRow(int row);
    int selectedRow() const { return rowOf(pending.ConnectionType); }

    // The status text of a listed port.
    QString portStatus(int port) const { return status_.value(port); }
    // A new device path for a listed port: kept as pending and examined again.
    void setDevicePath(int port, const QString& path);
    QString devicePath(int port) const { return pending.SerialDevices.value(port); }

    // The link open failure left by start-up or an earlier open: shown once,
    // and the connection falls back to none. True when there was one.
    bool takeOpenError(LinkEngine& engine);

    bool changed() const;
    // Probing: a serial port is probed, and `finished` gets Applied, Failed or
    // Stopped once that ends (from the event loop, or inside stopApply).
    // Busy: a probe runs already (another window's, or the program's start),
    // nothing was done. `finished` is called exactly once for an apply that
    // returned Probing, and never for the others: their outcome is returned.
    enum class Outcome { Unchanged, Applied, Failed, Probing, Busy, Stopped };
    // OK: compares, takes the engine off the old link, opens the new one and
    // stores the settings. On a failure the old link is opened again and the
    // copies go back to the saved settings; nothing is stored. A serial port
    // is probed first while an old link that does not use the serial line
    // (TCP/IP, the relay server, none) stays as it is: the switch to the new
    // port, with its new session, happens once the probe has found the port
    // usable, and a failure or a stop leaves the old link untouched.
    Outcome apply(LinkEngine& engine, const PortApplyHooks& hooks, std::function<void(Outcome)> finished = {});
    // An apply is waiting for a probe (the new port's, or the old link's
    // after a failure).
    bool applying() const { return stage_ == Stage::Probing || stage_ == Stage::FallingBack; }
    // Why an apply is stopped: Cancel or the close box, or the program's end.
    enum class StopReason { Cancel, Ending };
    // Stops an apply that waits for a probe; `finished` gets Stopped. The
    // settings stay as they were and no failure is told. After Cancel an old
    // serial link the apply had closed is opened again, on its own (the
    // window may be gone meanwhile); the program's end stops every probe of
    // the apply and brings no old link back.
    void stopApply(LinkEngine& engine, const PortApplyHooks& hooks, StopReason why = StopReason::Cancel);
    // The copies from the saved settings again.
    void revertToSaved();

private:
    // The apply: Idle before the first, Probing while the new serial port is
    // probed, FallingBack while the old link opens again after a failure, and
    // Done once `finished` has been called.
    enum class Stage { Idle, Probing, FallingBack, Done };
    Outcome failNow(LinkEngine& engine, const PortApplyHooks& hooks, int error,
                    std::function<void(Outcome)> finished);
    bool startProbe(LinkEngine& engine, const PortApplyHooks& hooks, int port);
    void probeEnded(LinkEngine& engine, const PortApplyHooks& hooks, int error);
    // A new session, and the engine off the old link.
    void leaveOldLink(LinkEngine& engine, const PortApplyHooks& hooks);
    // The login window of the last session closes (its Cancel belongs to
    // it) and a new session starts.
    static void startNewSession(ProgramState& state, const PortApplyHooks& hooks);
    void putInForce(LinkEngine& engine, const PortApplyHooks& hooks);
    void fallBack(LinkEngine& engine, const PortApplyHooks& hooks, int error);
    // The old link opened again: after a failure (the window hears the end,
    // an old link that cannot open is told and the connection becomes none)
    // or after a stop (nothing is told, the settings stay).
    void reopenOldLink(LinkEngine& engine, const PortApplyHooks& hooks, bool afterStop);
    // The kept old link's socket closed while the probe owned the line: the
    // loss is taken now.
    void keptLinkLostMeanwhile(LinkEngine& engine);
    void end(Outcome outcome);
    void examine(int port);
    void buildList();
    QString text(int port) const;

    PortSettings& saved_;
    Examiner examine_;
    QMap<int, QString> status_;
    QList<PortListEntry> entries_;
    Stage stage_ = Stage::Idle;
    // Counts the applies: a step of an earlier one does nothing to a later one.
    std::uint64_t applies_ = 0;
    // While probing: the old link was left as it was, and its socket was
    // connected then.
    bool oldLinkKept_ = false;
    bool oldSocketConnected_ = false;
    std::function<void(Outcome)> finished_;
    // The device paths as saved before the apply, back on a failure.
    QMap<int, QString> savedDevices_;
    // Steps that end after the model is gone do nothing of the model's.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace kv
