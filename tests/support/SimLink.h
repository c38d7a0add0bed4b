#pragma once
// Points an engine at the simulated unit: over TCP on 127.0.0.1 or over its
// pseudo-terminal, the way the communication settings would.

#include "state/ProgramState.h"
#include "core/SettingsStore.h"
#include "link/LinkEngine.h"
#include "link/ui/Frontpanel.h"
#include "link/ui/QtLines.h"
#include "sim/SimHost.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace kvtest {

// Opens the configured link and waits, to the test's own time-out, for the
// opening to end (a serial port's probe runs from the event loop): whether
// the link is open.
inline bool OpenLinkAndWait(kv::LinkEngine& engine)
{
    auto result = std::make_shared<std::optional<bool>>();
    if (!engine.OpenLink([result](bool open) { *result = open; }))
        return false;
    return kvtest::WaitUntil([&] { return result->has_value(); }) && **result;
}

// Direct TCP/IP to the simulated unit; waits until the socket is connected
// and the unit has taken the connection.
inline testing::AssertionResult ConnectToSimTcp(kv::LinkEngine& engine, kvsim::SimHost& sim)
{
    const quint16 port = sim.startTcp();
    if (port == 0)
        return testing::AssertionFailure() << "the simulated unit cannot listen on 127.0.0.1";
    kv::PortSettings& p = engine.state().port;
    p.ConnectionType = 100;
    p.UseServer = "NO";
    p.RemoteAddr = "127.000.000.001";
    p.RemotePort = port;
    if (!OpenLinkAndWait(engine))
        return testing::AssertionFailure() << "OpenLink refused the direct connection";
    if (!kvtest::WaitUntil([&] { return engine.socket().state() == kv::SocketState::Connected; }))
        return testing::AssertionFailure() << "no connection to the simulated unit";
    if (!kvtest::WaitUntil([&] { return sim.tcpConnectionCount() > 0; }))
        return testing::AssertionFailure() << "the simulated unit did not take the connection";
    return testing::AssertionSuccess();
}

// Serial port 1 mapped to the simulated unit's pseudo-terminal; the baud probe
// finds the unit at once.
inline testing::AssertionResult OpenSimPty(kv::LinkEngine& engine, kvsim::SimHost& sim)
{
    const QString path = sim.startPty();
    if (path.isEmpty())
        return testing::AssertionFailure() << "no pseudo-terminal";
    kv::PortSettings& p = engine.state().port;
    p.ConnectionType = 1;
    p.SerialDevices[1] = path;
    if (!OpenLinkAndWait(engine))
        return testing::AssertionFailure() << "the pseudo-terminal did not open";
    return testing::AssertionSuccess();
}

// Program settings pointing at the simulated unit: direct TCP/IP on 127.0.0.1,
// or serial port 1 mapped to its pseudo-terminal.
inline testing::AssertionResult PointSettingsAtSim(kv::SettingsStore& store, kvsim::SimHost& sim, bool serial)
{
    if (serial) {
        const QString pty = sim.startPty();
        if (pty.isEmpty())
            return testing::AssertionFailure() << "no pseudo-terminal";
        store.setValue("Serial Settings", "CommPort", "1");
        store.setValue("Serial Settings", "Com1", pty);
        return testing::AssertionSuccess();
    }
    const quint16 port = sim.startTcp();
    if (port == 0)
        return testing::AssertionFailure() << "the simulated unit cannot listen on 127.0.0.1";
    store.setValue("Serial Settings", "CommPort", "100");
    store.setValue("Serial Settings", "RemoteAddr", "127.000.000.001");
    store.setValue("Serial Settings", "RemotePort", QString::number(port));
    store.setValue("Modem Settings", "UseServer", "NO");
    return testing::AssertionSuccess();
}

// An engine over the real Qt lines with its front panel (offscreen) and the
// simulated unit chain (no units installed yet) to point it at.
struct SimLineRig {
    kv::ProgramState state;
    kv::QtSerialLine serial;
    kv::QtSocketLine socket;
    RecordingUi ui;
    kv::LinkEngine engine{state, serial, socket, ui};
    kv::Frontpanel panel{engine};
    kvsim::SimHost sim;

    explicit SimLineRig(int units = 1) : sim(units) {}

    void openTcp() { ASSERT_TRUE(ConnectToSimTcp(engine, sim)); }
    void openPty() { ASSERT_TRUE(OpenSimPty(engine, sim)); }
};

} // namespace kvtest
