// A box a task needs never costs the next task its reply: the engine keeps
// every byte no handler has heard, and the task handlers post their boxes
// instead of showing them inside the handler.

#include "LinkTaskRig.h"
#include "UnitCommandRows.h"
#include "support/StandIns.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

const QByteArray Record(52, 'A');
const QByteArray FirstPart = "winr 00\r\nLINE1\r\nLINE2";
const QByteArray LastPart = "\r\nLINE3\r\n>";

struct BoxRig : kvtest::EngineRig {
    MailboxRegistry mailboxes;
    kvtest::StandInWindows windows{mailboxes};
    kvtest::RecordingView view;
    LinkLoss loss{engine, &view};
    UnitCommandTasks tasks{engine, mailboxes, &loss};
    PasswordCommands passwords;
    QList<QByteArray> pollReplies;

    BoxRig()
    {
        kvtest::installEveryUnitCommand(tasks, passwords);
        record(Task::StatusPoll, [this](int flags) {
            if (flags & TaskEvent::ReplyComplete)
                pollReplies << engine.ReceiveBuffer;
        });
        state.port.ConnectionType = 1;
        serial.openState = true;
        state.timeouts.ReplyTimeoutTicks = 3;
        // The box's own loop: the status poll's reply starts to come meanwhile.
        ui.whileShown = [this] { serial.receive(FirstPart); };
    }
};

struct Case {
    const char* name;
    int code;
    std::function<void(ProgramState&)> setup;
    QByteArray reply; // empty: the box comes at the start
};

QList<Case> cases()
{
    auto none = [](ProgramState&) {};
    return {
        {"clear events refused", Task::ClearEventMemory, none, "evnc?"},
        {"clear results refused", Task::ClearResults, none, "clrr?"},
        {"local password refused", Task::SetUnitPassword,
         [](ProgramState& s) { s.commands.passwords.NewLocalPassword = QByteArray("newpass"); }, "pwrd?"},
        {"first remote record refused", Task::SetRemotePassword1,
         [](ProgramState& s) { s.commands.passwords.ScrambledRemotePassword = Record; }, "rmpw?"},
        {"second remote record refused", Task::SetRemotePassword2,
         [](ProgramState& s) { s.commands.passwords.ScrambledRemotePassword = Record; }, "rmp2?"},
        {"remote record without a key", Task::SetRemotePassword1, none, ""},
    };
}

} // namespace

TEST(ReplyUnderBox, TheNextTasksReplyArrivingUnderTheBoxReachesItWhole)
{
    // Shown inside the handler (a nested loop) or posted and shown after it:
    // either way the status poll gets its reply whole, once.
    for (const bool held : {false, true}) {
        for (const Case& c : cases()) {
            SCOPED_TRACE(std::string(c.name) + (held ? ", posted" : ", shown inside"));
            BoxRig rig;
            rig.ui.holdPosts = held;
            c.setup(rig.state);
            rig.engine.StartTask(c.code);
            if (!c.reply.isEmpty())
                rig.reply(c.reply);
            EXPECT_EQ(rig.engine.CurrentTask, Task::StatusPoll);
            EXPECT_FALSE(rig.engine.HandlerRunning());
            if (held) {
                EXPECT_TRUE(rig.ui.platformMessages.isEmpty()) << "shown inside the handler";
                rig.ui.showPosted();
            }
            ASSERT_EQ(rig.ui.platformMessages.size(), 1);
            EXPECT_TRUE(rig.pollReplies.isEmpty());
            rig.serial.receive(LastPart);
            EXPECT_EQ(rig.pollReplies, QList<QByteArray>{FirstPart + LastPart});
        }
    }
}

TEST(ReplyUnderBox, TextArrivingUnderAHandlersLoopIsHeardByTheTaskThatIsCurrent)
{
    // A handler that shows a window in its own loop and only then hands over:
    // whole replies under the loop reach the task current then, a partial one
    // waits for its end, and the handler's own buffer is never mixed in.
    kvtest::EngineRig rig;
    QList<QByteArray> heard;
    rig.record(1, [&](int flags) {
        if (!(flags & TaskEvent::ReplyComplete))
            return;
        rig.engine.ReceiveBuffer = "scratch of the first task";
        rig.engine.QueueTask(2);
        rig.engine.NextTask();
        rig.ui.ShowPlatformMessage(MessageIcon::None, QString(), "box");
    });
    rig.record(2, [&](int flags) {
        if (flags & TaskEvent::ReplyComplete) {
            heard << rig.engine.ReceiveBuffer;
            rig.engine.NextTask();
        }
    });
    rig.record(Task::StatusPoll, [&](int flags) {
        if (flags & TaskEvent::ReplyComplete)
            heard << rig.engine.ReceiveBuffer;
    });
    rig.ui.whileShown = [&] {
        rig.serial.receive("two\r\n>");
        rig.serial.receive("poll, first");
        rig.engine.OnTick(); // a tick under the loop sees only the unheard text
    };
    rig.engine.StartTask(1);
    rig.serial.receive("one\r\n>");
    rig.serial.receive(" half\r\n>");
    EXPECT_EQ(heard, (QList<QByteArray>{"two\r\n>", "poll, first half\r\n>"}));
}
