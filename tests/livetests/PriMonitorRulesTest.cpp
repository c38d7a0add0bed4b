// The PRI capture window's rules without widgets: the Capture button and
// status line through sequences of capture states (with and without read-only
// access, one beep per capture that fills), the call reference box's keys,
// and the settings writes as they go to the unit.

#include "link/CommandBuilder.h"
#include "livetests/PriMonitorRules.h"

#include <gtest/gtest.h>

using namespace kv;
namespace T = PriMonitorText;

namespace {

// One expected outcome per poll: the state digit and frame count fed in, then the caption, enabled
// flag and status line the button should show afterwards; the four flags default to false, so a
// row listing only five values expects no beep, no enabling and no click.
struct Step {
    int state;
    std::uint32_t frames;
    QString caption;
    bool enabled;
    QString status;
    bool beep = false;
    bool settings = false;
    bool viewPrint = false;
    bool click = false; // the user presses Capture or Stop before this status
};

// Runs one sequence on a single CaptureButtonState, so each step starts from what the previous one
// left; effects are checked per step and the summed beeps bound the whole sequence.
void run(const char* name, bool readOnly, const std::vector<Step>& steps)
{
    CaptureButtonState b;
    int beeps = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.click) {
            // startRequested is true only when the caption reads Capture at the press, and the
            // button disables itself until the next state arrives.
            b.startRequested = b.caption == T::Capture;
            b.enabled = false;
        }
        const CaptureStatusEffect e = ApplyCaptureState(b, s.state, s.frames, readOnly);
        beeps += e.beep;
        const std::string where = std::string(name) + " step " + std::to_string(i) + " S " + std::to_string(s.state);
        EXPECT_EQ(b.caption, s.caption) << where;
        EXPECT_EQ(b.enabled, s.enabled) << where;
        EXPECT_EQ(b.status, s.status) << where;
        EXPECT_EQ(e.beep, s.beep) << where;
        EXPECT_EQ(e.enableSettings, s.settings) << where;
        EXPECT_EQ(e.enableViewPrint, s.viewPrint) << where;
    }
    // A fill repeated over later polls must not beep again, so a sequence beeps once at most.
    EXPECT_LE(beeps, 1) << name;
}

} // namespace

TEST(PriMonitorRules, CaptureStatesMoveTheButtonAndTheStatusLine)
{
    // State 0 enables the settings once and the repeated 0 does nothing; 2 turns the button to
    // Stop; 1 at 40000 frames shows BufferFull with the single beep and enables settings and
    // View/Print, and its repeat does nothing.
    run("capture fills", false,
        {{0, 0, T::Capture, true, "", false, true, false},
         {0, 0, T::Capture, true, ""},
         {2, 10, T::Stop, true, T::Capturing, false, false, false, true},
         {2, 40000, T::Stop, true, T::Capturing},
         {1, 40000, T::Capture, true, T::BufferFull, true, true, true},
         {1, 40000, T::Capture, true, T::BufferFull}});
    // With read-only access the captions still change, but the button stays disabled and settings
    // are never enabled, while View/Print still is.
    run("read-only sees the captions but enables nothing", true,
        {{0, 3, T::Capture, false, "", false, false, true},
         {2, 5, T::Stop, false, T::Capturing},
         {3, 9, T::Capture, false, T::BufferFull, true, false, true},
         {3, 9, T::Capture, false, T::BufferFull}});
    run("stopped by the user", false,
        {{2, 1, T::Stop, true, T::Capturing},
         {0, 8, T::Capture, true, "", false, true, true, true}});
    // Without a click, state 0 after Stop first shows NoAction, disabled, with Capturing kept, and
    // only the next 0 returns to Capture.
    run("stopped elsewhere", false,
        {{6, 1, T::Stop, true, T::Capturing},
         {0, 8, T::NoAction, false, T::Capturing},
         {0, 8, T::Capture, true, "", false, true, true}});
    // State 7 shows WritingFlash and beeps; 5 and 4 keep it; 1 then shows BufferFull without
    // another beep.
    run("writing the flash drive", false,
        {{6, 1, T::Stop, true, T::Capturing},
         {7, 9, T::NoAction, false, T::WritingFlash, true},
         {5, 9, T::NoAction, false, T::WritingFlash},
         {4, 9, T::NoAction, false, T::WritingFlash},
         {1, 9, T::Capture, true, T::BufferFull, false, true, true}});
    run("other digits change nothing", false, {{8, 1, T::NoAction, false, ""}, {9, 1, T::NoAction, false, ""}});
    // Pressing Capture and then seeing 1 at once, or 3 after a later press, gives BufferFull with
    // no beep.
    run("fills between two polls", false,
        {{0, 0, T::Capture, true, "", false, true, false},
         {1, 2000, T::Capture, true, T::BufferFull, false, true, true, true},
         {1, 2000, T::Capture, true, T::BufferFull},
         {3, 2000, T::Capture, true, T::BufferFull, false, true, true, true}});

    CaptureButtonState b;
    EXPECT_TRUE(ApplyCaptureState(b, 5, 1, false).disableViewPrint);
}

TEST(PriMonitorRules, CallReferenceBoxKeysAndCompletion)
{
    struct Key { const char* text; bool selection; char key; bool accepted; };
    for (const Key& k : std::initializer_list<Key>{{"12", false, '3', true}, {"123", false, '4', false},
                                                   {"123", true, '4', true}, {"1", false, 'a', false},
                                                   {"", false, '#', false}})
        EXPECT_EQ(CrvBox::Accepts(k.text, k.selection, QChar(k.key)), k.accepted) << k.text << " " << k.key;

    struct Enter { const char* text; int caret; const char* shown; };
    // The cases fit zero padding on the left when the caret is at the end ("5" to "005") and on
    // the right when it is at 0 ("1" to "100"), with anything above 127 shown as 127 ("5" at 0
    // would be 500).
    for (const Enter& e : std::initializer_list<Enter>{{"", 0, "000"}, {"5", 1, "005"}, {"5", 0, "127"},
                                                       {"1", 0, "100"}, {"12", 2, "012"}, {"99", 0, "127"}})
        EXPECT_EQ(CrvBox::Complete(e.text, e.caret), e.shown) << e.text << " caret " << e.caret;

    // Changed gives the value to write or nothing: "200" clamps to 127; "128" clamps to the stored
    // 127 yet is still written; "127" matching the store and the two-digit "12" write nothing.
    EXPECT_EQ(CrvBox::Changed("200", 0), 127);
    EXPECT_EQ(CrvBox::Changed("128", 127), 127) << "clamped, written again";
    EXPECT_EQ(CrvBox::Changed("005", 0), 5);
    EXPECT_EQ(CrvBox::Changed("127", 127), std::nullopt);
    EXPECT_EQ(CrvBox::Changed("12", 0), std::nullopt);
    EXPECT_EQ(CrvBox::Text(5), "005");
}

TEST(PriMonitorRules, SettingsWritesAsTheUnitReadsThem)
{
    // An empty result from BuildCommand shows as "refused", so the last case checks a refusal.
    auto line = [](const CommandLine& l) { return BuildCommand(l.word, l.argument).value_or("refused"); };
    // The time-slot index goes out one higher in two digits: 15 as 16, 0 as 01.
    EXPECT_EQ(line(TimeSlotWrite(15)), "dchn 16\r");
    EXPECT_EQ(line(TimeSlotWrite(0)), "dchn 01\r");
    EXPECT_EQ(line(FlashWrite(true)), "ctfl enable\r");
    EXPECT_EQ(line(FlashWrite(false)), "ctfl disable\r");
    EXPECT_EQ(line(LayerWrite(0)), "layf all\r");
    EXPECT_EQ(line(LayerWrite(1)), "layf 3 only\r");
    EXPECT_EQ(line(Layer3Write(2)), "l3fi called number\r");
    EXPECT_EQ(line(Layer3Write(3)), "l3fi calling number\r");
    // The call reference goes out in four digits.
    EXPECT_EQ(line(CrvWrite(127)), "crvv 0127\r");
    EXPECT_EQ(line(CrvWrite(5)), "crvv 0005\r");
    EXPECT_EQ(line(NumberWrite(true, "555#")), "cpnu 555#\r");
    EXPECT_EQ(line(NumberWrite(false, "")), "canu \r") << "an empty number is a write";
    EXPECT_EQ(line(NumberWrite(false, "5\r\x1b")), "refused");
}
