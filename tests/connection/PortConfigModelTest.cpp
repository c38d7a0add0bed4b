// The communication settings model: the port list from what each device
// path gives when opened, the address and port box rules, the relay probe's
// answer, and OK's apply with its fall-back to the old link.
#include "connection/PortConfigModel.h"
#include "state/LogonState.h"
#include "support/Fakes.h"

#include <QHash>
#include <gtest/gtest.h>
#include <optional>

using namespace kv;

namespace {

// Device paths as the dialog's own port finds them.
struct Devices {
    QHash<QString, int> errors; // path -> open error; paths not listed open fine
    QStringList examined;
    PortConfigModel::Examiner examiner()
    {
        return [this](const QString& path) {
            examined << path;
            return errors.value(path, 0);
        };
    }
};

QStringList texts(const PortConfigModel& m)
{
    QStringList out;
    for (const PortListEntry& e : m.entries())
        out << e.text;
    return out;
}

struct PortListFixture : ::testing::Test {
    PortSettings saved;
    Devices devices;
    void SetUp() override
    {
        saved.SerialDevices = {{1, "/dev/ttyS0"},    {2, "/dev/ttyS1"},   {3, "/dev/ttyUSB0"},
                               {4, "/dev/ttyUSB1"},  {20, "/tmp/pty-a"}};
        devices.errors = {{"/dev/ttyS1", PortError::PortMissing}, {"/dev/ttyUSB1", PortError::PortInUse}};
    }
};

TEST_F(PortListFixture, EveryMappedPortIsListedWithWhatItsDeviceGave)
{
    PortConfigModel m(saved, devices.examiner());
    m.load();
    // Free ports end in two blanks; a port above 16 is listed too; one spare
    // number takes a new device path.
    EXPECT_EQ(texts(m), (QStringList{"None", "Com1  ", "Com2 (Missing)", "Com3  ", "Com4 (In Use)",
                                     "Com5 (Unassigned)", "Com20  ", "TCP/IP"}));
    EXPECT_EQ(m.selectedRow(), 0);
    EXPECT_EQ(m.entries()[m.rowOf(20)].connection, 20);
}

TEST_F(PortListFixture, TheCurrentPortIsNotOpenedAgainUnlessItFailedToOpen)
{
    saved.ConnectionType = 3;
    PortConfigModel m(saved, devices.examiner());
    m.load();
    EXPECT_FALSE(devices.examined.contains("/dev/ttyUSB0"));
    EXPECT_EQ(m.entries()[m.selectedRow()].text, "Com3 (Current)");

    // Start-up failed to open it: examined like the others, the failure shown
    // once, and the connection falls back to none.
    saved.PortOpenError = PortError::PortInUse;
    devices.errors["/dev/ttyUSB0"] = PortError::PortInUse;
    kvtest::EngineRig rig;
    PortConfigModel again(saved, devices.examiner());
    again.load();
    EXPECT_EQ(again.entries()[again.rowOf(3)].text, "Com3 (In Use)");
    EXPECT_TRUE(again.takeOpenError(rig.engine));
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, "Serial port COM3 is already in use.");
    EXPECT_EQ(saved.ConnectionType, 0);
    EXPECT_EQ(saved.PortOpenError, 0);
    EXPECT_EQ(again.selectedRow(), 0);
    EXPECT_FALSE(again.takeOpenError(rig.engine));
}

TEST_F(PortListFixture, TcpCurrentAndEditedDevicePaths)
{
    saved.ConnectionType = 100;
    PortConfigModel m(saved, devices.examiner());
    m.load();
    EXPECT_EQ(m.entries().last().text, "TCP/IP (Current)");
    EXPECT_EQ(m.selectedRow(), m.entries().size() - 1);

    // A path typed for the spare number, and a missing one pointed elsewhere.
    devices.errors["/tmp/held-pty"] = PortError::PortInUse;
    m.setDevicePath(5, "/tmp/held-pty");
    m.setDevicePath(2, " /dev/ttyACM0 ");
    EXPECT_EQ(m.entries()[m.rowOf(5)].text, "Com5 (In Use)");
    EXPECT_EQ(m.entries()[m.rowOf(2)].text, "Com2  ");
    EXPECT_EQ(m.devicePath(2), "/dev/ttyACM0");
    m.setDevicePath(1, "");
    EXPECT_EQ(m.entries()[m.rowOf(1)].text, "Com1 (Unassigned)");
    EXPECT_EQ(saved.devicePath(2), "/dev/ttyS1") << "nothing is stored before OK";
}

TEST(PortConfigRules, AddressBoxOnLeave)
{
    const QString saved = "010.000.000.001";
    const struct {
        QString box, expected;
    } cases[] = {
        {"192.168.001.020", "192.168.001.020"},
        {"192.168.1", saved},             // 7 of 12 digits
        {"", saved},
        {"300.001.002.003", "255.001.002.003"},
        {"999.256.255.000", "255.255.255.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressOnLeave(c.box, saved), c.expected) << c.box.toStdString();
}

TEST(PortConfigRules, PortBoxOnLeave)
{
    const struct {
        QString box;
        int port;
        bool refused;
    } cases[] = {
        {"", 3000, false},   {"  ", 3000, false},    {"1", 1, false},        {"40000", 40000, false},
        {"65535", 65535, false}, {"0", 3000, true}, {"65536", 3000, true}, {"99999", 3000, true},
        {"12a", 3000, true},   {"-5", 3000, true},
    };
    for (const auto& c : cases) {
        const PortOnLeave r = PortBoxOnLeave(c.box, 3000);
        EXPECT_EQ(r.port, c.port) << c.box.toStdString();
        EXPECT_EQ(!r.message.isEmpty(), c.refused) << c.box.toStdString();
    }
}

TEST(PortConfigRules, OnlyAGreetingOfExactlyThePromptMeansTheServerIsThere)
{
    EXPECT_TRUE(ServerProbeAvailable(">"));
    for (const QByteArray& other : {QByteArray(), QByteArray(">x"), QByteArray("Relay\r\n>"), QByteArray("> ")})
        EXPECT_FALSE(ServerProbeAvailable(other)) << other.toStdString();
}

// OK's apply on an engine over fake lines; the link task only records its starts.
struct ApplyFixture : ::testing::Test {
    kvtest::EngineRig rig;
    Devices devices;
    std::unique_ptr<PortConfigModel> model;
    int recaptions = 0, holds = 0, loginUnloads = 0;
    PortApplyHooks hooks;

    void SetUp() override
    {
        rig.record(Task::Link);
        rig.serial.devices = {"/dev/ttyS0", "/dev/ttyUSB0", "/tmp/pty-a"};
        rig.serial.busy = {"/dev/ttyUSB1"};
        PortSettings& p = rig.state.port;
        p.SerialDevices = {{1, "/dev/ttyS0"}, {4, "/dev/ttyUSB1"}, {20, "/tmp/pty-a"}};
        p.RemoteAddr = "192.168.001.010";
        p.RemotePort = 4001;
        hooks.recaptionEntries = [this] { ++recaptions; };
        hooks.holdControls = [this] { ++holds; };
        hooks.unloadRemoteLogin = [this] { ++loginUnloads; };
    }
    PortConfigModel& load()
    {
        model = std::make_unique<PortConfigModel>(rig.state.port, devices.examiner());
        model->load();
        return *model;
    }
    // OK's apply; a serial port's probe runs to its end on the test's clock.
    PortConfigModel::Outcome applied()
    {
        std::optional<PortConfigModel::Outcome> ended;
        const PortConfigModel::Outcome outcome =
            model->apply(rig.engine, hooks, [&ended](PortConfigModel::Outcome o) { ended = o; });
        if (outcome != PortConfigModel::Outcome::Probing)
            return outcome;
        rig.timers.runUntil([&] { return ended.has_value(); });
        return ended.value_or(PortConfigModel::Outcome::Probing);
    }
    int linkStarts() const
    {
        int n = 0;
        for (const auto& e : rig.events)
            n += e.first == Task::Link ? 1 : 0;
        return n;
    }
};

TEST_F(ApplyFixture, NothingChangedReconnectsAClosedDirectSocketOnly)
{
    PortSettings& p = rig.state.port;
    p.ConnectionType = 100;
    p.UseServer = "NO";
    load();
    EXPECT_EQ(applied(), PortConfigModel::Outcome::Unchanged);
    EXPECT_EQ(rig.socket.host, "192.168.1.10");
    EXPECT_EQ(rig.socket.port, 4001);
    EXPECT_EQ(linkStarts(), 0);
    EXPECT_EQ(recaptions, 0);

    // Connected already, or on the relay server: nothing at all.
    rig.socket.host.clear();
    rig.socket.socketState = SocketState::Connected;
    load();
    EXPECT_EQ(applied(), PortConfigModel::Outcome::Unchanged);
    rig.socket.socketState = SocketState::Closed;
    p.UseServer = "YES";
    load();
    EXPECT_EQ(applied(), PortConfigModel::Outcome::Unchanged);
    EXPECT_TRUE(rig.socket.host.isEmpty());
    EXPECT_EQ(linkStarts(), 0);
}

TEST_F(ApplyFixture, NoneClosesTheOldLinkAndStartsNothingNew)
{
    PortSettings& p = rig.state.port;
    p.ConnectionType = 1;
    ASSERT_EQ(rig.serial.open("/dev/ttyS0", 57600), 0);
    rig.state.unit.CurrentLinkState = LinkState::Up;
    rig.state.access.RemoteLoginShown = true;
    rig.state.access.LocalLoginDone = true;
    load().selectRow(0);
    EXPECT_EQ(applied(), PortConfigModel::Outcome::Applied);
    EXPECT_FALSE(rig.serial.isOpen());
    EXPECT_EQ(p.ConnectionType, 0);
    // The old link's task ended with one start of link establishment, before the close.
    EXPECT_EQ(linkStarts(), 1);
    EXPECT_EQ(recaptions, 0);
    EXPECT_EQ(loginUnloads, 1);
    EXPECT_FALSE(rig.state.access.LocalLoginDone);
    EXPECT_TRUE(rig.state.access.RemoteLoginRequired);
    EXPECT_TRUE(rig.state.logon.ScanSitesPending);
}

TEST_F(ApplyFixture, ANewDevicePathIsProbedStoredAndLinkedUp)
{
    load();
    model->setDevicePath(2, "/tmp/pty-b"); // the spare number
    rig.serial.devices << "/tmp/pty-b";
    model->selectRow(model->rowOf(2));
    EXPECT_EQ(applied(), PortConfigModel::Outcome::Applied);
    const PortSettings& p = rig.state.port;
    EXPECT_EQ(p.ConnectionType, 2);
    EXPECT_EQ(p.devicePath(2), "/tmp/pty-b");
    EXPECT_EQ(rig.serial.device, "/tmp/pty-b");
    EXPECT_TRUE(rig.serial.isOpen());
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(recaptions, 1);
    EXPECT_EQ(linkStarts(), 1);
}

TEST_F(ApplyFixture, ChangingOnlyTheServerChoiceStartsANewSession)
{
    PortSettings& p = rig.state.port;
    p.ConnectionType = 100;
    p.UseServer = "NO";
    rig.socket.socketState = SocketState::Connected;
    rig.state.access.RemoteLoginRequired = false;
    rig.state.access.RemoteLoginAttempts = 2;
    load().pending.UseServer = "YES";
    EXPECT_EQ(applied(), PortConfigModel::Outcome::Applied);
    EXPECT_EQ(p.UseServer, "YES");
    EXPECT_EQ(rig.socket.socketState, SocketState::Closed) << "the relay link waits for Connect";
    EXPECT_TRUE(rig.state.access.RemoteLoginRequired);
    EXPECT_EQ(rig.state.access.RemoteLoginAttempts, 6);
    EXPECT_EQ(recaptions, 1);
    EXPECT_EQ(linkStarts(), 2);
}

// A serial port that fails while the old link is not on the serial line: the
// old link never went, so only the failure is told.
TEST_F(ApplyFixture, ABusyPortLeavesAnOldDirectLinkAsItWas)
{
    PortSettings& p = rig.state.port;
    p.ConnectionType = 100;
    p.UseServer = "NO";
    rig.socket.socketState = SocketState::Connected;
    rig.state.access.RemoteLoginDone = true;
    load().selectRow(model->rowOf(4));
    model->pending.RemotePort = 5000;
    EXPECT_EQ(applied(), PortConfigModel::Outcome::Failed);
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, "Serial port COM4 is already in use.");
    EXPECT_EQ(rig.socket.socketState, SocketState::Connected);
    EXPECT_TRUE(rig.socket.host.isEmpty()) << "not connected again";
    EXPECT_TRUE(rig.state.access.RemoteLoginDone) << "no new session";
    EXPECT_EQ(p.ConnectionType, 100);
    EXPECT_EQ(p.RemotePort, 4001);
    EXPECT_EQ(model->pending.ConnectionType, 100);
    EXPECT_EQ(model->pending.RemotePort, 4001);
    EXPECT_EQ(model->selectedRow(), model->entries().size() - 1);
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(linkStarts(), 0);
    EXPECT_EQ(loginUnloads, 0);
}

// A failure after the old link was taken down (a direct address that cannot
// be used, the old link serial): the old link is opened again.
TEST_F(ApplyFixture, AFailedOpeningFallsBackToTheOldLink)
{
    PortSettings& p = rig.state.port;
    p.ConnectionType = 20;
    p.BaudRateIndex = 2;
    rig.serial.onWrite = [this](const QByteArray& data) {
        if (data == QByteArray(1, ESC) && rig.serial.device == "/tmp/pty-a" && rig.serial.baud == 115200)
            rig.timers.schedule(10, [this] { rig.serial.receive("\r\n>"); });
    };
    ASSERT_EQ(rig.serial.open("/tmp/pty-a", 115200), 0);
    load().selectRow(model->entries().size() - 1);
    model->pending.UseServer = "NO";
    model->pending.RemoteAddr = "999.1.2";
    int told = 0;
    std::optional<PortConfigModel::Outcome> ended;
    ASSERT_EQ(model->apply(rig.engine, hooks, [&](PortConfigModel::Outcome o) { ended = o, ++told; }),
              PortConfigModel::Outcome::Probing) << "the old port is probed";
    rig.timers.runUntil([&] { return ended.has_value(); });
    EXPECT_EQ(ended, PortConfigModel::Outcome::Failed);
    EXPECT_EQ(p.ConnectionType, 20);
    EXPECT_TRUE(rig.serial.isOpen());
    EXPECT_EQ(rig.serial.device, "/tmp/pty-a");
    EXPECT_EQ(model->pending.ConnectionType, 20);
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    rig.timers.advance(10000);
    EXPECT_EQ(told, 1);
}

TEST_F(ApplyFixture, WhenTheOldLinkCannotOpenEitherTheConnectionBecomesNone)
{
    PortSettings& p = rig.state.port;
    p.ConnectionType = 1;
    ASSERT_EQ(rig.serial.open("/dev/ttyS0", 57600), 0);
    rig.serial.devices.removeAll("/dev/ttyS0"); // gone meanwhile
    load().selectRow(model->rowOf(4));
    EXPECT_EQ(applied(), PortConfigModel::Outcome::Failed);
    ASSERT_EQ(rig.ui.boxes.size(), 2);
    EXPECT_EQ(rig.ui.boxes[0].text, "Serial port COM4 is already in use.");
    EXPECT_EQ(rig.ui.boxes[1].text, "Serial port COM1 is not present in this system.");
    EXPECT_EQ(p.ConnectionType, 0);
    EXPECT_EQ(model->pending.ConnectionType, 0);
}

// OK to a serial port while the old link is a direct one, live or failed:
// the old link stays as it is while the port is probed. Cancel stops the
// probe and leaves everything as it was: no new session, no connection made
// again (so no failure of it told again); the probe's end switches over.
TEST_F(ApplyFixture, AnOldDirectLinkStaysUntilTheProbeHasEnded)
{
    const struct {
        const char* name;
        int socket;
        bool stop;
    } cases[] = {
        {"live, Cancel", SocketState::Connected, true},
        {"failed, Cancel", SocketState::Closed, true},
        {"live, probe ends", SocketState::Connected, false},
    };
    for (const auto& c : cases) {
        SetUp();
        rig.events.clear();
        rig.ui.boxes.clear();
        loginUnloads = holds = recaptions = 0;
        PortSettings& p = rig.state.port;
        p.ConnectionType = 100;
        p.UseServer = "NO";
        p.BaudRateIndex = 2;
        rig.socket.socketState = c.socket;
        rig.socket.host.clear();
        rig.state.unit.CurrentLinkState = c.socket == SocketState::Connected ? LinkState::Up : LinkState::Resetting;
        rig.state.access.RemoteLoginShown = false;
        rig.state.access.RemoteLoginRequired = false;
        rig.state.access.RemoteLoginDone = true;
        load().selectRow(model->rowOf(1));
        std::vector<PortConfigModel::Outcome> told;
        ASSERT_EQ(model->apply(rig.engine, hooks, [&](PortConfigModel::Outcome o) { told.push_back(o); }),
                  PortConfigModel::Outcome::Probing) << c.name;
        EXPECT_TRUE(model->applying());
        EXPECT_EQ(holds, 1);
        rig.timers.advance(4170); // in the fall-back's pause
        EXPECT_EQ(rig.socket.socketState, c.socket) << c.name << ": the old link is untouched meanwhile";
        EXPECT_TRUE(rig.state.access.RemoteLoginDone) << c.name;
        if (c.stop) {
            model->stopApply(rig.engine, hooks);
            EXPECT_FALSE(model->applying());
            EXPECT_FALSE(rig.engine.SerialProbeRunning());
            EXPECT_FALSE(rig.serial.isOpen());
            rig.timers.advance(10000);
            EXPECT_EQ(told, std::vector{PortConfigModel::Outcome::Stopped}) << c.name;
            EXPECT_EQ(p.ConnectionType, 100);
            EXPECT_EQ(p.BaudRateIndex, 2) << c.name;
            EXPECT_EQ(p.devicePath(1), "/dev/ttyS0");
            EXPECT_EQ(rig.socket.socketState, c.socket) << c.name;
            EXPECT_TRUE(rig.socket.host.isEmpty()) << c.name << ": not connected again";
            EXPECT_TRUE(rig.ui.boxes.isEmpty()) << c.name << ": a stop is no failure to tell";
            EXPECT_TRUE(rig.state.access.RemoteLoginDone) << c.name << ": no new session";
            EXPECT_FALSE(rig.state.access.RemoteLoginRequired) << c.name;
            EXPECT_EQ(linkStarts(), 0) << c.name;
            EXPECT_EQ(model->pending.ConnectionType, 100);
            EXPECT_FALSE(rig.serial.isOpen()) << c.name;
        } else {
            rig.timers.advance(10000);
            EXPECT_EQ(told, std::vector{PortConfigModel::Outcome::Applied}) << c.name;
            EXPECT_EQ(p.ConnectionType, 1);
            EXPECT_EQ(p.BaudRateIndex, 1) << "the fall-back's rate is kept";
            EXPECT_TRUE(rig.serial.isOpen());
            EXPECT_EQ(rig.socket.socketState, SocketState::Closed) << "the old link went at the switch-over";
            EXPECT_TRUE(rig.state.access.RemoteLoginRequired) << "a new session";
            EXPECT_FALSE(rig.state.access.RemoteLoginDone);
            EXPECT_EQ(recaptions, 1);
            EXPECT_EQ(linkStarts(), 1);
        }
    }
}

// The unit closed the kept direct link while the probe owned the line: Cancel
// takes that loss at once (link establishment starts again).
TEST_F(ApplyFixture, AKeptLinkLostDuringTheProbeIsTakenAtCancel)
{
    PortSettings& p = rig.state.port;
    p.ConnectionType = 100;
    p.UseServer = "NO";
    rig.socket.socketState = SocketState::Connected;
    rig.state.unit.LinkEstablished = true;
    load().selectRow(model->rowOf(1));
    ASSERT_EQ(model->apply(rig.engine, hooks), PortConfigModel::Outcome::Probing);
    rig.timers.advance(300);
    rig.socket.socketState = SocketState::Closed;
    rig.engine.OnSocketClose();
    EXPECT_EQ(linkStarts(), 0) << "the probe owns the line";
    model->stopApply(rig.engine, hooks);
    EXPECT_EQ(linkStarts(), 1);
    EXPECT_FALSE(rig.state.unit.LinkEstablished);
    EXPECT_EQ(p.ConnectionType, 100);
}

// The program's end while an apply waits for a probe (the new port's, or the
// old serial port's after a failure): the probe stops and no old link comes
// back; nothing more is written to any port.
TEST_F(ApplyFixture, TheEndStopsTheProbeAndBringsNoOldLinkBack)
{
    for (const bool fallingBack : {false, true}) {
        SetUp();
        PortSettings& p = rig.state.port;
        p.ConnectionType = 20;
        p.BaudRateIndex = 2;
        ASSERT_EQ(rig.serial.open("/tmp/pty-a", 115200), 0);
        load().selectRow(model->rowOf(fallingBack ? 4 : 1)); // Com4 is busy
        std::vector<PortConfigModel::Outcome> told;
        ASSERT_EQ(model->apply(rig.engine, hooks, [&](PortConfigModel::Outcome o) { told.push_back(o); }),
                  PortConfigModel::Outcome::Probing);
        rig.timers.advance(200);
        ASSERT_TRUE(rig.engine.SerialProbeRunning());
        ASSERT_EQ(rig.serial.device, fallingBack ? "/tmp/pty-a" : "/dev/ttyS0");
        const qsizetype opens = rig.serial.openedAt.size();
        model->stopApply(rig.engine, hooks, PortConfigModel::StopReason::Ending);
        EXPECT_EQ(told, std::vector{PortConfigModel::Outcome::Stopped}) << fallingBack;
        EXPECT_FALSE(rig.engine.SerialProbeRunning()) << fallingBack;
        EXPECT_FALSE(rig.serial.isOpen()) << fallingBack;
        rig.timers.advance(10000);
        EXPECT_EQ(rig.serial.openedAt.size(), opens) << fallingBack << ": no port opened again";
        EXPECT_FALSE(rig.serial.isOpen()) << fallingBack;
        EXPECT_EQ(p.ConnectionType, fallingBack ? 20 : 20);
        EXPECT_EQ(p.BaudRateIndex, 2) << fallingBack;
        EXPECT_EQ(told.size(), 1u) << fallingBack;
    }
}

// An old serial link is probed again after the stop; that goes on, and ends
// well, after the window and its model are gone.
TEST_F(ApplyFixture, AnOldSerialLinkOpensAgainAfterTheWindowIsGone)
{
    PortSettings& p = rig.state.port;
    p.ConnectionType = 20;
    p.BaudRateIndex = 2;
    rig.serial.onWrite = [this](const QByteArray& data) {
        if (data == QByteArray(1, ESC) && rig.serial.device == "/tmp/pty-a" && rig.serial.baud == 115200)
            rig.timers.schedule(10, [this] { rig.serial.receive("\r\n>"); });
    };
    ASSERT_EQ(rig.serial.open("/tmp/pty-a", 115200), 0);
    load().selectRow(model->rowOf(1));
    ASSERT_EQ(model->apply(rig.engine, hooks), PortConfigModel::Outcome::Probing);
    rig.timers.advance(200);
    model->stopApply(rig.engine, hooks);
    model.reset();
    EXPECT_TRUE(rig.engine.SerialProbeRunning()) << "the old port is probed";
    rig.timers.runUntil([&] { return !rig.engine.SerialProbeRunning(); });
    rig.timers.runDue();
    EXPECT_EQ(p.ConnectionType, 20);
    EXPECT_EQ(rig.serial.device, "/tmp/pty-a");
    EXPECT_EQ(rig.serial.baud, 115200);
    EXPECT_TRUE(rig.serial.isOpen());
    EXPECT_EQ(rig.engine.CurrentTask, Task::Link) << "link establishment on the old link";
}

// While any probe owns the serial line (another window's, the start's) an
// apply is refused before anything is done, also when nothing changed: no
// socket is connected beside the probed port.
TEST_F(ApplyFixture, AnotherProbeRunningRefusesTheApply)
{
    PortSettings& p = rig.state.port;
    p.ConnectionType = 1;
    ASSERT_TRUE(rig.engine.OpenPort([](int) {}));
    load().selectRow(model->rowOf(20));
    EXPECT_EQ(model->apply(rig.engine, hooks), PortConfigModel::Outcome::Busy);
    EXPECT_EQ(p.ConnectionType, 1);
    EXPECT_EQ(holds, 0);
    EXPECT_TRUE(rig.engine.SerialProbeRunning());

    // The unchanged direct setting of a second window.
    p.ConnectionType = 100;
    p.UseServer = "NO";
    rig.socket.socketState = SocketState::Closed;
    load();
    EXPECT_EQ(model->apply(rig.engine, hooks), PortConfigModel::Outcome::Busy);
    EXPECT_TRUE(rig.socket.host.isEmpty());
    EXPECT_EQ(rig.socket.socketState, SocketState::Closed);
    EXPECT_TRUE(rig.engine.SerialProbeRunning());
}

} // namespace
