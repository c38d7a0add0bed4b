// History replies and rules: list entries, the period list, the results panel
// of one period, new periods at the top of the list, plot data and the graph's
// read-out slot.

#include "results/HistoryReplies.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// minute 30, hour 14, type byte, day 15, month 03, year 11
QByteArray key(const char* type = "00", const char* minute = "30")
{
    return QByteArray(minute) + "14" + type + "150311";
}

QByteArray reply(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out + ">";
}

// A 12-line period reply: line 0 the echo, the key, nine zero counter rows, the
// status line.
QList<QByteArray> periodLines(const QByteArray& status, const QByteArray& k = key())
{
    QList<QByteArray> lines{"rh1p 000", k};
    for (int r = 0; r < 9; ++r)
        lines << "00000000";
    lines << status;
    return lines;
}

} // namespace

TEST(HistoryReplies, EntryTextFlagsAnyTypeByteButZeroZero)
{
    const struct { QByteArray key; const char* text; } cases[] = {
        {key("00"), " 14:30  03/15/11"},
        {key("01"), "*14:30  03/15/11"},
        {key("10"), "*14:30  03/15/11"},
        {key("0 "), "*14:30  03/15/11"},
        {"3014001503", ""},          // not a key
        {key() + "0", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryEntryText(c.key), c.text) << c.key.constData();
    EXPECT_TRUE(SamePeriod(key("00"), key("21")));
    EXPECT_FALSE(SamePeriod(key("00", "30"), key("00", "45")));
}

TEST(HistoryReplies, PeriodListTakesTwelveCharacterLinesOnly)
{
    const auto list = ReadPeriodListReply(reply({"ra1p", key("00", "45"), "", key("01", "30"), "0123456789ABC"}));
    EXPECT_TRUE(list.complete);
    EXPECT_EQ(list.keys, (QList<QByteArray>{key("00", "45"), key("01", "30")}));

    EXPECT_FALSE(ReadPeriodListReply(key() + "\r\n" + key("00", "45")).complete);  // last line still coming
    EXPECT_TRUE(ReadPeriodListReply(">").keys.isEmpty());
}

TEST(HistoryReplies, NewPeriodIsAFirstLineOfTwelveCharacters)
{
    EXPECT_EQ(ReadNewPeriodReply(reply({key()})), key());
    EXPECT_EQ(ReadNewPeriodReply(reply({key(), "x"})), key());
    EXPECT_EQ(ReadNewPeriodReply(reply({"none"})), std::nullopt);
    EXPECT_EQ(ReadNewPeriodReply(reply({key() + "0"})), std::nullopt);
    EXPECT_EQ(ReadNewPeriodReply(key()), std::nullopt);  // no line end yet
    EXPECT_EQ(ReadNewPeriodReply(">"), std::nullopt);
}

TEST(HistoryReplies, PanelCaptionRowsAndCounterForms)
{
    QList<QByteArray> lines = periodLines("00000000", key("01"));
    lines[2] = "0F424100000A";   // 12 characters: network above 999,999, site 10
    lines[3] = "04D20000";       // 8 characters: 1234 and 0
    lines[4] = "00G00001";       // network half not hexadecimal
    lines[5] = "0000001";        // neither 8 nor 12 characters
    const PeriodPanel p = ReadPeriodReply(reply(lines), true, false);
    ASSERT_TRUE(p.shown);
    EXPECT_EQ(p.key, key("01"));
    EXPECT_EQ(p.caption, QStringLiteral("History Hour  14:30  03/15/11"));
    EXPECT_EQ(p.row4Label, QStringLiteral("CRC Errors (Path):"));
    EXPECT_EQ(p.network[0], "+999,999");
    EXPECT_EQ(p.site[0], "10");
    EXPECT_EQ(p.network[1], "1,234");
    EXPECT_EQ(p.network[2], "--");
    EXPECT_EQ(p.site[2], "1");
    EXPECT_EQ(p.network[3], "--");
    EXPECT_EQ(p.site[3], "--");
    EXPECT_EQ(p.network[8], "0");
    EXPECT_EQ(p.alarms[0].network, "All OK");
    EXPECT_EQ(p.bar, HistoryBarRed);

    // Category 0 names 15 minutes; 2 and 3 have no prefix.
    EXPECT_EQ(ReadPeriodReply(reply(periodLines("00000000", key("00"))), false, false).caption,
              QStringLiteral("History 15-minutes  14:30  03/15/11"));
    EXPECT_EQ(ReadPeriodReply(reply(periodLines("00000000", key("02"))), false, false).caption,
              QStringLiteral("14:30  03/15/11"));
    EXPECT_EQ(ReadPeriodReply(reply(periodLines("00000000", key("00"))), false, false).row4Label,
              QStringLiteral("Frame Errors (Path):"));
}

TEST(HistoryReplies, PanelKeyOfAnotherLengthStillReadsTheRows)
{
    QList<QByteArray> lines = periodLines("00000000", "3014");
    lines[10] = "00010002";
    const PeriodPanel p = ReadPeriodReply(reply(lines), false, false);
    EXPECT_TRUE(p.shown);
    EXPECT_TRUE(p.key.isEmpty());
    EXPECT_EQ(p.caption, std::nullopt);
    EXPECT_EQ(p.row4Label, std::nullopt);
    EXPECT_EQ(p.network[8], "1");
    EXPECT_EQ(p.bar, HistoryBarRed);
}

TEST(HistoryReplies, PanelNotShownUnlessTwelveLines)
{
    for (int drop : {1, -1}) {
        QList<QByteArray> lines = periodLines("00000000");
        if (drop > 0)
            lines.removeLast();
        else
            lines << "extra";
        const PeriodPanel p = ReadPeriodReply(reply(lines), false, false);
        EXPECT_FALSE(p.shown);
        EXPECT_EQ(p.caption, std::nullopt);
        EXPECT_EQ(p.network[0], "--");
        EXPECT_EQ(p.site[9], "--");
        EXPECT_EQ(p.bar, HistoryBarGrey);
    }
}

TEST(HistoryReplies, PanelSlipsStatusNoteAndBar)
{
    const struct {
        const char* status;
        bool e1;
        const char* slips;
        const char* net0; const char* site0;
        const char* net1; const char* site1;
        const char* note;
        std::uint32_t bar;
    } cases[] = {
        {"00020000", false, "0", "All OK", "All OK", "", "", "", HistoryBarGreen},
        {"FFFE0000", false, "0", "All OK", "All OK", "", "", "", HistoryBarGreen},
        {"FFF00000", false, "-16", "All OK", "All OK", "", "", "", HistoryBarRed},
        {"00000020", false, "0", "All OK", "All OK", "", "", "( Partial period )", HistoryBarGreen},
        {"00000040", false, "0", "All OK", "All OK", "", "", "( Power failure )", HistoryBarRed},
        {"00000060", false, "0", "All OK", "All OK", "", "", "( Power failure, Partial period )", HistoryBarRed},
        {"00000008", true, "0", "Remote Alarm", "", "", "", "", HistoryBarRed},
        {"00000008", false, "0", "Yellow Alarm", "", "", "", "", HistoryBarRed},
        {"00000201", false, "0", "", "Signal Loss", "Frame Loss", "", "", HistoryBarRed},
        {"000010", false, "0", "", "", "", "", "", HistoryBarGreen},     // status bytes cut short
        {"ZZZZ0000", false, "--", "All OK", "All OK", "", "", "", HistoryBarGreen},
    };
    for (const auto& c : cases) {
        const PeriodPanel p = ReadPeriodReply(reply(periodLines(c.status)), false, c.e1);
        SCOPED_TRACE(c.status);
        EXPECT_EQ(p.site[9], c.slips);
        EXPECT_EQ(p.alarms[0].network, c.net0);
        EXPECT_EQ(p.alarms[0].site, c.site0);
        EXPECT_EQ(p.alarms[1].network, c.net1);
        EXPECT_EQ(p.alarms[1].site, c.site1);
        EXPECT_EQ(p.status, c.note);
        EXPECT_EQ(p.bar, c.bar);
    }
}

namespace {

QList<QByteArray> keys(int count, int firstMinute = 0)
{
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i)  // distinct periods, newest first
        out << QByteArray::number(10 + (firstMinute + i) % 90).rightJustified(2, '0') + "1400"
                   + QByteArray::number(1 + (firstMinute + i) / 90).rightJustified(2, '0') + "0311";
    return out;
}

} // namespace

TEST(HistoryList, FillSelectsTheMatchingPeriodElseTheNewest)
{
    HistoryList list(0);
    const auto k = keys(5);
    EXPECT_EQ(list.fill(k, {}), 0);
    QByteArray other = k[3];
    other[5] = '1';  // same period, other type byte
    EXPECT_EQ(list.fill(k, other), 3);
    EXPECT_EQ(list.fill(k, keys(1, 50)[0]), 0);  // dropped out of the history
    EXPECT_EQ(list.fill({}, {}), -1);
    EXPECT_EQ(list.fill(keys(1), {}), 0);
    EXPECT_EQ(list.fill(keys(200), {}), 0);
    EXPECT_EQ(list.keys().size(), 96);
}

TEST(HistoryList, NewPeriodsComeInOnTopWithinTheLimit)
{
    const struct {
        int mode, count, selected;
        HistoryList::NewPeriod result;
        int selectedAfter, countAfter;
    } cases[] = {
        {0, 10, 4, HistoryList::NewPeriod::Inserted, 5, 11},
        {0, 96, 40, HistoryList::NewPeriod::Inserted, 41, 96},
        {0, 96, 95, HistoryList::NewPeriod::SelectionMoved, 95, 96},
        {0, 95, 94, HistoryList::NewPeriod::Inserted, 95, 96},
        {1, 168, 167, HistoryList::NewPeriod::SelectionMoved, 167, 168},
        {1, 168, 95, HistoryList::NewPeriod::Inserted, 96, 168},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << '/' << c.count << '/' << c.selected);
        HistoryList list(c.mode);
        const auto k = keys(c.count, 1);
        list.fill(k, {});
        list.select(c.selected);
        const QByteArray fresh = keys(1)[0];
        EXPECT_EQ(list.addNewPeriod(fresh), c.result);
        EXPECT_EQ(list.selected(), c.selectedAfter);
        ASSERT_EQ(list.keys().size(), c.countAfter);
        EXPECT_EQ(list.keys().first(), fresh);
        // The oldest went only when the list overflowed.
        EXPECT_EQ(list.keys().last(), c.countAfter > c.count ? k.last() : k[c.count - 2]);
        if (c.result == HistoryList::NewPeriod::Inserted) {  // still the same period
            EXPECT_EQ(list.keys()[list.selected()], k[c.selected]);
        }
    }
}

TEST(HistoryList, RepeatedOrMalformedNewPeriodIsIgnored)
{
    HistoryList list(0);
    list.fill(keys(3), {});
    list.select(1);
    QByteArray again = keys(3)[0];
    again[4] = '2';
    EXPECT_EQ(list.addNewPeriod(again), HistoryList::NewPeriod::Ignored);
    EXPECT_EQ(list.addNewPeriod("short"), HistoryList::NewPeriod::Ignored);
    EXPECT_EQ(list.keys().size(), 3);
    EXPECT_EQ(list.selected(), 1);
}

TEST(HistoryGraph, SlotUnderThePointer)
{
    const struct { int x, points; std::optional<int> slot; } cases[] = {
        {689, 96, std::nullopt}, {690, 96, 0},  {768, 96, 0},   {769, 96, 1},
        {3195, 96, 32},  // exactly half way: to the even slot
        {8204, 96, 95},  {8205, 96, std::nullopt}, {8206, 96, std::nullopt},
        {690, 168, 0},   {8204, 168, 167}, {8205, 168, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GraphSlotAt(c.x, c.points), c.slot) << c.x << '/' << c.points;
}

TEST(HistoryGraph, PlotDataValuesAndReadout)
{
    const QByteArray k = key();
    const QByteArray data = reply({"rv1p 4", k + "0F4241000010", "short", k + "00G00005", k + "00100020"});
    const auto points = ReadPlotDataReply(data, 4, 96);
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(PlotBarValue(points[0].network), 999999);
    EXPECT_EQ(PlotBarValue(points[0].site), 16);
    EXPECT_EQ(PlotBarValue(points[1].network), 0);  // does not read
    EXPECT_EQ(PlotBarValue(points[1].site), 5);
    EXPECT_EQ(PlotBarValue(points[2].network), 16);

    GraphReadout r = GraphReadoutAt(points, 4, 690, 96);
    EXPECT_EQ(r.key, k);
    EXPECT_EQ(r.period, "14:30  03/15/11");
    EXPECT_EQ(r.network, QStringLiteral("+999,999"));
    EXPECT_EQ(r.site, QStringLiteral("16"));
    r = GraphReadoutAt(points, 4, 769, 96);
    EXPECT_EQ(r.network, std::nullopt);  // label keeps what it shows
    EXPECT_EQ(r.site, QStringLiteral("5"));
    for (int x : {689, 8205, 1000 /* slot 4: no line */}) {
        r = GraphReadoutAt(points, 4, x, 96);
        EXPECT_TRUE(r.key.isEmpty());
        EXPECT_EQ(r.period, "--");
        EXPECT_EQ(r.network, QStringLiteral("--"));
        EXPECT_EQ(r.site, QStringLiteral("--"));
    }
}

TEST(HistoryGraph, ClockSlipsHaveOnlyASiteSeries)
{
    const QByteArray k = key();
    const auto points = ReadPlotDataReply(reply({k + "FFFE0000", k + "FFF00000", k + "0003000000"}), 9, 96);
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(PlotBarValue(points[0].site), 0);
    EXPECT_EQ(PlotBarValue(points[1].site), -16);
    EXPECT_EQ(points[1].network, std::nullopt);
    GraphReadout r = GraphReadoutAt(points, 9, 690, 96);
    EXPECT_EQ(r.site, QStringLiteral("0"));
    EXPECT_EQ(r.network, std::nullopt);
    r = GraphReadoutAt(points, 9, 769, 96);
    EXPECT_EQ(r.site, QStringLiteral("-16"));
}

TEST(HistoryGraph, PlotPointsAreBoundedByThePeriodCount)
{
    QList<QByteArray> lines;
    for (int i = 0; i < 200; ++i)
        lines << key() + "00010002";
    EXPECT_EQ(ReadPlotDataReply(reply(lines), 0, 96).size(), 96);
    EXPECT_EQ(ReadPlotDataReply(reply(lines), 0, 168).size(), 168);
    EXPECT_TRUE(ReadPlotDataReply(reply({"none"}), 0, 96).isEmpty());
}
