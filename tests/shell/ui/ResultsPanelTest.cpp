// The Results panel offscreen: its design layout and texts, placement, and the
// link clean-up's reset.

#include "core/Twips.h"
#include "shell/ui/Results.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace kv;

namespace {
// Returns "<missing>" when no QLabel child has that object name, so a test can tell an absent
// label from one with empty text.
QString textOf(const QWidget& w, const char* name)
{
    const auto* l = w.findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<missing>");
}
} // namespace

TEST(ResultsPanel, StartsWithDashesRowTextsAndColumnHeads)
{
    Results r;
    EXPECT_EQ(textOf(r, "Label11"), "Network");
    EXPECT_EQ(textOf(r, "Label12"), "Site");
    EXPECT_EQ(textOf(r, "Label1"), "Bipolar Violations (Line):");
    EXPECT_EQ(textOf(r, "Label5"), "Frame Errors (Path):");
    EXPECT_EQ(textOf(r, "Label10"), "Clock Slips:");
    EXPECT_EQ(textOf(r, "Label13"), "Status:");
    // Only network value indices 0 to 8 are checked here, because index 9 exists on the site side
    // alone.
    for (int q = 0; q < 9; ++q)
        EXPECT_EQ(textOf(r, qPrintable(QString("NRslt(%1)").arg(q))), "--");
    EXPECT_EQ(textOf(r, "SRslt(9)"), "--");
    EXPECT_EQ(textOf(r, "NRslt(9)"), "<missing>") << "clock slips are counted on the site side only";
    EXPECT_EQ(textOf(r, "lblCaption"), "");
    EXPECT_EQ(r.barColour(), 0x808080u);

    const QLabel* n0 = r.NRslt[0];
    // Layout is written in twips and converted to pixels; the first value sits at 2880 by 600
    // twips and rows step 240 twips, so SRslt[9] lands at 600 + 2160 = 2760.
    EXPECT_EQ(n0->geometry().topLeft(), QPoint(twipsToPixels(2880), twipsToPixels(600)));
    EXPECT_TRUE(n0->alignment() & Qt::AlignRight);
    EXPECT_EQ(r.SRslt[9]->y(), twipsToPixels(600 + 240 * 9));
    // The alarm column starts at x 4320 and y 3000 twips, one 240-twip row per index.
    EXPECT_EQ(r.Sstat[4]->geometry().topLeft(), QPoint(twipsToPixels(4320), twipsToPixels(3000 + 240 * 4)));
    EXPECT_EQ(r.lblStatus->y(), twipsToPixels(4320));
}

TEST(ResultsPanel, PlacedRightOfTheFrontPanelWithTheCaptionAcrossItsWidth)
{
    Results r;
    // With a 1000-pixel host and a 320-pixel front panel, the panel starts at x 320 and is 680
    // pixels wide less a 120-twip margin.
    r.placeFor(1000, 320);
    EXPECT_EQ(r.pos(), QPoint(320, 0));
    EXPECT_EQ(r.width(), 1000 - 320 - twipsToPixels(120));
    EXPECT_EQ(r.lblCaption->width(), r.width());
    EXPECT_EQ(r.Picture1->width(), r.width());
}

TEST(ResultsPanel, LinkCleanUpPutsValuesBackToDashesAndTheBarToGrey)
{
    Results r;
    r.setText(ResultsView::Caption, 0, "Current Hour  14:00  03/15/11");
    r.setText(ResultsView::NetworkValue, 3, "12");
    r.setText(ResultsView::SiteValue, 9, "-3");
    r.setText(ResultsView::NetworkAlarm, 0, "Signal Loss");
    r.setText(ResultsView::StatusLine, 0, "( Power failure )");
    r.setText(ResultsView::Row4Label, 0, "CRC Errors (Path):");
    // The bar colour is shown through the Window role of Picture1's palette, so 0xFF0000 reads
    // back as QColor(255, 0, 0).
    r.setBarColour(0xFF0000);
    EXPECT_EQ(r.Picture1->palette().color(QPalette::Window), QColor(255, 0, 0));

    ClearResultsDisplay(r);
    EXPECT_EQ(textOf(r, "lblCaption"), "");
    EXPECT_EQ(textOf(r, "NRslt(3)"), "--");
    EXPECT_EQ(textOf(r, "SRslt(9)"), "--");
    EXPECT_EQ(textOf(r, "Nstat(0)"), "");
    EXPECT_EQ(textOf(r, "lblStatus"), "");
    EXPECT_EQ(textOf(r, "Label5"), "CRC Errors (Path):") << "the row label follows the framing, not the link";
    // Grey 0x808080 is QColor(128, 128, 128), matching the starting barColour.
    EXPECT_EQ(r.Picture1->palette().color(QPalette::Window), QColor(128, 128, 128));
}
