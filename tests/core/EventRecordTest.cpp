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
    // As a trace, record("14:30:05", 41, "03/15/11") gives "0005301429150311". The code 41 becomes
    // upper-case hex "29" at offsets 8 and 9.
    const QByteArray t(time), d(date);  // "hh:mm:ss", "MM/dd/yy"
    return "00" + t.mid(6, 2) + t.mid(3, 2) + t.mid(0, 2) + QByteArray::number(code, 16).toUpper().rightJustified(2, '0')
        + d.mid(3, 2) + d.mid(0, 2) + d.mid(6, 2);
}

// The result of AppendEventRecord is ignored, so records past the memory's limit are dropped
// without notice.
EventMemoryState memoryOf(const QList<QByteArray>& records)
{
    EventMemoryState m;
    for (const QByteArray& r : records)
        AppendEventRecord(m, r);
    return m;
}

// A row with all three texts empty prints as "", so blank rows at the page's end compare as empty
// strings.
QString shown(const EventRow& r)
{
    if (r.date.isEmpty() && r.network.isEmpty() && r.site.isEmpty())
        return "";
    // "D" marks a date row and "E" an event row; the three columns follow, joined by '|'.
    return (r.dateRow ? "D " : "E ") + r.date + "|" + r.network + "|" + r.site;
}

QStringList page(const EventMemoryState& m, int top)
{
    QStringList out;
    // As the expected pages show, EventRows returns six rows starting at record `top`, padded with
    // blank rows.
    for (const EventRow& r : EventRows(m, top))
        out << shown(r);
    return out;
}

// The setters log each call in order so tests can check which scroll changes SetEventPager and
// ClearEventsDisplay make. It starts at minimum 0, maximum 1 and value 1. The gauge and clearRows
// are only logged, and the bar colour is only stored.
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

TEST(EventText, EveryCodeHasItsTextInItsColumnWithTheOtherColumnEmpty)
{
    // The event list as the unit's documentation gives it, code by code.
    enum Column { Network, Site };
    const struct { int code; Column column; const char* text; } cases[] = {
        {0, Site, "Event Memory Cleared"},
        {1, Site, "Power Failed"},
        {2, Site, "Power Up"},
        {3, Site, "Call Timeout"},
        {4, Site, "Call Retry Failure"},
        {5, Site, "Entering Maintenance Mode"},
        {6, Site, "Maintenance Mode Timeout"},
        {7, Site, "Skyfetch Update Complete"},
        {8, Site, "Skyfetch Update Failure"},
        {9, Site, "Power On Reset"},
        {10, Site, "All Results Cleared"},
        {11, Site, "Line 15-minute Errored Seconds"},
        {12, Site, "Line One-hour Errored Seconds"},
        {13, Site, "Line 15-minute Severely Errored Seconds"},
        {14, Site, "Line One-hour Severely Errored Seconds"},
        {15, Site, "Line 15-minute Unavailable Seconds"},
        {16, Site, "Line One-hour Unavailable Seconds"},
        {17, Site, "Line 15-minute Excess Zero Seconds"},
        {18, Site, "Line One-hour Excess Zero Seconds"},
        {19, Site, "Clock Slip 15-minute Threshold"},
        {20, Site, "Clock Slip One-hour Threshold"},
        {21, Site, "Path 15-minute Errored Seconds"},
        {22, Site, "Path One-hour Errored Seconds"},
        {23, Site, "Path 15-minute Severely Errored Seconds"},
        {24, Site, "Path One-hour Severely Errored Seconds"},
        {25, Site, "Path 15-minute Unavailable Seconds"},
        {26, Site, "Path One-hour Unavailable Seconds"},
        {27, Network, "Line 15-minute Errored Seconds"},
        {28, Network, "Line One-hour Errored Seconds"},
        {29, Network, "Line 15-minute Severely Errored Seconds"},
        {30, Network, "Line One-hour Severely Errored Seconds"},
        {31, Network, "Line 15-minute Unavailable Seconds"},
        {32, Network, "Line One-hour Unavailable Seconds"},
        {33, Network, "Line 15-minute Excess Zero Seconds"},
        {34, Network, "Line One-hour Excess Zero Seconds"},
        {35, Network, "Path 15-minute Errored Seconds"},
        {36, Network, "Path One-hour Errored Seconds"},
        {37, Network, "Path 15-minute Severely Errored Seconds"},
        {38, Network, "Path One-hour Severely Errored Seconds"},
        {39, Network, "Path 15-minute Unavailable Seconds"},
        {40, Network, "Path One-hour Unavailable Seconds"},
        {41, Site, "Signal Loss Detected"},
        {42, Site, "Signal Loss Cleared"},
        {43, Site, "Frame Loss Detected"},
        {44, Site, "Frame Loss Cleared"},
        {45, Site, "Yellow Alarm Detected"},
        {46, Site, "Yellow Alarm Cleared"},
        {47, Site, "Blue Alarm Detected"},
        {48, Site, "Blue Alarm Cleared"},
        {49, Site, "External Alarm In Detected"},
        {50, Site, "External Alarm In Cleared"},
        {51, Site, "B8ZS Code Detected"},
        {52, Network, "Signal Loss Detected"},
        {53, Network, "Signal Loss Cleared"},
        {54, Network, "Frame Loss Detected"},
        {55, Network, "Frame Loss Cleared"},
        {56, Network, "Yellow Alarm Detected"},
        {57, Network, "Yellow Alarm Cleared"},
        {58, Network, "Blue Alarm Detected"},
        {59, Network, "Blue Alarm Cleared"},
        {60, Site, "External Alarm In Detected"},
        {61, Site, "External Alarm In Cleared"},
        {62, Network, "B8ZS Code Detected"},
        {63, Site, "Event Memory Full"},
        {64, Site, "Dummy Data Loaded"},
        {65, Site, "Page Network Timeout"},
        {66, Site, "Page Rejected by Network"},
        {67, Site, "Text Message Sent"},
        {68, Site, "Alarm Notification Sent"},
        {69, Site, "Flash Drive Write Failure"},
        {70, Site, "Cannot Initialize Phone"},
        {71, Site, "Cannot Connect to Server"},
        {72, Network, "NIU Loop-up Code Detected"},
        {73, Network, "NIU Loop-down Code Detected"},
        {74, Network, "CSU Loop-up Code Detected"},
        {75, Network, "CSU Loop-down Code Detected"},
        {76, Site, "NIU Loop-up Code Detected"},
        {77, Site, "NIU Loop-down Code Detected"},
        {78, Site, "CSU Loop-up Code Detected"},
        {79, Site, "CSU Loop-down Code Detected"},
        {80, Site, "Cannot Initialize WIFI"},
        {81, Site, "Cannot Connect to Access Point"},
        {82, Site, "Cannot Initialize Ethernet Interface"},
        {83, Site, "Send Text Message Operation Failed"},
        {84, Site, "E-mail Message Sent"},
        {85, Site, "E-mail Message Operation Failed"},
        {86, Site, "Server Connection Timeout"},
        {87, Site, "Capture stopped, uploading data files"},
        {88, Site, "Upload complete, capture resumed"},
        {89, Site, "Unidentified Event"},
        {255, Site, "Unidentified Event"},
    };
    // Codes 0 to 89 plus 255 make 91 entries, so the table must grow whenever EventCodeCount does.
    // 255 stands for any code past the list, which reads "Unidentified Event" like 89.
    ASSERT_EQ(std::size(cases), std::size_t(EventCodeCount + 2));
    for (const auto& c : cases) {
        const QString network = c.column == Network ? c.text : "";
        const QString site = c.column == Site ? c.text : "";
        EXPECT_EQ(EventText(c.code, 0), network) << c.code;
        EXPECT_EQ(EventText(c.code, 1), site) << c.code;
        EXPECT_EQ(EventText(c.code, 5), site) << c.code << ": any side but 0 is the site column";
        EXPECT_EQ(IsNetworkEvent(c.code), c.column == Network) << c.code;
    }
}

TEST(EventText, NetworkCodesAreExactlyTheNetworkRanges)
{
    QList<int> network;
    // All 256 byte values are tried, so every code, listed or not, must put text in exactly one of
    // the two columns.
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
    // The first append fills entry 0 and entry 1 with the same record. Entry 0 keeps it even after
    // the memory is full.
    EXPECT_TRUE(AppendEventRecord(m, first));
    EXPECT_EQ(m.EventMemory[0], first);
    EXPECT_EQ(m.EventMemory[1], first);
    // With the first, these 199 appends make 200; the 201st then returns false and leaves
    // EventCount at 200.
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
    // With five records the maximum and value move to 3. The minimum of 1 set by the previous call
    // is kept, and no min call is logged.
    SetEventPager(v, 5);
    EXPECT_EQ(v.calls, (QStringList{"max3", "value3"}));
    EXPECT_EQ(v.min, 1);

    v.calls.clear();
    EventMemoryState m;
    m.EventCount = 5;
    // Clearing zeroes the record count and resets gauge, minimum, value and maximum to 0 in that
    // order before the rows are cleared.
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
    // The page starts at the third record, and no date row is drawn above it. Network codes 56 and
    // 57 fill the middle column; site code 7 fills the last.
    EXPECT_EQ(page(m, 3), (QStringList{"E 10:00:03|Yellow Alarm Detected|", "E 10:00:04|Yellow Alarm Cleared|",
                                       "E 10:00:05||Skyfetch Update Complete", "", "", ""}));
}

TEST(EventPage, EachDayUnderItsDateRow)
{
    const auto m = memoryOf({record("23:59:00", 1, "03/15/11"), record("00:01:00", 2, "03/16/11")});
    // Crossing midnight puts a new date row before the first event of the new day.
    EXPECT_EQ(page(m, 1), (QStringList{"D 03/15/11||", "E 23:59:00||Power Failed", "D 03/16/11||",
                                       "E 00:01:00||Power Up", "", ""}));
}

TEST(EventPage, CodeThatIsNotHexTakesTheCodeOfTheRowBefore)
{
    QByteArray bad = record("10:00:02", 0, "03/15/11");
    // Offset 8 is where record() puts the two hex code digits, so "ZZ" makes the code unreadable.
    bad.replace(8, 2, "ZZ");
    auto m = memoryOf({record("10:00:01", 27, "03/15/11"), bad});
    EXPECT_EQ(page(m, 1)[2], "E 10:00:02|Line 15-minute Errored Seconds|");
    m = memoryOf({bad});
    EXPECT_EQ(page(m, 1)[1], "E 10:00:02||Event Memory Cleared") << "the first event row starts from code 0";
}

TEST(EventPage, GaugeColourByFill)
{
    // The colour steps at 100 and at 190: 0x00C000 below 100, 0xFFFF00 from 100 to 189, 0xFF0000
    // from 190.
    EXPECT_EQ(EventGaugeColour(0), 0x00C000u);
    EXPECT_EQ(EventGaugeColour(99), 0x00C000u);
    EXPECT_EQ(EventGaugeColour(100), 0xFFFF00u);
    EXPECT_EQ(EventGaugeColour(189), 0xFFFF00u);
    EXPECT_EQ(EventGaugeColour(190), 0xFF0000u);
    EXPECT_EQ(EventGaugeColour(200), 0xFF0000u);
}
