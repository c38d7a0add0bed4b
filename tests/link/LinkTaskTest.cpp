// Link establishment (task 4) on fake lines with the simulated chain answering
// in-process: the runs through the link states, the daisy-chain scan and
// selection, the remote-password records and the remote login, the version
// check, the logon reads with their retries, line errors and bad input.

#include "LinkTaskRig.h"
#include "core/WindowNames.h"
#include "support/HeapScan.h"
#include "link/Session.h"
#include "core/SecretStore.h"

#include <algorithm>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace kv;
using kvtest::LinkRig;

namespace {

const QString Esc = "<ESC>";
const QString Reset = "~<ESC>";

// A test codec for the remote-password records: the 26 characters as hex.
QByteArray testScramble(const QByteArray& record) { return record.leftJustified(26, ' ').left(26).toHex().toUpper(); }
QByteArray testUnscramble(const QByteArray& digits) { return QByteArray::fromHex(digits).trimmed(); }

// The commands after the last reset of the line.
QStringList afterLastReset(const QStringList& log)
{
    const qsizetype at = log.lastIndexOf(Reset);
    return at < 0 ? log : log.mid(at + 1);
}

void setProfile(LinkRig& rig, int unit, const std::function<void(kvsim::SimProfile&)>& change)
{
    kvsim::SimProfile p = kvsim::defaultProfile(unit);
    change(p);
    kvsim::installProfile(rig.chain.unit(unit), p);
}

} // namespace

TEST(LinkTask, DirectSerialLinkRunsResetVersionAndLogonReadsThenPolls)
{
    LinkRig rig;
    rig.state.timeouts.ReplyTimeoutTicks = 40; // left over from an earlier TCP/IP link
    rig.state.logon.OldFirmware = true;        // and from an earlier remote unit
    rig.start();
    EXPECT_EQ(rig.linkState(), LinkState::Starting);
    EXPECT_EQ(rig.state.timeouts.ReplyTimeoutTicks, 3);
    EXPECT_FALSE(rig.state.logon.OldFirmware);
    EXPECT_TRUE(rig.view.usbCleared);
    EXPECT_TRUE(rig.log().isEmpty()) << "nothing is sent before the first time-out";
    rig.run(5);
    EXPECT_TRUE(rig.log().isEmpty()) << "the first reset comes on the sixth tick";
    ASSERT_TRUE(rig.runUntilPolling(2));

    EXPECT_EQ(rig.log(), (QStringList{Reset, "vers", "iopt", "waev"}));
    EXPECT_EQ(rig.captions, (QStringList{"", "Link Down", "Connecting..."}));
    EXPECT_EQ(rig.linkState(), LinkState::Up);
    EXPECT_EQ(rig.engine.CurrentTask, Task::StatusPoll);
    EXPECT_EQ(rig.state.unit.PollPhase, 0);
    EXPECT_EQ(rig.state.logon.UnitSerialNumber, 10001);
    EXPECT_EQ(rig.state.logon.SiteName, "KELVARA SITE 1");
    EXPECT_EQ(rig.state.events.EventCount, 3);
    EXPECT_EQ(rig.view.framing, "ESF");
    EXPECT_EQ(rig.ui.pointers.last(), Pointer::Hourglass) << "until the first poll reply shows the link up";
    for (int lamp = 0; lamp < 8; ++lamp)
        EXPECT_EQ(rig.display.lamps[lamp], rig.state.colours.OffLedColour);
}

// The local password of the options reply is kept once, in the logon state:
// the copies made on its way (received text, reply buffers, the lines read)
// are wiped, not only let go.
TEST(LinkTask, TheOptionsReplyLeavesOneCopyOfTheLocalPassword)
{
    if (!kvtest::HeapScanPossible())
        GTEST_SKIP() << "the memory cannot be scanned under the address sanitizer";
    // Made here, on the stack, so that no copy of the test's own counts.
    char secret[13];
    for (int i = 0; i < 12; ++i)
        secret[i] = char('a' + QRandomGenerator::global()->bounded(26));
    secret[12] = '\0';
    LinkRig rig;
    int copiesAfterReply = -1;
    rig.unit = [&](const QByteArray& bytes) {
        QList<QByteArray> chunks;
        if (bytes != "iopt\r") {
            for (const kvsim::SimOutput& o : rig.chain.feed(bytes))
                chunks << o.bytes;
            return chunks;
        }
        // Delivered here, so that the test's copy is the last and is wiped.
        QByteArray reply;
        reply.reserve(64);
        reply.append("KELVARA SITE 1\r\n").append(secret, 12).append("\r\n0000000000000000\r\n>");
        rig.serial.receive(reply);
        kv::WipeSecret(reply);
        copiesAfterReply = kvtest::CopiesInMemory(secret, 12);
        return chunks;
    };
    rig.start();
    ASSERT_TRUE(rig.runUntilPolling());
    EXPECT_TRUE(rig.state.logon.LocalPassword == QByteArrayView(secret, 12));
    // Looked for as soon as the reply was handled, before other work could
    // reuse the memory of what was let go.
    EXPECT_EQ(copiesAfterReply, 1) << "copies of the local password left in memory";
    rig.run(3);
    EXPECT_EQ(kvtest::CopiesInMemory(secret, 12), 1);
}

TEST(LinkTask, NoUnitRepeatsTheResetForeverWithoutGivingUp)
{
    LinkRig rig;
    rig.answering = false;
    rig.start();
    rig.run(6 + 4 * 30);
    EXPECT_EQ(rig.log(), QStringList()) << "the chain heard nothing: answering was off";
    EXPECT_EQ(rig.serial.written.count(QByteArray("~\x1b")), 31);
    EXPECT_EQ(rig.linkState(), LinkState::Resetting);
    EXPECT_EQ(rig.display.caption, "Link Down");
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty());
}

// Windows opened between the remote login's OK and link-up wait for the link,
// their work queued behind establishment. Every reset meanwhile shows the
// link's state again over the notice a window put in the link panel when it
// opened; the seventh ends the wait as on link loss: the windows close and
// their work goes, never reaching the unit once the link is back.
TEST(LinkTask, WindowsOpenedAheadOfTheLinkWaitSixResetsThenEndAsOnLinkLoss)
{
    LinkRig rig;
    rig.answering = false;
    rig.record(Task::ReadClock);
    rig.view.openWindows << WindowName::History;
    rig.state.unit.EntriesAheadOfLink = true;
    rig.start();
    rig.engine.QueueTask(Task::ReadClock);
    auto resets = [&] { return rig.serial.written.count(QByteArray("~\x1b")); };
    rig.run(6);
    ASSERT_EQ(resets(), 1);
    for (int n = 2; n <= 6; ++n) {
        rig.display.caption = "Loading..."; // a window opened since the last reset
        rig.run(4);
        ASSERT_EQ(resets(), n);
        EXPECT_EQ(rig.display.caption, "Link Down") << "reset " << n;
    }
    EXPECT_TRUE(rig.view.log.isEmpty()) << "nothing ended through six resets: " << rig.view.log.join('|').toStdString();
    EXPECT_EQ(rig.engine.TaskQueue[0], Task::ReadClock);
    EXPECT_TRUE(rig.state.unit.EntriesAheadOfLink);

    rig.display.caption = "Loading...";
    rig.run(4);
    ASSERT_EQ(resets(), 7);
    EXPECT_EQ(rig.view.log.count(QString("unload ") + WindowName::History), 1);
    EXPECT_EQ(rig.engine.TaskQueue[0], -1) << "the waiting work went with the link";
    EXPECT_FALSE(rig.state.unit.EntriesAheadOfLink);
    EXPECT_EQ(rig.display.caption, "Link Down");
    EXPECT_EQ(rig.linkState(), LinkState::Resetting) << "establishment goes on";

    rig.answering = true;
    ASSERT_TRUE(rig.runUntilPolling());
    rig.run(3);
    EXPECT_TRUE(rig.events.isEmpty()) << "the dropped work never ran";
}

// Once the link is up, nothing waits for it any more: a later run of
// establishment resets as long as the unit stays silent, and the windows open
// then and their queued work stay.
TEST(LinkTask, TheLinkComingUpEndsTheWaitOfWindowsOpenedAheadOfIt)
{
    LinkRig rig;
    // The first poll reply shows the link up.
    rig.engine.SetHandler(Task::StatusPoll, [&](int flags) {
        if (flags & TaskEvent::Start) {
            ++rig.polls;
            rig.loss.ShowLinkUpState();
        }
    });
    rig.state.unit.EntriesAheadOfLink = true;
    rig.start();
    ASSERT_TRUE(rig.runUntilPolling());
    ASSERT_TRUE(rig.state.unit.LinkEstablished);

    rig.answering = false;
    rig.view.openWindows << WindowName::History;
    rig.record(Task::ReadClock);
    rig.start(); // the link restarted, the unit silent
    rig.engine.QueueTask(Task::ReadClock);
    rig.run(6 + 4 * 9);
    EXPECT_EQ(rig.serial.written.count(QByteArray("~\x1b")), 11);
    EXPECT_EQ(rig.view.log.count(QString("unload ") + WindowName::History), 0);
    EXPECT_EQ(rig.engine.TaskQueue[0], Task::ReadClock);
}

TEST(LinkTask, ReplyTimeoutFollowsTheConnection)
{
    LinkRig rig;
    rig.useSocket("YES");
    rig.start();
    EXPECT_EQ(rig.state.timeouts.ReplyTimeoutTicks, 40);
    rig.useSocket("NO");
    rig.start();
    EXPECT_EQ(rig.state.timeouts.ReplyTimeoutTicks, 8);
    EXPECT_EQ(rig.engine.TimeoutTicks, 5);
}

// ---------------------------------------------------------------- daisy chain

TEST(LinkTask, ScanReadsEverySiteNameThenIdentifiesTheFirstUnit)
{
    LinkRig rig(3);
    rig.state.logon.ScanSitesPending = true;
    rig.state.logon.AwaitingRemoteUnit = true;
    rig.state.logon.SelectedSite = 2;
    rig.start();
    ASSERT_TRUE(rig.runUntilPolling());
    EXPECT_EQ(rig.log(), (QStringList{Reset, "site", "ignr", "site", "ignr", "site", "ignr", Reset, "vers",
                                      "iopt", "waev"}));
    const LogonState& l = rig.state.logon;
    EXPECT_EQ(l.SiteCount, 3);
    EXPECT_EQ(l.SiteNames[0], "KELVARA SITE 1");
    EXPECT_EQ(l.SiteNames[2], "KELVARA SITE 3");
    EXPECT_EQ(l.SelectedSite, 0);
    EXPECT_FALSE(l.ScanSitesPending);
    EXPECT_FALSE(l.AwaitingRemoteUnit);
    // "Waiting..." once more at the reset that ended the scan.
    EXPECT_EQ(rig.captions, (QStringList{"", "Waiting...", "Connecting..."}));
}

TEST(LinkTask, ScanStopsAtEightUnits)
{
    LinkRig rig;
    int sites = 0;
    rig.unit = [&](const QByteArray& cmd) -> QList<QByteArray> {
        if (cmd == "site\r")
            return {"UNIT " + QByteArray::number(++sites) + "\r\n>"};
        if (cmd == "ignr\r")
            return {"1\r\n>"}; // a chain that never ends
        if (cmd == "vers\r")
            return {kvsim::versionReply(kvsim::defaultProfile(0)) + "\r\n>"};
        if (cmd == "iopt\r")
            return {"UNIT 1\r\n\r\n0000000000000000\r\n>"};
        return {"\r\n>"};
    };
    rig.state.logon.ScanSitesPending = true;
    rig.start();
    rig.run(6);
    EXPECT_EQ(rig.state.logon.SiteCount, 8);
    EXPECT_EQ(rig.state.logon.SiteNames[7], "UNIT 8");
    EXPECT_EQ(rig.serial.written.count(QByteArray("ignr\r")), 7);
    EXPECT_FALSE(rig.state.logon.ScanSitesPending);
}

TEST(LinkTask, ScanEndsOnAnyOtherIgnrReplyOrOnTimeOut)
{
    {
        LinkRig rig(1); // the only unit answers "0"
        rig.state.logon.ScanSitesPending = true;
        rig.start();
        ASSERT_TRUE(rig.runUntilPolling());
        EXPECT_EQ(rig.state.logon.SiteCount, 1);
        EXPECT_EQ(afterLastReset(rig.log()), (QStringList{"vers", "iopt", "waev"})) << "no selection later";
    }
    {
        // A refused "site" is ignored; the time-out ends the scan with the names so far.
        LinkRig rig(3);
        rig.chain.unit(1).removeCommand("site");
        rig.state.logon.ScanSitesPending = true;
        rig.state.logon.AwaitingRemoteUnit = true;
        rig.start();
        ASSERT_TRUE(rig.runUntilPolling());
        EXPECT_EQ(rig.state.logon.SiteCount, 1);
        EXPECT_TRUE(rig.state.logon.AwaitingRemoteUnit) << "a scan ended by time-out leaves it set";
        EXPECT_EQ(rig.display.caption, "Connecting...");
    }
}

TEST(LinkTask, SelectionPassesTheLineOnOncePerUnit)
{
    LinkRig rig(3);
    rig.state.logon.ScanSitesPending = true;
    rig.start();
    ASSERT_TRUE(rig.runUntilPolling());

    rig.chain.commandLog.clear();
    rig.polls = 0;
    rig.state.logon.SelectedSite = 2;
    rig.start();
    ASSERT_TRUE(rig.runUntilPolling());
    EXPECT_EQ(rig.log(), (QStringList{Reset, "ignr", Esc, "ignr", Esc, "vers", "iopt", "waev"}));
    EXPECT_EQ(rig.state.logon.SiteName, "KELVARA SITE 3");
    EXPECT_EQ(rig.task.hopCount(), 2);

    // The first unit selected: no "ignr" at all.
    rig.chain.commandLog.clear();
    rig.polls = 0;
    rig.state.logon.SelectedSite = 0;
    rig.start();
    ASSERT_TRUE(rig.runUntilPolling());
    EXPECT_EQ(rig.log(), (QStringList{Reset, "vers", "iopt", "waev"}));
}

TEST(LinkTask, SelectionTimeOutRescansAndSelectsTheFirstUnit)
{
    LinkRig rig(3);
    rig.state.logon.SiteCount = 3;
    rig.state.logon.SelectedSite = 1;
    bool dropped = false;
    rig.unit = [&](const QByteArray& cmd) -> QList<QByteArray> {
        if (cmd == "ignr\r" && !dropped) {
            dropped = true; // the first "ignr" goes unanswered
            return {};
        }
        QList<QByteArray> out;
        for (const kvsim::SimOutput& o : rig.chain.feed(cmd))
            out << o.bytes;
        return out;
    };
    rig.start();
    ASSERT_TRUE(rig.runUntilPolling());
    EXPECT_TRUE(dropped);
    EXPECT_EQ(rig.log(), (QStringList{Reset, Reset, "site", "ignr", "site", "ignr", "site", "ignr", Reset, "vers",
                                      "iopt", "waev"}))
        << "the time-out asked for a rescan";
    EXPECT_EQ(rig.state.logon.SelectedSite, 0);
    EXPECT_EQ(rig.state.logon.SiteCount, 3);
}

// ---------------------------------------------------------------- remote-password records

namespace {

struct RemoteRig : LinkRig {
    QList<RemoteLoginOutcome> shown;
    RemoteLoginOutcome answer = RemoteLoginOutcome::Accepted;

    RemoteRig()
    {
        state.access.DialUpSession = true; // a modem call: a remote session on the serial port
        state.access.RemoteLoginRequired = true;
        task.hooks().unscrambleRecord = testUnscramble;
        task.hooks().showRemoteLogin = [this] {
            shown << answer;
            if (answer == RemoteLoginOutcome::Accepted) {
                state.access.RemoteLoginRequired = false;
                engine.QueueTask(Task::Link);
            }
            return answer;
        };
    }
    void records(const QByteArray& r1, const QByteArray& r2)
    {
        setProfile(*this, 0, [&](kvsim::SimProfile& p) {
            p.record1 = r1;
            p.record2 = r2;
        });
    }
};

} // namespace

TEST(LinkTask, RemoteSessionReadsBothRecordsAndEachKeepsItsOwnRights)
{
    RemoteRig rig;
    rig.state.logon.FallbackRemotePassword2 = "unused";
    rig.records(testScramble("10FirstPass"), testScramble("01Second Pass"));
    rig.start();
    ASSERT_TRUE(rig.runUntilPolling());
    EXPECT_EQ(rig.shown.size(), 1);
    // The login queued task 4: "lrfr", the 3-tick wait, then the link from the prompt.
    EXPECT_EQ(rig.log(), (QStringList{Reset, "rmpw", "rmp2", "lrfr", Reset, "vers", "iopt", "waev"}));
    const AccessState& a = rig.state.access;
    EXPECT_EQ(a.RemotePassword1, "FirstPass");
    EXPECT_EQ(a.RemotePassword2, "Second Pass");
    EXPECT_TRUE(a.RemoteMayChangePassword);
    EXPECT_FALSE(a.RemoteMayAccessData) << "the second record's data right is not added to the first's";
    EXPECT_FALSE(a.RemoteMayChangePassword2);
    EXPECT_TRUE(a.RemoteMayAccessData2);
    EXPECT_FALSE(a.ReadOnlyAccess);
    EXPECT_FALSE(rig.state.logon.OldFirmware);
}

TEST(LinkTask, OldFirmwareGetsNoLoginAndReadOnlyAccess)
{
    RemoteRig rig; // the default unit answers "rmpw?"
    rig.state.access.RemoteMayAccessData = true;
    rig.start();
    ASSERT_TRUE(rig.runUntilPolling());
    EXPECT_EQ(rig.log(), (QStringList{Reset, "rmpw", "vers", "iopt", "waev"}));
    EXPECT_TRUE(rig.shown.isEmpty());
    EXPECT_TRUE(rig.state.logon.OldFirmware);
    EXPECT_TRUE(rig.state.access.ReadOnlyAccess);
    EXPECT_FALSE(rig.state.access.RemoteMayAccessData);
    EXPECT_TRUE(rig.state.logon.OldFirmwareWarningPending);
    EXPECT_FALSE(rig.state.logon.OldFirmwareWarningArmed);

    // The warning is shown once per arming: the next start does not schedule it again.
    rig.state.logon.OldFirmwareWarningPending = false;
    rig.polls = 0;
    rig.start();
    ASSERT_TRUE(rig.runUntilPolling());
    EXPECT_FALSE(rig.state.logon.OldFirmwareWarningPending);
}

TEST(LinkTask, UnusableRecordsFallBackToTheSettings)
{
    {
        RemoteRig rig;
        rig.state.logon.FallbackRemotePassword1 = "fallback-one";
        rig.records(QByteArray(51, 'A'), testScramble("11Good"));
        rig.start();
        ASSERT_TRUE(rig.runUntilPolling());
        const AccessState& a = rig.state.access;
        EXPECT_EQ(a.RemotePassword1, "fallback-one");
        EXPECT_TRUE(a.ReadOnlyAccess);
        EXPECT_FALSE(a.RemoteMayChangePassword);
        EXPECT_TRUE(a.RemoteMayAccessData2) << "the second record is still read";
    }
    {
        RemoteRig rig;
        rig.state.logon.FallbackRemotePassword2 = "fallback-two";
        rig.records(testScramble("11Good"), QByteArray()); // "rmp2?"
        rig.start();
        ASSERT_TRUE(rig.runUntilPolling());
        const AccessState& a = rig.state.access;
        EXPECT_EQ(a.RemotePassword2, "fallback-two");
        EXPECT_TRUE(a.RemoteMayChangePassword);
        EXPECT_TRUE(a.RemoteMayAccessData);
        EXPECT_FALSE(a.ReadOnlyAccess);
        EXPECT_EQ(rig.shown.size(), 1);
    }
    {
        // 52 characters that do not unscramble: no rights, empty password.
        RemoteRig rig;
        rig.records(QByteArray(52, 'Z'), QByteArray(53, '1'));
        rig.start();
        ASSERT_TRUE(rig.runUntilPolling());
        EXPECT_TRUE(rig.state.access.RemotePassword1.isEmpty());
        EXPECT_FALSE(rig.state.access.RemoteMayChangePassword);
        EXPECT_TRUE(rig.state.access.ReadOnlyAccess) << "from the second record's length";
    }
}

TEST(LinkTask, CancelledLoginBringsTheLinkUpReadOnly)
{
    RemoteRig rig;
    rig.task.hooks().showRemoteLogin = nullptr; // the stand-in answers Cancel
    rig.records(testScramble("11Pass"), testScramble("11Pass"));
    rig.start();
    ASSERT_TRUE(rig.runUntilPolling());
    EXPECT_EQ(rig.log(), (QStringList{Reset, "rmpw", "rmp2", "lrfr", "vers", "iopt", "waev"}));
    const AccessState& a = rig.state.access;
    EXPECT_TRUE(a.ReadOnlyAccess);
    EXPECT_FALSE(a.RemoteMayAccessData);
    EXPECT_FALSE(a.RemoteMayAccessData2);
    EXPECT_TRUE(a.RemoteLoginRequired);
    EXPECT_EQ(rig.linkState(), LinkState::Up);
}

TEST(LinkTask, LoginWindowIsPostedAndItsAnswerReachesTheLinkAsBefore)
{
    // The handler that read the second record returns at once; the window
    // comes after it, and its answer leads on exactly as when it was shown
    // inside the handler.
    struct Case {
        RemoteLoginOutcome answer;
        bool readOnly;
        QStringList log;
    };
    const QList<Case> cases{
        {RemoteLoginOutcome::Accepted, false, {Reset, "rmpw", "rmp2", "lrfr", Reset, "vers", "iopt", "waev"}},
        {RemoteLoginOutcome::Cancelled, true, {Reset, "rmpw", "rmp2", "lrfr", "vers", "iopt", "waev"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        RemoteRig rig;
        rig.answer = c.answer;
        if (c.answer == RemoteLoginOutcome::Cancelled) {
            rig.task.hooks().showRemoteLogin = [&] {
                rig.shown << c.answer;
                LinkTask::ApplyRemoteLoginCancel(rig.state);
                return c.answer;
            };
        }
        rig.ui.holdPosts = true;
        rig.records(testScramble("11Pass"), testScramble("11Pass"));
        rig.start();
        for (int i = 0; i < 20 && rig.ui.posted.isEmpty(); ++i)
            rig.run(1);
        EXPECT_TRUE(rig.shown.isEmpty()) << "shown inside the handler";
        EXPECT_FALSE(rig.engine.HandlerRunning());
        EXPECT_EQ(rig.engine.CurrentTask, Task::Link);
        EXPECT_TRUE(rig.state.access.RemoteLoginActive) << "the records are not examined again meanwhile";
        ASSERT_EQ(rig.ui.posted.size(), 1);
        rig.ui.showPosted();
        EXPECT_EQ(rig.shown.size(), 1);
        ASSERT_TRUE(rig.runUntilPolling());
        EXPECT_EQ(rig.log(), c.log);
        EXPECT_EQ(rig.state.access.ReadOnlyAccess, c.readOnly);
        EXPECT_EQ(rig.linkState(), LinkState::Up);
    }
}

TEST(LinkTask, UnderThePostedLoginTheLinkRunsAndAReplyArrivingThenReachesItsTaskWhole)
{
    // While the window is up the session is kept alive and the status poll
    // runs; the poll's reply, half of it come under the window, reaches the
    // poll whole once the window has closed with OK, and the login then
    // brings the link up with the rights of the record.
    RemoteRig rig;
    rig.ui.holdPosts = true;
    rig.records(testScramble("11Pass"), testScramble("11Pass"));
    QList<QByteArray> pollReplies;
    rig.engine.SetHandler(Task::StatusPoll, [&](int flags) {
        if (flags & TaskEvent::Start)
            ++rig.polls;
        if (flags & TaskEvent::ReplyComplete) {
            pollReplies << rig.engine.ReceiveBuffer;
            rig.engine.NextTask();
        }
    });
    rig.start();
    for (int i = 0; i < 20 && rig.ui.posted.isEmpty(); ++i)
        rig.run(1);
    ASSERT_EQ(rig.ui.posted.size(), 1);
    rig.task.hooks().showRemoteLogin = [&] {
        rig.state.access.RemoteLoginActive = true;
        EXPECT_TRUE(rig.runUntilPolling()) << "the link stopped under the window";
        rig.serial.receive("winr 00\r\nLINE1");
        rig.run(1);
        rig.state.access.RemoteLoginActive = false;
        rig.state.access.RemoteLoginRequired = false;
        rig.engine.QueueTask(Task::Link);
        return RemoteLoginOutcome::Accepted;
    };
    rig.ui.showPosted();
    EXPECT_EQ(rig.engine.CurrentTask, Task::StatusPoll);
    EXPECT_TRUE(pollReplies.isEmpty());
    rig.serial.receive("\r\nLINE2\r\n>");
    EXPECT_EQ(pollReplies, QList<QByteArray>{"winr 00\r\nLINE1\r\nLINE2\r\n>"});
    rig.polls = 0;
    ASSERT_TRUE(rig.runUntilPolling());
    // Under the window: the first records again, each once, and the refresh.
    EXPECT_EQ(rig.log(), (QStringList{Reset, "rmpw", "rmp2", Reset, "rmpw", "rmp2", "lrfr", Reset, "vers", "iopt",
                                      "waev"}));
    EXPECT_FALSE(rig.state.access.ReadOnlyAccess);
}

TEST(LinkTask, NoAttemptsLeftEndsTheProgramWithoutTheWindow)
{
    RemoteRig rig;
    bool unloaded = false;
    rig.task.hooks().unloadMainWindow = [&] { unloaded = true; };
    rig.state.access.RemoteLoginAttempts = 0;
    rig.records(testScramble("11Pass"), testScramble("11Pass"));
    rig.start();
    rig.run(8);
    EXPECT_TRUE(unloaded);
    EXPECT_TRUE(rig.shown.isEmpty());
    EXPECT_EQ(rig.engine.CurrentTask, Task::StatusPoll);
}

TEST(LinkTask, RecordsAreNotExaminedWhileTheLoginWindowIsActive)
{
    RemoteRig rig;
    rig.state.access.RemoteLoginActive = true;
    rig.state.access.RemotePassword1 = "typed before";
    rig.records(testScramble("11Other"), testScramble("11Other"));
    rig.start();
    rig.run(8);
    EXPECT_EQ(rig.log(), (QStringList{Reset, "rmpw", "rmp2", "lrfr"}));
    EXPECT_EQ(rig.state.access.RemotePassword1, "typed before");
    EXPECT_TRUE(rig.shown.isEmpty());
    EXPECT_EQ(rig.engine.CurrentTask, Task::WaitAfterRefresh);
}

TEST(LinkTask, LineErrorWhileARecordIsOutstandingResetsAtOnce)
{
    RemoteRig rig;
    rig.answering = false;
    rig.start();
    rig.run(6);
    rig.serial.receive("\r\n>"); // the prompt: "rmpw" goes out and stays unanswered
    ASSERT_EQ(rig.linkState(), LinkState::RemoteRecord1);
    rig.serial.lineError(CommEvent::Parity);
    EXPECT_EQ(rig.linkState(), LinkState::Resetting);
    EXPECT_EQ(rig.serial.written.last(), QByteArray("~\x1b"));
}

// ---------------------------------------------------------------- version and relay

TEST(LinkTask, RefusedModelDisablesTheLinkUntilRestart)
{
    LinkRig rig;
    setProfile(rig, 0, [](kvsim::SimProfile& p) { p.model = "VRT 3-QX QX-TESTER"; });
    rig.start();
    rig.run(10);
    EXPECT_EQ(rig.linkState(), LinkState::DisabledRefused);
    ASSERT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_TRUE(rig.ui.platformMessages[0].contains("an invalid model VRT 3-QX QX-TESTER."));
    EXPECT_TRUE(rig.display.restartVisible);
    EXPECT_EQ(rig.display.caption, "Kelvara Link DISABLED");
    const qsizetype sent = rig.serial.written.size();
    rig.run(40);
    EXPECT_EQ(rig.serial.written.size(), sent) << "state 12 ignores every event";
    EXPECT_EQ(rig.ui.platformMessages.size(), 1);

    setProfile(rig, 0, [](kvsim::SimProfile&) {});
    rig.start(); // the Restart Link button
    EXPECT_FALSE(rig.display.restartVisible);
    EXPECT_TRUE(rig.runUntilPolling());
}

TEST(LinkTask, VersionPromptAloneWaitsAndUnknownModelAsksAgain)
{
    LinkRig rig;
    int versions = 0;
    rig.unit = [&](const QByteArray& cmd) -> QList<QByteArray> {
        if (cmd == "vers\r") {
            ++versions;
            return {"\r\n>", kvsim::versionReply(kvsim::defaultProfile(0)) + "\r\n>"};
        }
        if (cmd == "iopt\r")
            return {}; // stays outstanding
        return {"\r\n>"};
    };
    rig.start();
    rig.run(6);
    EXPECT_EQ(rig.linkState(), LinkState::InitialReads) << "the prompt alone was passed over";
    EXPECT_EQ(versions, 1);

    // A model that is neither supported nor refused: reset and ask again
    // without end, but never more than once a tick (the unit answers at once,
    // so an unpaced retry would spin).
    LinkRig again;
    setProfile(again, 0, [](kvsim::SimProfile& p) { p.model = "KV III"; });
    again.start();
    again.run(6);
    versions = int(again.log().count("vers"));
    for (int tick = 0; tick < 40; ++tick) {
        again.run(1);
        const int now = int(again.log().count("vers"));
        ASSERT_LE(now - versions, 1) << "more than one attempt in tick " << tick;
        versions = now;
    }
    EXPECT_GE(versions, 10) << "it keeps trying";
    EXPECT_TRUE(again.ui.platformMessages.isEmpty());
    EXPECT_EQ(again.display.caption, "Link Down");
}

TEST(LinkTask, RelayUnitMustReportTheSerialNumberAskedOfTheServer)
{
    for (const bool matching : {true, false}) {
        LinkRig rig;
        rig.useSocket("YES");
        rig.state.access.RemoteLoginRequired = false;
        rig.task.hooks().relaySerialNumber = [&] { return QByteArray(matching ? "10001" : "10002"); };
        rig.start();
        rig.run(6 + 2);
        if (matching) {
            EXPECT_EQ(rig.linkState(), LinkState::Up);
        } else {
            EXPECT_EQ(rig.linkState(), LinkState::DisabledRefused);
            ASSERT_EQ(rig.ui.platformMessages.size(), 1);
            EXPECT_TRUE(rig.ui.platformMessages[0].endsWith("serial number 10002 that was requested from the server."));
            EXPECT_FALSE(rig.log().contains("iopt"));
        }
    }
}

// A daisy chain of three behind the relay server: the server attached the
// first unit, the one asked for; the others have serial numbers of their own.
TEST(LinkTask, RelayChainUsesEveryUnitOnceTheAttachedOneReportedItsSerialNumber)
{
    LinkRig rig(3);
    rig.useSocket("YES");
    rig.state.access.RemoteLoginRequired = false;
    QByteArray asked = "10001";
    rig.task.hooks().relaySerialNumber = [&] { return asked; };
    rig.state.logon.ScanSitesPending = true;
    rig.start();
    ASSERT_TRUE(rig.runUntilPolling());
    EXPECT_EQ(rig.state.logon.SiteCount, 3);
    EXPECT_EQ(rig.state.logon.UnitSerialNumber, 10001);

    // Each switch is the controls panel's (a new start of the task), and the
    // Restart Link button's is the same start again.
    const struct {
        const char* name;
        int site;
        int serial;
    } switches[] = {{"unit 3", 2, 10003}, {"Restart Link on unit 3", 2, 10003},
                    {"unit 2", 1, 10002}, {"back to unit 1", 0, 10001}};
    for (const auto& c : switches) {
        rig.polls = 0;
        rig.state.logon.SelectedSite = c.site;
        rig.chain.commandLog.clear();
        rig.start();
        ASSERT_TRUE(rig.runUntilPolling()) << c.name << ": state " << rig.linkState();
        EXPECT_EQ(rig.state.logon.UnitSerialNumber, c.serial) << c.name;
        EXPECT_EQ(rig.chain.activeUnit(), c.site) << c.name << ": the polls go to the chosen unit";
        EXPECT_TRUE(rig.log().contains("waev")) << c.name;
        EXPECT_FALSE(rig.log().contains("site")) << c.name << ": no rescan";
    }
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty()) << rig.ui.platformMessages.join('|').toStdString();

    // A new connection through the server, with unit 3 still chosen: nothing
    // is asked of unit 3 before the unit the server attached reported the
    // serial number asked for. When it does not, no unit of its chain is used.
    for (const bool matching : {true, false}) {
        rig.polls = 0;
        rig.state.logon.SelectedSite = 2;
        rig.engine.OnSocketConnect();
        asked = matching ? "10001" : "10009";
        rig.chain.commandLog.clear();
        rig.start();
        rig.runUntilPolling();
        const QStringList log = rig.log();
        EXPECT_EQ(log.mid(0, 2), (QStringList{Reset, "site"})) << matching << ": the chain is scanned first";
        EXPECT_EQ(rig.state.logon.SelectedSite, 0) << matching;
        EXPECT_EQ(log.count("vers"), 1) << matching;
        if (matching) {
            EXPECT_EQ(rig.linkState(), LinkState::Up);
            EXPECT_EQ(rig.state.logon.UnitSerialNumber, 10001);
        } else {
            EXPECT_EQ(rig.linkState(), LinkState::DisabledRefused);
            EXPECT_FALSE(log.contains("iopt")) << log.join(' ').toStdString();
            ASSERT_EQ(rig.ui.platformMessages.size(), 1);
            EXPECT_TRUE(rig.ui.platformMessages[0].endsWith("serial number 10009 that was requested from the server."));
        }
    }
}

// ---------------------------------------------------------------- logon reads

TEST(LinkTask, RefusedLogonReadIsSentAgainTwiceThenTheLinkIsReset)
{
    LinkRig rig;
    rig.chain.unit(0).removeCommand("iopt");
    rig.start();
    rig.run(6);
    ASSERT_GE(rig.log().size(), 7);
    EXPECT_EQ(rig.log().mid(0, 7), (QStringList{Reset, "vers", "iopt", "iopt", "iopt", Reset, "vers"}));
    EXPECT_EQ(rig.polls, 0);
}

TEST(LinkTask, OptionsSplitAcrossATimeOutAreReadFromTheWholeReply)
{
    LinkRig rig;
    QByteArray held;
    rig.unit = [&](const QByteArray& cmd) -> QList<QByteArray> {
        if (cmd == "~\x1b")
            return {"\r\n>"};
        if (cmd == "vers\r")
            return {kvsim::versionReply(kvsim::defaultProfile(0)) + "\r\n>"};
        if (cmd == "iopt\r") {
            held = "\r\n0101000000000000\r\n>";
            return {"WEST EXCHANGE\r\nPW"}; // the rest comes after a time-out
        }
        if (cmd == "waev\r")
            return {"0015301401150325\r\n>"};
        return {};
    };
    rig.start();
    rig.run(6);
    ASSERT_EQ(rig.linkState(), LinkState::InitialReads);
    rig.run(4); // one time-out with data extends the wait
    EXPECT_EQ(rig.task.extensionCount(), 1);
    rig.serial.receive(held);
    rig.pump();
    ASSERT_EQ(rig.polls, 1);
    EXPECT_EQ(rig.state.logon.SiteName, "WEST EXCHANGE");
    EXPECT_EQ(rig.state.logon.LocalPassword, "PW");
    EXPECT_EQ(rig.view.lineCoding, "HDB3");
    EXPECT_EQ(rig.serial.written.count(QByteArray("iopt\r")), 1) << "no resend was needed";
}

TEST(LinkTask, SlowReplyExtendsTheWaitTenTimesThenTheCommandIsSentAgain)
{
    LinkRig rig;
    rig.unit = [&](const QByteArray& cmd) -> QList<QByteArray> {
        if (cmd == "~\x1b")
            return {"\r\n>"};
        if (cmd == "vers\r")
            return {kvsim::versionReply(kvsim::defaultProfile(0)) + "\r\n>"};
        return {};
    };
    rig.start();
    rig.run(6);
    ASSERT_EQ(rig.linkState(), LinkState::InitialReads);
    rig.run(1); // the tick that restarts the count
    for (int i = 0; i < 10; ++i) {
        rig.serial.receive("0015301401150325\r\n"); // data, but never the prompt
        rig.run(3);
    }
    EXPECT_EQ(rig.task.extensionCount(), 10);
    EXPECT_EQ(rig.serial.written.count(QByteArray("iopt\r")), 1);
    rig.serial.receive("more");
    rig.run(3);
    EXPECT_EQ(rig.serial.written.count(QByteArray("iopt\r")), 2);
    EXPECT_EQ(rig.task.extensionCount(), 0);
    EXPECT_EQ(rig.state.cmd.RetryCount, 1);
}

// ---------------------------------------------------------------- line errors

TEST(LinkTask, FiveLineErrorsWhileResettingDisableTheLink)
{
    LinkRig rig;
    rig.answering = false;
    rig.state.port.ConnectionType = 3;
    rig.state.port.SerialDevices[3] = "/dev/ttyS0";
    rig.start();
    rig.run(6);
    ASSERT_EQ(rig.linkState(), LinkState::Resetting);
    rig.ui.whileShown = [&] { EXPECT_EQ(rig.linkState(), LinkState::DisabledByErrors); };
    for (int i = 0; i < 5; ++i)
        rig.serial.lineError(CommEvent::Framing);
    EXPECT_EQ(rig.linkState(), LinkState::DisabledByErrors);
    ASSERT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_EQ(rig.ui.platformMessages[0], "|" + LinkLoss::DisabledMessage(3));
    EXPECT_TRUE(rig.ui.platformMessages[0].startsWith(
        "|The communication link has been disabled due to excessive errors on COM3.\r\r"));
    EXPECT_TRUE(rig.display.restartVisible);
    EXPECT_EQ(rig.display.caption, "Data Link DISABLED");
    rig.run(30);
    EXPECT_EQ(rig.linkState(), LinkState::DisabledByErrors);

    // The bevel blinks while the button shows.
    const int bevel = rig.display.bevel;
    rig.run(5);
    EXPECT_NE(rig.display.bevel, bevel);
}

TEST(LinkTask, LineErrorDuringTheVersionQueryResetsAtOnce)
{
    LinkRig rig;
    rig.answering = false;
    rig.start();
    rig.run(6);
    rig.serial.receive("\r\n>"); // the prompt: "vers" goes out and stays unanswered
    ASSERT_EQ(rig.linkState(), LinkState::VersionQuery);
    EXPECT_FALSE(rig.state.logon.UnitResponding);
    rig.serial.lineError(CommEvent::Overrun);
    EXPECT_EQ(rig.linkState(), LinkState::Resetting);
    EXPECT_TRUE(rig.state.logon.UnitResponding);
    EXPECT_EQ(rig.serial.written.last(), QByteArray("~\x1b"));
}

// ---------------------------------------------------------------- bad input

TEST(LinkTask, GarbageFromTheUnitNeverCrashesOrSticksTheLink)
{
    const QList<QByteArray> junk = {
        QByteArray(5000, '\xff'),          "\r\n>\r\n>\r\n>", "?\r\n>",          "1\r\n>",
        QByteArray(1, '\0') + "\r\n>",     "vers\r\n>",       "\r\n\r\n\r\n>",    ">",
        "MODEL: KV II\r\n>",               QByteArray(30, '\n') + ">",             "\r",
    };
    for (int seed = 0; seed < 20; ++seed) {
        LinkRig rig(3);
        QRandomGenerator random(seed);
        rig.state.logon.ScanSitesPending = (seed % 2) == 0;
        rig.state.access.DialUpSession = (seed % 3) == 0;
        rig.state.access.RemoteLoginRequired = true;
        rig.unit = [&](const QByteArray& cmd) -> QList<QByteArray> {
            QList<QByteArray> out;
            const int n = random.bounded(3);
            for (int i = 0; i < n; ++i) {
                QByteArray piece = junk[random.bounded(int(junk.size()))];
                if (random.bounded(2))
                    piece = piece.left(random.bounded(int(piece.size()) + 1)); // truncated
                out << piece;
            }
            return out;
        };
        rig.start();
        int most = 0;
        for (int tick = 0; tick < 200; ++tick) {
            const qsizetype before = rig.serial.written.size();
            rig.run(1);
            most = std::max(most, int(rig.serial.written.size() - before));
        }
        const int s = rig.linkState();
        // Junk never shows the link up nor hands it to the poll, and the
        // retries stay paced by the tick.
        EXPECT_EQ(rig.polls, 0) << "seed " << seed;
        EXPECT_NE(s, LinkState::Up) << "seed " << seed;
        EXPECT_EQ(rig.display.caption, "Link Down") << "seed " << seed;
        EXPECT_LE(most, 8) << "seed " << seed << ": commands in one tick";

        // A sane unit again: the link comes up (after Restart Link if it was refused).
        rig.unit = nullptr;
        kvsim::installDefaultUnits(rig.chain);
        rig.polls = 0;
        if (rig.engine.CurrentTask != Task::Link || s == LinkState::DisabledRefused)
            rig.start();
        EXPECT_TRUE(rig.runUntilPolling(200)) << "seed " << seed << " state " << rig.linkState();
    }
}

TEST(LinkTask, NewConnectionWhileTheLoginWaitsAsksAgainOnTheNewLink)
{
    // The user presses OK in the communication settings while the login window
    // is up (or hidden for its retry): the window closes as Cancel, the new
    // connection starts its own link, and that link asks for its own login.
    RemoteRig rig;
    rig.records(testScramble("11Pass"), testScramble("11Pass"));
    int calls = 0;
    rig.task.hooks().showRemoteLogin = [&] {
        if (++calls == 1) {
            LinkTask::ApplyRemoteLoginCancel(rig.state);
            StartNewConnection(rig.state);
            rig.state.access.DialUpSession = true;
            rig.engine.StartTask(Task::Link);
            return RemoteLoginOutcome::Cancelled;
        }
        rig.state.access.RemoteLoginRequired = false;
        rig.state.access.ReadOnlyAccess = false;
        rig.engine.QueueTask(Task::Link);
        return RemoteLoginOutcome::Accepted;
    };
    rig.start();
    ASSERT_TRUE(rig.runUntilPolling());
    EXPECT_EQ(calls, 2) << "the new link asked for its login";
    EXPECT_FALSE(rig.state.access.ReadOnlyAccess);
    EXPECT_EQ(rig.log().count("rmpw"), 2);
}

// ---------------------------------------------------------------- a slow line

namespace {

// The unit over direct TCP/IP on a slow line: it answers every command in
// order, each answer `lag` ticks after the one before it was out (or after the
// command came), so answers to what was sent before a reset are still on their
// way when the reset goes out.
struct LateRig : RemoteRig {
    struct Due {
        int tick;
        QByteArray bytes;
    };
    QList<Due> owed;
    int tick = 0;
    int lag = 7; // the reply time-out is 8 ticks
    int lastDue = 0;

    LateRig()
    {
        state.access.DialUpSession = false;
        useSocket();
        unit = [this](const QByteArray& cmd) -> QList<QByteArray> {
            for (const kvsim::SimOutput& o : chain.feed(cmd)) {
                lastDue = std::max(lastDue, tick) + lag;
                owed.append({lastDue, o.bytes});
            }
            return {};
        };
    }
    // One tick, then what has become due arrives.
    void step()
    {
        ++tick;
        run(1);
        while (!owed.isEmpty() && owed.first().tick <= tick) {
            socket.receive(owed.takeFirst().bytes);
            pump();
        }
    }
    bool stepUntilPolling(int n)
    {
        for (int i = 0; i < n && polls == 0; ++i)
            step();
        return polls > 0;
    }
};

} // namespace

// Only a reset that went out on the line which answers owes a prompt. The
// first resets find no line (a relay link before the server attached the
// unit), go out on a line that is then replaced, or go out on the line that
// stays and are never answered; then the unit answers the next reset with its
// prompt. Ticks from that reset to the next command:
TEST(LinkTask, OnlyResetsSentOnTheLineThatAnswersOweAPrompt)
{
    enum Before { NoLine, ReplacedLine, SameLine };
    const struct {
        const char* name;
        Before before;
        bool atOnce;
    } cases[] = {
        {"resets found no line", NoLine, true},
        {"resets went out on a line since replaced", ReplacedLine, true},
        {"resets unanswered on the line still open: late answers drain", SameLine, false},
    };
    for (const auto& c : cases) {
        LinkRig rig;
        rig.useSocket("YES");
        rig.state.access.RemoteLoginRequired = false;
        if (c.before == NoLine)
            rig.socket.socketState = SocketState::Closed;
        else
            rig.answering = false;
        rig.start();
        rig.run(6 + 2 * 41); // resets a reply time-out (40 ticks through the server) apart
        ASSERT_EQ(rig.linkState(), LinkState::Resetting) << c.name;
        if (c.before == NoLine)
            ASSERT_TRUE(rig.socket.sent.isEmpty()) << c.name;
        else
            ASSERT_GE(rig.socket.sent.size(), 2) << c.name;
        if (c.before != SameLine) {
            // The server joined the unit on a new connection.
            rig.socket.socketState = SocketState::Connected;
            rig.engine.OnSocketConnect();
        }
        rig.answering = true;

        int resetTick = -1, nextTick = -1;
        for (int tick = 0; tick < 200 && nextTick < 0; ++tick) {
            rig.run(1);
            const qsizetype at = rig.log().indexOf(Reset);
            if (at >= 0 && resetTick < 0)
                resetTick = tick;
            if (at >= 0 && rig.log().size() > at + 1)
                nextTick = tick;
        }
        ASSERT_GE(resetTick, 0) << c.name;
        ASSERT_GE(nextTick, 0) << c.name;
        if (c.atOnce)
            EXPECT_EQ(nextTick - resetTick, 0) << c.name << ": the prompt is taken at once";
        else
            EXPECT_GE(nextTick - resetTick, 40) << c.name << ": a reply time-out of quiet first";
        EXPECT_TRUE(rig.runUntilPolling(200)) << c.name;
        EXPECT_EQ(rig.log().count(Reset), 1) << c.name;
    }
}

TEST(LinkTask, LateAnswersToEarlierCommandsAreWaitedOutAfterTheReset)
{
    // Late answers of every shape are on their way when the link restarts: a
    // status reply, a write's one line, a prompt alone, a refusal.
    LateRig rig;
    rig.records(testScramble("11FirstPass"), testScramble("01Second"));
    rig.state.access.RemoteLoginRequired = false; // logged in before the restart
    for (const char* cmd : {"winr 00\r", "prmd 1\r", "\x1b", "xxxx\r", "winr 00\r"})
        rig.engine.SendRaw(cmd);
    rig.pump();
    rig.chain.commandLog.clear();
    rig.start();
    ASSERT_TRUE(rig.stepUntilPolling(400)) << rig.log().join(" ").toStdString();
    EXPECT_EQ(rig.log(), (QStringList{Reset, "vers", "iopt", "waev"})) << "nothing is asked until the line is quiet";
    EXPECT_EQ(rig.state.logon.UnitSerialNumber, 10001);

    // Stays up: nothing more is owed, the next answers are the poll's own.
    EXPECT_TRUE(rig.owed.isEmpty());
}

TEST(LinkTask, APromptOwedByAnEarlierResetIsNotTakenForARecord)
{
    // The first reset's prompt comes after its time-out: the second reset's
    // prompt is then still owed when "rmpw" goes out.
    LateRig rig;
    rig.lag = 9;
    rig.records(testScramble("11FirstPass"), testScramble("01Second"));
    const auto answer = rig.unit;
    rig.unit = [&](const QByteArray& cmd) {
        const QList<QByteArray> none = answer(cmd);
        rig.lag = 3; // only the first answer is late
        return none;
    };
    rig.start();
    ASSERT_TRUE(rig.stepUntilPolling(400)) << rig.log().join(" ").toStdString();
    ASSERT_EQ(rig.shown.size(), 1);
    const AccessState& a = rig.state.access;
    EXPECT_EQ(a.RemotePassword1, "FirstPass");
    EXPECT_EQ(a.RemotePassword2, "Second");
    EXPECT_TRUE(a.RemoteMayAccessData);
    EXPECT_FALSE(a.ReadOnlyAccess);
}

TEST(LinkTask, SlowVersionAndRecordRepliesExtendTheWaitInsteadOfResetting)
{
    // Every answer starts just before the reply time-out and ends after it.
    LateRig rig;
    rig.records(testScramble("11FirstPass"), testScramble("01Second"));
    rig.unit = [&](const QByteArray& cmd) -> QList<QByteArray> {
        for (const kvsim::SimOutput& o : rig.chain.feed(cmd)) {
            const qsizetype half = o.bytes.size() / 2;
            rig.owed.append({rig.tick + 7, o.bytes.left(half)});
            rig.owed.append({rig.tick + 10, o.bytes.mid(half)});
        }
        return {};
    };
    rig.start();
    ASSERT_TRUE(rig.stepUntilPolling(400)) << rig.log().join(" ").toStdString();
    EXPECT_EQ(rig.log().count(Reset), 2) << rig.log().join(" ").toStdString();
    EXPECT_EQ(rig.state.access.RemotePassword1, "FirstPass");
}
