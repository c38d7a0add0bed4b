/*
 * Converts address and port box text into the 15-character dotted form, four three-digit groups at
 * offsets 0, 4, 8 and 12, and builds the command lines for the Ethernet and WiFi windows.
 * StaticAddressRefusal reads that form back as 32-bit values. The builders compare each shown
 * value with the held settings and emit a line only for changes, ending with one closing word. The
 * Store functions copy into the held settings the same fields, under the same conditions the
 * builders test.
 */
#include "setup/AddressRules.h"

#include "setup/CallRules.h"

#include <QStringList>

namespace kv {

const QString PortZeroText = "The port number must be 1 to 65535.";

bool IsDottedAddress(const QByteArray& t)
{
    if (t.size() != 15)
        return false;
    for (int i = 0; i < 15; ++i) {
        const bool dot = i % 4 == 3;
        if (dot ? t[i] != '.' : (t[i] < '0' || t[i] > '9'))
            return false;
    }
    return true;
}

QByteArray HeldAddressForm(const QByteArray& held)
{
    const QList<QByteArray> groups = held.trimmed().split('.');
    if (groups.size() != 4)
        return {};
    QByteArray form;
    for (const QByteArray& g : groups) {
        if (g.isEmpty() || g.size() > 3)
            return {};
        for (char c : g)
            if (c < '0' || c > '9')
                return {};
        if (!form.isEmpty())
            form += '.';
        form += g.rightJustified(3, '0');
    }
    return form;
}

QByteArray AddressEntryText(const QString& boxText, const QByteArray& stored, const QByteArray& defaultText)
{
    // Only digits count, so the box's blanks and dots do not matter: "192.168.  1.  5" has eight
    // digits and falls back to the stored value.
    QByteArray digits;
    for (QChar c : boxText)
        if (c >= '0' && c <= '9')
            digits += char(c.unicode());
    QByteArray t;
    if (digits.size() == 12)
        t = digits.mid(0, 3) + "." + digits.mid(3, 3) + "." + digits.mid(6, 3) + "." + digits.mid(9, 3);
    else
        t = stored;
    if (!IsDottedAddress(t))
        t = defaultText;
    for (int g = 0; g < 4; ++g)
        if (t.mid(g * 4, 3).toInt() > 255)
            t.replace(g * 4, 3, "255");
    return t;
}

std::optional<QString> PortEntryText(const QString& boxText, std::int32_t storedPort)
{
    QString digits;
    for (QChar c : boxText)
        if (c >= '0' && c <= '9')
            digits += c;
    if (digits.isEmpty())
        return QString::number(storedPort);
    // At most nine digits are read, so the number stays far inside qint64: "70000" gives "65535",
    // and "00080" gives "80" because the conversion drops leading zeros.
    const qint64 value = digits.left(9).toLongLong();
    if (value > 65535)
        return QStringLiteral("65535");
    if (value == 0)
        return std::nullopt;
    return QString::number(value);
}

namespace {
quint32 addressValue(const QByteArray& t)
{
    quint32 v = 0;
    for (int g = 0; g < 4; ++g)
        v = (v << 8) | quint32(t.mid(g * 4, 3).toInt() & 0xFF);
    return v;
}
} // namespace

QString StaticAddressRefusal(const QByteArray& address, const QByteArray& mask, const QByteArray& gateway)
{
    const quint32 m = addressValue(mask);
    // Contiguous: the ones from the top, then only zeros.
    if (!mask.isEmpty() && (m == 0 || ((~m + 1) & ~m) != 0))
        return "The subnet mask " + QString::fromLatin1(mask)
            + " is not a valid mask: its one bits must come first, without a gap. Nothing was sent.";
    const struct {
        const char* name;
        const QByteArray* value;
    } checks[2] = {{"IP address", &address}, {"default gateway", &gateway}};
    for (const auto& c : checks) {
        if (c.value->isEmpty())
            continue;
        const quint32 v = addressValue(*c.value);
        if (v == 0 || v == 0xFFFFFFFFu)
            return "The " + QString(c.name) + " " + QString::fromLatin1(*c.value)
                + " would make the unit unreachable. Nothing was sent.";
    }
    return {};
}

namespace {

void appendStatic(QList<CommandLine>& lines, const EthernetSettings& held, const NetworkChoices& shown,
                  bool wifiOrder)
{
    struct Row {
        const char* word;
        const QByteArray* now;
        const QByteArray* before;
    };
    const Row address{"ipad", &shown.address, &held.IpAddress};
    const Row mask{"mask", &shown.mask, &held.IpMask};
    const Row gate{"gate", &shown.gateway, &held.IpGateway};
    // WiFi sends the gateway before the mask and Ethernet sends the mask first; each row is
    // written only when its shown text differs from the held text.
    const Row rows[3] = {address, wifiOrder ? gate : mask, wifiOrder ? mask : gate};
    for (const Row& r : rows)
        if (*r.now != *r.before)
            lines << CommandLine{r.word, *r.now};
}

void appendNetwork(QList<CommandLine>& lines, const EthernetSettings& held, const NetworkChoices& shown,
                   bool wifiOrder)
{
    if (shown.dhcp != held.DhcpEnabled)
        lines << CommandLine{"dhcp", shown.dhcp == 1 ? "enable" : "disable"};
    // Static rows are compared only under static addressing, so address boxes left as they are
    // while DHCP is chosen send nothing.
    if (shown.dhcp == 0)
        appendStatic(lines, held, shown, wifiOrder);
    if (shown.port != held.IpPort)
        lines << CommandLine{"port", QByteArray::number(shown.port).rightJustified(5, '0')};
}

} // namespace

QList<CommandLine> BuildEthernetWriteList(const EthernetSettings& held, const NetworkChoices& shown)
{
    QList<CommandLine> lines;
    if (shown.server != held.ServerEnabled)
        lines << CommandLine{"srvr", shown.server == 1 ? "enable" : "disable"};
    appendNetwork(lines, held, shown, false);
    // The closing word follows only when at least one change was added, so an unchanged window
    // gives an empty list.
    if (!lines.isEmpty())
        lines << CommandLine{"ipwr", {}};
    return lines;
}

const QStringList& SecurityModeNames()
{
    static const QStringList names{"    None", "  WEP64", " WEP128"};
    return names;
}

int SecurityKeyLength(int mode) { return mode == 2 ? 26 : 10; }

QString WepKeyRefusal(int mode, const QString& key)
{
    // Mode 0 and any out-of-range mode need no key. For example, mode 1 with a 9-character key
    // gives "WEP Key for WEP64 must be 10 characters long."
    if (mode != 1 && mode != 2)
        return {};
    const int length = SecurityKeyLength(mode);
    if (key.size() == length)
        return {};
    return QString("WEP Key for %1 must be %2 characters long.").arg(mode == 2 ? "WEP128" : "WEP64").arg(length);
}

QList<CommandLine> BuildWifiWriteList(const EthernetSettings& held, const WifiSettings& heldWifi,
                                      const NetworkChoices& shown)
{
    static const char* const modeWords[3] = {"none", "wep64", "wep128"};
    QList<CommandLine> lines;
    if (shown.server != held.ServerEnabled)
        lines << CommandLine{"srvr", shown.server == 1 ? "enable" : "disable"};
    if (shown.ssid != heldWifi.Ssid)
        lines << CommandLine{"ssid", shown.ssid};
    // The range test guards the modeWords index, so -1 (no entry chosen) writes no scur line.
    if (shown.securityMode >= 0 && shown.securityMode <= 2 && shown.securityMode != heldWifi.SecurityMode)
        lines << CommandLine{"scur", modeWords[shown.securityMode]};
    if (shown.keyEntered && shown.key != heldWifi.NetworkKey)
        lines << CommandLine{"wepk", shown.key};
    appendNetwork(lines, held, shown, true);
    if (!lines.isEmpty())
        lines << CommandLine{"wifw", {}};
    return lines;
}

void StoreNetworkChoices(EthernetSettings& held, const NetworkChoices& shown)
{
    held.ServerEnabled = shown.server;
    held.DhcpEnabled = shown.dhcp;
    // This mirrors appendNetwork: under DHCP no address lines were written, so the held static
    // addresses stay as they were.
    if (shown.dhcp == 0) {
        held.IpAddress = shown.address;
        held.IpMask = shown.mask;
        held.IpGateway = shown.gateway;
    }
    held.IpPort = shown.port;
}

void StoreWifiChoices(WifiSettings& held, const NetworkChoices& shown)
{
    held.Ssid = shown.ssid;
    if (shown.securityMode >= 0 && shown.securityMode <= 2)
        held.SecurityMode = shown.securityMode;
    if (shown.keyEntered)
        held.NetworkKey = shown.key;
}

} // namespace kv
