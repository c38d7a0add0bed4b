// Dialog placement against the main window and the message box's layout.
#include "core/DialogLayout.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

struct PlaceCase {
    const char* name;
    TwipsRect main;
    double clientHeight;
    double dialogWidth, dialogHeight;
    double screenWidth, screenHeight;
    double left, top;
};

// Printed by its name, so test names stay the same from build to build.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PlaceDialogTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceDialogTest, PlacesAgainstMainWindowAndScreen)
{
    const PlaceCase& c = GetParam();
    // The expected values of the cases work out as follows. In "centred", left is (9000 - 6000) /
    // 2 = 1500 and top is 940 plus (6000 - 3000) / 2 = 2440. In "narrower by more than 30", left
    // is (9000 - 8969) / 2 = 15.5, while a dialog just one wider, at 8970, gets 1425 instead. A
    // dialog whose right edge passes the screen's is pulled back to screenWidth - dialogWidth =
    // 15000 - 6000 = 9000. One larger than the screen gets 10000 - 12000 = -2000.
    const TwipsPoint p = PlaceDialogPosition(c.main, c.clientHeight, c.dialogWidth, c.dialogHeight, c.screenWidth,
                                             c.screenHeight);
    EXPECT_DOUBLE_EQ(p.left, c.left) << c.name;
    EXPECT_DOUBLE_EQ(p.top, c.top) << c.name;
}

// Main window 9000 x 7000 with a client area 6000 high: the caption, menu and
// frame take 1000, less the 60 of the lower frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceDialogTest,
    testing::Values(
        PlaceCase{"centred", {0, 0, 9000, 7000}, 6000, 6000, 3000, 20000, 15000, 1500, 940 + 1500},
        PlaceCase{"main window offset", {600, 300, 9000, 7000}, 6000, 6000, 3000, 20000, 15000, 2100, 300 + 940 + 1500},
        PlaceCase{"almost as wide as main", {0, 0, 9000, 7000}, 6000, 8970, 3000, 20000, 15000, 1425, 2440},
        PlaceCase{"narrower by more than 30", {0, 0, 9000, 7000}, 6000, 8969, 3000, 20000, 15000, 15.5, 2440},
        PlaceCase{"taller than the client area", {0, 0, 9000, 7000}, 6000, 6000, 6000, 20000, 15000, 1500, 1425},
        PlaceCase{"past the right screen edge", {10000, 0, 9000, 7000}, 6000, 6000, 3000, 15000, 15000, 9000, 2440},
        PlaceCase{"right edge exactly on the screen edge", {7500, 0, 9000, 7000}, 6000, 6000, 3000, 15000, 15000,
                  9000, 2440},
        PlaceCase{"past the bottom screen edge", {0, 9000, 9000, 7000}, 6000, 6000, 3000, 20000, 12000, 1500, 9000},
        PlaceCase{"larger than the screen", {0, 0, 9000, 7000}, 6000, 12000, 9000, 10000, 8000, -2000, -1000}),
    [](const testing::TestParamInfo<PlaceCase>& info) {
        // gtest accepts only letters, digits and '_' in parameter names, so "main window offset"
        // becomes "main_window_offset".
        std::string n = info.param.name;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(CentreInMdiClient, CentresAndNeverGoesAboveOrLeftOfTheCorner)
{
    // Each axis is centred on its own: (9000 - 3000) / 2 = 3000. A dialog larger than the client
    // on an axis is held at 0 on that axis, as in the 10000-wide case, whose top is still centred
    // at (6000 - 1000) / 2 = 2500.
    TwipsPoint p = CentreInMdiClientPosition(9000, 6000, 3000, 2000);
    EXPECT_DOUBLE_EQ(p.left, 3000);
    EXPECT_DOUBLE_EQ(p.top, 2000);
    p = CentreInMdiClientPosition(9000, 6000, 9000, 7000);
    EXPECT_DOUBLE_EQ(p.left, 0);
    EXPECT_DOUBLE_EQ(p.top, 0);
    p = CentreInMdiClientPosition(9000, 6000, 10000, 1000);
    EXPECT_DOUBLE_EQ(p.left, 0);
    EXPECT_DOUBLE_EQ(p.top, 2500);
}

TEST(MessageBoxLayout, YesNoQuestionOfOneLine)
{
    // The label is 240 per text line, and its top is (1800 - 1020 - 240) / 2 = 270. The buttons
    // sit at 1800 - 930 = 870, and the picture at (1800 - 1500) / 2 = 150. Two buttons of step
    // 1395 span 2490, so the first is at (7780 - 2490) / 2 = 2645.
    const MessageBoxLayout m = LayoutMessageBox(7780, 1800, 1, "Yes", "No", "");
    EXPECT_DOUBLE_EQ(m.label.left, 1200);
    EXPECT_DOUBLE_EQ(m.label.width, 6355);
    EXPECT_DOUBLE_EQ(m.label.height, 240);
    EXPECT_DOUBLE_EQ(m.label.top, 270);
    EXPECT_DOUBLE_EQ(m.pictureTop, 150);
    for (const auto& b : m.buttons)
        EXPECT_DOUBLE_EQ(b.top, 870);
    EXPECT_TRUE(m.buttons[0].visible);
    EXPECT_EQ(m.buttons[0].caption, "Yes");
    EXPECT_DOUBLE_EQ(m.buttons[0].left, 2645);
    EXPECT_TRUE(m.buttons[1].visible);
    EXPECT_EQ(m.buttons[1].caption, "No");
    EXPECT_DOUBLE_EQ(m.buttons[1].left, 4040);
    EXPECT_FALSE(m.buttons[2].visible);
}

TEST(MessageBoxLayout, TextLinesMoveTheLabel)
{
    // With three lines the label grows to 3 x 240 = 720, while the buttons stay 930 above the
    // bottom: 2400 - 930 = 1470.
    const MessageBoxLayout m = LayoutMessageBox(7780, 2400, 3, "OK", "", "");
    EXPECT_DOUBLE_EQ(m.label.height, 720);
    EXPECT_DOUBLE_EQ(m.label.top, (2400 - 1020 - 720) / 2.0);
    EXPECT_DOUBLE_EQ(m.pictureTop, 450);
    EXPECT_DOUBLE_EQ(m.buttons[0].top, 1470);
}

struct ButtonCase {
    const char* c1;
    const char* c2;
    const char* c3;
    // Expected caption and left of each button; an empty caption: hidden.
    const char* captions[3];
    double lefts[3];
};

TEST(MessageBoxLayout, ButtonsByCaptions)
{
    const double w = 7780;
    // A button shows only when its caption and every caption before it are non-empty, and an empty
    // first caption shows "OK". The shown group spans 1095 plus 1395 per further button and is
    // centred in w.
    const ButtonCase cases[] = {
        {"", "", "", {"OK", "", ""}, {(w - 1095) / 2, 0, 0}},
        {"", "No", "Cancel", {"OK", "", ""}, {(w - 1095) / 2, 0, 0}},
        {"Close", "", "", {"Close", "", ""}, {(w - 1095) / 2, 0, 0}},
        {"Retry", "", "Cancel", {"Retry", "", ""}, {(w - 1095) / 2, 0, 0}},
        {"Yes", "No", "", {"Yes", "No", ""}, {(w - 2490) / 2, (w - 2490) / 2 + 1395, 0}},
        {"Yes", "No", "Cancel", {"Yes", "No", "Cancel"}, {(w - 3885) / 2, (w - 3885) / 2 + 1395, (w - 3885) / 2 + 2790}},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(std::string(c.c1) + "|" + c.c2 + "|" + c.c3);
        const MessageBoxLayout m = LayoutMessageBox(w, 1800, 1, c.c1, c.c2, c.c3);
        for (int i = 0; i < 3; ++i) {
            // Only shown buttons have their caption and left checked; a hidden button's fields are
            // left unconstrained.
            const bool shown = *c.captions[i] != '\0';
            EXPECT_EQ(m.buttons[i].visible, shown) << "button " << i + 1;
            if (shown) {
                EXPECT_EQ(m.buttons[i].caption, QString(c.captions[i]));
                EXPECT_DOUBLE_EQ(m.buttons[i].left, c.lefts[i]);
            }
        }
    }
}

} // namespace
