// The remote login end to end over TCP: the login window opens from inside
// link establishment while the link is kept alive beneath it, and the records'
// rights decide what the user may do.

#include "connection/ui/PasswordWindows.h"
#include "core/ProgramSettings.h"
#include "shell/ui/Application.h"
#include "shell/ui/ControlsForm.h"
#include "shell/ui/MDIMenu.h"
#include "link/ui/Frontpanel.h"
#include "sim/SimHost.h"
#include "sim/SimPasswords.h"
#include "sim/SimScenario.h"
#include "support/OutsideProgram.h"
#include "support/RemoteLoginWatcher.h"
#include "support/SimProgram.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Fixture for the remote login over TCP: unit 0 holds two scrambled records, one with both rights
// and one with neither; the scrambler key and permutation are stored protected; the program is
// built but not started.
struct RemoteLoginEndToEnd : ::testing::Test, kvtest::SimProgram {
    // Its onLogin runs against the login window each time it is seen shown.
    kvtest::RemoteLoginWatcher watcher;

    void SetUp() override
    {
        installUnits([](kvsim::SimChain& chain) {
            // The two flags give the record's rights, which the tests read back as full access
            // versus read-only.
            kvsim::installRemoteRecords(chain, 0, kvsim::scrambledTestRecord(true, true, "Alpha123"),
                                        kvsim::scrambledTestRecord(false, false, "Bravo456"));
        });
        ASSERT_TRUE(pointAtSim(false));
        const kvsim::SimScramblerKey& k = kvsim::testScramblerKey();
        ASSERT_TRUE(StoreProtectedSetting(store, secrets, "ScramblerKey", QString::fromLatin1(k.key)));
        ASSERT_TRUE(StoreProtectedSetting(store, secrets, "ScramblerPermutation", k.permutationText));
        // Building in SetUp lets each test set watcher.onLogin before calling app->start().
        build();
    }
    void TearDown() override
    {
        // Stopping the watcher first keeps onLogin from running against windows while the program
        // closes.
        watcher.timer.stop();
        closeProgram();
    }
};

} // namespace

TEST_F(RemoteLoginEndToEnd, AWrongPasswordHidesTheWindowThenTheSecondRecordLogsInWithoutRights)
{
    // The login window is seen shown several times; `step` decides what each sighting does.
    enum { First, Wrong, Back, Done } step = First;
    QElapsedTimer away;
    int keptAlive = 0;
    int commandsWhenShown = 0;
    bool cameBackEmpty = false;
    watcher.onLogin = [&](RemoteLoginForm& w) {
        if (step == First) {
            // Counts the commands at the first sighting, as the baseline for proving the link
            // keeps running beneath the window.
            commandsWhenShown = int(host.commandLog().size());
            step = Wrong;
            return;
        }
        if (step == Wrong) {
            // The link is kept alive beneath the window.
            if (int(host.commandLog().size()) <= commandsWhenShown)
                return;
            keptAlive = int(host.commandLog().size()) - commandsWhenShown;
            // A lower-case form of the first record's password, which must be rejected.
            w.txtPwrd->setText("alpha123");
            w.butOK->click();
            // Times how long the window stays away after the wrong password.
            away.start();
            step = Back;
            return;
        }
        if (step == Back) {
            // The window must come back with an empty password box, after at least 900 ms.
            cameBackEmpty = w.txtPwrd->text().isEmpty() && away.elapsed() >= 900;
            w.txtPwrd->setText("Bravo456");
            w.butOK->click();
            step = Done;
        }
    };
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(linkUp()) << app->frontpanel()->linkCaption().toStdString();
    EXPECT_EQ(step, Done);
    EXPECT_GT(keptAlive, 0);
    EXPECT_TRUE(cameBackEmpty);
    const QStringList log = host.commandLog();
    // The last "vers" comes after the first "rmp2", so link establishment goes on after the login.
    EXPECT_GT(log.lastIndexOf("vers"), log.indexOf("rmp2"));
    // The second record grants neither right.
    EXPECT_TRUE(app->state.access.ReadOnlyAccess);
    EXPECT_FALSE(app->state.access.RemoteLoginRequired);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return count("winr 00") >= 1; }));
    EXPECT_FALSE(app->mainWindow()->entryEnabled("MDownload"));
    EXPECT_FALSE(app->mainWindow()->entryEnabled("MRemotePass"));
    EXPECT_FALSE(app->controls()->ClrResults->isEnabled());
}

TEST_F(RemoteLoginEndToEnd, TheFirstRecordGivesFullAccess)
{
    watcher.onLogin = [](RemoteLoginForm& w) {
        w.txtPwrd->setText("Alpha123");
        w.butOK->click();
    };
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(linkUp()) << app->frontpanel()->linkCaption().toStdString();
    EXPECT_FALSE(app->state.access.ReadOnlyAccess);
    EXPECT_TRUE(app->state.access.RemoteMayChangePassword);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return app->controls()->ClrResults->isEnabled(); }));
    EXPECT_TRUE(app->mainWindow()->entryEnabled("MRemotePass"));

}

TEST_F(RemoteLoginEndToEnd, CancelLeavesTheLinkUpReadOnly)
{
    int shown = 0;
    watcher.onLogin = [&](RemoteLoginForm& w) {
        ++shown;
        w.butCancel->click();
    };
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(linkUp()) << app->frontpanel()->linkCaption().toStdString();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(app->state.access.ReadOnlyAccess);
    EXPECT_FALSE(app->state.access.RemoteMayAccessData);
    // Two "winr 00" commands must be seen before the controls are checked.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return count("winr 00") >= 2; }));
    EXPECT_FALSE(app->controls()->ClrResults->isEnabled());
    EXPECT_TRUE(app->mainWindow()); // the program goes on
}

namespace {
// A Qt message handler is a plain function and cannot capture, so the list it fills is reached
// through this pointer; null turns capturing off.
QStringList* capturedMessages = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (capturedMessages)
        *capturedMessages << text;
}
} // namespace

TEST_F(RemoteLoginEndToEnd, NoPasswordRecordOrKeyReachesAnyMessage)
{
    QStringList messages;
    capturedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    // A known message guarantees the list is not empty, so the later check proves the handler was
    // installed.
    qDebug("the handler sees this");
    int tries = 0;
    watcher.onLogin = [&](RemoteLoginForm& w) {
        // The first try is wrong and the second right, so messages from both the failed and the
        // successful login are captured.
        w.txtPwrd->setText(tries++ == 0 ? "Wrong999" : "Alpha123");
        w.butOK->click();
    };
    const bool started = app->start();
    const bool up = started && linkUp();
    // The handler and pointer are restored before any ASSERT can return early, so neither is left
    // pointing at the local list.
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    ASSERT_TRUE(up);
    ASSERT_FALSE(messages.isEmpty());
    const kvsim::SimScramblerKey& k = kvsim::testScramblerKey();
    // The plain passwords, the key and both scrambled records are each searched for, ignoring
    // case.
    const QStringList secrets{"Alpha123", "Bravo456", "Wrong999", QString::fromLatin1(k.key),
                              QString::fromLatin1(kvsim::scrambledTestRecord(true, true, "Alpha123")),
                              QString::fromLatin1(kvsim::scrambledTestRecord(false, false, "Bravo456"))};
    for (const QString& m : messages)
        for (const QString& s : secrets)
            EXPECT_FALSE(m.contains(s, Qt::CaseInsensitive)) << "a secret in: " << m.toStdString();
}
