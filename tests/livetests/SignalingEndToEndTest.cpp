// The bit-error-rate and live signaling windows end to end: the whole program
// offscreen against the simulated unit over the pseudo-terminal (and once
// over TCP): pattern changes and resets reach the unit and the counters
// follow it, the sync lamp blinks on its error indication, AUTO follows the
// detected pattern, a refused pattern is said; the signaling lamps show the
// unit's nibbles on ESF, SF and E1, a lost frame sync reddens the caption;
// read-only sends nothing; link loss closes the windows.

#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "link/LinkLoss.h"
#include "livetests/LiveTestCommands.h"
#include "link/ui/Frontpanel.h"
#include "livetests/SignalingDisplayRules.h"
#include "livetests/ui/BERTesting.h"
#include "livetests/ui/FuncTraf.h"
#include "sim/SimLogon.h"
#include "sim/SimSignaling.h"
#include "support/LiveWindowRig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

constexpr std::uint32_t Green = 0x00C000, Grey = 0x808080;

struct LiveEndToEnd : kvtest::LiveWindowRig<::testing::TestWithParam<bool>> {
    void SetUp() override
    {
        ASSERT_TRUE(make(GetParam()));
        host.withChain([this](kvsim::SimChain& c) { configure(c); });
        ASSERT_TRUE(startLive());
    }
    virtual void configure(kvsim::SimChain&) {}

    template <class F>
    auto onSignaling(F f)
    {
        return host.withChain([&](kvsim::SimChain& c) { return f(*kvsim::unitSignaling(c.unit(0))); });
    }
    int polls(char mode) { return count(QString("winr %1").arg(mode) + "0"); }
    // Waits for n more polls in the mode.
    bool pollsPass(char mode, int n) { const int from = polls(mode); return waitFor([&] { return polls(mode) >= from + n; }); }
};

// ---------------------------------------------------------------- BER

using BerEndToEnd = LiveEndToEnd;

TEST_P(BerEndToEnd, PatternCountersLampAutoResetAndRefusal)
{
    withWindow<BERTesting>("MBERTesting", "BERTesting", [&](BERTesting& w) {
        EXPECT_EQ(w.cbxnbps->currentText(), " AUTO");
        ASSERT_TRUE(pollsPass('3', 1));
        // The site is on AUTO: the unit's detected pattern is selected without a command.
        ASSERT_TRUE(waitFor([&] { return w.cbxsbps->currentText() == " QRSS"; }));
        EXPECT_EQ(count("sbps qrss"), 0);
        ASSERT_TRUE(waitFor([&] { return w.SiteInSyncSeconds->text() != "--"; }));

        // Slow the unit's answer so the suspension can be seen; the unit
        // finds sync on the new pattern only at its third poll.
        host.withChain([](kvsim::SimChain& c) { c.knobs.delayMs = 600; });
        onSignaling([](kvsim::SimSignalingModel& m) { m.ber[0].syncAfterPolls = 2; });
        ASSERT_TRUE(waitFor([&] { return w.LEDStat[0]->colour() == Green; })) << "in sync on the old pattern";
        w.cbxnbps->setCurrentIndex(5);
        EXPECT_EQ(w.NtwkBitErrors->text(), "- -");
        EXPECT_EQ(w.NtwkInSyncSeconds->text(), "- -");
        EXPECT_EQ(w.LEDStat[0]->colour(), Grey);
        ASSERT_TRUE(waitFor([&] { return count("nbps 2e15-1") == 1; }));
        EXPECT_TRUE(app->state.windows.BerChangePending);
        EXPECT_EQ(w.LEDStat[0]->colour(), Grey);
        ASSERT_TRUE(waitFor([&] { return !app->state.windows.BerChangePending; }));
        host.withChain([](kvsim::SimChain& c) { c.knobs.delayMs = 0; });
        // No sync is shown before the unit reports it on the new pattern. The
        // report fills the counters and may paint the lamp within one turn of
        // the event loop: each look takes the lamp and the counter at the same
        // moment, and a lamp seen with the counters filled is no longer "before".
        QSet<std::uint32_t> beforeSync;
        ASSERT_TRUE(waitFor([&] {
            if (w.NtwkInSyncSeconds->text() != "- -")
                return true;
            beforeSync << w.LEDStat[0]->colour();
            return false;
        }));
        EXPECT_EQ(beforeSync, QSet<std::uint32_t>{Grey}) << "the old pattern's sync was shown";
        // The counters follow the unit.
        ASSERT_TRUE(waitFor([&] { return w.NtwkInSyncSeconds->text() != "- -" && w.NtwkInSyncSeconds->text() != "0"; }));
        ASSERT_TRUE(pollsPass('3', 2));
        const auto [errors, seconds] =
            onSignaling([](kvsim::SimSignalingModel& m) { return std::pair{m.ber[0].errors, m.ber[0].seconds}; });
        EXPECT_LE(w.NtwkInSyncSeconds->text().toInt(), int(seconds));
        EXPECT_GE(w.NtwkInSyncSeconds->text().toInt(), int(seconds) - 2);
        EXPECT_TRUE(w.sscNtwkReset->isEnabled());
        EXPECT_EQ(errors > 0, w.NtwkBitErrors->palette().color(QPalette::WindowText) == QColor(255, 0, 0));

        // The lamp: steady green in sync, blinking with the error indication.
        ASSERT_TRUE(waitFor([&] { return w.LEDStat[0]->colour() == Green; }));
        onSignaling([](kvsim::SimSignalingModel& m) { m.ber[0].errorIndication = true; });
        ASSERT_TRUE(pollsPass('3', 2));
        QSet<std::uint32_t> seen;
        EXPECT_TRUE(waitFor([&] {
            seen << w.LEDStat[0]->colour();
            return seen.size() >= 2;
        }));
        EXPECT_EQ(seen, (QSet<std::uint32_t>{Green, Grey})) << "blinks";
        onSignaling([](kvsim::SimSignalingModel& m) { m.ber[0].sync = false; });
        ASSERT_TRUE(pollsPass('3', 2));
        ASSERT_TRUE(waitFor([&] { return w.LEDStat[0]->colour() == Grey; }));

        // Reset of the site side.
        ASSERT_TRUE(waitFor([&] { return w.sscSiteReset->isEnabled(); }));
        QTest::mouseClick(w.sscSiteReset, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return count("sbcr") == 1; }));
        EXPECT_EQ(onSignaling([](kvsim::SimSignalingModel& m) { return m.ber[1].resets; }), 1);

        // A refused pattern is said; the change is no longer pending.
        onSignaling([](kvsim::SimSignalingModel& m) { m.refuse << "nbps"; });
        ASSERT_TRUE(waitFor([&] { return !app->state.windows.BerChangePending; }));
        w.cbxnbps->setCurrentIndex(2);
        ASSERT_TRUE(waitFor([&] { return ui.platformMessages.contains("|" + LiveCommandText::PatternRefused); }));
        EXPECT_FALSE(app->state.windows.BerChangePending);
    });
    EXPECT_FALSE(app->state.windows.BerTestOpen);
    EXPECT_EQ(app->state.unit.PollCommand.at(5), '0');
    ASSERT_TRUE(waitFor([&] { return polls('0') > 0; }));
}

// Closed while its reset was still unanswered, the window opens again with
// live counters and lamps, not blank until a new pattern is chosen.
TEST_P(BerEndToEnd, AChangeLeftPendingAtCloseDoesNotBlankTheNextOpening)
{
    withWindow<BERTesting>("MBERTesting", "BERTesting", [&](BERTesting& w) {
        ASSERT_TRUE(waitFor([&] { return w.sscSiteReset->isEnabled(); }));
        QTest::mouseClick(w.sscSiteReset, Qt::LeftButton);
        ASSERT_TRUE(app->state.windows.BerChangePending);
        // Closed at once: the reset goes out after the window has gone.
    });
    ASSERT_TRUE(waitFor([&] { return count("sbcr") == 1; }));
    ASSERT_TRUE(pollsPass('0', 2)) << "the reset has ended";
    withWindow<BERTesting>("MBERTesting", "BERTesting", [&](BERTesting& w) {
        ASSERT_TRUE(waitFor([&] { return w.SiteInSyncSeconds->text() != "--"; }));
        ASSERT_TRUE(waitFor([&] { return w.LEDStat[1]->colour() == Green; }));
        EXPECT_TRUE(w.sscSiteReset->isEnabled());
    });
}

// A stray character in the error indication leaves the counters counting
// (the lamp, which needs it, stays as the unit's sync says).
TEST_P(BerEndToEnd, AStrayErrorIndicationKeepsTheCountersGoing)
{
    onSignaling([](kvsim::SimSignalingModel& m) {
        m.ber[0].pattern = 5;
        m.errorIndicationNotHex = true;
    });
    app->state.logon.NetworkBerPattern = 5;
    withWindow<BERTesting>("MBERTesting", "BERTesting", [&](BERTesting& w) {
        ASSERT_TRUE(waitFor([&] { return w.NtwkInSyncSeconds->text() != "--"; }));
        const int shown = w.NtwkInSyncSeconds->text().remove(',').toInt();
        ASSERT_TRUE(waitFor([&] { return w.NtwkInSyncSeconds->text().remove(',').toInt() > shown; }));
        EXPECT_TRUE(w.sscNtwkReset->isEnabled());
    });
}

TEST_P(BerEndToEnd, ReadOnlySendsNothing)
{
    app->state.access.ReadOnlyAccess = true;
    withWindow<BERTesting>("MBERTesting", "BERTesting", [&](BERTesting& w) {
        ASSERT_TRUE(waitFor([&] { return w.SiteInSyncSeconds->text() != "--"; }));
        EXPECT_FALSE(w.cbxnbps->isEnabled());
        EXPECT_FALSE(w.sscSiteReset->isEnabled());
        w.resetClicked(true);
        w.patternChosen(false, 3);
        ASSERT_TRUE(pollsPass('3', 2));
        EXPECT_FALSE(w.sscSiteReset->isEnabled());
    });
    EXPECT_EQ(count("sbcr") + count("nbps 511"), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, BerEndToEnd, ::testing::Values(true, false),
                         kvtest::LineName());

// ---------------------------------------------------------------- signaling

using SignalingEndToEnd = LiveEndToEnd;

TEST_P(SignalingEndToEnd, EsfThenSfLampsFollowTheUnitAndLostSyncReddens)
{
    onSignaling([](kvsim::SimSignalingModel& m) { m.status->statusWord |= 0x2222 | 0x0200; });
    withWindow<FuncTraf>("MFuncTraf", "FuncTraf", [&](FuncTraf& w) {
        ASSERT_TRUE(pollsPass('2', 2));
        const auto nibbles = onSignaling([](kvsim::SimSignalingModel& m) { return m.nibbles; });
        for (int side = 0; side < 2; ++side)
            for (int c = 1; c <= 24; ++c)
                for (int bit = 1; bit <= 4; ++bit)
                    ASSERT_EQ(w.lampColour(SignalingLampIndex(c, bit, side, 24)),
                              (nibbles[side][c - 1] & (8 >> (bit - 1))) ? Green : Grey)
                        << side << " " << c << " " << bit;
        EXPECT_EQ(w.ssfLeft->title(), "Network");

        onSignaling([](kvsim::SimSignalingModel& m) {
            m.status->statusWord &= ~0x0200;
            m.nibbles[0].fill(0);
        });
        ASSERT_TRUE(waitFor([&] { return w.ssfLeft->title() == "Network - No Frame Sync"; }));
        EXPECT_EQ(w.captionColour(false), QColor(255, 0, 0));
        EXPECT_EQ(w.lampColour(SignalingLampIndex(1, 4, false, 24)), Green) << "frozen";
    });
    EXPECT_FALSE(app->state.poll.SignalingDisplayOpen);
    ASSERT_TRUE(waitFor([&] { return polls('0') > 0; }));

    // SF framing: only A and B.
    onSignaling([](kvsim::SimSignalingModel& m) {
        m.status->framingCode = 1;
        m.status->statusWord |= 0x0200;
        m.nibbles[0][0] = 1;
        m.nibbles[0][7] = 8;
    });
    ASSERT_TRUE(waitFor([&] { return !app->state.poll.CrcFraming; }));
    withWindow<FuncTraf>("MFuncTraf", "FuncTraf", [&](FuncTraf& w) {
        EXPECT_TRUE(w.lamp(SignalingLampIndex(1, 3, false, 24))->isHidden());
        ASSERT_TRUE(pollsPass('2', 2));
        // Channel 1 is 1 (D only): with two bits nothing lit; channel 8 is 8: A.
        EXPECT_EQ(w.lampColour(SignalingLampIndex(1, 1, false, 24)), Grey);
        EXPECT_EQ(w.lampColour(SignalingLampIndex(8, 1, false, 24)), Green);
        EXPECT_EQ(w.lampColour(SignalingLampIndex(8, 3, false, 24)), Grey);
    });
}

INSTANTIATE_TEST_SUITE_P(Lines, SignalingEndToEnd, ::testing::Values(true),
                         kvtest::LineName());

struct E1SignalingEndToEnd : LiveEndToEnd {
    void configure(kvsim::SimChain& c) override { kvsim::unitProfile(c.unit(0))->options = "0103010000000000"; }
};

TEST_P(E1SignalingEndToEnd, ThirtyChannelsAndLinkLossClosesTheWindows)
{
    onSignaling([](kvsim::SimSignalingModel& m) { m.status->statusWord |= 0x2222 | 0x0200; });
    withWindow<BERTesting>("MBERTesting", "BERTesting", [&](BERTesting& w) {
        ASSERT_TRUE(pollsPass('3', 1));
        app->linkLoss().HandleLinkLost();
        ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }));
    });
    EXPECT_FALSE(app->state.windows.BerTestOpen);
    ASSERT_TRUE(linkUp());
    withWindow<FuncTraf>("MFuncTraf", "FuncTrafE1", [&](FuncTraf& w) {
        EXPECT_EQ(w.channels(), 30);
        ASSERT_TRUE(pollsPass('2', 2));
        // Channel 29 carries 13 (A, B, D), channel 30 14 (A, B, C).
        EXPECT_EQ(w.lampColour(SignalingLampIndex(29, 4, false, 30)), Green);
        EXPECT_EQ(w.lampColour(SignalingLampIndex(29, 3, false, 30)), Grey);
        EXPECT_EQ(w.lampColour(SignalingLampIndex(30, 3, false, 30)), Green);
        EXPECT_EQ(w.lampColour(SignalingLampIndex(30, 4, false, 30)), Grey);
        host.closePty();
        ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }));
    });
    EXPECT_FALSE(app->state.poll.SignalingDisplayE1Open);
}

INSTANTIATE_TEST_SUITE_P(Lines, E1SignalingEndToEnd, ::testing::Values(true),
                         kvtest::LineName());

} // namespace
