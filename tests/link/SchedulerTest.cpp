// The task scheduler: queue, dispatcher, receive handling, tick, time-outs and
// give-up rules, driven on fake lines with explicit ticks.

#include "support/Fakes.h"

#include <gtest/gtest.h>

using namespace kv;
using kvtest::EngineRig;

namespace {

// Collects the code of each event whose flags are exactly Start, in order, so a task started twice
// appears twice and every later event of a task is left out.
QList<int> codesOf(const QList<std::pair<int, int>>& events)
{
    QList<int> codes;
    for (auto [code, flags] : events)
        if (flags == TaskEvent::Start)
            codes << code;
    return codes;
}

// Keeps the flags of every recorded event in order and drops the codes; a task's first entry is
// its start event, 0x80, which is why several tests compare from mid(1).
QList<int> flagsOf(const QList<std::pair<int, int>>& events)
{
    QList<int> flags;
    for (auto [code, f] : events)
        flags << f;
    return flags;
}

} // namespace

// The queue holds four codes: QueueTask returns the slot used, 0 to 3, and -1 once all four are
// taken, so code 15 never runs.
TEST(Scheduler, QueueHoldsFourAndRunsThemInOrderThenThePoll)
{
    EngineRig rig;
    for (int code : {0, 10, 11, 12, 13, 14, 15})
        rig.record(code);
    rig.engine.StartTask(10);
    EXPECT_EQ(rig.engine.QueueTask(11), 0);
    EXPECT_EQ(rig.engine.QueueTask(12), 1);
    EXPECT_EQ(rig.engine.QueueTask(13), 2);
    EXPECT_EQ(rig.engine.QueueTask(14), 3);
    EXPECT_EQ(rig.engine.QueueTask(15), -1);
    for (int i = 0; i < 5; ++i)
        rig.engine.NextTask();
    // Five NextTask calls drain the four queued codes in order; the fifth finds the queue empty
    // and runs code 0, the status poll.
    EXPECT_EQ(codesOf(rig.events), (QList<int>{10, 11, 12, 13, 14, 0}));
    EXPECT_EQ(rig.engine.TaskQueue[4], -1);
}

// The queue does not merge duplicates: 22 queued twice starts twice. A later StartTask clears
// whatever was queued, here the pending 10.
TEST(Scheduler, CodeQueuedTwiceRunsTwiceAndStartTaskDiscardsTheQueue)
{
    EngineRig rig;
    for (int code : {0, 10, 22, 4})
        rig.record(code);
    rig.engine.StartTask(10);
    rig.engine.QueueTask(22);
    rig.engine.QueueTask(22);
    rig.engine.NextTask();
    rig.engine.NextTask();
    EXPECT_EQ(codesOf(rig.events), (QList<int>{10, 22, 22}));

    rig.engine.QueueTask(10);
    rig.engine.StartTask(4);
    EXPECT_EQ(rig.engine.TaskQueue[0], -1);
    rig.engine.NextTask();
    EXPECT_EQ(rig.engine.CurrentTask, 0) << "an empty queue runs the status poll";
}

TEST(Scheduler, HandlerMayStartTheNextTaskInsideItsOwnCall)
{
    EngineRig rig;
    rig.record(0);
    // The handler moves on from inside its own ReplyComplete call, so the engine is re-entered
    // while it is still dispatching.
    rig.record(12, [&](int flags) {
        if (flags & TaskEvent::ReplyComplete) {
            EXPECT_EQ(rig.engine.ReceiveBuffer, "12:00:00\r\n>");
            rig.engine.NextTask();
        }
    });
    rig.state.port.ConnectionType = 1;
    rig.serial.openState = true;
    rig.engine.StartTask(12);
    rig.serial.receive("12:00:00\r\n>");
    EXPECT_EQ(rig.engine.CurrentTask, 0);
    // The buffer is emptied after the nested NextTask has returned, so the poll does not begin
    // with the previous task's reply.
    EXPECT_TRUE(rig.engine.ReceiveBuffer.isEmpty()) << "emptied after the nested dispatch too";
}

// Code 37 has no recorded handler: the complete reply is still cleared from the buffer, and
// DispatchTaskEvent reports false, as it does with no current task at all.
TEST(Scheduler, NoHandlerDropsEventsAndEmptiesTheBuffer)
{
    EngineRig rig;
    rig.engine.StartTask(37);
    rig.serial.openState = true;
    rig.serial.receive("lost\r\n>");
    EXPECT_TRUE(rig.engine.ReceiveBuffer.isEmpty());
    EXPECT_FALSE(rig.engine.DispatchTaskEvent(TaskEvent::ReplyComplete));
    rig.engine.CurrentTask = -1;
    EXPECT_FALSE(rig.engine.DispatchTaskEvent(TaskEvent::Timeout));
}

// The prompt "\r\n>" is split across two chunks, so the reply counts as complete only when the
// accumulated buffer holds the whole prompt.
TEST(Receive, SplitPromptCompletesOnTheSecondChunk)
{
    EngineRig rig;
    QByteArray seen;
    rig.record(12, [&](int flags) {
        if (flags & TaskEvent::ReplyComplete)
            seen = rig.engine.ReceiveBuffer;
    });
    rig.serial.openState = true;
    rig.engine.StartTask(12);
    rig.serial.receive("12:00:00\r");
    EXPECT_EQ(rig.events.size(), 1) << "a chunk without the prompt dispatches nothing";
    rig.serial.receive("\n>");
    EXPECT_EQ(flagsOf(rig.events), (QList<int>{0x80, 0x08}));
    EXPECT_EQ(seen, "12:00:00\r\n>");
}

// Two prompts arriving in one chunk raise a single ReplyComplete; the handler keeps only the last
// reply by calling KeepLastReceivedReply.
TEST(Receive, TwoRepliesInOneChunkDispatchOnceAndTrimToTheLast)
{
    EngineRig rig;
    QByteArray kept;
    rig.record(12, [&](int flags) {
        if (flags & TaskEvent::ReplyComplete) {
            rig.engine.KeepLastReceivedReply();
            kept = rig.engine.ReceiveBuffer;
        }
    });
    rig.serial.openState = true;
    rig.engine.StartTask(12);
    rig.serial.receive("first\r\n>second\r\n>");
    EXPECT_EQ(flagsOf(rig.events), (QList<int>{0x80, 0x08}));
    EXPECT_EQ(kept, "second\r\n>");
}

// While the terminal or the dial window is open, every chunk raises raw data, 0x20. The chunk that
// completes the prompt also carries ReplyComplete, giving 0x28.
TEST(Receive, RawDataWhileTerminalOrDialWindow)
{
    for (bool terminal : {true, false}) {
        EngineRig rig;
        rig.record(3);
        (terminal ? rig.state.windows.TerminalActive : rig.state.windows.DialWindowOpen) = true;
        rig.engine.StartTask(3);
        rig.socket.socketState = SocketState::Connected;
        rig.socket.receive("CONNECT");
        rig.socket.receive(" 9600\r\n>");
        EXPECT_EQ(flagsOf(rig.events), (QList<int>{0x80, 0x20, 0x28}));
    }
}

TEST(KeepLastReply, Examples)
{
    // In "A\r\n>B\r\n>C" the text after the last prompt and the reply before it are both dropped,
    // leaving "B\r\n>". "\r\n>X\r\n>" is seven bytes and is trimmed, while the six-byte double
    // prompt is kept as it is.
    const struct { QByteArray in, out; } cases[] = {
        {"A\r\n>B\r\n>", "B\r\n>"},
        {"A\r\n>B\r\n>C", "B\r\n>"},
        {"A\r\n>", "A\r\n>"},
        {"A\r\n>B\r\n>C\r\n>", "C\r\n>"},
        {"\r\n>\r\n>", "\r\n>\r\n>"}, // shorter than 7: left alone
        {"\r\n>X\r\n>", "X\r\n>"},
        {"AB\r\n", "AB\r\n"},
        {"long text without prompt", "long text without prompt"},
        {"", ""},
    };
    for (const auto& c : cases) {
        QByteArray b = c.in;
        LinkEngine::KeepLastReply(b);
        EXPECT_EQ(b, c.out) << c.in.toStdString();
    }
}

// With TimeoutTicks set to 3 when the task starts, the first time-out comes on tick 4 and later
// ones follow every 3 ticks: 7, 10 and so on up to 22. From the sixth time-out in a row each
// carries GiveUp, 0x10, so they read 0x14.
TEST(Tick, FirstTimeoutOnTickNPlusOneThenEveryNGiveUpFromTheSixth)
{
    EngineRig rig;
    QList<int> timeoutTicks;
    int tick = 0;
    rig.record(12, [&](int flags) {
        if (flags == TaskEvent::Start)
            rig.engine.TimeoutTicks = 3;
        else
            timeoutTicks << tick;
    });
    rig.engine.StartTask(12);
    for (tick = 1; tick <= 22; ++tick)
        rig.engine.OnTick();
    EXPECT_EQ(timeoutTicks, (QList<int>{4, 7, 10, 13, 16, 19, 22}));
    EXPECT_EQ(flagsOf(rig.events).mid(1), (QList<int>{0x04, 0x04, 0x04, 0x04, 0x04, 0x14, 0x14}));
}

// With GiveUpAllowed false, even twelve time-outs in a row carry no GiveUp. A complete reply then
// resets ConsecutiveTimeouts, so it takes five plain time-outs before the sixth gives up again.
TEST(Tick, GiveUpOnlyWhileAllowedAndReplyResetsTheRun)
{
    EngineRig rig;
    rig.record(21, [&](int flags) {
        if (flags == TaskEvent::Start) {
            rig.engine.TimeoutTicks = 1;
            rig.engine.GiveUpAllowed = false;
        }
    });
    rig.engine.StartTask(21);
    rig.ticks(12);
    for (int f : flagsOf(rig.events))
        EXPECT_FALSE(f & TaskEvent::GiveUp);

    rig.engine.GiveUpAllowed = true;
    rig.serial.openState = true;
    rig.serial.receive("x\r\n>");
    EXPECT_EQ(rig.engine.ConsecutiveTimeouts, 0);
    rig.events.clear();
    rig.ticks(6);
    EXPECT_EQ(flagsOf(rig.events), (QList<int>{0x04, 0x04, 0x04, 0x04, 0x04, 0x14}));
}

TEST(Tick, PendingLineErrorTurnsTimeoutsIntoErrorsUntilDataArrives)
{
    EngineRig rig;
    rig.record(12, [&](int flags) {
        if (flags == TaskEvent::Start)
            rig.engine.TimeoutTicks = 1;
    });
    rig.serial.openState = true;
    rig.engine.StartTask(12);
    rig.serial.lineError(CommEvent::Framing);
    rig.ticks(6); // the first tick only restarts the count: five time-outs
    // One error, then each time-out counts a further one: errors 2 to 4 carry
    // 0x05, the fifth error and on carry give-up.
    EXPECT_EQ(flagsOf(rig.events).mid(1), (QList<int>{0x01, 0x05, 0x05, 0x05, 0x15, 0x15}));
    // "partial" has no prompt: it clears the pending line error, but it is not a reply, so the run
    // of time-outs goes on counting.
    rig.serial.receive("partial");
    EXPECT_EQ(rig.engine.LastCommError, 0);
    rig.events.clear();
    rig.ticks(1);
    EXPECT_EQ(flagsOf(rig.events), (QList<int>{0x14})) << "sixth time-out in a row, no error pending";
}

// Each of the four line errors is dispatched at once as 0x01. The reply that follows does not
// reset TaskErrorCount, so the fifth error, Dcb, already carries GiveUp and reads 0x11.
TEST(Tick, FifthLineErrorCarriesGiveUpAndReplyKeepsTheErrorCount)
{
    EngineRig rig;
    rig.record(12);
    rig.serial.openState = true;
    rig.engine.StartTask(12);
    for (int e : {CommEvent::Framing, CommEvent::Overrun, CommEvent::RxOver, CommEvent::Parity})
        rig.serial.lineError(e);
    rig.serial.receive("ok\r\n>");
    EXPECT_EQ(rig.engine.TaskErrorCount, 4);
    rig.serial.lineError(CommEvent::Dcb);
    // Code 1234 raises no event, as the expected list ends at 0x11, but it still clears
    // LastCommError.
    rig.serial.lineError(1234); // not a line error: clears the pending error only
    EXPECT_EQ(flagsOf(rig.events).mid(1), (QList<int>{0x01, 0x01, 0x01, 0x01, 0x08, 0x11}));
    EXPECT_EQ(rig.engine.LastCommError, 0);
}

// TimeoutTicks set to 0 turns the count off: fifty ticks add no event and TickCount never moves
// from 0.
TEST(Tick, ZeroTimeoutNeverFires)
{
    EngineRig rig;
    rig.record(3);
    rig.engine.StartTask(3);
    rig.engine.TimeoutTicks = 0;
    rig.ticks(50);
    EXPECT_EQ(rig.events.size(), 1);
    EXPECT_EQ(rig.engine.TickCount, 0);
}

// Task 36 takes no notice of the reply and ends on the fourth tick, and the status poll then takes
// over.
TEST(Tick, WaitTaskEndsAfterPauseTicks)
{
    EngineRig rig;
    rig.record(0);
    rig.engine.StartTask(36);
    rig.serial.openState = true;
    rig.serial.receive("ignored\r\n>");
    rig.ticks(3);
    EXPECT_EQ(rig.engine.CurrentTask, 36);
    rig.ticks(1);
    EXPECT_EQ(rig.engine.CurrentTask, 0);
}

TEST(Tick, StoppedTimerRaisesNothing)
{
    EngineRig rig;
    rig.record(12, [&](int f) {
        if (f == TaskEvent::Start)
            rig.engine.TimeoutTicks = 1;
    });
    rig.engine.StartTask(12);
    // Once the timer is stopped, a TimeoutTicks of 1 produces nothing, so the start event is the
    // only one recorded.
    rig.engine.StopTaskTimer();
    rig.ticks(10);
    EXPECT_EQ(rig.events.size(), 1);
}

TEST(Lamps, GreyWithoutLinkAndBlinkBitLightsEveryOtherTick)
{
    EngineRig rig;
    const auto& c = rig.state.colours;
    // With LinkEstablished false, lamps 0, 1 and 5 stay at the off colour even with every status
    // bit set.
    rig.state.unit.StatusWord = 0xFFFF;
    rig.ticks(1);
    for (int i : {0, 1, 5})
        EXPECT_EQ(rig.display.lamps[i], c.OffLedColour);

    rig.state.unit.LinkEstablished = true;
    // Bit 0x0100 keeps lamp 0 at the warning colour on every tick. Bit 0x0002 makes lamp 1 switch
    // between OK and another colour on alternate ticks.
    rig.state.unit.StatusWord = 0x0100 | 0x0002; // power steady, network signal blinking
    QList<std::uint32_t> power, signal;
    for (int i = 0; i < 4; ++i) {
        rig.ticks(1);
        power << rig.display.lamps[0];
        signal << rig.display.lamps[1];
    }
    EXPECT_EQ(power, (QList<std::uint32_t>(4, c.WarningLedColour)));
    EXPECT_EQ(signal[0] == c.OkLedColour, !(signal[1] == c.OkLedColour));
    EXPECT_EQ(signal[0], signal[2]);
    EXPECT_EQ(rig.display.lamps[5], c.OffLedColour);
}

TEST(Lamps, LinkPanelBevelFlipsEveryFifthTickWhileRestartButtonShows)
{
    EngineRig rig;
    rig.display.restartVisible = true;
    QList<int> bevels;
    for (int i = 0; i < 10; ++i) {
        rig.ticks(1);
        bevels << rig.display.bevel;
    }
    // While the restart button shows, the bevel flips on the fifth and the tenth tick. Hiding the
    // button then resets PanelBlinkCount to 0.
    EXPECT_EQ(bevels, (QList<int>{1, 1, 1, 1, 2, 2, 2, 2, 2, 1}));
    rig.display.restartVisible = false;
    rig.ticks(3);
    EXPECT_EQ(rig.engine.PanelBlinkCount, 0);
}

TEST(Lamps, BerSyncLamps)
{
    EngineRig rig;
    QMap<int, std::uint32_t> ber;
    rig.engine.paintBerLamp = [&](int lamp, std::uint32_t colour) { ber[lamp] = colour; };
    rig.state.unit.LinkEstablished = true;
    rig.state.windows.BerTestOpen = true;
    const auto on = rig.state.colours.OkLedColour, off = rig.state.colours.OffLedColour;
    // The BER lamp needs six hexadecimal characters. "000100" stays lit on both ticks, "000101" is
    // lit only in the lit phase, and short text or text that is not hexadecimal leaves it off.
    const struct { QByteArray text; std::uint32_t lit, dark; } cases[] = {
        {"000100", on, on},   // in sync, steady
        {"000101", on, off},  // in sync, blinking: lit only in the lit phase
        {"000000", off, off}, // not in sync
        {"0001", off, off},   // short text
        {"000G00", off, off}, // not hexadecimal
    };
    for (const auto& c : cases) {
        rig.state.unit.BerStatusLines[0] = c.text;
        rig.engine.BlinkPhase = false; // the tick flips it to the lit phase first
        rig.ticks(1);
        EXPECT_EQ(ber[0], c.lit) << c.text.toStdString();
        rig.ticks(1);
        EXPECT_EQ(ber[0], c.dark) << c.text.toStdString();
    }
    // While a BER change is pending, the tick paints no BER lamp at all.
    rig.state.windows.BerChangePending = true;
    ber.clear();
    rig.ticks(1);
    EXPECT_TRUE(ber.isEmpty());
}
