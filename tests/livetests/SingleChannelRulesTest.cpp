// The single-channel capture's event reader, row and header texts, elapsed and
// delta times (cross-checked with GNU date), the listing taken into the held
// slots, and the channel scan's status line and dwell texts.

#include "core/NumberText.h"
#include "livetests/SingleChannelRules.h"
#include "support/OutsideProgram.h"

#include <QRandomGenerator>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// A fixed UTC start. A row's time is this start plus the event's milliseconds.
const QDateTime Start(QDate(2008, 8, 19), QTime(14, 0, 0), Qt::UTC);

TEST(SignalingEventRows, FourAndTwoBitRows)
{
    // Ten hex digits: 8 for the milliseconds, then one digit for each side. 0x0000044C is 1,100
    // ms, 5 is 0101 and A is 1010. The third argument marks the row with "*"; the fourth chooses
    // four-bit or two-bit columns.
    const auto e = ReadSignalingEvent("0000044C5A");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->milliseconds, 1100u);
    EXPECT_EQ(SignalingEventRow(*e, Start, false, true), "14:00:01.100" + QString(6, ' ') + "0101" + "    " + "1010");
    EXPECT_EQ(SignalingEventRow(*e, Start, true, true), "14:00:01.100    * 0101    1010");
    EXPECT_EQ(SignalingEventRow(*e, Start, false, false), "14:00:01.100" + QString(6, ' ') + " 01 " + "    " + " 10");
    EXPECT_EQ(CaptureHeaderLine(Start, true), "08/19/08          ABCD    ABCD");
    EXPECT_EQ(CaptureHeaderLine(Start, true).size(), 30);
    EXPECT_EQ(CaptureHeaderLine(Start, false), "08/19/08           AB      AB ");
    // An invalid start: times from midnight, no date made up.
    EXPECT_EQ(SignalingEventRow(*e, QDateTime(), false, true).left(12), "00:00:01.100");
    EXPECT_EQ(CaptureHeaderLine(QDateTime(), true).left(8), "--/--/--");
    // 36,000,000 ms is 10 hours; 14:00 plus 10 hours crosses midnight into 08/20/08.
    EXPECT_EQ(EventDate(Start, 36'000'000), "08/20/08");

    // Only exactly ten hex digits read: 9 or 11 characters, a G, a sign or nothing are refused.
    for (const char* bad : {"0000044C5", "0000044C5A0", "0000044C5G", "+000044C5A", ""})
        EXPECT_FALSE(ReadSignalingEvent(bad)) << bad;
    // An all-F line marks an empty slot. The windows tests fill unused status lines with it.
    EXPECT_TRUE(IsEmptyEventSlot("FFFFFFFFFF"));
}

TEST(SignalingEventRows, ElapsedAndDeltaTexts)
{
    // 0x15F90 is 90,000 ms, shown as 00:01:30. Hours do not wrap: 0xFFFFFFFF ms is 4,294,967 s,
    // which is 1193 h 2 min 47 s.
    EXPECT_EQ(ElapsedText(0x00015F90), "00:01:30");
    EXPECT_EQ(ElapsedText(0x0036EE80), "01:00:00");
    EXPECT_EQ(ElapsedText(0x0000EA60), "00:01:00");
    EXPECT_EQ(ElapsedText(0xFFFFFFFFu), "1193:02:47");

    // Zero is "0". Under a second, three digits and "Milliseconds". Above, leading zero fields
    // drop: 61,500 is "+ 01:01.500", and days come first, as in "100:00:00:00.000".
    const std::pair<std::int64_t, const char*> deltas[] = {
        {0, "0"},
        {5, "+ 005 Milliseconds"},
        {-250, "- 250 Milliseconds"},
        {1000, "+ 01.000"},
        {3000, "+ 03.000"},
        {61500, "+ 01:01.500"},
        {3600000, "+ 01:00:00.000"},
        {86400000 + 3600000 + 60000 + 1000 + 1, "+ 01:01:01:01.001"},
        {-(100LL * 86400000), "- 100:00:00:00.000"},
    };
    // Each delta is b minus a, with a fixed at 1,000,000.
    for (const auto& [d, text] : deltas)
        EXPECT_EQ(FormatDeltaTime(1'000'000, 1'000'000 + d), text) << d;
    EXPECT_EQ(GroupedNumber(13056), "13,056");
    EXPECT_EQ(GroupedNumber(0), "0");
}

// Row times and delta texts agree with GNU date on random cases, each set of
// cases read by one run of date.
TEST(SignalingEventRows, AgreeWithGnuDate)
{
    struct Case {
        QDateTime start;
        std::uint32_t ms;
        std::int64_t a, b;
    };
    // A fixed seed makes the cases the same on every run.
    QRandomGenerator rng(7);
    QList<Case> cases;
    QByteArray times, deltas;
    for (int i = 0; i < 12; ++i) {
        const qint64 startSecs = 1'200'000'000 + rng.bounded(400'000'000);
        // Milliseconds span the full 32 bits, up to about 49.7 days past the start.
        const std::uint32_t ms = rng.generate();
        // Both ends stay below 2^30 ms, about 12.4 days, so every difference stays within January
        // of 1970.
        const std::int64_t a = rng.bounded(1 << 30), b = rng.bounded(1 << 30);
        cases << Case{QDateTime::fromSecsSinceEpoch(startSecs, Qt::UTC), ms, a, b};
        times += "@" + QByteArray::number(startSecs + ms / 1000) + "\n";
        // The difference goes to date as an epoch time. %j counts January 1 as day 1, so the day
        // count is %j minus 1.
        deltas += "@" + QByteArray::number(std::abs(b - a) / 1000) + "\n";
    }
    kvtest::ProgramOptions timesIn, deltasIn;
    timesIn.input = times;
    deltasIn.input = deltas;
    // One run of date reads every line from standard input with -f -.
    const kvtest::ProgramRun ofDay = kvtest::RunProgram("date", {"-u", "-f", "-", "+%H:%M:%S %m/%d/%y"}, timesIn);
    ASSERT_TRUE(ofDay.ok()) << ofDay.problem();
    // The delta: GNU date splits the same difference into days and time.
    const kvtest::ProgramRun split = kvtest::RunProgram("date", {"-u", "-f", "-", "+%j %H %M %S"}, deltasIn);
    ASSERT_TRUE(split.ok()) << split.problem();
    const QStringList dayLines = QString::fromLatin1(ofDay.output).split('\n', Qt::SkipEmptyParts);
    const QStringList splitLines = QString::fromLatin1(split.output).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(dayLines.size(), cases.size());
    ASSERT_EQ(splitLines.size(), cases.size());

    for (qsizetype i = 0; i < cases.size(); ++i) {
        const auto& [start, ms, a, b] = cases[i];
        const QStringList out = dayLines[i].trimmed().split(' ');
        ASSERT_EQ(out.size(), 2);
        // date prints whole seconds only, so the row's milliseconds are added from ms % 1000.
        EXPECT_EQ(EventTimeOfDay(start, ms), out[0] + "." + QString::number(ms % 1000).rightJustified(3, '0'));
        EXPECT_EQ(EventDate(start, ms), out[1]);

        const std::int64_t d = std::abs(b - a);
        const QStringList f = splitLines[i].trimmed().split(' ');
        ASSERT_EQ(f.size(), 4);
        const int days = f[0].toInt() - 1;
        QStringList parts;
        // Fields are added from days down and dropped only while all before them are zero. The
        // seconds are always shown.
        if (days > 0)
            parts << QString::number(days).rightJustified(2, '0');
        if (!parts.isEmpty() || f[1].toInt() > 0)
            parts << f[1];
        if (!parts.isEmpty() || f[2].toInt() > 0)
            parts << f[2];
        QString expected = (b > a ? "+ " : "- ") + parts.join(':') + (parts.isEmpty() ? "" : ":") + f[3] + "."
            + QString::number(d % 1000).rightJustified(3, '0');
        // Under one second the millisecond form replaces the rest.
        if (d < 1000)
            expected = (b > a ? "+ " : "- ") + QString::number(d).rightJustified(3, '0') + " Milliseconds";
        EXPECT_EQ(FormatDeltaTime(a, b), expected) << a << " " << b;
    }
}

TEST(SignalingEventListingTest, TakesEventsDropsOddLinesAndStopsAtTheSlots)
{
    SignalingEventListing listing;
    QList<QByteArray> events;
    // One good line, then short, long and non-hex lines, then an incomplete "00000". The first
    // take adds only the first line.
    QByteArray buffer = "0000044C5A\r\n000004\r\n0000044C5A1\r\nZZZZZZZZZZ\r\n00000";
    auto p = listing.take(buffer, events);
    EXPECT_EQ(p.added, 1);
    EXPECT_FALSE(p.ended);
    // Completes the cut line as "000005DC11"; the ">" ends the listing.
    buffer += "5DC11\r\n>";
    p = listing.take(buffer, events);
    EXPECT_EQ(p.added, 1);
    EXPECT_TRUE(p.ended);
    EXPECT_EQ(events, (QList<QByteArray>{"0000044C5A", "000005DC11"}));

    // 13,100 events: 13,057 taken, one overflow, nothing past it.
    listing.reset();
    events.clear();
    QByteArray many;
    for (int i = 0; i < 13100; ++i)
        many += QByteArray::number(i, 16).rightJustified(8, '0') + "5A\r\n";
    int overflows = 0;
    // Fed 7,000 bytes at a time, so lines are cut across takes. Overflow is reported once though
    // lines keep coming past the slots.
    for (qsizetype at = 0; at < many.size(); at += 7000) {
        buffer += many.mid(at, 7000);
        overflows += listing.take(buffer, events).overflow;
    }
    EXPECT_EQ(events.size(), CapturedEventSlots);
    EXPECT_EQ(overflows, 1);
}

TEST(ScanStatusTest, FieldsAndDwellTexts)
{
    // State 2, channel 0x0C = 12 and 5 seconds. The dwell texts show time left: index 1 is 15 s,
    // so 15 - 5 = 10, and index 3 gives 60 - 1 = 59. No time left, or a negative one, gives "".
    const auto s = ReadScanStatus("020C05");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->state, 2);
    EXPECT_EQ(s->channel, 12);
    EXPECT_EQ(s->seconds, 5);
    EXPECT_EQ(DwellStatusText(1, *s->seconds), "Dwell Time: 10");
    EXPECT_EQ(DwellStatusText(1, 0x0F), "");
    EXPECT_EQ(DwellStatusText(0, 0x0F), "Dwell Time: Continuous");
    EXPECT_EQ(DwellStatusText(3, 1), "Dwell Time: 59");
    EXPECT_EQ(DwellStatusText(2, 40), "");
    // An unreadable channel field leaves the channel empty but still reads the seconds.
    const auto odd = ReadScanStatus("02ZZ05");
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->channel);
    EXPECT_EQ(odd->seconds, 5);
    // Refused: a non-hex state, too short, too long, empty, or a leading space.
    for (const char* bad : {"0Z0000", "0200", "0200000", "", " 20C05"})
        EXPECT_FALSE(ReadScanStatus(bad)) << bad;
    EXPECT_EQ(DwellTimeTexts().size(), 4);
}

} // namespace
