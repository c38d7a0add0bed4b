// The single-command tasks end to end: the whole program against the simulated
// unit over TCP loopback and over a pseudo-terminal. The clock read alternates
// with the status poll; the clock, the results, the event memory, the local
// password and the remote-password records are written and read back; a
// refused password keeps the old one; a listing that never ends is capped.

#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "link/UnitCommandTasks.h"
#include "connection/PasswordCommands.h"
#include "sim/SimCommands.h"
#include "sim/SimHost.h"
#include "sim/SimLogon.h"
#include "sim/SimScenario.h"
#include "sim/SimStatus.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Runs the whole program against the simulated unit, once over TCP loopback and once over a
// pseudo-terminal as the bool parameter selects, and checks single-command tasks by what the
// simulator's command log and unit state show afterwards. SetUp builds and starts the application
// and waits for the link before each test. The helpers count logged commands, wait on conditions,
// reach into unit 0 of the simulated chain, and queue tasks through RequestTask. Tests fill fields
// of app->state before each request, then wait on the log or on state, since a request only queues
// the task.
struct CommandsEndToEnd : ::testing::TestWithParam<bool>, kvtest::SimProgram {
    void SetUp() override
    {
        // GetParam() is true for the pseudo-terminal run and false for TCP, matching the names
        // given at instantiation; each ASSERT ends SetUp early, so a failed start never reaches
        // the test body.
        ASSERT_TRUE(make(GetParam()));
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(linkUp());
        // The user may change the unit (a remote session would need its login first).
        app->state.access.ReadOnlyAccess = false;
    }
    void TearDown() override
    {
        // SetUp may have stopped before a window existed, hence the check on both the application
        // and its main window.
        if (app && app->mainWindow())
            app->mainWindow()->close();
    }

    QStringList log() { return host.commandLog(); }
    bool waitFor(const std::function<bool()>& f) { return kvtest::WaitUntil(f); }
    // Counts the "winr 00" status polls already logged and waits for the given number more, e.g.
    // with 5 logged and polls 2 it waits until 7 appear.
    void waitPolls(int polls)
    {
        const int start = count("winr 00");
        ASSERT_TRUE(waitFor([&] { return count("winr 00") >= start + polls; }));
    }
    // Hands unit 0 of the simulated chain to f inside withChain and returns whatever f returns, so
    // tests can read or change the simulator's state.
    template <class F>
    auto onUnit(F f)
    {
        return host.withChain([&](kvsim::SimChain& c) { return f(c.unit(0)); });
    }
    // Fails with the task code in the message if the engine does not accept the task; the command
    // itself reaches the unit later, so callers still wait on the log.
    void request(int code) { ASSERT_TRUE(RequestTask(app->engine(), code).ok()) << code; }
};

TEST_P(CommandsEndToEnd, ClockReadAlternatesWithThePollAndWritesReachTheUnit)
{
    // Clock polling stays on until three time commands are logged, which gives at least two read
    // cycles to check the interleaving.
    app->state.commands.clock.ClockPolling = true;
    request(Task::ReadClock);
    ASSERT_TRUE(waitFor([&] { return count("time") >= 3; }));
    app->state.commands.clock.ClockPolling = false;
    // date, time, then at least one poll before the next date.
    QStringList clockAndPolls;
    for (const QString& c : log())
        if (c == "date" || c == "time" || c == "winr 00")
            clockAndPolls << c;
    const qsizetype first = clockAndPolls.indexOf("date");
    ASSERT_GE(first, 0);
    // From each date, the next entry must be time and the stretch up to the following date must
    // hold a poll; the loop ends at the last date, which may not yet have a poll after it.
    for (qsizetype i = first; i + 2 < clockAndPolls.size() && clockAndPolls.mid(i).contains("date"); ) {
        EXPECT_EQ(clockAndPolls[i], "date");
        EXPECT_EQ(clockAndPolls[i + 1], "time");
        qsizetype next = clockAndPolls.indexOf("date", i + 1);
        if (next < 0)
            break;
        EXPECT_TRUE(clockAndPolls.mid(i + 2, next - i - 2).contains("winr 00")) << "a poll between two reads";
        i = next;
    }
    EXPECT_EQ(app->state.setup.Clock.UnitDate, "03/15/11");

    ClockTaskState& c = app->state.commands.clock;
    // With only DateEdited set exactly one "date 06/15/25" goes out; clearing it before editing
    // the time keeps the second request to a time write alone.
    c.DateEdited = true;
    c.DateText = "06/15/25";
    request(Task::SetClock);
    ASSERT_TRUE(waitFor([&] { return count("date 06/15/25") == 1; }));
    c.DateEdited = false;
    c.TimeEdited = true;
    c.TimeText = "10:00:00";
    request(Task::SetClock);
    ASSERT_TRUE(waitFor([&] { return count("time 10:00:00") == 1; }));
    c.TimeEdited = false;
    // One poll after the writes lets the unit's clock run before it is queried directly.
    waitPolls(1);
    // The unit's clock runs on from what was written.
    EXPECT_EQ(onUnit([](kvsim::SimUnit& u) { return u.answer("date", std::nullopt); }), "06/15/25");
    EXPECT_TRUE(onUnit([](kvsim::SimUnit& u) { return u.answer("time", std::nullopt); }).startsWith("10:0"));
    // An invalid date is refused and changes nothing.
    EXPECT_EQ(onUnit([](kvsim::SimUnit& u) { return u.answer("date", QByteArray("13/40/25")); }), "date?");
}

TEST_P(CommandsEndToEnd, ClearingResultsAndEventsEmptiesTheNextPollAndTheEventMemory)
{
    // Two polls first, so the simulated unit has counters and events worth clearing.
    waitPolls(2);
    // The unit holds still from here: no new errors, no new events.
    onUnit([](kvsim::SimUnit& u) { kvsim::unitCommands(u)->status->lively = false; });
    // A nonzero counter and a non-empty waev reply beforehand are what make the zeros after the
    // clear meaningful.
    ASSERT_NE(onUnit([](kvsim::SimUnit& u) { return kvsim::unitCommands(u)->status->counters[2].network[0]; }), 0u);
    ASSERT_NE(onUnit([](kvsim::SimUnit& u) { return u.answer("waev", std::nullopt); }), "");
    request(Task::ClearResults);
    request(Task::ClearEventMemory);
    ASSERT_TRUE(waitFor([&] { return count("clrr") == 1 && count("evnc") == 1; }));
    waitPolls(1);
    EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join(";").toStdString();
    EXPECT_EQ(onUnit([](kvsim::SimUnit& u) { return u.answer("waev", std::nullopt); }), "");
    // lastSent holds the counters in the unit's most recent poll reply; after the clear all nine
    // network and site entries must be zero.
    const auto sent = onUnit([](kvsim::SimUnit& u) { return kvsim::unitCommands(u)->status->lastSent; });
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(sent.network[i], 0u) << i;
        EXPECT_EQ(sent.site[i], 0u) << i;
    }
}

TEST_P(CommandsEndToEnd, LocalPasswordRoundTripAndARefusedOneKeepsTheOld)
{
    app->state.commands.passwords.NewLocalPassword = QByteArray("Abcde1");
    request(Task::SetUnitPassword);
    ASSERT_TRUE(waitFor([&] { return app->state.commands.passwords.LocalPasswordWrite == PasswordWrite::Accepted; }));
    EXPECT_EQ(app->state.logon.LocalPassword, "Abcde1");

    // Read back at the next logon.
    app->state.logon.LocalPassword.clear();
    // Restarting the link runs the logon again, which must read the password back from the unit
    // into the cleared LocalPassword.
    app->engine().RestartLink();
    ASSERT_TRUE(linkUp());
    EXPECT_EQ(app->state.logon.LocalPassword, "Abcde1");
    // The new logon sets the access again, so write access is granted once more, as in SetUp.
    app->state.access.ReadOnlyAccess = false;

    // The simulator now refuses pwrd, so the write ends Refused; the stored password and the
    // unit's profile both keep Abcde1, and the refusal text appears as a platform message with its
    // leading '|'.
    onUnit([](kvsim::SimUnit& u) { kvsim::unitCommands(u)->refuse.insert("pwrd"); });
    app->state.commands.passwords.NewLocalPassword = QByteArray("Zzzzz9");
    request(Task::SetUnitPassword);
    ASSERT_TRUE(waitFor([&] { return app->state.commands.passwords.LocalPasswordWrite == PasswordWrite::Refused; }));
    EXPECT_EQ(app->state.logon.LocalPassword, "Abcde1");
    EXPECT_TRUE(ui.platformMessages.contains("|" + PasswordCommandText::PasswordRefused));
    EXPECT_EQ(onUnit([](kvsim::SimUnit& u) { return kvsim::unitProfile(u)->localPassword; }), "Abcde1");
}

TEST_P(CommandsEndToEnd, RemoteRecordsAreWrittenAboutSevenHundredMillisecondsApart)
{
    // Both records start as 52 '1' characters and the new record is 52 characters of a hex
    // pattern, so each write shows as a change.
    const QByteArray oldRecord(52, '1'), newRecord = QByteArray("0123456789ABCDEF").repeated(4).left(52);
    onUnit([&](kvsim::SimUnit& u) {
        kvsim::unitProfile(u)->record1 = oldRecord;
        kvsim::unitProfile(u)->record2 = oldRecord;
    });
    app->state.commands.passwords.ScrambledRemotePassword = newRecord;
    request(Task::SetRemotePassword1);
    QElapsedTimer clock;
    ASSERT_TRUE(waitFor([&] { return count("rmpw " + QString::fromLatin1(newRecord)) == 1; }));
    // The timer starts once rmpw is logged and is read when rmp2 is, so the gap between the two
    // record writes is bounded from 600 ms up to 5 s.
    clock.start();
    ASSERT_TRUE(waitFor([&] { return count("rmp2 " + QString::fromLatin1(newRecord)) == 1; }));
    const qint64 gap = clock.elapsed();
    EXPECT_GE(gap, 600);
    EXPECT_LT(gap, 5000);
    ASSERT_TRUE(waitFor([&] { return app->state.commands.passwords.RemotePasswordWrite == PasswordWrite::Accepted; }));
    EXPECT_EQ(onUnit([](kvsim::SimUnit& u) { return kvsim::unitProfile(u)->record1; }), newRecord);
    EXPECT_EQ(onUnit([](kvsim::SimUnit& u) { return kvsim::unitProfile(u)->record2; }), newRecord);
}

TEST_P(CommandsEndToEnd, AListingThatNeverEndsStopsAtTheCapWithAMessage)
{
    // The unit answers view with 4 MiB of listing in 16 KiB chunks with no pacing, so the listing
    // outruns the program's cap.
    host.withChain([](kvsim::SimChain& chain) {
        kvsim::unitCommands(chain.unit(0))->viewBytes = 4 * 1024 * 1024;
        chain.knobs.streamPaceTicks = 0;
        chain.knobs.streamChunkBytes = 16 * 1024;
    });
    app->state.poll.PriMonitorOpen = true;
    app->engine().ReplyBuffer.clear();
    request(Task::View);
    ASSERT_TRUE(waitFor([&] { return ui.platformMessages.contains("|" + UnitCommandText::ListingTooLong); }));
    app->state.poll.PriMonitorOpen = false;
    // After the cap message the program sends ESC to stop the stream, keeps the reply buffer
    // within UnconsumedTextCap, and resumes polling with the link still up.
    EXPECT_TRUE(waitFor([&] { return count("<ESC>") >= 1; }));
    EXPECT_LE(app->engine().ReplyBuffer.size(), UnconsumedTextCap);
    waitPolls(2);
    EXPECT_TRUE(app->state.unit.LinkEstablished);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandsEndToEnd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Pty" : "Tcp"; });

} // namespace

// Drives the simulator alone: a command with a value answers a bare prompt, the bare command reads
// the value back, a blank value clears it, a malformed value answers the command name with '?',
// and view streams with no prompt until ESC ends it.
TEST(SimUnitCommands, TellsAReadFromAnEmptyWriteAndStreamsUntilEsc)
{
    kvsim::SimChain chain(1);
    kvsim::installDefaultUnits(chain);
    EXPECT_EQ(chain.answer("pwrd Secret1\r"), "\r\n>");
    EXPECT_EQ(chain.answer("pwrd\r"), "Secret1\r\n>");
    EXPECT_EQ(chain.answer("pwrd \r"), "\r\n>") << "the blank clears";
    EXPECT_EQ(chain.answer("pwrd\r"), "\r\n>");
    EXPECT_EQ(chain.answer("nbps 2 in 8\r"), "\r\n>");
    EXPECT_EQ(chain.answer("nbps\r"), "2 in 8\r\n>");
    EXPECT_EQ(chain.answer("nbps 2in8\r"), "nbps?\r\n>");
    EXPECT_EQ(chain.answer("dwel 60 SECONDS\r"), "\r\n>");
    EXPECT_EQ(chain.answer("vexp 12\r"), "vexp?\r\n>");
    EXPECT_EQ(chain.answer("rmpw " + QByteArray(52, 'A') + "\r"), "rmpw?\r\n>") << "this unit has no records";

    EXPECT_EQ(chain.answer("view\r"), "") << "no prompt: the listing streams";
    ASSERT_TRUE(chain.streaming());
    EXPECT_TRUE(chain.streamChunk().startsWith("0000 "));
    EXPECT_EQ(chain.answer("\x1b"), "\r\n>");
    EXPECT_FALSE(chain.streaming());
    EXPECT_TRUE(chain.streamChunk().isEmpty());
}
