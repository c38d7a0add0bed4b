// The setup reply readers against hand-made replies: the layout of each event
// line, refusals, cut and garbled lines, and the interface, call and clock words.

#include "setup/SetupReplies.h"
#include "sim/SimSetup.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

const QByteArray Prompt("\r\n>");

QByteArray reply(const QByteArray& text) { return text + Prompt; }

// A site line whose fields all differ, written field by field in line order.
const QByteArray SiteLine = QByteArray()
    + "01" "00" "03" "00"          // enables: signal 1, frame 0, yellow 03 -> 1, blue 0
    + "01" "01"                    // external alarm enabled, B8ZS detect
    + "01" "02" "0F" "04"          // alarm targets 0..3 (0F -> 7)
    + "05" "06"                    // external alarm target, alarm target 4
    + "01" "02" "03" "04" "05" "06" "07" "00" // line targets 0,4,1,5,2,6,3,7
    + "07" "07"                    // clock-slip targets: not read here
    + "01" "02" "03" "04" "05" "06" // path targets 0,3,1,4,2,5
    + "0384" "0E10" "0001" "FFFF" "0000" "0064" "0002" "0003" // line thresholds 0,4,1,5,2,6,3,7
    + "1234" "1234"                // clock-slip thresholds: not read here
    + "0010" "0020" "0030" "0040" "0050" "0060"; // path thresholds 0,3,1,4,2,5

TEST(SetupReplies, SiteLineFieldsLandWhereTheLayoutPutsThem)
{
    ASSERT_EQ(SiteLine.size(), 120);
    UnitParameterSet set;
    set.MiscEvents.ClockSlipTarget = {3, 3};
    set.MiscEvents.ClockSlipThreshold = {5, 5};
    ASSERT_EQ(ParseSiteEventsReply(set, "iste", reply(SiteLine)), 0);
    const EventSettings& e = set.SiteEvents;
    EXPECT_EQ(e.AlarmEnabled, (std::array<int, 5>{1, 0, 1, 0, 1}));
    EXPECT_EQ(e.AlarmTarget, (std::array<int, 5>{1, 2, 7, 4, 6}));
    EXPECT_EQ(e.LineTarget, (std::array<int, 8>{1, 3, 5, 7, 2, 4, 6, 0}));
    EXPECT_EQ(e.PathTarget, (std::array<int, 6>{1, 3, 5, 2, 4, 6}));
    EXPECT_EQ(e.LineThreshold, (std::array<int, 8>{900, 1, 0, 2, 3600, -1, 100, 3}));
    EXPECT_EQ(e.PathThreshold, (std::array<int, 6>{16, 48, 80, 32, 64, 96}));
    // The external alarm goes to the miscellaneous events; the clock slips do not.
    EXPECT_EQ(set.MiscEvents.ExternalAlarmEnabled, 1);
    EXPECT_EQ(set.MiscEvents.ExternalAlarmTarget, 5);
    EXPECT_EQ(set.MiscEvents.ClockSlipTarget, (std::array<int, 2>{3, 3}));
    EXPECT_EQ(set.MiscEvents.ClockSlipThreshold, (std::array<int, 2>{5, 5}));
    EXPECT_EQ(set.NetworkEvents, EventSettings{});
}

TEST(SetupReplies, NetworkLineHasNoExternalAlarmAndShiftedPathFields)
{
    const QByteArray line = QByteArray()
        + "01" "01" "00" "01" "01" "01"   // enables (position 9 is not read)
        + "04" "03" "02" "01" "07" "05"   // alarm targets 0..3, position 21 not read, target 4
        + "00" "01" "02" "03" "04" "05" "06" "07" // line targets 0,4,1,5,2,6,3,7
        + "06" "05" "04" "03" "02" "01"   // path targets 0,3,1,4,2,5
        + "0001" "0002" "0003" "0004" "0005" "0006" "0007" "0008"
        + "0384" "0E10" "0383" "0E0F" "0382" "0E0E";
    ASSERT_EQ(line.size(), 108);
    UnitParameterSet set;
    ASSERT_EQ(ParseNetworkEventsReply(set, "intw", reply(line)), 0);
    const EventSettings& e = set.NetworkEvents;
    EXPECT_EQ(e.AlarmEnabled, (std::array<int, 5>{1, 1, 0, 1, 1}));
    EXPECT_EQ(e.AlarmTarget, (std::array<int, 5>{4, 3, 2, 1, 5}));
    EXPECT_EQ(e.LineTarget, (std::array<int, 8>{0, 2, 4, 6, 1, 3, 5, 7}));
    EXPECT_EQ(e.PathTarget, (std::array<int, 6>{6, 4, 2, 5, 3, 1}));
    EXPECT_EQ(e.LineThreshold, (std::array<int, 8>{1, 3, 5, 7, 2, 4, 6, 8}));
    EXPECT_EQ(e.PathThreshold, (std::array<int, 6>{900, 899, 898, 3600, 3599, 3598}));
    EXPECT_EQ(set.MiscEvents, MiscEventSettings{});
}

TEST(SetupReplies, SimulatedUnitLinesReadBackItsModel)
{
    kvsim::SimSetupModel m;
    m.site.line = {1, 2, 3, 4, 5, 6, 7, 8};
    m.site.pathTarget = {1, 2, 3, 4, 5, 6};
    m.network.path = {11, 12, 13, 14, 15, 16};
    m.network.alarmTarget = {7, 6, 5, 4, 3};
    m.externalAlarmTarget = 4;
    m.clockSlipThreshold = {120, 3600};
    m.clockSlipTarget = {2, 6};
    UnitParameterSet set;
    ASSERT_EQ(ParseSiteEventsReply(set, "iste", reply(kvsim::SiteEventsLine(m))), 0);
    ASSERT_EQ(ParseNetworkEventsReply(set, "intw", reply(kvsim::NetworkEventsLine(m))), 0);
    ASSERT_EQ(ParseMiscEventsReply(set, "imsc", reply(kvsim::MiscEventsLine(m))), 0);
    EXPECT_EQ(set.SiteEvents.LineThreshold, m.site.line);
    EXPECT_EQ(set.SiteEvents.PathTarget, m.site.pathTarget);
    EXPECT_EQ(set.NetworkEvents.PathThreshold, m.network.path);
    EXPECT_EQ(set.NetworkEvents.AlarmTarget, m.network.alarmTarget);
    EXPECT_EQ(set.MiscEvents.ExternalAlarmTarget, 4);
    EXPECT_EQ(set.MiscEvents.ClockSlipThreshold, m.clockSlipThreshold);
    EXPECT_EQ(set.MiscEvents.ClockSlipTarget, m.clockSlipTarget);
}

TEST(SetupReplies, MiscLine)
{
    UnitParameterSet set;
    ASSERT_EQ(ParseMiscEventsReply(set, "imsc", reply("0F02030E00780E100105")), 0);
    const MiscEventSettings& m = set.MiscEvents;
    EXPECT_EQ(m.PowerFailureTarget, 7);
    EXPECT_EQ(m.MemoryFullTarget, 2);
    EXPECT_EQ(m.ExternalAlarmEnabled, 1);
    EXPECT_EQ(m.ExternalAlarmTarget, 6);
    EXPECT_EQ(m.ClockSlipThreshold, (std::array<int, 2>{120, 3600}));
    EXPECT_EQ(m.ClockSlipTarget, (std::array<int, 2>{1, 5}));
}

TEST(SetupReplies, CutAndGarbledEventLines)
{
    // Cut after 60 characters: the 26 two-digit fields and the first line threshold.
    UnitParameterSet set;
    set.SiteEvents.LineThreshold.fill(77);
    set.SiteEvents.PathThreshold.fill(77);
    ASSERT_EQ(ParseSiteEventsReply(set, "iste", reply(SiteLine.left(60))), 0);
    EXPECT_EQ(set.SiteEvents.PathTarget, (std::array<int, 6>{1, 3, 5, 2, 4, 6}));
    EXPECT_EQ(set.SiteEvents.LineThreshold, (std::array<int, 8>{900, 77, 77, 77, 77, 77, 77, 77}));
    EXPECT_EQ(set.SiteEvents.PathThreshold, (std::array<int, 6>{77, 77, 77, 77, 77, 77}));

    // A field that is not hexadecimal keeps its value; the others are read.
    UnitParameterSet bad;
    bad.MiscEvents.PowerFailureTarget = 3;
    ASSERT_EQ(ParseMiscEventsReply(bad, "imsc", reply("0G02030E00780E100105")), 0);
    EXPECT_EQ(bad.MiscEvents.PowerFailureTarget, 3);
    EXPECT_EQ(bad.MiscEvents.MemoryFullTarget, 2);

    // Leading and trailing blanks around the line do not shift it.
    UnitParameterSet padded;
    ASSERT_EQ(ParseMiscEventsReply(padded, "imsc", reply("  0F02030E00780E100105 ")), 0);
    EXPECT_EQ(padded.MiscEvents.PowerFailureTarget, 7);
}

TEST(SetupReplies, EventReadersRefuseQuestionMarksGarbageAndOtherWords)
{
    using Reader = int (*)(UnitParameterSet&, const QByteArray&, const QByteArray&);
    struct Case {
        Reader reader;
        const char* word;
        QByteArray received;
        int result;
    };
    const QByteArray junk("\x81\xA6\xCB\xF0\x95\xBA", 6);
    const Case cases[] = {
        {ParseSiteEventsReply, "iste", reply("?"), -1},
        {ParseSiteEventsReply, "iste", reply("iste?"), -1},
        {ParseNetworkEventsReply, "intw", reply("intw?"), -1},
        {ParseMiscEventsReply, "imsc", reply("imsc?"), -1},
        {ParseSiteEventsReply, "intw", reply(SiteLine), -2},
        {ParseNetworkEventsReply, "iste", reply(SiteLine), -2},
        {ParseMiscEventsReply, "iste", reply("0F02030E00780E100105"), -2},
        {ParseMiscEventsReply, "imsc", reply(junk), -2},
        {ParseMiscEventsReply, "imsc", reply(""), -2},
        {ParseSiteEventsReply, "iste", junk + "\r\n" + SiteLine + Prompt, -2},
    };
    for (const Case& c : cases) {
        UnitParameterSet set;
        EXPECT_EQ(c.reader(set, c.word, c.received), c.result) << c.word << " " << c.received.toStdString();
        EXPECT_EQ(set.SiteEvents, EventSettings{});
        EXPECT_EQ(set.NetworkEvents, EventSettings{});
        EXPECT_EQ(set.MiscEvents, MiscEventSettings{});
    }
}

TEST(SetupReplies, CallReplies)
{
    UnitParameterSet set;
    EXPECT_EQ(ParseCallReply(set, "ca2i", reply(QByteArray(30, 'P'))), 0);
    EXPECT_EQ(set.CallOperation.PagerId[1], QByteArray(24, 'P'));
    EXPECT_EQ(ParseCallReply(set, "ca1n", reply(QByteArray(50, '5') + "\r\nmore")), 0);
    EXPECT_EQ(set.CallOperation.CallNumber[0], QByteArray(44, '5'));
    EXPECT_EQ(ParseCallReply(set, "ca2n", reply("  5551234 ")), 0);
    EXPECT_EQ(set.CallOperation.CallNumber[1], "5551234");
    // A refusal is never stored as a destination.
    EXPECT_EQ(ParseCallReply(set, "ca1n", reply("ca1n?")), -1);
    EXPECT_EQ(set.CallOperation.CallNumber[0], QByteArray(44, '5'));
    EXPECT_EQ(ParseCallReply(set, "ca3n", reply("x")), -2);
}

TEST(SetupReplies, InterfaceReplies)
{
    struct Case {
        const char* line;
        QByteArray text;
        int result;
    };
    const Case cases[] = {
        {"port\r", "40000", 0},  {"port\r", "00000", -2}, {"port\r", "1234", -2},   {"port\r", "70000", -2},
        {"port\r", "4000x", -2}, {"dhcp\r", "2", -2},     {"dhcp\r", "1", 0},       {"srvr\r", "zz", -2},
        {"scur\r", "7", 0},      {"scur\r", "q", -2},     {"ipad\r", "ipad?", -1},  {"port 1\r", "40000", -2},
        {"xxxx\r", "1", -2},     {"apnn\r", "internet", 0},
    };
    for (const Case& c : cases) {
        UnitParameterSet set;
        set.Ethernet.IpPort = 3000;
        set.Ethernet.DhcpEnabled = 1;
        EXPECT_EQ(ParseInterfaceReply(set, c.line, reply(c.text)), c.result) << c.line << c.text.toStdString();
        if (c.result < 0) {
            EXPECT_EQ(set.Ethernet.IpPort, 3000);
            EXPECT_EQ(set.Ethernet.DhcpEnabled, 1);
        }
    }
    UnitParameterSet set;
    ASSERT_EQ(ParseInterfaceReply(set, "port\r", reply("40000")), 0);
    EXPECT_EQ(set.Ethernet.IpPort, 40000);
    ASSERT_EQ(ParseInterfaceReply(set, "scur\r", reply("7")), 0);
    EXPECT_EQ(set.Wifi.SecurityMode, 3);
    ASSERT_EQ(ParseInterfaceReply(set, "ipad\r", reply("192.168.001.180EXTRA")), 0);
    EXPECT_EQ(set.Ethernet.IpAddress, "192.168.001.180");
    ASSERT_EQ(ParseInterfaceReply(set, "apnn\r", reply(QByteArray(50, 'a'))), 0);
    EXPECT_EQ(set.Gprs.Apn, QByteArray(40, 'a'));

    // "ipin": four lines give the three addresses; any other count zeros.
    ASSERT_EQ(ParseInterfaceReply(set, "ipin\r",
                                  reply("IP IN USE\r\nIP: 10.0.0.1 x\r\nMASK: 255.255.255.0 x\r\nGATE: 10.0.0.254 x")),
              0);
    EXPECT_EQ(set.Ethernet.CurrentIpAddress, "010.000.000.001");
    EXPECT_EQ(set.Ethernet.CurrentIpMask, "255.255.255.000");
    EXPECT_EQ(set.Ethernet.CurrentIpGateway, "010.000.000.254");
    ASSERT_EQ(ParseInterfaceReply(set, "ipin\r", reply("IP IN USE\r\nIP: 10.0.0.1 x\r\nMASK: 255.255.255.0 x")), 0);
    EXPECT_EQ(set.Ethernet.CurrentIpAddress, "000.000.000.000");
    EXPECT_EQ(set.Ethernet.CurrentIpMask, "000.000.000.000");
    EXPECT_EQ(set.Ethernet.CurrentIpGateway, "000.000.000.000");
}

TEST(SetupReplies, ClockReplies)
{
    UnitParameterSet set;
    set.Clock.UnitDate = "01/02/03";
    EXPECT_EQ(ParseClockReply(set, "date", reply("13/01/25")), -2);
    EXPECT_EQ(set.Clock.UnitDate, "01/02/03");
    EXPECT_EQ(ParseClockReply(set, "date", reply("02/29/24")), 0);
    EXPECT_EQ(set.Clock.UnitDate, "02/29/24");
    EXPECT_EQ(ParseClockReply(set, "time", reply("23:59:59")), 0);
    EXPECT_EQ(set.Clock.UnitTime, "23:59:59");
    EXPECT_EQ(ParseClockReply(set, "time", reply("time?")), -1);
    EXPECT_EQ(ParseClockReply(set, "tick", reply("tick?")), -1);
    EXPECT_EQ(ParseClockReply(set, "tick", reply("12:00:00")), -2);
}

} // namespace
