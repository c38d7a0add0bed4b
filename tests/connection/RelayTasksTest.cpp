// The relay-server tasks on the fake socket with explicit ticks and an
// injected clock: the connect dialogue, its allowances and refusals, texts
// split across chunks, and the disconnect sequence.
#include "connection/DialView.h"
#include "connection/RelayTasks.h"
#include "connection/ConnectionTestSupport.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

const QString Validation = "test-validation-0021!"; // 21 characters, a test value

// Fixture that runs the engine on fake serial and socket lines with its task timer started, and
// installs RelayTasks with a clock hook. Each test drives ticks and socket chunks by hand, so
// nothing moves unless the test moves it.
struct RelayRig : ::testing::Test {
    ProgramState state;
    kvtest::FakeSerialLine serial;
    kvtest::FakeSocketLine socket;
    kvtest::WaitBoxCountingUi ui;
    kvtest::FakeDisplay display;
    LinkEngine engine{state, serial, socket, ui};
    // Seconds since midnight, as the tasks see it; 43200 is midday. Tests move time by assigning
    // this field, and secondAt does so before it ticks.
    std::int32_t clock = 43200;
    kvtest::RecordingDialView view;
    std::unique_ptr<RelayTasks> tasks;

    RelayRig()
    {
        state.port.ConnectionType = 100;
        state.port.UseServer = "YES";
        state.shell.secrets.RelayServerAddress = "relay.example:2323";
        state.shell.secrets.RelayValidationLine = Validation;
        engine.setDisplay(&display);
        engine.StartTaskTimer();
        RelayTaskHooks hooks;
        // The hook captures this rather than a copy of clock, so every later assignment reaches
        // the installed tasks without reinstalling them.
        hooks.secondsSinceMidnight = [this] { return clock; };
        tasks = std::make_unique<RelayTasks>(engine, hooks);
        tasks->install();
        tasks->setDialView(&view);
    }
    void connect(const QString& number)
    {
        // The dial sequence and an open dial window are set before ServerConnect starts, so the
        // task reads them as it starts. The fake socket is marked connected only after StartTask
        // has asked for the connection.
        state.shell.modem.DialSequence = number;
        state.windows.DialWindowOpen = true;
        engine.StartTask(Task::ServerConnect);
        socket.socketState = SocketState::Connected;
    }
    // Ticks up to the task's next time-out, with the clock at the given time.
    void secondAt(std::int32_t now)
    {
        clock = now;
        for (;;) {
            // RestartTickCount is read before OnTick: a tick taken while a restart was pending
            // ends with TickCount at zero without being a time-out, so it does not end the loop.
            // This loop never returns if the task never times out.
            const bool restarting = engine.RestartTickCount;
            engine.OnTick();
            if (!restarting && engine.TickCount == 0)
                return;
        }
    }
    // Greeting, validation, unit prompt.
    void throughTheUnitPrompt()
    {
        // Each receive call is one chunk. The ">" ends the greeting and so prompts the validation
        // line; "Unit>" then prompts the unit id.
        socket.receive("Relay\r\n>");
        socket.receive("\r\nUnit>");
    }
};

// Without a colon the port defaults to 23, and surrounding blanks are trimmed. RelayUnitId adds
// "C:" only to exactly five ASCII digits: "12345" becomes "C:12345", while six digits, a letter,
// four digits, a leading "+" or a leading blank pass unchanged.
TEST(RelayText, AddressAndUnitId)
{
    QString host;
    int port = 0;
    EXPECT_TRUE(ParseRelayAddress("relay.example", &host, &port));
    EXPECT_EQ(host, "relay.example");
    EXPECT_EQ(port, 23);
    EXPECT_TRUE(ParseRelayAddress(" 127.0.0.1:4023 ", &host, &port));
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, 4023);
    for (const char* bad : {"", ":23", "host:0", "host:65536", "host:x"})
        EXPECT_FALSE(ParseRelayAddress(bad, &host, &port)) << bad;

    struct Case {
        const char* number;
        QByteArray id;
    };
    const Case cases[] = {{"12345", "C:12345"}, {"123456", "123456"}, {"12A45", "12A45"},
                          {"1234", "1234"},     {"+1234", "+1234"},   {" 1234", " 1234"}};
    for (const Case& c : cases)
        EXPECT_EQ(RelayUnitId(c.number), c.id) << c.number;
    // These are five Unicode digits that are not ASCII, so they get no prefix; the expected id is
    // their Latin-1 conversion.
    EXPECT_EQ(RelayUnitId(QString::fromUtf8("١٢٣٤٥")), QString::fromUtf8("١٢٣٤٥").toLatin1())
        << "only ASCII digits qualify";
}

TEST_F(RelayRig, DialogueSendsTheValidationLineAndTheUnitId)
{
    connect("12345");
    EXPECT_EQ(socket.host, "relay.example");
    EXPECT_EQ(socket.port, 2323);
    EXPECT_EQ(view.status, "Initializing");
    // Remote login is marked required as soon as the connect starts, before the server has said
    // anything.
    EXPECT_TRUE(state.access.RemoteLoginRequired);
    // A greeting in two chunks moves on only with the second.
    socket.receive("Welcome to the relay\r\n");
    EXPECT_TRUE(socket.sent.isEmpty());
    socket.receive("Login>");
    // The validation line goes out with CR LF appended, and only once the chunk ending in ">" has
    // arrived.
    EXPECT_EQ(socket.sent, QList<QByteArray>{Validation.toLatin1() + "\r\n"});
    EXPECT_EQ(view.status, "Validating");
    socket.receive("\r\nUnit>");
    EXPECT_EQ(socket.sent.last(), "C:12345\r\n");
    EXPECT_EQ(view.status, "Connecting to: 12345");
    // CONNECTED> in 3-byte pieces still connects; the window closes at the
    // second time-out after it.
    for (const QByteArray piece : {"\r\nC", "ONN", "ECT", "ED>"})
        socket.receive(piece);
    // The first time-out after CONNECTED> leaves the dial window open. The second closes it and
    // sets AwaitingRemoteUnit.
    secondAt(clock + 1);
    EXPECT_EQ(view.closed, 0);
    EXPECT_FALSE(state.logon.AwaitingRemoteUnit);
    secondAt(clock + 1);
    EXPECT_EQ(view.closed, 1);
    EXPECT_TRUE(state.logon.AwaitingRemoteUnit);
}

// The failure time is counted from the start of the connect. For "12345", secondAt(start + 4)
// still shows "1" in the view, and start + 5 fails the connect, closes the socket and restarts the
// link.
TEST_F(RelayRig, FiveDigitIdsHaveFiveSecondsAndOthersSixty)
{
    struct Case {
        const char* number;
        int failsAfter;
    };
    for (const Case& c : {Case{"12345", 5}, Case{"123456", 60}, Case{"12A45", 60}}) {
        SCOPED_TRACE(c.number);
        // The fixture is reused across cases, so the recorded view is reset each time. Each case
        // reconnects after the previous one has restarted the link.
        view = kvtest::RecordingDialView{};
        const std::int32_t start = clock;
        connect(c.number);
        throughTheUnitPrompt();
        secondAt(start + c.failsAfter - 1);
        EXPECT_EQ(view.time, "1");
        EXPECT_EQ(engine.CurrentTask, Task::ServerConnect);
        secondAt(start + c.failsAfter);
        EXPECT_EQ(view.status, "Connection Failed");
        EXPECT_EQ(view.time, "--");
        EXPECT_TRUE(view.continueShown);
        EXPECT_EQ(socket.socketState, SocketState::Closed);
        EXPECT_EQ(engine.CurrentTask, Task::Link) << "the link restarts";
    }
}

TEST_F(RelayRig, RefusalsStopTheCountdownInRed)
{
    struct Case {
        const char* number;
        QByteArray answer;
        const char* status; // "" when ignored
    };
    // Both "10001" and "555010001" name SN:10001 in the status. A "BUSY>" with no line break
    // before the prompt is not read as a refusal.
    const Case cases[] = {
        {"10001", "\r\nFAILED>", "KV II SN:10001 not attached to server."},
        {"555010001", "\r\nBUSY\r\n>", "KV II SN:10001 is busy."},
        {"10001", "\r\nBUSY>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        view = kvtest::RecordingDialView{};
        connect(c.number);
        throughTheUnitPrompt();
        socket.receive(c.answer);
        if (QString(c.status).isEmpty()) {
            EXPECT_FALSE(view.alarm);
            EXPECT_FALSE(view.continueShown);
            EXPECT_EQ(socket.socketState, SocketState::Connected);
            continue;
        }
        EXPECT_EQ(view.status, c.status);
        EXPECT_TRUE(view.alarm);
        EXPECT_TRUE(view.continueShown);
        EXPECT_EQ(socket.socketState, SocketState::Closed);
        const QString time = view.time;
        // Seventy seconds on, the time shown is unchanged and the task is still ServerConnect:
        // after a refusal no time-out fails the connect or restarts the link.
        secondAt(clock + 70);
        EXPECT_EQ(view.time, time) << "the countdown stopped";
        EXPECT_EQ(engine.CurrentTask, Task::ServerConnect);
    }
}

TEST_F(RelayRig, UnconfiguredRelayConnectsNothing)
{
    // The pointer to member picks which of the two settings is cleared this round; both are
    // restored first, so exactly one is empty per round.
    for (auto unset : {&ProtectedSettings::RelayServerAddress, &ProtectedSettings::RelayValidationLine}) {
        view = kvtest::RecordingDialView{};
        state.shell.secrets.RelayServerAddress = "relay.example";
        state.shell.secrets.RelayValidationLine = Validation;
        state.shell.secrets.*unset = QString();
        socket.host.clear();
        state.shell.modem.DialSequence = "12345";
        engine.StartTask(Task::ServerConnect);
        EXPECT_TRUE(socket.host.isEmpty());
        EXPECT_EQ(view.status, RelayTasks::NotConfiguredText());
        EXPECT_TRUE(view.continueShown);
    }
}

TEST_F(RelayRig, ControlCharactersInTheLinesSentToTheServerConnectNothing)
{
    struct Case { const char* number; QString validation; };
    for (const Case& c : {Case{"12345\r\nEXTRA", Validation}, Case{"1234\x1b", Validation},
                          Case{"12345", Validation + "\r\nmore"}}) {
        SCOPED_TRACE(c.number);
        view = kvtest::RecordingDialView{};
        socket.host.clear();
        socket.sent.clear();
        state.shell.secrets.RelayValidationLine = c.validation;
        connect(c.number);
        throughTheUnitPrompt();
        // The host stays empty even after the prompts: the control characters are caught before
        // any connection is opened. This applies whether they are in the number or in the
        // validation line.
        EXPECT_TRUE(socket.host.isEmpty()) << "no connection made";
        EXPECT_TRUE(socket.sent.isEmpty());
        EXPECT_EQ(view.status, RelayTasks::UnsendableText());
        EXPECT_TRUE(view.continueShown);
    }
}

TEST_F(RelayRig, DisconnectSequenceWithAndWithoutPrompts)
{
    // No answer: "~" at once, ESC "disc" CR after 3 ticks, closed after 9 s.
    socket.socketState = SocketState::Connected;
    engine.StartTask(Task::ServerDisconnect);
    EXPECT_EQ(socket.sent, QList<QByteArray>{"~"});
    int tick = 0;
    int discAt = -1;
    // The cap of 60 ticks keeps the loop finite if the socket is never closed.
    while (socket.socketState == SocketState::Connected && tick < 60) {
        engine.OnTick();
        ++tick;
        if (discAt < 0 && socket.sent.size() == 2)
            discAt = tick;
    }
    EXPECT_EQ(socket.sent.value(1), QByteArray("\x1b" "disc\r"));
    // ESC "disc" CR is sent during the fourth OnTick, after three ticks with no answer.
    EXPECT_EQ(discAt, 4);
    EXPECT_EQ(tick, 37) << "12 time-outs of 3 ticks after the first";
    EXPECT_EQ(ui.waitBoxesClosed, 1);
    EXPECT_TRUE(state.logon.ScanSitesPending);
    EXPECT_EQ(engine.CurrentTask, Task::Link);

    // The server's prompts: closed at the second.
    socket.sent.clear();
    socket.socketState = SocketState::Connected;
    engine.StartTask(Task::ServerDisconnect);
    // Four ticks get past the ESC "disc" CR send, which the ASSERT confirms before prompts arrive.
    for (int i = 0; i < 4; ++i)
        engine.OnTick();
    ASSERT_EQ(socket.sent.size(), 2);
    socket.receive("\r\n>");
    EXPECT_EQ(socket.socketState, SocketState::Connected);
    // The second prompt closes the socket and the wait box, making two closes in this test, and
    // leaves AwaitingRemoteUnit cleared.
    socket.receive("\r\n>");
    EXPECT_EQ(socket.socketState, SocketState::Closed);
    EXPECT_EQ(ui.waitBoxesClosed, 2);
    EXPECT_FALSE(state.logon.AwaitingRemoteUnit);
}

} // namespace
