// Event records: the code texts and their columns, the event memory's append
// rule, the pager, and the page the Events panel draws.

#include "core/EventRecord.h"
#include "core/EventText.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// "00" ss mm hh code dd MM yy
QByteArray record(const char* time, int code, const char* date)
{
    const QByteArray t(time), d(date);  // "hh:mm:ss", "MM/dd/yy"
    return "00" + t.mid(6, 2) + t.mid(3, 2) + t.mid(0, 2) + QByteArray::number(code, 16).toUpper().rightJustified(2, '0')
        + d.mid(3, 2) + d.mid(0, 2) + d.mid(6, 2);
}

EventMemoryState memoryOf(const QList<QByteArray>& records)
{
    EventMemoryState m;
    for (const QByteArray& r : records)
        AppendEventRecord(m, r);
    return m;
}

QString shown(const EventRow& r)
{
    if (r.date.isEmpty() && r.network.isEmpty() && r.site.isEmpty())
        return "";
    return (r.dateRow ? "D " : "E ") + r.date + "|" + r.network + "|" + r.site;
}

QStringList page(const EventMemoryState& m, int top)
{
    QStringList out;
    for (const EventRow& r : EventRows(m, top))
        out << shown(r);
    return out;
}

struct RecordingEventsView : EventsView {
    int min = 0, max = 1, value = 1;
    std::uint32_t bar = 0x808080;
    QStringList calls;
    int scrollMinimum() const override { return min; }
    int scrollMaximum() const override { return max; }
    int scrollValue() const override { return value; }
    void setScrollMinimum(int v) override { min = v; calls << QString("min%1").arg(v); }
    void setScrollMaximum(int v) override { max = v; calls << QString("max%1").arg(v); }
    void setScrollValue(int v) override { value = v; calls << QString("value%1").arg(v); }
    std::uint32_t captionBarColour() const override { return bar; }
    void setCaptionBarColour(std::uint32_t c) override { bar = c; }
    void setGaugeValue(int v) override { calls << QString("gauge%1").arg(v); }
    void clearRows() override { calls << "clearRows"; }
};

} // namespace

TEST(EventText, CodesGoToTheirColumnWithTheOtherColumnEmpty)
{
    const struct { int code; const char* network; const char* site; } cases[] = {
        {0, "", "Event Memory Cleared"},
        {7, "", "Skyfetch Update Complete"},
        {27, "Line 15-minute Errored Seconds", ""},
        {11, "", "Line 15-minute Errored Seconds"},
        {49, "", "External Alarm In Detected"},
        {60, "", "External Alarm In Detected"},
        {62, "B8ZS Code Detected", ""},
        {75, "CSU Loop-down Code Detected", ""},
        {88, "", "Upload complete, capture resumed"},
        {89, "", "Unidentified Event"},
        {255, "", "Unidentified Event"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EventText(c.code, 0), c.network) << c.code;
        EXPECT_EQ(EventText(c.code, 1), c.site) << c.code;
        EXPECT_EQ(EventText(c.code, 5), c.site) << "any side but 0 is the site column";
    }
}

TEST(EventText, NetworkCodesAreExactlyTheNetworkRanges)
{
    QList<int> network;
    for (int code = 0; code < 256; ++code) {
        if (IsNetworkEvent(code))
            network << code;
        EXPECT_NE(EventText(code, 0).isEmpty(), EventText(code, 1).isEmpty()) << "one column per code: " << code;
    }
    QList<int> expected;
    for (int c = 27; c <= 40; ++c)
        expected << c;
    for (int c = 52; c <= 59; ++c)
        expected << c;
    expected << 62 << 72 << 73 << 74 << 75;
    EXPECT_EQ(network, expected);
}

TEST(EventMemory, FirstRecordIsCopiedToEntryZeroAndTheTwoHundredFirstIsDropped)
{
    EventMemoryState m;
    const QByteArray first = record("10:00:01", 2, "03/15/11");
    EXPECT_TRUE(AppendEventRecord(m, first));
    EXPECT_EQ(m.EventMemory[0], first);
    EXPECT_EQ(m.EventMemory[1], first);
    for (int i = 2; i <= 200; ++i)
        EXPECT_TRUE(AppendEventRecord(m, record("10:00:02", 11, "03/15/11")));
    EXPECT_EQ(m.EventCount, 200);
    EXPECT_FALSE(AppendEventRecord(m, record("10:00:03", 12, "03/15/11")));
    EXPECT_EQ(m.EventCount, 200);
    EXPECT_EQ(m.EventMemory[0], first);
}

TEST(EventPager, FewRecordsPassThroughZeroManyFollowTheNewest)
{
    RecordingEventsView v;  // starts at 0..1, value 1
    SetEventPager(v, 1);
    EXPECT_EQ(v.calls, (QStringList{"value0", "min1", "value1"})) << "minimum 0 and maximum 1 were already held";

    v.calls.clear();
    SetEventPager(v, 5);
    EXPECT_EQ(v.calls, (QStringList{"max3", "value3"}));
    EXPECT_EQ(v.min, 1);

    v.calls.clear();
    EventMemoryState m;
    m.EventCount = 5;
    ClearEventsDisplay(v, m);
    EXPECT_EQ(m.EventCount, 0);
    EXPECT_EQ(v.calls, (QStringList{"gauge0", "min0", "value0", "max0", "clearRows"}));
}

TEST(EventPage, OneRecordIsADateRowThenTheEvent)
{
    const auto m = memoryOf({record("14:30:05", 41, "03/15/11")});
    EXPECT_EQ(page(m, 1), (QStringList{"D 03/15/11||", "E 14:30:05||Signal Loss Detected", "", "", "", ""}));
}

TEST(EventPage, FiveRecordsOfOneDayAtTheUsualPosition)
{
    const auto m = memoryOf({record("10:00:01", 2, "03/15/11"), record("10:00:02", 27, "03/15/11"),
                             record("10:00:03", 56, "03/15/11"), record("10:00:04", 57, "03/15/11"),
                             record("10:00:05", 7, "03/15/11")});
    EXPECT_EQ(page(m, 3), (QStringList{"E 10:00:03|Yellow Alarm Detected|", "E 10:00:04|Yellow Alarm Cleared|",
                                       "E 10:00:05||Skyfetch Update Complete", "", "", ""}));
}

TEST(EventPage, EachDayUnderItsDateRow)
{
    const auto m = memoryOf({record("23:59:00", 1, "03/15/11"), record("00:01:00", 2, "03/16/11")});
    EXPECT_EQ(page(m, 1), (QStringList{"D 03/15/11||", "E 23:59:00||Power Failed", "D 03/16/11||",
                                       "E 00:01:00||Power Up", "", ""}));
}

TEST(EventPage, CodeThatIsNotHexTakesTheCodeOfTheRowBefore)
{
    QByteArray bad = record("10:00:02", 0, "03/15/11");
    bad.replace(8, 2, "ZZ");
    auto m = memoryOf({record("10:00:01", 27, "03/15/11"), bad});
    EXPECT_EQ(page(m, 1)[2], "E 10:00:02|Line 15-minute Errored Seconds|");
    m = memoryOf({bad});
    EXPECT_EQ(page(m, 1)[1], "E 10:00:02||Event Memory Cleared") << "the first event row starts from code 0";
}

TEST(EventPage, GaugeColourByFill)
{
    EXPECT_EQ(EventGaugeColour(0), 0x00C000u);
    EXPECT_EQ(EventGaugeColour(99), 0x00C000u);
    EXPECT_EQ(EventGaugeColour(100), 0xFFFF00u);
    EXPECT_EQ(EventGaugeColour(189), 0xFFFF00u);
    EXPECT_EQ(EventGaugeColour(190), 0xFF0000u);
    EXPECT_EQ(EventGaugeColour(200), 0xFF0000u);
}
