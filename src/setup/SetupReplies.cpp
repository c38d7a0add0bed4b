#include "setup/SetupReplies.h"

#include "core/NumberText.h"
#include "core/ResultsRecord.h"
#include "link/LinkEngine.h"
#include "link/ReplyFields.h"
#include "link/StatusPoll.h"

#include <optional>

namespace kv {

namespace {

const QByteArray NoAddress("000.000.000.000");

// The whole text as a hexadecimal number; nothing when it is empty, too long or
// holds another character.
std::optional<long> hexNumber(const QByteArray& text)
{
    const auto v = HexField(text, 1, int(text.size()));
    return v ? std::optional<long>(long(*v)) : std::nullopt;
}

// One field of an event reply line: `width` characters from the 1-based
// position (as many as there are), read as hexadecimal. A two-digit field is
// 0 to 255, a four-digit field a signed 16-bit value. A field with nothing left
// or with a character that is not a hexadecimal digit leaves the value alone.
// Returns whether the field was read.
bool takeField(const QByteArray& line, int position, int width, int mask, int& field)
{
    const auto value = HexField(line, position, width);
    if (!value)
        return false;
    int v = int(*value);
    if (width == 4)
        v = int(std::int16_t(std::uint16_t(v)));
    field = mask ? (v & mask) : v;
    return true;
}

// A layout entry: where a field sits in the reply line.
struct Field {
    int position;
    int width;
    int mask; // 0: the whole value
};

// The event fields common to both sides, at the positions of one side.
struct EventLayout {
    int alarmEnabled[5];
    int alarmTarget[5];
    int lineTarget[8];
    int pathTarget[6];
    int lineThreshold[8];
    int pathThreshold[6];
};

// The site line pairs each 15-minute field with its one-hour field; the
// network line is the same without the external alarm and the clock slips.
constexpr EventLayout SiteLayout{
    {1, 3, 5, 7, 11},
    {13, 15, 17, 19, 23},
    {25, 29, 33, 37, 27, 31, 35, 39},
    {45, 49, 53, 47, 51, 55},
    {57, 65, 73, 81, 61, 69, 77, 85},
    {97, 105, 113, 101, 109, 117},
};
constexpr EventLayout NetworkLayout{
    {1, 3, 5, 7, 11},
    {13, 15, 17, 19, 23},
    {25, 29, 33, 37, 27, 31, 35, 39},
    {41, 45, 49, 43, 47, 51},
    {53, 61, 69, 77, 57, 65, 73, 81},
    {85, 93, 101, 89, 97, 105},
};

// Returns the number of fields read.
int readEventLine(const QByteArray& line, const EventLayout& at, EventSettings& e)
{
    int read = 0;
    for (int i = 0; i < 5; ++i) {
        read += takeField(line, at.alarmEnabled[i], 2, 1, e.AlarmEnabled[i]);
        read += takeField(line, at.alarmTarget[i], 2, 7, e.AlarmTarget[i]);
    }
    for (int i = 0; i < 8; ++i) {
        read += takeField(line, at.lineTarget[i], 2, 7, e.LineTarget[i]);
        read += takeField(line, at.lineThreshold[i], 4, 0, e.LineThreshold[i]);
    }
    for (int i = 0; i < 6; ++i) {
        read += takeField(line, at.pathTarget[i], 2, 7, e.PathTarget[i]);
        read += takeField(line, at.pathThreshold[i], 4, 0, e.PathThreshold[i]);
    }
    return read;
}

// A reply of which not one field could be read is garbage, not a reading: it
// fails like a refusal, so it is retried and reported.
int resultOf(int fieldsRead) { return fieldsRead > 0 ? SetupReply::Taken : SetupReply::Unexpected; }

// The common head of the three event readers.
int checkEventReply(const QByteArray& word, const char* own, const QByteArray& received, QByteArray& line)
{
    line = FirstReplyLine(received);
    if (line.endsWith('?') || IsRefusedReply(received))
        return SetupReply::Refused;
    if (word != own)
        return SetupReply::Unexpected;
    return SetupReply::Taken;
}

} // namespace

int ParseSiteEventsReply(UnitParameterSet& set, const QByteArray& word, const QByteArray& received)
{
    QByteArray line;
    if (const int r = checkEventReply(word, "iste", received, line); r != SetupReply::Taken)
        return r;
    int read = readEventLine(line, SiteLayout, set.SiteEvents);
    // The site line also carries the external alarm; its clock-slip fields
    // (41, 43, 89, 93) come from "imsc" instead.
    read += takeField(line, 9, 2, 1, set.MiscEvents.ExternalAlarmEnabled);
    read += takeField(line, 21, 2, 7, set.MiscEvents.ExternalAlarmTarget);
    return resultOf(read);
}

int ParseNetworkEventsReply(UnitParameterSet& set, const QByteArray& word, const QByteArray& received)
{
    QByteArray line;
    if (const int r = checkEventReply(word, "intw", received, line); r != SetupReply::Taken)
        return r;
    return resultOf(readEventLine(line, NetworkLayout, set.NetworkEvents));
}

int ParseMiscEventsReply(UnitParameterSet& set, const QByteArray& word, const QByteArray& received)
{
    QByteArray line;
    if (const int r = checkEventReply(word, "imsc", received, line); r != SetupReply::Taken)
        return r;
    MiscEventSettings& m = set.MiscEvents;
    int read = 0;
    read += takeField(line, 1, 2, 7, m.PowerFailureTarget);
    read += takeField(line, 3, 2, 7, m.MemoryFullTarget);
    read += takeField(line, 5, 2, 1, m.ExternalAlarmEnabled);
    read += takeField(line, 7, 2, 7, m.ExternalAlarmTarget);
    read += takeField(line, 9, 4, 0, m.ClockSlipThreshold[0]);
    read += takeField(line, 13, 4, 0, m.ClockSlipThreshold[1]);
    read += takeField(line, 17, 2, 7, m.ClockSlipTarget[0]);
    read += takeField(line, 19, 2, 7, m.ClockSlipTarget[1]);
    return resultOf(read);
}

int ParseCallReply(UnitParameterSet& set, const QByteArray& word, const QByteArray& received)
{
    // A refusal is never taken for a destination.
    if (IsRefusedReply(received))
        return SetupReply::Refused;
    const QByteArray line = FirstReplyLine(received);
    CallOperationSettings& c = set.CallOperation;
    if (word == "ca1n" || word == "ca2n")
        c.CallNumber[word == "ca1n" ? 0 : 1] = line.left(44);
    else if (word == "ca1i" || word == "ca2i")
        c.PagerId[word == "ca1i" ? 0 : 1] = line.left(24);
    else
        return SetupReply::Unexpected;
    return SetupReply::Taken;
}

int ParseInterfaceReply(UnitParameterSet& set, const QByteArray& commandLine, const QByteArray& received)
{
    const QByteArray text = ReplyWithoutPrompt(received);
    if (text.endsWith('?') || IsRefusedReply(received))
        return SetupReply::Refused;
    QByteArray word = commandLine;
    if (word.endsWith('\r'))
        word.chop(1);
    if (word.size() != 4)
        return SetupReply::Unexpected;

    GprsSettings& g = set.Gprs;
    EthernetSettings& e = set.Ethernet;
    WifiSettings& w = set.Wifi;
    if (word == "apnn") {
        g.Apn = text.left(40);
    } else if (word == "usrn") {
        g.UserName = text.left(40);
    } else if (word == "pswd") {
        g.GprsPassword = text.left(40);
    } else if (word == "ipad") {
        e.IpAddress = text.left(15);
    } else if (word == "mask") {
        e.IpMask = text.left(15);
    } else if (word == "gate") {
        e.IpGateway = text.left(15);
    } else if (word == "maca") {
        w.MacAddress = text;
    } else if (word == "ssid") {
        w.Ssid = text;
    } else if (word == "wepk") {
        w.NetworkKey = text;
    } else if (word == "port") {
        if (text.size() != 5)
            return SetupReply::Unexpected;
        long port = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return SetupReply::Unexpected;
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535)
            return SetupReply::Unexpected;
        e.IpPort = std::int32_t(port);
    } else if (word == "dhcp" || word == "srvr") {
        const auto value = hexNumber(text);
        if (!value || *value > 1)
            return SetupReply::Unexpected;
        (word == "dhcp" ? e.DhcpEnabled : e.ServerEnabled) = int(*value);
    } else if (word == "scur") {
        const auto value = hexNumber(text);
        if (!value)
            return SetupReply::Unexpected;
        w.SecurityMode = int(*value & 3);
    } else if (word == "ipin") {
        std::array<QByteArray, ReplyLineCapacity> lines;
        if (SplitReplyLines(received, lines) == 4) {
            e.CurrentIpAddress = FormatIpAddressLine(lines[1]);
            e.CurrentIpMask = FormatIpAddressLine(lines[2]);
            e.CurrentIpGateway = FormatIpAddressLine(lines[3]);
        } else {
            e.CurrentIpAddress = e.CurrentIpMask = e.CurrentIpGateway = NoAddress;
        }
    } else {
        return SetupReply::Unexpected;
    }
    return SetupReply::Taken;
}


} // namespace kv
