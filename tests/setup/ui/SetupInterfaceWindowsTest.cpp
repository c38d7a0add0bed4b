// The Ethernet and WiFi windows over an engine on fake lines: the addressing
// options, the box rules, what OK refuses and what it queues, the connection
// warning, and the key and mode rules of the WiFi window.

#include "setup/SetupCommands.h"
#include "setup/ui/EntryBox.h"
#include "setup/ui/SetupInterface.h"
#include "support/SetupWindowRig.h"
#include "support/TextFits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct Rig : kvtest::SetupWindowRig {
    Rig()
    {
        EthernetSettings& e = link.state.setup.Ethernet;
        e.IpAddress = "192.168.001.180";
        e.IpMask = "255.255.255.000";
        e.IpGateway = "192.168.001.001";
        e.CurrentIpAddress = "010.001.002.057";
        e.CurrentIpMask = "255.255.000.000";
        e.CurrentIpGateway = "010.001.000.001";
        e.IpPort = 3000;
        e.DhcpEnabled = 1;
    }
    // Not reached through the mailboxes.
    template <class W>
    std::unique_ptr<W> make() { return SetupWindowRig::make<W>(false); }
    // The queued lines without their ends.
    QStringList queued() const
    {
        QStringList lines = SetupWindowRig::queued();
        for (QString& line : lines)
            line.chop(1);
        return lines;
    }
};

void focusOn(QWidget* w)
{
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

void typeInto(EntryBox* box, const QString& keys, QWidget* next)
{
    focusOn(box);
    box->selectAll();
    box->del();
    box->setCursorPosition(0);
    QTest::keyClicks(box, keys);
    focusOn(next);
}

TEST(SetupIpWindow, OptionsServerAndTwoLines)
{
    Rig r;
    auto w = r.make<SetupIP>();
    r.open(*w);
    EXPECT_EQ(w->windowTitle(), "RJ-45 Ethernet Settings");
    IpPanel& p = *w->panel;
    // Automatic: the addresses in use, disabled.
    EXPECT_TRUE(p.ssoDHCP[1]->isChecked());
    EXPECT_EQ(p.mskIPAddress->text(), "010.001.002.057");
    EXPECT_FALSE(p.mskIPAddress->isEnabled());
    EXPECT_FALSE(p.lblIPMask->isEnabled());
    EXPECT_EQ(p.mskIPPort->text(), "3000");
    // Static shows the held addresses, enabled.
    p.ssoDHCP[0]->click();
    EXPECT_EQ(p.mskIPAddress->text(), "192.168.001.180");
    EXPECT_TRUE(p.mskIPGateway->isEnabled());
    p.ssoDHCP[1]->click();
    // Only the server ticked: two lines, the port frame hidden.
    w->chkUseServer->click();
    EXPECT_FALSE(p.frmIPPort->isVisible());
    w->sscOK->click();
    EXPECT_EQ(r.queued(), (QStringList{"srvr enable", "ipwr"}));
    EXPECT_EQ(r.link.state.cmd.CommandListLast, 1);
    EXPECT_EQ(r.link.state.cmd.CommandListType, 30);
}

TEST(SetupIpWindow, BoxRulesAndRefusals)
{
    Rig r;
    r.link.state.setup.Ethernet.DhcpEnabled = 0;
    r.link.state.setup.Ethernet.IpGateway.clear(); // never read
    auto w = r.make<SetupIP>();
    r.open(*w);
    IpPanel& p = *w->panel;
    EXPECT_EQ(p.mskIPGateway->text(), "192.168.001.001") << "an empty held address shows the default";
    typeInto(p.mskIPAddress, "192168300001", p.mskIPMask);
    EXPECT_EQ(p.mskIPAddress->text(), "192.168.255.001");
    typeInto(p.mskIPPort, "70000", p.mskIPMask);
    EXPECT_EQ(p.mskIPPort->text(), "65535");
    typeInto(p.mskIPPort, "0", p.mskIPMask);
    QTest::qWait(20);
    EXPECT_TRUE(r.link.ui.platformMessages.contains("|" + PortZeroText));
    EXPECT_TRUE(p.mskIPPort->hasFocus());
    typeInto(p.mskIPPort, "8080", p.mskIPMask);
    // A mask with a gap is refused at OK; nothing is sent.
    typeInto(p.mskIPMask, "255000255000", p.mskIPGateway);
    w->sscOK->click();
    EXPECT_TRUE(r.queued().isEmpty());
    EXPECT_TRUE(r.link.ui.platformMessages.last().contains("mask"));
    typeInto(p.mskIPMask, "255255000000", p.mskIPGateway);
    w->sscOK->click();
    EXPECT_EQ(r.queued(), (QStringList{"ipad 192.168.255.001", "mask 255.255.000.000", "gate 192.168.001.001",
                                       "port 08080", "ipwr"}));
}

TEST(SetupIpWindow, ConnectionWarningOncePerOpeningOnTcpOnly)
{
    Rig r;
    ProgramState& s = r.link.state;
    s.port.ConnectionType = 100;
    s.logon.UnitResponding = true;
    s.dialogs.EthernetWarningPending = 1;
    auto w = r.make<SetupIP>();
    r.open(*w);
    QTest::qWait(20);
    EXPECT_TRUE(s.dialogs.WarningInfoText.contains("You are currently connected via the TCP/IP Ethernet link."));
    s.dialogs.WarningInfoText.clear();
    // Activated again in the same opening: no second warning.
    w->sscCancel->click();
    s.dialogs.EthernetWarningPending = 1;
    s.access.ReadOnlyAccess = true; // read-only: none either
    r.open(*w);
    QTest::qWait(20);
    EXPECT_TRUE(s.dialogs.WarningInfoText.isEmpty());
    EXPECT_FALSE(w->sscOK->isEnabled());
}

TEST(SetupWifiWindow, KeyModeAndNameRules)
{
    Rig r;
    WifiSettings& wifi = r.link.state.setup.Wifi;
    wifi.MacAddress = "00:50:C2\r\n:X";
    wifi.Ssid = "HOME";
    wifi.SecurityMode = 2;
    wifi.NetworkKey = "0123456789ABCDEF0123456789";
    auto w = r.make<SetupWIFI>();
    r.open(*w);
    EXPECT_EQ(w->windowTitle(), "WIFI Ethernet Settings");
    EXPECT_EQ(w->lblMACAddrVal->text(), "00:50:C2??:X");
    EXPECT_EQ(w->cbxScur->currentText(), " WEP128");
    EXPECT_EQ(w->mskWEPKey->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->mskWEPKey->text(), QString::fromLatin1(wifi.NetworkKey));
    // The port stays shown with the server ticked.
    w->chkUseServer->click();
    EXPECT_TRUE(w->panel->frmIPPort->isVisible());
    w->chkUseServer->click();
    // Switching to WEP64: the longer held key is never cut, the box is emptied.
    w->cbxScur->setCurrentIndex(1);
    emit w->cbxScur->activated(1);
    EXPECT_TRUE(w->mskWEPKey->text().isEmpty());
    EXPECT_EQ(w->mskWEPKey->maxLength(), 10);
    // a-f typed as A-F; g, blanks and punctuation swallowed.
    typeInto(w->mskWEPKey, "abg 12-3", w->mskSSID);
    EXPECT_EQ(w->mskWEPKey->text(), "AB123");
    // A key of the wrong length: the warning, nothing sent.
    typeInto(w->mskWEPKey, "abcdef123", w->mskSSID);
    w->sscOK->click();
    EXPECT_TRUE(r.queued().isEmpty());
    EXPECT_TRUE(r.link.ui.platformMessages.contains("|WEP Key for WEP64 must be 10 characters long."));
    // An emptied name gets the held one back; a trailing blank is kept.
    typeInto(w->mskSSID, "", w->mskWEPKey);
    EXPECT_EQ(w->mskSSID->text(), "HOME");
    typeInto(w->mskSSID, "CAFE ", w->mskWEPKey);
    typeInto(w->mskWEPKey, "abcdef1234", w->mskSSID);
    w->sscOK->click();
    EXPECT_EQ(r.queued(), (QStringList{"ssid CAFE ", "scur wep64", "wepk ABCDEF1234", "wifw"}));
    EXPECT_EQ(r.link.state.cmd.CommandListType, 31);
}

TEST(SetupWifiWindow, ModeOutsideTheListChoosesNothing)
{
    Rig r;
    r.link.state.setup.Wifi.SecurityMode = 3;
    auto w = r.make<SetupWIFI>();
    r.open(*w);
    EXPECT_EQ(w->cbxScur->currentIndex(), -1);
    EXPECT_FALSE(w->mskWEPKey->isEnabled());
    w->sscOK->click();
    EXPECT_TRUE(r.queued().isEmpty());
    EXPECT_FALSE(w->isVisible());
}

// A unit that stores its static addresses without leading zeros: both windows
// show them in the box's form and write none of them unless the user changes
// one; one the box cannot show leaves its digit places empty and is kept.
TEST(SetupInterfaceWindows, HeldAddressesShowInTheBoxFormAndStayUnlessChanged)
{
    for (const bool wifi : {false, true}) {
        SCOPED_TRACE(wifi ? "WiFi" : "Ethernet");
        Rig r;
        EthernetSettings& e = r.link.state.setup.Ethernet;
        e.DhcpEnabled = 0;
        e.IpAddress = "192.168.1.50";
        e.IpMask = "255.255.255.0";
        e.IpGateway = "192.168.1.x";
        std::unique_ptr<InterfaceSetupWindow> w;
        if (wifi)
            w = r.make<SetupWIFI>();
        else
            w = r.make<SetupIP>();
        r.open(*w);
        IpPanel& p = *w->panel;
        EXPECT_EQ(p.mskIPAddress->text(), "192.168.001.050");
        EXPECT_EQ(p.mskIPMask->text(), "255.255.255.000");
        EXPECT_EQ(p.mskIPGateway->displayText(), "___.___.___.___");
        // Passing through the boxes, or leaving one half typed, changes nothing.
        focusOn(p.mskIPAddress);
        focusOn(p.mskIPGateway);
        focusOn(p.mskIPMask);
        typeInto(p.mskIPGateway, "1921", p.mskIPAddress);
        EXPECT_EQ(p.mskIPGateway->displayText(), "___.___.___.___");
        // Only the server ticked: the addresses stay where the unit has them.
        w->chkUseServer->click();
        w->sscOK->click();
        EXPECT_EQ(r.queued(), (QStringList{"srvr enable", wifi ? "wifw" : "ipwr"}));
        EXPECT_TRUE(r.link.ui.platformMessages.isEmpty());
        w->onMailbox("2");
        EXPECT_EQ(e.IpAddress, "192.168.1.50");
        EXPECT_EQ(e.IpGateway, "192.168.1.x");
        // A changed mask goes alone, in the box's form.
        r.link.state.cmd.CommandListType = 0;
        r.open(*w);
        typeInto(p.mskIPMask, "255255000000", p.mskIPAddress);
        w->sscOK->click();
        EXPECT_EQ(r.queued(), (QStringList{"mask 255.255.000.000", wifi ? "wifw" : "ipwr"}));
    }
}

// What the WiFi window holds from the unit is shown whole and, untouched,
// neither checked nor written: a network name longer than the box's limit
// with a character outside ASCII, a key whose length does not fit its mode.
TEST(SetupWifiWindow, UntouchedHeldValuesAreNeitherCheckedNorWritten)
{
    Rig r;
    WifiSettings& wifi = r.link.state.setup.Wifi;
    wifi.Ssid = QByteArray("Caf\xE9 on the corner, second floor, east wing");
    wifi.SecurityMode = 1;
    wifi.NetworkKey = "0123456789AB";
    auto w = r.make<SetupWIFI>();
    r.open(*w);
    EXPECT_EQ(w->mskSSID->text(), QString::fromLatin1(wifi.Ssid));
    EXPECT_EQ(w->mskWEPKey->text(), "0123456789AB");
    focusOn(w->mskSSID);
    focusOn(w->mskWEPKey);
    focusOn(w->cbxScur);
    w->chkUseServer->click();
    w->sscOK->click();
    EXPECT_TRUE(r.link.ui.platformMessages.isEmpty());
    EXPECT_EQ(r.queued(), (QStringList{"srvr enable", "wifw"}));
    // Typed, the name is checked.
    r.link.state.cmd.CommandListType = 0;
    r.open(*w);
    focusOn(w->mskSSID);
    w->mskSSID->end(false);
    QTest::keyClick(w->mskSSID, Qt::Key_Backspace);
    focusOn(w->mskWEPKey);
    w->sscOK->click();
    EXPECT_TRUE(r.queued().isEmpty());
    ASSERT_EQ(r.link.ui.platformMessages.size(), 1);
    EXPECT_TRUE(r.link.ui.platformMessages.last().contains("Network Name (SSID)"));
}

// Tab runs down the window as it is seen, and into an option group it lands
// on the selected option (where Space would change nothing).
TEST(SetupWifiWindow, TabFollowsTheWindowAndLandsOnTheSelectedOption)
{
    Rig r;
    r.link.state.setup.Ethernet.DhcpEnabled = 0;
    r.link.state.setup.Wifi.SecurityMode = 1;
    auto w = r.make<SetupWIFI>();
    r.open(*w);
    focusOn(w->chkUseServer);
    QStringList forward{w->chkUseServer->objectName()};
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(forward, (QStringList{"chkUseServer", "mskSSID", "cbxScur", "mskWEPKey", "ssoDHCP(0)",
                                    "mskIPAddress", "mskIPMask", "mskIPGateway", "mskIPPort", "sscOK",
                                    "sscCancel"}));
    focusOn(w->panel->mskIPAddress);
    QStringList back;
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(back, (QStringList{"ssoDHCP(0)", "mskWEPKey"}));
}

// Every caption, option and list item of both windows is seen whole, with
// each address option chosen in turn.
TEST(SetupInterfaceText, EveryTextShowsWhole)
{
    for (int dhcp : {0, 1}) {
        Rig r;
        r.link.state.setup.Ethernet.DhcpEnabled = dhcp;
        auto ip = r.make<SetupIP>();
        r.open(*ip);
        EXPECT_EQ(kvtest::cutTextsOnEveryPage(ip.get()).join("; ").toStdString(), "") << "DHCP " << dhcp;
    }
    for (int mode : {0, 1, 2}) {
        Rig r;
        r.link.state.setup.Wifi.SecurityMode = mode;
        auto wifi = r.make<SetupWIFI>();
        r.open(*wifi);
        EXPECT_EQ(kvtest::cutTextsOnEveryPage(wifi.get()).join("; ").toStdString(), "") << "security " << mode;
    }
}

} // namespace
