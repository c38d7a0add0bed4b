// The engine over the real Qt lines against the simulated unit: over TCP on
// 127.0.0.1 and over a pseudo-terminal, with the front panel offscreen.

#include "core/ui/QtUiServices.h"
#include "link/LinkEngine.h"
#include "link/ui/Frontpanel.h"
#include "link/ui/QtLines.h"
#include "sim/SimHost.h"
#include "sim/SimScenario.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"
#include "support/SimLink.h"

#include "support/TextFits.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// A test task: sends each queued command in turn and keeps every complete reply.
struct Rig : kvtest::SimLineRig {
    QList<QByteArray> toSend;
    QList<QByteArray> replies;
    int timeouts = 0;

    Rig()
    {
        sim.withChain([](kvsim::SimChain& c) {
            kvsim::installDefaultUnits(c);
            c.unit(0).setReply("vers", "TEST VERSION");
        });
        engine.SetHandler(Task::ReadClock, [this](int flags) {
            if (flags & TaskEvent::Start) {
                engine.TimeoutTicks = 2;
                sendNext();
            } else if (flags & TaskEvent::ReplyComplete) {
                replies << engine.ReceiveBuffer;
                sendNext();
            } else if (flags & TaskEvent::Timeout) {
                ++timeouts;
            }
        });
        engine.StartTaskTimer();
    }
    void sendNext()
    {
        if (!toSend.isEmpty()) {
            engine.RestartTickCount = true;
            engine.SendCommand(toSend.takeFirst());
        }
    }
    // Waits for replies as they arrive, without ticks: a reply slowed by a
    // loaded machine is late, never timed out.
    bool waitFor(const std::function<bool()>& done) { return kvtest::WaitUntil(done); }
    // Ticks at their real pace while waiting, so time-outs behave as in the program.
    bool tickUntil(const std::function<bool()>& done)
    {
        panel.startTimer1();
        const bool met = kvtest::WaitUntil(done);
        panel.stopTimer1();
        return met;
    }
};

} // namespace

TEST(LineEndToEnd, TcpCommandsGetCompleteReplies)
{
    Rig rig;
    rig.openTcp();
    EXPECT_EQ(rig.panel.linkCaption(), "TCP/IP \r\nConnected");
    rig.sim.withChain([](kvsim::SimChain& c) {
        c.knobs.splitChunk = 3; // replies arrive in pieces, the prompt split too
        c.knobs.chunkDelayMs = 5;
    });
    rig.toSend = {"vers\r", "site\r", "zzzz\r"};
    rig.engine.StartTask(Task::ReadClock);
    EXPECT_TRUE(rig.waitFor([&] { return rig.replies.size() == 3; }));
    EXPECT_EQ(rig.replies,
              (QList<QByteArray>{"TEST VERSION\r\n>", "KELVARA SITE 1\r\n>", "zzzz?\r\n>"}));
    EXPECT_EQ(rig.sim.commandLog(), (QStringList{"vers", "site", "zzzz"}));
    EXPECT_TRUE(rig.waitFor([&] { return rig.engine.HasLeft(rig.engine.LastSend); }))
        << "the socket told every byte gone";
}

// A reply paced out in pieces keeps its bytes in order even when the unit's
// thread is held up while it queues them (a loaded machine): a piece put late
// on the line would cost the program whole lines of the reply.
TEST(LineEndToEnd, PiecesOfAReplyKeepTheirOrderWhenTheUnitIsHeldUp)
{
    Rig rig;
    rig.openTcp();
    QByteArrayList lines;
    for (int i = 0; i < 12; ++i)
        lines << "LINE " + QByteArray::number(i).rightJustified(2, '0') + " OF THE LIST";
    const QByteArray text = lines.join("\r\n");
    rig.sim.withChain([&](kvsim::SimChain& c) {
        c.unit(0).setReply("list", text);
        c.knobs.splitChunk = 9;
        c.knobs.chunkDelayMs = 20;
        c.knobs.hostStallMs = 100;
    });
    rig.toSend = {"list\r"};
    rig.engine.StartTask(Task::ReadClock);
    ASSERT_TRUE(rig.waitFor([&] { return rig.replies.size() == 1; }));
    EXPECT_EQ(rig.replies[0].toStdString(), (text + "\r\n>").toStdString());
}

TEST(LineEndToEnd, PtyProbeFindsTheUnitAndCommandsGetReplies)
{
    Rig rig;
    rig.openPty();
    EXPECT_TRUE(rig.serial.isOpen());
    EXPECT_EQ(rig.state.port.BaudRateIndex, 1);
    EXPECT_EQ(rig.sim.commandLog(), (QStringList{"<ESC>"})) << "found on the first probe";
    rig.toSend = {"vers\r", "site\r"};
    rig.engine.StartTask(Task::ReadClock);
    EXPECT_TRUE(rig.waitFor([&] { return rig.replies.size() == 2; }));
    EXPECT_EQ(rig.replies, (QList<QByteArray>{"TEST VERSION\r\n>", "KELVARA SITE 1\r\n>"}));
    // The probe's writes went with the port's signals held back: the count
    // still comes out whole.
    EXPECT_TRUE(rig.waitFor([&] { return rig.engine.HasLeft(rig.engine.LastSend); }))
        << "the port told every byte gone";
}

TEST(LineEndToEnd, GarbledAndEndlessRepliesNeverBlockTheLink)
{
    Rig rig;
    rig.openTcp();
    rig.sim.withChain([](kvsim::SimChain& c) {
        c.knobs.endlessBytes = 4 * 1024 * 1024; // megabytes without a prompt
    });
    rig.toSend = {"vers\r"};
    rig.engine.StartTask(Task::ReadClock);
    ASSERT_TRUE(rig.tickUntil([&] { return rig.timeouts >= 2; }));
    EXPECT_TRUE(rig.replies.isEmpty());

    // The time-outs emptied the buffer; the next replies (one garbled) still arrive whole.
    rig.sim.withChain([](kvsim::SimChain& c) { c.knobs.garbleCount = 1; });
    rig.toSend = {"vers\r", "site\r"};
    rig.sendNext();
    EXPECT_TRUE(rig.waitFor([&] { return rig.replies.size() == 2; }));
    ASSERT_EQ(rig.replies.size(), 2);
    EXPECT_TRUE(rig.replies[0].endsWith("\r\n>"));
    EXPECT_NE(rig.replies[0], "TEST VERSION\r\n>");
    EXPECT_EQ(rig.replies[1], "KELVARA SITE 1\r\n>");
}

TEST(LineEndToEnd, DroppedPtyClosesThePortAndSendsFailQuietly)
{
    Rig rig;
    rig.openPty();
    rig.sim.closePty();
    rig.toSend = {"vers\r"};
    rig.engine.StartTask(Task::ReadClock);
    // The port notices the far end gone and closes, at once or at its next event.
    ASSERT_TRUE(rig.waitFor([&] { return !rig.serial.isOpen(); }));
    // The command's time-out still comes, counted in ticks (given here, not
    // waited for: a loaded machine cannot make it late).
    for (int tick = 0; tick < 3; ++tick)
        rig.engine.OnTick();
    EXPECT_EQ(rig.timeouts, 1);
    EXPECT_FALSE(rig.serial.isOpen()) << "the removed line is not opened again";
    EXPECT_FALSE(rig.engine.SendCommand("vers\r"));
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty());
    EXPECT_TRUE(rig.ui.boxes.isEmpty());
}

TEST(LineEndToEnd, PeerClosingTheSocketIsNoError)
{
    Rig rig;
    rig.openTcp();
    rig.sim.dropTcpConnections();
    EXPECT_TRUE(rig.waitFor([&] { return rig.socket.state() == SocketState::Closed; }));
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty());
    EXPECT_FALSE(rig.engine.SendCommand("vers\r"));
}

TEST(LineEndToEnd, RefusedConnectionShowsTheSocketError)
{
    Rig rig;
    const quint16 port = rig.sim.startTcp();
    rig.sim.dropTcpConnections();
    rig.state.port.ConnectionType = 100;
    rig.state.port.RemoteAddr = "127.000.000.001";
    rig.state.port.RemotePort = port == 65535 ? 65534 : port + 1; // nobody listens there
    rig.engine.OpenLink({});
    EXPECT_TRUE(rig.waitFor([&] { return !rig.ui.platformMessages.isEmpty(); }));
    ASSERT_FALSE(rig.ui.platformMessages.isEmpty());
    EXPECT_TRUE(rig.ui.platformMessages[0].startsWith("Kelvara II|Error: 10061\r\nTCP/IP "));
}

TEST(Frontpanel, LampsCaptionAndRestartButton)
{
    Rig rig;
    rig.state.unit.LinkEstablished = true;
    rig.state.unit.StatusWord = 0x2300;
    rig.engine.OnTick();
    EXPECT_EQ(rig.panel.LEDStat[0]->colour(), rig.state.colours.WarningLedColour);
    EXPECT_EQ(rig.panel.LEDStat[1]->colour(), rig.state.colours.OkLedColour);
    EXPECT_EQ(rig.panel.LEDStat[5]->colour(), rig.state.colours.OkLedColour);
    auto* button = rig.panel.findChild<QPushButton*>("butRestartLink");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible());
    QList<int> starts;
    rig.engine.SetHandler(Task::Link, [&](int f) { starts << f; });
    rig.panel.show();
    rig.panel.setRestartButtonVisible(true);
    EXPECT_TRUE(button->isVisible());
    // The captions the button stands beside are seen whole, clear of it.
    auto* link = rig.panel.findChild<QLabel*>("pnlLink");
    ASSERT_NE(link, nullptr);
    for (const QString& caption : {QString("Kelvara Link DISABLED"), QString("Data Link DISABLED")}) {
        rig.panel.setLinkCaption(caption);
        EXPECT_EQ(kvtest::cutTexts(&rig.panel), QStringList());
        EXPECT_LE(link->mapTo(&rig.panel, link->contentsRect().topRight()).x(), button->x()) << "clear of the button";
    }
    rig.panel.setRestartButtonVisible(false);
    EXPECT_EQ(link->contentsMargins(), QMargins());
    rig.panel.setRestartButtonVisible(true);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(starts, (QList<int>{TaskEvent::Start}));
    EXPECT_NE(rig.panel.findChild<QWidget*>("LEDStat(7)"), nullptr);
}
