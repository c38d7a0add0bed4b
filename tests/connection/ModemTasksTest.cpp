// The modem tasks on the fake serial line with explicit ticks and an injected
// clock: the dial task's result codes and countdown, and the timing of the
// hang-up and initialisation tasks.
#include "connection/DialView.h"
#include "connection/ModemTasks.h"
#include "connection/ConnectionTestSupport.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Fixture for the modem tasks on a fake serial line at port 1. The link engine is built from the
// members declared above it, so their order must stay. The clock is injected, so tests move time
// by assigning to it rather than by waiting.
struct ModemRig : ::testing::Test {
    ProgramState state;
    kvtest::FakeSerialLine serial;
    kvtest::FakeSocketLine socket;
    kvtest::WaitBoxCountingUi ui;
    LinkEngine engine{state, serial, socket, ui};
    // Seconds since midnight read by the dial task's countdown: 43200 = 12 × 3600, noon, far from
    // the wrap that one test sets on purpose.
    std::int32_t clock = 43200; // noon
    QStringList messages;
    QList<QByteArray> terminal;
    kvtest::RecordingDialView view;
    std::unique_ptr<ModemTasks> tasks;

    // Sets up a serial connection on port 1, mapped to the device the fake line opens at 57600.
    // The hooks are filled before ModemTasks copies them, then install() attaches the tasks to the
    // engine.
    ModemRig()
    {
        state.port.ConnectionType = 1;
        state.port.SerialDevices[1] = "/dev/ttyS0";
        serial.open("/dev/ttyS0", 57600);
        engine.StartTaskTimer();
        ModemTaskHooks hooks;
        hooks.secondsSinceMidnight = [this] { return clock; };
        hooks.showMessage = [this](const QString& t) { messages << t; };
        engine.onTerminalText = [this](const QByteArray& t) { terminal << t; };
        tasks = std::make_unique<ModemTasks>(engine, hooks);
        tasks->install();
    }
    // The open flag and the view must be set before the task starts, because the dial task writes
    // its first status and countdown at once. Tests check these right after this call.
    void startDial()
    {
        state.windows.DialWindowOpen = true;
        tasks->setDialView(&view);
        engine.StartTask(Task::ModemDial);
    }
    // Ticks up to the dial task's next time-out, with the clock at the given time.
    void secondAt(std::int32_t now)
    {
        clock = now;
        for (;;) {
            const bool restarting = engine.RestartTickCount; // the first tick only restarts the count
            engine.OnTick();
            if (!restarting && engine.TickCount == 0)
                return;
        }
    }
    // Empty when nothing was written, so tests can compare without checking the size first.
    QByteArray lastWrite() const { return serial.written.isEmpty() ? QByteArray() : serial.written.last(); }
};

// Any OK, in any case or as the numeric code "0", sends the dial string at once. The echo alone,
// ERROR and "10" (which ends in "0\r" but is a different code) leave the modem waiting.
TEST_F(ModemRig, InitialisationAnswerDialsAtOnce)
{
    struct Case {
        const char* answer;
        bool dials;
    };
    const Case cases[] = {
        {"AT&F\r\r\nOK\r\n", true}, {"\r\nok\r\n", true}, {"0\r", true}, {"AT&F\r", false},
        {"\r\nERROR\r\n", false},   {"10\r", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The fixture lives across the cases, so the writes are cleared and the dial restarted for
        // each one.
        serial.written.clear();
        state.shell.modem.DialSequence = "5551234";
        startDial();
        EXPECT_EQ(serial.written, QList<QByteArray>{"AT&F\r"});
        EXPECT_EQ(state.connection.DialPhase, 0);
        serial.receive(c.answer);
        if (c.dials) {
            EXPECT_EQ(lastWrite(), "ATDT5551234\r");
            EXPECT_EQ(view.status, "Dialing: 5551234");
            EXPECT_EQ(state.connection.DialPhase, 1);
            EXPECT_TRUE(state.connection.ModemReplyBuffer.isEmpty());
        } else {
            // Only the initialisation string went out; dialling then waits for the countdown.
            EXPECT_EQ(serial.written.size(), 1);
        }
    }
}

// With no answer to the initialisation, the countdown drives the dial: 60 shown at start, blank on
// the first time-out, then 59, then 58, when "ATDT" plus the number is written.
TEST_F(ModemRig, UnansweredInitialisationDialsWhen58SecondsAreLeft)
{
    state.shell.modem.DialSequence = "5551234";
    startDial();
    EXPECT_EQ(view.caption, "Time Remaining:");
    EXPECT_EQ(view.time, "60");
    secondAt(clock); // still 60 left: both labels blank
    EXPECT_EQ(view.caption, "");
    EXPECT_EQ(view.time, "");
    secondAt(clock + 1);
    EXPECT_EQ(view.time, "59");
    EXPECT_EQ(serial.written.size(), 1);
    secondAt(clock + 1);
    EXPECT_EQ(view.time, "58");
    EXPECT_EQ(lastWrite(), "ATDT5551234\r");
    EXPECT_EQ(state.connection.DialPhase, 1);
    EXPECT_EQ(engine.ConsecutiveTimeouts, 0) << "the modem tasks never give up";
}

// An empty initialisation string skips the wait and sends prefix, number, suffix and CR at once:
// "ATDP" + "9,5551234" + ";" + "\r".
TEST_F(ModemRig, EmptyInitialisationDialsAtTheStart)
{
    state.shell.modem.ModemInitString.clear();
    state.shell.modem.DialPrefix = "ATDP";
    state.shell.modem.DialSuffix = ";";
    state.shell.modem.DialSequence = "9,5551234";
    startDial();
    EXPECT_EQ(serial.written, QList<QByteArray>{"ATDP9,5551234;\r"});
    EXPECT_EQ(state.connection.DialPhase, 1);
    secondAt(clock + 1);
    EXPECT_EQ(state.connection.DialPhase, 1);
}

// Each case feeds chunks after dialling. A CONNECT in either case, even split across chunks, or
// the numeric "12" closes the window. "1", "2" and RING keep dialling. Failure words and their
// numeric codes show "Failed: …" with Continue.
TEST_F(ModemRig, ResultCodesAfterDialling)
{
    struct Case {
        QList<QByteArray> chunks;
        const char* status; // "" while still dialling
        bool closes;
    };
    const QList<Case> cases = {
        {{"ATDT5551234\r", "\r\nCONNECT 9600\r\n"}, "", true},
        {{"\r\nconnect\r\n"}, "", true},
        {{"\r\nCON", "NECT 2400/ARQ\r\n"}, "", true},
        {{"12\r"}, "", true},
        {{"1\r"}, "", false},
        {{"2\r"}, "", false},
        {{"\r\nRING\r\n"}, "", false},
        {{"\r\nBUSY\r\n"}, "Failed: BUSY", false},
        {{"7\r"}, "Failed: BUSY", false},
        {{"\r\nNO DIALTONE\r\n"}, "Failed: NO DIALTONE", false},
        {{"6\r"}, "Failed: NO DIALTONE", false},
        {{"\r\nNO CARRIER\r\n"}, "Failed: NO CARRIER", false},
        {{"3\r"}, "Failed: NO CARRIER", false},
        {{"\r\nERROR\r\n"}, "Failed: ERROR", false},
        {{"\r\nNO ANSWER\r\n"}, "Failed: NO ANSWER", false},
        {{"8\r"}, "Failed: NO ANSWER", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunks.join("|").toStdString());
        // The view is reused, so it is reset for each case, including its closed count.
        view = kvtest::RecordingDialView{};
        state.shell.modem.ModemInitString.clear();
        state.shell.modem.DialSequence = "5551234";
        startDial();
        for (const QByteArray& chunk : c.chunks)
            serial.receive(chunk);
        EXPECT_EQ(view.closed, c.closes ? 1 : 0);
        if (QString(c.status).isEmpty()) {
            EXPECT_EQ(view.status, "Dialing: 5551234");
            EXPECT_FALSE(view.continueShown);
        } else {
            EXPECT_EQ(view.status, c.status);
            EXPECT_TRUE(view.continueShown);
            EXPECT_EQ(state.connection.DialPhase, 2);
            // The countdown stops; later text is only gathered.
            const QString time = view.time;
            // After a failure (phase 2) the countdown is frozen, and a later CONNECT no longer
            // closes the window.
            secondAt(clock + 5);
            EXPECT_EQ(view.time, time);
            serial.receive("\r\nCONNECT 9600\r\n");
            EXPECT_EQ(view.closed, 0);
        }
    }
}

// The reply buffer keeps only its last 130 characters: 192 noise bytes plus the 8 of
// "\r\nBUSY\r\n" make 200, and BUSY still lies within the kept tail.
TEST_F(ModemRig, LongChunkKeepsItsLast130CharactersAndStillSeesBusy)
{
    state.shell.modem.ModemInitString.clear();
    state.shell.modem.DialSequence = "5551234";
    startDial();
    serial.receive("\r\nRINGING\r\n");
    const QByteArray chunk = QByteArray(192, 'x') + "\r\nBUSY\r\n";
    ASSERT_EQ(chunk.size(), 200);
    serial.receive(chunk);
    EXPECT_EQ(state.connection.ModemReplyBuffer, chunk.right(130));
    EXPECT_EQ(view.status, "Failed: BUSY");

    // A megabyte of noise in pieces: the gathered text stays bounded and the
    // result at its end is still read.
    view = kvtest::RecordingDialView{};
    // 256 chunks of 4096 bytes, one mebibyte in all: the buffer never grows past 130, and the
    // engine's own receive buffer stays empty while the dial task takes the text.
    startDial();
    int largest = 0;
    for (int i = 0; i < 256; ++i) {
        serial.receive(QByteArray(4096, char('!' + i % 90)));
        largest = std::max(largest, int(state.connection.ModemReplyBuffer.size()));
        EXPECT_TRUE(engine.ReceiveBuffer.isEmpty());
    }
    EXPECT_LE(largest, 130);
    serial.receive("\r\nBUSY\r\n");
    EXPECT_EQ(view.status, "Failed: BUSY");
}

// The countdown counts elapsed seconds across midnight: from 86398, second 0 is 2 seconds on (58
// left), second 56 is 58 on (2 left), and second 58 is 60 on, which closes the window. A later
// second must not close it again.
TEST_F(ModemRig, CountdownAcrossMidnightClosesTheWindowAt60Seconds)
{
    clock = 86398; // 23:59:58
    state.shell.modem.ModemInitString.clear();
    state.shell.modem.DialSequence = "5551234";
    startDial();
    secondAt(86399);
    EXPECT_EQ(view.time, "59");
    secondAt(0);
    EXPECT_EQ(view.time, "58");
    secondAt(56);
    EXPECT_EQ(view.time, "2");
    EXPECT_EQ(view.closed, 0);
    secondAt(58);
    EXPECT_EQ(view.closed, 1);
    secondAt(59);
    EXPECT_EQ(view.closed, 1) << "closed once";
}

// Starting a dial begins a fresh dial-up session: rights and firmware state left from the last
// unit are reset, the remote login is required again, and 6 attempts are allowed.
TEST_F(ModemRig, DialStartsARemoteSession)
{
    state.access.RemoteLoginRequired = false;
    state.access.RemoteLoginAttempts = 1;
    state.access.RemoteMayAccessData = true; // a right of the last unit
    state.logon.OldFirmware = true;
    state.logon.OldFirmwareWarningArmed = false;
    state.logon.OldFirmwareWarningPending = true;
    state.shell.modem.ModemInitString.clear();
    state.shell.modem.DialSequence = "5551234";
    startDial();
    EXPECT_TRUE(state.access.DialUpSession);
    EXPECT_TRUE(state.access.RemoteLoginRequired);
    EXPECT_EQ(state.access.RemoteLoginAttempts, 6);
    EXPECT_FALSE(state.access.RemoteMayAccessData);
    EXPECT_FALSE(state.logon.OldFirmware);
    EXPECT_TRUE(state.logon.OldFirmwareWarningArmed);
    EXPECT_FALSE(state.logon.OldFirmwareWarningPending);
}

// A control character in the dial sequence or the initialisation string means nothing at all is
// written. The window shows a failure with Continue and no dial-up session begins.
TEST_F(ModemRig, StringsWithControlCharactersAreNeverSent)
{
    state.shell.modem.ModemInitString.clear();
    state.shell.modem.DialSequence = "555\r+++ATH0";
    startDial();
    EXPECT_TRUE(serial.written.isEmpty());
    EXPECT_TRUE(view.status.startsWith("Failed: "));
    EXPECT_TRUE(view.continueShown);
    EXPECT_FALSE(state.access.DialUpSession);

    serial.written.clear();
    view = kvtest::RecordingDialView{};
    state.shell.modem.ModemInitString = "AT&F\x1b";
    state.shell.modem.DialSequence = "5551234";
    startDial();
    EXPECT_TRUE(serial.written.isEmpty());
    EXPECT_TRUE(view.continueShown);
}

// While the terminal is active, modem text reaches it unchanged as well as the dial task.
TEST_F(ModemRig, TerminalSeesTheModemWhileItHoldsTheLine)
{
    state.windows.TerminalActive = true;
    state.shell.modem.ModemInitString.clear();
    state.shell.modem.DialSequence = "5551234";
    startDial();
    serial.receive("\r\nBUSY\r\n");
    EXPECT_EQ(terminal, QList<QByteArray>{"\r\nBUSY\r\n"});
}

// ---------------------------------------------------------------- hang-up and initialisation

// Runs a stepping task tick by tick: (tick, bytes written on that tick).
struct StepRun {
    QList<std::pair<int, QByteArray>> writes;
    int finishedAt = -1;
};

// Starts the task and ticks at most 40 times (10 seconds at 250 ms). Writes are paired with their
// tick by comparing the list's size before and after each tick. onTick is called only while the
// task is still current, so tests can inject replies mid-run.
StepRun runSteps(ModemRig& rig, int task, const std::function<void(int tick)>& onTick = {})
{
    StepRun run;
    rig.serial.written.clear();
    rig.engine.StartTask(task);
    for (int tick = 1; tick <= 40 && run.finishedAt < 0; ++tick) {
        const qsizetype before = rig.serial.written.size();
        rig.engine.OnTick();
        for (qsizetype i = before; i < rig.serial.written.size(); ++i)
            run.writes.append({tick, rig.serial.written[i]});
        if (rig.engine.CurrentTask != task)
            run.finishedAt = tick;
        else if (onTick)
            onTick(tick);
    }
    return run;
}

// Hang-up and initialisation share the same steps: RTS raised, "+++" on tick 13, the command 9
// ticks later on tick 22, and the end 9 ticks after that on tick 31. Each then closes the wait box
// once and returns to the link task at step 3.
TEST_F(ModemRig, HangupAndInitialisationKeepTheGuardTimes)
{
    struct Case {
        int task;
        QString init;
        QByteArray command;
    };
    const Case cases[] = {
        {Task::ModemHangup, "AT&F", "ATH0\r"},
        {Task::ModemInit, "AT&F", "AT&F\r"},
        {Task::ModemInit, "", "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        state.shell.modem.ModemInitString = c.init;
        // Cleared first, so the check below proves the task raises RTS.
        serial.rts = false;
        const int closedBefore = ui.waitBoxesClosed;
        const StepRun run = runSteps(*this, c.task);
        EXPECT_TRUE(serial.rts);
        // The tick count restarts on the first tick after the start: the
        // escape goes on tick 13, three seconds after it.
        using W = std::pair<int, QByteArray>;
        EXPECT_EQ(run.writes, (QList<W>{{13, "+++"}, {22, c.command}}));
        EXPECT_EQ(run.finishedAt, 31);
        EXPECT_EQ(ui.waitBoxesClosed, closedBefore + 1);
        EXPECT_EQ(engine.CurrentTask, Task::Link);
        EXPECT_EQ(state.connection.ModemStep, 3);
    }
}

// Without an OK the hang-up shows its unconfirmed message and leaves a site scan pending. An OK on
// tick 16 answers only the escape sent on tick 13, so only a reply after ATH0 (tick 22) confirms.
TEST_F(ModemRig, HangupWithoutOkSaysSo)
{
    // No answer at all.
    runSteps(*this, Task::ModemHangup);
    EXPECT_EQ(messages, QStringList{ModemTasks::HangupUnconfirmedMessage()});
    EXPECT_TRUE(state.logon.ScanSitesPending);

    // The escape's OK alone does not confirm the hang-up; an OK after ATH0 does,
    // in words or as the numeric code.
    for (const QByteArray& answer : {QByteArray("ATH0\r\r\nOK\r\n"), QByteArray("0\r")}) {
        messages.clear();
        runSteps(*this, Task::ModemHangup, [&](int tick) {
            if (tick == 16)
                serial.receive("\r\nOK\r\n");
            if (tick == 23)
                serial.receive(answer);
        });
        EXPECT_TRUE(messages.isEmpty()) << answer.toStdString();
    }
    messages.clear();
    runSteps(*this, Task::ModemHangup, [&](int tick) {
        if (tick == 16)
            serial.receive("\r\nOK\r\n");
    });
    EXPECT_EQ(messages.size(), 1);

    // Initialisation is not checked.
    messages.clear();
    runSteps(*this, Task::ModemInit);
    EXPECT_TRUE(messages.isEmpty());
}

// With the terminal active, the stepping task ends in the terminal task, not the link task. It
// leaves the site scan unrequested and passes the modem's reply to the terminal.
TEST_F(ModemRig, StepTaskHandsTheLineBackToTheTerminal)
{
    state.windows.TerminalActive = true;
    state.logon.ScanSitesPending = false;
    const StepRun run = runSteps(*this, Task::ModemInit, [&](int tick) {
        if (tick == 5)
            serial.receive("AT\r\r\nOK\r\n");
    });
    EXPECT_EQ(engine.CurrentTask, Task::Terminal);
    EXPECT_FALSE(state.logon.ScanSitesPending);
    EXPECT_EQ(terminal, QList<QByteArray>{"AT\r\r\nOK\r\n"});
}

// A stored hang-up string with a CR is refused: only the escape goes out, and the user is told
// why.
TEST_F(ModemRig, StoredStepStringsWithControlCharactersAreNotSent)
{
    state.shell.modem.ModemHangup = "ATH0\rATZ";
    const StepRun run = runSteps(*this, Task::ModemHangup);
    ASSERT_EQ(run.writes.size(), 1);
    EXPECT_EQ(run.writes[0].second, "+++");
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("cannot be sent"));
}

} // namespace
