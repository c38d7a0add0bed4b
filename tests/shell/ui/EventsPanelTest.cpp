// The Events panel offscreen: it redraws from the event memory whenever its
// scroll bar moves (by the pager or by the user), with the fill gauge's colours,
// the red caption bar of a full memory, and the link clean-up's reset.

#include "core/Twips.h"
#include "shell/ui/Events.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Builds one event record as the unit's text. Example: record(5, 41) gives "00" + "05" + "3014" +
// "29" + "15" + "0311", which is code 41 written as two upper-case hex digits. The tests below
// read this record as date 03/15/11 and time 14:30:05, so the seconds come before "30" and "14",
// and the day comes before "03" and "11".
QByteArray record(int second, int code, const char* day = "15")
{
    return "00" + QByteArray::number(second).rightJustified(2, '0') + "3014"
        + QByteArray::number(code, 16).toUpper().rightJustified(2, '0') + QByteArray(day) + "0311";
}

// The memory is declared before the panel because the panel is built on a reference to it, and
// members are constructed in the order they are declared.
struct EventsRig {
    EventMemoryState memory;
    Events panel{memory};

    // The pager is moved to the new count after every record, so each append causes a redraw the
    // same way the program's own append path does.
    void append(const QByteArray& r)
    {
        AppendEventRecord(memory, r);
        SetEventPager(panel, memory.EventCount);
    }
    // The Date/Time, Network and Site texts of display row i, with rows counted from 0 to 5.
    QStringList row(int i) const
    {
        return {panel.lblDate[i]->text(), panel.lblNetwork[i]->text(), panel.lblSite[i]->text()};
    }
};

} // namespace

// Row i sits 600 + 240·i twips down, so the sixth row is at 1800 twips. The gauge's range of 200
// is the count at which the memory turns full in the colour test.
TEST(EventsPanel, StartsEmptyWithItsHeadsAndTheGaugeHidden)
{
    EventsRig r;
    EXPECT_EQ(r.panel.lblCaption->text(), "Captured Events");
    EXPECT_EQ(r.panel.lblDateTime->text(), "Date/Time");
    EXPECT_EQ(r.panel.lblNCaption->text(), "Network");
    EXPECT_EQ(r.panel.lblSCaption->text(), "Site");
    EXPECT_FALSE(r.panel.Gauge1->isVisibleTo(&r.panel));
    EXPECT_EQ(r.panel.VScroll1->value(), 1);
    EXPECT_EQ(r.panel.Gauge1->maximum(), 200);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.row(i), (QStringList{"", "", ""}));
    EXPECT_EQ(r.panel.lblDate[5]->y(), twipsToPixels(600 + 240 * 5));
}

// One record takes two rows: a left-aligned date row, then a right-aligned time row with code 41's
// text in the Site column. The redraw happens even though the scroll value stays at 1.
TEST(EventsPanel, FirstRecordRedrawsThroughThePagerEvenAtValueOne)
{
    EventsRig r;
    r.append(record(5, 41));
    EXPECT_EQ(r.panel.VScroll1->value(), 1);
    EXPECT_EQ(r.row(0), (QStringList{"03/15/11", "", ""}));
    EXPECT_TRUE(r.panel.lblDate[0]->alignment() & Qt::AlignLeft);
    EXPECT_EQ(r.row(1), (QStringList{"14:30:05", "", "Signal Loss Detected"}));
    EXPECT_TRUE(r.panel.lblDate[1]->alignment() & Qt::AlignRight);
    EXPECT_EQ(r.row(2), (QStringList{"", "", ""}));
    EXPECT_TRUE(r.panel.Gauge1->isVisibleTo(&r.panel));
    EXPECT_EQ(r.panel.Gauge1->value(), 1);
    EXPECT_EQ(r.panel.gaugeColour(), 0x00C000u);
}

// Codes 2 and 27 show in different columns (Site and Network). After scrolling back, a new record
// pulls the view forward again, and a record on a new day puts a fresh date row before its time
// row.
TEST(EventsPanel, FollowsTheNewestRecordsAndTheUserCanScrollBack)
{
    EventsRig r;
    for (int s = 1; s <= 5; ++s)
        r.append(record(s, s == 5 ? 27 : 2));
    EXPECT_EQ(r.panel.VScroll1->value(), 3);
    EXPECT_EQ(r.row(0), (QStringList{"14:30:03", "", "Power Up"}));
    EXPECT_EQ(r.row(2), (QStringList{"14:30:05", "Line 15-minute Errored Seconds", ""}));
    EXPECT_EQ(r.row(3), (QStringList{"", "", ""}));

    r.panel.VScroll1->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(r.row(0), (QStringList{"03/15/11", "", ""}));
    EXPECT_EQ(r.row(1)[0], "14:30:01");

    r.append(record(6, 1, "16"));
    EXPECT_EQ(r.panel.VScroll1->value(), 4);
    EXPECT_EQ(r.row(1), (QStringList{"14:30:05", "Line 15-minute Errored Seconds", ""}));
    EXPECT_EQ(r.row(2), (QStringList{"03/16/11", "", ""}));
    EXPECT_EQ(r.row(3), (QStringList{"14:30:06", "", "Power Failed"}));
}

// Appends accumulate from one step to the next: the gauge is green below 100, yellow from 100
// through 189 and red from 190. The caption bar stays grey until the count reaches 200.
TEST(EventsPanel, GaugeColoursAndFullMemory)
{
    EventsRig r;
    const struct { int count; std::uint32_t colour; } steps[] = {
        {99, 0x00C000}, {100, 0xFFFF00}, {189, 0xFFFF00}, {190, 0xFF0000}};
    for (const auto& s : steps) {
        while (r.memory.EventCount < s.count)
            r.append(record(1, 11));
        EXPECT_EQ(r.panel.gaugeColour(), s.colour) << s.count;
        EXPECT_EQ(r.panel.Gauge1->value(), s.count);
        EXPECT_EQ(r.panel.captionBarColour(), 0x808080u);
    }
    while (r.memory.EventCount < 200)
        r.append(record(1, 11));
    EXPECT_EQ(r.panel.captionBarColour(), 0xFF0000u);
}

// The clean-up zeroes both the count and the scroll range. The record appended afterwards is drawn
// again from the top, with its time in row 1 under a date row.
TEST(EventsPanel, LinkCleanUpEmptiesTheRowsAndTheScrollBar)
{
    EventsRig r;
    for (int s = 1; s <= 6; ++s)
        r.append(record(s, 2));
    ClearEventsDisplay(r.panel, r.memory);
    EXPECT_EQ(r.memory.EventCount, 0);
    EXPECT_EQ(r.panel.VScroll1->minimum(), 0);
    EXPECT_EQ(r.panel.VScroll1->maximum(), 0);
    EXPECT_EQ(r.panel.VScroll1->value(), 0);
    EXPECT_EQ(r.panel.Gauge1->value(), 0);
    EXPECT_EQ(r.panel.captionBarColour(), 0x808080u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.row(i), (QStringList{"", "", ""}));

    r.append(record(7, 10));
    EXPECT_EQ(r.row(1), (QStringList{"14:30:07", "", "All Results Cleared"}));
}

// placeFor(900, 300) puts the panel at x 0 just below the given height and 120 twips narrower than
// the width. The scroll bar's right edge is checked only after show(), because the layout settles
// then.
TEST(EventsPanel, PlacedUnderTheResultsWithTheScrollBarAtTheRightEdge)
{
    EventsRig r;
    r.panel.placeFor(900, 300);
    EXPECT_EQ(r.panel.pos(), QPoint(0, 300));
    EXPECT_EQ(r.panel.width(), 900 - twipsToPixels(120));
    EXPECT_EQ(r.panel.height(),
              r.panel.lblCaption->height() + r.panel.VScroll1->height() + r.panel.Picture3->height());
    r.panel.show();
    EXPECT_EQ(r.panel.VScroll1->x() + r.panel.VScroll1->width(), r.panel.width());
}
