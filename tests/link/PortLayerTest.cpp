// The port layer on fake lines and the test's own clock: the baud probe, the
// direct connection, the send routine's rules and the open-failure messages.

#include "support/Fakes.h"

#include <gtest/gtest.h>
#include <optional>

using namespace kv;
using kvtest::EngineRig;

namespace {

constexpr int AnswerAfterMs = 30;

// A unit at the given rate answers ESC with its prompt after a moment; at any
// other rate it stays silent.
void unitAt(EngineRig& rig, int unitBaud, QList<QByteArray> pieces = {"\r\n>"})
{
    rig.serial.onWrite = [&rig, unitBaud, pieces](const QByteArray& data) {
        if (data != QByteArray(1, ESC) || rig.serial.baud != unitBaud)
            return;
        int at = AnswerAfterMs;
        for (const QByteArray& piece : pieces) {
            rig.timers.schedule(at, [&rig, piece] { rig.serial.receive(piece); });
            at += 5;
        }
    };
}

QList<int> escRates(const EngineRig& rig)
{
    // One entry per open, so the rate of every probe.
    return rig.serial.openedAt;
}

// OpenPort on the test's clock: its result once the opening ended (-2 when
// it never told one).
int openPort(EngineRig& rig)
{
    std::optional<int> result;
    EXPECT_TRUE(rig.engine.OpenPort([&result](int r) { result = r; }));
    rig.timers.runUntil([&] { return result.has_value(); });
    return result.value_or(-2);
}

bool openLink(EngineRig& rig)
{
    std::optional<bool> open;
    EXPECT_TRUE(rig.engine.OpenLink([&open](bool o) { open = o; }));
    rig.timers.runUntil([&] { return open.has_value(); });
    EXPECT_TRUE(open.has_value());
    return open.value_or(false);
}

void serialPort(EngineRig& rig, int savedIndex = 1)
{
    rig.state.port.ConnectionType = 1;
    rig.state.port.SerialDevices[1] = "/dev/ttyS0";
    rig.state.port.BaudRateIndex = savedIndex;
}

} // namespace

TEST(BaudProbe, NoUnitTriesEveryRateAndStaysOpenAt57600)
{
    EngineRig rig;
    serialPort(rig);
    EXPECT_EQ(openPort(rig), -1);
    EXPECT_EQ(escRates(rig), (QList<int>{57600, 57600, 115200, 19200, 57600}));
    EXPECT_EQ(rig.serial.written.count(QByteArray(1, ESC)), 4);
    EXPECT_TRUE(rig.serial.isOpen());
    EXPECT_TRUE(rig.serial.rts);
    EXPECT_EQ(rig.serial.baud, 57600);
    EXPECT_EQ(rig.state.port.BaudRateIndex, 1);
    EXPECT_EQ(rig.state.port.PortOpenError, 0);
    // Four waits of a second for an answer, and a pause of 50 ms before each
    // reopening, each a step of the event loop of its own.
    EXPECT_EQ(rig.timers.asked.count(1000), 4);
    EXPECT_EQ(rig.timers.asked.count(50), 4);
    EXPECT_EQ(rig.timers.now, 4 * 1000 + 4 * 50);
}

TEST(BaudProbe, FindsTheUnitsRateAndEndsAsSoonAsItAnswers)
{
    const struct { int savedIndex, unitBaud; QList<int> opens; int index; } cases[] = {
        {1, 19200, {57600, 57600, 115200, 19200}, 3},
        {1, 57600, {57600}, 1},
        {2, 115200, {115200}, 2},
        {3, 115200, {19200, 57600, 115200}, 2},
        {7, 115200, {57600, 57600, 115200}, 2}, // an index out of range probes 57600 first
    };
    for (const auto& c : cases) {
        EngineRig rig;
        unitAt(rig, c.unitBaud);
        serialPort(rig, c.savedIndex);
        EXPECT_EQ(openPort(rig), -1);
        EXPECT_EQ(escRates(rig), c.opens) << c.unitBaud;
        EXPECT_EQ(rig.state.port.BaudRateIndex, c.index);
        EXPECT_EQ(rig.serial.baud, c.unitBaud);
        EXPECT_TRUE(rig.serial.isOpen());
        // The silent rates each took their second and pause; the answering
        // one only until its answer came.
        const qint64 silent = c.opens.size() - 1;
        EXPECT_EQ(rig.timers.now, silent * 1050 + AnswerAfterMs) << c.unitBaud;
        // What the probe had still planned does nothing.
        const qsizetype writes = rig.serial.written.size();
        rig.timers.advance(10000);
        EXPECT_EQ(rig.serial.written.size(), writes);
        EXPECT_EQ(rig.serial.baud, c.unitBaud);
        EXPECT_EQ(escRates(rig), c.opens);
    }
}

TEST(BaudProbe, AnswerMustHaveThePromptAsThirdCharacter)
{
    const struct { QList<QByteArray> pieces; bool found; } cases[] = {
        {{"\r\n>"}, true},
        {{"\r\n>junk"}, true},
        {{"\r", "\n", ">"}, true}, // the prompt in pieces ends the wait at its last one
        {{">"}, false},
        {{"\r\n"}, false},
        {{"xx\r\n>"}, false},
        {{"\r\n", "x", ">"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        EngineRig rig;
        unitAt(rig, 57600, c.pieces);
        serialPort(rig);
        EXPECT_EQ(openPort(rig), -1);
        EXPECT_EQ(rig.serial.openedAt.size() == 1, c.found) << c.pieces.join('|').toStdString();
        if (c.found) {
            EXPECT_EQ(rig.timers.now, AnswerAfterMs + 5 * (c.pieces.size() - 1));
        }
    }
}

TEST(BaudProbe, OpenFailureStopsAtTheFirstOpen)
{
    const struct { QString device; bool busy; int error; } cases[] = {
        {"/dev/ttyS0", true, PortError::PortInUse},
        {"/dev/ttyUSB7", false, PortError::PortMissing},
        {"", false, PortError::PortMissing}, // no device path for this port number
    };
    for (const auto& c : cases) {
        EngineRig rig;
        if (c.busy)
            rig.serial.busy << c.device;
        rig.state.port.ConnectionType = 4;
        if (!c.device.isEmpty())
            rig.state.port.SerialDevices[4] = c.device;
        EXPECT_EQ(openPort(rig), c.error);
        EXPECT_EQ(rig.state.port.PortOpenError, c.error);
        EXPECT_TRUE(rig.serial.written.isEmpty());
        EXPECT_FALSE(openLink(rig));
        EXPECT_TRUE(rig.ui.boxes.isEmpty()) << "OpenLink shows no message for a serial open failure";
    }
}

// While the probe owns the line nothing else uses it: no text goes out, no
// task times out, what arrives is the probe's; a second probe is refused.
TEST(BaudProbe, OwnsTheLineWhileItRuns)
{
    EngineRig rig;
    rig.record(Task::Link);
    serialPort(rig);
    rig.engine.StartTask(Task::Link);
    rig.engine.TimeoutTicks = 2;
    rig.events.clear();
    std::optional<int> result;
    ASSERT_TRUE(rig.engine.OpenPort([&](int r) { result = r; }));
    rig.timers.runDue();
    ASSERT_TRUE(rig.serial.isOpen());
    EXPECT_TRUE(rig.engine.SerialProbeRunning());
    EXPECT_FALSE(rig.engine.OpenPort([](int) {}));
    EXPECT_FALSE(rig.engine.ProbeSerialPort(1, false, [](int) {}));
    EXPECT_FALSE(rig.engine.SendCommand("vers\r"));
    EXPECT_FALSE(rig.engine.SendRaw("x"));
    rig.ticks(12);
    rig.serial.receive("stray");
    EXPECT_TRUE(rig.events.isEmpty()) << "no task heard anything while the probe ran";
    EXPECT_EQ(rig.serial.written, (QList<QByteArray>{QByteArray(1, ESC)}));
    rig.timers.runUntil([&] { return result.has_value(); });
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(rig.engine.SerialProbeRunning());
    EXPECT_TRUE(rig.engine.SendCommand("vers\r"));
}

TEST(BaudProbe, StoppedItClosesThePortAndNeverTells)
{
    for (const bool byCloseLink : {false, true}) {
        EngineRig rig;
        serialPort(rig);
        bool told = false;
        ASSERT_TRUE(rig.engine.ProbeSerialPort(1, false, [&](int) { told = true; }));
        rig.timers.advance(1020); // into the second rate's pause
        if (byCloseLink)
            rig.engine.CloseLink();
        else
            rig.engine.StopSerialProbe();
        EXPECT_FALSE(rig.serial.isOpen());
        EXPECT_FALSE(rig.engine.SerialProbeRunning());
        rig.timers.advance(10000);
        EXPECT_FALSE(told);
        EXPECT_FALSE(rig.serial.isOpen()) << "no later step opened the port again";
        EXPECT_EQ(rig.serial.written.size(), 1);
        // A new probe starts afresh.
        unitAt(rig, 57600);
        std::optional<int> result;
        ASSERT_TRUE(rig.engine.ProbeSerialPort(1, false, [&](int r) { result = r; }));
        rig.timers.runUntil([&] { return result.has_value(); });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(rig.serial.baud, 57600);
    }
}

// A stop changes no setting: the saved rate stays, whether the probe was in
// the fall-back's pause before 57600 or had just ended with its end not yet
// told; the port is closed and the end never told.
TEST(BaudProbe, AStoppedProbeKeepsTheSavedRate)
{
    // The last open, at 57600, comes at 4200 ms, after the fourth rate's pause.
    for (const bool endedAlready : {false, true}) {
        EngineRig rig;
        serialPort(rig, 2);
        bool told = false;
        ASSERT_TRUE(rig.engine.ProbeSerialPort(1, false, [&](int) { told = true; }));
        rig.timers.advance(4160);
        ASSERT_EQ(escRates(rig).size(), 4) << "in the fall-back's pause";
        if (endedAlready) {
            // Runs right after the last open, before the end is told.
            rig.timers.schedule(40, [&rig] {
                EXPECT_EQ(escRates(rig).size(), 5);
                rig.engine.StopSerialProbe();
            });
        } else {
            rig.engine.StopSerialProbe();
        }
        rig.timers.advance(10000);
        EXPECT_EQ(rig.state.port.BaudRateIndex, 2) << endedAlready;
        EXPECT_FALSE(rig.serial.isOpen()) << endedAlready;
        EXPECT_FALSE(rig.engine.SerialProbeRunning()) << endedAlready;
        EXPECT_FALSE(told) << endedAlready;
    }
}

TEST(OpenLink, ConnectionKinds)
{
    {
        EngineRig rig; // no connection
        EXPECT_EQ(openPort(rig), -1);
        EXPECT_FALSE(openLink(rig));
        EXPECT_TRUE(rig.ui.boxes.isEmpty());
    }
    {
        EngineRig rig; // relay server: nothing opened, the link counts as open
        rig.state.port.ConnectionType = 100;
        rig.state.port.UseServer = "YES";
        EXPECT_EQ(openPort(rig), 0);
        EXPECT_TRUE(openLink(rig));
        EXPECT_TRUE(rig.socket.host.isEmpty());
    }
    {
        EngineRig rig; // neither exactly "YES" nor "NO"
        rig.state.port.ConnectionType = 100;
        rig.state.port.UseServer = "yes";
        EXPECT_FALSE(openLink(rig));
        EXPECT_TRUE(rig.socket.host.isEmpty());
    }
    {
        EngineRig rig; // direct: groups are decimal, leading zeros mean nothing
        rig.state.port.ConnectionType = 100;
        rig.state.port.RemoteAddr = "192.168.001.010";
        rig.state.port.RemotePort = 3000;
        EXPECT_TRUE(openLink(rig));
        EXPECT_EQ(rig.socket.host, "192.168.1.10");
        EXPECT_EQ(rig.socket.port, 3000);
    }
    {
        EngineRig rig; // an address that is no address is a failed connect, not a crash
        rig.state.port.ConnectionType = 100;
        rig.state.port.RemoteAddr = "999.abc.001.001";
        EXPECT_NE(openPort(rig), -1);
        EXPECT_FALSE(openLink(rig));
    }
}

TEST(OpenLink, InvalidConnectionTypeShowsTheGeneralMessageAndResets)
{
    for (int type : {-3, 101, 250}) {
        EngineRig rig;
        rig.state.port.ConnectionType = type;
        EXPECT_FALSE(openLink(rig));
        ASSERT_EQ(rig.ui.boxes.size(), 1);
        EXPECT_EQ(rig.ui.boxes[0].text, "Win Kelvara cannot open serial port COM" + QString::number(type) + ".");
        EXPECT_EQ(rig.ui.boxes[0].width, 6330);
        EXPECT_EQ(rig.ui.boxes[0].height, 1800);
        EXPECT_EQ(rig.state.port.ConnectionType, 0);
    }
}

TEST(OpenLink, PortOpenErrorTexts)
{
    EngineRig rig;
    rig.engine.ShowPortOpenError(PortError::PortInUse, 3);
    rig.engine.ShowPortOpenError(PortError::PortMissing, 12);
    rig.engine.ShowPortOpenError(PortError::OpenFailed, 1);
    ASSERT_EQ(rig.ui.boxes.size(), 3);
    EXPECT_EQ(rig.ui.boxes[0].text, "Serial port COM3 is already in use.");
    EXPECT_EQ(rig.ui.boxes[1].text, "Serial port COM12 is not present in this system.");
    EXPECT_EQ(rig.ui.boxes[2].text, "Win Kelvara cannot open serial port COM1.");
}

TEST(SendCommand, DiscardsWaitingInputExceptBeforeALoneLf)
{
    EngineRig rig;
    rig.serial.openState = true;
    rig.serial.input = "stale";
    EXPECT_TRUE(rig.engine.SendCommand("\n"));
    EXPECT_EQ(rig.serial.input, "stale");
    EXPECT_TRUE(rig.engine.SendCommand("vers\r"));
    EXPECT_TRUE(rig.serial.input.isEmpty());
    EXPECT_EQ(rig.serial.written, (QList<QByteArray>{"\n", "vers\r"}));
}

TEST(SendCommand, DsrDownOrFailedReadLosesTheLinkAndSendsNothing)
{
    for (bool dsrDown : {true, false}) {
        EngineRig rig;
        int lost = 0;
        rig.engine.onHandleLinkLost = [&] { ++lost; };
        rig.serial.openState = true;
        if (dsrDown) {
            rig.serial.dsr = false;
        } else {
            rig.serial.input = "x";
            rig.serial.readFails = true;
        }
        EXPECT_FALSE(rig.engine.SendCommand("vers\r"));
        EXPECT_TRUE(rig.serial.written.isEmpty());
        EXPECT_EQ(lost, 1);
        EXPECT_FALSE(rig.serial.isOpen());
    }
}

TEST(SendCommand, ClosedSerialPortReopensSendsAndRestartsTheLink)
{
    for (bool waitBox : {false, true}) {
        EngineRig rig;
        rig.record(Task::Link);
        rig.state.port.ConnectionType = 2;
        rig.state.port.SerialDevices[2] = "/dev/ttyS0";
        rig.state.windows.WaitBoxOpen = waitBox;
        EXPECT_TRUE(rig.engine.SendCommand("vers\r"));
        EXPECT_EQ(rig.serial.written, (QList<QByteArray>{"vers\r"}));
        EXPECT_EQ(rig.engine.CurrentTask == Task::Link, !waitBox);
    }
    EngineRig rig; // the port is gone: nothing sent, no restart
    rig.state.port.ConnectionType = 2;
    rig.state.port.SerialDevices[2] = "/dev/ttyUSB9";
    EXPECT_FALSE(rig.engine.SendCommand("vers\r"));
    EXPECT_EQ(rig.engine.CurrentTask, -1);
}

TEST(SendCommand, SocketMustBeConnected)
{
    EngineRig rig;
    rig.state.port.ConnectionType = 100;
    rig.socket.socketState = SocketState::Connecting;
    EXPECT_FALSE(rig.engine.SendCommand("vers\r"));
    rig.socket.socketState = SocketState::Connected;
    rig.socket.arrived = "stale";
    EXPECT_TRUE(rig.engine.SendCommand("vers\r"));
    EXPECT_TRUE(rig.socket.arrived.isEmpty());
    EXPECT_EQ(rig.socket.sent, (QList<QByteArray>{"vers\r"}));
}

TEST(CloseLink, DropsRtsBeforeClosingAndClosesTheSocket)
{
    EngineRig rig;
    rig.serial.openState = true;
    rig.serial.rts = true;
    rig.engine.CloseLink();
    EXPECT_FALSE(rig.serial.rts);
    EXPECT_FALSE(rig.serial.isOpen());
    rig.socket.socketState = SocketState::Connected;
    rig.engine.CloseLink();
    EXPECT_EQ(rig.socket.state(), SocketState::Closed);
    rig.engine.SetRts(true); // closed port: nothing happens
    EXPECT_FALSE(rig.serial.rts);
}

TEST(SocketEvents, ConnectCaptionsThePanelErrorShowsAMessageAndClosesTheDialWindow)
{
    EngineRig rig;
    int dialClosed = 0;
    rig.engine.onUnloadDialWindow = [&] { ++dialClosed; };
    rig.socket.socketState = SocketState::Connected;
    rig.socket.onConnect();
    EXPECT_EQ(rig.display.caption, "TCP/IP \r\nConnected");
    rig.socket.onClose();
    EXPECT_EQ(rig.socket.state(), SocketState::Closed);
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty()) << "the peer closing shows nothing";

    rig.state.windows.DialWindowOpen = true;
    rig.socket.socketState = SocketState::Connecting;
    rig.socket.onError(10061, "Connection refused");
    EXPECT_EQ(rig.ui.platformMessages, (QStringList{"Kelvara II|Error: 10061\r\nTCP/IP Connection refused"}));
    EXPECT_EQ(rig.socket.state(), SocketState::Closed);
    EXPECT_EQ(dialClosed, 1);
}

TEST(PortLayer, ALineThatGoesAwayUnderAnUpLinkIsALostLinkAtOnce)
{
    // A serial device that hangs up, a socket closed by the far end: a link
    // that was up restarts now; while it is not up nothing changes.
    for (const bool serialLine : {true, false}) {
        kvtest::EngineRig rig;
        int restarts = 0;
        rig.engine.onRestartLink = [&] { ++restarts; };
        auto goAway = [&] {
            if (serialLine)
                rig.serial.onLineLost();
            else
                rig.socket.onClose();
        };
        goAway();
        EXPECT_EQ(restarts, 0);
        rig.state.unit.LinkEstablished = true;
        goAway();
        EXPECT_EQ(restarts, 1) << (serialLine ? "serial" : "socket");
    }
}
