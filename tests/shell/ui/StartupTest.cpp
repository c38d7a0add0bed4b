// Start-up and shutdown of the whole program on fake lines: the first run, a
// second copy, the settings written at exit and read at the next start, the
// dial entries on TCP/IP.

#include "core/ProgramSettings.h"
#include "core/WindowNames.h"
#include "shell/ui/Application.h"
#include "shell/ui/ControlsForm.h"
#include "shell/AboutInfo.h"
#include "shell/ui/MDIMenu.h"
#include "shell/ui/Opening.h"
#include "shell/ui/Results.h"
#include "connection/ui/PortConfig.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include "link/ui/Frontpanel.h"
#include "support/ProgramStart.h"
#include "support/TestProgram.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>
#include <QPointer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>

using namespace kv;

namespace {

struct StartupFixture : ::testing::Test, kvtest::FakeProgram {
    QStringList dialogs;
    // What the communication settings dialog answers.
    std::function<int(PortConfig&)> portConfigAnswer = [](PortConfig&) { return 0; };

    std::unique_ptr<Application> make()
    {
        ApplicationParts p = parts({"ttyUSB0", "ttyS0"});
        p.lockFilePath = dir.path() + "/run/kelvara-ii.lock";
        auto app = std::make_unique<Application>(p);
        app->execDialog = [this](QDialog& d) {
            dialogs << d.objectName();
            if (auto* pc = qobject_cast<PortConfig*>(&d))
                return portConfigAnswer(*pc);
            return int(QDialog::Accepted);
        };
        return app;
    }
};

TEST_F(StartupFixture, FirstRunShowsThePanelsAndAsksForCommunicationSettings)
{
    auto app = make();
    ASSERT_TRUE(app->start());
    MDIMenu* main = app->mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(app->splashShown());
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 0) << "the program holds passwords: no other process may read its memory";
    EXPECT_FALSE(app->splashOpen());
    QStringList panels;
    for (QMdiSubWindow* w : main->mdiArea()->subWindowList())
        panels << w->widget()->objectName();
    EXPECT_EQ(panels, (QStringList{"Frontpanel", "ControlsForm", "Results", "Events"}));
    for (QMdiSubWindow* w : main->mdiArea()->subWindowList())
        EXPECT_TRUE(w->isVisible()) << w->widget()->objectName().toStdString();
    // The controls panel sits under the front panel, the results to the right.
    EXPECT_EQ(app->controls()->parentWidget()->pos(), QPoint(0, app->frontpanel()->height()));
    EXPECT_EQ(app->results()->parentWidget()->pos(), QPoint(app->frontpanel()->width(), 0));

    EXPECT_EQ(dialogs, QStringList{"PortConfig"});
    EXPECT_EQ(app->frontpanel()->linkCaption(), "No Serial Port Assigned");
    EXPECT_TRUE(app->frontpanel()->timer1().isActive());
    EXPECT_EQ(app->frontpanel()->timer1().interval(), 250);
    EXPECT_EQ(app->engine().CurrentTask, -1);
    EXPECT_EQ(app->state.dialogs.VersionText, "Version 1.0");
    EXPECT_EQ(app->state.unit.PollCommand, "winr 00");
    EXPECT_TRUE(main->action("MOptSaveSet")->isChecked());
    // The serial ports found are numbered in their stable order.
    EXPECT_EQ(app->state.port.devicePath(1), "/dev/ttyS0");
    EXPECT_EQ(app->state.port.devicePath(2), "/dev/ttyUSB0");
}

TEST_F(StartupFixture, SecondCopyOnlyShowsTheMessage)
{
    auto first = make();
    ASSERT_TRUE(first->start());
    auto second = make();
    ui.platformMessages.clear();
    EXPECT_FALSE(second->start());
    EXPECT_EQ(ui.platformMessages, QStringList{"|Kelvara Windows program is currently running."});
    EXPECT_EQ(second->mainWindow(), nullptr);
    // Once the first copy has ended, the program starts again.
    first.reset();
    auto third = make();
    EXPECT_TRUE(third->start());
}

TEST_F(StartupFixture, SettingsWrittenAtExitAreReadAtTheNextStart)
{
    store.setValue("General", "CauseCode", "500");      // out of range: default
    store.setValue("General", "ConnectTime", "abc");    // not a number: default
    store.setValue("General", "Password", "garbage");   // cannot be opened: nothing
    store.setValue("Serial Settings", "CommBaudRate", "9");
    {
        auto app = make();
        ASSERT_TRUE(app->start());
        EXPECT_EQ(app->state.shell.general.CauseCode, 16);
        EXPECT_EQ(app->state.shell.general.ConnectTime, 60);
        EXPECT_EQ(app->state.shell.general.AutoLoginPassword, "");
        EXPECT_EQ(app->state.logon.AutoLoginPassword, "");
        EXPECT_EQ(app->state.port.BaudRateIndex, 1);
        app->state.logon.AutoLoginPassword = "remembered";
        app->state.shell.general.CauseCode = 41;
        app->mainWindow()->action("DispRT")->trigger();
        app->mainWindow()->action("MOptStartTerm")->trigger();
        app->mainWindow()->close();
        EXPECT_FALSE(app->frontpanel()->timer1().isActive());
        EXPECT_FALSE(app->engine().TimerEnabled);
    }
    EXPECT_EQ(store.value("General", "CauseCode", ""), "41");
    EXPECT_EQ(store.value("General", "ResultCategory", ""), "2");
    EXPECT_EQ(store.value("General", "TermAtStartup", ""), "1");
    EXPECT_EQ(store.value("Serial Settings", "Com1", ""), "/dev/ttyS0");
    auto next = make();
    ASSERT_TRUE(next->start());
    EXPECT_EQ(next->state.shell.general.CauseCode, 41);
    EXPECT_EQ(next->state.shell.general.AutoLoginPassword, "remembered");
    EXPECT_EQ(next->state.unit.PollCommand, "winr 02");
    EXPECT_TRUE(next->mainWindow()->action("MOptStartTerm")->isChecked());
}

TEST_F(StartupFixture, UntickedSaveOnExitKeepsTheStoredSettings)
{
    store.setValue("Serial Settings", "CommPort", "0");
    auto app = make();
    ASSERT_TRUE(app->start());
    app->mainWindow()->action("MOptSaveSet")->trigger();
    app->state.port.ConnectionType = 7;
    app->mainWindow()->close();
    EXPECT_EQ(store.value("Serial Settings", "CommPort", ""), "0");
    EXPECT_EQ(store.value("General", "SaveOnExit", ""), "0");
}

TEST_F(StartupFixture, DirectTcpStartsLinkEstablishmentWithoutDialling)
{
    store.setValue("Serial Settings", "CommPort", "100");
    store.setValue("Serial Settings", "RemoteAddr", "127.000.000.001");
    store.setValue("Serial Settings", "RemotePort", "4001");
    store.setValue("General", "DialAtStartup", "1");
    store.setValue("General", "InitAtStartup", "1");
    auto app = make();
    std::vector<int> started;
    app->engine().SetHandler(Task::Link, [&](int flags) {
        if (flags & TaskEvent::Start)
            started.push_back(Task::Link);
    });
    ASSERT_TRUE(app->start());
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(socket.host, "127.0.0.1");
    EXPECT_EQ(socket.port, 4001);
    EXPECT_EQ(started, std::vector<int>{Task::Link});
    EXPECT_EQ(app->mainWindow()->entryCaption("MOptStartDial"), "Connect at Startup");
    EXPECT_EQ(app->mainWindow()->entryCaption("MCommDial"), "Connect");
    EXPECT_FALSE(app->mainWindow()->entryEnabled("MCommInit"));
}

TEST_F(StartupFixture, BusySerialPortOpensTheSettingsDialogWithoutAMessage)
{
    pointAtFakeSerial();
    serial.busy << "/dev/ttyS0";
    auto app = make();
    ASSERT_TRUE(kvtest::StartProgram(*app));
    EXPECT_EQ(dialogs, QStringList{"PortConfig"});
    // Start-up shows nothing itself: the dialog shows the failure once and
    // falls back to no connection.
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].text, "Serial port COM1 is already in use.");
    EXPECT_EQ(app->state.port.ConnectionType, 0);
    EXPECT_EQ(app->engine().CurrentTask, -1);
}

TEST_F(StartupFixture, SettingsDialogChoiceOpensTheNewLink)
{
    portConfigAnswer = [](PortConfig& d) {
        d.cboCommPort->setCurrentIndex(d.cboCommPort->count() - 1);
        d.ssoUseServer1->click();
        d.mskRmtAddr->setText("010.000.000.001");
        d.mskRmtPort->setText("4002");
        d.butOK->click();
        return d.result();
    };
    auto app = make();
    ASSERT_TRUE(app->start());
    EXPECT_EQ(app->state.port.ConnectionType, 100);
    EXPECT_EQ(app->state.port.RemoteAddr, "010.000.000.001");
    EXPECT_EQ(socket.host, "10.0.0.1");
    EXPECT_EQ(socket.port, 4002);
    EXPECT_NE(app->frontpanel()->linkCaption(), "No Serial Port Assigned");
}

TEST_F(StartupFixture, SplashStepsAsideWhileTheSettingsDialogIsShown)
{
    bool splashSeenUnderTheDialog = true;
    bool splashWasUp = false;
    // An earlier test's splash, put aside for deletion, is gone before this
    // one looks, and the one seen is held by a guard that notices its end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto app = make();
    app->execDialog = [&](QDialog& d) {
        int splashes = 0;
        QPointer<QWidget> splash;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "Opening" && w->isVisible()) {
                splash = w;
                ++splashes;
            }
        splashWasUp = splashes == 1;
        d.show();
        QTest::qWait(20);
        splashSeenUnderTheDialog = splash && splash->isVisible();
        d.hide();
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(app->start());
    EXPECT_TRUE(splashWasUp) << "the settings dialog comes while the splash is up";
    EXPECT_FALSE(splashSeenUnderTheDialog) << "the splash, always on top, covered the dialog";
}

TEST_F(StartupFixture, NewConnectionSettingsStartANewSession)
{
    auto app = make();
    ASSERT_TRUE(app->start());
    // What the last session left: the login done or used up, a dialled line,
    // the rights and passwords of that unit, its old-firmware warning shown.
    AccessState& a = app->state.access;
    LogonState& l = app->state.logon;
    a.RemoteLoginRequired = false;
    a.RemoteLoginAttempts = 1;
    a.RemoteLoginActive = true;
    a.DialUpSession = true;
    a.RemoteMayAccessData = a.RemoteMayChangePassword = true;
    a.RemoteMayAccessData2 = a.RemoteMayChangePassword2 = true;
    a.RemotePassword1 = "one";
    a.RemotePassword2 = "two";
    l.OldFirmware = true;
    l.OldFirmwareWarningArmed = false;
    l.OldFirmwareWarningPending = true;

    portConfigAnswer = [](PortConfig& d) {
        d.cboCommPort->setCurrentIndex(d.cboCommPort->count() - 1);
        d.ssoUseServer1->click();
        d.mskRmtAddr->setText("010.000.000.002");
        d.butOK->click();
        return d.result();
    };
    app->showWindow("PortConfig");
    ASSERT_EQ(app->state.port.ConnectionType, 100);
    EXPECT_TRUE(a.RemoteLoginRequired);
    EXPECT_EQ(a.RemoteLoginAttempts, 6);
    EXPECT_FALSE(a.RemoteLoginActive);
    EXPECT_FALSE(a.DialUpSession);
    EXPECT_FALSE(a.RemoteMayAccessData || a.RemoteMayChangePassword);
    EXPECT_FALSE(a.RemoteMayAccessData2 || a.RemoteMayChangePassword2);
    EXPECT_TRUE(a.RemotePassword1.isEmpty() && a.RemotePassword2.isEmpty());
    EXPECT_FALSE(l.OldFirmware);
    EXPECT_TRUE(l.OldFirmwareWarningArmed);
    EXPECT_FALSE(l.OldFirmwareWarningPending);

    // A cancelled dialog changes nothing.
    a.RemoteLoginAttempts = 2;
    portConfigAnswer = [](PortConfig&) { return int(QDialog::Rejected); };
    app->showWindow("PortConfig");
    EXPECT_EQ(a.RemoteLoginAttempts, 2);
}

TEST_F(StartupFixture, RelayConnectAtStartupAsksForTheSerialNumberFirst)
{
    store.setValue("Serial Settings", "CommPort", "100");
    store.setValue("Modem Settings", "UseServer", "YES");
    store.setValue("General", "DialAtStartup", "1");
    auto app = make();
    ASSERT_TRUE(app->start());
    // No number given: link establishment starts.
    EXPECT_TRUE(app->shownWindows.contains("DialEntry"));
    EXPECT_FALSE(app->shownWindows.contains("DialProc"));
    EXPECT_EQ(app->engine().CurrentTask, Task::Link);
    EXPECT_TRUE(socket.host.isEmpty()); // the relay link waits for Connect
}

TEST(SplashTest, VersionAndLegalNoticeUnderThePicture)
{
    EXPECT_EQ(BuildVersionText(2, 5), "Version 2.5");
    Opening splash("Version 2.5");
    EXPECT_EQ(splash.Label1->text(), "Version 2.5 " + ProgramLegalNotice());
    EXPECT_EQ(splash.size(), splash.Image1->size());
    EXPECT_EQ(splash.Label1->y(), splash.height() * 3120 / 3684);
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(StartupFixture, MenuEntriesOpenTheWindowsTheirPartsRegistered)
{
    auto app = make();
    ASSERT_TRUE(app->start());
    dialogs.clear();
    app->mainWindow()->action("MH15m")->trigger();
    app->mainWindow()->action("MHelpAbout")->trigger();
    EXPECT_EQ(app->shownWindows.mid(app->shownWindows.size() - 2), (QStringList{"History", "HelpAbout"}));
    EXPECT_EQ(dialogs.size(), 2);
}

TEST_F(StartupFixture, AWindowNameNoPartRegisteredFailsLoudlyAndOpensNothing)
{
    auto app = make();
    ASSERT_TRUE(app->start());
    dialogs.clear();
    EXPECT_NONFATAL_FAILURE(app->showWindow("NoSuchWindow"), "No window is registered to open as \"NoSuchWindow\"");
    EXPECT_TRUE(dialogs.isEmpty());
    // A window the program knows but that opens only through its mailbox.
    EXPECT_NONFATAL_FAILURE(app->showWindow(WindowName::MboxFrm), "\"MboxFrm\"");
    EXPECT_NONFATAL_FAILURE(app->registerWindow("NoSuchWindow", [] {}), "\"NoSuchWindow\" is not the name of a window");
    EXPECT_TRUE(dialogs.isEmpty());
}

} // namespace
