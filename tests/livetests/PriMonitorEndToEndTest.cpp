// The PRI D-channel capture window end to end: the whole program offscreen
// against the simulated E1 unit over TCP loopback (and the pseudo-terminal for
// the capture itself). The settings read offers 32 time slots and a choice
// writes "dchn"; a capture runs until the memory is full with one beep; a
// read-only user changes nothing; listings arrive paced and are taken as they
// come, stopped by Close, given up after a stall, and bounded; link loss and a
// refused setting close the window.

#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "link/ui/Frontpanel.h"
#include "livetests/PriMonitorRules.h"
#include "livetests/ui/LiveTestsInstall.h"
#include "livetests/ui/PRIMon.h"
#include "sim/SimLive.h"
#include "sim/SimLogon.h"
#include "support/LiveWindowRig.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;
namespace T = PriMonitorText;

namespace {

// End-to-end tests that run the whole application offscreen through LiveWindowRig against a
// simulated chain, reached over TCP or, when the parameter is true, the pseudo-terminal. SetUp
// makes unit 0 an E1 with room for 1000 frames and routes the live-test beep into a counter.
// onLive runs a function on the unit's simulated live model inside the chain, so the test can set
// up or read the unit's state. withWindow opens PRIMon from the Application menu and runs the body
// while it is shown. The helpers wait for the settings read (Close enabled) or for a held capture
// to become viewable. Counting commands in the host log shows what was written, how often the unit
// was polled and when a listing was stopped.
struct PriMonitorEndToEnd : kvtest::LiveWindowRig<::testing::TestWithParam<bool>> {
    int beeps = 0;

    void SetUp() override
    {
        ASSERT_TRUE(make(GetParam()));
        host.withChain([](kvsim::SimChain& c) {
            kvsim::unitProfile(c.unit(0))->options = "0102010000000000"; // E1
            kvsim::unitLive(c.unit(0))->pri.capacity = 1000;
        });
        // Ticks of 50 ms: the time-outs of the listings pass four times as fast.
        ASSERT_TRUE(startLive([this] { setLiveTestBeep(*app, [this] { ++beeps; }); }));
    }

    template <class F>
    auto onLive(F f)
    {
        // withChain returns whatever f returns, so onLive can read model values as well as set
        // them, as the timeSlot wait does.
        return host.withChain([&](kvsim::SimChain& c) { return f(*kvsim::unitLive(c.unit(0))); });
    }

    // Opens the window from the Application menu and runs body while it is
    // shown; returns once the window has closed.
    void withWindow(const std::function<void(PRIMon&)>& body)
    {
        LiveWindowRig::withWindow<PRIMon>("MISDN", "PRIMon", body);
    }
    // Waits for the settings read: Close becomes available.
    bool settingsRead(PRIMon& w) { return waitFor([&] { return w.butClose->isEnabled(); }); }
    // A capture the unit holds when the window opens.
    void holdCapture(int frames)
    {
        // With frames held and the buffer full, the window finds a finished capture when it opens,
        // which enables View.
        onLive([&](kvsim::SimLiveModel& m) {
            m.pri.frames = std::uint32_t(frames);
            m.pri.bufferFull = true;
        });
    }
    bool viewable(PRIMon& w) { return waitFor([&] { return w.butView->isEnabled(); }); }
};

TEST_P(PriMonitorEndToEnd, SettingsTimeSlotAndACaptureThatFillsTheMemory)
{
    withWindow([&](PRIMon& w) {
        ASSERT_TRUE(settingsRead(w));
        // Settings are read once with "prim". E1 offers slots "01" to "32", and the unit's
        // starting slot shows as "24".
        EXPECT_EQ(count("prim"), 1);
        ASSERT_EQ(w.cbxDchan->count(), 32);
        EXPECT_EQ(w.cbxDchan->itemText(0), "01");
        EXPECT_EQ(w.cbxDchan->itemText(31), "32");
        EXPECT_EQ(w.cbxDchan->currentText(), "24");
        ASSERT_TRUE(waitFor([&] { return w.butCapture->text() == T::Capture && w.cbxDchan->isEnabled(); }));
        // The sixth character of PollCommand is '1' while the window is open and goes back to '0'
        // once it closes.
        EXPECT_EQ(app->state.unit.PollCommand.at(5), '1');
        EXPECT_FALSE(w.butView->isEnabled()) << "no frames held";
        EXPECT_EQ(w.lblWrittenVal->text(), "--");

        w.cbxDchan->setCurrentIndex(15);
        // setCurrentIndex alone writes nothing; the activated signal, as a user's choice would
        // raise, sends "dchn 16", which is index 15 plus one in two digits.
        emit w.cbxDchan->activated(15);
        ASSERT_TRUE(waitFor([&] { return count("dchn 16") == 1; }));
        EXPECT_EQ(app->state.live.pri.TimeSlotIndex, 15);
        EXPECT_EQ(host.withChain([](kvsim::SimChain& c) { return kvsim::unitLive(c.unit(0))->pri.timeSlot; }), 16);

        ASSERT_TRUE(waitFor([&] { return w.butCapture->isEnabled(); }));
        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        // Clicking Capture disables the button and the slot choice at once. The button comes back
        // as Stop once the unit reports the capture running.
        EXPECT_FALSE(w.butCapture->isEnabled());
        EXPECT_FALSE(w.cbxDchan->isEnabled());
        ASSERT_TRUE(waitFor([&] { return w.butCapture->text() == T::Stop; }));
        EXPECT_EQ(count("capt"), 1);
        EXPECT_EQ(w.lblStatus->text(), T::Capturing);
        EXPECT_TRUE(w.butCapture->isEnabled());
        // Reaching the 1000-frame capacity shows BufferFull and the frame count, enables View, and
        // beeps once.
        ASSERT_TRUE(waitFor([&] { return w.lblStatus->text() == T::BufferFull; }));
        EXPECT_EQ(w.lblFrmCntVal->text(), "1000");
        EXPECT_EQ(w.butCapture->text(), T::Capture);
        EXPECT_TRUE(w.butView->isEnabled());
        EXPECT_EQ(beeps, 1);
        // Later "winr 10" polls that still find the buffer full must not beep again.
        const int polls = count("winr 10");
        ASSERT_TRUE(waitFor([&] { return count("winr 10") >= polls + 3; }));
        EXPECT_EQ(beeps, 1) << "one beep per capture";
    });
    EXPECT_EQ(app->state.unit.PollCommand.at(5), '0');
    EXPECT_FALSE(app->state.poll.PriMonitorOpen);
}

// The unit never reports the capture running: it filled between two polls.
TEST_P(PriMonitorEndToEnd, ACaptureThatFillsBetweenTwoPollsEndsAsBufferFull)
{
    // Filling the whole capacity in one poll means the window never sees the capture running. It
    // must still end as BufferFull with every control enabled again.
    onLive([](kvsim::SimLiveModel& m) { m.pri.framesPerPoll = m.pri.capacity; });
    withWindow([&](PRIMon& w) {
        ASSERT_TRUE(settingsRead(w));
        ASSERT_TRUE(waitFor([&] { return w.butCapture->isEnabled() && w.butCapture->text() == T::Capture; }));
        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return w.lblStatus->text() == T::BufferFull; }));
        EXPECT_EQ(count("capt"), 1);
        EXPECT_EQ(w.butCapture->text(), T::Capture);
        EXPECT_TRUE(w.butCapture->isEnabled());
        EXPECT_TRUE(w.butView->isEnabled());
        EXPECT_TRUE(w.butPrint->isEnabled());
        EXPECT_TRUE(w.cbxDchan->isEnabled());
        EXPECT_EQ(w.lblFrmCntVal->text(), "1000");
    });
}

TEST_P(PriMonitorEndToEnd, ReadOnlyEnablesNoWrite)
{
    // Read-only access is set before the window opens, so the settings read enables no control
    // that writes.
    app->state.access.ReadOnlyAccess = true;
    withWindow([&](PRIMon& w) {
        ASSERT_TRUE(settingsRead(w));
        ASSERT_TRUE(waitFor([&] { return w.butCapture->text() == T::Capture; }));
        EXPECT_FALSE(w.butCapture->isEnabled());
        for (QWidget* c : {static_cast<QWidget*>(w.cbxDchan), static_cast<QWidget*>(w.chkCTFL),
                           static_cast<QWidget*>(w.optLayer[0]), static_cast<QWidget*>(w.optLayer[1]),
                           static_cast<QWidget*>(w.mskCRV), static_cast<QWidget*>(w.tbxCalledParty)})
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        // Even a click that reached the window is refused where commands are queued.
        w.captureClicked();
        ASSERT_FALSE(ui.platformMessages.isEmpty());
        EXPECT_TRUE(ui.platformMessages.last().contains("read-only"));
        // A capture started elsewhere is shown.
        onLive([](kvsim::SimLiveModel& m) { m.pri.capturing = true; });
        ASSERT_TRUE(waitFor([&] { return w.butCapture->text() == T::Stop; }));
        EXPECT_FALSE(w.butCapture->isEnabled());
    });
    EXPECT_EQ(count("capt"), 0);
}

TEST_P(PriMonitorEndToEnd, SettingsOutOfRangeAreShownMarkedAndCanBeWritten)
{
    onLive([](kvsim::SimLiveModel& m) {
        // Slot 33 and CRV 200 are out of range for an E1. Each shows the unit's value as
        // placeholder text with no selection or text, with the outOfRange property set.
        m.pri.timeSlot = 33; // past the 32 of an E1
        m.pri.crv = 200;
        m.pri.layerFilter = 1;
        m.pri.layer3Filter = 2;
        m.pri.calledNumber = "5551234";
    });
    withWindow([&](PRIMon& w) {
        ASSERT_TRUE(settingsRead(w));
        ASSERT_TRUE(waitFor([&] { return w.cbxDchan->isEnabled(); }));
        EXPECT_EQ(count("prim"), 1) << "read once, not refused and asked again";
        // What is in range is shown; what is not shows the unit's value, marked.
        EXPECT_TRUE(w.optLayer[1]->isChecked());
        EXPECT_TRUE(w.optFilter[2]->isChecked());
        EXPECT_EQ(w.tbxCalledParty->text(), "5551234");
        EXPECT_FALSE(w.tbxCalledParty->property("outOfRange").toBool());
        EXPECT_EQ(w.cbxDchan->currentIndex(), -1);
        EXPECT_EQ(w.cbxDchan->placeholderText(), "33");
        EXPECT_TRUE(w.cbxDchan->property("outOfRange").toBool());
        EXPECT_EQ(w.cbxDchan->toolTip(), T::OutOfRange("33"));
        EXPECT_EQ(w.mskCRV->text(), "");
        EXPECT_EQ(w.mskCRV->placeholderText(), "200");
        EXPECT_TRUE(w.mskCRV->property("outOfRange").toBool());

        // A valid choice writes it and the mark goes.
        w.cbxDchan->setCurrentIndex(4);
        emit w.cbxDchan->activated(4);
        ASSERT_TRUE(waitFor([&] { return count("dchn 05") == 1; }));
        EXPECT_FALSE(w.cbxDchan->property("outOfRange").toBool());
        EXPECT_EQ(w.cbxDchan->toolTip(), "");
        EXPECT_TRUE(w.mskCRV->property("outOfRange").toBool());
        ASSERT_TRUE(waitFor([&] { return onLive([](kvsim::SimLiveModel& m) { return m.pri.timeSlot; }) == 5; }));
        EXPECT_TRUE(w.isVisible());
    });
    // The stored time-slot index is 4, the chosen index, not 5.
    EXPECT_EQ(app->state.live.pri.TimeSlotIndex, 4);
}

// Each test runs once per line type, named Tcp or Pty after the parameter.
INSTANTIATE_TEST_SUITE_P(Lines, PriMonitorEndToEnd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Pty" : "Tcp"; });

// Listing tests form their own suite so they can be instantiated over TCP alone.
struct PriListingEndToEnd : PriMonitorEndToEnd {};

TEST_P(PriListingEndToEnd, PacedListingWithLineFeedsThenTheFirstFrameExpanded)
{
    // Two stream ticks, 50 ms pacing and 500-byte chunks make the listing arrive in pieces across
    // many time-outs.
    app->state.timeouts.StreamTicks = 2;
    host.withChain([](kvsim::SimChain& c) {
        c.knobs.streamPaceMs = 50;
        c.knobs.streamChunkBytes = 500;
        kvsim::unitLive(c.unit(0))->splitCrLf = true;
    });
    holdCapture(2000);
    withWindow([&](PRIMon& w) {
        ASSERT_TRUE(settingsRead(w));
        ASSERT_TRUE(viewable(w));
        QTest::mouseClick(w.butView, Qt::LeftButton);
        EXPECT_EQ(w.windowTitle(), T::ViewCaption);
        EXPECT_FALSE(w.butClose2->isEnabled());
        ASSERT_TRUE(waitFor([&] { return w.listCondensed->count() > 8; }));
        // While rows arrive, the list is disabled and follows the newest rows, with the current
        // row kept five from the end.
        EXPECT_FALSE(w.listCondensed->isEnabled()) << "no click while the listing arrives";
        EXPECT_EQ(w.listCondensed->currentRow(), w.listCondensed->count() - 5) << "the newest rows in view";
        // The message prints the row count, the last commands and the unread reply text, to show
        // where a stalled listing stopped.
        ASSERT_TRUE(waitFor([&] { return w.listCondensed->count() == 2000 && w.butClose2->isEnabled(); }))
            << w.listCondensed->count() << " " << host.commandLog().mid(host.commandLog().size() - 12).join(",").toStdString()
            << " left " << app->engine().ReplyBuffer.right(40).toStdString();
        EXPECT_GE(count("<LF>"), 1) << "a line feed after 40 time-outs with data";
        // Each row is the unit's view line with one leading space.
        EXPECT_EQ(w.listCondensed->item(0)->text(), " " + QString::fromLatin1(onLive([](kvsim::SimLiveModel& m) {
                      return m.viewLine(0);
                  })));
        // Once the listing ends, frame 0 is expanded with "vexp 0000", and the expanded text
        // carries no trailing newline.
        EXPECT_EQ(count("vexp 0000"), 1);
        EXPECT_TRUE(w.txtExpanded->toPlainText().startsWith(" FRAME 00001\n L2: SAPI 0"));
        EXPECT_FALSE(w.txtExpanded->toPlainText().endsWith('\n'));
        EXPECT_TRUE(w.listCondensed->isEnabled());

        // Another row: its text replaces the first; a frame the unit refuses says so.
        w.listCondensed->setCurrentRow(7);
        ASSERT_TRUE(waitFor([&] { return w.txtExpanded->toPlainText().startsWith(" FRAME 00008"); }));
        onLive([](kvsim::SimLiveModel& m) { m.viewLines = 3; });
        w.listCondensed->setCurrentRow(1500);
        ASSERT_TRUE(waitFor([&] { return w.txtExpanded->toPlainText() == T::FrameNotAvailable; }));
        // Close on the listing view brings back the capture caption and the Capture button.
        QTest::mouseClick(w.butClose2, Qt::LeftButton);
        EXPECT_EQ(w.windowTitle(), T::CaptureCaption);
        EXPECT_TRUE(w.butCapture->isVisible());
    });
}

// Polls of the PRI capture's mode the unit has answered so far.
int priPolls(const QStringList& log)
{
    // Counts log entries beginning "winr 1", the PRI capture-mode polls.
    return int(std::count_if(log.begin(), log.end(), [](const QString& c) { return c.startsWith("winr 1"); }));
}

TEST_P(PriListingEndToEnd, EmptyListingReturnsWithNoMatchingFrames)
{
    holdCapture(5);
    // Time-outs far away: only the prompt can end the listing.
    app->state.timeouts.StreamTicks = 2000;
    withWindow([&](PRIMon& w) {
        ASSERT_TRUE(settingsRead(w));
        ASSERT_TRUE(viewable(w));
        // viewLines is set to 0 only after View is enabled, so the listing holds the prompt alone.
        // The result is NoFrames, one beep and no expand command.
        onLive([](kvsim::SimLiveModel& m) { m.viewLines = 0; });
        const int before = beeps;
        QTest::mouseClick(w.butView, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return w.lblStatus->text() == T::NoFrames; }));
        EXPECT_EQ(w.windowTitle(), T::CaptureCaption);
        EXPECT_EQ(beeps, before + 1);
        EXPECT_EQ(count("vexp 0000"), 0);
        // The listing of the prompt alone has ended: the status poll goes on.
        const int polls = priPolls(host.commandLog());
        EXPECT_TRUE(waitFor([&] { return priPolls(host.commandLog()) >= polls + 2; }));
        EXPECT_TRUE(w.isVisible());
    });
}

TEST_P(PriListingEndToEnd, PauseBeforeThePromptStillEndsTheListing)
{
    // Every row is in and taken before the prompt comes on its own.
    app->state.timeouts.StreamTicks = 4;
    host.withChain([](kvsim::SimChain& c) {
        c.knobs.streamPaceMs = 20;
        c.knobs.streamChunkBytes = 4000;
        // The prompt follows the last row only after 700 ms. With four-tick time-outs the listing
        // must still end on the prompt, expand frame 1, and not leave the link panel reading
        // "Loading...".
        kvsim::unitLive(c.unit(0))->promptPauseMs = 700;
    });
    holdCapture(200);
    withWindow([&](PRIMon& w) {
        ASSERT_TRUE(settingsRead(w));
        ASSERT_TRUE(viewable(w));
        QTest::mouseClick(w.butView, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return w.butClose2->isEnabled(); }));
        EXPECT_EQ(w.listCondensed->count(), 200);
        EXPECT_EQ(count("vexp 0000"), 1);
        EXPECT_TRUE(w.txtExpanded->toPlainText().startsWith(" FRAME 00001"));
        EXPECT_NE(app->frontpanel()->pnlLink->text(), "Loading...");
        EXPECT_TRUE(w.isVisible());
    });
}

TEST_P(PriListingEndToEnd, CloseMidStreamStopsTheUnit)
{
    host.withChain([](kvsim::SimChain& c) {
        c.knobs.streamPaceMs = 100;
        c.knobs.streamChunkBytes = 200;
    });
    holdCapture(2000);
    withWindow([&](PRIMon& w) {
        ASSERT_TRUE(settingsRead(w));
        ASSERT_TRUE(viewable(w));
        QTest::mouseClick(w.butView, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return w.listCondensed->count() > 3; }));
        // Closing mid-listing must send ESC and end the unit's stream before all 2000 lines are
        // sent. The window's flag clears and "winr 00" polls continue.
        w.close();
    });
    ASSERT_TRUE(waitFor([&] { return count("<ESC>") >= 1; }));
    ASSERT_TRUE(waitFor([&] { return !host.withChain([](kvsim::SimChain& c) { return c.streaming(); }); }));
    EXPECT_LT(onLive([](kvsim::SimLiveModel& m) { return m.linesSent; }), 2000);
    EXPECT_FALSE(app->state.poll.PriMonitorOpen);
    const int polls = count("winr 00");
    EXPECT_TRUE(waitFor([&] { return count("winr 00") >= polls + 2; })) << "the poll goes on";
}

TEST_P(PriListingEndToEnd, StallClosesTheWindow)
{
    host.withChain([](kvsim::SimChain& c) {
        c.knobs.streamPaceMs = 20;
        // The unit goes silent after 30 lines. With two-tick time-outs, the quiet listing closes
        // the window, keeping the 30 rows received.
        kvsim::unitLive(c.unit(0))->stallAfterLines = 30;
    });
    app->state.timeouts.StreamTicks = 2;
    holdCapture(100);
    withWindow([&](PRIMon& w) {
        ASSERT_TRUE(settingsRead(w));
        ASSERT_TRUE(viewable(w));
        QTest::mouseClick(w.butView, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !w.isVisible(); })) << "seven quiet time-outs end the listing";
        EXPECT_EQ(w.listCondensed->count(), 30);
    });
    EXPECT_FALSE(app->state.poll.PriMonitorOpen);
}

TEST_P(PriListingEndToEnd, LongListingStaysBounded)
{
    app->state.timeouts.StreamTicks = 2;
    host.withChain([](kvsim::SimChain& c) {
        c.knobs.streamPaceMs = 10;
        c.knobs.streamChunkBytes = 1536;
        kvsim::SimLiveModel& m = *kvsim::unitLive(c.unit(0));
        // 50,000 lines, a long line at row 10 and high bytes. The list holds ListingRowCap rows
        // plus one ListingTruncated row. ESC stops the unit before every line is sent, and the
        // reply buffer stays within 64 KiB.
        m.viewLines = 50000;
        m.longLineAt = 10;
        m.highBytes = true;
    });
    holdCapture(50000);
    withWindow([&](PRIMon& w) {
        ASSERT_TRUE(settingsRead(w));
        ASSERT_TRUE(viewable(w));
        QTest::mouseClick(w.butView, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return w.butClose2->isEnabled(); }))
            << w.listCondensed->count() << " " << host.commandLog().mid(host.commandLog().size() - 12).join(",").toStdString()
            << " left " << app->engine().ReplyBuffer.right(40).toStdString() << " sent " << onLive([](kvsim::SimLiveModel& m) { return m.linesSent; });
        EXPECT_EQ(w.listCondensed->count(), ListingRowCap + 1);
        EXPECT_EQ(w.listCondensed->item(ListingRowCap)->text(), T::ListingTruncated);
        EXPECT_EQ(w.listCondensed->item(10)->text().size(), 4097);
        // High bytes in a row must not turn into NUL characters in the list.
        EXPECT_FALSE(w.listCondensed->item(0)->text().contains(QChar(0)));
        EXPECT_GE(count("<ESC>"), 1);
        EXPECT_LT(onLive([](kvsim::SimLiveModel& m) { return m.linesSent; }), 50000);
        EXPECT_LE(app->engine().ReplyBuffer.size(), 64 * 1024);
    });
}

TEST_P(PriListingEndToEnd, LinkLossAndARefusedSettingCloseTheWindow)
{
    withWindow([&](PRIMon& w) {
        ASSERT_TRUE(settingsRead(w));
        ASSERT_TRUE(waitFor([&] { return w.chkCTFL->isEnabled(); }));
        // With ctfl refused, clicking the checkbox sends "ctfl enable". The refusal closes the
        // window and posts WriteRefused prefixed with "|".
        onLive([](kvsim::SimLiveModel& m) { m.refuse << "ctfl"; });
        QTest::mouseClick(w.chkCTFL, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }));
        EXPECT_GE(count("ctfl enable"), 1);
        EXPECT_TRUE(ui.platformMessages.contains("|" + T::WriteRefused("ctfl")));
    });
    // Reset before opening the window a second time in the same test.
    shown = false;
    withWindow([&](PRIMon& w) {
        ASSERT_TRUE(settingsRead(w));
        // Typing 200 in the call reference box shows 127 and writes it.
        ASSERT_TRUE(waitFor([&] { return w.optLayer[1]->isEnabled(); }));
        QTest::mouseClick(w.optLayer[1], Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return count("layf 3 only") == 1 && w.optFilter[1]->isEnabled(); }));
        // Waiting for CommandListType 0 lets one write's command list finish before the next click
        // queues another.
        ASSERT_TRUE(waitFor([&] { return app->state.cmd.CommandListType == 0; }));
        QTest::mouseClick(w.optFilter[1], Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return count("l3fi crv") == 1 && w.mskCRV->isEnabled(); }));
        ASSERT_TRUE(waitFor([&] { return app->state.cmd.CommandListType == 0; }));
        w.mskCRV->setFocus();
        w.mskCRV->selectAll();
        // Typing 200 into the CRV box clamps it to 127, which is written as four digits, "crvv
        // 0127".
        QTest::keyClicks(w.mskCRV, "200");
        EXPECT_EQ(w.mskCRV->text(), "127");
        ASSERT_TRUE(waitFor([&] { return count("crvv 0127") == 1; }));

        // Both the TCP connections and the pseudo-terminal are dropped, so either line type loses
        // its link. The window closes and PriMonitorOpen clears.
        host.dropTcpConnections();
        host.closePty();
        ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }));
    });
    EXPECT_FALSE(app->state.poll.PriMonitorOpen);
}

// Only the false parameter is instantiated, so listings run over TCP alone.
INSTANTIATE_TEST_SUITE_P(Lines, PriListingEndToEnd, ::testing::Values(false),
                         [](const auto& info) { return info.param ? "Pty" : "Tcp"; });

} // namespace
