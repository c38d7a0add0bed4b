// The setup windows over direct TCP/IP after a remote login with full rights:
// a call-operation write, the Ethernet window's connection warning, and a new
// address that makes the unit drop the line as soon as it takes it: the
// window goes, the user is told why, and the group is to be read again; a
// line that drops before the list's last word tells that the unit keeps its
// old settings.

#include "connection/ui/PasswordWindows.h"
#include "core/ProgramSettings.h"
#include "link/ui/Frontpanel.h"
#include "setup/ui/EntryBox.h"
#include "setup/ui/SetupCall.h"
#include "setup/ui/SetupInterface.h"
#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "sim/SimHost.h"
#include "sim/SimInterface.h"
#include "sim/SimLogon.h"
#include "sim/SimPasswords.h"
#include "sim/SimScenario.h"
#include "sim/SimSetup.h"
#include "support/OutsideProgram.h"
#include "support/RemoteLoginWatcher.h"
#include "support/SimProgram.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct SetupOverTcp : ::testing::Test, kvtest::SimProgram {
    kvtest::RemoteLoginWatcher watcher;
    QByteArray interfaceLine = "INTERFACE OPTION: RJ-45 ETHERNET (OPT 01)";

    void SetUp() override
    {
        installUnits([this](kvsim::SimChain& chain) {
            kvsim::installRemoteRecords(chain, 0, kvsim::scrambledTestRecord(true, true, "Alpha123"),
                                        kvsim::scrambledTestRecord(false, false, "Bravo456"));
            kvsim::SimProfile* p = kvsim::unitProfile(chain.unit(0));
            p->interfaceLine = interfaceLine;
        });
        ASSERT_TRUE(pointAtSim(false));
        const kvsim::SimScramblerKey& k = kvsim::testScramblerKey();
        ASSERT_TRUE(StoreProtectedSetting(store, secrets, "ScramblerKey", QString::fromLatin1(k.key)));
        ASSERT_TRUE(StoreProtectedSetting(store, secrets, "ScramblerPermutation", k.permutationText));
        build();
        watcher.onLogin = [](RemoteLoginForm& w) {
            w.txtPwrd->setText("Alpha123");
            w.butOK->click();
        };
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(linkUp()) << app->frontpanel()->linkCaption().toStdString();
        ASSERT_FALSE(app->state.access.ReadOnlyAccess);
    }
    void TearDown() override
    {
        watcher.timer.stop();
        closeProgram();
    }
    // Chooses the entry and runs `body` inside the window's modal show.
    bool runWhileShown(const char* entry, const char* window, const std::function<void(QWidget*)>& body)
    {
        bool ran = false;
        QWidget* w = nullptr;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            w = dynamic_cast<QWidget*>(app->mailboxes.window(window));
            if (ran || !w || !w->isVisible())
                return;
            ran = true;
            poll.stop();
            w->activateWindow();
            EXPECT_TRUE(kvtest::WaitForWindowActive(w));
            body(w);
        });
        poll.start();
        app->mainWindow()->action(entry)->setEnabled(true);
        app->mainWindow()->action(entry)->trigger();
        return kvtest::WaitUntil([&] { return ran && (!w || !w->isVisible()); });
    }
    static bool hidden(QWidget* w) { return kvtest::WaitUntil([w] { return !w->isVisible(); }); }
    // A message holding the text was shown.
    bool shown(const QString& text) const
    {
        for (const QString& m : ui.platformMessages)
            if (m.contains(text))
                return true;
        return false;
    }
};

struct WifiSetupOverTcp : SetupOverTcp {
    WifiSetupOverTcp() { interfaceLine = "INTERFACE OPTION: WIFI ETHERNET (OPT 02)"; }
};

TEST_F(SetupOverTcp, CallWriteWarningAndANewAddressThatEndsTheLink)
{
    ASSERT_TRUE(runWhileShown("MSCall", "SetupCall", [&](QWidget* w) {
        auto* call = static_cast<SetupCall*>(w);
        call->mskCallNumber[1]->setText("tech@site.example");
        call->sscOK->click();
        EXPECT_TRUE(hidden(call));
    }));
    EXPECT_EQ(count("ca2n tech@site.example"), 1);

    // The warning once per opening.
    ASSERT_TRUE(runWhileShown("MSGPRSSettings", "SetupIP", [&](QWidget* w) {
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !app->state.dialogs.WarningInfoText.isEmpty(); }));
        static_cast<SetupIP*>(w)->sscCancel->click();
    }));
    EXPECT_TRUE(app->state.dialogs.WarningInfoText.contains("You are currently connected via the TCP/IP"));

    // A new address: the unit takes it and drops the line before it answers.
    host.withChain([](kvsim::SimChain& c) { kvsim::interfaceModel(c.unit(0))->dropOnApply = true; });
    const int readsBefore = count("ipad"); // the first opening read the seven words
    ASSERT_TRUE(runWhileShown("MSGPRSSettings", "SetupIP", [&](QWidget* w) {
        auto* ip = static_cast<SetupIP*>(w);
        ip->panel->mskIPAddress->setText("192.168.001.200");
        ip->sscOK->click();
        EXPECT_TRUE(hidden(ip));
    }));
    EXPECT_EQ(count("ipad 192.168.001.200"), 1);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return shown(ConnectionEndedText); }));
    EXPECT_TRUE(shown("Its new IP address is 192.168.001.200."));
    EXPECT_FALSE(shown(ConnectionEndedEarlyText));
    // The next opening reads all seven words again.
    EXPECT_FALSE(app->state.shell.readFlags.EthernetSettingsRead);
    EXPECT_EQ(count("ipad"), readsBefore);
}

// The line drops after the first word of the list: the unit never got "ipwr"
// and keeps its old settings, and the user is told so, not that it took them.
TEST_F(SetupOverTcp, ALinkLostBeforeTheLastWordSaysTheSettingsWereNotAllWritten)
{
    host.withChain([](kvsim::SimChain& c) { kvsim::interfaceModel(c.unit(0))->dropOnWrite = "ipad"; });
    ASSERT_TRUE(runWhileShown("MSGPRSSettings", "SetupIP", [&](QWidget* w) {
        auto* ip = static_cast<SetupIP*>(w);
        ip->panel->mskIPAddress->setText("192.168.001.201");
        ip->panel->mskIPPort->setText("4000");
        ip->sscOK->click();
        EXPECT_TRUE(hidden(ip));
    }));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return shown(ConnectionEndedEarlyText); }));
    EXPECT_FALSE(shown(ConnectionEndedText));
    EXPECT_FALSE(shown("Its new IP address"));
    const auto unit = host.withChain([](kvsim::SimChain& c) { return *kvsim::interfaceModel(c.unit(0)); });
    EXPECT_EQ(unit.writes, QStringList{"ipad 192.168.001.201"});
    EXPECT_EQ(unit.ipad, "192.168.001.180");
    EXPECT_EQ(unit.port, 3000);
    // The held values are not the unit's: the next opening reads them again.
    EXPECT_FALSE(app->state.shell.readFlags.EthernetSettingsRead);
}

// The unit answers the word before "ipwr" and closes the connection with
// that answer: "ipwr" never reached it, though the socket still read as
// connected when it was written, and the user is told it keeps its old settings.
TEST_F(SetupOverTcp, AUnitThatClosesWithItsAnswerToTheWordBeforeTheLastKeepsItsSettings)
{
    host.withChain([](kvsim::SimChain& c) { kvsim::interfaceModel(c.unit(0))->dropAfterReplyTo = "port"; });
    ASSERT_TRUE(runWhileShown("MSGPRSSettings", "SetupIP", [&](QWidget* w) {
        auto* ip = static_cast<SetupIP*>(w);
        ip->panel->mskIPPort->setText("4000");
        ip->sscOK->click();
        EXPECT_TRUE(hidden(ip));
    }));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return shown(ConnectionEndedEarlyText); }));
    EXPECT_FALSE(shown(ConnectionEndedText));
    const auto unit = host.withChain([](kvsim::SimChain& c) { return *kvsim::interfaceModel(c.unit(0)); });
    EXPECT_EQ(unit.writes, QStringList{"port 04000"});
    EXPECT_EQ(unit.port, 3000);
    EXPECT_FALSE(app->state.shell.readFlags.EthernetSettingsRead);
}

// OK, then Cancel while the list is still to run: the window is gone when
// the link goes, and the user is told all the same, once the clean-up is
// over (never from inside a handler), whether the last word went out or not.
// The Ethernet window's list takes its last word and the unit drops the line.
TEST_F(SetupOverTcp, OkThenCancelStillExplainsTheLinkTheUnitEndsOnTakingTheSettings)
{
    host.withChain([](kvsim::SimChain& c) { kvsim::interfaceModel(c.unit(0))->dropOnApply = true; });
    bool shownUnderAHandler = false;
    ui.whileShown = [&] { shownUnderAHandler = shownUnderAHandler || app->engine().HandlerRunning(); };
    ASSERT_TRUE(runWhileShown("MSGPRSSettings", "SetupIP", [&](QWidget* w) {
        auto* ip = static_cast<SetupIP*>(w);
        ip->panel->mskIPPort->setText("4000");
        ip->sscOK->click();
        ip->sscCancel->click();
        EXPECT_FALSE(ip->isVisible());
        EXPECT_TRUE(app->state.unit.LinkEstablished) << "cancelled before the list ran";
    }));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return shown(ConnectionEndedText); }));
    EXPECT_TRUE(shown("Its new TCP port is 4000."));
    EXPECT_FALSE(shown(ConnectionEndedEarlyText));
    EXPECT_FALSE(shownUnderAHandler);
    const auto unit = host.withChain([](kvsim::SimChain& c) { return *kvsim::interfaceModel(c.unit(0)); });
    EXPECT_EQ(unit.writes, (QStringList{"port 04000", "ipwr"}));
    EXPECT_FALSE(app->state.shell.readFlags.EthernetSettingsRead);
    // Told once: a later clean-up has no list of the window to explain.
    const qsizetype messages = ui.platformMessages.size();
    app->engine().HandleLinkLost();
    bool after = false;
    QTimer::singleShot(0, [&] { after = true; }); // behind anything the clean-up posted
    ASSERT_TRUE(kvtest::WaitUntil([&] { return after; }));
    EXPECT_EQ(ui.platformMessages.size(), messages);
}

// The WiFi window's list loses the link before its last word went out.
TEST_F(WifiSetupOverTcp, OkThenCancelStillExplainsALinkLostBeforeTheLastWord)
{
    host.withChain([](kvsim::SimChain& c) { kvsim::interfaceModel(c.unit(0))->dropOnWrite = "ssid"; });
    ASSERT_TRUE(runWhileShown("MSGPRSSettings", "SetupWIFI", [&](QWidget* w) {
        auto* wifi = static_cast<SetupWIFI*>(w);
        wifi->mskSSID->setText("OTHER NET");
        wifi->sscOK->click();
        wifi->sscCancel->click();
        EXPECT_FALSE(wifi->isVisible());
    }));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return shown(ConnectionEndedEarlyText); }));
    EXPECT_FALSE(shown(ConnectionEndedText));
    const auto unit = host.withChain([](kvsim::SimChain& c) { return *kvsim::interfaceModel(c.unit(0)); });
    EXPECT_EQ(unit.writes, QStringList{"ssid OTHER NET"});
    EXPECT_EQ(unit.ssid, "KELVARA NET");
    EXPECT_FALSE(app->state.shell.readFlags.WifiSettingsRead);
}

} // namespace
