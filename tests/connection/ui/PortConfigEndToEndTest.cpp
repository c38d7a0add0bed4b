// The communication settings dialog end to end, on the whole program against
// the simulated unit and the simulated relay server: a typed TCP/IP address
// and a typed pseudo-terminal path link up, a device the test holds open reads
// "(In Use)" and refuses OK until freed, the relay probe reads the server's
// greeting, a relay connect chosen in the dialog goes on through the remote
// login, and the serial probe of a port with no unit behind it keeps the
// program answering, at start and from the dialog, where Cancel stops it.
#include "connection/ui/PasswordWindows.h"
#include "connection/ui/PortConfig.h"
#include "connection/SiteDatabase.h"
#include "connection/ConnectionTestSupport.h"
#include "core/ProgramSettings.h"
#include "shell/ui/MDIMenu.h"
#include "link/ui/Frontpanel.h"
#include "link/ui/QtLines.h"
#include "sim/SimPasswords.h"
#include "sim/SimPty.h"
#include "sim/SimRelay.h"
#include "support/LoopPauses.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <cstdio>

using namespace kv;

namespace {

const QByteArray Validation = "pc-relay-check-0016!"; // a test value

struct PortConfigEndToEnd : ::testing::Test {
    kvtest::SimProgram prog;
    QString simPort;
    // Drives the dialog each time the program shows it; null answers Cancel.
    std::function<void(PortConfig&)> onPortConfig;
    // Answers the other modal windows.
    std::function<int(QDialog&)> otherWindows = [](QDialog&) { return int(QDialog::Rejected); };

    void SetUp() override
    {
        ASSERT_TRUE(prog.make(false));
        // The program starts with no connection and a direct address that goes nowhere.
        simPort = prog.store.value("Serial Settings", "RemotePort", "");
        prog.store.setValue("Serial Settings", "CommPort", "0");
        prog.store.setValue("Serial Settings", "RemoteAddr", "010.000.000.009");
        prog.store.setValue("Serial Settings", "RemotePort", "1");
        prog.app->execDialog = [this](QDialog& d) {
            if (auto* pc = qobject_cast<PortConfig*>(&d)) {
                if (!onPortConfig)
                    return int(QDialog::Rejected);
                onPortConfig(*pc);
                return pc->result();
            }
            return otherWindows(d);
        };
    }
    void TearDown() override
    {
        if (prog.app && prog.app->mainWindow())
            prog.app->mainWindow()->close();
        prog.app.reset();
    }
    // The Options entry "Communication Port...".
    void openSettings(std::function<void(PortConfig&)> drive)
    {
        onPortConfig = std::move(drive);
        prog.app->mainWindow()->action("MOptSerial")->trigger();
        onPortConfig = nullptr;
    }
    static void choose(PortConfig& w, const QString& prefix)
    {
        for (int i = 0; i < w.cboCommPort->count(); ++i)
            if (w.cboCommPort->itemText(i).startsWith(prefix)) {
                w.cboCommPort->setCurrentIndex(i);
                return;
            }
        ADD_FAILURE() << "no entry " << prefix.toStdString();
    }
    // A serial port with no unit behind it; counts the ESCs the probe sends.
    struct SilentPort {
        kvsim::SimPty pty;
        QString path;
        int escapes = 0;
        SilentPort()
        {
            pty.onReceived = [this](const QByteArray& data) { escapes += int(data.count(char(0x1b))); };
            path = pty.open("silent-port");
        }
    };
    // A link to a new pseudo-terminal of the simulated unit, in the test's folder.
    QString ptyLink()
    {
        const QString pty = prog.host.startPty();
        const QString link = prog.dir.path() + "/typed-pty";
        if (pty.isEmpty() || !QFile::link(pty, link))
            return {};
        return link;
    }
};

TEST_F(PortConfigEndToEnd, ATypedDirectAddressLinksUp)
{
    ASSERT_TRUE(prog.app->start());
    EXPECT_EQ(prog.app->state.port.ConnectionType, 0);
    openSettings([this](PortConfig& w) {
        choose(w, "TCP/IP");
        QTest::mouseClick(w.ssoUseServer1, Qt::LeftButton);
        w.mskRmtAddr->setText("127.000.000.001");
        w.mskRmtPort->setText(simPort);
        QTest::mouseClick(w.butOK, Qt::LeftButton);
    });
    const PortSettings& p = prog.app->state.port;
    EXPECT_EQ(p.ConnectionType, 100);
    EXPECT_EQ(p.RemoteAddr, "127.000.000.001");
    EXPECT_EQ(p.RemotePort, simPort.toInt());
    ASSERT_TRUE(prog.linkUp()) << prog.app->frontpanel()->linkCaption().toStdString();
    EXPECT_GT(prog.host.tcpConnectionCount(), 0);
    EXPECT_EQ(prog.app->mainWindow()->entryCaption("MCommDial"), "Connect");
}

TEST_F(PortConfigEndToEnd, ATypedPtyPathIsInUseWhileHeldThenLinksUp)
{
    const QString link = ptyLink();
    ASSERT_FALSE(link.isEmpty());
    ASSERT_TRUE(prog.app->start());
    MDIMenu* main = prog.app->mainWindow();
    main->onCommMenuOpening(); // no connection: the modem entries are grey
    ASSERT_FALSE(main->entryEnabled("MCommDial"));

    // Another holder of the device: listed "(In Use)", and OK is refused with
    // the port's message while the dialog stays open.
    auto held = std::make_unique<QtSerialLine>();
    ASSERT_EQ(held->open(link, 57600), 0);
    QString listedWhileHeld;
    bool stayedOpen = false;
    openSettings([&](PortConfig& w) {
        choose(w, "Com1");
        w.txtDevice->setText(link);
        w.deviceLeft();
        listedWhileHeld = w.cboCommPort->currentText();
        QTest::mouseClick(w.butOK, Qt::LeftButton);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !w.busy(); }));
        stayedOpen = w.result() != QDialog::Accepted && w.butOK->isEnabled();
        QTest::mouseClick(w.butCancel, Qt::LeftButton);
    });
    EXPECT_EQ(listedWhileHeld, "Com1 (In Use)");
    EXPECT_TRUE(stayedOpen);
    ASSERT_FALSE(prog.ui.boxes.isEmpty());
    EXPECT_EQ(prog.ui.boxes.last().text, "Serial port COM1 is already in use.");
    EXPECT_EQ(prog.app->state.port.ConnectionType, 0);

    held.reset();
    QString listedFree;
    bool modemEntriesBack = false;
    openSettings([&](PortConfig& w) {
        choose(w, "Com1");
        w.txtDevice->setText(link);
        w.deviceLeft();
        listedFree = w.cboCommPort->currentText();
        QTest::mouseClick(w.butOK, Qt::LeftButton);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !w.busy(); }));
        modemEntriesBack = main->entryEnabled("MCommDial") && main->entryEnabled("MCommInit");
    });
    EXPECT_EQ(listedFree, "Com1  ");
    EXPECT_EQ(prog.app->state.port.ConnectionType, 1);
    EXPECT_EQ(prog.app->state.port.devicePath(1), link);
    ASSERT_TRUE(prog.linkUp()) << prog.app->frontpanel()->linkCaption().toStdString();
    EXPECT_EQ(main->entryCaption("MCommDial"), "&Dial");
    EXPECT_TRUE(modemEntriesBack);
}

TEST_F(PortConfigEndToEnd, TheServerProbeReadsTheGreeting)
{
    kvsim::SimRelay relay{Validation};
    const quint16 relayPort = relay.start();
    ASSERT_NE(relayPort, 0);
    QTcpServer closed; // a port where nothing listens
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusedPort = closed.serverPort();
    closed.close();
    ASSERT_TRUE(prog.app->start());

    kvsim::SimRelayKnobs greeting, banner, silent;
    banner.banner = "Relay server\r\n";
    silent.silent = true;
    const struct {
        const char* name;
        kvsim::SimRelayKnobs knobs;
        quint16 port;
        QString label;
        QColor colour;
    } cases[] = {
        {"greeting", greeting, relayPort, "Server Available", QColor(0, 128, 0)},
        {"banner", banner, relayPort, "No Connectivity", QColor(255, 0, 0)},
        {"silence", silent, relayPort, "No Connectivity", QColor(255, 0, 0)},
        {"refused", greeting, refusedPort, "No Connectivity", QColor(255, 0, 0)},
    };
    for (const auto& c : cases) {
        relay.setKnobs(c.knobs);
        prog.app->state.shell.secrets.RelayServerAddress = "127.0.0.1:" + QString::number(c.port);
        QString label;
        QColor colour;
        bool timerOff = false, socketKept = false;
        openSettings([&](PortConfig& w) {
            // A loaded machine may take longer than the product's 3 s to
            // connect and read: an answer is awaited to the test's own
            // time-out; only silence is left to the product's.
            if (!c.knobs.silent)
                w.setServerProbeTimeout(kvtest::TestTimeOut::remainingMs());
            choose(w, "TCP/IP");
            QTest::mouseClick(w.ssoUseServer0, Qt::LeftButton);
            EXPECT_EQ(w.lblConnectivity->text(), "--");
            EXPECT_TRUE(kvtest::WaitUntil([&] { return w.lblConnectivity->text() != "--"; }));
            label = w.lblConnectivity->text();
            colour = w.connectivityColour();
            timerOff = !w.probeTimer().isActive();
            socketKept = w.probeSocket().state() == QAbstractSocket::ConnectedState;
            QTest::mouseClick(w.butCancel, Qt::LeftButton);
        });
        EXPECT_EQ(label, c.label) << c.name;
        EXPECT_EQ(colour, c.colour) << c.name;
        EXPECT_TRUE(timerOff) << c.name;
        // Only the time-out leaves the socket open: a late answer still counts.
        EXPECT_EQ(socketKept, QByteArray(c.name) == "silence") << c.name;
    }
    EXPECT_EQ(prog.app->state.port.ConnectionType, 0) << "Cancel keeps the settings";
}

TEST_F(PortConfigEndToEnd, RelayChosenInTheDialogConnectsAndTheRemoteLoginGoesPastTheRecords)
{
    kvsim::SimRelay relay{Validation};
    relay.attach("C:10001", prog.host);
    const quint16 relayPort = relay.start();
    ASSERT_NE(relayPort, 0);
    prog.host.withChain([](kvsim::SimChain& chain) {
        kvsim::installRemoteRecords(chain, 0, kvsim::scrambledTestRecord(true, true, "Alpha123"),
                                    kvsim::scrambledTestRecord(false, false, "Bravo456"));
    });
    const kvsim::SimScramblerKey& k = kvsim::testScramblerKey();
    ASSERT_TRUE(StoreProtectedSetting(prog.store, prog.secrets, "ScramblerKey", QString::fromLatin1(k.key)));
    ASSERT_TRUE(StoreProtectedSetting(prog.store, prog.secrets, "ScramblerPermutation", k.permutationText));
    ASSERT_TRUE(StoreProtectedSetting(prog.store, prog.secrets, "RelayServerAddress",
                                      "127.0.0.1:" + QString::number(relayPort)));
    ASSERT_TRUE(StoreProtectedSetting(prog.store, prog.secrets, "RelayValidationLine",
                                      QString::fromLatin1(Validation)));
    ASSERT_TRUE(prog.app->start());
    ProgramState& s = prog.app->state;
    s.connection.SiteDatabasePath = prog.dir.path() + "/KELVARA.MDB";
    {
        SiteDatabase db;
        ASSERT_NE(db.open(s.connection.SiteDatabasePath), SiteDatabase::OpenResult::Failed);
        ASSERT_TRUE(db.insert({"Depot", "10001", ""}));
    }

    QString probe;
    openSettings([&](PortConfig& w) {
        // The server's greeting is awaited to the test's own time-out, not
        // the product's 3 s, which a loaded machine may not meet.
        w.setServerProbeTimeout(kvtest::TestTimeOut::remainingMs());
        choose(w, "TCP/IP");
        QTest::mouseClick(w.ssoUseServer0, Qt::LeftButton);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return w.lblConnectivity->text() != "--"; }));
        probe = w.lblConnectivity->text();
        QTest::mouseClick(w.butOK, Qt::LeftButton);
    });
    EXPECT_EQ(probe, "Server Available");
    EXPECT_EQ(s.port.ConnectionType, 100);
    EXPECT_EQ(s.port.UseServer, "YES");
    MDIMenu* main = prog.app->mainWindow();
    EXPECT_EQ(main->entryCaption("MCommDial"), "Connect");
    EXPECT_TRUE(main->entryEnabled("MCommDial"));

    // The remote login window, seen shown, gets the first record's password.
    int loginsShown = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* login = qobject_cast<RemoteLoginForm*>(w); login && login->isVisible()) {
                ++loginsShown;
                login->txtPwrd->setText("Alpha123");
                login->butOK->click();
            }
    });
    watcher.start(50);
    kvtest::DialScript script;
    script.siteToChoose = "Depot";
    script.cancelWhen = [](DialProc& w) { return w.lblContinue->isVisible(); };
    otherWindows = [&](QDialog& d) { return script.answer(d); };
    main->commEntry("MCommDial");

    EXPECT_TRUE(relay.log().contains("unit C:10001")) << relay.log().join(',').toStdString();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return s.unit.LinkEstablished; }))
        << prog.host.commandLog().join(',').toStdString();
    watcher.stop();
    EXPECT_EQ(loginsShown, 1);
    EXPECT_TRUE(s.access.RemoteLoginDone);
    EXPECT_FALSE(s.access.RemoteLoginRequired);
    EXPECT_FALSE(s.access.ReadOnlyAccess);
    // Past the records: the status poll runs through the relay.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return prog.count("winr 00") >= 1; }));
    const QStringList log = prog.host.commandLog();
    ASSERT_TRUE(log.contains("rmpw"));
    EXPECT_GT(log.lastIndexOf("winr 00"), log.indexOf("rmpw")) << log.join(',').toStdString();
    for (const QString& t : relay.log() + prog.ui.platformMessages + script.statuses)
        EXPECT_FALSE(t.contains(QString::fromLatin1(Validation))) << t.toStdString();
}

} // namespace

// A probe that held the event loop for one of its waits would pause it for a
// second at least (four seconds for a silent port). What the loop's own work
// takes on a loaded machine stays far below; the speed of that work is no
// matter of these tests.
constexpr qint64 ProbeHeldTheLoopMs = 500;

// OK on a port where no unit answers: the probe tries its four rates, a
// second each, and the program answers all the while; no unit is no
// failure, the port stays open at 57600.
TEST_F(PortConfigEndToEnd, ProbingASilentPortNeverHoldsTheProgram)
{
    SilentPort silent;
    ASSERT_FALSE(silent.path.isEmpty());
    ASSERT_TRUE(prog.app->start());
    qint64 longest = -1, longestWall = -1;
    bool accepted = false;
    openSettings([&](PortConfig& w) {
        choose(w, "Com1");
        w.txtDevice->setText(silent.path);
        w.deviceLeft();
        kvtest::LoopPauses pauses(10);
        QTest::mouseClick(w.butOK, Qt::LeftButton);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !w.busy(); }));
        longest = pauses.longestMs();
        longestWall = pauses.longestWallMs();
        accepted = w.result() == QDialog::Accepted;
    });
    std::printf("longest pause of the event loop during the probe: %lld ms (plain time %lld ms)\n",
                static_cast<long long>(longest), static_cast<long long>(longestWall));
    EXPECT_LT(longest, ProbeHeldTheLoopMs) << "plain time " << longestWall << " ms";
    EXPECT_TRUE(accepted);
    EXPECT_EQ(silent.escapes, 4);
    const PortSettings& p = prog.app->state.port;
    EXPECT_EQ(p.ConnectionType, 1);
    EXPECT_EQ(p.BaudRateIndex, 1);
    EXPECT_TRUE(prog.app->engine().serial().isOpen());
}

// Cancel while the new port is probed: the probe stops, the dialog closes,
// and the program is on its old link as it was: the live TCP/IP link was
// never dropped (no new connection, no new session, so no remote login asked
// again), and the settings, the saved rate included, are as they were.
TEST_F(PortConfigEndToEnd, CancelDuringTheProbeLeavesTheSettingsAsTheyWere)
{
    SilentPort silent;
    ASSERT_FALSE(silent.path.isEmpty());
    prog.store.setValue("Serial Settings", "CommPort", "100");
    prog.store.setValue("Serial Settings", "RemoteAddr", "127.000.000.001");
    prog.store.setValue("Serial Settings", "RemotePort", simPort);
    prog.store.setValue("Serial Settings", "CommBaudRate", "2");
    ASSERT_TRUE(prog.app->start());
    ASSERT_TRUE(prog.linkUp());
    const PortSettings before = prog.app->state.port;
    const AccessState access = prog.app->state.access;
    const int connections = prog.host.tcpConnectionsAccepted();
    const qsizetype messages = prog.ui.platformMessages.size();
    bool closed = false, linkKeptMeanwhile = false;
    openSettings([&](PortConfig& w) {
        choose(w, "Com1");
        w.txtDevice->setText(silent.path);
        w.deviceLeft();
        QTest::mouseClick(w.butOK, Qt::LeftButton);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return silent.escapes > 0; }));
        linkKeptMeanwhile = prog.app->engine().socket().state() == SocketState::Connected;
        QTest::mouseClick(w.butCancel, Qt::LeftButton);
        closed = !w.isVisible() && w.result() == QDialog::Rejected;
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(linkKeptMeanwhile);
    const PortSettings& p = prog.app->state.port;
    EXPECT_EQ(p.ConnectionType, 100);
    EXPECT_EQ(p.RemoteAddr, before.RemoteAddr);
    EXPECT_EQ(p.RemotePort, before.RemotePort);
    EXPECT_EQ(p.devicePath(1), before.devicePath(1));
    EXPECT_EQ(p.BaudRateIndex, 2);
    EXPECT_FALSE(prog.app->engine().serial().isOpen());
    EXPECT_FALSE(prog.app->engine().SerialProbeRunning());
    ASSERT_TRUE(prog.linkUp()) << prog.app->frontpanel()->linkCaption().toStdString();
    EXPECT_EQ(prog.app->engine().socket().state(), SocketState::Connected);
    EXPECT_EQ(prog.host.tcpConnectionsAccepted(), connections) << "the link was never made again";
    const AccessState& now = prog.app->state.access;
    EXPECT_EQ(now.RemoteLoginRequired, access.RemoteLoginRequired);
    EXPECT_EQ(now.RemoteLoginDone, access.RemoteLoginDone);
    EXPECT_EQ(now.LocalLoginDone, access.LocalLoginDone);
    EXPECT_EQ(prog.ui.platformMessages.size(), messages);
}

// The old link is a direct one that failed (nobody listens on its port):
// Cancel of the probe leaves it as it was and brings no failure box back.
TEST_F(PortConfigEndToEnd, CancelAfterAFailedDirectLinkBringsNoFailureBack)
{
    QTcpServer closed; // a port where nothing listens
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusedPort = closed.serverPort();
    closed.close();
    SilentPort silent;
    ASSERT_FALSE(silent.path.isEmpty());
    prog.store.setValue("Serial Settings", "CommPort", "100");
    prog.store.setValue("Serial Settings", "RemoteAddr", "127.000.000.001");
    prog.store.setValue("Serial Settings", "RemotePort", QString::number(refusedPort));
    const auto refusals = [this] {
        return prog.ui.platformMessages.filter("Connection refused").size();
    };
    ASSERT_TRUE(prog.app->start());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return refusals() == 1; }));
    ASSERT_EQ(prog.app->engine().socket().state(), SocketState::Closed);
    int socketAfterCancel = -1;
    openSettings([&](PortConfig& w) {
        choose(w, "Com1");
        w.txtDevice->setText(silent.path);
        w.deviceLeft();
        QTest::mouseClick(w.butOK, Qt::LeftButton);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return silent.escapes > 0; }));
        QTest::mouseClick(w.butCancel, Qt::LeftButton);
        socketAfterCancel = prog.app->engine().socket().state();
    });
    EXPECT_EQ(socketAfterCancel, SocketState::Closed) << "nothing connected again";
    // A refusal on the loopback comes at once; a moment lets one show.
    QTest::qWait(300);
    EXPECT_EQ(refusals(), 1);
    EXPECT_EQ(prog.app->state.port.ConnectionType, 100);
    EXPECT_FALSE(prog.app->engine().serial().isOpen());
}

// While the probe owns the line, Enter in the window does what OK does then:
// it is refused with the message, and the probe and the window go on, from
// the focused button and, with no control focused, in the window itself.
TEST_F(PortConfigEndToEnd, EnterDuringTheProbeNeverCancels)
{
    SilentPort silent;
    ASSERT_FALSE(silent.path.isEmpty());
    ASSERT_TRUE(prog.app->start());
    bool stillProbing = false, accepted = false;
    QWidget* focused = nullptr;
    openSettings([&](PortConfig& w) {
        w.show(); // Enter reaches a shown window's focused button
        choose(w, "Com1");
        w.txtDevice->setText(silent.path);
        w.deviceLeft();
        QTest::mouseClick(w.butOK, Qt::LeftButton);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return silent.escapes > 0; }));
        focused = w.focusWidget();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(focused ? focused : static_cast<QWidget*>(&w), key);
        if (focused)
            focused->clearFocus();
        EXPECT_EQ(w.focusWidget(), nullptr);
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(&w, key);
        stillProbing = w.busy() && prog.app->engine().SerialProbeRunning();
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !w.busy(); }));
        accepted = w.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(stillProbing);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(prog.ui.platformMessages.filter(SerialProbeRunningText).size(), 4);
    EXPECT_EQ(prog.app->state.port.ConnectionType, 1) << "the probe ended and the port was taken";
}

// Connect while the serial probe owns the line (here the start's, on the
// saved serial port) is refused with the message before anything is done:
// no site list, no dial window.
TEST_F(PortConfigEndToEnd, ConnectDuringTheProbeIsRefused)
{
    SilentPort silent;
    ASSERT_FALSE(silent.path.isEmpty());
    prog.store.setValue("Serial Settings", "CommPort", "1");
    prog.store.setValue("Serial Settings", "Com1", silent.path);
    QStringList shown;
    otherWindows = [&](QDialog& d) {
        shown << d.objectName();
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(prog.app->start());
    ASSERT_TRUE(prog.app->engine().SerialProbeRunning());
    prog.app->mainWindow()->commEntry("MCommDial");
    EXPECT_TRUE(shown.isEmpty()) << shown.join(',').toStdString();
    EXPECT_EQ(prog.ui.platformMessages.filter(SerialProbeRunningText).size(), 1);
    EXPECT_FALSE(prog.app->state.windows.DialWindowOpen);
    EXPECT_TRUE(prog.app->engine().SerialProbeRunning());
}

// The program's end while the probe runs from a live TCP/IP link: the probe
// stops and the old link is not made again on the way out.
TEST_F(PortConfigEndToEnd, TheEndDuringTheProbeBringsNoOldLinkBack)
{
    SilentPort silent;
    ASSERT_FALSE(silent.path.isEmpty());
    prog.store.setValue("Serial Settings", "CommPort", "100");
    prog.store.setValue("Serial Settings", "RemoteAddr", "127.000.000.001");
    prog.store.setValue("Serial Settings", "RemotePort", simPort);
    ASSERT_TRUE(prog.app->start());
    ASSERT_TRUE(prog.linkUp());
    const int connections = prog.host.tcpConnectionsAccepted();
    int escapesAtEnd = -1;
    openSettings([&](PortConfig& w) {
        choose(w, "Com1");
        w.txtDevice->setText(silent.path);
        w.deviceLeft();
        QTest::mouseClick(w.butOK, Qt::LeftButton);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return silent.escapes > 0; }));
        prog.app->endInOrder();
        escapesAtEnd = silent.escapes;
    });
    EXPECT_FALSE(prog.app->engine().SerialProbeRunning());
    EXPECT_FALSE(prog.app->engine().serial().isOpen());
    // A connection on the loopback is taken at once; a moment lets one come.
    QTest::qWait(300);
    EXPECT_EQ(prog.host.tcpConnectionsAccepted(), connections) << "no old link made again";
    EXPECT_EQ(silent.escapes, escapesAtEnd);
}

// At start the saved port is probed from the event loop: start() returns at
// once, the program answers meanwhile, and the start goes on once the probe
// has ended.
TEST_F(PortConfigEndToEnd, AtStartASilentPortIsProbedWhileTheProgramAnswers)
{
    SilentPort silent;
    ASSERT_FALSE(silent.path.isEmpty());
    prog.store.setValue("Serial Settings", "CommPort", "1");
    prog.store.setValue("Serial Settings", "Com1", silent.path);
    ASSERT_TRUE(prog.app->start());
    LinkEngine& engine = prog.app->engine();
    EXPECT_TRUE(engine.SerialProbeRunning()) << "the probe runs on after start() returned";
    EXPECT_FALSE(prog.app->mainWindow()->isEnabled()) << "the main window waits for the probe";
    kvtest::LoopPauses pauses(10);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return prog.app->mainWindow()->isEnabled(); }));
    const qint64 longest = pauses.longestMs();
    std::printf("longest pause of the event loop during the probe at start: %lld ms (plain time %lld ms)\n",
                static_cast<long long>(longest), static_cast<long long>(pauses.longestWallMs()));
    EXPECT_LT(longest, ProbeHeldTheLoopMs) << "plain time " << pauses.longestWallMs() << " ms";
    EXPECT_FALSE(engine.SerialProbeRunning());
    EXPECT_EQ(silent.escapes, 4);
    EXPECT_TRUE(engine.serial().isOpen());
    EXPECT_EQ(prog.app->state.port.BaudRateIndex, 1);
    EXPECT_EQ(prog.app->state.port.ConnectionType, 1);
    // The start went on: link establishment runs on the port.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return silent.escapes > 4; }));
}
