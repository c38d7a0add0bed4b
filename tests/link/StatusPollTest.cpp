// The status poll on a scripted serial line with explicit ticks: its phases,
// the restart after two undecodable replies, and the decoder's effect on the
// lamps, the Results and Events panels, the menus and the live-test windows.

#include "StatusPollFakes.h"
#include "support/Fakes.h"
#include "link/TaskRequests.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kvtest;

namespace {

using L = ResultsView::Label;

// A status reply: line 0 empty, then the lines given, each ended by CR LF, then ">".
QByteArray replyOf(const QList<QByteArray>& lines)
{
    QByteArray text;
    for (const QByteArray& l : lines)
        text += l + "\r\n";
    return text + ">";
}

// Lines 0..12 of a quiet unit: lamps 0, 1 and 5 steady, ESF, nothing counted.
QList<QByteArray> quietLines()
{
    QList<QByteArray> lines{"", "23000200", "301400150311"};
    for (int q = 0; q < 9; ++q)
        lines << (q == 0 || q == 4 ? "000000000000" : "00000000");
    lines << "00000000";
    return lines;
}

// Builds a 16-character event record: "00", two seconds digits, "3014", the code as two upper-case
// hex digits, then "150311". For example, event(41) gives "0005301429150311". Different seconds
// let otherwise equal records be told apart.
QByteArray event(int code, const char* seconds = "05")
{
    return "00" + QByteArray(seconds) + "3014" + QByteArray::number(code, 16).toUpper().rightJustified(2, '0')
        + "150311";
}

// Bundles one engine rig with the fakes the poll writes to, so each test starts from a fresh,
// fully wired poll.
struct PollRig {
    EngineRig rig;
    FakeShell shell;
    FakeResultsView results;
    FakeEventsView events;
    MailboxRegistry mailboxes;
    // Declared after rig and mailboxes because members are built in declaration order, so the
    // engine and registry exist before StatusPoll's constructor receives them.
    StatusPoll poll{rig.engine, &mailboxes};
    int restarts = 0;

    PollRig()
    {
        // Connection type 1 is the local serial link, on which the old-firmware test shows no
        // warning is raised. Tests switch to 100 to get a remote link.
        rig.state.port.ConnectionType = 1;
        rig.serial.openState = true;
        // Lets the fake shell set LinkEstablished when the poll reports the link up, as the real
        // shell would.
        shell.unit = &rig.state.unit;
        poll.install();
        poll.setShell(&shell);
        poll.setResultsView(&results);
        poll.setEventsView(&events);
        // Counts link restarts instead of performing one, so tests can assert how many times the
        // poll gave up.
        rig.engine.onRestartLink = [this] { ++restarts; };
    }
    UnitStatus& unit() { return rig.state.unit; }
    StatusPollState& pollState() { return rig.state.poll; }
    // Drives the decoder directly from ReceiveBuffer, skipping the serial line, ticks and task
    // phases. The return value is whether the reply was decodable.
    bool decode(const QList<QByteArray>& lines)
    {
        rig.engine.ReceiveBuffer = replyOf(lines);
        return poll.DecodeStatusReply();
    }
    // Every write on the fake serial line counts, so after startPollingUp this is the number of
    // poll commands sent so far.
    int sends() const { return int(rig.serial.written.size()); }
    // Starts polling as link establishment does, with the link already shown up.
    void startPollingUp()
    {
        // With LinkEstablished already true, the first reply is decoded in full rather than only
        // showing the link up.
        unit().LinkEstablished = true;
        unit().PollPhase = 0;
        // Phase 0 sends the first poll at once from NextTask.
        rig.engine.NextTask();
        rig.serial.receive(replyOf(quietLines()));
        // The first reply sets a 5-tick wait; the sixth tick sends the next poll, leaving
        // PollPhase at 2 with a poll outstanding.
        rig.ticks(6);  // the 5-tick wait, then the first decoded poll goes out
    }
};

} // namespace

// ---------------------------------------------------------------- phases

TEST(StatusPollTask, FirstReplyShowsLinkUpThenPollsPauseAndGiveWayToQueuedTasks)
{
    PollRig p;
    p.rig.record(Task::ReadClock);
    p.unit().PollPhase = 0;
    p.rig.engine.NextTask();
    // Phase 0 sends the view's poll command immediately but keeps the phase at 0 until a reply
    // arrives.
    EXPECT_EQ(p.rig.serial.written, (QList<QByteArray>{"winr 00\r"}));
    EXPECT_EQ(p.unit().PollPhase, 0);

    p.rig.serial.receive(replyOf(quietLines()));
    EXPECT_EQ(p.shell.linkUpCalls, 1);
    EXPECT_TRUE(p.unit().LinkEstablished);
    EXPECT_EQ(p.results.text(L::Caption), "") << "the first reply only shows the link up";
    // After the first reply the poll waits 5 ticks in phase 1 before polling again.
    EXPECT_EQ(p.rig.engine.TimeoutTicks, 5);
    EXPECT_EQ(p.unit().PollPhase, 1);

    // Four ticks into the 5-tick wait, still only the first send exists.
    p.rig.ticks(4);
    EXPECT_EQ(p.sends(), 1);
    p.rig.ticks(2);
    EXPECT_EQ(p.sends(), 2) << "after the wait the next poll goes out directly";
    EXPECT_EQ(p.unit().PollPhase, 2);

    p.rig.serial.receive(replyOf(quietLines()));
    EXPECT_EQ(p.results.text(L::Caption), "Current 15-minutes  14:30  03/15/11");
    EXPECT_EQ(p.unit().PollPhase, 3);
    // A decoded reply starts a 3-tick pause in phase 3 instead of the first reply's 5-tick wait.
    EXPECT_EQ(p.rig.engine.TimeoutTicks, 3);

    p.rig.engine.QueueTask(Task::ReadClock);
    // The pause ends on the fourth tick and hands control to NextTask, which starts the queued
    // ReadClock ahead of the poll and resets the phase to 1.
    p.rig.ticks(4);
    EXPECT_EQ(p.rig.engine.CurrentTask, Task::ReadClock) << "the pause ends in NextTask";
    EXPECT_EQ(p.unit().PollPhase, 1);
    // The queue is now empty, so NextTask resumes the poll, which sends straight away and moves to
    // phase 2.
    p.rig.engine.NextTask();
    EXPECT_EQ(p.sends(), 3) << "with the queue empty the poll starts again and sends at once";
    EXPECT_EQ(p.unit().PollPhase, 2);
}

// Work a window asks for while a poll is out starts with its reply, and work
// asked for in the pause after a reply starts once the request is done, not
// at the pause's end; the next poll still goes out on the tick an idle poll's
// would (the fourth after the reply), and work that outlasts the pause is
// followed by a poll at once. A task that queues itself again waits for the
// pause, as before.
TEST(StatusPollTask, RequestedWorkSkipsThePauseButPollsKeepTheirDistance)
{
    PollRig p;
    QList<std::function<void()>> held;
    // Deferred calls are captured rather than run, so the test decides exactly when work requested
    // during the pause actually starts.
    p.poll.setDeferral([&](std::function<void()> call) { held << std::move(call); });
    p.rig.record(Task::ReadClock);
    auto request = [&] { ASSERT_TRUE(RequestTask(p.rig.engine, Task::ReadClock).ok()); };
    p.startPollingUp();
    ASSERT_EQ(p.unit().PollPhase, 2);
    // Baseline of sends after start-up, so later checks count only the polls this test causes.
    const int polls = p.sends();

    // With a poll outstanding, the request is not deferred; the hand-off happens when the reply
    // arrives.
    request();
    EXPECT_TRUE(held.isEmpty()) << "a poll is out: its reply hands over";
    // Receiving the reply both decodes it and starts the requested ReadClock.
    p.rig.serial.receive(replyOf(quietLines()));
    EXPECT_EQ(p.rig.engine.CurrentTask, Task::ReadClock);
    EXPECT_EQ(p.results.text(L::Caption), "Current 15-minutes  14:30  03/15/11") << "the reply was decoded";

    // One tick into the pause, NextTask returns to the poll task, but the poll sends nothing while
    // the pause lasts.
    p.rig.ticks(1);
    p.rig.engine.NextTask();
    EXPECT_EQ(p.rig.engine.CurrentTask, Task::StatusPoll);
    EXPECT_EQ(p.sends(), polls) << "inside the pause no poll goes out";

    // A request during the pause is deferred instead of run inside RequestTask, so the current
    // task stays the poll until the held call is executed.
    request();
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(p.rig.engine.CurrentTask, Task::StatusPoll) << "never inside the request";
    held.takeFirst()();
    EXPECT_EQ(p.rig.engine.CurrentTask, Task::ReadClock);
    // One tick has already passed, so two more leave the poll unsent and the third (the fourth
    // tick after the reply) sends it. The work therefore did not shorten the gap between polls.
    p.rig.engine.NextTask();
    p.rig.ticks(2);
    EXPECT_EQ(p.sends(), polls);
    p.rig.ticks(1);
    EXPECT_EQ(p.sends(), polls + 1) << "on the fourth tick after the reply";

    // A task queued again by itself waits for the pause, then runs once
    // before the next poll.
    p.rig.engine.QueueTask(Task::ReadClock);
    p.rig.serial.receive(replyOf(quietLines()));
    EXPECT_EQ(p.rig.engine.CurrentTask, Task::StatusPoll);
    // Three ticks keep the poll task current; the fourth tick ends the pause and starts ReadClock.
    p.rig.ticks(3);
    EXPECT_EQ(p.rig.engine.CurrentTask, Task::StatusPoll);
    p.rig.ticks(1);
    EXPECT_EQ(p.rig.engine.CurrentTask, Task::ReadClock);
    // Finishing ReadClock with an empty queue sends the next poll at once.
    p.rig.engine.NextTask();
    EXPECT_EQ(p.sends(), polls + 2);

    // A request right after a reply is deferred, then run. Six ticks outlast the pause, so
    // NextTask afterwards sends a poll immediately and nothing is left deferred.
    p.rig.serial.receive(replyOf(quietLines()));
    request();
    ASSERT_EQ(held.size(), 1);
    held.takeFirst()();
    ASSERT_EQ(p.rig.engine.CurrentTask, Task::ReadClock);
    p.rig.ticks(6);
    p.rig.engine.NextTask();
    EXPECT_EQ(p.sends(), polls + 3) << "the pause is long over";
    EXPECT_TRUE(held.isEmpty());
}

TEST(StatusPollTask, UnansweredFirstPollIsRepeatedWithoutGivingUp)
{
    PollRig p;
    p.unit().PollPhase = 0;
    p.rig.engine.NextTask();
    // Sixty ticks without any reply give at least ten resends of the first poll and neither a
    // restart nor a site rescan.
    p.rig.ticks(60);
    EXPECT_GE(p.sends(), 10);
    EXPECT_EQ(p.restarts, 0);
    EXPECT_EQ(p.shell.siteScans, 0);
}

TEST(StatusPollTask, MissingRepliesResendAndThenGiveUpWithARescan)
{
    PollRig p;
    p.startPollingUp();
    // This reply starts the 3-tick pause; the following four ticks send the poll whose time-outs
    // are then counted.
    p.rig.serial.receive(replyOf(quietLines()));
    p.rig.ticks(4);  // after the pause a poll is out and the count of time-outs starts afresh
    const int before = p.sends();
    // Time-outs here fall every 4 ticks, so 20 ticks give five resends with no restart yet.
    p.rig.ticks(4 * 5);
    EXPECT_EQ(p.sends(), before + 5) << "each time-out sends the poll again";
    EXPECT_EQ(p.restarts, 0);
    // One more time-out gives up: it asks the shell for a site scan and restarts the link once.
    p.rig.ticks(4);
    EXPECT_EQ(p.shell.siteScans, 1);
    EXPECT_EQ(p.restarts, 1);
}

TEST(StatusPollTask, TwoUndecodableRepliesInARowRestartTheLink)
{
    PollRig p;
    p.startPollingUp();
    QList<QByteArray> twelve = quietLines();
    twelve.removeLast();

    // One undecodable reply raises RetryCount to 1 but still enters the pause as a good reply
    // would.
    p.rig.serial.receive(replyOf(twelve));
    EXPECT_EQ(p.rig.state.cmd.RetryCount, 1);
    EXPECT_EQ(p.unit().PollPhase, 3) << "one bad reply is tolerated";
    p.rig.ticks(4);
    p.rig.serial.receive(replyOf(quietLines()));
    EXPECT_EQ(p.rig.state.cmd.RetryCount, 0) << "a good reply between sets the count back";
    p.rig.ticks(4);
    // A bad reply after a good one counts as the first again, so no restart yet.
    p.rig.serial.receive(replyOf(twelve));
    p.rig.ticks(4);
    EXPECT_EQ(p.restarts, 0);
    // The second undecodable reply in a row restarts the link.
    p.rig.serial.receive("\x81\x92garbage\r\n>");
    EXPECT_EQ(p.restarts, 1);
    // After a restart no pause is set; PollPhase 2 shows a poll is out again.
    EXPECT_EQ(p.unit().PollPhase, 2) << "after the restart the poll sets no pause";
}

TEST(StatusPollTask, RetriesLeftByACommandListCountTowardsTheRestart)
{
    PollRig p;
    p.startPollingUp();
    // A RetryCount of 1 left by a command list, plus one unreadable reply, reaches two and
    // restarts the link.
    p.rig.state.cmd.RetryCount = 1;
    p.rig.serial.receive("?\r\n>");
    EXPECT_EQ(p.restarts, 1);
}

TEST(StatusPollTask, ReplyWhileLinkNotEstablishedCountsAsUndecodable)
{
    PollRig p;
    p.startPollingUp();
    // Clearing LinkEstablished after start-up makes the next reply count as undecodable even
    // though it is well formed.
    p.unit().LinkEstablished = false;
    const int writes = p.results.writes;
    QList<QByteArray> busy = quietLines();
    // A non-zero counter would force a write if the reply were decoded, so an unchanged write
    // count proves it was not.
    busy[3] = "000001000000";
    p.rig.serial.receive(replyOf(busy));
    EXPECT_EQ(p.rig.state.cmd.RetryCount, 1);
    EXPECT_EQ(p.results.writes, writes) << "nothing is decoded";
}

// The first reply after polling starts shows the link up; the new event
// records it carries are kept once the unit is identified and the link shown
// up, each once: not again by the next poll, nor when the logon's read of the
// memory brought the record already.
TEST(StatusPollTask, FirstReplysEventRecordsAreKeptOnceTheLinkIsUp)
{
    // The "00" seconds make power differ from the other records; held records stand for those
    // brought by the logon's memory read.
    const QByteArray signalLoss = event(41), yellow = event(56), power = event(5, "00");
    const struct {
        const char* name;
        int linkState;
        bool shownUp; // LinkEstablished already set
        QList<QByteArray> held, reported, kept;
    } cases[] = {
        {"a new record", LinkState::Up, false, {power}, {signalLoss}, {power, signalLoss}},
        {"two new records in order", LinkState::Up, false, {}, {signalLoss, yellow}, {signalLoss, yellow}},
        {"a record the memory read brought is not kept twice", LinkState::Up, false, {power, signalLoss},
         {signalLoss, yellow}, {power, signalLoss, yellow}},
        {"a record reported twice is kept twice", LinkState::Up, false, {}, {signalLoss, signalLoss},
         {signalLoss, signalLoss}},
        {"the unit not identified yet", LinkState::LinkRefresh, false, {power}, {signalLoss}, {power}},
        {"the link already shown up decodes the whole reply", LinkState::Up, true, {}, {signalLoss}, {signalLoss}},
    };
    // Each case gets a fresh rig, so event memory and pager state never carry over between cases.
    for (const auto& c : cases) {
        PollRig p;
        // LinkState::LinkRefresh stands for a unit not yet identified; in that case the reported
        // records are not kept.
        p.unit().CurrentLinkState = c.linkState;
        p.unit().LinkEstablished = c.shownUp;
        for (const QByteArray& r : c.held)
            AppendEventRecord(p.rig.state.events, r);
        p.unit().PollPhase = 0;
        p.rig.engine.NextTask();
        p.rig.serial.receive(replyOf(quietLines() + c.reported));
        ASSERT_TRUE(p.unit().LinkEstablished) << c.name;
        ASSERT_EQ(p.rig.state.events.EventCount, c.kept.size()) << c.name;
        // The next poll reports nothing new.
        p.rig.ticks(6);
        p.rig.serial.receive(replyOf(quietLines()));
        const EventMemoryState& m = p.rig.state.events;
        // Records are stored from slot 1 up to EventCount, while slot 0 repeats the first record,
        // as the next check shows.
        QList<QByteArray> kept(m.EventMemory.begin() + 1, m.EventMemory.begin() + 1 + m.EventCount);
        EXPECT_EQ(kept, c.kept) << c.name;
        if (!c.kept.isEmpty()) {
            EXPECT_EQ(m.EventMemory[0], c.kept[0]) << c.name;
            // The pager maximum is 1 for fewer than four records and the count minus 2 otherwise.
            // For example, 3 records give 1, and 200 records give 198.
            EXPECT_EQ(p.events.max, c.kept.size() < 4 ? 1 : int(c.kept.size()) - 2) << c.name;
        }
    }
}

TEST(StatusPollTask, StartWhileAPollIsOutSendsNothing)
{
    PollRig p;
    // Phase 2 means a poll is already out, so starting the task only clears the stale "old" data
    // from ReceiveBuffer.
    p.unit().PollPhase = 2;
    p.rig.engine.ReceiveBuffer = "old";
    p.rig.engine.NextTask();
    EXPECT_EQ(p.sends(), 0);
    EXPECT_TRUE(p.rig.engine.ReceiveBuffer.isEmpty());
}

TEST(StatusPollTask, ViewChoicesChangeTheCategoryDigitOfTheNextPoll)
{
    PollRig p;
    p.startPollingUp();
    // Each category is set while a poll is out. Its reply then starts the pause, and the fourth
    // tick sends a poll whose command ends in that category digit, e.g. "winr 01\r".
    for (int category : {1, 2, 0}) {
        SetViewPollCommand(p.unit(), category);
        p.rig.serial.receive(replyOf(quietLines()));
        p.rig.ticks(4);
        EXPECT_EQ(p.rig.serial.written.last(), "winr 0" + QByteArray::number(category) + "\r");
    }
    // Setting a view category overwrites the whole command, including a live-test window's mode
    // digit, rather than editing one digit.
    p.unit().PollCommand = "winr 31";  // a live-test window runs mode 3
    SetViewPollCommand(p.unit(), 2);
    EXPECT_EQ(p.unit().PollCommand, "winr 02") << "the whole command is replaced";
}

// ---------------------------------------------------------------- decoder

TEST(StatusDecoder, ReplyOfTwelveLinesChangesNothingButTheSiteLabel)
{
    PollRig p;
    QList<QByteArray> lines = quietLines();
    lines.removeLast();
    // A status word with the drive bit set would change lamps and menus if decoded; none change,
    // while the site caption is still set from SiteName.
    lines[1] = "08D40280";
    EXPECT_FALSE(p.decode(lines));
    EXPECT_EQ(p.results.writes, 0);
    EXPECT_EQ(p.shell.menuWrites, 0);
    EXPECT_EQ(p.rig.display.lamp(2), 0u);
    EXPECT_EQ(p.shell.framingCaption, "");
    EXPECT_EQ(p.shell.siteCaption, "KELVARA SITE 1");
}

TEST(StatusDecoder, QuietReplyShowsZerosAllOkAndAGreenBar)
{
    PollRig p;
    EXPECT_TRUE(p.decode(quietLines()));
    EXPECT_EQ(p.results.text(L::Caption), "Current 15-minutes  14:30  03/15/11");
    for (int q = 0; q < 9; ++q) {
        EXPECT_EQ(p.results.text(L::NetworkValue, q), "0");
        EXPECT_EQ(p.results.text(L::SiteValue, q), "0");
    }
    EXPECT_EQ(p.results.text(L::SiteValue, 9), "0");
    EXPECT_EQ(p.results.alarms(L::NetworkAlarm), (QStringList{"All OK", "", "", "", ""}));
    EXPECT_EQ(p.results.alarms(L::SiteAlarm), (QStringList{"All OK", "", "", "", ""}));
    EXPECT_EQ(p.results.text(L::StatusLine), "");
    // Green (0x00C000) is the bar for a reply with nothing counted.
    EXPECT_EQ(p.results.bar, 0x00C000u);
    EXPECT_EQ(p.results.text(L::Row4Label), "CRC Errors (Path):") << "ESF on T1 has CRC";
    EXPECT_EQ(p.shell.framingCaption, "ESF");
    // Under framing mode 0, code "02" selects format 2, named ESF, with a CRC row label.
    EXPECT_EQ(p.shell.framingFormat, 2);

    // Decoding the same reply again writes nothing, so panel and menu writes happen only for
    // values that change.
    const int writes = p.results.writes;
    const int menuWrites = p.shell.menuWrites;
    EXPECT_TRUE(p.decode(quietLines()));
    EXPECT_EQ(p.results.writes, writes) << "unchanged values are not written again";
    EXPECT_EQ(p.shell.menuWrites, menuWrites);
}

TEST(StatusDecoder, LampsTwoThreeFourSixAndSevenFollowTheStatusWord)
{
    PollRig p;
    // A marker colour on lamp 0 reveals any write the decoder makes to the lamps the tick owns.
    p.rig.display.lamps[0] = 0x123456;
    QList<QByteArray> lines = quietLines();
    // The first four hex characters, "08D4", become StatusWord 0x08D4, which lights lamps 2, 6 and
    // 7 red and lamps 3 and 4 yellow.
    lines[1] = "08D40200";
    p.decode(lines);
    EXPECT_EQ(p.unit().StatusWord, 0x08D4);
    const std::uint32_t red = 0xFF0000, yellow = 0xFFFF00;
    EXPECT_EQ(p.rig.display.lamp(2), red);
    EXPECT_EQ(p.rig.display.lamp(3), yellow);
    EXPECT_EQ(p.rig.display.lamp(4), yellow);
    EXPECT_EQ(p.rig.display.lamp(6), red);
    EXPECT_EQ(p.rig.display.lamp(7), red);
    EXPECT_EQ(p.rig.display.lamp(0), 0x123456u) << "lamps 0, 1 and 5 are the tick's";
    // StatusWord 0x2300 turns all five decoder lamps grey (0x808080).
    lines[1] = "23000200";
    p.decode(lines);
    for (int i : {2, 3, 4, 6, 7})
        EXPECT_EQ(p.rig.display.lamp(i), 0x808080u) << i;
}

TEST(StatusDecoder, FramingNamesAndTheCrcRowLabel)
{
    const struct { int mode; const char* code; const char* name; bool crc; } cases[] = {
        {0, "00", "Auto", false}, {0, "01", "SF", false},      {0, "02", "ESF", true},
        {2, "03", "ESF", false},  {1, "01", "FAS", false},     {1, "02", "FAS+CRC", true},
        {1, "03", "MFAS", false}, {1, "04", "MFAS+CRC", true}, {1, "07", "MFAS+CRC", false},
    };
    for (const auto& c : cases) {
        PollRig p;
        p.shell.framingMode = c.mode;
        QList<QByteArray> lines = quietLines();
        lines[1] = "2300" + QByteArray(c.code) + "00";
        p.decode(lines);
        EXPECT_EQ(p.shell.framingCaption, c.name) << c.mode << " " << c.code;
        EXPECT_EQ(p.pollState().CrcFraming, c.crc) << c.mode << " " << c.code;
        EXPECT_EQ(p.results.text(L::Row4Label), c.crc ? "CRC Errors (Path):" : "Frame Errors (Path):");
    }
}

TEST(StatusDecoder, CountersCappedFormattedOrLeftAlone)
{
    PollRig p;
    QList<QByteArray> lines = quietLines();
    lines[3] = "0F42400003E7";
    lines[4] = "FFFF0000";
    p.decode(lines);
    EXPECT_EQ(p.results.text(L::NetworkValue, 0), "+999,999");
    EXPECT_EQ(p.results.text(L::SiteValue, 0), "999");
    EXPECT_EQ(p.results.text(L::NetworkValue, 1), "65,535");
    EXPECT_EQ(p.results.text(L::SiteValue, 1), "0");

    lines[3] = "0F4240";     // neither 8 nor 12 characters
    lines[4] = "0010ZZZZ";   // site half not hexadecimal
    lines[5] = "0001000";    // 7 characters
    p.decode(lines);
    EXPECT_EQ(p.results.text(L::NetworkValue, 0), "+999,999");
    EXPECT_EQ(p.results.text(L::SiteValue, 0), "999");
    EXPECT_EQ(p.results.text(L::NetworkValue, 1), "16");
    EXPECT_EQ(p.results.text(L::SiteValue, 1), "0");
    EXPECT_EQ(p.results.text(L::NetworkValue, 2), "0");
}

TEST(StatusDecoder, ClockSlipsBelowThreeShowZeroAndDoNotCount)
{
    const struct { const char* field; const char* shown; bool counts; } cases[] = {
        {"FFFE", "0", false}, {"0002", "0", false}, {"FFFD", "-3", true},
        {"0003", "3", true},  {"8000", "0", false},
    };
    for (const auto& c : cases) {
        PollRig p;
        QList<QByteArray> lines = quietLines();
        lines[12] = QByteArray(c.field) + "0000";
        p.decode(lines);
        // The bar turns red only on the second non-zero reply in a row, so each case decodes twice
        // to reveal whether the slips count.
        p.decode(lines);  // a second reply like it turns the bar red if it counts
        EXPECT_EQ(p.results.text(L::SiteValue, 9), c.shown) << c.field;
        EXPECT_EQ(p.results.bar, c.counts ? 0xFF0000u : 0x00C000u) << c.field;
    }
}

TEST(StatusDecoder, AlarmRowsFromBothBytes)
{
    PollRig p;
    QList<QByteArray> lines = quietLines();
    lines[12] = "00000002";
    p.decode(lines);
    EXPECT_EQ(p.results.alarms(L::NetworkAlarm), (QStringList{"Signal Loss", "", "", "", ""}));
    EXPECT_EQ(p.results.alarms(L::SiteAlarm), (QStringList{"", "", "", "", ""}));

    // Network byte 09 fills rows 0 and 1 with Frame Loss and Yellow Alarm; site byte 0C fills rows
    // 1 and 2 with Yellow and Blue.
    lines[12] = "00000C09";
    p.decode(lines);
    EXPECT_EQ(p.results.alarms(L::NetworkAlarm), (QStringList{"Frame Loss", "Yellow Alarm", "", "", ""}));
    EXPECT_EQ(p.results.alarms(L::SiteAlarm), (QStringList{"", "Yellow Alarm", "Blue Alarm", "", ""}));

    // In framing mode 1, row 1's yellow alarm is named Remote Alarm in both columns.
    p.shell.framingMode = 1;
    p.decode(lines);
    EXPECT_EQ(p.results.text(L::NetworkAlarm, 1), "Remote Alarm");
    EXPECT_EQ(p.results.text(L::SiteAlarm, 1), "Remote Alarm");

    // A site byte that is not hex leaves the site rows from the previous reply in place.
    lines[12] = "0000XX09";
    p.decode(lines);
    EXPECT_EQ(p.results.text(L::SiteAlarm, 2), "Blue Alarm") << "a byte that does not read leaves the rows";
}

TEST(StatusDecoder, PowerFailureAndPartialPeriodLineAndTheBar)
{
    PollRig p;
    QList<QByteArray> lines = quietLines();
    // 0x60 combines 0x40 and 0x20. With 0x20 alone giving Partial period below, 0x40 is the power
    // failure.
    lines[12] = "00000060";
    p.decode(lines);
    EXPECT_EQ(p.results.text(L::StatusLine), "( Power failure, Partial period )");
    // Decoded twice so that the bar can reach red; a power failure alone makes the reply non-zero.
    p.decode(lines);
    EXPECT_EQ(p.results.bar, 0xFF0000u) << "power failure counts as non-zero";

    lines[12] = "00000020";
    p.decode(lines);
    p.decode(lines);
    EXPECT_EQ(p.results.text(L::StatusLine), "( Partial period )");
    EXPECT_EQ(p.results.bar, 0x00C000u) << "a partial period alone keeps the bar green";
}

TEST(StatusDecoder, BarTurnsRedOnlyOnTheSecondNonZeroReplyInARow)
{
    PollRig p;
    QList<QByteArray> zero = quietLines(), busy = quietLines();
    busy[4] = "00010000";
    // The first non-zero reply keeps whatever colour the bar had, here green from the zero reply.
    p.decode(zero);
    EXPECT_EQ(p.results.bar, 0x00C000u);
    p.decode(busy);
    EXPECT_EQ(p.results.bar, 0x00C000u) << "the first non-zero reply leaves the bar as it was";
    p.decode(busy);
    EXPECT_EQ(p.results.bar, 0xFF0000u);
    p.decode(busy);
    EXPECT_EQ(p.results.bar, 0xFF0000u);
    // One zero reply is enough to turn the bar green again.
    p.decode(zero);
    EXPECT_EQ(p.results.bar, 0x00C000u);
}

TEST(StatusDecoder, ShortPeriodKeyLeavesCaptionDriveAndMenusButDecodesTheRest)
{
    PollRig p;
    QList<QByteArray> lines = quietLines();
    p.decode(lines);
    // The drive bit and an extra event are included so the test can show which parts a short
    // period key blocks and which it does not.
    lines[1] = "23000280";     // a drive plugged in
    // An 11-character key leaves the caption, drive state, beep and menus untouched, while
    // counters, alarms and the new event are still decoded.
    lines[2] = "30140015031";  // 11 characters
    lines[3] = "000007000000";
    lines[12] = "00000002";
    lines << event(2);
    EXPECT_TRUE(p.decode(lines));
    EXPECT_EQ(p.results.text(L::Caption), "Current 15-minutes  14:30  03/15/11");
    EXPECT_FALSE(p.pollState().UsbDrivePresent);
    EXPECT_EQ(p.shell.beeps, 0);
    EXPECT_FALSE(p.shell.menus[StatusPollShell::MFlashMenu]);
    EXPECT_EQ(p.results.text(L::NetworkValue, 0), "7");
    EXPECT_EQ(p.results.text(L::NetworkAlarm, 0), "Signal Loss");
    EXPECT_EQ(p.rig.state.events.EventCount, 1);
}

TEST(StatusDecoder, StatusWordThatIsNotHexMakesTheReplyUndecodableButTheRestIsShown)
{
    PollRig p;
    QList<QByteArray> lines = quietLines();
    lines[1] = "23G00200";
    lines[3] = "000009000000";
    EXPECT_FALSE(p.decode(lines));
    EXPECT_EQ(p.results.text(L::NetworkValue, 0), "9");
    lines[1] = "2300ZZ00";
    EXPECT_FALSE(p.decode(lines)) << "framing code";
    lines[1] = "230002Z";
    EXPECT_FALSE(p.decode(lines)) << "status flags";
}

TEST(StatusDecoder, FlashDriveComesAndGoesWithBeepsAndMenus)
{
    PollRig p;
    QList<QByteArray> lines = quietLines();
    // Flag 0x80 marks a plugged-in drive. Its arrival beeps once and enables the flash menus, but
    // Remote Data only after a login.
    lines[1] = "23000280";
    p.decode(lines);
    EXPECT_TRUE(p.pollState().UsbDrivePresent);
    EXPECT_EQ(p.shell.beeps, 1);
    EXPECT_TRUE(p.shell.menus[StatusPollShell::MFlashDrive]);
    EXPECT_TRUE(p.shell.menus[StatusPollShell::MFlashMenu]);
    EXPECT_FALSE(p.shell.menus[StatusPollShell::MDownload]) << "no login: Remote Data left as it was";

    p.shell.loginDone = true;
    // With login done, Remote Data turns on. The drive is already known, so there is no second
    // beep, while the busy and unsized bits keep Flash Drive Space off.
    lines[1] = "238002A0";  // busy with the drive, and it cannot be sized
    p.decode(lines);
    EXPECT_EQ(p.shell.beeps, 1);
    EXPECT_FALSE(p.shell.menus[StatusPollShell::MFlashDrive]);
    EXPECT_TRUE(p.shell.menus[StatusPollShell::MDownload]);
    lines[1] = "230002C0";
    p.decode(lines);
    EXPECT_FALSE(p.shell.menus[StatusPollShell::MFlashDrive]) << "bit 0x40 keeps Flash Drive Space off";
    lines[1] = "23000280";
    p.decode(lines);
    EXPECT_TRUE(p.shell.menus[StatusPollShell::MFlashDrive]);

    // If the drive disappears while it is open, it is unloaded, the departure beeps, and every
    // shell menu is switched off.
    p.pollState().FlashDriveOpen = true;
    lines[1] = "23000200";
    p.decode(lines);
    EXPECT_FALSE(p.pollState().UsbDrivePresent);
    EXPECT_EQ(p.shell.flashUnloads, 1);
    EXPECT_EQ(p.shell.beeps, 2);
    for (bool on : p.shell.menus)
        EXPECT_FALSE(on);
}

TEST(StatusDecoder, RemoteDataIsNeverOfferedWhileReadOnly)
{
    // A local password just changed (read-only at once) or a remote login
    // without the data right: a login was done, but Remote Data stays off.
    PollRig p;
    p.shell.loginDone = true;
    // Remote Data is preset on to show the decoder turns it off while access is read-only, even
    // with login done.
    p.shell.menus[StatusPollShell::MDownload] = true;
    p.rig.state.access.ReadOnlyAccess = true;
    QList<QByteArray> lines = quietLines();
    lines[1] = "23000280";
    p.decode(lines);
    EXPECT_TRUE(p.shell.menus[StatusPollShell::MFlashMenu]);
    EXPECT_FALSE(p.shell.menus[StatusPollShell::MDownload]);
    p.rig.state.access.ReadOnlyAccess = false; // logged in again
    p.decode(lines);
    EXPECT_TRUE(p.shell.menus[StatusPollShell::MDownload]);
}

TEST(StatusDecoder, FlashDriveWindowAsksAgainOnceTheUnitIsNoLongerBusy)
{
    PollRig p;
    StatusPollState& s = p.pollState();
    // The window's rescan waits while the unit reports busy (status word 0x2380).
    s.FlashDriveActive = s.FlashDriveRescanPending = s.FreeSpaceScanBusy = true;
    QList<QByteArray> lines = quietLines();
    lines[1] = "23800280";
    p.decode(lines);
    EXPECT_EQ(p.shell.flashReopens, 0);
    EXPECT_TRUE(s.FreeSpaceScanBusy);
    lines[1] = "23000280";
    // The test decodes two not-busy replies before expecting the single reopen, with the rescan
    // and busy flags then cleared.
    p.decode(lines);
    p.decode(lines);
    EXPECT_EQ(p.shell.flashReopens, 1);
    EXPECT_FALSE(s.FlashDriveRescanPending);
    EXPECT_FALSE(s.FreeSpaceScanBusy);
}

TEST(StatusDecoder, NewEventRecordsAreAppendedAndThePagerFollows)
{
    PollRig p;
    QList<QByteArray> lines = quietLines();
    // The 5-character and 15-character lines are not records and are skipped without ending the
    // scan, so three of the five lines are kept.
    lines << event(41) << "short" << event(42, "06") << "0123456789ABCDE" << event(56, "07");
    p.decode(lines);
    EXPECT_EQ(p.rig.state.events.EventCount, 3);
    EXPECT_EQ(p.rig.state.events.EventMemory[0], event(41));
    EXPECT_EQ(p.rig.state.events.EventMemory[3], event(56, "07"));
    EXPECT_EQ(p.events.min, 1);
    EXPECT_EQ(p.events.max, 1);
    EXPECT_EQ(p.events.value, 1);

    lines = quietLines();
    // A line of just ">" ends the event scan, so event(3) after it is not kept.
    lines << event(2) << ">" << event(3);
    p.decode(lines);
    EXPECT_EQ(p.rig.state.events.EventCount, 4) << "a line \">\" ends the scan";
    EXPECT_EQ(p.events.max, 2);
    EXPECT_EQ(p.events.value, 2);
}

TEST(StatusDecoder, TwoHundredthRecordFillsTheMemoryAndLaterOnesAreDropped)
{
    PollRig p;
    // With 199 records held, event(12) is the 200th and fills the memory; event(13) is dropped,
    // and the pager value becomes 200 - 2 = 198.
    for (int i = 0; i < 199; ++i)
        AppendEventRecord(p.rig.state.events, event(11));
    QList<QByteArray> lines = quietLines();
    lines << event(12) << event(13);
    p.decode(lines);
    EXPECT_EQ(p.rig.state.events.EventCount, 200);
    EXPECT_EQ(p.rig.state.events.EventMemory[200], event(12));
    EXPECT_EQ(p.events.value, 198);
    lines = quietLines();
    // Once the memory is full, later records are dropped and slot 200 keeps event(12).
    lines << event(14);
    p.decode(lines);
    EXPECT_EQ(p.rig.state.events.EventCount, 200);
    EXPECT_EQ(p.rig.state.events.EventMemory[200], event(12));
}

TEST(StatusDecoder, LiveApplicationLinesGoToTheOpenWindowOnly)
{
    PollRig p;
    FakeLiveWindow e1, t1, ber, single;
    // Every window gets the poll state so its mailbox call can copy the reply lines it sees at
    // that moment.
    for (FakeLiveWindow* w : {&e1, &t1, &ber, &single})
        w->poll = &p.pollState();
    p.mailboxes.setLoaded("FuncTrafE1", &e1);
    p.mailboxes.setLoaded("FuncTraf", &t1);
    p.mailboxes.setLoaded("BERTesting", &ber);
    p.mailboxes.setLoaded("SigCapt", &single);
    // Only this display's flag is set, so only the E1 signalling window is open, although four
    // windows are loaded.
    p.pollState().SignalingDisplayE1Open = true;

    // Mode 2, a 16-line reply: lines 13 and 14 for the window, line 15 an event.
    QList<QByteArray> lines = quietLines();
    lines[2] = "301420150311";
    const QByteArray network(30, '5'), site(30, 'A');
    lines << network << site << event(47);
    p.decode(lines);
    EXPECT_EQ(e1.codes, QStringList{"1"});
    EXPECT_EQ(e1.seenLines.mid(0, 2), (QList<QByteArray>{network, site}));
    EXPECT_TRUE(t1.codes.isEmpty()) << "the 24-channel window is loaded but not open";
    EXPECT_EQ(p.rig.state.events.EventCount, 1);
    EXPECT_EQ(p.rig.state.events.EventMemory[1], event(47));

    // Mode 3: lines 13-16 copied for the BER window before it is told.
    p.rig.state.windows.BerTestOpen = true;
    lines = quietLines();
    lines[2] = "301430150311";
    lines << "010100" << "000000000012" << "020000" << "000000000000" << event(48);
    p.decode(lines);
    EXPECT_EQ(ber.codes, QStringList{"1"});
    EXPECT_EQ(p.unit().BerStatusLines[1], "000000000012");
    EXPECT_EQ(p.rig.state.events.EventCount, 2) << "line 17 is an event";

    // Mode 5, a 24-line reply: lines 13-22 for the window, line 23 never an event.
    p.pollState().SingleChannelCaptureOpen = true;
    lines = quietLines();
    lines[2] = "301450150311";
    lines << "00001000" << "0003";
    for (int i = 0; i < 8; ++i)
        lines << "FFFFFFFFFF";
    lines << event(49);
    ASSERT_EQ(lines.size(), 24);
    p.decode(lines);
    EXPECT_EQ(single.codes, QStringList{"2"});
    EXPECT_EQ(single.seenLines.size(), 11);
    EXPECT_EQ(p.rig.state.events.EventCount, 2);
}

// The hand-off of every monitor mode: the window of the mode, when its flag is
// set and the reply holds its lines, gets its code and the lines; the event
// scan then starts at the mode's first event line, and runs only for a count
// above the mode's own (never in mode 5). Every extra line of the reply here is
// shaped as an event record, so a line handed to a window and also taken as an
// event shows.
TEST(StatusDecoder, EveryMonitorModeHandsItsLinesToItsWindow)
{
    // Describes one monitor mode's window, its open flag in ProgramState, the mailbox code, and
    // where the event scan starts and when it runs.
    struct Row {
        int mode; const char* window; bool* (*flag)(ProgramState&); const char* code;
        int windowLines;     // lines from 13 on for the window: the count needed is 13 + this
        int firstEventLine;
        int scanAbove;       // the event scan runs for a count above this; -1 never
    };
    const Row rows[] = {
        {1, "PRIMon", [](ProgramState& s) { return &s.poll.PriMonitorOpen; }, "2", 1, 14, 14},
        {2, "FuncTraf", [](ProgramState& s) { return &s.poll.SignalingDisplayOpen; }, "1", 2, 15, 15},
        {2, "FuncTrafE1", [](ProgramState& s) { return &s.poll.SignalingDisplayE1Open; }, "1", 2, 15, 15},
        {3, "BERTesting", [](ProgramState& s) { return &s.windows.BerTestOpen; }, "1", 4, 17, 17},
        {4, "CaptSig", [](ProgramState& s) { return &s.poll.SignalingCaptureOpen; }, "2", 2, 13, 15},
        {5, "SigCapt", [](ProgramState& s) { return &s.poll.SingleChannelCaptureOpen; }, "2", 10, 13, -1},
        {6, "ChanScan", [](ProgramState& s) { return &s.poll.ChannelScanOpen; }, "2", 1, 13, 13},
    };
    for (const Row& r : rows) {
        // extra: lines after line 12; open: the window's flag.
        for (int extra : {r.windowLines - 1, r.windowLines, r.windowLines + 1}) {
            for (bool open : {true, false}) {
                PollRig p;
                FakeLiveWindow window;
                window.poll = &p.pollState();
                p.mailboxes.setLoaded(r.window, &window);
                *r.flag(p.rig.state) = open;
                QList<QByteArray> lines = quietLines();
                lines[2] = "3014" + QByteArray::number(r.mode) + "0150311";
                for (int i = 0; i < extra; ++i)
                    lines << event(41 + i, QByteArray::number(10 + i).constData());
                p.decode(lines);
                const int count = int(lines.size());
                const bool handed = open && extra >= r.windowLines;
                const std::string what = std::string(r.window) + " extra " + std::to_string(extra)
                    + (open ? " open" : " closed");
                EXPECT_EQ(window.codes, handed ? QStringList{r.code} : QStringList{}) << what;
                if (handed) {
                    EXPECT_EQ(window.seenLines.mid(0, r.windowLines), lines.mid(13, r.windowLines)) << what;
                }
                const int first = handed ? r.firstEventLine : 13;
                const QList<QByteArray> taken =
                    r.scanAbove >= 0 && count > r.scanAbove ? lines.mid(first) : QList<QByteArray>{};
                const auto& ev = p.rig.state.events;
                ASSERT_EQ(ev.EventCount, taken.size()) << what;
                for (qsizetype i = 0; i < taken.size(); ++i)
                    EXPECT_EQ(ev.EventMemory[i + 1], taken[i]) << what;
            }
        }
    }
}

TEST(StatusDecoder, OldFirmwareWarningOnceOnRemoteLinks)
{
    PollRig p;
    p.shell.oldFirmwarePending = true;
    p.decode(quietLines());
    EXPECT_EQ(p.shell.oldFirmwareShown, 0) << "a local serial link shows no warning";
    EXPECT_TRUE(p.shell.oldFirmwarePending);

    // Connection type 100 is a remote link, on which a pending warning is shown.
    p.rig.state.port.ConnectionType = 100;
    // While the warning is shown the next reply is decoded beneath it.
    p.shell.duringOldFirmware = [&] { p.decode(quietLines()); };
    p.decode(quietLines());
    EXPECT_EQ(p.shell.oldFirmwareShown, 1);
    EXPECT_FALSE(p.shell.oldFirmwarePending);
    p.decode(quietLines());
    EXPECT_EQ(p.shell.oldFirmwareShown, 1);
}

TEST(StatusDecoder, GarbledRepliesNeverDisturbThePanels)
{
    PollRig p;
    QList<QByteArray> lines = quietLines();
    // A busy counter line makes PreviousPollNonZero true and gives the panels values that garbage
    // could disturb.
    lines[3] = "000123000045";
    p.decode(lines);
    const auto before = p.results.texts;
    const std::uint32_t bar = p.results.bar;
    // Cases: empty input, only blank lines, 3000 bytes of 0xFF, forty blank lines, and eight
    // non-hex lines. Each is rejected without touching the panels, the bar state or event memory.
    const QList<QByteArray> garbage = {
        QByteArray(), QByteArray("\r\n\r\n\r\n>"), QByteArray(3000, '\xff') + "\r\n>",
        QByteArray("\r\n").repeated(40) + ">", QByteArray("\r\nZZZZZZZZ\r\n").repeated(8) + ">",
    };
    for (const QByteArray& g : garbage) {
        p.rig.engine.ReceiveBuffer = g;
        EXPECT_FALSE(p.poll.DecodeStatusReply());
    }
    EXPECT_EQ(p.results.texts, before);
    EXPECT_EQ(p.results.bar, bar);
    EXPECT_TRUE(p.pollState().PreviousPollNonZero) << "the last readable reply still counts";
    EXPECT_EQ(p.rig.state.events.EventCount, 0);
}
