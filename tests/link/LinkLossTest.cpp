// The link-loss clean-up and the link-state display: RestartLink, the order of
// HandleLinkLost, the panels cleared and the unit menus switched, the link-up
// display by rights and by daisy chain, and the front panel's unload.

#include "LinkTaskRig.h"
#include "link/ui/Frontpanel.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using kvtest::LinkRig;
using kvtest::RecordingView;

// RestartLink is driven with windows open and visible, a queued task, lit lamps and a nonzero
// event count, so each clean-up step leaves a mark that can be checked afterwards.
TEST(LinkLoss, RestartLinkStartsEstablishmentThenCleansUpInOrder)
{
    LinkRig rig;
    RecordingView& v = rig.view;
    // These windows are listed in a different order from the expected log, so the unload order
    // comes from the clean-up and not from this list; SetupSite and SetupGPRS are only visible, so
    // they should be hidden rather than unloaded.
    v.openWindows = {"PrintFrm", "PrintAbt", "ChanScan", "History", "MboxFrm", "FuncTraf", "SetupCall"};
    v.visibleWindows = {"SetupSite", "SetupGPRS"};
    bool unloadingSeen = false;
    // onUnload runs inside unloadWindow before the window leaves the lists, so this captures
    // UnloadingSetupForms while SetupCall is closing; the check after RestartLink shows the flag
    // is cleared again afterwards.
    v.onUnload = [&] {
        if (v.log.last() == "unload SetupCall")
            unloadingSeen = rig.state.logon.UnloadingSetupForms;
        EXPECT_EQ(rig.engine.CurrentTask, Task::Link) << "task 4 is current while windows close";
    };
    rig.state.unit.LinkEstablished = true;
    rig.state.events.EventCount = 42;
    // Every lamp starts at a colour that is not the off colour, so the seven lamps that get
    // cleared can be told apart from lamp 7, which is left alone.
    for (int lamp = 0; lamp < 8; ++lamp)
        rig.display.lamps[lamp] = 0x123456;
    // A queued task makes the emptied queue observable; a first slot of -1 is what the test treats
    // as empty.
    rig.engine.QueueTask(Task::CommandList);

    rig.engine.RestartLink(); // as a task's give-up calls it

    // The print windows get the mailbox code D through postMailbox instead of being unloaded, the
    // rest are unloaded in a fixed order, the visible setup windows are hidden next, and the read
    // flags are cleared last.
    EXPECT_EQ(v.log, (QStringList{"D PrintFrm", "D PrintAbt", "unload MboxFrm", "unload History", "unload FuncTraf",
                                  "unload ChanScan", "unload SetupCall", "hide SetupSite", "hide SetupGPRS",
                                  "read flags"}));
    EXPECT_TRUE(unloadingSeen);
    EXPECT_FALSE(rig.state.logon.UnloadingSetupForms);
    EXPECT_TRUE(v.usbCleared);
    EXPECT_EQ(rig.engine.CurrentTask, Task::Link);
    EXPECT_EQ(rig.engine.TaskQueue[0], -1) << "the queue was emptied";
    EXPECT_EQ(rig.state.unit.CurrentLinkState, LinkState::Starting);
    EXPECT_TRUE(rig.state.logon.ScanSitesPending);
    EXPECT_EQ(rig.display.caption, "Kelvara Link Down");
    EXPECT_EQ(rig.ui.pointers.last(), Pointer::Default);
    for (int lamp = 0; lamp < 7; ++lamp)
        EXPECT_EQ(rig.display.lamps[lamp], rig.state.colours.OffLedColour) << lamp;
    EXPECT_EQ(rig.display.lamps[7], 0x123456u) << "the USB lamp is left alone";
    EXPECT_FALSE(rig.state.unit.LinkEstablished);
    EXPECT_EQ(rig.state.events.EventCount, 0);
}

// Each panel is first filled with live-looking values and a green bar, so every reset to "--", to
// empty text or to grey is visible.
TEST(LinkLoss, DownStateDisablesTheUnitMenusAndClearsThePanels)
{
    LinkRig rig;
    RecordingView& v = rig.view;
    // Panels showing a live unit.
    for (int row = 0; row <= 8; ++row)
        v.results.setText(ResultsView::NetworkValue, row, "7");
    for (int row = 0; row <= 9; ++row)
        v.results.setText(ResultsView::SiteValue, row, "7");
    for (int row = 0; row <= 4; ++row)
        v.results.setText(ResultsView::NetworkAlarm, row, "Blue Alarm");
    v.results.setText(ResultsView::Caption, 0, "Current 15 Min.");
    v.results.bar = v.events.bar = 0x00C000;
    v.events.min = 1, v.events.max = 5, v.events.value = 5;
    rig.loss.HandleLinkLost();
    // The default of true means a menu that was never set fails the check; each of these menus
    // must have been explicitly disabled.
    for (UnitMenu m : {UnitMenu::MView, UnitMenu::MSetup, UnitMenu::MHistory, UnitMenu::MGraph, UnitMenu::MApplication,
                       UnitMenu::MFlashDrive, UnitMenu::MDownload, UnitMenu::MFlashMenu})
        EXPECT_FALSE(v.menus.value(m, true)) << int(m);
    EXPECT_TRUE(v.menus[UnitMenu::MCommDial]);
    EXPECT_TRUE(v.menus[UnitMenu::MCommHang]);
    // Link loss leaves the unit-password menu untouched, while Dial and Hangup are switched on.
    EXPECT_FALSE(v.menus.contains(UnitMenu::MSUnitPwrd));

    for (PanelControl c : {PanelControl::ClrEvntMem, PanelControl::ClrResults, PanelControl::frmFraming,
                           PanelControl::frmLineCode, PanelControl::frmSite})
        EXPECT_FALSE(v.controls.value(c, true)) << int(c);
    EXPECT_EQ(v.framing, "");
    EXPECT_EQ(v.lineCoding, "");
    // 3375 is the single-unit site width; a chain with a drop-down gets 3060, which is 315 twips
    // narrower.
    EXPECT_EQ(v.siteWidth, 3375);
    EXPECT_EQ(v.siteCaption, "");
    EXPECT_TRUE(v.sitePicture);

    EXPECT_EQ(v.events.gauge, 0);
    EXPECT_EQ((std::array<int, 3>{v.events.min, v.events.max, v.events.value}), (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(v.events.rowsCleared);
    EXPECT_EQ(v.events.bar, 0x808080u);

    using R = ResultsView;
    EXPECT_EQ(v.results.text(R::Caption), "");
    for (int row = 0; row <= 8; ++row) {
        EXPECT_EQ(v.results.text(R::NetworkValue, row), "--");
        EXPECT_EQ(v.results.text(R::SiteValue, row), "--");
    }
    // The site column has a tenth row (row 9) that the network column lacks.
    EXPECT_EQ(v.results.text(R::SiteValue, 9), "--");
    EXPECT_EQ(v.results.alarms(R::NetworkAlarm), QStringList(5, QString()));
    EXPECT_EQ(v.results.alarms(R::SiteAlarm), QStringList(5, QString()));
    EXPECT_EQ(v.results.text(R::StatusLine), "");
    EXPECT_EQ(v.results.bar, 0x808080u);
}

// With one unit, SiteName becomes the caption, the list stays empty, and a drop-down left over
// from an earlier chain is hidden.
TEST(LinkLoss, LinkUpWithOneUnitShowsItsSiteName)
{
    LinkRig rig;
    rig.state.port.ConnectionType = 1;
    rig.state.logon.SiteCount = 1;
    rig.state.logon.SiteName = "MAIN STREET";
    rig.view.dropDown = true; // left from an earlier chain
    rig.display.caption = "Connecting...";
    rig.loss.ShowLinkUpState();
    EXPECT_EQ(rig.display.caption, "");
    EXPECT_TRUE(rig.state.unit.LinkEstablished);
    EXPECT_EQ(rig.view.siteWidth, 3375);
    EXPECT_EQ(rig.view.siteCaption, "MAIN STREET");
    EXPECT_TRUE(rig.view.siteList.isEmpty());
    EXPECT_FALSE(rig.view.dropDown);
    for (UnitMenu m : {UnitMenu::MView, UnitMenu::MSetup, UnitMenu::MHistory, UnitMenu::MGraph, UnitMenu::MApplication})
        EXPECT_TRUE(rig.view.menus[m]) << int(m);
    EXPECT_FALSE(rig.view.menus[UnitMenu::MCommDial]);
    // The contains checks show that ShowLinkUpState never writes Hangup or FlashDrive at all,
    // rather than writing a value for them.
    EXPECT_FALSE(rig.view.menus.contains(UnitMenu::MCommHang)) << "Hangup stays as it was";
    EXPECT_FALSE(rig.view.menus.contains(UnitMenu::MFlashDrive)) << "the status decoder switches it";
    for (PanelControl c : {PanelControl::frmFraming, PanelControl::frmLineCode, PanelControl::frmSite})
        EXPECT_TRUE(rig.view.controls[c]);
}

// With three units, the drop-down shows SiteNames in order and SelectedSite picks both the list
// index and the caption, so index 1 gives SOUTH.
TEST(LinkLoss, LinkUpWithAChainListsTheSitesWithTheSelectedOne)
{
    LinkRig rig;
    LogonState& l = rig.state.logon;
    l.SiteCount = 3;
    l.SiteNames = {"NORTH", "SOUTH", "EAST"};
    l.SelectedSite = 1;
    rig.loss.ShowLinkUpState();
    EXPECT_EQ(rig.view.siteWidth, 3060);
    EXPECT_TRUE(rig.view.dropDown);
    EXPECT_EQ(rig.view.siteList, (QStringList{"NORTH", "SOUTH", "EAST"}));
    EXPECT_EQ(rig.view.siteSelected, 1);
    EXPECT_EQ(rig.view.siteCaption, "SOUTH");

    // An index of 5 against a SiteCount of 3 becomes a selection of -1 with an empty caption.
    l.SelectedSite = 5; // beyond the units found: no crash, nothing selected
    rig.loss.ShowLinkUpState();
    EXPECT_EQ(rig.view.siteSelected, -1);
    EXPECT_EQ(rig.view.siteCaption, "");
}

// Data controls follow the data right on remote and modem links, and the read-only flag on local
// links; only local, non-dial-up links set a password caption, and MRemotePass is enabled exactly
// when one is set.
TEST(LinkLoss, LinkUpFollowsTheRights)
{
    struct Case {
        const char* name;
        int connectionType;
        bool dialUp, dataRight, readOnly;
        bool dataControls;
        QString passwordCaption; // "" when not touched
    };
    const Case cases[] = {
        {"remote without data right", 100, false, false, false, false, ""},
        {"remote with data right", 100, false, true, true, true, ""},
        {"modem call without data right", 1, true, false, false, false, ""},
        {"local read-only", 1, false, true, true, false, "Local &Password Login"},
        {"local full access", 1, false, false, false, true, "Local &Password Setup"},
    };
    for (const Case& c : cases) {
        LinkRig rig;
        rig.state.port.ConnectionType = c.connectionType;
        rig.state.access.DialUpSession = c.dialUp;
        rig.state.access.RemoteMayAccessData = c.dataRight;
        rig.state.access.ReadOnlyAccess = c.readOnly;
        rig.loss.ShowLinkUpState();
        EXPECT_EQ(rig.view.menus[UnitMenu::MDownload], c.dataControls) << c.name;
        EXPECT_EQ(rig.view.controls[PanelControl::ClrResults], c.dataControls) << c.name;
        EXPECT_EQ(rig.view.controls[PanelControl::ClrEvntMem], c.dataControls) << c.name;
        EXPECT_EQ(rig.view.menuCaptions.value(UnitMenu::MSUnitPwrd), c.passwordCaption) << c.name;
        EXPECT_EQ(rig.view.menus.value(UnitMenu::MRemotePass), !c.passwordCaption.isEmpty()) << c.name;
    }
}

// After DisableLinkForErrors, ScanSitesPending and the chain log are cleared, so what follows
// shows that the button restarts the link without asking for a rescan, unlike RestartLink.
TEST(LinkLoss, RestartLinkButtonStartsEstablishmentWithoutRescan)
{
    LinkRig rig;
    Frontpanel panel{rig.engine}; // the front panel the user clicks
    panel.show();
    rig.loss.DisableLinkForErrors();
    ASSERT_TRUE(panel.butRestartLink->isVisible());
    EXPECT_EQ(panel.linkCaption(), "Data Link DISABLED");
    rig.state.logon.ScanSitesPending = false;
    rig.chain.commandLog.clear();

    QTest::mouseClick(panel.butRestartLink, Qt::LeftButton);
    EXPECT_FALSE(panel.butRestartLink->isVisible());
    EXPECT_EQ(rig.state.unit.CurrentLinkState, LinkState::Starting);
    EXPECT_FALSE(rig.state.logon.ScanSitesPending);
    // pump answers whatever the click wrote; runUntilPolling then ticks, at most 100 times, until
    // the status poll starts, which marks the link as handed over.
    rig.pump();
    ASSERT_TRUE(rig.runUntilPolling()) << "the link comes back after the click";
    EXPECT_EQ(rig.linkState(), LinkState::Up);
    EXPECT_FALSE(rig.log().contains("site")) << "no rescan of the chain: " << rig.log().join(" ").toStdString();
}

// UnloadFrontpanel returns true only for a server relay (UseServer "YES") whose socket is
// Connected; in that case it starts ServerDisconnect, asks for a rescan and shows the wait box.
TEST(LinkLoss, FrontpanelUnloadTakesOnlyARelayLinkDown)
{
    LinkRig rig;
    rig.record(Task::ServerDisconnect);
    rig.useSocket("NO");
    EXPECT_FALSE(rig.loss.UnloadFrontpanel());
    EXPECT_TRUE(rig.view.waitBox.isEmpty());

    rig.useSocket("YES");
    // A relay socket that is still connecting is not enough to take the link down.
    rig.socket.socketState = SocketState::Connecting;
    EXPECT_FALSE(rig.loss.UnloadFrontpanel());

    rig.socket.socketState = SocketState::Connected;
    EXPECT_TRUE(rig.loss.UnloadFrontpanel());
    EXPECT_EQ(rig.engine.CurrentTask, Task::ServerDisconnect);
    EXPECT_TRUE(rig.state.logon.ScanSitesPending);
    EXPECT_EQ(rig.view.waitBox, "Disconnecting from Server.");
}
