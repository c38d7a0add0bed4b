// The single-command tasks on the fake line with explicit ticks: every member's
// command, time-out, reply and time-out actions and give-up, then the edge
// cases of the listings, the clock, the history reads and the password writes.

#include "LinkTaskRig.h"
#include "link/TaskRequests.h"
#include "UnitCommandRows.h"
#include "support/StandIns.h"

#include <QtGlobal>
#include <tuple>
#include <gtest/gtest.h>

using namespace kv;

namespace {

const QByteArray Prompt = "\r\n>";
const QByteArray Record(52, 'A');

struct TaskRig : kvtest::EngineRig {
    MailboxRegistry mailboxes;
    kvtest::StandInWindows windows{mailboxes};
    kvtest::RecordingView view;
    LinkLoss loss{engine, &view};
    UnitCommandTasks tasks{engine, mailboxes, &loss};
    PasswordCommands passwords;
    std::map<QString, std::unique_ptr<kvtest::StandInWindow>> extra;
    QList<int> armed;
    int restarts = 0;

    TaskRig()
    {
        for (const QString name : {"History", "Graph"})
            mailboxes.registerWindow(name, [this, name]() -> MailboxWindow* {
                auto& w = extra[name];
                w = std::make_unique<kvtest::StandInWindow>(name, &windows.posts);
                return w.get();
            });
        passwords.armSecondRecordTimer = [this](int ms) { armed << ms; };
        kvtest::installEveryUnitCommand(tasks, passwords);
        record(Task::StatusPoll);
        record(Task::CommandList);
        engine.onRestartLink = [this] { ++restarts; };
        state.port.ConnectionType = 1;
        serial.openState = true;
        state.timeouts.ReplyTimeoutTicks = 3;
    }
    // Starts the task; the first tick after a start only restarts the count.
    void begin(int code)
    {
        engine.StartTask(code);
        engine.OnTick();
    }
    // The print window's fetch of the report, under way.
    void beginPrintFetch(int reportType, bool priMonitorOpen = false)
    {
        state.commands.print.PrintJobOpen = true;
        state.commands.print.CurrentReportType = reportType;
        state.poll.PriMonitorOpen = priMonitorOpen;
        begin(Task::PrintFetch);
    }
    void data(const QByteArray& text) { serial.receive(text); }
    QByteArray sent() const
    {
        QByteArray all;
        for (const QByteArray& w : serial.written)
            all += w;
        return all;
    }
    int current() const { return engine.CurrentTask; }
};

struct Member {
    int code;
    std::function<void(ProgramState&)> setup;
    QByteArray sent;            // the start's bytes with the setup
    QByteArray sentWithout;     // the start's bytes without it (a bound window closed, nothing typed)
    int ticks;                  // the time-out
    QByteArray reply;           // a complete reply's text
    QStringList replyPosts;
    enum { Again, Next, Stays } onTimeout;
    QStringList timeoutPosts;   // posts (and closed windows) at the first quiet time-out
    bool givesUp;               // at the sixth quiet time-out in a row
};

QList<Member> members()
{
    auto none = [](ProgramState&) {};
    return {
        {11, [](ProgramState& s) { s.commands.clock.DateEdited = true; s.commands.clock.DateText = "03/15/11"; },
         "date 03/15/11\r", "", 3, "", {"SetupHrdw:4"}, Member::Again, {}, true},
        {12, [](ProgramState& s) { s.commands.clock.ClockPolling = true; },
         "date\r", "", 3, "garbled", {}, Member::Again, {}, true},
        {13, [](ProgramState& s) { s.commands.history.HistoryActive = true; },
         "ra1p\r", "", 3, "001 00", {"History:1"}, Member::Next, {"unload History"}, false},
        {14, [](ProgramState& s) { s.commands.history.HistoryActive = true; s.commands.history.SelectedPeriodIndex = 7; },
         "rh1p 007\r", "", 3, "period", {"History:2"}, Member::Next, {"unload History"}, false},
        {15, [](ProgramState& s) { s.commands.history.HistoryActive = true; s.shell.HistoryMode = 1; },
         "rnhp\r", "", 3, "newest", {"History:3"}, Member::Again, {}, true},
        {16, [](ProgramState& s) { s.commands.history.GraphBusy = true; s.shell.HistoryMode = 1; s.unit.GraphQuantity = 4; },
         "rvhp 4\r", "", 3, "1,2,3", {"Graph:1"}, Member::Next, {"unload Graph"}, false},
        {17, [](ProgramState& s) { s.commands.print.PrintJobOpen = true; s.commands.print.CurrentReportType = 1; },
         "winr 00\r", "", 8, "status", {"PrintAbt:4"}, Member::Stays, {}, false},
        {18, none, "capt\r", "capt\r", 3, "", {}, Member::Again, {}, true},
        {19, [](ProgramState& s) { s.poll.PriMonitorOpen = true; },
         "view\r", "", 8, "frames", {"PRIMon:3"}, Member::Stays, {}, false},
        {20, [](ProgramState& s) { s.poll.PriMonitorOpen = true; s.commands.live.SelectedFrameIndex = 7; },
         "vexp 0007\r", "", 5, "frame", {"PRIMon:4"}, Member::Stays, {}, false},
        {21, none, "\x1b", "\x1b", 3, "", {}, Member::Next, {}, false},
        {23, none, "nbcr\r", "nbcr\r", 3, "", {}, Member::Next, {}, false},
        {24, none, "sbcr\r", "sbcr\r", 3, "", {}, Member::Next, {}, false},
        {25, [](ProgramState& s) { s.logon.NetworkBerPattern = 15; },
         "nbps t1-daly\r", "nbps auto\r", 3, "", {}, Member::Next, {}, false},
        {26, [](ProgramState& s) { s.logon.SiteBerPattern = 9; },
         "sbps all 0's\r", "sbps auto\r", 3, "", {}, Member::Next, {}, false},
        {27, [](ProgramState& s) { s.commands.passwords.NewLocalPassword = QByteArray("secret1"); },
         "pwrd secret1\r", "", 3, "", {}, Member::Next, {}, false},
        {28, none, "skip\r", "skip\r", 3, "", {}, Member::Again, {}, true},
        {29, [](ProgramState& s) { s.live.DwellTimeIndex = 3; s.poll.ChannelScanOpen = true; },
         "dwel 60 SECONDS\r", "dwel CONTINUOUS\r", 3, "", {"ChanScan:4"}, Member::Again, {}, true},
        {30, [](ProgramState& s) { s.commands.passwords.ScrambledRemotePassword = Record; },
         "rmpw " + Record + "\r", "", 3, "", {}, Member::Next, {}, false},
        {35, [](ProgramState& s) { s.commands.passwords.ScrambledRemotePassword = Record; },
         "rmp2 " + Record + "\r", "", 3, "", {}, Member::Next, {}, false},
        {38, none, "evnc\r", "evnc\r", 3, "", {}, Member::Next, {}, false},
        {39, none, "clrr\r", "clrr\r", 3, "", {}, Member::Next, {}, false},
    };
}

} // namespace

TEST(UnitCommandTasks, EveryMemberSendsWaitsAnswersAndTimesOutAsItsRowSays)
{
    EXPECT_EQ(TaskRig().tasks.codes(), (QList<int>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 26,
                                                   27, 28, 29, 30, 35, 38, 39}));
    for (const Member& m : members()) {
        SCOPED_TRACE("task " + std::to_string(m.code));
        {   // Without its window or its value: hands over at once, or sends its fixed command.
            TaskRig rig;
            rig.begin(m.code);
            EXPECT_EQ(rig.sent(), m.sentWithout);
            if (m.sentWithout.isEmpty()) {
                EXPECT_EQ(rig.current(), Task::StatusPoll);
            }
        }
        {   // The time-out: nothing before it, then its action.
            TaskRig rig;
            m.setup(rig.state);
            rig.begin(m.code);
            EXPECT_EQ(rig.sent(), m.sent);
            rig.ticks(m.ticks - 1);
            EXPECT_EQ(rig.sent(), m.sent);
            EXPECT_EQ(rig.current(), m.code);
            rig.ticks(1);
            switch (m.onTimeout) {
            case Member::Again:
                EXPECT_EQ(rig.sent(), m.sent + m.sent);
                EXPECT_EQ(rig.current(), m.code);
                break;
            case Member::Next:
                EXPECT_EQ(rig.sent(), m.sent);
                EXPECT_EQ(rig.current(), Task::StatusPoll);
                break;
            case Member::Stays:
                EXPECT_EQ(rig.sent(), m.sent);
                EXPECT_EQ(rig.current(), m.code);
                break;
            }
            EXPECT_EQ(rig.windows.posts + rig.view.log, m.timeoutPosts);
        }
        {   // Give-up only where sending again is the time-out's action.
            TaskRig rig;
            m.setup(rig.state);
            rig.begin(m.code);
            rig.ticks(m.ticks * 5);
            EXPECT_EQ(rig.restarts, 0);
            rig.ticks(m.ticks);
            EXPECT_EQ(rig.restarts, m.givesUp ? 1 : 0);
        }
        {   // A complete reply.
            TaskRig rig;
            m.setup(rig.state);
            rig.begin(m.code);
            rig.reply(m.reply);
            EXPECT_EQ(rig.windows.posts, m.replyPosts);
            EXPECT_EQ(rig.current(), m.code == Task::StopStream ? Task::StopStream : Task::StatusPoll);
        }
    }
}

TEST(UnitCommandTasks, RepliesThatChangeStateAndTheTaskThatQueuesItselfAgain)
{
    {   // BER members end the pending change, the BER window open or closed.
        TaskRig rig;
        rig.state.windows.BerTestOpen = true;
        rig.state.windows.BerChangePending = true;
        rig.begin(Task::NetworkBerReset);
        rig.ticks(3); // as a reply
        EXPECT_FALSE(rig.state.windows.BerChangePending);
        rig.state.windows.BerTestOpen = false;
        rig.state.windows.BerChangePending = true;
        rig.begin(Task::SiteBerPattern);
        rig.reply("");
        EXPECT_FALSE(rig.state.windows.BerChangePending);
    }
    {   // The refresh queues itself behind the hand-over; a full queue retries at the next one.
        TaskRig rig;
        rig.state.commands.history.HistoryActive = true;
        rig.begin(Task::HistoryRefresh);
        rig.reply("newest");
        EXPECT_EQ(rig.engine.TaskQueue[0], Task::HistoryRefresh);
        EXPECT_EQ(rig.engine.ReplyBuffer, "newest" + Prompt);

        rig.begin(Task::HistoryRefresh);
        for (int i = 0; i < 4; ++i)
            rig.engine.QueueTask(Task::Capture);
        rig.reply("newest");
        EXPECT_EQ(rig.current(), Task::Capture);
        EXPECT_EQ(rig.engine.TaskQueue[3], Task::HistoryRefresh) << "queued again at the hand-over";
    }
}

TEST(UnitCommandTasks, HistoryListToleratesTenTimeOutsWithDataAndClosesAtTheEleventh)
{
    TaskRig rig;
    rig.state.commands.history.HistoryActive = true;
    rig.begin(Task::PeriodList);
    for (int i = 0; i < 10; ++i) {
        rig.data("001 00 03/15 14:00\r\n");
        rig.ticks(3);
        ASSERT_EQ(rig.current(), Task::PeriodList) << i;
    }
    EXPECT_EQ(rig.engine.ConsecutiveTimeouts, 0);
    rig.data("more\r\n");
    rig.ticks(3);
    EXPECT_EQ(rig.current(), Task::StatusPoll);
    EXPECT_EQ(rig.view.log, QStringList{"unload History"});
    EXPECT_FALSE(rig.state.commands.history.HistoryActive);
    EXPECT_TRUE(rig.windows.posts.isEmpty());
}

TEST(UnitCommandTasks, PrintListingPagesEveryTwentyTimeOutsAndEndsAfterSevenQuietOnes)
{
    TaskRig rig;
    rig.state.commands.print.PrintJobOpen = true;
    rig.state.commands.print.CurrentReportType = 8;
    rig.begin(Task::PrintFetch);
    EXPECT_EQ(rig.sent(), "prnc\r");
    for (int i = 1; i <= 40; ++i) {
        rig.data("frame line\r\n");
        rig.ticks(8);
        EXPECT_EQ(rig.sent().count('\n'), i / 20) << i;
    }
    EXPECT_EQ(rig.windows.posts.count("PrintAbt:11"), 40);
    for (int i = 0; i < 6; ++i)
        rig.ticks(8);
    EXPECT_EQ(rig.current(), Task::PrintFetch);
    EXPECT_FALSE(rig.sent().contains('\x1b'));
    // Given up: the unit is stopped, as a cancel stops it, before anything
    // else goes out under the rest of its listing.
    rig.engine.QueueTask(Task::Capture);
    rig.ticks(8);
    EXPECT_EQ(rig.current(), Task::StopStream);
    EXPECT_TRUE(rig.sent().endsWith('\x1b'));
    EXPECT_EQ(rig.windows.posts.last(), "PrintAbt:D");
    EXPECT_EQ(rig.ui.platformMessages, QStringList{"|" + ResultsCommandText::ListingWentQuiet});
    rig.ticks(4);
    EXPECT_EQ(rig.current(), Task::Capture);
    EXPECT_EQ(rig.restarts, 0);
}

TEST(UnitCommandTasks, AReportThatNeverComesEndsThePrintWithAMessage)
{
    for (const int type : {1, 5}) {
        TaskRig rig;
        rig.beginPrintFetch(type);
        rig.ticks(7 * 8);
        EXPECT_EQ(rig.current(), Task::StopStream) << type;
        EXPECT_EQ(rig.sent().right(1), "\x1b") << type;
        EXPECT_EQ(rig.windows.posts, QStringList{"PrintAbt:D"}) << type;
        EXPECT_EQ(rig.ui.platformMessages, QStringList{"|" + ResultsCommandText::ReportNotSent}) << type;
        EXPECT_EQ(rig.state.cmd.CommandListType, 0) << "no PRI settings read for another report";
        rig.ticks(4);
        EXPECT_EQ(rig.current(), Task::StatusPoll) << type;
    }
}

// The print window closed while its fetch runs (its close box): the unit's
// output is stopped at once, as a cancel stops it, and only once.
TEST(UnitCommandTasks, PrintFetchOfAClosedWindowStopsTheUnitAtOnce)
{
    TaskRig rig;
    rig.beginPrintFetch(9, true);
    rig.data("FRAME: 00001\r\n");
    rig.ticks(8);
    rig.data("FRAME: 00002\r\n");
    rig.state.commands.print.PrintCancelRequest = true; // Cancel, then the close box
    rig.state.commands.print.PrintJobOpen = false;
    StopPrintFetch(rig.tasks);
    EXPECT_EQ(rig.sent(), "prne\r\x1b");
    EXPECT_EQ(rig.current(), Task::StopStream);
    EXPECT_EQ(rig.state.cmd.CommandList[0], "prim\r");
    EXPECT_EQ(rig.state.cmd.CommandListOwner, "PRIMon");
    EXPECT_EQ(rig.windows.posts, QStringList{"PrintAbt:11"}) << "nothing more for the closed window";
    EXPECT_TRUE(rig.engine.ReplyBuffer.isEmpty());
    StopPrintFetch(rig.tasks); // the fetch is over: no second stop
    rig.data("FRAME: 00003\r\n>");
    rig.ticks(4);
    EXPECT_EQ(rig.sent().count('\x1b'), 1);
    EXPECT_EQ(rig.current(), Task::CommandList);
    EXPECT_EQ(rig.restarts, 0);

    // With no fetch running, nothing is sent.
    TaskRig idle;
    StopPrintFetch(idle.tasks);
    EXPECT_EQ(idle.sent(), "");
}

TEST(UnitCommandTasks, PrintCancelBeforeTheReplyAndDuringAListing)
{
    {   // Between request and reply: the reply brings "D", no ESC.
        TaskRig rig;
        rig.state.commands.print.PrintJobOpen = true;
        rig.state.commands.print.CurrentReportType = 9;
        rig.begin(Task::PrintFetch);
        rig.state.commands.print.PrintCancelRequest = true;
        rig.reply("listing");
        EXPECT_EQ(rig.windows.posts, QStringList{"PrintAbt:D"});
        EXPECT_EQ(rig.sent(), "prne\r");
        EXPECT_EQ(rig.current(), Task::StatusPoll);
    }
    {   // During a listing with the PRI window open: "D", ESC through task 21,
        // then a "prim" read for the capture window.
        TaskRig rig;
        rig.beginPrintFetch(8, true);
        rig.data("frames\r\n");
        rig.ticks(8);
        rig.state.commands.print.PrintCancelRequest = true;
        // A task waits meanwhile: the ESC still goes out first, so that
        // command never goes out under the rest of the listing.
        rig.engine.QueueTask(Task::Capture);
        rig.ticks(8);
        EXPECT_EQ(rig.windows.posts.last(), "PrintAbt:D");
        EXPECT_EQ(rig.current(), Task::StopStream);
        EXPECT_EQ(rig.sent(), "prnc\r\x1b");
        EXPECT_EQ(rig.state.cmd.CommandListType, 9);
        EXPECT_EQ(rig.state.cmd.CommandList[0], "prim\r");
        EXPECT_EQ(rig.state.cmd.CommandListOwner, "PRIMon");
        rig.ticks(4);
        EXPECT_EQ(rig.current(), Task::Capture);
        EXPECT_EQ(rig.sent(), "prnc\r\x1b" "capt\r");
    }
    // The "prim" read is asked only for a PRI report while that window is
    // open, and never over a list another window has waiting.
    for (const auto& [type, priOpen, otherList] :
         {std::tuple{8, false, false}, std::tuple{3, true, false}, std::tuple{9, true, true}}) {
        TaskRig rig;
        rig.state.commands.print.PrintJobOpen = true;
        rig.state.commands.print.CurrentReportType = type;
        rig.state.poll.PriMonitorOpen = priOpen;
        rig.begin(Task::PrintFetch);
        if (otherList) {
            ASSERT_TRUE(RequestCommandList(rig.engine, "SetupSite", 1, {{"ssen", {}}}));
        }
        rig.data("frames\r\n");
        rig.ticks(8);
        rig.state.commands.print.PrintCancelRequest = true;
        rig.ticks(8);
        EXPECT_EQ(rig.windows.posts.last(), "PrintAbt:D") << type;
        EXPECT_EQ(rig.state.cmd.CommandListType, otherList ? 1 : 0) << type;
        EXPECT_EQ(rig.state.cmd.CommandListOwner, otherList ? "SetupSite" : "") << type;
        if (otherList) {
            EXPECT_EQ(rig.state.cmd.CommandList[0], "ssen\r");
        }
    }
    {   // A report with no command sends nothing and fails at once.
        TaskRig rig;
        rig.state.commands.print.PrintJobOpen = true;
        rig.state.commands.print.CurrentReportType = 4;
        rig.begin(Task::PrintFetch);
        EXPECT_EQ(rig.sent(), "");
        EXPECT_EQ(rig.windows.posts, QStringList{"PrintAbt:D"});
    }
    {   // A history print whose period does not come ends with "D" and a message.
        TaskRig rig;
        rig.state.commands.print.PrintJobOpen = true;
        rig.state.commands.print.CurrentReportType = 6;
        rig.state.commands.print.PrintPeriodIndex = 12;
        rig.begin(Task::Period);
        EXPECT_EQ(rig.sent(), "rhhp 012\r");
        rig.ticks(3);
        EXPECT_EQ(rig.windows.posts, QStringList{"PrintAbt:D"});
        EXPECT_EQ(rig.ui.platformMessages, QStringList{"|" + ResultsCommandText::PeriodReadFailed});
    }
}

TEST(UnitCommandTasks, ViewStoppedByTheUserSendsEscAtEachTimeOutUntilThePrompt)
{
    TaskRig rig;
    rig.state.poll.SingleChannelCaptureOpen = true;
    rig.state.commands.live.StreamStopRequest = true; // a stop left from before is cleared at the start
    rig.begin(Task::View);
    EXPECT_FALSE(rig.state.commands.live.StreamStopRequest);
    rig.data("event 1\r\n");
    rig.ticks(8);
    EXPECT_EQ(rig.sent(), "view\r");
    rig.state.commands.live.StreamStopRequest = true;
    rig.data("event 2\r\n");
    rig.ticks(8);
    rig.ticks(8);
    EXPECT_EQ(rig.sent(), "view\r\x1b\x1b");
    EXPECT_EQ(rig.current(), Task::View);
    rig.reply("event 3");
    EXPECT_EQ(rig.current(), Task::StatusPoll);
    EXPECT_EQ(rig.windows.posts, (QStringList{"SigCapt:3", "SigCapt:3", "SigCapt:3"}));
    EXPECT_TRUE(rig.engine.ReplyBuffer.endsWith("event 3" + Prompt));
}

TEST(UnitCommandTasks, ListingThatKeepsSendingIsCappedStoppedAndReported)
{
    TaskRig rig;
    rig.state.poll.PriMonitorOpen = true;
    rig.begin(Task::View);
    const QByteArray chunk(64 * 1024, 'x');
    int timeouts = 0;
    while (rig.current() == Task::View && timeouts < 20) {
        rig.data(chunk);
        rig.ticks(8);
        ++timeouts;
    }
    EXPECT_EQ(timeouts, 5) << "the fifth 64 KiB goes past 256 KiB";
    EXPECT_EQ(rig.windows.posts.last(), "PRIMon:F");
    EXPECT_EQ(rig.current(), Task::StopStream);
    EXPECT_TRUE(rig.sent().endsWith('\x1b'));
    EXPECT_TRUE(rig.engine.ReplyBuffer.isEmpty());
    EXPECT_EQ(rig.ui.platformMessages, QStringList{"|" + UnitCommandText::ListingTooLong});
}

TEST(UnitCommandTasks, ExpandedListingCountsTenTimeOutsAndAsksForEveryListedRow)
{
    TaskRig rig;
    rig.state.poll.PriMonitorOpen = true;
    rig.state.commands.live.SelectedFrameIndex = 9999;
    rig.begin(Task::ViewExpanded);
    EXPECT_EQ(rig.sent(), "vexp 9999\r");
    for (int i = 0; i < 9; ++i) {
        if (i % 2)
            rig.data("part\r\n");
        rig.ticks(5);
    }
    EXPECT_EQ(rig.current(), Task::ViewExpanded);
    rig.ticks(5);
    EXPECT_EQ(rig.current(), Task::StatusPoll);
    EXPECT_EQ(rig.windows.posts.count("PRIMon:4"), 4);
    EXPECT_EQ(rig.windows.posts.last(), "PRIMon:F");

    // The frame number has at least four digits and is never cut: every row
    // the listing can hold can be asked for.
    const std::pair<int, QByteArray> rows[] = {
        {0, "vexp 0000\r"}, {7, "vexp 0007\r"}, {10000, "vexp 10000\r"}, {32765, "vexp 32765\r"}};
    for (const auto& [row, line] : rows) {
        TaskRig one;
        one.state.poll.PriMonitorOpen = true;
        one.state.commands.live.SelectedFrameIndex = row;
        one.begin(Task::ViewExpanded);
        EXPECT_EQ(one.sent(), line) << row;
        EXPECT_TRUE(one.windows.posts.isEmpty()) << row;
    }

    TaskRig bad;
    bad.state.poll.PriMonitorOpen = true;
    bad.state.commands.live.SelectedFrameIndex = -1;
    bad.begin(Task::ViewExpanded);
    EXPECT_EQ(bad.sent(), "");
    EXPECT_EQ(bad.windows.posts, QStringList{"PRIMon:F"});
    EXPECT_EQ(bad.ui.platformMessages.size(), 1);
}

// A prompt cut between its CR and its LF never ends a piece: the gathered
// text shows the end at the next time-out, and the listing hands over there
// instead of running into its quiet time-outs.
TEST(UnitCommandTasks, ListingsEndOnAPromptCutBetweenCrAndLf)
{
    for (int code : {Task::View, Task::ViewExpanded}) {
        TaskRig rig;
        rig.state.poll.PriMonitorOpen = true;
        rig.begin(code);
        rig.data("frame 1\r\nframe 2\r");
        rig.ticks(8);
        EXPECT_EQ(rig.current(), code);
        rig.data("\n>");
        rig.ticks(8);
        EXPECT_EQ(rig.current(), Task::StatusPoll) << code;
        const QString window = code == Task::View ? "PRIMon:3" : "PRIMon:4";
        EXPECT_EQ(rig.windows.posts, (QStringList{window, window})) << code;
        EXPECT_TRUE(rig.engine.ReplyBuffer.endsWith("frame 2\r\n>"));
    }
}

// The same for a report fetched for printing: the text is handed to the print
// window as a whole report, not ended as an abort after the quiet time-outs.
TEST(UnitCommandTasks, PrintFetchEndsOnAPromptCutBetweenCrAndLf)
{
    const struct { int type; const char* post; } cases[] = {{1, "PrintAbt:4"}, {8, "PrintAbt:11"}};
    for (const auto& k : cases) {
        TaskRig rig;
        rig.state.commands.print.PrintJobOpen = true;
        rig.state.commands.print.CurrentReportType = k.type;
        rig.begin(Task::PrintFetch);
        rig.data("report line\r\nlast line\r");
        rig.ticks(8);
        EXPECT_EQ(rig.current(), Task::PrintFetch) << k.type;
        rig.data("\n>");
        rig.ticks(8);
        EXPECT_EQ(rig.current(), Task::StatusPoll) << k.type;
        EXPECT_EQ(rig.windows.posts.last(), k.post) << k.type;
        EXPECT_FALSE(rig.windows.posts.contains("PrintAbt:D")) << k.type;
    }
}

// Every line of a listing ends with CR LF, so the prompt may come alone: as
// the whole listing (nothing held), or after a pause once the window took
// every line out of ReplyBuffer. Either ends the task at once.
TEST(UnitCommandTasks, ListingsEndAtOnceOnAPromptThatComesAlone)
{
    for (const int code : {Task::View, Task::ViewExpanded, Task::PrintFetch}) {
        for (const bool linesFirst : {false, true}) {
            TaskRig rig;
            rig.state.poll.PriMonitorOpen = true;
            rig.state.commands.print.PrintJobOpen = true;
            rig.state.commands.print.CurrentReportType = 8;
            rig.begin(code);
            if (linesFirst) {
                rig.data("frame 1\r\nframe 2\r\n");
                rig.ticks(rig.engine.TimeoutTicks);
                ASSERT_EQ(rig.current(), code);
                rig.engine.ReplyBuffer.clear(); // the window took both lines
            }
            rig.data(">");
            EXPECT_EQ(rig.current(), Task::StatusPoll) << code << " " << linesFirst;
            if (code == Task::PrintFetch)
                EXPECT_EQ(rig.windows.posts.last(), "PrintAbt:11") << linesFirst;
            else
                EXPECT_EQ(rig.engine.ReplyBuffer, ">") << code << " " << linesFirst;
            EXPECT_FALSE(rig.windows.posts.contains("PRIMon:F") || rig.windows.posts.contains("PrintAbt:D"))
                << code;
        }
    }
    // The history lists: a time-out between the last line and the prompt.
    const struct { int code; const char* window; } histories[] = {{Task::PeriodList, "History:1"},
                                                                 {Task::GraphData, "Graph:1"}};
    for (const auto& h : histories) {
        TaskRig rig;
        rig.state.commands.history.HistoryActive = true;
        rig.state.commands.history.GraphBusy = true;
        rig.state.unit.GraphQuantity = 4;
        rig.begin(h.code);
        rig.data("001 00 03/15 14:00\r\n");
        rig.ticks(rig.engine.TimeoutTicks);
        ASSERT_EQ(rig.current(), h.code);
        rig.data(">");
        EXPECT_EQ(rig.current(), Task::StatusPoll) << h.code;
        EXPECT_EQ(rig.windows.posts, QStringList{h.window}) << h.code;
        EXPECT_EQ(rig.engine.ReplyBuffer, "001 00 03/15 14:00\r\n>") << h.code;
    }
    // Inside a line, ">" is text.
    TaskRig rig;
    rig.state.poll.PriMonitorOpen = true;
    rig.begin(Task::View);
    rig.data("a > b\r\nc>");
    EXPECT_EQ(rig.current(), Task::View);
}

TEST(UnitCommandTasks, StopStreamLastsExactlyThreeTicksWhateverTheUnitAnswers)
{
    for (const QByteArray& answer : {QByteArray(), QByteArray("\r\n>"), QByteArray("junk\r\n>\r\n>")}) {
        TaskRig rig;
        rig.begin(Task::StopStream);
        EXPECT_FALSE(rig.engine.GiveUpAllowed);
        if (!answer.isEmpty())
            rig.data(answer);
        rig.ticks(2);
        EXPECT_EQ(rig.current(), Task::StopStream);
        rig.ticks(1);
        EXPECT_EQ(rig.current(), Task::StatusPoll);
        EXPECT_EQ(rig.sent(), "\x1b");
    }
}

// Output the unit had under way still comes after the ESC: the stop waits
// until a time-out passes without it, so none of it is taken for the reply of
// what runs next; a unit that never stops is waited for only so long.
TEST(UnitCommandTasks, StopStreamWaitsOutTheRestOfTheOutputAndNoLonger)
{
    {
        TaskRig rig;
        rig.begin(Task::StopStream);
        rig.engine.QueueTask(Task::Capture);
        for (int i = 0; i < 4; ++i) {
            rig.data("00012 N 14:30:00.125 SAPI 0 TEI 0 I  SETUP\r\n");
            rig.ticks(3);
            ASSERT_EQ(rig.current(), Task::StopStream) << i;
        }
        rig.data("00016 N 14:30:00.125 SAPI\r\n>");
        rig.ticks(3);
        EXPECT_EQ(rig.current(), Task::Capture);
        EXPECT_EQ(rig.sent(), "\x1b" "capt\r");
        rig.reply("");
        EXPECT_EQ(rig.current(), Task::StatusPoll) << "the capture had its own reply";
    }
    {
        TaskRig rig;
        rig.begin(Task::StopStream);
        int timeouts = 0;
        while (rig.current() == Task::StopStream && timeouts < 50) {
            rig.data("more");
            rig.ticks(3);
            ++timeouts;
        }
        EXPECT_EQ(timeouts, StopTailWaits + 1);
        EXPECT_EQ(rig.sent(), "\x1b");
        EXPECT_EQ(rig.restarts, 0);
    }
}

TEST(UnitCommandTasks, ClockWriteWithAndWithoutEditsAndTheClockReadStartingOver)
{
    {   // Both edited: the date, then (the window queues 11 again) the time.
        TaskRig rig;
        ClockTaskState& c = rig.state.commands.clock;
        c.DateEdited = c.TimeEdited = true;
        c.DateText = "12/31/25";
        c.TimeText = "23:59:30";
        rig.windows.open("SetupHrdw")->onCode = [&](const QString& code) {
            if (code == "4") {
                c.DateEdited = false;
                if (c.TimeEdited)
                    rig.engine.QueueTask(Task::SetClock);
            } else if (code == "5") {
                c.TimeEdited = false;
            }
        };
        rig.begin(Task::SetClock);
        rig.reply("");
        EXPECT_EQ(rig.current(), Task::SetClock);
        rig.reply("");
        EXPECT_EQ(rig.sent(), "date 12/31/25\rtime 23:59:30\r");
        EXPECT_EQ(rig.windows.posts, (QStringList{"SetupHrdw:4", "SetupHrdw:5"}));
        EXPECT_EQ(rig.current(), Task::StatusPoll);
    }
    {   // The read: "date" then "time", "3", and again after the hand-over.
        TaskRig rig;
        rig.state.commands.clock.ClockPolling = true;
        rig.begin(Task::ReadClock);
        rig.reply("03/15/11");
        rig.reply("14:30:05");
        EXPECT_EQ(rig.sent(), "date\rtime\r");
        EXPECT_EQ(rig.windows.posts, QStringList{"SetupHrdw:3"});
        EXPECT_EQ(rig.state.setup.Clock.UnitDate, "03/15/11");
        EXPECT_EQ(rig.state.setup.Clock.UnitTime, "14:30:05");
        EXPECT_EQ(rig.engine.TaskQueue[0], Task::ReadClock);
        // An invalid date: no "3", and the next turn starts over from "date".
        rig.engine.NextTask();
        rig.reply("99/99/99");
        EXPECT_EQ(rig.windows.posts.size(), 1);
        EXPECT_EQ(rig.engine.TaskQueue[0], Task::ReadClock);
        rig.engine.NextTask();
        EXPECT_TRUE(rig.sent().endsWith("date\rdate\r"));
        // The window closed: the queued read hands over without sending.
        rig.state.commands.clock.ClockPolling = false;
        rig.engine.NextTask();
        rig.reply("03/15/11");
        rig.engine.QueueTask(Task::ReadClock);
        const QByteArray before = rig.sent();
        rig.engine.NextTask();
        EXPECT_EQ(rig.sent(), before);
    }
}

TEST(UnitCommandTasks, PasswordWritesAreCheckedAndTheOldPasswordKeptOnRefusal)
{
    struct Case { QByteArray reply; bool timeOut; bool accepted; };
    for (const Case& c : {Case{"", false, true}, Case{"pwrd?", false, false}, Case{"a\r\nb", false, false},
                          Case{"", true, false}}) {
        TaskRig rig;
        rig.state.logon.LocalPassword = "oldpass";
        rig.state.logon.AutoLoginPassword = "oldpass";
        rig.state.commands.passwords.NewLocalPassword = QByteArray("newpass");
        rig.begin(Task::SetUnitPassword);
        if (c.timeOut)
            rig.ticks(3);
        else
            rig.reply(c.reply);
        EXPECT_EQ(rig.state.logon.LocalPassword, c.accepted ? "newpass" : "oldpass") << c.reply.constData();
        EXPECT_EQ(rig.ui.platformMessages.isEmpty(), c.accepted);
        EXPECT_EQ(rig.state.commands.passwords.LocalPasswordWrite,
                  c.accepted ? PasswordWrite::Accepted : PasswordWrite::Refused);
        // Taken: read-only until the user logs in with it, the remembered one
        // forgotten. Refused: the access and the remembered password stay.
        EXPECT_EQ(rig.state.access.ReadOnlyAccess, c.accepted);
        EXPECT_EQ(rig.state.logon.AutoLoginPassword, c.accepted ? "" : "oldpass");
        EXPECT_EQ(rig.view.menuCaptions.value(UnitMenu::MSUnitPwrd), c.accepted ? "Local &Password Login" : "");
        EXPECT_EQ(rig.view.controls.value(PanelControl::ClrResults, true), !c.accepted);
    }
    {   // The empty password removes the unit's: a write with its blank. The
        // access stays full and the remembered password goes.
        TaskRig rig;
        rig.state.logon.LocalPassword = "oldpass";
        rig.state.logon.AutoLoginPassword = "oldpass";
        rig.state.commands.passwords.NewLocalPassword = QByteArray();
        rig.begin(Task::SetUnitPassword);
        EXPECT_EQ(rig.sent(), "pwrd \r");
        rig.reply("");
        EXPECT_EQ(rig.state.logon.LocalPassword, "");
        EXPECT_EQ(rig.state.logon.AutoLoginPassword, "");
        EXPECT_FALSE(rig.state.access.ReadOnlyAccess);
    }
    {   // "rmp2" is timed only after the unit took "rmpw".
        TaskRig rig;
        rig.state.commands.passwords.ScrambledRemotePassword = Record;
        rig.begin(Task::SetRemotePassword1);
        rig.reply("rmpw?");
        EXPECT_TRUE(rig.armed.isEmpty());
        EXPECT_EQ(rig.ui.platformMessages, QStringList{"|" + PasswordCommandText::PasswordRefused});
        rig.begin(Task::SetRemotePassword1);
        rig.reply("");
        EXPECT_EQ(rig.armed, QList<int>{700});
    }
    {   // No scrambler key: the record is empty and nothing goes out.
        TaskRig rig;
        for (int code : {Task::SetRemotePassword1, Task::SetRemotePassword2}) {
            rig.begin(code);
            EXPECT_EQ(rig.sent(), "");
            EXPECT_EQ(rig.current(), Task::StatusPoll);
        }
        EXPECT_EQ(rig.ui.platformMessages.count("|" + PasswordCommandText::NoScramblerKey), 2);
    }
    {   // A refused clear is said.
        TaskRig rig;
        rig.begin(Task::ClearResults);
        rig.reply("clrr?");
        rig.begin(Task::ClearEventMemory);
        rig.reply("");
        EXPECT_EQ(rig.ui.platformMessages, QStringList{"|" + ClearingCommandText::ResultsNotCleared});
    }
}

namespace {
QStringList* capturedOutput = nullptr;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (capturedOutput)
        *capturedOutput << text;
}
} // namespace

// A hang-up or new settings run the clean-up without emptying the queue: a
// record write still waiting there is taken out with the user told, and a
// clean-up with nothing owed says nothing.
TEST(UnitCommandTasks, ARemotePasswordOwedAtLinkLossIsToldAndLeavesTheQueue)
{
    for (const bool owed : {true, false}) {
        TaskRig rig;
        rig.state.commands.passwords.RemotePasswordWrite = owed ? PasswordWrite::Pending : PasswordWrite::Accepted;
        rig.engine.QueueTask(Task::Wait);
        rig.engine.QueueTask(Task::SetRemotePassword2);
        rig.engine.QueueTask(Task::ClearResults);
        rig.loss.HandleLinkLost();
        const std::array<int, 5> left = owed ? std::array<int, 5>{Task::Wait, Task::ClearResults, -1, -1, -1}
                                             : std::array<int, 5>{Task::Wait, Task::SetRemotePassword2,
                                                                  Task::ClearResults, -1, -1};
        EXPECT_EQ(rig.engine.TaskQueue, left) << owed;
        EXPECT_EQ(rig.ui.platformMessages.size(), owed ? 1 : 0);
        EXPECT_EQ(rig.state.commands.passwords.RemotePasswordWrite,
                  owed ? PasswordWrite::Refused : PasswordWrite::Accepted);
    }
}

TEST(UnitCommandTasks, PasswordsAndRecordsNeverReachAnyOutput)
{
    QStringList output;
    capturedOutput = &output;
    QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    const QByteArray secret = "Zq7secretPW";
    const QByteArray record = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123";
    TaskRig rig;
    rig.state.commands.passwords.NewLocalPassword = secret;
    rig.state.commands.passwords.ScrambledRemotePassword = record;
    for (int code : {Task::SetUnitPassword, Task::SetRemotePassword1, Task::SetRemotePassword2}) {
        rig.begin(code);
        rig.reply(code == Task::SetRemotePassword2 ? "rmp2?" : "");
    }
    rig.state.commands.passwords.NewLocalPassword = secret;
    rig.begin(Task::SetUnitPassword);
    rig.ticks(3);
    qInstallMessageHandler(previous);
    capturedOutput = nullptr;

    EXPECT_TRUE(rig.sent().contains(secret)) << "it went to the unit";
    const QStringList shown = output + rig.ui.platformMessages + rig.windows.posts + rig.view.log;
    for (const QString& text : shown) {
        EXPECT_FALSE(text.contains(QString::fromLatin1(secret)));
        EXPECT_FALSE(text.contains(QString::fromLatin1(record)));
    }
}
