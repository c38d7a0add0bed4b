// The single-channel capture and channel scan windows end to end against the
// simulated unit over the pseudo-terminal (and once over TCP): a held capture
// fetched with a paced "view", live rows while a capture runs, Stop starting
// a retrieval, full and overfull buffers, Cancel then Capture, the channel
// choice; the scan's chaser, dwell, skip and dwell choice; read-only; link
// loss.

#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "link/LinkLoss.h"
#include "link/ui/Frontpanel.h"
#include "livetests/SingleChannelRules.h"
#include "livetests/ui/ChanScan.h"
#include "livetests/ui/LiveTestsInstall.h"
#include "link/TaskRequests.h"
#include "livetests/ui/SigCapt.h"
#include "sim/SimLogon.h"
#include "sim/SimSignaling.h"
#include "support/LiveWindowRig.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The bool parameter goes to make and picks the line the simulated unit is reached over. The
// capture suite runs both values; the buffer and scan suites run only true.
struct SingleChannelEndToEnd : kvtest::LiveWindowRig<::testing::TestWithParam<bool>> {
    // Counts calls of the live-test beep hook installed in SetUp, so a test can check that one
    // finished retrieval beeped exactly once.
    int beeps = 0;

    void SetUp() override
    {
        ASSERT_TRUE(make(GetParam()));
        // The chain is set before the live session starts. Replies are paced at 20 ms in
        // 6,000-byte chunks, so a listing arrives in several pieces. The unit holds 20 signaling
        // events, which the window fetches as soon as it opens.
        host.withChain([](kvsim::SimChain& c) {
            kvsim::unitProfile(c.unit(0))->revision = "B12";
            c.knobs.streamPaceMs = 20;
            c.knobs.streamChunkBytes = 6000;
            kvsim::unitSignaling(c.unit(0))->makeEvents(20);
        });
        // Besides the beep counter, the callback sets StreamTicks to 2, so a stalled stream times
        // out after a few ticks. The test that needs only the prompt to end a listing raises it
        // again.
        ASSERT_TRUE(startLive([this] {
            setLiveTestBeep(*app, [this] { ++beeps; });
            app->state.timeouts.StreamTicks = 2;
        }));
    }
    // Runs f on the first unit's signaling model inside withChain and hands back what f returns.
    // Tests use it to read or change the unit's events, channel, dwell and scan state through the
    // host.
    template <class F>
    auto onUnit(F f)
    {
        return host.withChain([&](kvsim::SimChain& c) { return f(*kvsim::unitSignaling(c.unit(0))); });
    }
    // A retrieval is over when the capture button reads "Capture" again. During one, the button
    // reads "Cancel" or "--".
    bool retrieved(SigCapt& w)
    {
        return waitFor([&] { return w.butCapture->text() == "Capture"; });
    }
};

using SigCaptEndToEnd = SingleChannelEndToEnd;

// Opening sends one "scap" and one "view", so the held capture is fetched at once. Of its 20
// events, 8 rows show, and their header carries the unit's capture date.
TEST_P(SigCaptEndToEnd, HeldCaptureThenLiveCaptureThenStopRetrieves)
{
    withWindow<SigCapt>("MScCaptSig", "SigCapt", [&](SigCapt& w) {
        ASSERT_TRUE(retrieved(w));
        EXPECT_EQ(count("scap"), 1);
        EXPECT_EQ(count("view"), 1);
        EXPECT_EQ(w.lblTime->text(), "08/19/08          ABCD    ABCD");
        const auto events = onUnit([](kvsim::SimSignalingModel& m) { return m.events; });
        EXPECT_EQ(app->state.live.CapturedSignalingEvents, events);
        ASSERT_EQ(w.listCaptured->count(), 8);
        EXPECT_EQ(w.listCaptured->item(0)->text(), "14:00:01.100      0000    1111");
        EXPECT_EQ(beeps, 1);

        // A capture: live rows, then Stop fetches what it held.
        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        // The streamed extras print only on failure. They give the button text, status flags,
        // command log and platform messages, to show where the capture stalled.
        ASSERT_TRUE(waitFor([&] { return w.butCapture->text() == "Stop" && w.listCaptured->count() > 0; }))
            << w.butCapture->text().toStdString() << " " << app->state.poll.UnitStatusFlags << " "
            << host.commandLog().join(",").toStdString() << " msgs " << ui.platformMessages.join(";").toStdString()
            << " visible " << w.isVisible();
        // "scap" stays at 1: starting this capture after a completed retrieval adds only "capt".
        EXPECT_EQ(count("capt"), 1);
        EXPECT_EQ(count("scap"), 1);
        ASSERT_TRUE(waitFor([&] { return w.listCaptured->count() >= 4; }));
        // Stop logs a second "capt", and the retrieval that follows adds a second "view". The
        // window then holds exactly the unit's events.
        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        ASSERT_TRUE(retrieved(w));
        EXPECT_EQ(count("capt"), 2);
        EXPECT_EQ(count("view"), 2);
        EXPECT_EQ(app->state.live.CapturedSignalingEvents,
                  onUnit([](kvsim::SimSignalingModel& m) { return m.events; }));

        // Channel 07 chosen from 01: "chnm 07" once.
        w.cbxChNum->setCurrentIndex(0);
        emit w.cbxChNum->activated(0);
        // CommandListType 0 means no command list is pending, so the next choice is not refused as
        // busy.
        ASSERT_TRUE(waitFor([&] { return count("chnm 01") == 1 && app->state.cmd.CommandListType == 0; }));
        w.cbxChNum->setCurrentIndex(6);
        emit w.cbxChNum->activated(6);
        // The second activation of the same channel is a duplicate, so "chnm 07" is sent once and
        // the unit's selected channel becomes 7.
        emit w.cbxChNum->activated(6);
        ASSERT_TRUE(waitFor([&] { return count("chnm 07") == 1 && app->state.cmd.CommandListType == 0; }));
        EXPECT_EQ(onUnit([](kvsim::SimSignalingModel& m) { return m.selectedChannel; }), 7);
    });
    // Closing the window clears its open flag and the held events, and stops the unit's stream
    // with an ESC.
    EXPECT_FALSE(app->state.poll.SingleChannelCaptureOpen);
    EXPECT_TRUE(app->state.live.CapturedSignalingEvents.isEmpty());
    ASSERT_TRUE(waitFor([&] { return count("<ESC>") >= 1; }));
}

TEST_P(SigCaptEndToEnd, NoHeldCaptureListsNothingAndCaptureGoesOut)
{
    // The unit holds nothing: its listing is the prompt alone. Time-outs far
    // away: only that prompt can end the listing.
    onUnit([](kvsim::SimSignalingModel& m) { m.events.clear(); });
    // With 2,000 ticks no time-out can fire during the test. Only the ">" prompt can end the
    // listing here, and the window must still take an empty listing as finished.
    app->state.timeouts.StreamTicks = 2000;
    withWindow<SigCapt>("MScCaptSig", "SigCapt", [&](SigCapt& w) {
        ASSERT_TRUE(retrieved(w));
        EXPECT_EQ(w.listCaptured->count(), 0);
        EXPECT_TRUE(app->state.live.CapturedSignalingEvents.isEmpty());
        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return count("capt") == 1; }));
        ASSERT_TRUE(waitFor([&] { return w.butCapture->text() == "Stop"; }));
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join(";").toStdString();
    });
}

// Both line values run this suite, and LineName names each instance.
INSTANTIATE_TEST_SUITE_P(Lines, SigCaptEndToEnd, ::testing::Values(true, false),
                         kvtest::LineName());

using SigCaptBuffers = SingleChannelEndToEnd;

TEST_P(SigCaptBuffers, FullOverfullCancelledAndReadOnly)
{
    // Exactly UnitEventCapacity events: all are taken and the buffer-full text shows. With 8 rows
    // visible, the scroll bar's maximum is the capacity minus 8.
    onUnit([](kvsim::SimSignalingModel& m) { m.makeEvents(UnitEventCapacity); });
    withWindow<SigCapt>("MScCaptSig", "SigCapt", [&](SigCapt& w) {
        ASSERT_TRUE(retrieved(w));
        EXPECT_EQ(app->state.live.CapturedSignalingEvents.size(), UnitEventCapacity);
        EXPECT_EQ(w.lblStatus->text(), SigCapt::BufferFullText);
        EXPECT_EQ(w.VScroll1->maximum(), UnitEventCapacity - 8);
    });
    // 13,100 held (and odd lines): cut at the slots, the unit stopped.
    onUnit([](kvsim::SimSignalingModel& m) {
        // The three extra lines are malformed (short, long, not hex). The window skips them, keeps
        // CapturedEventSlots events and sends ESC to stop the unit.
        m.makeEvents(13100);
        m.extraViewLines = {"000004C5A", "0000044C5A1", "ZZZZZZZZZZ"};
    });
    withWindow<SigCapt>("MScCaptSig", "SigCapt", [&](SigCapt& w) {
        ASSERT_TRUE(retrieved(w));
        EXPECT_EQ(app->state.live.CapturedSignalingEvents.size(), CapturedEventSlots);
        EXPECT_GE(count("<ESC>"), 1);
    });
    // Cancel during a slow retrieval, then Capture: "scap" before "capt".
    host.withChain([](kvsim::SimChain& c) {
        // 120-byte chunks every 100 ms make the retrieval slow enough to press Cancel while rows
        // are still arriving.
        c.knobs.streamPaceMs = 100;
        c.knobs.streamChunkBytes = 120;
    });
    withWindow<SigCapt>("MScCaptSig", "SigCapt", [&](SigCapt& w) {
        ASSERT_TRUE(waitFor([&] { return w.butCapture->text() == "Cancel" && w.butCapture->isEnabled()
                                         && w.listCaptured->count() > 0; }));
        // The ESC count before Cancel, so that Cancel is seen to send one more.
        const int escs = count("<ESC>");
        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        ASSERT_TRUE(retrieved(w));
        EXPECT_GT(count("<ESC>"), escs);
        EXPECT_LT(app->state.live.CapturedSignalingEvents.size(), 13100);
        const int scaps = count("scap");
        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return count("capt") == 1; }));
        EXPECT_EQ(count("scap"), scaps + 1);
        const QStringList log = host.commandLog();
        // In the log, the last "scap" comes directly before the last "capt".
        EXPECT_EQ(log.lastIndexOf("scap") + 1, log.lastIndexOf("capt"));
    });
    // Read-only: a retrieval, but no capture or channel control.
    onUnit([](kvsim::SimSignalingModel& m) {
        m.capturing = false;
        // Clears bit 0x04 of the status flags, the bit the windows tests set while a capture runs,
        // so the unit reports no capture.
        m.status->statusFlags &= ~0x04;
        m.makeEvents(5);
        m.extraViewLines.clear();
    });
    host.withChain([](kvsim::SimChain& c) { c.knobs.streamPaceMs = 20; c.knobs.streamChunkBytes = 6000; });
    // The closed window's capture list may still be running: an opening now
    // would be told the unit is busy, as a user would be.
    ASSERT_TRUE(waitFor([&] { return !CommandListBusy(app->engine()); }));
    app->state.access.ReadOnlyAccess = true;
    const int capts = count("capt");
    withWindow<SigCapt>("MScCaptSig", "SigCapt", [&](SigCapt& w) {
        ASSERT_TRUE(retrieved(w));
        EXPECT_FALSE(w.butCapture->isEnabled());
        EXPECT_FALSE(w.cbxChNum->isEnabled());
        // The slots are called directly, past the disabled controls. The unchanged "capt" and
        // "chnm 04" counts show the window itself sends nothing when read-only.
        w.captureClicked();
        w.channelChosen(3);
    });
    EXPECT_EQ(count("capt"), capts);
    EXPECT_EQ(count("chnm 04"), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, SigCaptBuffers, ::testing::Values(true),
                         kvtest::LineName());

// ---------------------------------------------------------------- scan

using ChanScanEndToEnd = SingleChannelEndToEnd;

TEST_P(ChanScanEndToEnd, ScanDwellSkipDwellChoiceAndClose)
{
    withWindow<ChanScan>("MChanScan", "ChanScan", [&](ChanScan& w) {
        // Opening sends "scan". The button reads "Scan" once the unit's reply is in and the list
        // is idle.
        ASSERT_TRUE(waitFor([&] { return w.butScan->text() == "Scan" && w.butScan->isEnabled() && count("scan") == 1
                                         && app->state.cmd.CommandListType == 0; }));
        // Lamps 0 to 23 serve this unit, so lamp 24 stays hidden. Combo index 1 is "dwel 15
        // SECONDS"; index 2 is 30 and index 3 is 60.
        EXPECT_TRUE(w.LEDStat[24]->isHidden());
        EXPECT_EQ(w.cbxDwellTime->currentText(), "Continuous");

        w.cbxDwellTime->setCurrentIndex(1);
        ASSERT_TRUE(waitFor([&] { return count("dwel 15 SECONDS") == 1 && w.butScan->isEnabled(); }));
        EXPECT_TRUE(w.cbxDwellTime->isEnabled());

        // Scan sends "capt". While scanning, the chaser moves; on a dwell, the red lamp marks the
        // unit's scan channel.
        QTest::mouseClick(w.butScan, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return w.lblStatus->text() == "Scanning"; }));
        EXPECT_EQ(count("capt"), 1);
        const int before = w.chaserIndex();
        ASSERT_TRUE(waitFor([&] { return w.chaserIndex() != before; })) << "the chaser runs";
        ASSERT_TRUE(waitFor([&] { return w.lblStatus->text().startsWith("Dwell Time: "); }));
        const int dwelt = onUnit([](kvsim::SimSignalingModel& m) { return m.scanChannel; });
        EXPECT_EQ(w.redLamp(), dwelt);
        EXPECT_TRUE(w.butSkip->isEnabled());
        QTest::mouseClick(w.butSkip, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return count("skip") == 1; }));
        ASSERT_TRUE(waitFor([&] { return w.lblStatus->text() == "Scanning"; }));
        QTest::mouseClick(w.butScan, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return w.butScan->text() == "Scan"; }));
        // Stop is a second "capt", the same word as Scan.
        EXPECT_EQ(count("capt"), 2);
    });
    // Closing clears ChannelScanOpen and sends an ESC.
    EXPECT_FALSE(app->state.poll.ChannelScanOpen);
    ASSERT_TRUE(waitFor([&] { return count("<ESC>") >= 1; }));
}

// A dwell time the unit refuses is said, and the list goes back to the
// unit's own choice.
TEST_P(ChanScanEndToEnd, ARefusedDwellTimeIsSaidAndTheUnitsOwnIsShown)
{
    onUnit([](kvsim::SimSignalingModel& m) {
        // The unit's own choice is index 2 (30 seconds), and it refuses any "dwel".
        m.dwellIndex = 2;
        m.refuse << "dwel";
    });
    withWindow<ChanScan>("MChanScan", "ChanScan", [&](ChanScan& w) {
        ASSERT_TRUE(waitFor([&] { return w.cbxDwellTime->isEnabled() && app->state.cmd.CommandListType == 0; }));
        ASSERT_EQ(w.cbxDwellTime->currentIndex(), 2);
        w.cbxDwellTime->setCurrentIndex(3);
        // The refusal reaches the platform messages with a "|" prefix. The window then reads
        // "scan" again and puts the combo and DwellTimeIndex back to 2.
        ASSERT_TRUE(waitFor([&] { return ui.platformMessages.contains("|" + ChanScan::DwellRefusedText); }));
        EXPECT_EQ(count("dwel 60 SECONDS"), 1);
        ASSERT_TRUE(waitFor([&] { return count("scan") == 2 && app->state.cmd.CommandListType == 0; }));
        EXPECT_EQ(w.cbxDwellTime->currentIndex(), 2);
        EXPECT_EQ(app->state.live.DwellTimeIndex, 2);
        EXPECT_TRUE(w.cbxDwellTime->isEnabled());
    });
    EXPECT_EQ(onUnit([](kvsim::SimSignalingModel& m) { return m.dwellIndex; }), 2);
    EXPECT_EQ(count("dwel 30 SECONDS"), 0) << "the unit's value is never written back";
}

TEST_P(ChanScanEndToEnd, ReadOnlySendsNothingAndLinkLossClosesBoth)
{
    app->state.access.ReadOnlyAccess = true;
    // Scan state 1 (scanning): the button reads Stop but stays disabled in read-only mode.
    onUnit([](kvsim::SimSignalingModel& m) { m.scanState = 1; });
    withWindow<ChanScan>("MChanScan", "ChanScan", [&](ChanScan& w) {
        ASSERT_TRUE(waitFor([&] { return w.butScan->text() == "Stop"; }));
        EXPECT_FALSE(w.butScan->isEnabled());
        EXPECT_FALSE(w.cbxDwellTime->isEnabled());
        ASSERT_TRUE(waitFor([&] { return w.redLamp() >= 0 && !w.Timer1.isActive(); }));
        EXPECT_FALSE(w.butSkip->isEnabled());
        w.scanClicked();
        w.skipClicked();
        // Link loss closes the scan window. The calls just before it sent no "capt" or "skip".
        app->linkLoss().HandleLinkLost();
        ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }));
    });
    EXPECT_EQ(count("capt") + count("skip"), 0);
    app->state.access.ReadOnlyAccess = false;
    // Read-only is cleared before the link comes back, so the capture window below opens with full
    // control.
    ASSERT_TRUE(linkUp());
    app->state.access.ReadOnlyAccess = false;
    withWindow<SigCapt>("MScCaptSig", "SigCapt", [&](SigCapt& w) {
        ASSERT_TRUE(retrieved(w));
        // Link loss closes the capture window too and clears its open flag.
        app->linkLoss().HandleLinkLost();
        ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }));
    });
    EXPECT_FALSE(app->state.poll.SingleChannelCaptureOpen);
}

INSTANTIATE_TEST_SUITE_P(Lines, ChanScanEndToEnd, ::testing::Values(true),
                         kvtest::LineName());

} // namespace
