// The command-list task on the fake line: one list at a time, the shared retry
// budget, time-outs, the reply check per list type, the mailbox targets, and
// the requests that windows make (read-only guard, busy, refused arguments).

#include "link/CommandBuilder.h"
#include "link/CommandListTask.h"
#include "link/TaskRequests.h"
#include "support/Fakes.h"
#include "support/StandIns.h"

#include <gtest/gtest.h>

using namespace kv;
using kvtest::EngineRig;

namespace {

const QByteArray Prompt = "\r\n>";

// Members are built in declaration order, so mailboxes exist before the windows register with
// them, and the task is built on an engine and registry that are already complete.
struct ListRig : EngineRig {
    MailboxRegistry mailboxes;
    kvtest::StandInWindows windows{mailboxes};
    kvtest::StandInReaders readerLog;
    CommandListTask task{engine, mailboxes};
    // Counts engine.onRestartLink calls, which lets a test tell a link restart apart from a resend
    // of the line.
    int restarts = 0;

    ListRig()
    {
        // The logging readers must be in place before Install; otherwise readerLog.calls would
        // stay empty.
        task.readers = readerLog.readers();
        task.Install();
        record(Task::StatusPoll);
        record(Task::ReadClock);
        engine.onRestartLink = [this] { ++restarts; };
        // Connection type 1 with the serial fake open sends every line to serial.written; rigOnTcp
        // below switches to the socket instead.
        state.port.ConnectionType = 1;
        serial.openState = true;
    }
    // Asks for the list and lets the engine run it, as after the poll's pause.
    void run(int type, const QList<CommandLine>& lines, const QString& owner = "Test")
    {
        // A fatal ASSERT inside this helper returns only from run, not from the calling test, so
        // the test goes on after a refused request.
        ASSERT_TRUE(RequestCommandList(engine, owner, type, lines).ok());
        // NextTask takes the queued list and sends its first line; the ASSERT catches a list that
        // was refused, cancelled or never queued.
        engine.NextTask();
        ASSERT_EQ(engine.CurrentTask, Task::CommandList);
    }
};

// Builds read lines: each word gets an empty optional argument, so BuildCommand sends the bare
// word, e.g. "iste" becomes "iste\r".
QList<CommandLine> words(std::initializer_list<const char*> list)
{
    QList<CommandLine> lines;
    for (const char* w : list)
        lines << CommandLine{w, {}};
    return lines;
}

} // namespace

TEST(CommandList, OneLineListPostsItsCodeAfterTheEngineMovedOn)
{
    ListRig rig;
    int taskWhenPosted = -1;
    // Records which task is current at the moment the window's handler runs, so the order of post
    // and task switch can be checked.
    rig.windows.open("SetupSite")->onCode = [&](const QString&) { taskWhenPosted = rig.engine.CurrentTask; };
    rig.run(1, words({"iste"}));
    EXPECT_EQ(rig.written(), QStringList{"iste\r"});
    // Each send restarts a 16-tick count; the time-out test shows the 17th tick is the one that
    // resends.
    EXPECT_EQ(rig.engine.TimeoutTicks, 16);
    rig.reply("0101010100");
    EXPECT_EQ(rig.windows.posts, QStringList{"SetupSite:1"});
    EXPECT_EQ(rig.readerLog.calls, QStringList{"ParseSiteEventsReply:iste"});
    // After a successful list the engine is back on the poll before the code is posted; compare
    // the failure test below, where the window hears first.
    EXPECT_EQ(taskWhenPosted, Task::StatusPoll) << "the poll runs before the window's handler";
    EXPECT_EQ(rig.windows.loadedUnseen, QStringList{});
}

// Two rejections of "ca1n" use up two of three tries, and the third "ca1n" is accepted. The first
// rejection of "ca1i" is then the third failure of the run, so "ca2i" is never sent.
TEST(CommandList, RetryBudgetIsSharedByTheWholeRun)
{
    ListRig rig;
    rig.run(4, words({"ca1n", "ca2n", "ca1i", "ca2i"}));
    rig.reply("ca1n?");
    rig.reply("ca1n?");
    EXPECT_EQ(rig.state.cmd.RetryCount, 2);
    rig.reply("5551234");    // line 0 accepted on its third try
    rig.reply("5555678");    // line 1
    EXPECT_TRUE(rig.windows.posts.isEmpty());
    rig.reply("ca1i?");      // the first rejection of a later line fails the run
    EXPECT_EQ(rig.written(), (QStringList{"ca1n\r", "ca1n\r", "ca1n\r", "ca2n\r", "ca1i\r"}));
    EXPECT_EQ(rig.windows.posts, QStringList{"SetupCall:F"});
    EXPECT_EQ(FailingCommandWord(rig.state.cmd), "ca1i");
    EXPECT_EQ(rig.engine.CurrentTask, Task::StatusPoll);
}

TEST(CommandList, ThirdTimeoutRestartsTheLinkAndPostsNothing)
{
    ListRig rig;
    rig.run(2, words({"intw", "intw"}));
    rig.ticks(16);
    // 16 ticks after the first send is not yet a time-out, so only one write is out.
    EXPECT_EQ(rig.serial.written.size(), 1) << "each send restarts the count: 16 ticks are not enough";
    rig.ticks(1);
    EXPECT_EQ(rig.written(), (QStringList{"intw\r", "intw\r"}));
    // The third send times out after 17 more ticks and spends the second retry, leaving RetryCount
    // at 2.
    rig.ticks(17);
    EXPECT_EQ(rig.state.cmd.RetryCount, 2);
    rig.reply("0101");      // line 0 answered at last: line 1 goes out
    EXPECT_EQ(rig.serial.written.size(), 4);
    EXPECT_EQ(rig.restarts, 0);
    rig.ticks(17);          // a time-out on the later line with the budget spent
    EXPECT_EQ(rig.restarts, 1);
    EXPECT_EQ(rig.serial.written.size(), 4) << "nothing resent";
    EXPECT_TRUE(rig.windows.posts.isEmpty());
}

TEST(CommandList, GiveUpRestartsTheLinkAtOnce)
{
    ListRig rig;
    rig.run(1, words({"iste"}));
    // LineError together with GiveUp restarts the link at once and leaves RetryCount alone; a
    // LineError without GiveUp neither resends nor posts.
    rig.engine.DispatchTaskEvent(TaskEvent::LineError | TaskEvent::GiveUp);
    EXPECT_EQ(rig.restarts, 1);
    EXPECT_EQ(rig.state.cmd.RetryCount, 0);
    rig.engine.DispatchTaskEvent(TaskEvent::LineError); // a lone line error does nothing
    EXPECT_EQ(rig.serial.written.size(), 1);
    EXPECT_TRUE(rig.windows.posts.isEmpty());
}

TEST(CommandList, WriteCheckTakesTheBarePromptOrOneLineOnly)
{
    struct Case { QByteArray reply; bool accepted; };
    const Case cases[] = {
        {"", true},                // CR LF ">"
        {"ENABLED", true},         // one line
        {"LINE 1\r\nLINE 2", false},
        {"slse?", false},          // a refusal is never a success
        {"\r\n", false},           // an empty line and the prompt: two lines
    };
    for (const Case& c : cases) {
        ListRig rig;
        // Type 23 is a write, so the write check runs instead of a reader.
        rig.run(23, {{"slse", "enable"}});
        rig.reply(c.reply);
        EXPECT_EQ(rig.windows.posts, c.accepted ? QStringList{"SetupSite:2"} : QStringList{})
            << c.reply.toStdString();
        // A reply that fails the check uses one retry and resends the line, so a rejected case
        // shows two writes and an accepted case one.
        EXPECT_EQ(rig.serial.written.size(), c.accepted ? 1 : 2) << c.reply.toStdString();
    }
}

TEST(CommandList, EachTypeChecksWithItsReader)
{
    ListRig rig;
    const QMap<int, QString> readerOf = {
        {1, "ParseSiteEventsReply"},    {5, "ParseSiteEventsReply"},  {2, "ParseNetworkEventsReply"},
        {6, "ParseNetworkEventsReply"}, {3, "ParseMiscEventsReply"},  {7, "ParseMiscEventsReply"},
        {4, "ParseCallReply"},          {8, "ParseCallReply"},        {9, "ParseFeatureReply"},
        {10, "ParseInterfaceReply"},    {15, "ParseInterfaceReply"},  {16, "ParseFeatureReply"},
        {22, "ParseFeatureReply"},
    };
    // Types 23 and up are writes and call no reader. Read types missing from readerOf must still
    // call exactly one reader.
    for (int type = 1; type <= ListType::Last; ++type) {
        rig.readerLog.calls.clear();
        rig.task.CheckReply(type, "word", "x" + Prompt);
        if (type >= 23)
            EXPECT_TRUE(rig.readerLog.calls.isEmpty()) << type;
        else if (readerOf.contains(type))
            EXPECT_EQ(rig.readerLog.calls, QStringList{readerOf[type] + ":word"}) << type;
        else
            EXPECT_EQ(rig.readerLog.calls.size(), 1) << type;
    }
    // A reader's verdict counts, and a refusal fails even a reader that takes anything.
    EXPECT_TRUE(rig.task.CheckReply(1, "iste", "0101" + Prompt));
    EXPECT_FALSE(rig.task.CheckReply(1, "intw", "0101" + Prompt));
    // The replacement reader returns 0 for every reply, but the "ca1n?" refusal still fails the
    // check.
    rig.task.readers.ParseCallReply = [](const QByteArray&, const QByteArray&) { return 0; };
    EXPECT_FALSE(rig.task.CheckReply(4, "ca1n", "ca1n?" + Prompt));
    // Types without a check take anything that is not a refusal.
    EXPECT_TRUE(rig.task.CheckReply(40, "abcd", "A\r\nB\r\nC" + Prompt));
}

// Every list type: the reader that checks its replies and the codes that end
// its run. A target marked "if active" is posted only while the Remote Data
// window is active, one marked "if open" only while the capture window is open;
// the others always (a window not loaded is loaded unseen to take its code).
TEST(CommandList, EveryListTypeChecksItsRepliesAndPostsItsCodes)
{
    struct Case {
        // An empty reader marks a write type, which is answered with the bare prompt and checked
        // by the write check.
        int type; const char* word; const char* reader; // "" for the write check
        QStringList completion, failure;
    };
    const Case cases[] = {
        {1, "iste", "ParseSiteEventsReply", {"SetupSite:1"}, {"SetupSite:F"}},
        {2, "intw", "ParseNetworkEventsReply", {"SetupNetwork:1"}, {"SetupNetwork:F"}},
        {3, "imsc", "ParseMiscEventsReply", {"SetupMisc:1"}, {"SetupMisc:F"}},
        {4, "ca1n", "ParseCallReply", {"SetupCall:1"}, {"SetupCall:F"}},
        {5, "iste", "ParseSiteEventsReply", {"PrintAbt:7"}, {"PrintAbt:D"}},
        {6, "intw", "ParseNetworkEventsReply", {"PrintAbt:8"}, {"PrintAbt:D"}},
        {7, "imsc", "ParseMiscEventsReply", {"PrintAbt:6"}, {"PrintAbt:D"}},
        {8, "ca2i", "ParseCallReply", {"PrintAbt:5"}, {"PrintAbt:D"}},
        {9, "prim", "ParseFeatureReply", {"PRIMon:1"}, {"PRIMon:F"}},
        {10, "apnn", "ParseInterfaceReply", {"SetupGPRS:1"}, {"SetupGPRS:F"}},
        {11, "pswd", "ParseInterfaceReply", {"PrintAbt:3"}, {"PrintAbt:D"}},
        {12, "ipad", "ParseInterfaceReply", {"SetupIP:1"}, {"SetupIP:F"}},
        {13, "srvr", "ParseInterfaceReply", {"PrintAbt:9"}, {"PrintAbt:D"}},
        {14, "ssid", "ParseInterfaceReply", {"SetupWIFI:1"}, {"SetupWIFI:F"}},
        {15, "wepk", "ParseInterfaceReply", {"PrintAbt:10"}, {"PrintAbt:D"}},
        {16, "sigm", "ParseFeatureReply", {"CaptSig:1"}, {"CaptSig:F"}},
        {17, "capt", "ParseFeatureReply", {"SigCapt:1"}, {"SigCapt:F"}},
        {18, "scan", "ParseFeatureReply", {"ChanScan:1"}, {"ChanScan:F"}},
        {19, "gtfs", "ParseFeatureReply", {"RemoteDirForm:1 if active"}, {"RemoteDirForm:F"}},
        {20, "fdir", "ParseFeatureReply", {"RemoteDirForm:7 if active"}, {"RemoteDirForm:F if active"}},
        {21, "gtfs", "ParseFeatureReply", {"RemoteDirForm:8 if active"}, {"RemoteDirForm:F if active"}},
        {22, "gtfs", "ParseFeatureReply", {"RemoteDirForm:9 if active"}, {"RemoteDirForm:F if active"}},
        {23, "ste1", "", {"SetupSite:2"}, {"SetupSite:F"}},
        {24, "ntw1", "", {"SetupNetwork:2"}, {"SetupNetwork:F"}},
        {25, "msc1", "", {"SetupMisc:2"}, {"SetupMisc:F"}},
        {26, "ca1n", "", {"SetupCall:2"}, {"SetupCall:F"}},
        {27, "hrdw", "", {"SetupHrdw:2"}, {"SetupHrdw:F"}},
        {28, "tst1", "", {"PRIMon:5"}, {"PRIMon:F"}},
        {29, "apnn", "", {"SetupGPRS:2"}, {"SetupGPRS:F"}},
        {30, "ipwr", "", {"SetupIP:2"}, {"SetupIP:F"}},
        {31, "wifw", "", {"SetupWIFI:2"}, {"SetupWIFI:F"}},
        {32, "sigc", "", {"CaptSig:3 if open", "RemoteDirForm:5 if active"},
         {"CaptSig:F if open", "RemoteDirForm:F if active"}},
        {33, "chnm", "", {"SigCapt:4"}, {"SigCapt:F"}},
        {34, "pris", "", {"RemoteDirForm:4 if active"}, {"RemoteDirForm:F if active"}},
        {35, "abcd", "", {}, {}},
    };
    ASSERT_EQ(std::size(cases), std::size_t(ListType::Last));
    // Gives the targets actually posted. "RemoteDirForm:7 if active" yields "RemoteDirForm:7" when
    // remoteActive is set and nothing when it is not; section keeps the text before the first
    // space.
    auto posted = [](QStringList targets, bool remoteActive, bool captureOpen) {
        QStringList out;
        for (QString& t : targets) {
            if (t.endsWith(" if active") && !remoteActive)
                continue;
            if (t.endsWith(" if open") && !captureOpen)
                continue;
            out << t.section(' ', 0, 0);
        }
        return out;
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.type, int(&c - cases) + 1);
        // Both conditions are set or cleared together, so each row is checked once with every
        // conditional target posted and once with all of them dropped.
        for (bool flagsSet : {true, false}) {
            for (bool fail : {false, true}) {
                ListRig rig;
                rig.state.cmd.neighbours.RemoteDirActive = flagsSet;
                rig.state.poll.SignalingCaptureOpen = flagsSet;
                rig.run(c.type, words({c.word}));
                // Accepted: any reply for a reader that knows the word, the bare
                // prompt for a write. Rejected: the unit's "?" three times.
                for (int i = 0; i < (fail ? 3 : 1); ++i)
                    rig.reply(fail ? QByteArray(c.word) + "?" : QByteArray(*c.reader ? "0101" : ""));
                const QStringList expected = posted(fail ? c.failure : c.completion, flagsSet, flagsSet);
                EXPECT_EQ(rig.windows.posts, expected) << "type " << c.type << (fail ? " failed" : " completed")
                                                       << (flagsSet ? "" : ", windows inactive");
                // Reader calls are checked only on success, because a failed run's refusals are
                // rejected whatever the reader says.
                const QStringList checks = *c.reader ? QStringList{QString(c.reader) + ":" + c.word} : QStringList{};
                if (!fail) {
                    EXPECT_EQ(rig.readerLog.calls, checks) << "type " << c.type;
                }
                // A failed run sends its word three times, once per try, and never a fourth time.
                EXPECT_EQ(rig.serial.written.size(), fail ? 3 : 1) << "type " << c.type;
            }
        }
    }
}

TEST(CommandList, CodesToClosedWindowsFollowTheirConditions)
{
    // Unlike the table above, the two conditions vary independently here, so a target that depends
    // on one condition shows up with the other one cleared.
    struct Case {
        int type; const char* word; bool captureOpen, remoteActive;
        QStringList completion, failure;
    };
    const Case cases[] = {
        {16, "sigm", false, false, {"CaptSig:1"}, {"CaptSig:F"}},
        {20, "fdir", false, false, {}, {}},
        {20, "fdir", false, true, {"RemoteDirForm:7"}, {"RemoteDirForm:F"}},
        {19, "gtfs", false, false, {}, {"RemoteDirForm:F"}},
        {32, "sigt", false, true, {"RemoteDirForm:5"}, {"RemoteDirForm:F"}},
        {32, "sigc", true, false, {"CaptSig:3"}, {"CaptSig:F"}},
        {32, "sigc", true, true, {"CaptSig:3", "RemoteDirForm:5"}, {"CaptSig:F", "RemoteDirForm:F"}},
        {35, "abcd", true, true, {}, {}},
    };
    for (const Case& c : cases) {
        for (bool fail : {false, true}) {
            ListRig rig;
            rig.state.poll.SignalingCaptureOpen = c.captureOpen;
            rig.state.cmd.neighbours.RemoteDirActive = c.remoteActive;
            rig.run(c.type, words({c.word}));
            for (int i = 0; i < (fail ? 3 : 1); ++i)
                rig.reply(fail ? QByteArray(c.word) + "?" : QByteArray());
            EXPECT_EQ(rig.windows.posts, fail ? c.failure : c.completion) << c.type << " fail=" << fail;
            // A window that was not open is loaded unseen to take its code.
            for (const QString& post : rig.windows.posts)
                EXPECT_TRUE(rig.windows.loadedUnseen.contains(post.section(':', 0, 0)));
            // Whether the run succeeds or fails, and whatever was posted, the engine is back on
            // the status poll.
            EXPECT_EQ(rig.engine.CurrentTask, Task::StatusPoll);
        }
    }
}

TEST(CommandList, CancelledListEndsAtItsNextEventWithoutACode)
{
    ListRig rig;
    rig.run(1, words({"iste"}), "SetupSite");
    // Cancelling works only for the list's own owner, so one window cannot drop another window's
    // list.
    EXPECT_FALSE(CancelCommandList(rig.state, "PrintAbt")) << "another window's list is left alone";
    EXPECT_TRUE(CancelCommandList(rig.state, "SetupSite"));
    // A cancelled running list ends at its next reply: the engine moves on and no code is posted.
    rig.reply("0101");
    EXPECT_EQ(rig.engine.CurrentTask, Task::StatusPoll);
    EXPECT_TRUE(rig.windows.posts.isEmpty());

    // A list cancelled while it waits sends nothing when its turn comes.
    ASSERT_TRUE(RequestCommandList(rig.engine, "SetupSite", 1, words({"iste"})).ok());
    CancelCommandList(rig.state, "SetupSite");
    rig.engine.NextTask();
    EXPECT_EQ(rig.engine.CurrentTask, Task::StatusPoll);
    // The only write is the first "iste"; the cancelled list that was still queued sends nothing.
    EXPECT_EQ(rig.serial.written.size(), 1);
}

TEST(CommandList, FailureHandlerThatStartsATaskIsNotOverridden)
{
    ListRig rig;
    rig.windows.open("SetupSite")->onCode = [&](const QString& code) {
        // On failure the handler runs while the list is still the current task.
        EXPECT_EQ(rig.engine.CurrentTask, Task::CommandList) << "the window hears first";
        if (code == "F")
            rig.engine.StartTask(Task::ReadClock);
    };
    rig.run(1, words({"iste"}));
    for (int i = 0; i < 3; ++i)
        rig.reply("iste?");
    // A task the handler started stays current; the engine does not switch it back to the poll
    // after the post.
    EXPECT_EQ(rig.engine.CurrentTask, Task::ReadClock);
}

TEST(CommandList, DirectoryListingUsesItsOwnTimeout)
{
    ListRig rig;
    // With ListWithoutTimeout set and the Remote Data window active, a type 20 listing uses the
    // directory time-out instead of the usual 16 ticks.
    rig.state.cmd.ListWithoutTimeout = true;
    rig.state.cmd.neighbours.RemoteDirActive = true;
    rig.run(20, words({"fdir"}));
    EXPECT_EQ(rig.engine.TimeoutTicks, rig.state.timeouts.DirectoryListTicks);
}

// A line of the list counts as gone to the unit (CommandListSent) only once
// the line that took it told all its bytes gone, before that line closed.
TEST(CommandList, ALineCountsAsSentOnlyOnceItsBytesLeftBeforeTheLineClosed)
{
    // The bytes the list's first line puts on the socket, built from "port" and its argument.
    const QByteArray port = "port 04000\r";
    struct Case {
        const char* name;
        // With hold set, the fake keeps its written bytes until a test releases them with leave.
        bool hold;                           // the line tells nothing until told to
        std::function<void(ListRig&)> then;  // once "port" was handed over
        int sent;
    };
    const QList<Case> cases{
        {"told from inside the send", false, {}, 0},
        {"told in two pieces", true,
         [&](ListRig& r) {
             // Releases all but one byte and reports them through onBytesWritten. Part of a line
             // does not count, so CommandListSent stays -1.
             r.socket.outgoing.leave(port.size() - 1, r.socket.onBytesWritten);
             EXPECT_EQ(r.state.cmd.CommandListSent, -1) << "one byte still waits";
             r.socket.outgoing.leave(1, r.socket.onBytesWritten);
         },
         0},
        {"the line closed before it told", true, [](ListRig& r) { r.socket.close(); }, -1},
        {"the bytes of a new line do not count for the old one", true,
         [](ListRig& r) {
             // Reconnects and sends another command. Its bytes are reported on the new connection
             // and must not count for the list line that was lost with the old one.
             r.socket.close();
             r.socket.socketState = SocketState::Connected;
             r.socket.outgoing.hold = false;
             r.engine.OnSocketConnect();
             ASSERT_TRUE(r.engine.SendCommand("winr 00\r"));
         },
         -1},
    };
    // Connection type 100, with the serial fake closed and the socket connected, routes the list
    // over the socket.
    auto rigOnTcp = [](ListRig& rig) {
        rig.serial.openState = false;
        rig.state.port.ConnectionType = 100;
        rig.socket.socketState = SocketState::Connected;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListRig rig;
        rigOnTcp(rig);
        rig.socket.outgoing.hold = c.hold;
        rig.run(30, {{"port", "04000"}, {"ipwr", {}}});
        ASSERT_EQ(rig.socket.sent, QList<QByteArray>{port});
        // CommandListSent is the index of the last list line whose bytes were all reported, or -1.
        // Without hold the fake reports from inside the send, so it is already 0 here.
        EXPECT_EQ(rig.state.cmd.CommandListSent, c.hold ? -1 : 0) << "handed over is not gone";
        if (c.then)
            c.then(rig);
        EXPECT_EQ(rig.state.cmd.CommandListSent, c.sent);
    }

    // The list's last word after the reply to the word before it: taken and
    // told, it counts; refused because the unit closed its end right after
    // that reply (or the socket is no longer connected), it does not.
    for (const bool closedByUnit : {false, true}) {
        SCOPED_TRACE(closedByUnit ? "the unit closed its end" : "the unit kept the connection");
        ListRig rig;
        rigOnTcp(rig);
        rig.run(30, {{"port", "04000"}, {"ipwr", {}}});
        rig.socket.peerClosed = closedByUnit;
        // The prompt answers the "port" write, which accepts it and makes the task send "ipwr".
        rig.socket.receive("\r\n>");
        EXPECT_EQ(rig.socket.sent.size(), closedByUnit ? 1 : 2);
        EXPECT_EQ(rig.state.cmd.CommandListSent, closedByUnit ? 0 : 1);
    }
    {
        SCOPED_TRACE("no line at the start");
        ListRig rig;
        rigOnTcp(rig);
        // With no connected socket at the start, nothing is handed over, so no line can count as
        // sent.
        rig.socket.socketState = SocketState::Closed;
        rig.run(30, {{"port", "04000"}, {"ipwr", {}}});
        EXPECT_TRUE(rig.socket.sent.isEmpty());
        EXPECT_EQ(rig.state.cmd.CommandListSent, -1);
    }
}

// The serial port's tells count the same way.
TEST(CommandList, ALineOnTheSerialPortCountsOnceThePortToldItGone)
{
    ListRig rig;
    rig.serial.outgoing.hold = true;
    rig.run(27, {{"site", "ELM"}});
    EXPECT_EQ(rig.state.cmd.CommandListSent, -1);
    // Releases every held byte through the serial fake's callback, so the first line counts as
    // sent (index 0).
    rig.serial.outgoing.leave(rig.serial.outgoing.waiting, rig.serial.onBytesWritten);
    EXPECT_EQ(rig.state.cmd.CommandListSent, 0);
}

TEST(CommandListRequests, OneListAtATime)
{
    ListRig rig;
    ASSERT_TRUE(RequestCommandList(rig.engine, "SetupSite", 1, words({"iste"})).ok());
    // A second list is refused while one is waiting in the queue, and the refusal carries a
    // message.
    RequestResult busy = RequestCommandList(rig.engine, "SetupNetwork", 2, words({"intw"}));
    EXPECT_EQ(busy.refusal, Refusal::Busy);
    EXPECT_FALSE(busy.message.isEmpty());
    EXPECT_EQ(rig.state.cmd.CommandList[0], "iste\r") << "the waiting list is untouched";

    // Cancelled while waiting: the next list takes its place in the queue.
    CancelCommandList(rig.state, "SetupSite");
    ASSERT_TRUE(RequestCommandList(rig.engine, "SetupNetwork", 2, words({"intw"})).ok());
    // The request made after the cancel reuses the queue entry of the cancelled list, so slot 1
    // stays empty.
    EXPECT_EQ(rig.engine.TaskQueue[1], -1) << "queued once";
    rig.engine.NextTask();
    EXPECT_EQ(rig.written(), QStringList{"intw\r"});
    EXPECT_EQ(RequestCommandList(rig.engine, "SetupSite", 1, words({"iste"})).refusal, Refusal::Busy)
        << "busy while running";
    // Once the running list is answered it is over, and a new request is accepted.
    rig.reply("0101");
    EXPECT_TRUE(RequestCommandList(rig.engine, "SetupSite", 1, words({"iste"})).ok());
}

TEST(CommandListRequests, ControlCharacterInAnArgumentIsRefused)
{
    ListRig rig;
    // Each argument holds a control character: CR, LF, ESC or TAB.
    for (const QByteArray& arg : {QByteArray("KELVARA\rcls"), QByteArray("a\nb"), QByteArray("x\x1b"),
                                  QByteArray("tab\there")}) {
        RequestResult r = RequestCommandList(rig.engine, "SetupHrdw", 27, {{"lcod", "ami"}, {"site", arg}});
        EXPECT_EQ(r.refusal, Refusal::BadArgument);
        // The message names the refused word but never echoes its argument, e.g. the text after
        // the carriage return.
        EXPECT_TRUE(r.message.contains("\"site\"")) << r.message.toStdString();
        EXPECT_FALSE(r.message.contains("cls"));
    }
    // A refused request leaves the queue, the list type and the list buffer untouched.
    EXPECT_EQ(rig.engine.TaskQueue[0], -1);
    EXPECT_EQ(rig.state.cmd.CommandListType, 0);
    EXPECT_TRUE(rig.state.cmd.CommandList[0].isEmpty()) << "nothing of the list was written";

    // A word with capital letters, type 36 (one past the last type), an empty list and a list of
    // 52 lines are each refused as a bad list.
    EXPECT_EQ(RequestCommandList(rig.engine, "X", 1, {{"IST", {}}}).refusal, Refusal::BadList);
    EXPECT_EQ(RequestCommandList(rig.engine, "X", 36, words({"iste"})).refusal, Refusal::BadList);
    EXPECT_EQ(RequestCommandList(rig.engine, "X", 1, {}).refusal, Refusal::BadList);
    EXPECT_EQ(RequestCommandList(rig.engine, "X", 1, QList<CommandLine>(52, {"iste", {}})).refusal,
              Refusal::BadList);
    EXPECT_TRUE(RequestCommandList(rig.engine, "X", 1, QList<CommandLine>(51, {"iste", {}})).ok());
    // 51 lines are the most a list can hold; CommandListLast holds the index of the last line, 50.
    EXPECT_EQ(rig.state.cmd.CommandListLast, 50);
}

TEST(CommandListRequests, ReadOnlyRefusesWritesAtTheQueue)
{
    ListRig rig;
    rig.state.access.ReadOnlyAccess = true;
    RequestResult r = RequestCommandList(rig.engine, "SetupSite", 23, {{"slse", "enable"}});
    EXPECT_EQ(r.refusal, Refusal::ReadOnly);
    EXPECT_FALSE(r.message.isEmpty());
    // Under read-only, RequestTask refuses every one of these task codes.
    for (int code : {18, 27, 28, 29, 30, 31, 32, 33, 34, 35, 38, 39})
        EXPECT_EQ(RequestTask(rig.engine, code).refusal, Refusal::ReadOnly) << code;
    EXPECT_EQ(rig.engine.TaskQueue[0], -1) << "nothing queued";
    EXPECT_EQ(rig.state.cmd.CommandListType, 0);

    // Reads go on.
    EXPECT_TRUE(RequestTask(rig.engine, Task::ReadClock).ok());
    EXPECT_TRUE(RequestCommandList(rig.engine, "SetupSite", 1, words({"iste"})).ok());

    rig.state.access.ReadOnlyAccess = false;
    EXPECT_TRUE(RequestTask(rig.engine, Task::ClearResults).ok());
    // Asking for the command-list task through RequestTask is refused; a list only comes through
    // RequestCommandList.
    EXPECT_EQ(RequestTask(rig.engine, Task::CommandList).refusal, Refusal::BadList);
}

// Feature lists (types below 23) may carry a word that changes the unit, so
// the word decides too: every such word is refused while read-only whatever
// list or task carries it; reads go on.
TEST(CommandListRequests, ReadOnlyRefusesWriteWordsInAnyList)
{
    struct Case { const char* word; bool write; };
    const Case cases[] = {
        {"capt", true}, {"chnm", true}, {"skip", true}, {"dwel", true}, {"sigc", true}, {"sigs", true},
        {"sigt", true}, {"fdel", true}, {"fget", true}, {"pris", true}, {"pwrd", true}, {"rmpw", true},
        {"rmp2", true}, {"evnc", true}, {"clrr", true}, {"nbcr", true}, {"sbcr", true}, {"nbps", true},
        {"sbps", true}, {"tst1", true},
        {"prim", false}, {"sigm", false}, {"scap", false}, {"scan", false}, {"gtfs", false}, {"fdir", false},
        {"iste", false}, {"view", false},
    };
    for (const Case& c : cases) {
        for (bool readOnly : {true, false}) {
            ListRig rig;
            rig.state.access.ReadOnlyAccess = readOnly;
            // "scap" then the word, as the single-channel capture asks (type 17).
            const RequestResult r = RequestCommandList(rig.engine, "SigCapt", 17, {{"scap", {}}, {c.word, {}}});
            const bool refused = readOnly && c.write;
            EXPECT_EQ(r.refusal, refused ? Refusal::ReadOnly : Refusal::None) << c.word << " read-only " << readOnly;
            EXPECT_EQ(r.message.isEmpty(), !refused) << c.word;
            // An accepted list is queued in slot 0 and its type recorded; a refused one leaves
            // both empty.
            EXPECT_EQ(rig.engine.TaskQueue[0], refused ? -1 : Task::CommandList) << c.word;
            EXPECT_EQ(rig.state.cmd.CommandListType, refused ? 0 : 17) << c.word;
        }
    }
    // Every task whose word changes the unit is refused by that word.
    ListRig rig;
    rig.state.access.ReadOnlyAccess = true;
    // TaskCommandWord is empty for tasks that carry no word, and those are skipped.
    for (int code = 0; code < Task::Count; ++code) {
        if (code == Task::CommandList)
            continue;
        const QByteArray word = TaskCommandWord(code);
        if (!word.isEmpty() && IsWriteCommandWord(word)) {
            EXPECT_EQ(RequestTask(rig.engine, code).refusal, Refusal::ReadOnly) << code;
        }
    }
    // NetworkBerPattern is refused under read-only, while View still goes through.
    EXPECT_EQ(RequestTask(rig.engine, Task::NetworkBerPattern).refusal, Refusal::ReadOnly);
    EXPECT_TRUE(RequestTask(rig.engine, Task::View).ok());
}

TEST(CommandListRequests, FullQueueRefusesWithoutTouchingTheList)
{
    ListRig rig;
    // The queue takes four tasks; the fifth request is refused.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(RequestTask(rig.engine, Task::ReadClock).ok());
    EXPECT_EQ(RequestTask(rig.engine, Task::ReadClock).refusal, Refusal::QueueFull);
    RequestResult r = RequestCommandList(rig.engine, "SetupSite", 1, words({"iste"}));
    EXPECT_EQ(r.refusal, Refusal::QueueFull);
    // Unlike the busy and read-only refusals, a full queue comes with no message.
    EXPECT_TRUE(r.message.isEmpty()) << "a full queue shows nothing";
    EXPECT_EQ(rig.state.cmd.CommandListType, 0);
}

TEST(CommandBuilder, WordsOfLettersAndDigitsAndSafeArguments)
{
    // A command is its word, then a space and the argument if there is one, then a carriage
    // return. Spaces and commas inside the argument pass through.
    EXPECT_EQ(BuildCommand("iste"), QByteArray("iste\r"));
    EXPECT_EQ(BuildCommand("ca1n"), QByteArray("ca1n\r"));
    EXPECT_EQ(BuildCommand("l1es", "3,600"), QByteArray("l1es 3,600\r"));
    EXPECT_EQ(BuildCommand("n1es", "call one and relay out"), QByteArray("n1es call one and relay out\r"));
    // A word must be exactly four lowercase letters or digits. Anything else makes BuildCommand
    // return an empty optional instead of bytes.
    for (const char* word : {"ISTE", "ist", "istes", "is e", "is-e", ""})
        EXPECT_FALSE(BuildCommand(word).has_value()) << word;
    // An argument with CR, LF, ESC, DEL or TAB is refused the same way.
    for (const char* arg : {"a\rvers", "a\n", "\x1b", "a\x7f", "a\tb"})
        EXPECT_FALSE(BuildCommand("site", arg).has_value());
}

// A read is the bare word; a write of an empty value keeps its blank, so
// clearing a call destination, a GPRS field, the local password or the SSID
// is never sent as a read (which the unit would answer with one line, and the
// write check would pass with nothing cleared).
TEST(CommandBuilder, EmptyWritesKeepTheirBlankInEveryWordFamily)
{
    for (const char* word : {"ca1n", "ca2n", "ca1i", "ca2i", "apnn", "usrn", "pswd", "pwrd", "ssid", "wepk"}) {
        const QByteArray w(word);
        EXPECT_EQ(BuildCommand(w), w + "\r") << word;
        // Given an empty value, the command keeps the space after the word ("ca1n \r"); only a
        // missing value (nullopt) gives the bare read "ca1n\r".
        EXPECT_EQ(BuildCommand(w, QByteArray()), w + " \r") << word;
        EXPECT_EQ(BuildCommand(w, ""), w + " \r") << word;
        EXPECT_EQ(BuildCommand(w, "x y"), w + " x y\r") << word;
        EXPECT_EQ(BuildCommand(w, std::optional<QByteArray>()), w + "\r") << word;
        EXPECT_EQ(BuildCommand(w, std::optional<QByteArray>("")), w + " \r") << word;
    }

    // Through a command list: no value reads, an empty value writes.
    ListRig rig;
    // The first line has no argument, so it reads; the second and third have empty arguments, so
    // they write.
    QList<CommandLine> lines{{"ca1n", {}}, {"ca1n", ""}, {"pswd", QByteArray()}, {"ssid", "net"}};
    ASSERT_TRUE(RequestCommandList(rig.engine, "SetupCall", 23, lines).ok());
    EXPECT_EQ(rig.state.cmd.CommandList[0], QByteArray("ca1n\r"));
    EXPECT_EQ(rig.state.cmd.CommandList[1], QByteArray("ca1n \r"));
    EXPECT_EQ(rig.state.cmd.CommandList[2], QByteArray("pswd \r"));
    EXPECT_EQ(rig.state.cmd.CommandList[3], QByteArray("ssid net\r"));
    // hasArgument tells a missing argument ({}) from an empty one (""), which is what decides
    // between a read and a write.
    EXPECT_FALSE(lines[0].hasArgument());
    EXPECT_TRUE(lines[1].hasArgument());
}

TEST(Mailboxes, PostsAreSynchronousAndTheSameCodeComesTwice)
{
    MailboxRegistry mailboxes;
    kvtest::StandInWindows windows{mailboxes};
    QStringList order;
    EXPECT_FALSE(mailboxes.isLoaded("SetupSite"));
    // Posting to a window that is not loaded loads it unseen, then delivers the code.
    mailboxes.post("SetupSite", "1");
    ASSERT_TRUE(mailboxes.isLoaded("SetupSite"));
    EXPECT_EQ(windows.loadedUnseen, QStringList{"SetupSite"});
    windows.get("SetupSite")->onCode = [&](const QString& code) { order << "handler " + code; };
    // Delivery is synchronous: the handler runs inside post, before "after post" is recorded. The
    // same code posted twice is delivered twice.
    mailboxes.post("SetupSite", "2");
    order << "after post";
    mailboxes.post("SetupSite", "2");
    EXPECT_EQ(order, (QStringList{"handler 2", "after post", "handler 2"}));
    EXPECT_EQ(windows.loadedUnseen, QStringList{"SetupSite"}) << "loaded once";

    // postIfLoaded skips a window that is not loaded and returns false without loading it.
    EXPECT_FALSE(mailboxes.postIfLoaded("PrintAbt", "D"));
    EXPECT_FALSE(mailboxes.isLoaded("PrintAbt"));
    // post returns false for a name no window is registered under.
    EXPECT_FALSE(mailboxes.post("NoSuchWindow", "1"));
}
