// The communication settings window over an engine on fake lines: what the
// list and the boxes offer for each choice, OK with the box rules, a failed
// apply that leaves the window usable, Cancel, and the relay probe's socket.
#include "connection/ui/PortConfig.h"
#include "state/LogonState.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Each test gets a fresh rig with fake serial lines, a fake socket and fake timers; recaptions
// counts how often the window asks for the menu entries to be recaptioned.
struct PortConfigWindow : ::testing::Test {
    kvtest::EngineRig rig;
    int recaptions = 0;

    void SetUp() override
    {
        rig.record(Task::Link);
        // The fake serial side knows two present devices and one busy one; the examine hook in
        // open() answers from these two lists.
        rig.serial.devices = {"/dev/ttyS0", "/tmp/pty-a"};
        rig.serial.busy = {"/dev/ttyUSB1"};
        PortSettings& p = rig.state.port;
        // The saved settings give numbers 1 and 2 a path and leave 3 without one, which is why the
        // list offers "Com3 (Unassigned)".
        p.SerialDevices = {{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB1"}};
        p.RemoteAddr = "192.168.001.010";
        p.RemotePort = 4001;
    }
    std::unique_ptr<PortConfig> open()
    {
        PortConfigServices s{rig.state, rig.engine, rig.ui};
        // Busy is checked before present, so a path in both lists reads as in use; 0 means usable
        // and any other path is missing.
        s.examine = [this](const QString& path) {
            return rig.serial.busy.contains(path) ? PortError::PortInUse
                   : rig.serial.devices.contains(path) ? 0
                                                        : PortError::PortMissing;
        };
        // Counting the hook lets the direct TCP test expect exactly one recaption after OK.
        s.hooks.recaptionEntries = [this] { ++recaptions; };
        auto w = std::make_unique<PortConfig>(s);
        // The window is shown so that isVisible checks and simulated mouse clicks act on a real
        // on-screen widget.
        w->show();
        return w;
    }
    static QStringList items(const PortConfig& w)
    {
        // Captions are collected in list order with their suffixes, so the expected list must
        // match the spacing exactly.
        QStringList out;
        for (int i = 0; i < w.cboCommPort->count(); ++i)
            out << w.cboCommPort->itemText(i);
        return out;
    }
    // Matching by prefix ignores suffixes such as " (In Use)"; the loop does not stop, so if
    // several captions match, the last one wins.
    static void choose(PortConfig& w, const QString& prefix)
    {
        for (int i = 0; i < w.cboCommPort->count(); ++i)
            if (w.cboCommPort->itemText(i).startsWith(prefix))
                w.cboCommPort->setCurrentIndex(i);
    }
};

TEST_F(PortConfigWindow, EachChoiceOffersItsOwnControls)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "Communication Settings");
    EXPECT_TRUE(w->isEnabled());
    // Com1 has a present path and gets two trailing spaces, Com2's path is busy, and Com3 has no
    // saved path.
    EXPECT_EQ(items(*w), (QStringList{"None", "Com1  ", "Com2 (In Use)", "Com3 (Unassigned)", "TCP/IP"}));
    EXPECT_EQ(w->cboCommPort->currentIndex(), 0);
    EXPECT_EQ(w->ssoUseServer0->text(), " Connect Using Dravenholt Server");
    EXPECT_TRUE(w->ssoUseServer1->isChecked());
    EXPECT_EQ(w->mskRmtAddr->displayText(), "192.168.001.010");
    EXPECT_EQ(w->mskRmtPort->text(), "4001");

    // Each row says which controls the choice enables: the device box, the server options, the
    // address and port boxes, and the probe label.
    const struct {
        QString entry;
        bool device, options, address, probe;
    } cases[] = {
        {"None", false, false, false, false},
        {"Com2", true, false, false, false},
        {"TCP/IP", false, true, true, false},
    };
    for (const auto& c : cases) {
        choose(*w, c.entry);
        EXPECT_EQ(w->txtDevice->isEnabled(), c.device) << c.entry.toStdString();
        EXPECT_EQ(w->ssoUseServer0->isEnabled(), c.options) << c.entry.toStdString();
        EXPECT_EQ(w->mskRmtAddr->isEnabled(), c.address) << c.entry.toStdString();
        EXPECT_EQ(w->mskRmtPort->isEnabled(), c.address) << c.entry.toStdString();
        EXPECT_EQ(w->lblConnectivity->isEnabled(), c.probe) << c.entry.toStdString();
        // No row starts a probe, so the label keeps its placeholder whichever choice is made.
        EXPECT_EQ(w->lblConnectivity->text(), "--");
    }
    choose(*w, "Com2");
    EXPECT_EQ(w->txtDevice->text(), "/dev/ttyUSB1");
    // A device path typed for the spare number is looked at when the box is left.
    choose(*w, "Com3");
    w->txtDevice->setText("/tmp/pty-a");
    // deviceLeft is called directly, as leaving the box would call it, so the typed path is
    // examined at once.
    w->deviceLeft();
    // The examine hook returns 0 for /tmp/pty-a, so number 3 loses "(Unassigned)" and takes the
    // usable caption.
    EXPECT_EQ(w->cboCommPort->currentText(), "Com3  ");
    EXPECT_EQ(rig.state.port.devicePath(3), "") << "stored only by OK";
}

TEST_F(PortConfigWindow, DirectTcpWithTheBoxRules)
{
    auto w = open();
    choose(*w, "TCP/IP");
    QTest::mouseClick(w->ssoUseServer1, Qt::LeftButton);
    // A first number of 300 comes back as 255 in the saved address, so the address box clamps each
    // part to 0..255.
    w->mskRmtAddr->setText("300.168.001.020");
    w->mskRmtPort->setText("40000");
    QTest::mouseClick(w->butOK, Qt::LeftButton);
    EXPECT_EQ(w->result(), int(QDialog::Accepted));
    const PortSettings& p = rig.state.port;
    EXPECT_EQ(p.ConnectionType, 100);
    EXPECT_EQ(p.UseServer, "NO");
    EXPECT_EQ(p.RemoteAddr, "255.168.001.020");
    EXPECT_EQ(p.RemotePort, 40000) << "ports above 32726 are valid";
    EXPECT_EQ(rig.socket.host, "255.168.1.20");
    EXPECT_EQ(rig.socket.port, 40000);
    EXPECT_EQ(recaptions, 1);
}

TEST_F(PortConfigWindow, ARefusedPortOrAnIncompleteAddressKeepsTheSavedValue)
{
    auto w = open();
    choose(*w, "TCP/IP");
    // A port of 0 is refused: one platform message ending in the range text, the box reset to the
    // saved 4001, and the window left open.
    w->mskRmtPort->setText("0");
    QTest::mouseClick(w->butOK, Qt::LeftButton);
    EXPECT_TRUE(w->isVisible()) << "a refused port does not apply";
    ASSERT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_TRUE(rig.ui.platformMessages[0].endsWith(PortRangeText));
    EXPECT_EQ(w->mskRmtPort->text(), "4001");

    // An empty port and a two-part address do not block OK; both saved values stay and no second
    // message appears.
    w->mskRmtPort->setText("");
    w->mskRmtAddr->setText("010.002");
    QTest::mouseClick(w->butOK, Qt::LeftButton);
    EXPECT_EQ(w->result(), int(QDialog::Accepted));
    EXPECT_EQ(rig.state.port.RemotePort, 4001);
    EXPECT_EQ(rig.state.port.RemoteAddr, "192.168.001.010");
    EXPECT_EQ(rig.ui.platformMessages.size(), 1);
}

// A direct TCP/IP address from the settings that cannot be used is named as
// such, not as a serial port.
TEST_F(PortConfigWindow, AnUnusableAddressIsSaidToBeOne)
{
    // The settings are set before OpenPort so the engine fails on the address; the window opened
    // afterwards reports that failure in a single box.
    PortSettings& p = rig.state.port;
    p.ConnectionType = 100;
    p.UseServer = "NO";
    p.RemoteAddr = "192.168.001.9x9";
    int opened = 0;
    ASSERT_TRUE(rig.engine.OpenPort([&opened](int result) { opened = result; }));
    EXPECT_EQ(opened, SocketError::AddressNotAvailable);
    auto w = open();
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text,
              "The TCP/IP address 192.168.001.9x9 cannot be used: it must be four numbers from 0 to 255.");
}

TEST_F(PortConfigWindow, AFailedApplyOnABusyPortLeavesTheWindowUsable)
{
    // With the serial line already open on Com1's path, the list marks Com1 "(Current)" instead of
    // the usable caption.
    rig.state.port.ConnectionType = 1;
    ASSERT_EQ(rig.serial.open("/dev/ttyS0", 57600), 0);
    auto w = open();
    EXPECT_EQ(w->cboCommPort->currentText(), "Com1 (Current)");
    // The old port is probed again after the failure; the window is busy
    // meanwhile, Cancel still usable.
    QStringList heldWhileProbing;
    bool cancelUsable = false, busyPointer = false;
    // The hook samples the controls at the first lone ESC written; if none were disabled the list
    // stays empty and a later ESC samples again.
    rig.serial.onWrite = [&](const QByteArray& data) {
        if (data != QByteArray(1, ESC) || !heldWhileProbing.isEmpty())
            return;
        for (QWidget* c : {static_cast<QWidget*>(w->butOK), static_cast<QWidget*>(w->cboCommPort),
                           static_cast<QWidget*>(w->txtDevice)})
            if (!c->isEnabled())
                heldWhileProbing << c->objectName();
        cancelUsable = w->butCancel->isEnabled();
        busyPointer = w->cursor().shape() == Qt::BusyCursor;
    };
    choose(*w, "Com2");
    QTest::mouseClick(w->butOK, Qt::LeftButton);
    // The fake timers are run until the window is no longer busy, which covers the failed open and
    // the reopening probe of Com1.
    rig.timers.runUntil([&] { return !w->busy(); });
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, "Serial port COM2 is already in use.");
    EXPECT_TRUE(w->isVisible());
    // Back on the saved settings, the old port open again, every control usable.
    EXPECT_EQ(w->cboCommPort->currentText(), "Com1 (Current)");
    EXPECT_TRUE(rig.serial.isOpen());
    EXPECT_EQ(rig.serial.device, "/dev/ttyS0");
    EXPECT_EQ(heldWhileProbing, (QStringList{"butOK", "cboCommPort", "txtDevice"}))
        << "the old port's reopening probe ran with the controls held";
    EXPECT_TRUE(cancelUsable);
    EXPECT_TRUE(busyPointer);
    // The busy pointer seen during the probe must be gone once the window is usable again.
    EXPECT_NE(w->cursor().shape(), Qt::BusyCursor);
    for (QWidget* c : {static_cast<QWidget*>(w->butOK), static_cast<QWidget*>(w->butCancel),
                       static_cast<QWidget*>(w->cboCommPort), static_cast<QWidget*>(w->txtDevice)})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    QTest::mouseClick(w->butCancel, Qt::LeftButton);
    EXPECT_EQ(w->result(), int(QDialog::Rejected));
    EXPECT_EQ(rig.state.port.ConnectionType, 1);
}

// Cancel or the close box while OK's probe runs: the probe stops, the window
// closes, and the old direct link, left up meanwhile, is as it was, with the
// settings.
TEST_F(PortConfigWindow, ClosedDuringTheProbeTheSettingsStayAsTheyWere)
{
    // The same steps run once with Cancel and once with the close box; the rig is shared, so the
    // settings are set again at the top of each round.
    for (const bool byCloseBox : {false, true}) {
        PortSettings& p = rig.state.port;
        p.ConnectionType = 100;
        p.UseServer = "NO";
        rig.socket.socketState = SocketState::Connected;
        // Clearing the host makes any reconnection of the old direct link show up as a non-empty
        // host.
        rig.socket.host.clear();
        auto w = open();
        choose(*w, "Com1");
        QTest::mouseClick(w->butOK, Qt::LeftButton);
        // 300 ms of fake time puts the window inside OK's serial probe, with the port open.
        rig.timers.advance(300);
        ASSERT_TRUE(w->busy());
        ASSERT_TRUE(rig.serial.isOpen());
        EXPECT_FALSE(w->butOK->isEnabled());
        EXPECT_FALSE(w->cboCommPort->isEnabled());
        EXPECT_TRUE(w->butCancel->isEnabled());
        if (byCloseBox)
            w->close();
        else
            QTest::mouseClick(w->butCancel, Qt::LeftButton);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), int(QDialog::Rejected));
        EXPECT_FALSE(rig.serial.isOpen());
        EXPECT_FALSE(rig.engine.SerialProbeRunning());
        EXPECT_EQ(p.ConnectionType, 100);
        EXPECT_EQ(rig.socket.socketState, SocketState::Connected);
        EXPECT_TRUE(rig.socket.host.isEmpty()) << "the old direct link is not connected again";
        // A long further advance shows that no pending timer reopens the port, changes the
        // settings or raises a box.
        rig.timers.advance(10000);
        EXPECT_FALSE(rig.serial.isOpen());
        EXPECT_EQ(p.ConnectionType, 100);
        EXPECT_TRUE(rig.ui.boxes.isEmpty());
    }
}

TEST_F(PortConfigWindow, CancelStoresNothingAndEndsTheProbe)
{
    // A real local server takes the probe's connection, so the probe can be seen to really
    // connect.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    rig.state.shell.secrets.RelayServerAddress = "127.0.0.1:" + QString::number(server.serverPort());
    rig.state.port.ConnectionType = 100;
    rig.state.port.UseServer = "YES";
    auto w = open();
    // Opening on a relay-server connection probes at once.
    EXPECT_TRUE(w->probeTimer().isActive());
    EXPECT_EQ(w->probeTimer().interval(), 3000);
    // The wait runs the event loop until the window's probe socket reaches the local server.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return server.hasPendingConnections(); }));
    EXPECT_FALSE(w->mskRmtAddr->isEnabled());
    // Choosing the direct option stops the probe timer and enables the address box; choosing the
    // server again restarts the probe.
    QTest::mouseClick(w->ssoUseServer1, Qt::LeftButton);
    EXPECT_FALSE(w->probeTimer().isActive());
    EXPECT_TRUE(w->mskRmtAddr->isEnabled());
    QTest::mouseClick(w->ssoUseServer0, Qt::LeftButton);
    EXPECT_TRUE(w->probeTimer().isActive());
    QTest::mouseClick(w->butCancel, Qt::LeftButton);
    EXPECT_EQ(w->result(), int(QDialog::Rejected));
    EXPECT_FALSE(w->probeTimer().isActive());
    EXPECT_EQ(w->probeSocket().state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(rig.state.port.UseServer, "YES");
    // Cancel leaves the saved choice as "YES" and records no events.
    EXPECT_TRUE(rig.events.isEmpty());
}

TEST_F(PortConfigWindow, NoRelayServerSetUpMeansNoConnectivity)
{
    auto w = open();
    choose(*w, "TCP/IP");
    // With no relay server address set in the rig, choosing the server option shows no
    // connectivity in red and starts no timer.
    QTest::mouseClick(w->ssoUseServer0, Qt::LeftButton);
    EXPECT_EQ(w->lblConnectivity->text(), "No Connectivity");
    EXPECT_EQ(w->connectivityColour(), QColor(255, 0, 0));
    EXPECT_FALSE(w->probeTimer().isActive());
}

} // namespace
