// The date, size and delete walks, the flash-drive information task and the
// "hvf" command on the fake line with explicit ticks: one command per file,
// resends within the budget, the progress and completion codes, quiet stops,
// the "gtfs"/"fdir" reply readers with the command-list runner, and listings
// stopped with ESC at their bounds while they arrive.

#include "link/CommandListTask.h"
#include "link/UnitCommandTasks.h"
#include "remotefiles/RemoteFileReplies.h"
#include "remotefiles/RemoteFileSession.h"
#include "sim/SimFlash.h"
#include "support/Fakes.h"
#include "support/StandIns.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

const QByteArray Prompt = "\r\n>";

struct WalkRig : kvtest::EngineRig {
    MailboxRegistry mailboxes;
    kvtest::StandInWindows windows{mailboxes};
    RemoteFileTasks tasks{engine, mailboxes};
    RemoteFileSession session{engine, tasks};
    CommandListTask lists{engine, mailboxes};
    FeatureReplyBranches features;
    int restarts = 0;

    WalkRig()
    {
        tasks.install();
        lists.Install();
        session.registerReplyBranches(features);
        lists.readers.ParseFeatureReply = features.reader();
        kvtest::InstallStandInPoll(engine);
        engine.onRestartLink = [this] { ++restarts; };
        state.port.ConnectionType = 1;
        serial.openState = true;
        state.cmd.neighbours.RemoteDirActive = true;
        state.unit.LinkEstablished = true;
        windows.open("RemoteDirForm");
        windows.open("FlashDrive");
    }
    void entries(int count)
    {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += "KVA_" + QByteArray::number(i).rightJustified(4, '0') + ".DAT\r\n";
        setListing(text);
    }
    void setListing(const QByteArray& text)
    {
        state.remote.RemoteDirEntries = ParseDirectoryListing(text).entries;
        state.remote.RemoteDirCount = int(state.remote.RemoteDirEntries.size());
    }
    void start(RequestResult r)
    {
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        engine.NextTask();
    }
    QStringList codes() const { return windows.get("RemoteDirForm")->codes; }
    // Answers every date command with the same good date until the walk ends.
    void answerDates(int count)
    {
        for (int i = 0; i < count; ++i) {
            const QByteArray name = serial.written.last().mid(5, 12);
            reply(name + " $6A $5B $36 $3F $20");
        }
    }
};

} // namespace

TEST(RemoteFileWalks, DatesOneCommandPerFileWithProgressEveryTenthPastThirty)
{
    for (const int count : {35, 30}) {
        WalkRig rig;
        rig.entries(count);
        rig.start(rig.session.startDates());
        EXPECT_EQ(rig.written().first(), "fdat KVA_0000.DAT\r");
        EXPECT_EQ(rig.engine.TimeoutTicks, 20);
        EXPECT_EQ(rig.display.lamp(7), rig.state.colours.AlarmLedColour);
        rig.answerDates(count);
        EXPECT_EQ(rig.serial.written.size(), count);
        EXPECT_EQ(rig.codes(), count == 35 ? QStringList({"9", "9", "9", "8"}) : QStringList{"8"});
        EXPECT_EQ(rig.state.remote.RemoteDirEntries[count - 1].dateText, "  09/22/11 11:27:20");
        EXPECT_FALSE(rig.state.remote.FileLoopRunning);
        EXPECT_EQ(rig.engine.CurrentTask, Task::StatusPoll);
    }
}

TEST(RemoteFileWalks, ErrorRepliesResendTheSameCommandWithinTheBudget)
{
    WalkRig rig;
    rig.entries(2);
    rig.start(rig.session.startDates());
    rig.reply("ND");                       // the answer to the first send
    EXPECT_EQ(rig.written(), (QStringList{"fdat KVA_0000.DAT\r", "fdat KVA_0000.DAT\r"}));
    for (int i = 0; i < 4; ++i)
        rig.reply("DR2ND");
    EXPECT_EQ(rig.serial.written.size(), 6) << "five resends";
    rig.reply("KVA_0000.DAT $6A $5B $36 $3F $20");
    EXPECT_EQ(rig.written().last(), "fdat KVA_0001.DAT\r") << "the next file after the resent one's answer";
    EXPECT_EQ(rig.state.remote.FileRetryCount, 0);

    // The sixth error on a date ends the walk with a failure and a message.
    for (int i = 0; i < 6; ++i)
        rig.reply("CF");
    EXPECT_EQ(rig.codes(), QStringList{"F"});
    EXPECT_TRUE(rig.tasks.failureMessage.contains("KVA_0001.DAT"));
    EXPECT_EQ(rig.serial.written.size(), 12);
    EXPECT_FALSE(rig.state.remote.FileLoopRunning);
}

TEST(RemoteFileWalks, SizesGoOnPastAFileThatKeepsFailing)
{
    WalkRig rig;
    rig.entries(3);
    rig.start(rig.session.startSizes());
    rig.reply("KVA_0000.DAT $00 $06 $00 $00");
    for (int i = 0; i < 6; ++i)
        rig.reply("FO");
    rig.reply("KVA_0002.DAT $zz $00 $00 $00");   // not decodable
    const auto& e = rig.state.remote.RemoteDirEntries;
    EXPECT_EQ(e[0].sizeText, "  2K");
    EXPECT_EQ(e[0].size, 1536);
    EXPECT_EQ(e[1].size, 0);
    EXPECT_TRUE(e[1].sizeText.trimmed().isEmpty());
    EXPECT_EQ(e[2].sizeText, "   ---   ");
    EXPECT_EQ(rig.codes(), QStringList{"11"});
    EXPECT_EQ(rig.written().last(), "fsiz KVA_0002.DAT\r");
}

TEST(RemoteFileWalks, DeletionTakesConnectedAsAnErrorAndPassesOverFailures)
{
    WalkRig rig;
    rig.setListing("KVA_0001.DAT\r\nKVA_0002.DAT\r\nKVA_../1.DAT\r\n");
    // The unusable name is never selected.
    rig.session.selectEntries({0, 1, 2});
    EXPECT_EQ(rig.state.remote.SelectedFileNames, (QList<QByteArray>{"KVA_0001.DAT", "KVA_0002.DAT"}));
    rig.start(rig.session.startDeletion());
    EXPECT_EQ(rig.engine.TimeoutTicks, 12);
    for (int i = 0; i < 5; ++i)
        rig.reply("CONNECTED");
    rig.reply("");                          // deleted after the sixth send
    for (int i = 0; i < 6; ++i)
        rig.reply("RO");                    // stays on the drive; the walk ends
    EXPECT_EQ(rig.serial.written.size(), 12);
    EXPECT_EQ(rig.written().first(), "fdel KVA_0001.DAT\r");
    EXPECT_EQ(rig.written().last(), "fdel KVA_0002.DAT\r");
    EXPECT_EQ(rig.codes(), QStringList{"14"});
    for (const QString& w : rig.written())
        EXPECT_FALSE(w.contains("..")) << w.toStdString();
}

TEST(RemoteFileWalks, UnusableEntriesGetNoCommandAndTimeoutsFail)
{
    WalkRig rig;
    rig.setListing("KVA_0001.DATX\r\nKVA_0002.DAT\r\n");
    rig.start(rig.session.startDates());
    EXPECT_EQ(rig.written(), QStringList{"fdat KVA_0002.DAT\r"});
    rig.ticks(21);
    EXPECT_EQ(rig.codes(), QStringList{"F"});
    EXPECT_TRUE(rig.tasks.failureMessage.isEmpty()) << "silence closes without a message";
}

TEST(RemoteFileWalks, AStopEndsTheWalkQuietlyAtItsNextEvent)
{
    for (const bool byTimeout : {false, true}) {
        WalkRig rig;
        rig.entries(5);
        rig.start(rig.session.startSizes());
        rig.session.stopWork();
        EXPECT_TRUE(rig.state.remote.TransferAbort);
        if (byTimeout)
            rig.ticks(21);
        else
            rig.reply("KVA_0000.DAT $00 $06 $00 $00");
        EXPECT_EQ(rig.serial.written.size(), 1);
        EXPECT_TRUE(rig.codes().isEmpty());
        EXPECT_EQ(rig.engine.CurrentTask, Task::StatusPoll);
    }
}

TEST(RemoteFileLists, DriveStatusAndItsRefusalReachTheWindow)
{
    WalkRig rig;
    rig.start(rig.session.beginVisit());
    EXPECT_EQ(rig.written(), QStringList{"gtfs\r"});
    rig.reply("10000");
    EXPECT_EQ(rig.state.remote.DriveStatus, "000000");
    EXPECT_TRUE(rig.state.remote.DriveStatusUnusable);
    EXPECT_EQ(rig.codes(), QStringList{"1"});

    WalkRig refused;
    refused.start(refused.session.beginVisit());
    refused.reply("gtfs?");
    EXPECT_TRUE(refused.state.remote.DriveStatusRejected);
    EXPECT_TRUE(refused.state.remote.DriveStatusUnusable);
    EXPECT_EQ(DecideDriveStatus(refused.state.remote, false).message,
              "Intermittent communication link.\r\nPlease try again.");
    EXPECT_EQ(refused.codes(), QStringList{"1"}) << "the window hears of the refusal at once";
    refused.reply("gtfs?");
    refused.reply("gtfs?");
    EXPECT_EQ(refused.codes(), (QStringList{"1", "1", "1", "F"})) << "a refusal is never accepted (the list fails)";

    // A window that closes on the news cancels the list: nothing is resent.
    WalkRig closing;
    closing.windows.get("RemoteDirForm")->onCode = [&](const QString&) { closing.session.stopWork(); };
    closing.start(closing.session.beginVisit());
    closing.session.stopWork(); // the list is running: the request is dropped quietly
    closing.state.remote.TransferAbort = false;
    closing.state.remote.DriveStatusPending = true;
    closing.reply("gtfs?");
    EXPECT_EQ(closing.serial.written.size(), 1);
    EXPECT_EQ(closing.engine.CurrentTask, Task::StatusPoll);
}

TEST(RemoteFileLists, ListingAfterADateErrorAndListingDroppedAfterAStop)
{
    WalkRig rig;
    rig.state.remote.LastDateReply = "ND";
    rig.start(rig.session.requestListing());
    EXPECT_EQ(rig.engine.TimeoutTicks, rig.state.timeouts.DirectoryListTicks);
    rig.reply("KVA_0001.DAT\r\nKVA_0001.AU\r\nLOGS         DIR");
    EXPECT_EQ(rig.state.remote.RemoteDirCount, 2);
    EXPECT_FALSE(rig.state.cmd.ListWithoutTimeout);
    EXPECT_EQ(rig.codes(), QStringList{"7"});

    WalkRig stopped;
    stopped.start(stopped.session.requestListing());
    stopped.session.stopWork();
    stopped.state.cmd.neighbours.RemoteDirActive = false;
    stopped.reply("KVA_0001.DAT");
    EXPECT_EQ(stopped.state.remote.RemoteDirCount, 0);
    EXPECT_TRUE(stopped.codes().isEmpty());
}

TEST(RemoteFileLists, AListingPastItsBoundsIsStoppedWithEscWhileItArrives)
{
    struct Case {
        const char* what;
        QByteArray line; // empty: distinct generated names
        int lines;
        int entries; // read once the unit's prompt came
    };
    const QByteArray longLine = "NOTES" + QByteArray(995, ' ') + "\r\n";
    const Case cases[] = {
        {"names past the line bound", {}, MaxListingLines + 5000, MaxListedFiles},
        {"long lines past the byte bound", longLine, 10000, 0},
        {"one line that never ends", QByteArray(1000, 'K'), 10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WalkRig rig;
        rig.start(rig.session.requestListing());
        QByteArray all = c.line.repeated(c.lines);
        for (int i = 0; c.line.isEmpty() && i < c.lines; ++i)
            all += kvsim::GeneratedNameLine(i);
        qsizetype escAt = -1;
        for (qsizetype at = 0; at < all.size(); at += 4093) { // chunks that split line ends
            rig.serial.receive(all.mid(at, 4093));
            const qsizetype escapes = rig.serial.written.count(QByteArray(1, ESC));
            ASSERT_LE(escapes, 1);
            if (escapes == 1 && escAt < 0)
                escAt = at;
            ASSERT_LE(rig.engine.ReceiveBuffer.size(), MaxListingBytes + 3 + 4093);
        }
        ASSERT_GE(escAt, 0) << "ESC sent while the listing still came";
        EXPECT_LE(escAt, MaxListingBytes);
        EXPECT_LE(rig.engine.ReceiveBuffer.size(), MaxListingBytes + 3) << "what came after the bound was dropped";
        EXPECT_TRUE(rig.codes().isEmpty());
        rig.serial.receive("KVA_00" + Prompt); // the unit stops mid-line and answers ESC
        EXPECT_EQ(rig.codes(), QStringList{"7"});
        EXPECT_EQ(rig.state.remote.RemoteDirCount, c.entries);
        EXPECT_TRUE(rig.state.remote.ListingCut);
        EXPECT_EQ(rig.serial.written.count(QByteArray(1, ESC)), 1);
    }

    // A whole reply over the bounds that came at once: the unit is done, no ESC.
    WalkRig whole;
    whole.start(whole.session.requestListing());
    QByteArray names;
    for (int i = 0; i < MaxListingLines + 10; ++i)
        names += kvsim::GeneratedNameLine(i);
    whole.reply(names);
    EXPECT_EQ(whole.serial.written.count(QByteArray(1, ESC)), 0);
    EXPECT_EQ(whole.state.remote.RemoteDirCount, MaxListedFiles);
    EXPECT_TRUE(whole.state.remote.ListingCut);
    // The next visit's listing starts with no note.
    whole.start(whole.session.requestListing());
    whole.reply("KVA_0001.DAT");
    EXPECT_FALSE(whole.state.remote.ListingCut);
}

TEST(RemoteFileHvf, EachWordIsItsOwnCommandAndTheOwedHvf0GoesOutAtTheEnd)
{
    WalkRig rig;
    rig.state.logon.InterfaceOptionCode = "01";
    ASSERT_TRUE(rig.session.hvfApplies());
    rig.session.setInUse(true);
    bool answered = false;
    ASSERT_TRUE(rig.session.sendHvf1([&] { answered = true; }));
    rig.engine.NextTask();
    EXPECT_EQ(rig.written(), QStringList{"hvf1\r"});
    EXPECT_EQ(rig.engine.TimeoutTicks, rig.state.timeouts.StreamTicks);
    rig.reply("");
    EXPECT_TRUE(answered);
    EXPECT_TRUE(rig.state.remote.Hvf0Owed);
    rig.session.endVisit();
    EXPECT_TRUE(rig.session.sendHvf0()) << "one on its way is not queued twice";
    rig.engine.NextTask();
    EXPECT_EQ(rig.written().last(), "hvf0\r");
    EXPECT_TRUE(rig.state.remote.Hvf0Owed) << "owed until the unit answers";
    EXPECT_TRUE(rig.session.sendHvf0());
    EXPECT_EQ(rig.engine.TaskQueue[0], -1);
    // A new visit while it is out: "hvf1" follows it.
    rig.session.setInUse(true);
    bool again = false;
    ASSERT_TRUE(rig.session.sendHvf1([&] { again = true; }));
    EXPECT_FALSE(again);
    EXPECT_EQ(rig.engine.TaskQueue[0], Task::HvfCommand);
    rig.reply("");
    EXPECT_EQ(rig.written().last(), "hvf1\r");
    rig.reply("");
    EXPECT_TRUE(again);
    rig.session.endVisit();
    rig.engine.NextTask();
    rig.reply("");
    EXPECT_FALSE(rig.state.remote.Hvf0Owed);
    EXPECT_EQ(rig.engine.CurrentTask, Task::StatusPoll);

    // An "hvf0" the unit never answered (the line went as it was sent) stays owed.
    rig.session.setInUse(true);
    rig.session.sendHvf1({});
    rig.engine.NextTask();
    rig.reply("");
    rig.session.endVisit();
    rig.engine.NextTask();
    EXPECT_EQ(rig.written().last(), "hvf0\r");
    rig.ticks(rig.state.timeouts.StreamTicks + 1);
    EXPECT_NE(rig.engine.CurrentTask, Task::HvfCommand);
    EXPECT_TRUE(rig.state.remote.Hvf0Owed);
    rig.session.endVisit();
    rig.engine.NextTask();
    rig.reply("");
    EXPECT_FALSE(rig.state.remote.Hvf0Owed);

    // Lost link: owed until the same unit is back.
    rig.session.setInUse(true);
    rig.session.sendHvf1({});
    rig.engine.NextTask();
    rig.state.unit.LinkEstablished = false;
    rig.session.onLinkLost();
    rig.session.endVisit();
    EXPECT_TRUE(rig.state.remote.Hvf0Owed);
    rig.engine.StopAllTasks();
    rig.engine.NextTask();
    EXPECT_NE(rig.written().last(), "hvf0\r") << "not while the link is down";
    rig.state.unit.LinkEstablished = true;
    const int before = int(rig.serial.written.size());
    rig.session.onLinkUp();
    rig.engine.NextTask();
    EXPECT_EQ(rig.serial.written.size(), before + 1);
    EXPECT_EQ(rig.written().last(), "hvf0\r");

    // Over TCP/IP or a dialled line nothing is sent.
    rig.state.access.DialUpSession = true;
    EXPECT_FALSE(rig.session.hvfApplies());
    EXPECT_FALSE(rig.session.sendHvf0());
}

TEST(FlashDriveInfoTask, CompleteReplyPartialReplyAndSilence)
{
    WalkRig rig;
    rig.state.poll.FlashDriveOpen = true;
    ASSERT_TRUE(RequestTask(rig.engine, Task::FlashDriveInfo).ok());
    rig.engine.NextTask();
    EXPECT_EQ(rig.written(), QStringList{"idde\r"});
    rig.serial.receive("KELVARA\r\nCapa");
    rig.ticks(13);
    EXPECT_EQ(rig.windows.get("FlashDrive")->codes, QStringList{"1"});
    EXPECT_EQ(rig.engine.CurrentTask, Task::FlashDriveInfo) << "waits for the rest";
    EXPECT_EQ(rig.engine.ReplyBuffer, "KELVARA\r\nCapa");
    rig.serial.receive("city = $000040000000\r\nFree Space = $000000000000\r\n>");
    EXPECT_EQ(rig.windows.get("FlashDrive")->codes, (QStringList{"1", "1"}));
    EXPECT_EQ(rig.engine.CurrentTask, Task::StatusPoll);

    ASSERT_TRUE(RequestTask(rig.engine, Task::FlashDriveInfo).ok());
    rig.engine.NextTask();
    for (int i = 0; i < 13; ++i)
        rig.engine.OnTick();
    EXPECT_EQ(rig.windows.get("FlashDrive")->codes.last(), "F");
    EXPECT_EQ(rig.restarts, 0);

    // A reply that never ends is gathered up to the cap: then the unit is
    // stopped with ESC, the window told and the user too.
    rig.engine.TaskQueue.fill(-1);
    ASSERT_TRUE(RequestTask(rig.engine, Task::FlashDriveInfo).ok());
    rig.engine.NextTask();
    const QByteArray chunk(64 * 1024, 'x');
    for (int i = 0; i < 8 && rig.engine.CurrentTask == Task::FlashDriveInfo; ++i) {
        rig.serial.receive(chunk);
        rig.ticks(13);
        ASSERT_LE(rig.engine.ReplyBuffer.size(), UnconsumedTextCap);
    }
    EXPECT_EQ(rig.engine.CurrentTask, Task::StopStream) << "the task that sends ESC runs now";
    EXPECT_EQ(rig.windows.get("FlashDrive")->codes.last(), "F");
    EXPECT_EQ(rig.ui.platformMessages.value(0), "|" + UnitCommandText::ListingTooLong);
    EXPECT_EQ(rig.restarts, 0);

    // Not open: nothing is sent.
    rig.state.poll.FlashDriveOpen = false;
    const int before = int(rig.serial.written.size());
    ASSERT_TRUE(RequestTask(rig.engine, Task::FlashDriveInfo).ok());
    rig.engine.NextTask();
    EXPECT_EQ(rig.serial.written.size(), before);
}

TEST(RemoteFileHvf, AWordWhosePlaceInTheQueueWentIsNeverSentForALaterOne)
{
    // A new link start empties the engine's queue without the link-loss
    // clean-up (a serial port opened again by a send): the "hvf0" that waited
    // there is gone with it, and the next "hvf1" goes out as itself.
    WalkRig rig;
    rig.state.logon.InterfaceOptionCode = "01";
    rig.state.remote.Hvf0Owed = true;
    ASSERT_TRUE(rig.session.sendHvf0());
    rig.engine.StartTask(Task::Link);
    rig.engine.NextTask(); // the link is up again: the poll
    rig.state.remote.Hvf0Owed = false;
    rig.session.setInUse(true);
    bool answered = false;
    ASSERT_TRUE(rig.session.sendHvf1([&] { answered = true; }));
    rig.engine.NextTask();
    EXPECT_EQ(rig.written().last(), "hvf1\r");
    rig.reply("");
    EXPECT_TRUE(answered);
    EXPECT_TRUE(rig.state.remote.Hvf0Owed);
}
