// Terminal mode on fake lines with explicit ticks: the text box rules, the
// settling and terminal tasks, leaving terminal mode, the raw key path and who
// may use the terminal at all.

#include "link/Terminal.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

using namespace kv;
using kvtest::EngineRig;

namespace {

QString digits(int n)
{
    QString s;
    s.reserve(n);
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + i % 10);
    return s;
}

struct AppendCase {
    const char* name;
    QString shown;
    QString received;
    QString expected;
};

} // namespace

TEST(AppendTerminalText, EdgeCases)
{
    const QString full = digits(4096);
    const QString limit = digits(4095);
    const AppendCase cases[] = {
        {"plain text is added at the end", "ok\n>", "vers", "ok\n>vers"},
        {"a backspace takes the character before it in the chunk", "x", "ab\bc", "xac"},
        {"two leading backspaces take the last two characters shown", "hello", "\b\b", "hel"},
        {"a leading backspace on an empty box is dropped", "", "\bab", "ab"},
        {"once the chunk is used up, a backspace reaches into the box", "xy", "a\b\bZ", "xZ"},
        {"a backspace echo (BS blank BS) rubs out one character", "vers", "\b \b", "ver"},
        {"at 4095 characters nothing is cut", limit, "Z", limit + "Z"},
        {"above 4095 the box keeps the part from character 2048", full, "Z", full.mid(2047) + "Z"},
        {"the cut comes before the backspaces", full, "\b", full.mid(2047).chopped(1)},
    };
    for (const AppendCase& c : cases)
        EXPECT_EQ(AppendTerminalText(c.shown, c.received), c.expected) << c.name;
    EXPECT_EQ(full.mid(2047).size(), 2049);
}

TEST(AppendTerminalText, HugeChunksNeverGrowTheBoxWithoutBound)
{
    QString box;
    const QString chunk = digits(6000);
    for (int i = 0; i < 20; ++i)
        box = AppendTerminalText(box, chunk);
    EXPECT_EQ(box.size(), TerminalTextHardLimit);
    EXPECT_TRUE(box.endsWith(chunk));
}

TEST(TerminalTextOf, LinesCharactersAndControls)
{
    EXPECT_EQ(TerminalTextOf("KV II\r\n>"), "KV II\n>");
    EXPECT_EQ(TerminalTextOf("a\tb\bc"), "a\tb\bc");
    EXPECT_EQ(TerminalTextOf(QByteArray("\x1b[2J\x00\x07\x7f", 7)), "?[2J???");
    // Windows-1252: 0x80 is the euro sign, 0xE9 e-acute; 0x81 is unused.
    EXPECT_EQ(TerminalTextOf("\x80\xe9\x81"), QString::fromUtf8("\u20ac\u00e9?"));
}

namespace {

// The engine on a fake serial port with the terminal tasks installed and the
// terminal's text collected.
struct TerminalRig : EngineRig {
    TerminalSession session{engine};
    QByteArray shown;

    TerminalRig()
    {
        session.install();
        record(Task::Link);
        record(Task::PeriodList);
        record(Task::StatusPoll);
        engine.onTerminalText = [this](const QByteArray& t) { shown += t; };
        state.port.ConnectionType = 1;
        state.port.SerialDevices[1] = "/dev/ttyS0";
        serial.openState = true;
        state.unit.LinkEstablished = true;
    }
    int startsOf(int code) const
    {
        int n = 0;
        for (auto [c, flags] : events)
            n += c == code && (flags & TaskEvent::Start);
        return n;
    }
    // Enters terminal mode and lets the line settle.
    void toTerminal()
    {
        ASSERT_TRUE(session.EnterTerminalMode());
        ticks(4);
        ASSERT_EQ(engine.CurrentTask, Task::Terminal);
    }
};

} // namespace

TEST(TerminalTasks, SettlingDropsInputAndWaitsForThreeQuietTicks)
{
    TerminalRig rig;
    rig.serial.input = "left over";
    ASSERT_TRUE(rig.session.EnterTerminalMode());
    EXPECT_TRUE(rig.state.windows.TerminalActive);
    EXPECT_EQ(rig.engine.CurrentTask, Task::EnterTerminal);
    // The waiting input is discarded and the link is cleaned up as lost.
    EXPECT_TRUE(rig.serial.input.isEmpty());
    EXPECT_FALSE(rig.state.unit.LinkEstablished);
    EXPECT_EQ(rig.display.caption, "Kelvara Link Down");

    // Data every two ticks keeps the task waiting, and none of it is shown.
    for (int i = 0; i < 15; ++i) {
        rig.ticks(2);
        rig.serial.receive("BABBLE ");
        ASSERT_EQ(rig.engine.CurrentTask, Task::EnterTerminal) << "round " << i;
    }
    EXPECT_TRUE(rig.shown.isEmpty());
    // Line errors change nothing.
    rig.serial.lineError(CommEvent::Framing);
    rig.ticks(3);
    EXPECT_EQ(rig.engine.CurrentTask, Task::EnterTerminal);
    rig.ticks(1);
    EXPECT_EQ(rig.engine.CurrentTask, Task::Terminal);

    rig.serial.receive("vers?\r\n>");
    EXPECT_EQ(rig.shown, "vers?\r\n>");
}

TEST(TerminalTasks, TerminalNeverEndsAndQueuedTasksNeverRun)
{
    TerminalRig rig;
    rig.toTerminal();
    EXPECT_EQ(rig.engine.QueueTask(Task::PeriodList), 0);
    for (int i = 0; i < 40; ++i) {
        rig.ticks(5);
        rig.serial.receive("x");
    }
    rig.serial.lineError(CommEvent::Overrun);
    EXPECT_EQ(rig.engine.CurrentTask, Task::Terminal);
    EXPECT_EQ(rig.startsOf(Task::PeriodList), 0);
    EXPECT_EQ(rig.shown, QByteArray(40, 'x'));

    // Another window becomes active: link establishment starts on an empty queue.
    rig.session.Deactivated();
    EXPECT_FALSE(rig.state.windows.TerminalActive);
    EXPECT_EQ(rig.engine.CurrentTask, Task::Link);
    EXPECT_EQ(rig.engine.TaskQueue, (std::array<int, 5>{-1, -1, -1, -1, -1}));
    EXPECT_FALSE(rig.serial.rts) << "leaving by another window does not raise RTS";
    rig.serial.receive("more");
    EXPECT_EQ(rig.shown.size(), 40) << "a passive terminal shows nothing";

    // Activating the terminal again settles again, the link treated as lost once more.
    rig.state.unit.LinkEstablished = true;
    rig.session.Activated();
    EXPECT_EQ(rig.engine.CurrentTask, Task::EnterTerminal);
    EXPECT_FALSE(rig.state.unit.LinkEstablished);
    EXPECT_EQ(rig.startsOf(Task::PeriodList), 0);
}

TEST(TerminalTasks, ClosingRaisesRtsAndRestartsTheLinkOnlyWhenActive)
{
    TerminalRig rig;
    rig.toTerminal();
    rig.serial.rts = false;
    rig.session.Unloaded();
    EXPECT_TRUE(rig.serial.rts);
    EXPECT_EQ(rig.engine.CurrentTask, Task::Link);
    EXPECT_EQ(rig.startsOf(Task::Link), 1);
    EXPECT_FALSE(rig.state.windows.TerminalActive);

    TerminalRig passive;
    passive.toTerminal();
    passive.session.Deactivated();
    passive.serial.rts = false;
    passive.engine.StartTask(Task::StatusPoll);
    passive.session.Unloaded();
    EXPECT_FALSE(passive.serial.rts);
    EXPECT_EQ(passive.engine.CurrentTask, Task::StatusPoll);
    EXPECT_EQ(passive.startsOf(Task::Link), 1) << "only the one of the deactivation";
}

TEST(TerminalKeys, SentRawOneAtATimeOnlyInTerminalMode)
{
    TerminalRig rig;
    rig.toTerminal();
    // Unit output not yet shown stays waiting: the key does not discard it.
    rig.serial.input = "unit output";
    for (char c : QByteArray("vers\r"))
        EXPECT_TRUE(rig.session.SendKey(c));
    EXPECT_EQ(rig.serial.written, (QList<QByteArray>{"v", "e", "r", "s", "\r"}));
    EXPECT_EQ(rig.serial.input, "unit output");

    // Passive: nothing goes out.
    rig.session.Deactivated();
    rig.serial.written.clear();
    EXPECT_FALSE(rig.session.SendKey('x'));

    // A closed port is not reopened by a key (a command would reopen it).
    TerminalRig closed;
    closed.toTerminal();
    closed.serial.openState = false;
    EXPECT_FALSE(closed.session.SendKey('x'));
    EXPECT_FALSE(closed.serial.openState);
    EXPECT_TRUE(closed.serial.written.isEmpty());

    // Over TCP/IP the key goes to the connected socket, waiting input kept.
    TerminalRig tcp;
    tcp.serial.openState = false;
    tcp.state.port.ConnectionType = 100;
    tcp.state.access.RemoteLoginRequired = false;
    tcp.socket.socketState = SocketState::Connected;
    tcp.toTerminal();
    tcp.socket.arrived = "waiting";
    EXPECT_TRUE(tcp.session.SendKey('\x1b'));
    EXPECT_EQ(tcp.socket.sent, QList<QByteArray>{"\x1b"});
    EXPECT_EQ(tcp.socket.arrived, "waiting");
}

TEST(TerminalAccess, ReadOnlyAndPendingRemoteLoginKeepTheTerminalClosed)
{
    struct Case {
        const char* name;
        int connectionType;
        bool dialUp, loginRequired, readOnly;
        bool allowed;
    };
    const Case cases[] = {
        {"local serial link", 1, false, true, false, true},
        {"local serial link, read-only", 1, false, false, true, false},
        {"modem call before the remote login", 1, true, true, false, false},
        {"modem call after the remote login", 1, true, false, false, true},
        {"TCP/IP before the remote login", 100, false, true, false, false},
        {"TCP/IP after a login without the data right", 100, false, false, true, false},
    };
    for (const Case& c : cases) {
        TerminalRig rig;
        rig.state.port.ConnectionType = c.connectionType;
        rig.state.access.DialUpSession = c.dialUp;
        rig.state.access.RemoteLoginRequired = c.loginRequired;
        rig.state.access.ReadOnlyAccess = c.readOnly;
        EXPECT_EQ(TerminalAllowed(rig.state), c.allowed) << c.name;
        EXPECT_EQ(rig.session.EnterTerminalMode(), c.allowed) << c.name;
        EXPECT_EQ(rig.state.windows.TerminalActive, c.allowed) << c.name;
        EXPECT_EQ(rig.engine.CurrentTask, c.allowed ? Task::EnterTerminal : -1) << c.name;
    }
}

TEST(TerminalAccess, DialWindowClosingHandsTheLineBack)
{
    // Not in terminal mode: link establishment.
    TerminalRig plain;
    TerminalSession::HandLineBackAfterDial(plain.engine);
    EXPECT_EQ(plain.engine.CurrentTask, Task::Link);

    // In terminal mode on a line that needs no login: back to the terminal.
    TerminalRig local;
    local.toTerminal();
    TerminalSession::HandLineBackAfterDial(local.engine);
    EXPECT_EQ(local.engine.CurrentTask, Task::Terminal);
    EXPECT_TRUE(local.ui.platformMessages.isEmpty());

    // A call that needs its remote login: terminal mode ends, the login runs
    // through link establishment, and the user is told why.
    TerminalRig call;
    call.toTerminal();
    call.state.access.DialUpSession = true;
    call.state.access.RemoteLoginRequired = true;
    call.engine.QueueTask(Task::PeriodList);
    TerminalSession::HandLineBackAfterDial(call.engine);
    EXPECT_FALSE(call.state.windows.TerminalActive);
    EXPECT_EQ(call.engine.CurrentTask, Task::Link);
    EXPECT_EQ(call.engine.TaskQueue[0], -1);
    EXPECT_EQ(call.ui.platformMessages, QStringList{"Kelvara II - System Warning|" + TerminalEndedForLoginText});
    call.serial.receive("login:");
    EXPECT_TRUE(call.shown.isEmpty());
}
