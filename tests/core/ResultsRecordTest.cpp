// Results records: counter text form, clock slips, counter lines, alarm rows and
// names, the power-failure / partial-period line, the period caption.

#include "core/NumberText.h"
#include "core/ResultsRecord.h"

#include <gtest/gtest.h>

using namespace kv;

// Values up to 999,999 are grouped by threes with commas; anything larger, such as 1,000,000 or
// 0xFFFFFF (16,777,215), shows the cap with a leading plus sign instead of the number.
TEST(ResultsRecord, CounterTextFormUsesCommaGroupsAndCapsAbove999999)
{
    const struct { std::uint32_t value; const char* text; } cases[] = {
        {0, "0"},           {7, "7"},
        {999, "999"},       {1000, "1,000"},
        {65535, "65,535"},  {999999, "999,999"},
        {1000000, "+999,999"}, {0xFFFFFF, "+999,999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatCounter(c.value), c.text) << c.value;
}

// A signed raw count whose size is below 3 reads as 0. From 3 up it keeps its sign and is grouped
// like the counters, but it is never capped.
TEST(ResultsRecord, ClockSlipsCountFromThreeWithSignAndNoCap)
{
    const struct { std::int16_t raw; const char* text; } cases[] = {
        {0, "0"}, {2, "0"}, {-2, "0"}, {3, "3"}, {-3, "-3"},
        {-1234, "-1,234"}, {32767, "32,767"}, {-32767, "-32,767"},
        {INT16_MIN, "0"},  // its magnitude does not fit: counts as 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupedNumber(ClockSlipsCounted(c.raw)), c.text) << c.raw;
}

// The line is cut into two equal halves by its length. Twelve characters give 0F4240 and 0003E7,
// that is 1,000,000 and 999; eight give FFFF and 0000. Odd lengths and the empty line give no
// result at all.
TEST(ResultsRecord, CounterLineHalvesByLengthNotByRow)
{
    auto six = ParseCounterLine("0F42400003E7");
    ASSERT_TRUE(six);
    EXPECT_EQ(six->network, 1000000u);
    EXPECT_EQ(six->site, 999u);

    auto four = ParseCounterLine("FFFF0000");
    ASSERT_TRUE(four);
    EXPECT_EQ(four->network, 65535u);
    EXPECT_EQ(four->site, 0u);

    EXPECT_FALSE(ParseCounterLine("FFFF000"));
    EXPECT_FALSE(ParseCounterLine("0F42400003E70"));
    EXPECT_FALSE(ParseCounterLine(""));

    auto garbled = ParseCounterLine("00G10005");
    ASSERT_TRUE(garbled);
    EXPECT_FALSE(garbled->network) << "a half that is not hexadecimal does not read";
    EXPECT_EQ(garbled->site, 5u);
}

// The position counts from 1, followed by a length: (1,4) takes 08D4 and (7,2) takes 80. A field
// that runs past the end reads only the characters present. One that starts past the end, or holds
// a space or a minus sign, fails.
TEST(ResultsRecord, HexFieldReadsWhatIsThereAndRefusesNonHex)
{
    EXPECT_EQ(HexField("08D40280", 1, 4), 0x08D4u);
    EXPECT_EQ(HexField("08D40280", 7, 2), 0x80u);
    EXPECT_EQ(HexField("08D402", 5, 4), 0x02u) << "a field cut short reads as far as it goes";
    EXPECT_FALSE(HexField("08D4", 5, 2));
    EXPECT_FALSE(HexField("08 40280", 1, 4));
    EXPECT_FALSE(HexField("-1230280", 1, 4));
}

// The third argument switches names: Yellow Alarm becomes Remote Alarm, and B8ZS Detect becomes
// Dist. MF Alarm. Rows are compared at fixed indexes on both the network and the site side.
TEST(ResultsRecord, AlarmRowsInFixedOrderEachSideNamingItsOwn)
{
    auto rows = AlarmRows(0x02, 0x00, false);
    EXPECT_EQ(rows[0].network, "Signal Loss");
    EXPECT_EQ(rows[0].site, "");
    for (int r = 1; r < 5; ++r)
        EXPECT_TRUE(rows[r].network.isEmpty() && rows[r].site.isEmpty()) << r;

    rows = AlarmRows(0x09, 0x0C, false);
    EXPECT_EQ(rows[0].network, "Frame Loss");
    EXPECT_EQ(rows[0].site, "");
    EXPECT_EQ(rows[1].network, "Yellow Alarm");
    EXPECT_EQ(rows[1].site, "Yellow Alarm");
    EXPECT_EQ(rows[2].network, "");
    EXPECT_EQ(rows[2].site, "Blue Alarm");
    EXPECT_TRUE(rows[3].network.isEmpty() && rows[3].site.isEmpty() && rows[4].site.isEmpty());
    EXPECT_EQ(AlarmRows(0x09, 0x0C, true)[1].site, "Remote Alarm");

    rows = AlarmRows(0x18, 0x00, false);
    EXPECT_EQ(rows[0].network, "Yellow Alarm");
    EXPECT_EQ(rows[1].network, "B8ZS Detect");
    rows = AlarmRows(0x18, 0x00, true);
    EXPECT_EQ(rows[0].network, "Remote Alarm");
    EXPECT_EQ(rows[1].network, "Dist. MF Alarm");
}

// The network values differ only in their top three bits, and the site value is 0xE0, so those
// bits alone never count as an alarm. Row 0 then reads All OK on both sides, and the next row
// stays empty.
TEST(ResultsRecord, NoAlarmBitOnEitherSideReadsAllOk)
{
    for (std::uint8_t network : {0x00, 0x20, 0x40, 0x60, 0xE0}) {
        const auto rows = AlarmRows(network, 0xE0, false);
        EXPECT_EQ(rows[0].network, "All OK") << int(network);
        EXPECT_EQ(rows[0].site, "All OK");
        EXPECT_TRUE(rows[1].network.isEmpty());
    }
}

// 0x40 gives the power failure and 0x20 the partial period, both in that order when both are set.
// 0x9F has neither bit and gives an empty line.
TEST(ResultsRecord, PowerFailureAndPartialPeriodLine)
{
    EXPECT_EQ(PowerStatusLine(0x60), "( Power failure, Partial period )");
    EXPECT_EQ(PowerStatusLine(0x20), "( Partial period )");
    EXPECT_EQ(PowerStatusLine(0x40), "( Power failure )");
    EXPECT_EQ(PowerStatusLine(0x9F), "");
}

// The key reads as minute, hour, a category field, day, month and year, and the date is shown
// month first. The category is the field masked with 3: 00 gives the 15-minute window, 31 gives 1
// for the hour, 02 the running total, 07 gives 3 with no prefix, and 0E gives 2. A field that is
// not hexadecimal gives no caption.
TEST(ResultsRecord, PeriodCaptionByCategory)
{
    EXPECT_EQ(PeriodCaption(PeriodKey{"301400150311"}), "Current 15-minutes  14:30  03/15/11");
    EXPECT_EQ(PeriodCaption(PeriodKey{"001431150311"}), "Current Hour  14:00  03/15/11");
    EXPECT_EQ(PeriodCaption(PeriodKey{"000802150311"}), "Running Total Since  08:00  03/15/11");
    EXPECT_EQ(PeriodCaption(PeriodKey{"000807150311"}), "08:00  03/15/11") << "category 3 has no prefix";
    EXPECT_EQ(PeriodCaption(PeriodKey{"00080E150311"}), "Running Total Since  08:00  03/15/11") << "masked with 3";
    EXPECT_FALSE(PeriodCaption(PeriodKey{"00080G150311"}));
    // For field 35 the mode is 3, the field's first digit.
    EXPECT_EQ(PeriodKey{"000835150311"}.monitorMode(), 3);
}

// Index 4 names frame errors unless the framing carries CRC. Indexes past 9 have no text.
TEST(ResultsRecord, RowTextsNameCrcErrorsWhileFramingHasCrc)
{
    EXPECT_EQ(ResultQuantityText(0, false), "Bipolar Violations (Line):");
    EXPECT_EQ(ResultQuantityText(4, false), "Frame Errors (Path):");
    EXPECT_EQ(ResultQuantityText(4, true), "CRC Errors (Path):");
    EXPECT_EQ(ResultQuantityText(9, true), "Clock Slips:");
    EXPECT_EQ(ResultQuantityText(10, false), "");
}

TEST(ResultsRecord, RecordFromElevenLines)
{
    std::array<QByteArray, 11> lines{"301400150311", "0000010000FF", "00010002", "00000000", "00000000",
                                     "00000F000000", "00000000", "00000000", "00000000", "00000000", "FFFD0C09"};
    auto r = ParseResultsRecord(lines);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->network[0], 1u);
    EXPECT_EQ(r->site[0], 255u);
    EXPECT_EQ(r->site[1], 2u);
    EXPECT_EQ(r->network[4], 15u);
    EXPECT_EQ(r->clockSlips, -3);
    EXPECT_EQ(r->siteAlarms, 0x0C);
    EXPECT_EQ(r->networkAlarms, 0x09);

    // A single line of odd length makes the whole record fail.
    lines[3] = "0000000";
    EXPECT_FALSE(ParseResultsRecord(lines));
}
