// The single-channel capture and channel scan windows over a fake engine:
// the capture description, live rows from the status lines, a retrieval in
// pieces with its end, marking and delta times, paging by keys, the channel
// choice, Cancel then Capture; the scan's states, chaser, dwell and refusals.

#include "state/ProgramState.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"
#include "link/ui/Frontpanel.h"
#include "livetests/ui/ChanScan.h"
#include "livetests/ui/SigCapt.h"
#include "livetests/ui/SpinButton.h"
#include "support/Fakes.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Builds a listing line: the milliseconds as 8 upper-case hex digits, then n and s as one hex
// digit each. event(1100, 5, 10) is "0000044C5A".
QByteArray event(std::uint32_t ms, int n, int s)
{
    return QByteArray::number(ms, 16).toUpper().rightJustified(8, '0') + QByteArray::number(n, 16).toUpper()
        + QByteArray::number(s, 16).toUpper();
}

// Drives the capture window over a fake engine through its mailbox. "1" ends a command list, "2"
// is a poll update, "3" is stream data and "4" ends a channel list.
struct SigCaptRig : ::testing::Test {
    kvtest::EngineRig rig;
    MailboxRegistry mailboxes;
    int beeps = 0;
    std::unique_ptr<SigCapt> window;

    void open(bool readOnly = false)
    {
        rig.state.unit.LinkEstablished = true;
        rig.state.access.ReadOnlyAccess = readOnly;
        // The selected channel is a zero-based combo index: 6 shows "07", the same as the captured
        // channel 7.
        CaptureInfo& c = rig.state.live.capture;
        c.CaptureStartTime = QDateTime(QDate(2008, 8, 19), QTime(14, 0, 0), Qt::UTC);
        c.CapturedChannel = 7;
        c.SelectedCaptureChannel = 6;
        c.CapturedFraming = " ESF";
        window = std::make_unique<SigCapt>(rig.engine, rig.ui, mailboxes, nullptr,
                                           LiveWindow::Hooks{[this] { ++beeps; }, {}, {}});
        window->opened();
        // Opening starts command list type 17 with "scap". Clearing the task queue to -1 means
        // later queued() checks see only new tasks.
        ASSERT_EQ(rig.state.cmd.CommandListType, 17);
        EXPECT_EQ(rig.state.cmd.CommandList[0], "scap\r");
        rig.engine.TaskQueue.fill(-1);
        window->onMailbox("1");
    }
    void status(bool capturing, const QByteArray& elapsed, const QByteArray& count, QList<QByteArray> newest = {})
    {
        rig.state.poll.UnitStatusFlags = capturing ? 0x04 : 0;
        auto& l = rig.state.poll.ReplyLines;
        l[13] = elapsed;
        l[14] = count;
        for (int i = 0; i < 8; ++i)
            l[15 + i] = i < newest.size() ? newest[i] : QByteArray("FFFFFFFFFF");
        window->onMailbox("2");
    }
    void piece(const QByteArray& bytes)
    {
        rig.engine.ReplyBuffer += bytes;
        window->onMailbox("3");
    }
    bool queued(int code) const
    {
        return std::find(rig.engine.TaskQueue.begin(), rig.engine.TaskQueue.end(), code) != rig.engine.TaskQueue.end();
    }
    // A retrieval of n events, 250 ms apart from 1,100 ms, in pieces of 5,000 bytes.
    void retrieve(int n)
    {
        // A count with no capture running makes the window queue View. The listing then comes in
        // 5,000-byte pieces ending with ">".
        status(false, "00001000", QByteArray::number(n, 16));
        ASSERT_TRUE(queued(Task::View));
        rig.engine.TaskQueue.fill(-1);
        QByteArray all;
        for (int i = 0; i < n; ++i)
            all += event(std::uint32_t(1100 + 250 * i), i % 16, 15 - i % 16) + "\r\n";
        all += ">";
        for (qsizetype at = 0; at < all.size(); at += 5000)
            piece(all.mid(at, 5000));
    }
};

TEST_F(SigCaptRig, DescriptionAndLiveRowsWhileCapturing)
{
    open();
    EXPECT_EQ(window->lblTime->text(), "08/19/08          ABCD    ABCD");
    EXPECT_EQ(window->lblChannelRslt->text(), "07");
    EXPECT_EQ(window->cbxChNum->currentText(), "07");
    // Character 5 of the poll command is '5' while the window is open and '0' after it closes.
    EXPECT_EQ(rig.state.unit.PollCommand.at(5), '5');
    status(true, "00015F90", "0003", {"0000044C5A", "000003E812", "FFFFFFFFFF"});
    EXPECT_EQ(window->lblElapsedTimeRslt->text(), "00:01:30");
    EXPECT_EQ(window->lblEventCntRslt->text(), "3");
    EXPECT_EQ(window->butCapture->text(), "Stop");
    EXPECT_TRUE(window->butCapture->isEnabled());
    ASSERT_EQ(window->listCaptured->count(), 2);
    // Lines 22 down to 15: the oldest first.
    EXPECT_EQ(window->listCaptured->item(0)->text(), "14:00:01.000      0001    0010");
    EXPECT_EQ(window->listCaptured->item(1)->text(), "14:00:01.100      0101    1010");
    // Bad lines: elapsed from 0, count kept.
    status(true, "ZZ", "GG", {"0000044C5A"});
    EXPECT_EQ(window->lblElapsedTimeRslt->text(), "00:00:00");
    EXPECT_EQ(window->lblEventCntRslt->text(), "3");
    EXPECT_FALSE(queued(Task::View));
}

TEST_F(SigCaptRig, RetrievalInPiecesEndsWithTheRowsAndTheBar)
{
    open();
    // 0x0C is 12 events.
    status(false, "00001000", "000C");
    EXPECT_TRUE(queued(Task::View));
    EXPECT_EQ(window->lblStatus->text(), SigCapt::RetrievingText);
    rig.engine.TaskQueue.fill(-1);
    status(false, "00001000", "000C");
    EXPECT_FALSE(queued(Task::View)) << "one retrieval at a time";
    QByteArray all;
    for (int i = 0; i < 12; ++i)
        all += event(std::uint32_t(1100 + 250 * i), 5, 10) + "\r\n";
    // All but the last 3 bytes gives 11 whole lines. Showing the newest 8 puts the top at 11 - 8 =
    // 3.
    piece(all.left(all.size() - 3));
    EXPECT_EQ(window->lblStatus->text(), "RETRIEVING EVENT 11 of 12");
    EXPECT_EQ(window->topEventIndex(), 3);
    piece(all.right(3) + ">");
    EXPECT_EQ(rig.state.live.CapturedSignalingEvents.size(), 12);
    EXPECT_EQ(window->listCaptured->count(), 8);
    EXPECT_EQ(window->topEventIndex(), 0);
    EXPECT_TRUE(window->VScroll1->isVisibleTo(window.get()));
    // After the end the top returns to 0. The scroll maximum is 12 - 8 = 4.
    EXPECT_EQ(window->VScroll1->maximum(), 4);
    EXPECT_EQ(window->lblStatus->text(), "");
    EXPECT_EQ(window->butCapture->text(), "Capture");
    EXPECT_TRUE(window->butPrint->isEnabled());
    EXPECT_TRUE(window->cbxChNum->isEnabled());
    EXPECT_EQ(beeps, 1);

    // Mark row 2, select row 5 three events (750 ms) later, then page by keys.
    window->listCaptured->setCurrentRow(2);
    window->markClicked();
    EXPECT_EQ(window->lblStatus->text(), "Delta Time: 0");
    EXPECT_FALSE(window->butMark->isEnabled());
    EXPECT_TRUE(window->listCaptured->item(2)->text().contains("    * "));
    window->listCaptured->setCurrentRow(5);
    // Events are 250 ms apart, so three after the mark gives 750 ms.
    EXPECT_EQ(window->lblStatus->text(), "Delta Time: + 750 Milliseconds");
    EXPECT_TRUE(window->butMark->isEnabled());
    window->listCaptured->setCurrentRow(7);
    window->listCaptured->setFocus();
    QTest::keyClick(window->listCaptured, Qt::Key_Down);
    EXPECT_EQ(window->topEventIndex(), 1);
    EXPECT_EQ(window->VScroll1->value(), 1);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(window->listCaptured, Qt::Key_Down);
    EXPECT_EQ(window->topEventIndex(), 4) << "stops at the last event";
    window->listCaptured->setCurrentRow(0);
    // With the top at 4, row 0 is event 4, two after the marked event 2: + 500 ms.
    EXPECT_EQ(window->lblStatus->text(), "Delta Time: + 500 Milliseconds");
    window->VScroll1->setValue(2);
    EXPECT_EQ(window->topEventIndex(), 2);
    EXPECT_EQ(window->lblStatus->text(), "");
}

TEST_F(SigCaptRig, FullBufferOverflowAndOddLines)
{
    open();
    // 0x3300 is 13,056. Among the odd lines only the first one is taken.
    status(false, "00001000", "3300");
    rig.engine.TaskQueue.fill(-1);
    piece("0000044C5A\r\n000004C5A\r\n0000044C5A1\r\nZZZZZZZZZZ\r\n");
    EXPECT_EQ(rig.state.live.CapturedSignalingEvents.size(), 1);
    rig.state.live.CapturedSignalingEvents.clear();
    QByteArray all;
    for (int i = 0; i < 13100; ++i)
        all += event(std::uint32_t(i), 1, 2) + "\r\n";
    // 13,100 lines pass the slots, and a stop is requested before the prompt arrives.
    piece(all);
    EXPECT_TRUE(rig.state.commands.live.StreamStopRequest) << "the unit is stopped past the slots";
    piece(">");
    EXPECT_EQ(rig.state.live.CapturedSignalingEvents.size(), CapturedEventSlots);
    EXPECT_EQ(window->butCapture->text(), "Capture");
}

TEST_F(SigCaptRig, CancelThenCaptureSendsScapFirstAndChannelOnce)
{
    open();
    status(false, "00001000", "0020");
    rig.engine.TaskQueue.fill(-1);
    // One event arrives of 0x20. The button reads Cancel, then "--" until the prompt.
    piece(event(1, 1, 1) + "\r\n");
    ASSERT_EQ(window->butCapture->text(), "Cancel");
    window->captureClicked();
    EXPECT_EQ(window->butCapture->text(), "--");
    EXPECT_TRUE(rig.state.commands.live.StreamStopRequest);
    piece(">");
    ASSERT_EQ(window->butCapture->text(), "Capture");
    window->captureClicked();
    EXPECT_EQ(rig.state.cmd.CommandListType, 17);
    EXPECT_EQ(rig.state.cmd.CommandList[0], "scap\r");
    EXPECT_EQ(rig.state.cmd.CommandList[1], "capt\r");
    // List type 17 holds two commands, "scap" then "capt". The header goes back to "TIME" and the
    // channel choice is locked until the list ends.
    EXPECT_EQ(rig.state.cmd.CommandListLast, 1);
    EXPECT_EQ(window->lblTime->text(), "TIME");
    EXPECT_FALSE(window->cbxChNum->isEnabled());
    window->onMailbox("1");
    // Clears the window's list so the channel choice below can start its own.
    CancelCommandList(rig.state, "SigCapt");

    // Channel 8 chosen: "chnm 08" once; chosen again, nothing.
    retrieve(3);
    window->cbxChNum->setCurrentIndex(7);
    emit window->cbxChNum->activated(7);
    // Index 7 is "chnm 08" in list type 33. Mailbox "4" ends it; choosing the same channel again
    // starts nothing.
    EXPECT_EQ(rig.state.cmd.CommandListType, 33);
    EXPECT_EQ(rig.state.cmd.CommandList[0], "chnm 08\r");
    window->onMailbox("4");
    EXPECT_EQ(rig.state.cmd.CommandListType, 0);
    emit window->cbxChNum->activated(7);
    EXPECT_EQ(rig.state.cmd.CommandListType, 0);
    // One spin step from 8 sends "chnm 09".
    window->spinChNum->stepBy(1);
    EXPECT_EQ(rig.state.cmd.CommandList[0], "chnm 09\r");
}

TEST_F(SigCaptRig, ReadOnlyAndBusyKeepControls)
{
    // Read-only: the retrieval works, but Capture and the channel choice stay disabled; Print
    // stays enabled.
    open(true);
    retrieve(3);
    EXPECT_EQ(window->butCapture->text(), "Capture");
    EXPECT_FALSE(window->butCapture->isEnabled());
    EXPECT_FALSE(window->cbxChNum->isEnabled());
    EXPECT_TRUE(window->butPrint->isEnabled());
    // Closing clears the open flag, puts '0' back at character 5 of the poll command and queues
    // StopStream.
    window->done(0);
    EXPECT_FALSE(rig.state.poll.SingleChannelCaptureOpen);
    EXPECT_EQ(rig.state.unit.PollCommand.at(5), '0');
    EXPECT_TRUE(queued(Task::StopStream));
}

TEST_F(SigCaptRig, ARefusedCaptureGivesTheControlsBack)
{
    open();
    retrieve(2);
    // A list from another window, with its CommandList task queued, makes the window refuse the
    // capture. The controls come back and a message is shown.
    rig.state.cmd.CommandListType = 9; // another window's list
    rig.state.cmd.CommandListOwner = "PRIMon";
    rig.engine.QueueTask(Task::CommandList);
    window->captureClicked();
    EXPECT_EQ(window->butCapture->text(), "Capture");
    EXPECT_TRUE(window->butCapture->isEnabled());
    EXPECT_TRUE(window->butClose->isEnabled());
    EXPECT_FALSE(rig.ui.platformMessages.isEmpty());
}

// ---------------------------------------------------------------- scan

struct ChanScanRig : ::testing::Test {
    kvtest::EngineRig rig;
    MailboxRegistry mailboxes;
    std::unique_ptr<ChanScan> window;

    // With e1 set, FramingMode is 1 and lamp 29 shows. Otherwise lamp 24 is hidden and 23 is the
    // last. DwellTimeIndex starts at 1.
    void open(bool e1 = false)
    {
        rig.state.unit.LinkEstablished = true;
        rig.state.logon.FramingMode = e1 ? 1 : 0;
        rig.state.live.DwellTimeIndex = 1;
        window = std::make_unique<ChanScan>(rig.engine, rig.ui, mailboxes, nullptr, LiveWindow::Hooks{});
        window->opened();
        ASSERT_EQ(rig.state.cmd.CommandList[0], "scan\r");
        rig.engine.TaskQueue.fill(-1);
        window->onMailbox("1");
    }
    void status(const QByteArray& line)
    {
        rig.state.poll.ReplyLines[13] = line;
        window->onMailbox("2");
    }
    bool queued(int code) const
    {
        return std::find(rig.engine.TaskQueue.begin(), rig.engine.TaskQueue.end(), code) != rig.engine.TaskQueue.end();
    }
};

TEST_F(ChanScanRig, StatesChaserDwellAndSkip)
{
    open();
    EXPECT_EQ(window->cbxDwellTime->currentText(), "15 Seconds");
    EXPECT_FALSE(queued(Task::DwellTime));
    // The button reads "--" until the first status arrives.
    EXPECT_EQ(window->butScan->text(), "--");
    EXPECT_TRUE(window->LEDStat[24]->isHidden());
    EXPECT_EQ(window->lastLedIndex(), 23);
    status("000000");
    EXPECT_EQ(window->butScan->text(), "Scan");
    EXPECT_TRUE(window->cbxDwellTime->isEnabled());
    window->scanClicked();
    EXPECT_TRUE(queued(Task::Capture));
    EXPECT_EQ(window->butScan->text(), "--");
    status("010000");
    EXPECT_EQ(window->lblStatus->text(), "Scanning");
    EXPECT_TRUE(window->Timer1.isActive());
    EXPECT_FALSE(window->butSkip->isEnabled());
    for (int i = 0; i < 30; ++i)
        window->chaserTick();
    // 30 ticks over 24 lamps wrap to index 6.
    EXPECT_EQ(window->chaserIndex(), 6) << "the chaser wraps after lamp 24";
    status("020C05");
    EXPECT_FALSE(window->Timer1.isActive());
    EXPECT_EQ(window->redLamp(), 12);
    // Dwell index 1 is 15 s, with 5 elapsed, so 10 are left.
    EXPECT_EQ(window->lblStatus->text(), "Dwell Time: 10");
    EXPECT_TRUE(window->butSkip->isEnabled());
    status("020C0F");
    EXPECT_EQ(window->lblStatus->text(), "");
    status("0Z0000");
    EXPECT_EQ(window->redLamp(), 12) << "nothing changes";
    status("024005");
    // Channel 0x40 = 64 is past the row, so the red lamp is held at lamp 23.
    EXPECT_EQ(window->redLamp(), 23) << "kept in the row";
    window->skipClicked();
    EXPECT_TRUE(queued(Task::SkipChannel));
    EXPECT_FALSE(window->butSkip->isEnabled());
}

TEST_F(ChanScanRig, DwellChoiceAndRefusal)
{
    open(true);
    EXPECT_FALSE(window->LEDStat[29]->isHidden());
    status("000000");
    window->cbxDwellTime->setCurrentIndex(1);
    // Index 1 already matches DwellTimeIndex, so no DwellTime task is queued.
    EXPECT_FALSE(queued(Task::DwellTime)) << "the choice already set";
    window->cbxDwellTime->setCurrentIndex(3);
    EXPECT_TRUE(queued(Task::DwellTime));
    EXPECT_EQ(rig.state.live.DwellTimeIndex, 3);
    // Scan stays disabled until mailbox "4" ends the dwell request.
    EXPECT_FALSE(window->butScan->isEnabled());
    window->onMailbox("4");
    EXPECT_TRUE(window->butScan->isEnabled());
    EXPECT_TRUE(window->cbxDwellTime->isEnabled());
    // With every queue slot set to ClearResults, the choice of index 0 is refused. The index stays
    // 3 and a message is shown.
    rig.engine.TaskQueue.fill(Task::ClearResults);
    window->cbxDwellTime->setCurrentIndex(0);
    EXPECT_EQ(rig.state.live.DwellTimeIndex, 3);
    EXPECT_EQ(window->cbxDwellTime->currentIndex(), 3);
    EXPECT_FALSE(rig.ui.platformMessages.isEmpty());
    window->done(0);
    EXPECT_FALSE(rig.state.poll.ChannelScanOpen);
}

} // namespace
