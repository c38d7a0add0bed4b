/*
 * Builds the Setups report from a SetupsValues and writes it as fixed-column text lines. The
 * values come either from the program's live parameter store and logon state or from a saved
 * 1024-byte configuration image. SetupsReportWriter's line forms (title, setting and three kinds
 * of row) place each piece by column arithmetic, and its section writers combine them. WriteAll
 * writes every section in one go, picking the interface section and the call operation from
 * interfaceGroup and callLines; the print job instead calls the sections one at a time.
 * SetupsViewLines runs WriteAll into a recording sink to give the saved image's report as a list
 * of lines.
 */
#include "results/SetupsReport.h"

#include "core/NumberText.h"
#include "state/LogonState.h"
#include "state/UnitParameterSet.h"

#include <algorithm>
#include <initializer_list>

namespace kv {

namespace {

// The wording of a code, or the raw code in brackets when it is outside the
// list, so that no stored value is hidden.
QString CodeText(int code, std::initializer_list<const char*> words)
{
    // For example, a framing mode of 1 with {"T1", "E1", "J1"} gives "E1", and a stored 5 gives
    // "(5)".
    if (code >= 0 && code < int(words.size()))
        return QString::fromLatin1(*(words.begin() + code));
    return QStringLiteral("(%1)").arg(code);
}

// Half of (2a - l) rounded to the nearest whole number, a half going to the
// even neighbour; never below zero.
int RoundedHalf(int twice)
{
    // Worked cases: 35 gives q = 17, which is odd, so 18 (17.5 goes up). 33 gives q = 16, which
    // stays (16.5 goes down). A negative argument, from text wider than the centring allows, ends
    // at 0.
    int q = twice / 2;
    if (twice % 2 != 0 && q % 2 != 0)
        q += 1; // twice is odd and positive here: q + 0.5 rounds to the even q + 1
    return std::max(0, q);
}

QString PaddedTo(QString text, int width)
{
    // Text already at or over the width is kept whole, so a long label pushes the value right
    // rather than being cut.
    if (text.size() < width)
        text += QString(width - text.size(), u' ');
    return text;
}

const QString Masked = QStringLiteral("********");

const char* const OptionRj45 = "RJ-45 ETHERNET (OPT 01)";
const char* const OptionWifi = "WIFI ETHERNET (OPT 02)";
const char* const OptionBluetooth = "BLUETOOTH (OPT 03)";
const char* const OptionGsm = "CELLULAR (GSM) (OPT 04)";
const char* const OptionCdma = "CELLULAR (CDMA) (OPT 05)";
const char* const OptionModem = "RJ-11 MODEM (OPT 06)";

} // namespace

QString YesNoText(int value)
{
    // " No" has a leading blank so that it fills the same three columns as "Yes" in the rows;
    // ethernetLines trims it.
    return value != 0 ? QStringLiteral("Yes") : QStringLiteral(" No");
}

QString ActionName(int value)
{
    static const char* const names[] = {
        "None", "Call One", "Call Two", "Both Calls", "Relay Out",
        "Call One and Relay Out", "Call Two and Relay Out", "Both Calls and Relay Out",
    };
    // A target outside 0-7 gives an empty name, which the rows then place as a name of zero width.
    if (value < 0 || value > 7)
        return QString();
    return QString::fromLatin1(names[value]);
}

QString SetupsThresholdText(int value)
{
    // A negative value is taken as its 16-bit unsigned pattern, so -1 is shown as 65535 before
    // grouping.
    const std::uint32_t shown = value < 0 ? std::uint32_t(std::uint16_t(value)) : std::uint32_t(value);
    return GroupedNumber(shown);
}

// ---- line forms

void SetupsReportWriter::title(const QString& text)
{
    // rounded(40 - T/2)
    out.line(QString(RoundedHalf(80 - int(text.size())), u' ') + text);
}

void SetupsReportWriter::setting(const QString& label, const QString& value)
{
    out.line(PaddedTo(label, 40) + value);
}

void SetupsReportWriter::enableHeader()
{
    // "--Enabled--" fills columns 44-54 (counting from 0) over the Yes/No text, and
    // "--Operation--" starts at 63, over action names centred near column 70.
    out.line(QString(44, u' ') + "--Enabled--" + QString(8, u' ') + "--Operation--");
}

void SetupsReportWriter::thresholdHeader()
{
    // "--Threshold--" takes columns 43-55, over threshold values that end at column 52.
    out.line(QString(43, u' ') + "--Threshold--" + QString(7, u' ') + "--Operation--");
}

void SetupsReportWriter::alarmRow(const QString& label, int enabled, int target, int width)
{
    const QString name = ActionName(target);
    // The Yes/No text starts at column `width`, and the action name is centred on column 70: "Call
    // One" (8 characters) starts at 66, and "Both Calls and Relay Out" (24) starts at 58. Padding
    // only ever adds blanks, so a name that would start left of the Yes/No text simply follows it.
    out.line(PaddedTo(PaddedTo(label, width) + YesNoText(enabled), 70 - int(name.size()) / 2) + name);
}

void SetupsReportWriter::alwaysRow(const QString& label, int target)
{
    const QString name = ActionName(target);
    // rounded(70 - L/2 - 53)
    out.line(PaddedTo(label, 47) + "Always" + QString(RoundedHalf(34 - int(name.size())), u' ') + name);
}

void SetupsReportWriter::thresholdRow(const QString& label, int threshold, int target)
{
    const QString value = SetupsThresholdText(threshold);
    const QString name = ActionName(target);
    // the value ends in column 52, then rounded(70 - L/2 - 52) blanks
    out.line(PaddedTo(label, 52 - int(value.size())) + value + QString(RoundedHalf(36 - int(name.size())), u' ')
             + name);
}

// ---- sections

void SetupsReportWriter::WriteHardwareOptions()
{
    title("--  Miscellaneous Hardware Options  --");
    blank();
    setting("Serial Number:", v.serialNumber);
    setting("Interface Option:", v.interfaceOption);
    setting("Framing Mode:", CodeText(v.framingMode, {"T1", "E1", "J1"}));
    // Framing mode 1 is E1 in the wording list. E1 prints no line code and uses its own framing
    // formats; every other mode, even one outside the list, uses the T1 forms.
    if (v.framingMode != 1)
        setting("Line Code:", CodeText(v.lineCode, {"AMI", "B8ZS", "Auto"}));
    if (v.framingMode == 1)
        setting("Framing Format:", CodeText(v.framingFormat, {"Auto", "FAS", "FAS+CRC", "MFAS", "MFAS+CRC"}));
    else
        setting("Framing Format:", CodeText(v.framingFormat, {"Auto", "SF", "ESF"}));
    setting("Relay Output Mode:", CodeText(v.relayMode, {"Alarm (NC)", "Control (NO)"}));
    // Latching is printed only for relay mode 0, the alarm (NC) mode.
    if (v.relayMode == 0)
        setting("Relay Output Latching:", CodeText(v.relayLatching, {"Disabled", "Enabled"}));
}

void SetupsReportWriter::ethernetLines()
{
    setting("Use Dravenholt Server:", YesNoText(v.serverEnabled).trimmed());
    // Only a stored 1 counts as an automatic address; any other value lists the fixed address,
    // mask and gateway.
    if (v.dhcpEnabled == 1) {
        setting("IP Address:", "Obtained Automatically");
    } else {
        setting("IP Address:", v.ipAddress);
        setting("IP Mask:", v.ipMask);
        setting("IP Gateway:", v.ipGateway);
    }
    setting("IP Port Number:", v.ipPort);
}

void SetupsReportWriter::WriteRj45Ethernet()
{
    blank();
    blank();
    title("--  RJ-45 Ethernet Settings  --");
    blank();
    ethernetLines();
}

void SetupsReportWriter::WriteWifiEthernet()
{
    blank();
    blank();
    title("--  WIFI Ethernet Settings  --");
    blank();
    setting("MAC Address:", v.macAddress);
    setting("Network Name (SSID):", v.ssid);
    setting("Security Mode:", CodeText(v.securityMode, {"None", "WEP64", "WEP128"}));
    // The values hold only whether a key is set, never the key itself. It is shown masked or left
    // blank, and only when the stored security mode is not 0 (None).
    if (v.securityMode != 0)
        setting("Network Key:", v.networkKeySet ? Masked : QString());
    ethernetLines();
}

void SetupsReportWriter::WriteGprs()
{
    blank();
    blank();
    title("--  GPRS Modem Settings  --");
    blank();
    setting("APN or Gateway:", v.apn);
    setting("User Name <login>:", v.userName);
    setting("Password <password>:", v.gprsPasswordSet ? Masked : QString());
}

void SetupsReportWriter::WriteCallOperation()
{
    blank();
    blank();
    title("--  Call Operation  --");
    blank();
    for (int call = 0; call < 2; ++call) {
        out.line(call == 0 ? "Call One" : "Call Two");
        // The modem kind shows both the terminal number and the telephone field, the telephone
        // kind shows only the pager field, and every other kind shows the call number as an e-mail
        // address.
        switch (v.callLines) {
        case SetupsCallLines::TapAndTelephone:
            setting(call == 0 ? "   Tap Terminal Number:" : "   TAP Terminal Number:", v.callNumber[call]);
            setting("   Telephone Number:", v.pagerId[call]);
            break;
        case SetupsCallLines::TelephoneNumber:
            setting("   Telephone Number:", v.pagerId[call]);
            break;
        default:
            setting("     e-mail Address:", v.callNumber[call]);
            break;
        }
    }
}

void SetupsReportWriter::WriteMiscEvents()
{
    blank();
    blank();
    title("--  Miscellaneous Events  --");
    blank();
    enableHeader();
    alwaysRow("Power Failure:", v.powerFailureTarget);
    alwaysRow("Event Memory Full:", v.memoryFullTarget);
    alarmRow("External Alarm In:", v.externalAlarmEnabled, v.externalAlarmTarget, 48);
    thresholdHeader();
    thresholdRow("15-minute Clock Slips:", v.clockSlipThreshold[0], v.clockSlipTarget[0]);
    thresholdRow("One Hour Clock Slips:", v.clockSlipThreshold[1], v.clockSlipTarget[1]);
    // These two trailing blanks, together with the two that start the network section, separate
    // the sections; site events begin on a new sheet instead.
    blank();
    blank();
}

void SetupsReportWriter::sideEvents(const SetupsValues::Side& side, const QString& events,
                                    const QString& line, const QString& path)
{
    // The entries of each table line up index for index with the Side arrays: 5 alarms, 8 line
    // thresholds and 6 path thresholds.
    static const char* const alarms[] = {"Signal Loss:", "Frame Loss:", "Yellow Alarm:", "Blue Loss:",
                                         "B8ZS Detect:"};
    static const char* const lines[] = {
        "15-minute Errored Seconds:", "15-minute Severely Errored Seconds:",
        "15-minute Unavailable Seconds:", "15-minute Excess Zero Seconds:",
        "One-hour Errored Seconds:", "One-hour Severely Errored Seconds:",
        "One-hour Unavailable Seconds:", "One-hour Excess Zero Seconds:",
    };
    static const char* const paths[] = {
        "15-minute Errored Seconds:", "15-minute Severely Errored Seconds:",
        "15-minute Unavailable Seconds:", "One-hour Errored Seconds:",
        "One-hour Severely Errored Seconds:", "One-hour Unavailable Seconds:",
    };
    title(events);
    blank();
    enableHeader();
    for (int i = 0; i < 5; ++i)
        alarmRow(alarms[i], side.alarmEnabled[i], side.alarmTarget[i], 47);
    blank();
    blank();
    title(line);
    blank();
    thresholdHeader();
    for (int i = 0; i < 8; ++i)
        thresholdRow(lines[i], side.lineThreshold[i], side.lineTarget[i]);
    blank();
    blank();
    title(path);
    blank();
    thresholdHeader();
    for (int i = 0; i < 6; ++i)
        thresholdRow(paths[i], side.pathThreshold[i], side.pathTarget[i]);
}

void SetupsReportWriter::WriteSiteEvents()
{
    // The print job supplies a hook that writes a page header only when its writer is paged.
    // Without a hook, the sink is sent a plain new page.
    if (siteEventsSheet)
        siteEventsSheet();
    else
        out.newPage();
    sideEvents(v.site, "--  Site Events  --", "--  Site Line Thresholds  --", "--  Site Path Thresholds  --");
}

void SetupsReportWriter::WriteNetworkEvents()
{
    blank();
    blank();
    sideEvents(v.network, "--  Network Events  --", "--  Network Line Thresholds  --",
               "--  Network Path Thresholds  --");
}

void SetupsReportWriter::WriteAll()
{
    WriteHardwareOptions();
    switch (v.interfaceGroup) {
    case SetupsInterfaceGroup::Rj45Ethernet: WriteRj45Ethernet(); break;
    case SetupsInterfaceGroup::WifiEthernet: WriteWifiEthernet(); break;
    case SetupsInterfaceGroup::Gprs: WriteGprs(); break;
    case SetupsInterfaceGroup::None: break;
    }
    // Omitted (Bluetooth, or the image's '0' option) skips the call operation, which is the same
    // choice the print job makes between sections.
    if (v.callLines != SetupsCallLines::Omitted)
        WriteCallOperation();
    WriteMiscEvents();
    WriteSiteEvents();
    WriteNetworkEvents();
}

// ---- the live report's values

SetupsValues SetupsValuesFromStore(const UnitParameterSet& store, const LogonState& logon)
{
    SetupsValues v;
    const std::int32_t serial = logon.UnitSerialNumber;
    // "00000": at least five digits; the sign goes before them (-1 is -00001).
    v.serialNumber = (serial < 0 ? QStringLiteral("-") : QString())
        + QStringLiteral("%1").arg(qAbs(qint64(serial)), 5, 10, QChar(u'0'));
    v.interfaceOption = ReportText(logon.InterfaceOptionText);
    v.framingMode = logon.FramingMode;
    v.lineCode = logon.LineCode;
    v.framingFormat = logon.FramingFormat;
    v.relayMode = logon.RelayMode;
    v.relayLatching = logon.RelayLatching;

    const QByteArray& option = logon.InterfaceOptionText;
    // The group is matched by exact option text; any other option leaves the field at the
    // SetupsValues default.
    if (option == OptionRj45)
        v.interfaceGroup = SetupsInterfaceGroup::Rj45Ethernet;
    else if (option == OptionWifi)
        v.interfaceGroup = SetupsInterfaceGroup::WifiEthernet;
    else if (option == OptionGsm)
        v.interfaceGroup = SetupsInterfaceGroup::Gprs;
    // Bluetooth omits the call operation, the RJ-11 modem has TAP and telephone lines, and both
    // cellular options have a telephone number. Every other option, the Ethernet ones included,
    // gets e-mail addresses.
    if (option == OptionBluetooth)
        v.callLines = SetupsCallLines::Omitted;
    else if (option == OptionModem)
        v.callLines = SetupsCallLines::TapAndTelephone;
    else if (option == OptionGsm || option == OptionCdma)
        v.callLines = SetupsCallLines::TelephoneNumber;
    else
        v.callLines = SetupsCallLines::EmailAddress;

    const EthernetSettings& eth = store.Ethernet;
    v.serverEnabled = eth.ServerEnabled;
    v.dhcpEnabled = eth.DhcpEnabled;
    v.ipAddress = ReportText(eth.IpAddress);
    v.ipMask = ReportText(eth.IpMask);
    v.ipGateway = ReportText(eth.IpGateway);
    v.ipPort = QString::number(eth.IpPort);
    v.macAddress = ReportText(store.Wifi.MacAddress);
    v.ssid = ReportText(store.Wifi.Ssid);
    v.securityMode = store.Wifi.SecurityMode;
    // As with the GPRS password below, only whether the text is non-empty is kept.
    v.networkKeySet = !store.Wifi.NetworkKey.isEmpty();
    v.apn = ReportText(store.Gprs.Apn);
    v.userName = ReportText(store.Gprs.UserName);
    v.gprsPasswordSet = !store.Gprs.GprsPassword.isEmpty();
    for (int c = 0; c < 2; ++c) {
        v.callNumber[c] = ReportText(store.CallOperation.CallNumber[c]);
        v.pagerId[c] = ReportText(store.CallOperation.PagerId[c]);
    }

    const MiscEventSettings& misc = store.MiscEvents;
    v.powerFailureTarget = misc.PowerFailureTarget;
    v.memoryFullTarget = misc.MemoryFullTarget;
    v.externalAlarmEnabled = misc.ExternalAlarmEnabled;
    v.externalAlarmTarget = misc.ExternalAlarmTarget;
    v.clockSlipThreshold = misc.ClockSlipThreshold;
    v.clockSlipTarget = misc.ClockSlipTarget;

    auto side = [](const EventSettings& e) {
        SetupsValues::Side s;
        s.alarmEnabled = e.AlarmEnabled;
        s.alarmTarget = e.AlarmTarget;
        s.lineThreshold = e.LineThreshold;
        s.lineTarget = e.LineTarget;
        s.pathThreshold = e.PathThreshold;
        s.pathTarget = e.PathTarget;
        return s;
    };
    v.site = side(store.SiteEvents);
    v.network = side(store.NetworkEvents);
    return v;
}

// ---- the saved configuration image

namespace {

class ImageReader {
public:
    // The reader holds a reference, so the image must outlive it; here it exists only inside
    // SetupsValuesFromImage.
    explicit ImageReader(const QByteArray& image) : img(image) {}

    // An offset past the end of the image reads as 0, so a short image gives zero values and empty
    // texts rather than failing.
    int byte(int at) const { return at < img.size() ? static_cast<quint8>(img[at]) : 0; }
    // Two bytes, low byte first: 10 27 gives 0x2710 = 10000.
    int word(int at) const { return byte(at) + 256 * byte(at + 1); }
    // Up to the first zero byte or the field's end, whichever comes first.
    QString text(int first, int last) const
    {
        QByteArray bytes;
        for (int at = first; at <= last && byte(at) != 0; ++at)
            bytes += char(byte(at));
        return ReportText(bytes);
    }
    // Every byte of the field.
    QString fixedText(int first, int last) const
    {
        QByteArray bytes;
        // Keeps every byte of the field, zeros included, as used for the fixed-width serial
        // number, port and MAC address.
        for (int at = first; at <= last; ++at)
            bytes += char(byte(at));
        return ReportText(bytes);
    }

private:
    const QByteArray& img;
};

// Image alarm slots: 0 Signal Loss, 1 Frame Loss, 2 Yellow, 3 Blue, 4 the
// external alarm input, 5 B8ZS Detect.
constexpr int AlarmSlots[5] = {0, 1, 2, 3, 5};
// Threshold slots in the store's order (15-minute ES, SES, UAS, EXZ, then the
// same for one hour); the image interleaves the two periods.
constexpr int SiteLineSlots[8] = {0, 2, 4, 6, 1, 3, 5, 7};
// Path slots 10-15, in store order (15-minute ES, SES and UAS, then the same for one hour). Slots
// 8 and 9, between the line and path slots, are the two clock-slip periods.
constexpr int SitePathSlots[6] = {10, 12, 14, 11, 13, 15};

} // namespace

SetupsValues SetupsValuesFromImage(const QByteArray& image)
{
    const ImageReader r(image);
    SetupsValues v;
    v.serialNumber = r.fixedText(251, 256);
    v.framingMode = r.byte(1);
    v.framingFormat = r.byte(2);
    v.lineCode = r.byte(3);
    v.relayLatching = r.byte(5);
    v.relayMode = r.byte(6);

    // Byte 249 holds the option as a digit character. '0' is unrecognized with no call operation,
    // and any other unknown byte is unrecognized with e-mail lines. Only RJ-45, WIFI and GSM set
    // an interface group.
    switch (r.byte(249)) {
    case '1':
        v.interfaceOption = OptionRj45;
        v.interfaceGroup = SetupsInterfaceGroup::Rj45Ethernet;
        v.callLines = SetupsCallLines::EmailAddress;
        break;
    case '2':
        v.interfaceOption = OptionWifi;
        v.interfaceGroup = SetupsInterfaceGroup::WifiEthernet;
        v.callLines = SetupsCallLines::EmailAddress;
        break;
    case '3':
        v.interfaceOption = OptionBluetooth;
        v.callLines = SetupsCallLines::Omitted;
        break;
    case '4':
        v.interfaceOption = OptionGsm;
        v.interfaceGroup = SetupsInterfaceGroup::Gprs;
        v.callLines = SetupsCallLines::TelephoneNumber;
        break;
    case '5':
        v.interfaceOption = OptionCdma;
        v.callLines = SetupsCallLines::TelephoneNumber;
        break;
    case '6':
        v.interfaceOption = OptionModem;
        v.callLines = SetupsCallLines::TapAndTelephone;
        break;
    case '0':
        v.interfaceOption = "Unrecognized";
        v.callLines = SetupsCallLines::Omitted;
        break;
    default:
        v.interfaceOption = "Unrecognized";
        v.callLines = SetupsCallLines::EmailAddress;
        break;
    }

    v.dhcpEnabled = r.byte(14);
    v.serverEnabled = r.byte(15);
    v.ipAddress = r.text(620, 635);
    v.ipPort = r.fixedText(636, 640);
    v.ipMask = r.text(642, 657);
    v.ipGateway = r.text(718, 733);
    v.macAddress = r.fixedText(210, 227);
    v.ssid = r.text(658, 690);
    v.securityMode = r.byte(73);
    v.networkKeySet = r.byte(691) != 0;
    v.apn = r.text(497, 537);
    v.userName = r.text(538, 578);
    v.gprsPasswordSet = r.byte(579) != 0;
    v.callNumber = {r.text(306, 350), r.text(351, 395)};
    v.pagerId = {r.text(396, 420), r.text(421, 445)};

    v.powerFailureTarget = r.byte(16);
    v.memoryFullTarget = r.byte(71);
    v.externalAlarmEnabled = r.byte(63);
    v.externalAlarmTarget = r.byte(51);
    for (int i = 0; i < 2; ++i) {
        // The clock slips use slots 8 and 9: threshold words at bytes 784 and 786, and targets at
        // bytes 25 and 26.
        v.clockSlipThreshold[i] = r.word(768 + 2 * (8 + i));
        v.clockSlipTarget[i] = r.byte(17 + 8 + i);
    }

    auto side = [&r](int targetBase, int enableBase, int slotOffset, int pathOffset) {
        SetupsValues::Side s;
        for (int i = 0; i < 5; ++i) {
            // Alarm slot 4 is skipped. For the site side it falls at bytes 51 and 63, which are
            // read above as the external alarm's target and enable.
            s.alarmEnabled[i] = r.byte(enableBase + AlarmSlots[i]);
            s.alarmTarget[i] = r.byte(targetBase + AlarmSlots[i]);
        }
        for (int i = 0; i < 8; ++i) {
            const int slot = SiteLineSlots[i] + slotOffset;
            // The threshold for slot s is the word at 768 + 2s, and its target is byte 17 + s. For
            // example, the site's one-hour errored seconds (store index 4) is slot 1: the word at
            // 770 and the target at byte 18.
            s.lineThreshold[i] = r.word(768 + 2 * slot);
            s.lineTarget[i] = r.byte(17 + slot);
        }
        for (int i = 0; i < 6; ++i) {
            const int slot = SitePathSlots[i] + pathOffset;
            s.pathThreshold[i] = r.word(768 + 2 * slot);
            s.pathTarget[i] = r.byte(17 + slot);
        }
        return s;
    };
    v.site = side(47, 59, 0, 0);
    // The network side's alarm targets and enables start 6 bytes after the site's (at 53 and 65),
    // so its slot 4 (bytes 57 and 69) is not read.
    v.network = side(53, 65, 16, 14); // network line slots 16-23, path slots 24-29
    return v;
}

QStringList SetupsViewLines(const QByteArray& image)
{
    RecordingSink lines;
    const SetupsValues values = SetupsValuesFromImage(image);
    // No page hook is set here, so Site Events starts with the sink's new page.
    SetupsReportWriter(values, lines).WriteAll();
    return lines.allLines();
}

} // namespace kv
