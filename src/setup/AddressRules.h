#pragma once
// The rules of the Ethernet and WiFi windows: the dotted address form (four
// groups of three digits, 15 characters), what an address or port box holds
// once it is left, the checks OK makes on static addressing, and the write
// lists of both windows (closed by "ipwr" or "wifw").

#include "link/TaskRequests.h"
#include "state/UnitParameterSet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace kv {

// Box defaults.
inline const QByteArray EthernetAddressDefault = "192.168.001.180";
inline const QByteArray WifiAddressDefault = "192.168.001.001";
inline const QByteArray MaskDefault = "255.255.255.000";
inline const QByteArray GatewayDefault = "192.168.001.001";

// True for four groups of three digits joined by dots.
bool IsDottedAddress(const QByteArray& text);
// A held address in the box's form: four groups of one to three digits
// joined by dots (the unit may leave out the leading zeros), each group
// padded to three digits. Empty when the held text is no such address.
QByteArray HeldAddressForm(const QByteArray& held);
// What an address box shows once it is left: the typed address when all
// twelve digit places are filled (counted, whatever the box keeps in its
// empty places), else the stored one; a stored value that is not a dotted
// address gives the default; each group above 255 becomes 255.
QByteArray AddressEntryText(const QString& boxText, const QByteArray& stored, const QByteArray& defaultText);

// What the port box shows once it is left: the stored port when it holds no
// digit, 65535 for anything above. nullopt for 0, which the unit cannot take.
std::optional<QString> PortEntryText(const QString& boxText, std::int32_t storedPort);
extern const QString PortZeroText; // the message that refuses port 0

// With static addressing: a message when the address, mask or gateway would
// cut the unit off its network (a mask whose one bits are not contiguous, an
// address or gateway 0.0.0.0 or 255.255.255.255); empty when they are fine.
// An empty value (a box left as the unit holds it) is not checked.
QString StaticAddressRefusal(const QByteArray& address, const QByteArray& mask, const QByteArray& gateway);

// What the Ethernet and WiFi windows show at OK.
struct NetworkChoices {
    int server = 0;          // 1 ticked
    int dhcp = 0;            // the selected option: 1 automatic, 0 static
    QByteArray address, mask, gateway;
    std::int32_t port = 0;
    // WiFi only
    QByteArray ssid;
    int securityMode = -1;   // -1: no entry chosen
    bool keyEntered = false; // the key box is in use (WEP chosen)
    QByteArray key;
};

// The lines for what differs, then the closing word; empty when nothing
// differs. Ethernet: srvr, dhcp, ipad, mask, gate, port, "ipwr". WiFi: srvr,
// ssid, scur, wepk, dhcp, ipad, gate, mask, port, "wifw".
QList<CommandLine> BuildEthernetWriteList(const EthernetSettings& held, const NetworkChoices& shown);
QList<CommandLine> BuildWifiWriteList(const EthernetSettings& held, const WifiSettings& heldWifi,
                                      const NetworkChoices& shown);
// Stores what the lists wrote.
void StoreNetworkChoices(EthernetSettings& held, const NetworkChoices& shown);
void StoreWifiChoices(WifiSettings& held, const NetworkChoices& shown);

// The security modes: entry captions, write words and key lengths.
const QStringList& SecurityModeNames();  // "    None", "  WEP64", " WEP128"
int SecurityKeyLength(int mode);          // 10, 10, 26
// "WEP Key for WEP64 must be 10 characters long." ... empty when the key fits
// (always for "None").
QString WepKeyRefusal(int mode, const QString& key);

} // namespace kv
