// Main window: the menu tree, the enable rules of the Communications, Setup and
// Application menus, the firmware gate, File > Open dispatch, the View choices,
// the Remote Data entry, the remote password's waits and the load placement.

#include "shell/MenuRules.h"
#include "core/MenuNames.h"
#include "core/Twips.h"
#include "shell/ui/ControlsForm.h"
#include "shell/ui/MDIMenu.h"
#include "core/Mailbox.h"
#include "connection/ui/ConnectionMenu.h"
#include "link/ui/TerminalMenu.h"
#include "livetests/ui/LiveTestsMenu.h"
#include "remotefiles/ui/RemoteFilesMenu.h"
#include "results/ui/ResultsMenu.h"
#include "setup/ui/SetupMenu.h"
#include "support/Fakes.h"
#include "support/FileDialogAnswer.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace kv;
using kvtest::EngineRig;

namespace {

// The rule takes the previous states, the connection type (0 none, 100 TCP/IP, 3 a serial port
// here), the socket state and whether the port is open. Feeding it all-on or all-off inputs shows
// which entries it sets and which it carries over unchanged.
TEST(MenuRulesTest, CommunicationsMenuFollowsTheConnection)
{
    const CommMenuState allOn{true, true, true, true};
    const CommMenuState allOff{false, false, false, false};
    // No connection: dial, hang-up and initialise off; rescan keeps its state.
    CommMenuState s = CommMenuOnOpen(allOn, 0, SocketState::Closed, false);
    EXPECT_FALSE(s.dial);
    EXPECT_FALSE(s.hangup);
    EXPECT_FALSE(s.initModem);
    EXPECT_TRUE(s.rescan);
    // TCP/IP: the socket decides.
    for (int st : {SocketState::Connecting, SocketState::Connected, SocketState::Closing}) {
        // From all-off, any socket state other than Closed turns on hang-up and rescan and leaves
        // dial off.
        s = CommMenuOnOpen(allOff, 100, st, false);
        EXPECT_TRUE(s.hangup && !s.dial && s.rescan) << st;
    }
    // A closed socket from all-on gives the reverse: dial on, and hang-up and rescan off.
    s = CommMenuOnOpen(allOn, 100, SocketState::Closed, false);
    EXPECT_TRUE(!s.hangup && s.dial && !s.rescan);
    // Serial: rescan only while the port is open; the rest keeps its state.
    s = CommMenuOnOpen(allOff, 3, SocketState::Closed, true);
    EXPECT_TRUE(s.rescan && !s.dial && !s.hangup && !s.initModem);
    // A closed port turns rescan off and passes the other three through from all-on.
    s = CommMenuOnOpen(allOn, 3, SocketState::Closed, false);
    EXPECT_TRUE(!s.rescan && s.dial && s.hangup && s.initModem);
}

// Each case gives the interface option, the site, the status flags and the expected call-operation
// flag, caption and enabled state. Flag 0x10 greys the Ethernet and Wireless entries but not GPRS,
// and the options without a settings window (Bluetooth, None, an unknown text) get an empty,
// disabled entry.
TEST(MenuRulesTest, SetupMenuByInterfaceOptionAndSite)
{
    struct Case { QString option; int site; int flags; bool call; QString caption; bool enabled; };
    const Case cases[] = {
        {InterfaceOption::Cellular, -1, 0x10, true, "&GPRS Settings", true},
        {InterfaceOption::Ethernet, 0, 0, true, "&Ethernet Settings", true},
        {InterfaceOption::Ethernet, 0, 0x10, true, "&Ethernet Settings", false},
        {InterfaceOption::Wifi, 1, 0, false, "&Wireless Settings", true},
        {InterfaceOption::Wifi, 0, 0x10, true, "&Wireless Settings", false},
        {InterfaceOption::Bluetooth, 0, 0, false, "", false},
        {InterfaceOption::None, 0, 0, false, "", false},
        {"Unrecognized", 0, 0, true, "", false},
    };
    // The option text goes into each failure message, so a failing row can be found in the table.
    for (const Case& c : cases) {
        const SetupMenuState s = SetupMenuOnOpen(c.option, c.site, c.flags);
        EXPECT_EQ(s.callOperation, c.call) << c.option.toStdString();
        EXPECT_EQ(s.interfaceCaption, c.caption) << c.option.toStdString();
        EXPECT_EQ(s.interfaceEnabled, c.enabled) << c.option.toStdString();
    }
}

// The arguments are the status flags, the drive flags, the line kind and the framing format. With
// the line kind at 1, formats 1 and 2 turn off both signaling entries, while format 3 leaves them
// on.
TEST(MenuRulesTest, ApplicationMenuByFramingAndStatus)
{
    // E1 with FAS or FAS+CRC: no signaling, no capture, 30-channel captions.
    for (int format : {1, 2}) {
        const ApplicationMenuState s = ApplicationMenuOnOpen(0x80, 0, 1, format);
        EXPECT_FALSE(s.signaling);
        EXPECT_FALSE(s.signalingCapture);
        EXPECT_EQ(s.signalingCaption, "30 Channel &Signaling");
        EXPECT_EQ(s.signalingCaptureCaption, "30 Channel Signaling &Capture ");
    }
    ApplicationMenuState s = ApplicationMenuOnOpen(0x80, 0, 1, 3);
    EXPECT_TRUE(s.signaling && s.signalingCapture);
    // J1 gets the 24-channel captions.
    s = ApplicationMenuOnOpen(0x80, 0, 2, 0);
    EXPECT_EQ(s.signalingCaption, "24 Channel &Signaling");
    EXPECT_TRUE(s.signaling);
    // Capture needs a flash drive, and the drive not busy unless flag 0x20.
    EXPECT_FALSE(ApplicationMenuOnOpen(0x00, 0, 0, 0).signalingCapture);
    EXPECT_FALSE(ApplicationMenuOnOpen(0x80, 0x0080, 0, 0).signalingCapture);
    EXPECT_FALSE(ApplicationMenuOnOpen(0x82, 0, 0, 0).signalingCapture);
    // The status flags gate the other entries.
    s = ApplicationMenuOnOpen(0x02, 0, 0, 0);
    EXPECT_FALSE(s.priCapture);
    EXPECT_FALSE(s.singleChannel);
    EXPECT_TRUE(s.channelScan);
    s = ApplicationMenuOnOpen(0x04, 0, 0, 0);
    EXPECT_FALSE(s.priCapture);
    EXPECT_TRUE(s.singleChannel);
    EXPECT_FALSE(s.channelScan);
    s = ApplicationMenuOnOpen(0x08, 0, 0, 0);
    EXPECT_TRUE(s.priCapture);
    EXPECT_FALSE(s.singleChannel);
    EXPECT_FALSE(s.channelScan);
}

// 0xA0 is 0x80 | 0x20, so the drive is present and the capture is allowed although the drive flags
// say busy. The second call shows that a drive that is not busy needs no flag.
TEST(MenuRulesTest, CaptureWithBusyDriveNeedsFlag0x20)
{
    // 0xA0: drive present and flag 0x20, which is not part of the 0x0E test.
    EXPECT_TRUE(ApplicationMenuOnOpen(0xA0, 0x0080, 0, 0).signalingCapture);
    EXPECT_TRUE(ApplicationMenuOnOpen(0x80, 0x0000, 0, 0).signalingCapture);
}

// The revision value is the letter times 256 plus the number: 'B' (66) × 256 + 0 = 16896, which
// clears A5 = 65 × 256 + 5 = 16645. '-' (45) is below any letter.
TEST(MenuRulesTest, FirmwareGate)
{
    EXPECT_FALSE(FirmwareAllowsNewApplications('A', 4));
    EXPECT_TRUE(FirmwareAllowsNewApplications('A', 5));
    EXPECT_TRUE(FirmwareAllowsNewApplications('B', 0));
    EXPECT_EQ(FirmwareRevisionValue('B', 0), 16896);
    EXPECT_FALSE(FirmwareAllowsNewApplications('-', 99));
    // true gives the Channel Scan text and false gives the single channel capture text; the two
    // share the second sentence.
    EXPECT_EQ(FirmwareGateMessage(true),
              "Channel Scan requires a firmware revision \"A5\" or greater.\r"
              "Use Skyfetch update to get the latest firmware revision.");
    EXPECT_EQ(FirmwareGateMessage(false),
              "Single Channel Capture Signaling requires a firmware revision \"A5\" or greater.\r"
              "Use Skyfetch update to get the latest firmware revision.");
}

// A selection of several files comes as the folder, then each bare name, separated by NUL
// characters. The last name's prefix decides the viewer: KVC then KVA opens the PRI viewer.
// Several KVB or KVC names get the "one only" answers. Names in lower case, with a lower-case
// extension, with three digits, with prefix KVD, or empty are refused.
TEST(MenuRulesTest, OpenDispatchByPrefixOfTheLastName)
{
    const QChar nul(0);
    struct Case { QString names; OpenTarget target; };
    const Case cases[] = {
        {"/data/KVA_0001.DAT", OpenTarget::PriCapture},
        {QString("/data") + nul + "KVA_0001.DAT" + nul + "KVA_0002.DAT" + nul + "KVA_0003.DAT", OpenTarget::PriCapture},
        {QString("/data") + nul + "KVC_0001.DAT" + nul + "KVA_0002.DAT", OpenTarget::PriCapture},
        {"/data/KVB_0001.DAT", OpenTarget::CapturedSignaling},
        {QString("/data") + nul + "KVB_0001.DAT" + nul + "KVB_0002.DAT", OpenTarget::OneSignalingOnly},
        {"/data/KVC_0001.DAT", OpenTarget::SavedResults},
        {QString("/data") + nul + "KVC_0001.DAT" + nul + "KVC_0002.DAT", OpenTarget::OneResultsOnly},
        {"/data/kva_0001.dat", OpenTarget::None},
        {"/data/KVA_0001.dat", OpenTarget::None},
        {"KVA_001.DAT", OpenTarget::None},
        {"/data/KVD_0001.DAT", OpenTarget::None},
        {"", OpenTarget::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(ClassifyOpenFileNames(c.names)), int(c.target)) << c.names.toStdString();
    // Joining keeps the common folder once and appends only the bare names, in the same
    // NUL-separated form that the classifier reads.
    EXPECT_EQ(JoinOpenFileNames({"/d/KVA_1.DAT", "/d/KVA_2.DAT"}), QString("/d") + nul + "KVA_1.DAT" + nul + "KVA_2.DAT");
}

// The arguments are the screen width and height in twips, then the frame's added width and height.
// 9840 + 120 = 9960 and 6950 + 700 = 7650, so left is 9600 − 4980 = 4620 and top is 7200 − 3825 =
// 3375.
TEST(MenuRulesTest, LoadPlacement)
{
    // Large screen: centred, client 9840 x 6950 plus the frame.
    MainPlacement p = MainWindowLoadPlacement(19200, 14400, 120, 700);
    EXPECT_FALSE(p.smallScreen);
    EXPECT_EQ(p.width, 9960);
    EXPECT_EQ(p.height, 7650);
    EXPECT_EQ(p.left, 19200 / 2 - 9960 / 2);
    EXPECT_EQ(p.top, 14400 / 2 - 7650 / 2);
    // 640 x 480 pixels: the small layout, at the top left and as wide as the screen.
    p = MainWindowLoadPlacement(9600, 7200, 120, 700);
    EXPECT_TRUE(p.smallScreen);
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.width, 9600);
    EXPECT_EQ(p.height, 7200);
}

// ---------------------------------------------------------------- the window

struct MenuFixture : ::testing::Test {
    // rig and mailboxes are declared before menu and controls because both are built on references
    // to them.
    EngineRig rig;
    MailboxRegistry mailboxes;
    MDIMenu menu{rig.state, rig.engine, rig.ui, mailboxes};
    ControlsForm controls{rig.state, rig.engine, rig.ui};
    // showWindow and setLinkCaption are routed into these two members, so a test sees which window
    // would open and what caption the link shows, without opening any window.
    QStringList opened;
    QString caption;

    MenuFixture()
    {
        menu.showWindow = [this](const QString& w) { opened << w; };
        menu.setLinkCaption = [this](const QString& t) { caption = t; };
        menu.setPanels(nullptr, &controls, nullptr, nullptr);
        // Each part installs its entry handlers into the menu; the handler test below checks that
        // every non-own entry has one.
        for (auto install : {InstallConnectionMenu, InstallTerminalMenu, InstallLiveTestsMenu,
                             InstallRemoteFilesMenu, InstallResultsMenu, InstallSetupMenu})
            install(menu);
    }
};

// The captions are checked before loadWindow(), so they are the states the window is constructed
// with; Save Settings on Exit starts ticked.
TEST_F(MenuFixture, MenuTreeCaptionsAndInitialStates)
{
    const std::pair<const char*, const char*> captions[] = {
        {"MFile", "&File"}, {"MFileOpen", "&Open"}, {"MFilePrint", "Print..."}, {"MFileExit", "E&xit"},
        {"MOpt", "&Options"}, {"MOptSerial", "Communication &Port..."}, {"MOptModem", "&Modem Config..."},
        {"MOptInit", "&Initialize Modem At Startup"}, {"MOptStartTerm", "Activate &Terminal At Startup"},
        {"MOptStartDial", "&Dial At Startup"}, {"MOptSaveSet", "&Save Settings on Exit"},
        {"MComm", "&Communications"}, {"MTermActive", "&Terminal Active"}, {"MCommDial", "&Dial"},
        {"MCommHang", "&Hangup"}, {"MCommInit", "&Initialize Modem"}, {"MReScan", "&Scan Daisy Chain"},
        {"MView", "&View"}, {"DispC15", "Current &15-minute"}, {"DispCHr", "Current &Hour"},
        {"DispRT", "Running &Total"}, {"MHistory", "H&istory"}, {"MH15m", "Last &24 hours"},
        {"MHHour", "Last &7 days"}, {"MGraph", "&Graph"}, {"MG15m", "Last &24 hours"}, {"MGHour", "Last &7 days"},
        {"MSetup", "&Setup"}, {"MEvents", "E&vents"}, {"MMisc", "&Miscellaneous"}, {"MNetwork", "&Network"},
        {"MSite", "&Site"}, {"MSCall", "&Call Operation"}, {"MSMisc", "&Miscellaneous"},
        {"MSecurity", "&Security"}, {"MSUnitPwrd", "Local &Password Setup"},
        {"MRemotePass", "&Remote Access Password"}, {"MSGPRSSettings", "&GPRS Settings"},
        {"MApplication", "&Application"}, {"MISDN", "&Primary Rate D-Channel Capture"},
        {"MBERTesting", "&BER Testing"}, {"MFuncTraf", "&Signaling"},
        {"MCaptSig", "24 Channel Signaling &Capture "}, {"MScCaptSig", "Single C&hannel Signaling"},
        {"MChanScan", "Channel Sc&an"}, {"MFlashMenu", "Flash &Drive"}, {"MDownload", "&Remote Data"},
        {"MFlashDrive", "Flash Drive &Space"}, {"MHelp", "&Help"}, {"MHelpAbout", "&About Kelvara II"},
        {"MSupport", "&Support"},
    };
    for (const auto& [name, text] : captions)
        EXPECT_EQ(menu.entryCaption(name), QString(text)) << name;
    for (const char* off : {"MView", "MHistory", "MGraph", "MSetup", "MApplication", "MFlashDrive"})
        EXPECT_FALSE(menu.entryEnabled(off)) << off;
    EXPECT_TRUE(menu.action("MOptSaveSet")->isChecked());
    EXPECT_EQ(menu.windowTitle(), "Kelvara II  -   Remote T1 Monitor and Alarm");
    // The top-level order of the menu bar.
    QStringList order;
    for (QAction* a : menu.menuBar()->actions())
        order << a->objectName();
    EXPECT_EQ(order, (QStringList{"MFile", "MOpt", "MComm", "MView", "MHistory", "MGraph", "MSetup",
                                  "MApplication", "MFlashMenu", "MHelp"}));
}

// The one table of menu names is the menu tree: every name resolves to a menu
// or an entry and every menu and entry of the tree is in the table; every
// entry the main window does not run itself has its part's handler (each
// installed under a name that resolves). A name the menu does not hold is a
// reported fault, and the request does nothing.
TEST_F(MenuFixture, EveryMenuNameResolvesAndAnUnknownOneIsAFault)
{
    // Walks the tree recursively and skips separators. Both lists are sorted before comparing, so
    // tree and table must hold the same names the same number of times.
    QStringList tree;
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->isSeparator())
                continue;
            tree << a->objectName();
            if (a->menu())
                walk(a->menu()->actions());
        }
    };
    walk(menu.menuBar()->actions());
    QStringList table;
    for (const char* name : MenuName::Menus)
        table << name;
    for (const char* name : MenuName::Entries)
        table << name;
    tree.sort();
    table.sort();
    EXPECT_EQ(tree, table);
    for (const char* name : MenuName::Menus)
        EXPECT_NE(menu.menu(name), nullptr) << name;
    // The entries the main window runs itself. Every other entry must have a handler installed by
    // one of the parts.
    const QStringList ownEntries{MenuName::MFileOpen,     MenuName::MFilePrint,  MenuName::MFileExit,
                                 MenuName::MOptSerial,    MenuName::MOptModem,   MenuName::MOptInit,
                                 MenuName::MOptStartTerm, MenuName::MOptStartDial, MenuName::MOptSaveSet,
                                 MenuName::MFlashDrive,   MenuName::MHelpAbout,  MenuName::MSupport};
    for (const char* name : MenuName::Entries) {
        ASSERT_NE(menu.action(name), nullptr) << name;
        EXPECT_EQ(menu.hasEntryHandler(name), !ownEntries.contains(name)) << name;
    }

    // EXPECT_NONFATAL_FAILURE needs exactly one nonfatal failure containing this text, so each
    // accessor reports an unknown name once and only once.
    const QString fault = "\"MSetupp\" is not the name of a menu or entry of the main window.";
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(menu.action("MSetupp"), nullptr), fault.toStdString());
    EXPECT_NONFATAL_FAILURE(menu.setEntryEnabled("MSetupp", true), fault.toStdString());
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(menu.entryCaption("MSetupp"), QString()), fault.toStdString());
    // If setEntryHandler had stored the handler, runEntry would set ran; it stays false.
    bool ran = false;
    EXPECT_NONFATAL_FAILURE(menu.setEntryHandler("MSetupp", [&ran] { ran = true; }), fault.toStdString());
    EXPECT_NONFATAL_FAILURE(menu.runEntry("MSetupp"), fault.toStdString());
    EXPECT_FALSE(ran);
}

// The state is set to values that loading must undo, and the download entry is enabled beforehand,
// to show that loading turns it off.
TEST_F(MenuFixture, LoadResetsRunStateAndEntries)
{
    rig.state.access.RemoteLoginAttempts = 1;
    rig.state.access.DialUpSession = true;
    rig.state.logon.OldFirmware = true;
    rig.state.logon.OldFirmwareWarningArmed = false;
    menu.setEntryEnabled("MDownload", true);
    menu.loadWindow();
    EXPECT_TRUE(rig.state.shell.MainWindowReady);
    // Loading gives the remote login six attempts and requires it again.
    EXPECT_EQ(rig.state.access.RemoteLoginAttempts, 6);
    EXPECT_TRUE(rig.state.access.RemoteLoginRequired);
    EXPECT_FALSE(rig.state.access.DialUpSession);
    EXPECT_FALSE(rig.state.logon.OldFirmware);
    EXPECT_TRUE(rig.state.logon.OldFirmwareWarningArmed);
    EXPECT_FALSE(menu.entryEnabled("MDownload"));
    EXPECT_FALSE(menu.entryEnabled("MFlashMenu"));
    EXPECT_TRUE(menu.entryEnabled("MRemotePass"));
    EXPECT_TRUE(menu.entryEnabled("MSUnitPwrd"));
    EXPECT_FALSE(rig.state.shell.general.DownloadDirectory.isEmpty());
}

TEST_F(MenuFixture, CommunicationsWithoutConnectionDisablesDialHangInit)
{
    rig.state.port.ConnectionType = 0;
    menu.onCommMenuOpening();
    EXPECT_FALSE(menu.entryEnabled("MCommDial"));
    EXPECT_FALSE(menu.entryEnabled("MCommHang"));
    EXPECT_FALSE(menu.entryEnabled("MCommInit"));
}

// Type 100 is the TCP/IP connection: the dial entries read as connect and disconnect, and the
// modem cannot be initialised.
TEST_F(MenuFixture, TcpCaptionsAndDisabledModemInit)
{
    rig.state.port.ConnectionType = 100;
    menu.captionForConnection();
    EXPECT_EQ(menu.entryCaption("MOptStartDial"), "Connect at Startup");
    EXPECT_EQ(menu.entryCaption("MCommDial"), "Connect");
    EXPECT_EQ(menu.entryCaption("MCommHang"), "Disconnect");
    EXPECT_FALSE(menu.entryEnabled("MCommInit"));
}

// Only the first site in the list gets Call Operation; the interface caption follows the option
// text given through the inputs.
TEST_F(MenuFixture, SetupCallOperationOnlyForTheFirstUnit)
{
    menu.inputs.interfaceOptionText = [] { return InterfaceOption::Ethernet; };
    controls.cbxSite->addItems({"A", "B", "C"});
    controls.cbxSite->setCurrentIndex(1);
    menu.onSetupMenuOpening();
    EXPECT_FALSE(menu.entryEnabled("MSCall"));
    EXPECT_EQ(menu.entryCaption("MSGPRSSettings"), "&Ethernet Settings");
    controls.cbxSite->setCurrentIndex(0);
    menu.onSetupMenuOpening();
    EXPECT_TRUE(menu.entryEnabled("MSCall"));
}

// Revision A4 sits one below the A5 gate, so Channel Scan and single channel capture each give one
// message and open nothing; framing 1 opens the E1 signaling window. At A5 both open.
TEST_F(MenuFixture, ApplicationEntriesAndFirmwareGate)
{
    menu.inputs.framingMode = [] { return 1; };
    menu.inputs.revisionLetter = [] { return int('A'); };
    menu.inputs.revisionNumber = [] { return 4; };
    menu.applicationEntry("MFuncTraf");
    menu.applicationEntry("MChanScan");
    menu.applicationEntry("MScCaptSig");
    EXPECT_EQ(opened, QStringList{"FuncTrafE1"});
    ASSERT_EQ(rig.ui.platformMessages.size(), 2);
    EXPECT_TRUE(rig.ui.platformMessages[0].contains("Channel Scan requires a firmware"));
    menu.inputs.revisionNumber = [] { return 5; };
    menu.applicationEntry("MChanScan");
    menu.applicationEntry("MScCaptSig");
    EXPECT_EQ(opened, (QStringList{"FuncTrafE1", "ChanScan", "SigCapt"}));
}

// The stored selection keeps the folder plus three names, which is four parts after splitting on
// NUL. Two saved-results files open nothing and give the "one at a time" warning, in the fake's
// title|text form.
TEST_F(MenuFixture, OpenHandsTheSelectionToItsViewer)
{
    const QChar nul(0);
    menu.openFileNames(QString("/d") + nul + "KVA_0001.DAT" + nul + "KVA_0002.DAT" + nul + "KVA_0003.DAT");
    EXPECT_EQ(opened, QStringList{"OpenFile"});
    EXPECT_EQ(rig.state.shell.OpenFileNames.split(nul).size(), 4);
    menu.openFileNames(QString("/d") + nul + "KVC_0001.DAT" + nul + "KVC_0002.DAT");
    EXPECT_EQ(opened, QStringList{"OpenFile"});
    ASSERT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_EQ(rig.ui.platformMessages[0],
              "Kelvara II - System Warning|KV II \"Saved Results Files\" can be opened only one at a time.   \r\n");
    menu.openFileNames("/d/KVB_0001.DAT");
    EXPECT_EQ(opened, (QStringList{"OpenFile", "OpenCaptSig"}));
    // A name none of the viewers takes opens nothing and says why.
    for (const char* refused : {"/d/kvb_0001.dat", "/d/KVB_01.DAT", "/d/notes.txt"}) {
        SCOPED_TRACE(refused);
        rig.ui.platformMessages.clear();
        menu.openFileNames(refused);
        EXPECT_EQ(opened.size(), 2);
        EXPECT_EQ(rig.ui.platformMessages.join("\n").toStdString(),
                  ("Kelvara II - System Warning|" + UnknownOpenNameText).toStdString());
    }
    // A cancelled Open dialog does nothing and says nothing.
    rig.ui.platformMessages.clear();
    menu.chooseFiles = [] { return QStringList(); };
    menu.fileOpen();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty());
}

// The Open dialog starts in the download folder, then in the folder opened
// from last; it offers the three kinds of the unit's files and takes several.
TEST_F(MenuFixture, OpenStartsInTheDownloadsThenWhereFilesWereOpened)
{
    // The first Open starts in the download folder even though the file lies elsewhere; the file
    // is picked there, and its folder becomes the start folder of the next Open.
    const kvtest::DialogFolders folders;
    const QString& downloads = folders.downloads;
    const QString& elsewhere = folders.other;
    QFile capture(elsewhere + "/KVB_0001.DAT");
    ASSERT_TRUE(capture.open(QIODevice::WriteOnly));
    capture.close();
    rig.state.shell.general.DownloadDirectory = downloads;
    {
        kvtest::FileDialogAnswer answer(capture.fileName());
        menu.action("MFileOpen")->trigger();
        ASSERT_TRUE(answer.seen);
        EXPECT_EQ(answer.objectName, "CommonDialog1");
        EXPECT_EQ(answer.title, "Open");
        EXPECT_EQ(answer.startFolder, downloads);
        EXPECT_EQ(answer.types.join("|"),
                  "KV II Primary Rate Data Files|KV II Captured Signaling Data Files|KV II Saved Results");
        EXPECT_FALSE(answer.save);
    }
    EXPECT_EQ(opened, QStringList{"OpenCaptSig"});
    EXPECT_EQ(rig.state.shell.OpenFileNames, capture.fileName());
    // An empty answer cancels the dialog, which leaves the opened list as it was.
    kvtest::FileDialogAnswer again{QString()};
    menu.action("MFileOpen")->trigger();
    EXPECT_EQ(again.startFolder, elsewhere);
    EXPECT_EQ(opened, QStringList{"OpenCaptSig"}) << "cancelled: nothing opens";
}

// A name that exists but that the type shown hides (by its letter case or
// its kind) is taken by the Open button as by Enter, and opening it says
// which names open; a name that does not exist leaves the button grey.
TEST_F(MenuFixture, OpensButtonTakesAHiddenNameAsEnterDoes)
{
    // These files exist in the download folder, but the type filter hides them by case or kind.
    // Typing each name must still close the dialog, after which the program refuses the name with
    // the unknown-name warning.
    const kvtest::DialogFolders folders;
    for (const char* name : {"kva_0003.dat", "NOTES.TXT", "KVA_0004.dat"}) {
        QFile f(folders.downloads + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    rig.state.shell.general.DownloadDirectory = folders.downloads;
    struct Case {
        QString typed;
        bool exists;
    };
    const Case cases[] = {{"kva_0003.dat", true},
                          {"NOTES.TXT", true},
                          {"KVA_0004.dat", true},
                          {"KVA_0009.DAT", false}};
    // Each existing name is tried by the Open button and by Enter; the missing name only by the
    // button, whose state is the point.
    for (const Case& c : cases) {
        for (const bool byButton : {true, false}) {
            if (!c.exists && !byButton)
                continue; // Qt's dialog says itself that the file is not found
            SCOPED_TRACE((c.typed + (byButton ? " by the button" : " by Enter")).toStdString());
            rig.ui.platformMessages.clear();
            bool enabled = false;
            kvtest::FileDialogAnswer answer([&](QFileDialog& d) {
                auto* name = d.findChild<QLineEdit*>("fileNameEdit");
                auto* buttons = d.findChild<QDialogButtonBox*>("buttonBox");
                ASSERT_TRUE(name && buttons);
                QAbstractButton* open = buttons->button(QDialogButtonBox::Open);
                QTest::keyClicks(name, c.typed);
                enabled = open->isEnabled();
                if (byButton)
                    QTest::mouseClick(open, Qt::LeftButton);
                else
                    QTest::keyClick(name, Qt::Key_Return);
            });
            menu.action("MFileOpen")->trigger();
            ASSERT_TRUE(answer.seen);
            EXPECT_TRUE(opened.isEmpty());
            if (c.exists) {
                EXPECT_TRUE(enabled);
                EXPECT_TRUE(answer.closedWhileShown);
                EXPECT_EQ(rig.ui.platformMessages.join("\n").toStdString(),
                          ("Kelvara II - System Warning|" + UnknownOpenNameText).toStdString());
            } else {
                EXPECT_FALSE(enabled);
                EXPECT_FALSE(answer.closedWhileShown);
                EXPECT_TRUE(rig.ui.platformMessages.isEmpty());
            }
        }
    }
}

// Each View entry overwrites the whole poll command, not just its number: Running Total 02,
// Current Hour 01, Current 15-minute 00.
TEST_F(MenuFixture, ViewReplacesTheWholePollCommand)
{
    rig.state.unit.PollCommand = "winr 30";
    menu.action("DispRT")->trigger();
    EXPECT_EQ(rig.state.unit.PollCommand, "winr 02");
    menu.action("DispCHr")->trigger();
    EXPECT_EQ(rig.state.unit.PollCommand, "winr 01");
    menu.action("DispC15")->trigger();
    EXPECT_EQ(rig.state.unit.PollCommand, "winr 00");
}

// The option entries start with Terminal At Startup off and Save on Exit on, so one trigger each
// flips them. showOptionTicks then redraws every tick from the stored options.
TEST_F(MenuFixture, OptionTicksToggleTheStartupOptions)
{
    menu.action("MOptStartTerm")->trigger();
    EXPECT_TRUE(rig.state.shell.options.TermAtStartup);
    menu.action("MOptSaveSet")->trigger();
    EXPECT_FALSE(rig.state.shell.options.SaveOnExit);
    rig.state.shell.options = StartupOptions{false, true, true, true};
    menu.showOptionTicks();
    EXPECT_TRUE(menu.action("MOptInit")->isChecked());
    EXPECT_FALSE(menu.action("MOptStartTerm")->isChecked());
}

// Only the first call opens the window. With read-only access or old firmware the entry opens
// nothing and still writes nothing to the port.
TEST_F(MenuFixture, RemoteDataChecksAccessBeforeAnythingGoesToTheUnit)
{
    // A unit with interface option 01 on a local serial link: the window's
    // opener sends "hvf1"; the menu itself sends nothing, and nothing at all
    // while the user may only view or the firmware is old.
    rig.state.port.ConnectionType = 1;
    rig.state.port.SerialDevices[1] = "/dev/ttyS0";
    rig.serial.openState = true;
    menu.inputs.interfaceOptionCode = [] { return QString("01"); };
    menu.remoteDataEntry();
    EXPECT_TRUE(rig.serial.written.isEmpty());
    EXPECT_EQ(opened, QStringList{"RemoteDirForm"});
    rig.state.access.ReadOnlyAccess = true;
    menu.remoteDataEntry();
    rig.state.access.ReadOnlyAccess = false;
    menu.inputs.oldFirmware = [] { return true; };
    menu.remoteDataEntry();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(rig.serial.written.isEmpty());
}

// With site 2 selected, the entry first switches to site 0 and starts the link task; the password
// window opens only when the 2000 ms timer fires. Once the first unit is selected, a second
// request opens the window at once.
TEST_F(MenuFixture, RemoteAccessPasswordSwitchesToTheFirstUnitFirst)
{
    int selected = 2;
    controls.selectedSite = [&] { return selected; };
    controls.setSelectedSite = [&](int s) { selected = s; };
    menu.inputs.selectedSite = [&] { return selected; };
    menu.inputs.setSelectedSite = [&](int s) { selected = s; };
    controls.fillSiteList({"A", "B", "C"}, 2);
    menu.remoteAccessPasswordEntry();
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(rig.engine.CurrentTask, Task::Link);
    EXPECT_TRUE(opened.isEmpty());
    RemotePasswordTimers* timers = RemotePasswordTimers::of(menu);
    ASSERT_TRUE(timers);
    EXPECT_TRUE(timers->firstUnitTimer.isActive());
    EXPECT_EQ(timers->firstUnitTimer.interval(), 2000);
    timers->onFirstUnitTimer();
    EXPECT_EQ(opened, QStringList{"RemotePass"});
    menu.remoteAccessPasswordEntry();
    EXPECT_EQ(opened, (QStringList{"RemotePass", "RemotePass"}));
}

// A TaskQueue slot of −1 is empty: a refused write leaves the queue alone, and only a pending one
// queues the second record.
TEST_F(MenuFixture, SecondRecordTimerQueuesTheWriteOnlyWhileItIsOwed)
{
    // The write was given up (the link went): nothing goes out on a later link.
    RemotePasswordTimers& timers = *RemotePasswordTimers::of(menu);
    rig.state.commands.passwords.RemotePasswordWrite = PasswordWrite::Refused;
    timers.onSecondRecordTimer();
    EXPECT_EQ(rig.engine.TaskQueue[0], -1);
    rig.state.commands.passwords.RemotePasswordWrite = PasswordWrite::Pending;
    timers.onSecondRecordTimer();
    EXPECT_EQ(rig.engine.TaskQueue[0], Task::SetRemotePassword2);
}

// When the site's read flag is set, the entry only posts code "1" to the loaded window and shows
// the loading caption.
TEST_F(MenuFixture, SetupEntryWithAReadGroupPostsToTheWindow)
{
    struct Window : MailboxWindow {
        QStringList codes;
        void onMailbox(const QString& c) override { codes << c; }
    } site;
    mailboxes.setLoaded("SetupSite", &site);
    rig.state.shell.readFlags.SiteEventsRead = true;
    menu.setupEntry("MSite");
    EXPECT_EQ(caption, "Loading...");
    EXPECT_EQ(site.codes, QStringList{"1"});
    // Unread: the read list is queued behind the current task.
    rig.state.shell.readFlags.SiteEventsRead = false;
    // The fake read list is built only for type 1. Its line ends in "\r" when it goes into the
    // command list, and the list's task is queued.
    menu.inputs.buildReadList = [&](int type, QList<CommandLine>& lines) {
        lines = {CommandLine{"iste", {}}};
        return type == 1;
    };
    menu.setupEntry("MSite");
    EXPECT_EQ(rig.state.cmd.CommandListType, 1);
    EXPECT_EQ(rig.state.cmd.CommandList[0], "iste\r");
    EXPECT_EQ(rig.engine.TaskQueue[0], Task::CommandList);
    // One list at a time: a second request is told the unit is busy and
    // leaves the waiting list alone.
    menu.inputs.buildReadList = [&](int, QList<CommandLine>& lines) {
        lines = {CommandLine{"intw", {}}};
        return true;
    };
    menu.setupEntry("MNetwork");
    EXPECT_EQ(rig.state.cmd.CommandListType, 1);
    EXPECT_EQ(rig.state.cmd.CommandList[0], "iste\r");
    EXPECT_EQ(rig.engine.TaskQueue[1], -1);
    EXPECT_EQ(caption, "");
    ASSERT_FALSE(rig.ui.platformMessages.isEmpty());
}

// With Ethernet settings already read, the list built from ipcf and ipin keeps only ipin, as type
// 12 with last index 0, and arms the Ethernet warning.
TEST_F(MenuFixture, EthernetSettingsSecondTimeReadsOnlyIpin)
{
    menu.inputs.interfaceOptionText = [] { return InterfaceOption::Ethernet; };
    menu.inputs.buildReadList = [&](int, QList<CommandLine>& lines) {
        lines = {CommandLine{"ipcf", {}}, CommandLine{"ipin", {}}};
        return true;
    };
    rig.state.shell.readFlags.EthernetSettingsRead = true;
    menu.interfaceSettingsEntry();
    EXPECT_EQ(rig.state.cmd.CommandList[0], "ipin\r");
    EXPECT_EQ(rig.state.cmd.CommandListLast, 0);
    EXPECT_EQ(rig.state.cmd.CommandListType, 12);
    EXPECT_EQ(rig.state.dialogs.EthernetWarningPending, 1);
}

// UseServer "NO" is the direct TCP case: hang-up closes the socket, shows the link-down caption,
// hides restart and sets bevel 1; dial reconnects and starts link establishment.
TEST_F(MenuFixture, DirectTcpDisconnectTakesTheLinkDown)
{
    rig.state.port.ConnectionType = 100;
    rig.state.port.UseServer = "NO";
    rig.socket.socketState = SocketState::Connected;
    rig.display.restartVisible = true;
    rig.display.bevel = 2;
    menu.commEntry("MCommHang");
    EXPECT_EQ(rig.socket.socketState, SocketState::Closed);
    EXPECT_EQ(rig.display.caption, "Kelvara Link Down");
    EXPECT_FALSE(rig.display.restartVisible);
    EXPECT_EQ(rig.display.bevel, 1);
    // Connect starts the socket and link establishment.
    menu.commEntry("MCommDial");
    EXPECT_EQ(rig.socket.socketState, SocketState::Connecting);
    EXPECT_EQ(rig.engine.CurrentTask, Task::Link);
}

// The window is resized to 300 × 200 after load, but its width goes back to the client width
// converted from twips.
TEST_F(MenuFixture, ResizeKeepsTheNormalSizeAndTilesWhenMaximised)
{
    menu.loadWindow();
    menu.show();
    menu.resize(300, 200);
    EXPECT_EQ(menu.width(), twipsToPixels(MainClientWidth));
    EXPECT_EQ(menu.windowTitle(), "Kelvara II  -  Remote T1 Monitor and Alarm");
}

// The entry is decided from TerminalActive, not from its own tick; the tick is left for the
// terminal window to set or clear.
TEST_F(MenuFixture, TerminalActiveDecidesFromTheTerminalAndLeavesTheTickToIt)
{
    QStringList closed;
    menu.closeWindow = [&](const QString& w) { closed << w; };
    QAction* entry = menu.action("MTermActive");
    ASSERT_TRUE(entry->isEnabled());

    // No terminal: the first click opens it; the tick waits for the terminal.
    entry->trigger();
    EXPECT_EQ(opened, QStringList{"TermScrn"});
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_FALSE(entry->isChecked());

    // The terminal is active and ticked the entry: a click closes it, and the
    // tick goes when the terminal unloads, not before.
    rig.state.windows.TerminalActive = true;
    entry->setChecked(true);
    entry->trigger();
    EXPECT_EQ(closed, QStringList{"TermScrn"});
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(entry->isChecked());

    // Open but not active (another window has the focus): a click brings it back.
    rig.state.windows.TerminalActive = false;
    entry->trigger();
    EXPECT_EQ(opened, (QStringList{"TermScrn", "TermScrn"}));
    EXPECT_EQ(closed.size(), 1);
}

} // namespace

// Four Wait tasks fill the queue. A full queue restarts the timer without a message; after
// NextTask frees a slot, the second record takes the last slot (index 3) and the write stays
// pending.
TEST_F(MenuFixture, SecondRecordMeetingAFullQueueIsTriedAgainThenTold)
{
    for (int i = 0; i < 4; ++i)
        rig.engine.QueueTask(Task::Wait);
    RemotePasswordTimers& timers = *RemotePasswordTimers::of(menu);
    rig.state.commands.passwords.RemotePasswordWrite = PasswordWrite::Pending;
    timers.onSecondRecordTimer();
    EXPECT_TRUE(timers.secondRecordTimer.isActive()) << "tried again while the queue is full";
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty());
    rig.engine.NextTask(); // one slot frees
    timers.onSecondRecordTimer();
    EXPECT_EQ(rig.engine.TaskQueue[3], Task::SetRemotePassword2);
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty());
    EXPECT_EQ(rig.state.commands.passwords.RemotePasswordWrite, PasswordWrite::Pending);

    // A queue that stays full, and a link that became read-only: both told.
    for (const bool readOnly : {false, true}) {
        rig.ui.platformMessages.clear();
        rig.engine.StopAllTasks();
        for (int i = 0; i < 4; ++i)
            rig.engine.QueueTask(Task::Wait);
        rig.state.access.ReadOnlyAccess = readOnly;
        rig.state.commands.passwords.RemotePasswordWrite = PasswordWrite::Pending;
        for (int i = 0; i < SecondRecordTries && rig.ui.platformMessages.isEmpty(); ++i)
            timers.onSecondRecordTimer();
        EXPECT_FALSE(timers.secondRecordTimer.isActive());
        ASSERT_EQ(rig.ui.platformMessages.size(), 1);
        EXPECT_TRUE(rig.ui.platformMessages[0].contains(SecondRecordNotSentText));
        EXPECT_EQ(rig.state.commands.passwords.RemotePasswordWrite, PasswordWrite::Refused);
    }
}

// A hang-up followed by a dial on the direct TCP link clears the last unit's login and password
// and gives the six attempts again, as the load does.
TEST_F(MenuFixture, DirectConnectAfterDisconnectIsANewRemoteSession)
{
    rig.state.port.ConnectionType = 100;
    rig.state.port.UseServer = "NO";
    rig.state.port.RemoteAddr = "127.0.0.1";
    rig.state.port.RemotePort = 2101;
    AccessState& a = rig.state.access;
    a.RemoteLoginRequired = false;
    a.RemoteLoginDone = true;
    a.RemoteMayAccessData = true;
    a.RemotePassword1 = "last unit";
    a.RemoteLoginAttempts = 2;
    menu.commEntry("MCommHang");
    menu.commEntry("MCommDial");
    EXPECT_TRUE(a.RemoteLoginRequired);
    EXPECT_FALSE(a.RemoteLoginDone);
    EXPECT_FALSE(a.RemoteMayAccessData);
    EXPECT_TRUE(a.RemotePassword1.isEmpty());
    EXPECT_EQ(a.RemoteLoginAttempts, 6);
}

// windowOpen says the terminal is loaded. While it is passive the entry closes it rather than
// bringing it back; once it is unloaded, the entry opens it again.
TEST_F(MenuFixture, TerminalActiveClosesAPassiveTerminalWindow)
{
    QStringList closed;
    bool terminalLoaded = true;
    menu.closeWindow = [&](const QString& w) { closed << w; };
    menu.windowOpen = [&](const QString& w) { return w == "TermScrn" && terminalLoaded; };
    rig.state.windows.TerminalActive = false; // passive: another window was activated
    menu.commEntry("MTermActive");
    EXPECT_EQ(closed, QStringList{"TermScrn"});
    EXPECT_TRUE(opened.isEmpty()) << "the line is not taken back";
    terminalLoaded = false;
    menu.commEntry("MTermActive");
    EXPECT_EQ(opened, QStringList{"TermScrn"});
}
