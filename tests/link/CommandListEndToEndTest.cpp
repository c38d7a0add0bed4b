// A setup window's read, write and refused write through the command-list task,
// over the real TCP line against the simulated unit.

#include "link/CommandListTask.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"
#include "link/ui/QtLines.h"
#include "sim/SimHost.h"
#include "sim/SimScenario.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"
#include "support/SimLink.h"
#include "support/StandIns.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct Rig {
    ProgramState state;
    kvtest::FakeSerialLine serial;
    QtSocketLine socket;
    kvtest::RecordingUi ui;
    LinkEngine engine{state, serial, socket, ui};
    MailboxRegistry mailboxes;
    kvtest::StandInWindows windows{mailboxes};
    kvtest::StandInReaders readers;
    CommandListTask task{engine, mailboxes};
    kvsim::SimHost sim{1};
    QTimer ticker;
    QStringList failures;

    Rig()
    {
        sim.withChain([](kvsim::SimChain& c) { kvsim::installDefaultUnits(c); });
        task.readers = readers.readers();
        task.Install();
        kvtest::InstallStandInPoll(engine);
        // Ticks run faster than the program's 250 ms; the list time-out is set
        // long so a slow machine never sees one.
        state.timeouts.CommandListTicks = 200;
        QObject::connect(&ticker, &QTimer::timeout, [this] { engine.OnTick(); });
        ticker.start(20);
        engine.StartTaskTimer();
    }
    // A setup window as its cycle runs: "1" shows the group, "2" hides it and
    // releases the list, "F" names the failing command and releases the list.
    kvtest::StandInWindow* openSetupWindow(const QString& name)
    {
        kvtest::StandInWindow* w = windows.open(name);
        w->onCode = [this, name](const QString& code) {
            if (code == "F") {
                const QString verb = state.cmd.CommandListType >= ListType::FirstWrite ? "write" : "read";
                failures << "Unable to " + verb + " parameter \"" + QString::fromLatin1(FailingCommandWord(state.cmd))
                        + "\".";
            }
            if (code == "2" || code == "F")
                CancelCommandList(state, name);
        };
        return w;
    }
    void connect()
    {
        ASSERT_TRUE(kvtest::ConnectToSimTcp(engine, sim));
        engine.StartTask(Task::StatusPoll);
    }
};

} // namespace

TEST(CommandListEndToEnd, SetupWindowReadsWritesAndHearsOfARefusal)
{
    Rig rig;
    rig.connect();
    kvtest::StandInWindow* site = rig.openSetupWindow("SetupSite");

    ASSERT_TRUE(RequestCommandList(rig.engine, "SetupSite", 1, {{"iste", {}}}).ok());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return site->codes.size() == 1; }));
    EXPECT_EQ(site->codes, QStringList{"1"});
    EXPECT_EQ(rig.readers.calls, QStringList{"ParseSiteEventsReply:iste"});

    ASSERT_TRUE(RequestCommandList(rig.engine, "SetupSite", 23, {{"slse", "disable"}}).ok());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return site->codes.size() == 2; }));
    EXPECT_EQ(site->codes.last(), "2");

    ASSERT_TRUE(RequestCommandList(rig.engine, "SetupSite", 23, {{"slse", "enable"}, {"flse", "sometimes"}}).ok());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return site->codes.size() == 3; }));
    EXPECT_EQ(site->codes.last(), "F");
    EXPECT_EQ(rig.failures, QStringList{"Unable to write parameter \"flse\"."});

    EXPECT_EQ(rig.sim.commandLog(), (QStringList{"iste", "slse disable", "slse enable", "flse sometimes",
                                                 "flse sometimes", "flse sometimes"}));
    EXPECT_EQ(rig.state.cmd.CommandListType, 0) << "the window released its list";
    EXPECT_EQ(rig.engine.CurrentTask, Task::StatusPoll);
    EXPECT_TRUE(rig.windows.loadedUnseen.isEmpty());
}
