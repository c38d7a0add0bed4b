// Link establishment end to end: the real Qt lines and the front panel
// offscreen against the simulated unit chain over TCP on 127.0.0.1 and over a
// pseudo-terminal. The link timer runs faster than in the program (time-outs
// are counted in ticks), and a small stand-in status poll shows the link up at
// its first reply and restarts the link when it gives up.

#include "link/LinkLoss.h"
#include "link/LinkTask.h"
#include "link/LinkTaskRig.h"
#include "link/ui/Frontpanel.h"
#include "link/ui/QtLines.h"
#include "sim/SimHost.h"
#include "sim/SimLogon.h"
#include "sim/SimScenario.h"
#include "support/OutsideProgram.h"
#include "support/SimLink.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The link timer's period in milliseconds; with the 8-tick reply time-out the first test expects
// over TCP, a silent unit times out after about 8 × 50 = 400 ms.
constexpr int TickMs = 50;

// The front panel as the engine sees it, with every caption change noted.
class CaptionRecorder : public LinkDisplay {
public:
    explicit CaptionRecorder(Frontpanel& panel) : panel_(panel) {}
    // Every caption in the order shown, with a repeat only when another caption came between;
    // inOrder matches against this list.
    QStringList captions;

    // Every call is passed on to the real panel, so tests can read its state through rig.panel
    // while the recorder notes captions.
    void setLamp(int i, std::uint32_t c) override { panel_.setLamp(i, c); }
    std::uint32_t lamp(int i) const override { return panel_.lamp(i); }
    void setLinkCaption(const QString& t) override
    {
        panel_.setLinkCaption(t);
        // Only a caption equal to the one just before is dropped; "Link Down", "Connecting...",
        // "Link Down" keeps all three.
        if (captions.isEmpty() || captions.last() != t)
            captions << t;
    }
    QString linkCaption() const override { return panel_.linkCaption(); }
    int linkBevel() const override { return panel_.linkBevel(); }
    void setLinkBevel(int b) override { panel_.setLinkBevel(b); }
    bool restartButtonVisible() const override { return panel_.restartButtonVisible(); }
    void setRestartButtonVisible(bool v) override { panel_.setRestartButtonVisible(v); }

private:
    Frontpanel& panel_;
};

// Members are built in declaration order after SimLineRig: display needs the base's panel, loss
// needs engine and view, and task needs loss. Reordering them would hand a constructor an unbuilt
// member.
struct Rig : kvtest::SimLineRig {
    CaptionRecorder display{panel};
    kvtest::RecordingView view;
    LinkLoss loss{engine, &view};
    LinkTask task{engine, loss};
    int pollReplies = 0;

    // units is passed on to SimLineRig; the scan test passes 3 and expects three sites.
    explicit Rig(int units = 1) : SimLineRig(units)
    {
        sim.withChain([](kvsim::SimChain& c) { kvsim::installDefaultUnits(c); });
        // The engine reports to the recorder rather than to the panel directly, so each caption
        // change from now on is noted.
        engine.setDisplay(&display);
        loss.install();
        task.install();
        // Stand-in status poll: polls on every time-out, shows the link up at
        // the first reply, restarts the link when it gives up.
        engine.SetHandler(Task::StatusPoll, [this](int flags) {
            // The scan flag is set before RestartLink, so the establishment it starts scans the
            // chain again.
            if (flags & TaskEvent::GiveUp) {
                state.logon.ScanSitesPending = true;
                engine.RestartLink();
            } else if (flags & TaskEvent::ReplyComplete) {
                ++pollReplies;
                // Only the first reply while the link is not yet established shows it up; later
                // replies are just counted.
                if (!state.unit.LinkEstablished)
                    loss.ShowLinkUpState();
            } else if (flags & (TaskEvent::Start | TaskEvent::Timeout)) {
                // Start and Timeout take the same path: a poll goes out with the reply time-out
                // chosen during establishment and a fresh tick count.
                engine.TimeoutTicks = state.timeouts.ReplyTimeoutTicks;
                engine.RestartTickCount = true;
                engine.SendCommand(state.unit.PollCommand + "\r");
            }
        });
        panel.show();
        engine.StartTaskTimer();
        // Ticks begin only now, after the handlers are installed and the task timer started.
        panel.timer1().start(TickMs);
    }

    bool waitFor(const std::function<bool()>& done) { return kvtest::WaitUntil(done); }
    // Established alone is not enough: the link caption must also have been cleared to "".
    bool linkUp() const { return state.unit.LinkEstablished && panel.linkCaption().isEmpty(); }
    // The commands after the last "~" ESC.
    QStringList afterLastReset()
    {
        const QStringList log = sim.commandLog();
        // Returns the whole log when no "~<ESC>" was sent. Example: {"~<ESC>", "ignr", "<ESC>",
        // "vers"} gives {"ignr", "<ESC>", "vers"}.
        const qsizetype at = log.lastIndexOf("~<ESC>");
        return at < 0 ? log : log.mid(at + 1);
    }
};

// Checks that wanted appears as a subsequence of captions, with any other captions allowed in
// between. Example: captions {"Link Down", "x", "Connecting...", ""} match at 0, 2 and 3, so the
// result is true. An empty wanted list is always true.
bool inOrder(const QStringList& captions, const QStringList& wanted)
{
    qsizetype at = 0;
    for (const QString& w : wanted) {
        at = captions.indexOf(w, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

} // namespace

TEST(LinkEstablishmentEndToEnd, TcpChainIsScannedAndTheSecondUnitSelected)
{
    Rig rig(3);
    rig.openTcp();
    // With this flag set, establishment reads every unit's site name before logging on to the
    // first.
    rig.state.logon.ScanSitesPending = true;
    rig.engine.StartTask(Task::Link);
    ASSERT_TRUE(rig.waitFor([&] { return rig.linkUp(); })) << rig.display.captions.join(" | ").toStdString();

    EXPECT_TRUE(inOrder(rig.display.captions, {"Link Down", "Connecting...", ""}))
        << rig.display.captions.join(" | ").toStdString();
    const LogonState& l = rig.state.logon;
    ASSERT_EQ(l.SiteCount, 3);
    EXPECT_EQ(l.SiteNames[0], "KELVARA SITE 1");
    EXPECT_EQ(l.SiteNames[1], "KELVARA SITE 2");
    EXPECT_EQ(l.SiteNames[2], "KELVARA SITE 3");
    EXPECT_EQ(rig.view.siteList, (QStringList{"KELVARA SITE 1", "KELVARA SITE 2", "KELVARA SITE 3"}));
    EXPECT_EQ(rig.view.siteCaption, "KELVARA SITE 1");
    // Establishment set this value for the TCP line itself; the pseudo-terminal test expects 3.
    EXPECT_EQ(rig.state.timeouts.ReplyTimeoutTicks, 8);

    // The site list picks the second unit: displays cleared, link established again.
    rig.loss.ClearLinkDisplays();
    rig.loss.ShowLinkDownState();
    rig.state.logon.SelectedSite = 1;
    rig.sim.clearLog();
    rig.engine.StartTask(Task::Link);
    ASSERT_TRUE(rig.waitFor([&] { return rig.linkUp(); }));
    const QStringList after = rig.afterLastReset();
    ASSERT_GE(after.size(), 3);
    // Each command after the last reset is checked; the logon reads are then expected to name the
    // second unit.
    EXPECT_EQ(after.mid(0, 3), (QStringList{"ignr", "<ESC>", "vers"}));
    EXPECT_EQ(rig.state.logon.SiteName, "KELVARA SITE 2") << "the logon reads came from the second unit";
    EXPECT_EQ(rig.state.logon.UnitSerialNumber, 10002);
    EXPECT_EQ(rig.view.siteSelected, 1);
    EXPECT_EQ(rig.view.siteCaption, "KELVARA SITE 2");
    // withChain returns the lambda's value, read while the simulated chain is held.
    EXPECT_EQ(rig.sim.withChain([](kvsim::SimChain& c) { return c.activeUnit(); }), 1);
}

TEST(LinkEstablishmentEndToEnd, TcpRefusedModelBlinksRestartLinkWhichBringsTheLinkBack)
{
    Rig rig;
    rig.sim.withChain([](kvsim::SimChain& c) {
        kvsim::SimProfile p = kvsim::defaultProfile(0);
        // A model the program refuses, so establishment stops with the link disabled.
        p.model = "KV 1";
        kvsim::installProfile(c.unit(0), p);
    });
    rig.openTcp();
    rig.engine.StartTask(Task::Link);
    ASSERT_TRUE(rig.waitFor([&] { return rig.panel.linkCaption() == "Kelvara Link DISABLED"; }));
    ASSERT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_EQ(rig.ui.platformMessages[0], "|WinKelvara has detected an invalid model KV 1.\r\r"
                                          "This model is not supported by WinKelvara.");
    EXPECT_TRUE(rig.panel.butRestartLink->isVisible());
    // The bevel is captured, then seen to change and to return: one full blink.
    const int bevel = rig.panel.linkBevel();
    EXPECT_TRUE(rig.waitFor([&] { return rig.panel.linkBevel() != bevel; })) << "the link panel blinks";
    EXPECT_TRUE(rig.waitFor([&] { return rig.panel.linkBevel() == bevel; }));

    // The supported profile is restored before the click, so the restarted establishment succeeds.
    rig.sim.withChain([](kvsim::SimChain& c) { kvsim::installProfile(c.unit(0), kvsim::defaultProfile(0)); });
    QTest::mouseClick(rig.panel.butRestartLink, Qt::LeftButton);
    EXPECT_FALSE(rig.panel.butRestartLink->isVisible());
    ASSERT_TRUE(rig.waitFor([&] { return rig.linkUp(); }));
    // Still one message: the successful restart adds none.
    EXPECT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_EQ(rig.state.unit.CurrentLinkState, LinkState::Up);
}

TEST(LinkEstablishmentEndToEnd, PtySplitRepliesLinkUpThenSilenceAndADroppedLineRestartIt)
{
    Rig rig;
    rig.openPty();
    rig.sim.withChain([](kvsim::SimChain& c) {
        c.knobs.splitChunk = 7; // every reply in pieces, prompts split too
        c.knobs.chunkDelayMs = 1;
    });
    // Starts from a TCP-sized value, to show that establishment over the serial line replaces it.
    rig.state.timeouts.ReplyTimeoutTicks = 40; // an earlier TCP/IP link's value
    rig.engine.StartTask(Task::Link);
    ASSERT_TRUE(rig.waitFor([&] { return rig.linkUp(); }));
    EXPECT_TRUE(inOrder(rig.display.captions, {"Link Down", "Connecting...", ""}));
    EXPECT_EQ(rig.state.timeouts.ReplyTimeoutTicks, 3);
    EXPECT_EQ(rig.state.events.EventCount, 3);

    // Silence: the poll gives up, the link is shown lost and establishment starts by itself.
    rig.sim.withChain([](kvsim::SimChain& c) { c.knobs.silent = true; });
    rig.display.captions.clear();
    ASSERT_TRUE(rig.waitFor([&] { return rig.display.captions.contains("Kelvara Link Down"); }));
    EXPECT_FALSE(rig.state.unit.LinkEstablished);
    ASSERT_TRUE(rig.waitFor([&] { return rig.panel.linkCaption() == "Link Down"; }));
    // Establishment is running again by itself, with no click.
    EXPECT_EQ(rig.engine.CurrentTask, Task::Link);

    rig.sim.withChain([](kvsim::SimChain& c) { c.knobs.silent = false; });
    ASSERT_TRUE(rig.waitFor([&] { return rig.linkUp(); }));

    // The line drops: the port closes, the link is shown lost and establishment goes on.
    rig.display.captions.clear();
    // Closing the pseudo-terminal's far end makes the serial port close.
    rig.sim.closePty();
    ASSERT_TRUE(rig.waitFor([&] { return rig.display.captions.contains("Kelvara Link Down"); }));
    ASSERT_TRUE(rig.waitFor([&] { return rig.panel.linkCaption() == "Link Down"; }));
    EXPECT_EQ(rig.engine.CurrentTask, Task::Link);
    EXPECT_FALSE(rig.serial.isOpen());
}

TEST(LinkEstablishmentEndToEnd, TcpRemoteLoginCancelledLeavesTheLinkUpReadOnlyUntilTheLineDrops)
{
    Rig rig;
    // Pads a record to 26 characters and writes it as uppercase hex; the hook installed next
    // undoes this with fromHex and trimmed. Example: "11Secret" becomes 52 hex digits.
    auto scramble = [](const QByteArray& record) { return record.leftJustified(26, ' ').toHex().toUpper(); };
    rig.task.hooks().unscrambleRecord = [](const QByteArray& digits) { return QByteArray::fromHex(digits).trimmed(); };
    rig.sim.withChain([&](kvsim::SimChain& c) {
        kvsim::SimProfile p = kvsim::defaultProfile(0);
        p.record1 = scramble("11Secret");
        p.record2 = scramble("01Other");
        kvsim::installProfile(c.unit(0), p);
    });
    rig.state.access.RemoteLoginRequired = true;
    rig.openTcp();
    rig.engine.StartTask(Task::Link);
    ASSERT_TRUE(rig.waitFor([&] { return rig.linkUp(); }));
    EXPECT_EQ(rig.sim.commandLog().mid(0, 8),
              (QStringList{"~<ESC>", "rmpw", "rmp2", "lrfr", "vers", "iopt", "waev", "winr 00"}));
    // Access ends up read-only: the download menu and the clear-results control are disabled.
    EXPECT_TRUE(rig.state.access.ReadOnlyAccess);
    EXPECT_FALSE(rig.view.menus[UnitMenu::MDownload]);
    EXPECT_FALSE(rig.view.controls[PanelControl::ClrResults]);

    rig.display.captions.clear();
    // The simulated unit closes every TCP connection from its side.
    rig.sim.dropTcpConnections();
    ASSERT_TRUE(rig.waitFor([&] { return rig.display.captions.contains("Kelvara Link Down"); }));
    ASSERT_TRUE(rig.waitFor([&] { return rig.panel.linkCaption() == "Link Down"; }));
    EXPECT_EQ(rig.engine.CurrentTask, Task::Link);
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty()) << "a peer closing the socket shows no message";
}
