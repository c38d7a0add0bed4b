// Dial-up end to end: the program on the real serial line over a
// pseudo-terminal, the simulated Hayes modem on the other side and a simulated
// unit behind it. Initialise, dial from the site list, reach the unit as a
// remote session, a busy number, line noise, and the hang-up.
#include "connection/ModemTasks.h"
#include "connection/SiteDatabase.h"
#include "connection/ui/ConnectionInstall.h"
#include "connection/ui/DialWindows.h"
#include "core/ProgramSettings.h"
#include "core/SecretStore.h"
#include "shell/ui/Application.h"
#include "core/ui/DisInput.h"
#include "shell/ui/MDIMenu.h"
#include "sim/SimHost.h"
#include "sim/SimModem.h"
#include "sim/SimScenario.h"
#include "connection/ConnectionTestSupport.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Shows the real wait box and reads its text while it is shown.
struct SeenWaitBoxUi : kvtest::WaitBoxUi {
    QStringList waitBoxesSeen;
    QObject timers; // the look at a box ends with this stand-in
    void ShowWaitBox(const QString& text, const std::function<void()>& startTask) override
    {
        QTimer::singleShot(200, &timers, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<DisInput*>(w); box && box->isVisible())
                    waitBoxesSeen << box->lblMessage->text();
        });
        kvtest::WaitBoxUi::ShowWaitBox(text, startTask);
    }
};

struct DialEndToEnd : ::testing::Test, kvtest::SimProgramWith<SeenWaitBoxUi> {
    kvsim::SimModem modem;
    kvtest::DialScript script;
    int largestModemText = 0;

    void SetUp() override
    {
        installUnits();
        modem.setGuardMs(500);
        modem.setDialAnswer("5551234", kvsim::DialAnswer::connectTo(host, 1500));
        modem.setDialAnswer("5550000", kvsim::DialAnswer::result(kvsim::DialAnswer::Busy, 800));
        kvsim::DialAnswer noise = kvsim::DialAnswer::result(kvsim::DialAnswer::Noise, 200);
        noise.noiseBytes = 1 << 20;
        modem.setDialAnswer("5559999", noise);
        ASSERT_TRUE(pointSerialAt(modem.startPty()));

        build();
        app->execDialog = [this](QDialog& d) { return script.answer(d); };
        script.onSample = [this] {
            largestModemText = std::max(largestModemText, int(app->state.connection.ModemReplyBuffer.size()));
        };
        ASSERT_TRUE(kvtest::StartProgram(*app));
        ASSERT_TRUE(addSites({{"Depot", "5551234", ""}, {"Busy Site", "5550000", ""}, {"Noisy Line", "5559999", ""}}));
    }
    void TearDown() override { closeProgram(); }

    void dial(const QString& site)
    {
        script.siteToChoose = site;
        script.statuses.clear();
        app->mainWindow()->commEntry("MCommDial");
    }
    // Milliseconds of the modem log line that starts with the text, from index on.
    static int find(const QList<kvsim::ModemLogLine>& log, const QString& text, int from = 0)
    {
        for (int i = from; i < log.size(); ++i)
            if (log[i].text.startsWith(text))
                return i;
        return -1;
    }
};

TEST_F(DialEndToEnd, InitialiseThenDialFromTheSiteListReachesTheUnitAsARemoteSession)
{
    // Initialize Modem: the box, then the escape framed by silence, then the
    // initialisation string.
    modem.clearLog();
    app->mainWindow()->commEntry("MCommInit");
    EXPECT_EQ(ui.waitBoxes, QStringList{"Initializing Modem."});
    EXPECT_EQ(ui.waitBoxesSeen, QStringList{"Initializing Modem."});
    EXPECT_FALSE(app->state.windows.WaitBoxOpen);
    {
        const auto log = modem.log();
        const int plus = find(log, "rx +++");
        ASSERT_GE(plus, 0) << modem.logTexts().join('\n').toStdString();
        EXPECT_EQ(log[plus].text, "rx +++") << "the escape alone, with no CR";
        // The last bytes before the escape came at least three seconds earlier
        // (less one tick of the link timer for where the start fell).
        for (int i = plus - 1; i >= 0; --i)
            if (log[i].text.startsWith("rx ")) {
                EXPECT_GE(log[plus].ms - log[i].ms, 2750) << modem.logTexts().join('\n').toStdString();
                break;
            }
        const int next = find(log, "rx ", plus + 1);
        ASSERT_GT(next, plus);
        EXPECT_EQ(log[next].text, "rx AT&F<CR>");
        EXPECT_GE(log[next].ms - log[plus].ms, 2000);
        EXPECT_GE(find(log, "result OK", next), 0);
    }

    // Dial from the site list.
    host.clearLog();
    dial("Depot");
    EXPECT_TRUE(script.statuses.contains("Dialing: 5551234")) << script.statuses.join('|').toStdString();
    EXPECT_EQ(app->state.connection.DialedSiteName, "Depot");
    EXPECT_TRUE(modem.online());
    EXPECT_TRUE(app->state.access.DialUpSession);
    EXPECT_FALSE(app->state.windows.DialWindowOpen);
    // Link establishment reaches the unit through the call and asks for the
    // remote-password records.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return host.commandLog().contains("rmpw"); }))
        << host.commandLog().join(',').toStdString();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return app->state.unit.LinkEstablished; }));

    // Hangup: the modem escapes, hangs up and is back in command mode.
    ui.platformMessages.clear();
    app->mainWindow()->commEntry("MCommHang");
    EXPECT_EQ(ui.waitBoxes.last(), "Hanging Up Modem.");
    EXPECT_FALSE(modem.online()) << modem.logTexts().mid(modem.logTexts().size() - 30).join('\n').toStdString();
    EXPECT_FALSE(modem.callUp());
    const QStringList texts = modem.logTexts();
    EXPECT_TRUE(texts.filter(" escape").size() >= 1);
    EXPECT_TRUE(texts.filter(" hangup").size() == 1);
    EXPECT_FALSE(app->state.access.DialUpSession);
    QTest::qWait(100); // the deferred message, if any
    EXPECT_FALSE(ui.platformMessages.join('|').contains(ModemTasks::HangupUnconfirmedMessage()));
}

TEST_F(DialEndToEnd, BusyNumberFailsAndCancelStartsLinkEstablishment)
{
    script.cancelWhen = [](DialProc& w) { return w.lblStatus->text().startsWith("Failed:"); };
    dial("Busy Site");
    EXPECT_TRUE(script.statuses.contains("Dialing: 5550000")) << script.statuses.join('|').toStdString();
    EXPECT_EQ(script.statuses.last(), "Failed: BUSY");
    EXPECT_TRUE(script.continueShown);
    EXPECT_EQ(app->engine().CurrentTask, Task::Link);
    EXPECT_FALSE(app->state.windows.DialWindowOpen);
    EXPECT_FALSE(modem.online());
}

TEST_F(DialEndToEnd, AMegabyteOfNoiseKeepsTheModemTextBounded)
{
    // A loaded machine may take longer than the dial's countdown to pass a
    // megabyte through the pseudo-terminal: the countdown's clock stands
    // still, so the result after the noise is read however long it takes.
    ModemTasks* modemTasks = modemTasksOf(*app);
    ASSERT_NE(modemTasks, nullptr);
    modemTasks->hooks().secondsSinceMidnight = [] { return 0; };
    script.cancelWhen = [](DialProc& w) {
        return w.lblStatus->text().startsWith("Failed:") || kvtest::TestTimeOut::remainingMs() == 0;
    };
    dial("Noisy Line");
    EXPECT_EQ(script.statuses.last(), "Failed: BUSY") << script.statuses.join('|').toStdString();
    EXPECT_LE(largestModemText, ModemReplyLimit);
    EXPECT_GT(largestModemText, 0);
    EXPECT_EQ(app->engine().CurrentTask, Task::Link);
}

} // namespace
