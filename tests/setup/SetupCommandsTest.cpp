// The setup command lists: read lists, the enable and notification words, the
// threshold text, and the write lists of the event windows byte for byte.

#include "link/CommandBuilder.h"
#include "setup/SetupCommands.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The bytes a list puts on the line.
QByteArray wire(const QList<CommandLine>& lines)
{
    QByteArray out;
    for (const CommandLine& l : lines)
        out += BuildCommand(l.word, l.argument).value_or("<refused>");
    return out;
}

TEST(SetupCommands, ReadLists)
{
    QList<CommandLine> lines;
    const struct { int type; const char* bytes; } cases[] = {
        {1, "iste\r"}, {5, "iste\r"}, {2, "intw\r"}, {3, "imsc\r"}, {8, "ca1n\rca2n\rca1i\rca2i\r"},
        {11, "apnn\rusrn\rpswd\r"},
        {12, "ipad\rmask\rgate\rport\rdhcp\ripin\rsrvr\r"},
        {15, "maca\rssid\rscur\rwepk\ripad\rmask\rgate\rport\rdhcp\ripin\rsrvr\r"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(BuildReadList(c.type, lines)) << c.type;
        EXPECT_EQ(wire(lines), c.bytes) << c.type;
    }
    EXPECT_FALSE(BuildReadList(9, lines));
    EXPECT_FALSE(BuildReadList(23, lines));
}

TEST(SetupCommands, EnableAndNotificationWords)
{
    EXPECT_EQ(wire({BuildEnableCommand(1, "slse")}), "slse enable\r");
    EXPECT_EQ(wire({BuildEnableCommand(0, "bzse")}), "bzse disable\r");
    EXPECT_EQ(wire({BuildEnableCommand(2, "bzse")}), "bzse disable\r");
    const char* expected[8] = {"nsls disable\r", "nsls call one\r", "nsls call two\r", "nsls both calls\r",
                               "nsls relay out\r", "nsls call one and relay out\r",
                               "nsls call two and relay out\r", "nsls both calls and relay out\r"};
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(wire({*BuildNotificationCommand(v, "nsls")}), expected[v]);
    EXPECT_FALSE(BuildNotificationCommand(8, "nsls"));
    EXPECT_FALSE(BuildNotificationCommand(-1, "nsls"));
    EXPECT_EQ(NotificationTargetNames().size(), 8);
    EXPECT_EQ(NotificationTargetNames()[5], "Call One and Relay Out");
}

TEST(SetupCommands, ThresholdTextIgnoresTheLocaleAndNeverCuts)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct { int value; const char* text; } cases[] = {
        {0, "    0"}, {900, "  900"}, {1000, "1,000"}, {3600, "3,600"}, {9999, "9,999"},
        {10000, "10,000"}, {32767, "32,767"}, {-1, "   -1"}, {-1234, "-1,234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThresholdText(c.value), c.text) << c.value;
    QLocale::setDefault(before);

    const struct { const char* text; int value; } reads[] = {
        {"    0", 0}, {"3,600", 3600}, {"", 0}, {" , ", 0}, {"99999", 99999}, {"12,34", 1234},
        {"99999999999999999999", 2147483647},
    };
    for (const auto& r : reads)
        EXPECT_EQ(ThresholdValue(r.text), r.value) << r.text;
    EXPECT_EQ(wire({BuildThresholdCommand(3600, "lhes")}), "lhes 3,600\r");
    EXPECT_EQ(wire({BuildThresholdCommand(0, "l1es")}), "l1es 0\r");
}

// Every field changed: the 38 commands in the order of the write table.
EventSettings allChanged()
{
    EventSettings e;
    e.AlarmEnabled = {1, 1, 1, 1, 1};
    e.LineThreshold = {1, 2, 3, 900, 1000, 2000, 3000, 3600};
    e.PathThreshold = {4, 5, 6, 100, 1200, 3600};
    e.AlarmTarget = {1, 2, 3, 4, 5};
    e.LineTarget = {6, 7, 1, 2, 3, 4, 5, 6};
    e.PathTarget = {7, 1, 2, 3, 4, 5};
    return e;
}

TEST(SetupCommands, SiteWriteListGolden)
{
    const QList<CommandLine> lines = BuildEventWriteList(EventSide::Site, EventSettings{}, allChanged());
    ASSERT_EQ(lines.size(), 38);
    EXPECT_EQ(wire(lines),
              "slse enable\rflse enable\ryase enable\rbase enable\rbzse enable\r"
              "l1es 1\rl1ss 2\rl1us 3\rl10s 900\rlhes 1,000\rlhss 2,000\rlhus 3,000\rlh0s 3,600\r"
              "p1es 4\rp1ss 5\rp1us 6\rphes 100\rphss 1,200\rphus 3,600\r"
              "nsls call one\rnfls call two\rnyas both calls\rnbas relay out\rnbzs call one and relay out\r"
              "n1es call two and relay out\rn1ss both calls and relay out\rn1us call one\rn10s call two\r"
              "nhes both calls\rnhss relay out\rnhus call one and relay out\rnh0s call two and relay out\r"
              "m1es both calls and relay out\rm1ss call one\rm1us call two\rmhes both calls\rmhss relay out\r"
              "mhus call one and relay out\r");
}

TEST(SetupCommands, NetworkWriteListGolden)
{
    // Back again: from everything set to the defaults (None, 0, disabled).
    const QList<CommandLine> lines = BuildEventWriteList(EventSide::Network, allChanged(), EventSettings{});
    ASSERT_EQ(lines.size(), 38);
    EXPECT_EQ(wire(lines),
              "slne disable\rflne disable\ryane disable\rbane disable\rbzne disable\r"
              "l1en 0\rl1sn 0\rl1un 0\rl10n 0\rlhen 0\rlhsn 0\rlhun 0\rlh0n 0\r"
              "p1en 0\rp1sn 0\rp1un 0\rphen 0\rphsn 0\rphun 0\r"
              "nsln disable\rnfln disable\rnyan disable\rnban disable\rnbzn disable\r"
              "n1en disable\rn1sn disable\rn1un disable\rn10n disable\r"
              "nhen disable\rnhsn disable\rnhun disable\rnh0n disable\r"
              "m1en disable\rm1sn disable\rm1un disable\rmhen disable\rmhsn disable\rmhun disable\r");
}

TEST(SetupCommands, OnlyChangesAreWritten)
{
    EventSettings held = allChanged();
    EventSettings shown = held;
    EXPECT_TRUE(BuildEventWriteList(EventSide::Site, held, shown).isEmpty());
    shown.LineThreshold[4] = 3600;
    shown.AlarmEnabled[2] = 0;
    EXPECT_EQ(wire(BuildEventWriteList(EventSide::Site, held, shown)), "yase disable\rlhes 3,600\r");

    MiscEventSettings m;
    MiscEventSettings n = m;
    EXPECT_TRUE(BuildMiscWriteList(m, n).isEmpty());
    n.ExternalAlarmEnabled = 1;
    n.ClockSlipThreshold = {120, 3600};
    n.ClockSlipTarget = {1, 2};
    n.PowerFailureTarget = 4;
    n.MemoryFullTarget = 3;
    n.ExternalAlarmTarget = 7;
    EXPECT_EQ(wire(BuildMiscWriteList(m, n)),
              "eaie enable\rcks1 120\rcksh 3,600\rncs1 call one\rncsh call two\rnpfe relay out\r"
              "nemf both calls\rneai both calls and relay out\r");
}

TEST(SetupCommands, FailureText)
{
    EXPECT_EQ(ParameterFailureText(1, "iste\r"), "Unable to read parameter \"iste\".");
    EXPECT_EQ(ParameterFailureText(22, "fdir\r"), "Unable to read parameter \"fdir\".");
    EXPECT_EQ(ParameterFailureText(23, "ncs1 call one\r"), "Unable to write parameter \"ncs1\".");
}

} // namespace
