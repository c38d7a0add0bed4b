// Receiving goes on beneath a modal window: the whole program over TCP loopback
// and over a pseudo-terminal against an old-firmware unit, with the
// old-firmware warning (posted by the status poll, shown after its handler
// returned) held open for 25 s, and with a plain dialog opened from inside a
// command list's mailbox post. The unit must keep answering polls, the program
// must keep decoding them (no poll sent again, no time-out, no link loss), and
// the link stays up after the window closes.

#include "core/ResultsRecord.h"
#include "shell/ui/Application.h"
#include "core/ui/OldFirmForm.h"
#include "shell/ui/Results.h"
#include "link/TaskRequests.h"
#include "link/ui/Frontpanel.h"
#include "sim/SimHost.h"
#include "sim/SimLogon.h"
#include "sim/SimScenario.h"
#include "sim/SimStatus.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;

namespace {

constexpr int OldFirmwareHoldMs = 25000;
constexpr int DialogHoldMs = 20000;

// The recording services, but the old-firmware warning is the real window
// (closed at once unless a test holds it), and a posted window is shown by the
// event loop after the current event, as in the program.
class ModalUi : public kvtest::RecordingUi {
public:
    ProgramState* state = nullptr;
    std::function<void(QDialog&)> onShown;
    int oldFirmwareShown = 0;

    void Post(std::function<void()> show) override { UiServices::Post(std::move(show)); }
    void ShowOldFirmwareWarning(bool modal) override
    {
        ++oldFirmwareShown;
        if (!modal || !state)
            return;
        QPointer<OldFirmForm> form = new OldFirmForm(*state, nullptr);
        if (onShown)
            onShown(*form);
        else
            QTimer::singleShot(0, form.data(), [f = form.data()] { f->done(0); });
        form->exec();
        delete form.data();
    }
};

// A window that opens a plain modal dialog when its command list completes.
class DialogOnPost : public MailboxWindow {
public:
    std::function<void(QDialog&)> onShown;
    QStringList codes;

    void onMailbox(const QString& code) override
    {
        codes << code;
        if (code != "1")
            return;
        QDialog dialog;
        dialog.setWindowTitle("Held open");
        if (onShown)
            onShown(dialog);
        dialog.exec();
    }
};

struct ModalReceive : ::testing::Test, kvtest::SimProgramWith<ModalUi> {
    DialogOnPost window; // outlives the program (ended in TearDown), which may still post to it
    std::shared_ptr<kvsim::SimStatus> unit;

    // What was seen while the window was held open.
    struct Watch {
        int pollsAtOpen = 0;
        int pollsAtClose = 0;
        int maxTimeouts = 0;
        bool linkLost = false;
        bool decodedAtClose = false;
        bool windowWasShown = false;
        bool handlerRunningAtShow = false;
        // Status-poll replies the program heard after a time-out of the poll.
        int repliesAfterTimeout = 0;
        int commandsAtOpen = 0;
    } watch;

    void TearDown() override { app.reset(); }

    // An old-firmware unit: it refuses "rmpw", so there is no remote login.
    void makeProgram(bool serial)
    {
        installUnits([&](kvsim::SimChain& chain) {
            kvsim::SimProfile p = kvsim::defaultProfile(0);
            p.record1.clear();
            p.record2.clear();
            kvsim::installProfile(chain.unit(0), p);
            unit = kvsim::installStatusReplies(chain.unit(0));
        });
        ASSERT_TRUE(pointAtSim(serial));
        build();
        LinkEngine& engine = app->engine();
        engine.AddReceiveHook([this, &engine] {
            if (engine.CurrentTask != Task::StatusPoll || !LinkEngine::EndsWithPrompt(engine.ReceiveBuffer))
                return;
            if (engine.ConsecutiveTimeouts > 0)
                ++watch.repliesAfterTimeout;
        });
    }

    int polls()
    {
        return host.withChain([&](kvsim::SimChain&) { return unit->polls; });
    }
    // The Results panel shows what the unit sent with its last reply.
    bool showsLastReply()
    {
        return host.withChain([&](kvsim::SimChain&) {
            Results* r = app->results();
            return r->NRslt[0]->text() == FormatCounter(unit->lastSent.network[0])
                && r->lblCaption->text() == PeriodCaption(PeriodKey{unit->lastKey}).value_or("?");
        });
    }

    // Holds the dialog open for `ms` while watching the link, then closes it
    // with its own button or done().
    void hold(QDialog& dialog, int ms)
    {
        watch.windowWasShown = true;
        watch.handlerRunningAtShow = app->engine().HandlerRunning();
        watch.commandsAtOpen = int(host.commandLog().size());
        watch.pollsAtOpen = polls();
        auto* sampler = new QTimer(&dialog);
        QObject::connect(sampler, &QTimer::timeout, &dialog, [this] {
            const LinkEngine& e = app->engine();
            watch.maxTimeouts = std::max(watch.maxTimeouts, e.ConsecutiveTimeouts);
            if (!app->state.unit.LinkEstablished || app->frontpanel()->linkCaption() == "Kelvara Link Down")
                watch.linkLost = true;
        });
        sampler->start(50);
        QTimer::singleShot(ms, &dialog, [this, &dialog] {
            watch.pollsAtClose = polls();
            // Still beneath the window: the latest reply reaches the panel.
            watch.decodedAtClose = kvtest::WaitUntil([this] { return showsLastReply(); });
            if (auto* ok = dialog.findChild<QPushButton*>("butOK"))
                ok->click();
            else
                dialog.done(0);
        });
    }

    // timeoutsAllowed: a window opened by the status decoder holds the poll
    // that opened it, so one time-out sends the next poll; after that every
    // poll is answered.
    void expectReceivedWhileHeld(int timeoutsAllowed)
    {
        ASSERT_TRUE(watch.windowWasShown);
        EXPECT_FALSE(watch.linkLost) << "the link was lost beneath the window";
        EXPECT_LE(watch.maxTimeouts, timeoutsAllowed) << "polls timed out beneath the window";
        // One poll every few ticks: far more than one a time-out.
        EXPECT_GE(watch.pollsAtClose - watch.pollsAtOpen, 12)
            << "polls answered beneath the window: " << watch.pollsAtClose - watch.pollsAtOpen;
        EXPECT_TRUE(watch.decodedAtClose) << "the replies were not decoded beneath the window";
        // And after it closed the link is still up and polling.
        const int after = polls();
        EXPECT_TRUE(kvtest::WaitUntil([&] { return polls() >= after + 2; }));
        EXPECT_TRUE(app->state.unit.LinkEstablished);
        EXPECT_EQ(app->frontpanel()->linkCaption(), "");
    }

    void runOldFirmware(bool serial)
    {
        makeProgram(serial);
        ui.onShown = [this](QDialog& d) { hold(d, OldFirmwareHoldMs); };
        ASSERT_TRUE(app->start());
        // Over the serial line: a dialled session, which is remote like TCP/IP.
        if (serial)
            app->state.access.DialUpSession = true;
        ASSERT_TRUE(kvtest::WaitUntil([&] { return ui.oldFirmwareShown > 0; }))
            << app->frontpanel()->linkCaption().toStdString();
        ASSERT_TRUE(linkUp());
        expectReceivedWhileHeld(0);
        EXPECT_FALSE(watch.handlerRunningAtShow) << "the warning was shown inside a task's handler";
        EXPECT_TRUE(host.commandLog().contains("rmpw"));
        EXPECT_EQ(ui.oldFirmwareShown, 1);

        // What the unit heard from the warning's opening on: polls only, each
        // once. The first poll after the link came up is sent at the end of
        // the link-up pause, which the engine counts as a time-out; any other
        // reply heard after a time-out would answer a poll sent again.
        const QStringList commands = host.commandLog().mid(watch.commandsAtOpen);
        const QStringList polled = commands.filter(QRegularExpression("^winr "));
        EXPECT_EQ(polled.size(), commands.size()) << "not only polls: " << commands.join(", ").toStdString();
        EXPECT_GE(polled.size(), 15);
        EXPECT_EQ(watch.repliesAfterTimeout, 1) << "polls sent again: " << watch.repliesAfterTimeout - 1;
    }

    void runMailboxDialog(bool serial)
    {
        makeProgram(serial);
        window.onShown = [this](QDialog& d) { hold(d, DialogHoldMs); };
        ASSERT_TRUE(app->start());
        // In place of the program's own site setup window.
        app->mailboxes.setLoaded("SetupSite", &window);
        ASSERT_TRUE(linkUp());
        ASSERT_TRUE(RequestCommandList(app->engine(), "SetupSite", 1 /* the site events */, {{"iste", {}}}).ok());
        ASSERT_TRUE(kvtest::WaitUntil([&] { return !window.codes.isEmpty(); }));
        EXPECT_EQ(window.codes, QStringList{"1"});
        expectReceivedWhileHeld(0);
    }
};

TEST_F(ModalReceive, TcpOldFirmwareWarningHeldOpenPollsGoOn) { runOldFirmware(false); }

TEST_F(ModalReceive, PtyOldFirmwareWarningHeldOpenPollsGoOn) { runOldFirmware(true); }

TEST_F(ModalReceive, TcpDialogFromMailboxPostHeldOpenPollsGoOn) { runMailboxDialog(false); }

TEST_F(ModalReceive, PtyDialogFromMailboxPostHeldOpenPollsGoOn) { runMailboxDialog(true); }

} // namespace
