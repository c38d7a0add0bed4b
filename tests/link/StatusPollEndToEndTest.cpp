// The status poll end to end: the engine over the real TCP line against the
// simulated unit, whose results change with every poll, with the front panel
// and the Results and Events panels offscreen. Polling starts as link
// establishment starts it, or after the whole link establishment; the panels
// must show what the unit sent last and follow it as it changes.

#include "StatusPollFakes.h"
#include "core/EventText.h"
#include "core/NumberText.h"
#include "shell/ui/Events.h"
#include "shell/ui/Results.h"
#include "shell/ui/ShellViews.h"
#include "link/LinkLoss.h"
#include "link/LinkTask.h"
#include "link/ui/Frontpanel.h"
#include "link/ui/QtLines.h"
#include "sim/SimHost.h"
#include "sim/SimScenario.h"
#include "sim/SimStatus.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"
#include "support/SimLink.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct PollEndToEnd : kvtest::SimLineRig {
    Results results;
    Events events{state.events};
    kvtest::FakeShell shell;
    MailboxRegistry mailboxes;
    StatusPoll poll{engine, &mailboxes};
    std::shared_ptr<kvsim::SimStatus> unit;
    int restarts = 0;

    PollEndToEnd()
    {
        sim.withChain([this](kvsim::SimChain& c) {
            unit = kvsim::installStatusReplies(c.unit(0));
            unit->pollsPerQuarter = 4;
        });
        poll.install();
        poll.setShell(&shell);
        poll.setResultsView(&results);
        poll.setEventsView(&events);
        shell.unit = &state.unit;
        engine.onRestartLink = [this] {
            ++restarts;
            engine.StopAllTasks();
        };
        // A fast tick keeps the test short; every time-out stays a count of ticks.
        state.timeouts.TimerIntervalMs = 20;
        state.timeouts.ReplyTimeoutTicks = 8;
    }
    ~PollEndToEnd() { panel.stopTimer1(); }

    template <class F>
    auto onUnit(F f)
    {
        return sim.withChain([&](kvsim::SimChain&) { return f(*unit); });
    }
    void openAndStartPolling(bool startPolling = true)
    {
        ASSERT_TRUE(kvtest::ConnectToSimTcp(engine, sim));
        panel.startTimer1();
        if (!startPolling)
            return;
        // As link establishment hands over: polling from phase 0.
        state.unit.PollPhase = 0;
        engine.NextTask();
    }
    bool waitFor(const std::function<bool()>& done) { return kvtest::WaitUntil(done); }

    // The panel shows what the unit sent with its last reply.
    bool showsLastReply(int recordsBefore = 0)
    {
        return onUnit([&](kvsim::SimStatus& u) {
            for (int q = 0; q < 9; ++q)
                if (results.NRslt[q]->text() != FormatCounter(u.lastSent.network[q])
                    || results.SRslt[q]->text() != FormatCounter(u.lastSent.site[q]))
                    return false;
            return results.lblCaption->text() == PeriodCaption(PeriodKey{u.lastKey})
                && results.SRslt[9]->text() == GroupedNumber(ClockSlipsCounted(u.lastSlips))
                && state.events.EventCount == recordsBefore + u.eventsSent;
        });
    }
    int polls() { return onUnit([](kvsim::SimStatus& u) { return u.polls; }); }
};

// Link establishment with the real link-loss code and panels in front of the
// poll, on the default units (the status of unit 0 is the test's).
struct LinkedPoll {
    ShellWindows windows;
    ShellLinkLossView lossView;
    LinkLoss loss;
    LinkTask link;
    ShellStatusPollView pollView;

    explicit LinkedPoll(PollEndToEnd& t)
        : windows(shellWindows(t)), lossView(t.state, t.ui, t.mailboxes, windows), loss(t.engine, &lossView),
          link(t.engine, loss), pollView(t.state, t.ui, loss, windows)
    {
        loss.install();
        link.install();
        t.poll.setShell(&pollView);
    }
    static ShellWindows shellWindows(PollEndToEnd& t)
    {
        ShellWindows w;
        w.results = &t.results;
        w.events = &t.events;
        return w;
    }
    // Opens the line and starts link establishment with a scan of the chain.
    static void start(PollEndToEnd& t)
    {
        t.openAndStartPolling(false);
        t.state.logon.ScanSitesPending = true;
        t.engine.StartTask(Task::Link);
    }
};

void installUnitsWithStatus(PollEndToEnd& t, const std::function<void(kvsim::SimStatus&)>& more = {})
{
    t.sim.withChain([&](kvsim::SimChain& c) {
        kvsim::installDefaultUnits(c);
        t.unit = kvsim::installStatusReplies(c.unit(0));
        t.unit->pollsPerQuarter = 4;
        if (more)
            more(*t.unit);
    });
}

} // namespace

TEST(StatusPollEndToEnd, PanelsShowTheUnitsResultsAlarmsAndEventsAndFollowThem)
{
    PollEndToEnd t;
    t.openAndStartPolling();
    ASSERT_TRUE(t.waitFor([&] { return t.state.unit.LinkEstablished && t.showsLastReply(); }));
    EXPECT_EQ(t.shell.linkUpCalls, 1);
    EXPECT_TRUE(t.results.lblCaption->text().startsWith("Current 15-minutes  "));
    EXPECT_EQ(t.shell.framingCaption, "ESF");
    EXPECT_EQ(t.results.RowLabels[4]->text(), "CRC Errors (Path):");
    EXPECT_EQ(t.shell.siteCaption, "KELVARA SITE 1");
    EXPECT_EQ(t.panel.lamp(2), 0x808080u);

    // Counting turns the bar red; a new quarter of an hour starts from zero.
    ASSERT_TRUE(t.waitFor([&] { return t.results.barColour() == 0xFF0000u; }));
    const QString firstPeriod = t.results.lblCaption->text();
    ASSERT_TRUE(t.waitFor([&] { return t.results.lblCaption->text() != firstPeriod && t.showsLastReply(); }));
    EXPECT_EQ(t.results.lblStatus->text(), "") << "only the first period was partial";

    // The network yellow alarm comes with its lamp and goes; the site loses its signal.
    ASSERT_TRUE(t.waitFor([&] { return t.results.Nstat[0]->text() == "Yellow Alarm"; }));
    EXPECT_EQ(t.panel.lamp(2), 0xFF0000u);
    EXPECT_EQ(t.results.Sstat[0]->text(), "");
    ASSERT_TRUE(t.waitFor([&] { return t.results.Sstat[0]->text() == "Signal Loss"; }));
    EXPECT_EQ(t.results.Nstat[0]->text(), "") << "the yellow alarm has gone";
    EXPECT_EQ(t.panel.lamp(6), 0xFF0000u);
    ASSERT_TRUE(t.waitFor([&] { return t.results.Nstat[0]->text() == "All OK"; }));

    // Every record the unit sent is held, in order, and the newest is drawn last.
    ASSERT_TRUE(t.waitFor([&] { return t.showsLastReply(); }));
    const EventMemoryState& m = t.state.events;
    ASSERT_GE(m.EventCount, 4);
    QList<int> codes;
    for (int i = 1; i <= m.EventCount; ++i)
        codes << *EventCodeOf(m.EventMemory[i]);
    EXPECT_GE(codes.indexOf(57), codes.indexOf(56));
    EXPECT_GT(codes.indexOf(56), -1);
    EXPECT_GT(codes.indexOf(41), codes.indexOf(56));
    int last = -1;
    for (int i = 0; i < EventRowsShown; ++i)
        if (!t.events.lblDate[i]->text().isEmpty())
            last = i;
    ASSERT_GE(last, 0);
    const int newest = codes.last();
    EXPECT_EQ(t.events.lblNetwork[last]->text() + t.events.lblSite[last]->text(),
              EventText(newest, 0) + EventText(newest, 1));
    EXPECT_EQ(t.events.lblDate[last]->text(), EventTimeText(m.EventMemory[m.EventCount]));
    EXPECT_TRUE(t.events.Gauge1->isVisibleTo(&t.events));
    EXPECT_EQ(t.restarts, 0);
}

TEST(StatusPollEndToEnd, ViewChoicesChangeThePollsCategoryDigit)
{
    PollEndToEnd t;
    t.openAndStartPolling();
    ASSERT_TRUE(t.waitFor([&] { return t.showsLastReply(); }));

    SetViewPollCommand(t.state.unit, 1);
    ASSERT_TRUE(t.waitFor([&] { return t.sim.commandLog().contains("winr 01"); }));
    ASSERT_TRUE(t.waitFor([&] { return t.showsLastReply() && t.results.lblCaption->text().startsWith("Current Hour  "); }));

    SetViewPollCommand(t.state.unit, 2);
    ASSERT_TRUE(t.waitFor([&] { return t.sim.commandLog().contains("winr 02"); }));
    ASSERT_TRUE(t.waitFor([&] { return t.showsLastReply() && t.results.NRslt[0]->text() == "+999,999"; }));
    EXPECT_EQ(t.results.lblCaption->text(), "Running Total Since  08:00  03/15/11");

    SetViewPollCommand(t.state.unit, 0);
    t.sim.clearLog();
    ASSERT_TRUE(t.waitFor([&] { return t.showsLastReply() && t.results.lblCaption->text().startsWith("Current 15-minutes  "); }));
    const QStringList log = t.sim.commandLog();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), "winr 00");
}

TEST(StatusPollEndToEnd, OneGarbledReplyIsToleratedTwoInARowRestartTheLink)
{
    PollEndToEnd t;
    t.openAndStartPolling();
    ASSERT_TRUE(t.waitFor([&] { return t.showsLastReply(); }));

    t.sim.withChain([](kvsim::SimChain& c) { c.knobs.garbleCount = 1; });
    const int before = t.polls();
    ASSERT_TRUE(t.waitFor([&] { return t.polls() >= before + 3 && t.showsLastReply(); }));
    EXPECT_EQ(t.restarts, 0);
    EXPECT_EQ(t.state.cmd.RetryCount, 0);

    // Hold the unit's values still, so the last good reply is known.
    t.onUnit([](kvsim::SimStatus& u) { u.lively = false; });
    ASSERT_TRUE(t.waitFor([&] { return t.showsLastReply(); }));
    t.sim.withChain([](kvsim::SimChain& c) { c.knobs.garbleCount = 2; });
    ASSERT_TRUE(t.waitFor([&] { return t.restarts == 1; }));
    EXPECT_TRUE(t.showsLastReply()) << "the garbled replies left the panels at the last good one";
}

// The whole path: link establishment with its logon reads hands the line to the
// poll; two garbled replies make the link-loss clean-up empty the panels and
// link establishment start again, after which the panels follow the unit anew.
TEST(StatusPollEndToEnd, AfterLinkEstablishmentAndAgainAfterARestart)
{
    PollEndToEnd t;
    installUnitsWithStatus(t);
    LinkedPoll linked(t);
    LinkedPoll::start(t);
    ASSERT_TRUE(t.waitFor([&] { return t.state.unit.LinkEstablished && t.panel.linkCaption().isEmpty(); }));
    ASSERT_TRUE(t.waitFor([&] {
        return t.onUnit([](kvsim::SimStatus& u) { return u.eventsSent > 0; }) && t.showsLastReply(3);
    }));
    EXPECT_EQ(t.state.events.EventMemory[1], "0015301401150325") << "the logon reads loaded the memory first";

    t.onUnit([](kvsim::SimStatus& u) { u.lively = false; });
    ASSERT_TRUE(t.waitFor([&] { return t.showsLastReply(3); }));
    const int sentBefore = t.onUnit([](kvsim::SimStatus& u) { return u.eventsSent; });
    t.sim.clearLog();
    t.sim.withChain([](kvsim::SimChain& c) { c.knobs.garbleCount = 2; });
    ASSERT_TRUE(t.waitFor([&] { return t.sim.commandLog().contains("waev"); }))
        << "link establishment runs its logon reads again";
    // The memory was reloaded; the unit, held still, sent no record since.
    ASSERT_TRUE(t.waitFor([&] { return t.state.unit.LinkEstablished && t.showsLastReply(3 - sentBefore); }));
    EXPECT_EQ(t.state.events.EventCount, 3) << "the reloaded memory; the unit sent nothing new since";
    EXPECT_EQ(t.restarts, 0) << "the real link-loss code took the restart";
}

// The unit holds a new event when the link comes up and reports it once, with
// the first status reply: the events list shows it, once.
TEST(StatusPollEndToEnd, AnEventTheUnitHoldsAtLinkUpIsShownOnce)
{
    PollEndToEnd t;
    QByteArray record;
    installUnitsWithStatus(t, [&](kvsim::SimStatus& u) {
        u.lively = false; // nothing else happens on the line
        u.queueEvent(41);
        record = u.pendingEvents.last();
    });
    LinkedPoll linked(t);
    LinkedPoll::start(t);
    ASSERT_TRUE(t.waitFor([&] { return t.state.unit.LinkEstablished && t.sim.commandLog().count("winr 00") >= 4; }));
    ASSERT_EQ(t.onUnit([](kvsim::SimStatus& u) { return u.eventsSent; }), 1);
    const EventMemoryState& m = t.state.events;
    ASSERT_EQ(m.EventCount, 4) << "the memory read at logon, then the new record";
    EXPECT_EQ(m.EventMemory[4], record);
    int newest = -1;
    for (int i = 0; i < EventRowsShown; ++i)
        if (!t.events.lblDate[i]->text().isEmpty())
            newest = i;
    ASSERT_GE(newest, 0);
    EXPECT_EQ(t.events.lblDate[newest]->text(), EventTimeText(record));
    EXPECT_EQ(t.events.lblNetwork[newest]->text() + t.events.lblSite[newest]->text(),
              EventText(41, 0) + EventText(41, 1));
    int shown = 0;
    for (int i = 0; i < EventRowsShown; ++i)
        shown += t.events.lblDate[i]->text() == EventTimeText(record);
    EXPECT_EQ(shown, 1);
}

// The resends of link establishment's logon reads share the retry count with
// the poll, but they are not the poll's: with "iopt" refused once, one
// undecodable status reply right after link-up is tolerated as any other, and
// the link stays up.
TEST(StatusPollEndToEnd, OneUndecodableReplyRightAfterLinkUpIsTolerated)
{
    PollEndToEnd t;
    installUnitsWithStatus(t);
    t.sim.withChain([](kvsim::SimChain& c) {
        kvsim::SimUnit& u = c.unit(0);
        const kvsim::SimUnit::CommandHandler options = u.command("iopt");
        u.setCommand("iopt", [options, n = 0](const std::optional<QByteArray>& arg) mutable {
            return ++n == 1 ? QByteArray("iopt?") : options(arg);
        });
        // The first poll shows the link up; the second is the first decoded.
        const kvsim::SimUnit::CommandHandler poll = u.command("winr");
        u.setCommand("winr", [poll, n = 0](const std::optional<QByteArray>& arg) mutable {
            return ++n == 2 ? QByteArray("NOT A STATUS") : poll(arg);
        });
    });
    // Slow ticks would not be missed replies on a loaded machine.
    t.state.timeouts.StreamTicks = 50;
    LinkedPoll linked(t);
    LinkedPoll::start(t);
    ASSERT_TRUE(t.waitFor([&] { return t.state.unit.LinkEstablished && t.sim.commandLog().count("winr 00") >= 4; }));
    const QStringList log = t.sim.commandLog();
    EXPECT_EQ(log.count("iopt"), 2) << "sent again once";
    EXPECT_EQ(log.count("waev"), 1) << "no second link establishment: " << log.join(' ').toStdString();
    EXPECT_LT(log.lastIndexOf("~<ESC>"), log.indexOf("waev"));
    EXPECT_TRUE(t.state.unit.LinkEstablished);
    EXPECT_EQ(t.state.cmd.RetryCount, 0);
}
