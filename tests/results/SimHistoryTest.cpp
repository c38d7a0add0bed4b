// The simulated unit's history, read back with the program's own history
// readers: periods close as the status poll moves the unit's clock, the list,
// one period, the new-period word and the plot data, and the fault knobs.

#include "results/HistoryReplies.h"
#include "sim/SimHistory.h"
#include "sim/SimScenario.h"
#include "sim/SimStatus.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kvsim;

namespace {

struct Unit {
    SimChain chain;
    std::shared_ptr<SimStatus> status;
    std::shared_ptr<SimHistory> history;

    Unit()
    {
        status = installStatusReplies(chain.unit(0));
        history = installHistoryCommands(chain, 0, status);
        status->pollsPerQuarter = 3;
    }
    QByteArray ask(const QByteArray& command)
    {
        QByteArray out;
        for (const SimOutput& o : chain.feed(command + "\r"))
            out += o.bytes;
        return out;
    }
    void poll(int times)
    {
        for (int i = 0; i < times; ++i)
            ask("winr 00");
    }
};

} // namespace

TEST(SimHistory, PollsCloseQuartersAndHoursNewestFirst)
{
    Unit u;  // 14:30 on 03/15/11
    EXPECT_EQ(ReadPeriodListReply(u.ask("ra1p")).keys.size(), 8);
    u.history->seed(0, 0);
    u.poll(3 * 6);  // six quarters: 14:30 to 15:45 close, and the hours of 14:00 and 15:00
    const auto quarters = ReadPeriodListReply(u.ask("ra1p"));
    ASSERT_TRUE(quarters.complete);
    ASSERT_EQ(quarters.keys.size(), 6);
    EXPECT_EQ(HistoryEntryText(quarters.keys.first()), " 15:45  03/15/11");
    EXPECT_EQ(HistoryEntryText(quarters.keys.last()), " 14:30  03/15/11");
    const auto hours = ReadPeriodListReply(u.ask("rahp"));
    ASSERT_EQ(hours.keys.size(), 2);
    EXPECT_EQ(PeriodKey{hours.keys[0]}.shown(), "15:00  03/15/11");

    // A period reads back as the unit recorded it.
    SimPeriod& oldest = u.history->periods[0].last();
    oldest.network[4] = 0x0F4241;
    oldest.site[3] = 1234;
    oldest.slips = -16;
    oldest.networkAlarms = 0x20;
    const PeriodPanel last = ReadPeriodReply(u.ask("rh1p 005"), false, false);
    ASSERT_TRUE(last.shown);
    EXPECT_EQ(last.key, quarters.keys.last());
    EXPECT_EQ(last.network[4], "+999,999");
    EXPECT_EQ(last.site[3], "1,234");
    EXPECT_EQ(last.site[9], "-16");
    EXPECT_EQ(last.status, "( Partial period )");
    EXPECT_EQ(last.bar, HistoryBarRed);
    EXPECT_EQ(*ReadPeriodReply(u.ask("rhhp 000"), false, false).caption, "History Hour  15:00  03/15/11");
}

TEST(SimHistory, ListsKeepTheirLimits)
{
    Unit u;
    u.history->seed(200, 200);
    EXPECT_EQ(ReadPeriodListReply(u.ask("ra1p")).keys.size(), 96);
    EXPECT_EQ(ReadPeriodListReply(u.ask("rahp")).keys.size(), 168);
    u.poll(3);
    EXPECT_EQ(ReadPeriodListReply(u.ask("ra1p")).keys.size(), 96);
    EXPECT_TRUE(ReadPeriodReply(u.ask("rh1p 095"), false, false).shown);
    EXPECT_TRUE(ReadPeriodReply(u.ask("rhhp 167"), false, false).shown);

    // Days pass between two looks: the newest periods fill the lists.
    u.status->day += 9;
    const auto quarters = ReadPeriodListReply(u.ask("ra1p")).keys;
    ASSERT_EQ(quarters.size(), 96);
    EXPECT_EQ(HistoryEntryText(quarters.first()), " 14:30  03/24/11");
    EXPECT_EQ(HistoryEntryText(quarters.last()), " 14:45  03/23/11");
    EXPECT_EQ(HistoryEntryText(ReadPeriodListReply(u.ask("rahp")).keys.first()), "*13:00  03/24/11");
}

TEST(SimHistory, PeriodNumberOutOfRangeIsRefused)
{
    Unit u;
    for (const char* cmd : {"rh1p 008", "rh1p 8", "rh1p", "rh1p 0x1", "rhhp 006"})
        EXPECT_EQ(u.ask(cmd), QByteArray(cmd).left(4) + "?\r\n>") << cmd;
}

TEST(SimHistory, NewPeriodsAreReportedOnceEachInOrder)
{
    Unit u;
    const auto list = ReadPeriodListReply(u.ask("ra1p"));
    EXPECT_EQ(ReadNewPeriodReply(u.ask("rn1p")), std::nullopt);
    u.poll(3 * 2);
    const auto first = ReadNewPeriodReply(u.ask("rn1p"));
    const auto second = ReadNewPeriodReply(u.ask("rn1p"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(PeriodKey{*first}.shown(), "14:30  03/15/11");
    EXPECT_EQ(PeriodKey{*second}.shown(), "14:45  03/15/11");
    EXPECT_EQ(ReadNewPeriodReply(u.ask("rn1p")), std::nullopt);
    const auto hour = ReadNewPeriodReply(u.ask("rnhp"));  // 14:00 closed at 15:00
    ASSERT_TRUE(hour);
    EXPECT_EQ(PeriodKey{*hour}.shown(), "14:00  03/15/11");
    EXPECT_EQ(ReadNewPeriodReply(u.ask("rnhp")), std::nullopt);

    // They fit on top of the list read before, as the window puts them.
    HistoryList shown(0);
    shown.fill(list.keys, {});
    shown.addNewPeriod(*first);
    shown.addNewPeriod(*second);
    EXPECT_EQ(shown.keys(), ReadPeriodListReply(u.ask("ra1p")).keys);
}

TEST(SimHistory, PlotDataOldestFirstWithTheRowsWidth)
{
    Unit u;
    const auto keys = ReadPeriodListReply(u.ask("ra1p")).keys;
    const auto bpv = ReadPlotDataReply(u.ask("rv1p 0"), 0, 96);
    ASSERT_EQ(bpv.size(), keys.size());
    EXPECT_EQ(bpv.first().line.size(), 24);
    EXPECT_EQ(bpv.first().line.left(12), keys.last());
    EXPECT_EQ(bpv.last().line.left(12), keys.first());
    EXPECT_EQ(ReadPlotDataReply(u.ask("rv1p 5"), 5, 96).first().line.size(), 20);

    u.history->periods[0][0].slips = -16;
    const auto slips = ReadPlotDataReply(u.ask("rv1p 9"), 9, 96);
    EXPECT_EQ(slips.last().site, -16);
    EXPECT_EQ(slips.last().network, std::nullopt);
    EXPECT_EQ(u.ask("rv1p x"), "rv1p?\r\n>");
    EXPECT_EQ(u.ask("rvhp"), "rvhp?\r\n>");
}

TEST(SimHistory, KnobsLeadingLineEmptyHistoryAndChunkedList)
{
    Unit u;
    u.history->leadingLine = true;
    const QByteArray text = u.ask("ra1p");
    EXPECT_TRUE(text.startsWith("History periods:\r\n"));
    EXPECT_EQ(ReadPeriodListReply(text).keys.size(), 8);

    u.history->listChunk = 10;
    u.history->listChunkDelayMs = 50;
    const auto chunks = u.chain.feed("ra1p\r");
    EXPECT_GT(chunks.size(), 10);
    EXPECT_EQ(chunks[1].delayMs, 50);
    EXPECT_EQ(u.chain.feed("winr 00\r").size(), 1);  // only the list comes slowly

    u.history->empty = true;
    const auto none = ReadPeriodListReply(u.ask("rahp"));
    EXPECT_TRUE(none.complete);
    EXPECT_TRUE(none.keys.isEmpty());
    EXPECT_TRUE(ReadPlotDataReply(u.ask("rv1p 0"), 0, 96).isEmpty());
    EXPECT_EQ(u.ask("rh1p 000"), "rh1p?\r\n>");
}

TEST(SimHistory, DefaultUnitsKeepTheirOtherStatusWrappers)
{
    SimChain chain;
    installDefaultUnits(chain);
    ASSERT_NE(historyModel(chain.unit(0)), nullptr);
    QByteArray out;
    for (const SimOutput& o : chain.feed("ra1p\r"))
        out += o.bytes;
    EXPECT_EQ(ReadPeriodListReply(out).keys.size(), 8);
}
