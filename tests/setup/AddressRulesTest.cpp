// The address, port and write-list rules of the Ethernet and WiFi windows.

#include "setup/AddressRules.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

QStringList sent(const QList<CommandLine>& lines)
{
    QStringList out;
    for (const CommandLine& l : lines)
        out << QString::fromLatin1(l.word + (l.argument ? " " + *l.argument : QByteArray()));
    return out;
}

TEST(AddressRules, AddressAndPortEntry)
{
    const QByteArray stored = "010.000.000.002";
    const struct {
        const char* box;
        const char* stored;
        const char* shown;
    } cases[] = {
        {"192.168.300.001", "010.000.000.002", "192.168.255.001"},
        {"999.999.999.999", "010.000.000.002", "255.255.255.255"},
        {"192.168.1__.001", "010.000.000.002", "010.000.000.002"}, // an empty digit place
        {"192.168.1  .001", "", "192.168.001.180"},                // nothing stored: the default
        {"192.168.1  .001", "abc.def.ghi.jkl", "192.168.001.180"}, // unreadable stored value
        {"192.168.1  .001", "300.000.000.001", "255.000.000.001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressEntryText(c.box, c.stored, EthernetAddressDefault), c.shown) << c.box << " / " << c.stored;

    EXPECT_EQ(PortEntryText("70000", 3000), "65535");
    EXPECT_EQ(PortEntryText("  ", 3000), "3000");
    EXPECT_EQ(PortEntryText("00080", 3000), "80");
    EXPECT_FALSE(PortEntryText("0", 3000).has_value());
    EXPECT_FALSE(PortEntryText("00000", 3000).has_value());
}

TEST(AddressRules, HeldAddressInTheBoxForm)
{
    const struct {
        const char* held;
        const char* form;
    } cases[] = {
        {"192.168.1.50", "192.168.001.050"},
        {"192.168.001.180", "192.168.001.180"},
        {"10.0.0.300", "010.000.000.300"}, // shown as it is, not clamped
        {" 10.0.0.1", "010.000.000.001"},
        {"", ""},
        {"10.0.0", ""},
        {"10.0.0.1.2", ""},
        {"10..0.1", ""},
        {"1000.0.0.1", ""},
        {"10.0.0.x", ""},
        {"10.0.0.-1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeldAddressForm(c.held), c.form) << c.held;
}

TEST(AddressRules, StaticAddressesThatWouldCutTheUnitOff)
{
    EXPECT_TRUE(StaticAddressRefusal("192.168.001.180", "255.255.255.000", "192.168.001.001").isEmpty());
    EXPECT_TRUE(StaticAddressRefusal("010.001.002.003", "255.255.255.252", "010.001.002.001").isEmpty());
    EXPECT_TRUE(StaticAddressRefusal("192.168.001.180", "255.000.255.000", "192.168.001.001").contains("mask"));
    EXPECT_FALSE(StaticAddressRefusal("192.168.001.180", "000.000.000.000", "192.168.001.001").isEmpty());
    EXPECT_TRUE(StaticAddressRefusal("000.000.000.000", "255.255.255.000", "192.168.001.001").contains("IP address"));
    EXPECT_TRUE(StaticAddressRefusal("192.168.001.180", "255.255.255.000", "255.255.255.255").contains("gateway"));
}

TEST(AddressRules, GoldenWriteLists)
{
    EthernetSettings held;
    held.IpAddress = "192.168.001.180";
    held.IpMask = "255.255.255.000";
    held.IpGateway = "192.168.001.001";
    held.IpPort = 3000;
    held.DhcpEnabled = 1;
    NetworkChoices shown;
    shown.dhcp = 1;
    shown.address = held.IpAddress;
    shown.mask = held.IpMask;
    shown.gateway = held.IpGateway;
    shown.port = 3000;
    EXPECT_TRUE(BuildEthernetWriteList(held, shown).isEmpty()) << "nothing changed: not even ipwr";

    shown.server = 1;
    EXPECT_EQ(sent(BuildEthernetWriteList(held, shown)), (QStringList{"srvr enable", "ipwr"}));

    // Automatic addressing never writes the static addresses.
    shown.address = "010.000.000.009";
    shown.port = 8080;
    EXPECT_EQ(sent(BuildEthernetWriteList(held, shown)), (QStringList{"srvr enable", "port 08080", "ipwr"}));

    shown.dhcp = 0;
    shown.mask = "255.255.000.000";
    shown.gateway = "010.000.000.001";
    EXPECT_EQ(sent(BuildEthernetWriteList(held, shown)),
              (QStringList{"srvr enable", "dhcp disable", "ipad 010.000.000.009", "mask 255.255.000.000",
                           "gate 010.000.000.001", "port 08080", "ipwr"}));

    WifiSettings wifi;
    wifi.Ssid = "HOME";
    wifi.SecurityMode = 1;
    wifi.NetworkKey = "0123456789";
    shown.ssid = "HOME ";
    shown.securityMode = 2;
    shown.keyEntered = true;
    shown.key = "0123456789ABCDEF0123456789";
    EXPECT_EQ(sent(BuildWifiWriteList(held, wifi, shown)),
              (QStringList{"srvr enable", "ssid HOME ", "scur wep128", "wepk 0123456789ABCDEF0123456789",
                           "dhcp disable", "ipad 010.000.000.009", "gate 010.000.000.001",
                           "mask 255.255.000.000", "port 08080", "wifw"}));

    // A mode outside the list is never written unless chosen; the key only while in use.
    wifi.SecurityMode = 3;
    NetworkChoices quiet;
    quiet.server = held.ServerEnabled;
    quiet.dhcp = 1;
    quiet.port = 3000;
    quiet.ssid = "HOME";
    quiet.securityMode = -1;
    quiet.key = "";
    EXPECT_TRUE(BuildWifiWriteList(held, wifi, quiet).isEmpty());

    EthernetSettings stored = held;
    StoreNetworkChoices(stored, shown);
    EXPECT_EQ(stored.IpAddress, "010.000.000.009");
    EXPECT_EQ(stored.IpPort, 8080);
}

TEST(AddressRules, KeyLengths)
{
    EXPECT_EQ(WepKeyRefusal(1, "012345678"), "WEP Key for WEP64 must be 10 characters long.");
    EXPECT_EQ(WepKeyRefusal(2, "0123456789"), "WEP Key for WEP128 must be 26 characters long.");
    EXPECT_TRUE(WepKeyRefusal(1, "0123456789").isEmpty());
    EXPECT_TRUE(WepKeyRefusal(0, "").isEmpty());
    EXPECT_EQ(SecurityModeNames(), (QStringList{"    None", "  WEP64", " WEP128"}));
}

} // namespace
