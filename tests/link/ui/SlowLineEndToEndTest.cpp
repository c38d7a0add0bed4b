// The whole program over direct TCP/IP on a slow line: every reply comes at
// 480 characters a second after 0.8 to 1.8 s, close to the 2-s reply time-out.
// When the link restarts with answers to earlier commands still on their way,
// link establishment waits them out, comes up and stays up.

#include "core/ProgramSettings.h"
#include "link/ui/Frontpanel.h"
#include "sim/SimLogon.h"
#include "sim/SimPasswords.h"
#include "support/OutsideProgram.h"
#include "support/RemoteLoginWatcher.h"
#include "support/SimProgram.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

const QString Reset = "~<ESC>";

} // namespace

TEST(SlowLineEndToEnd, LinkRestartedWithLateAnswersOnTheLineComesBackAndStaysUp)
{
    kvtest::SimProgram p;
    kvtest::RemoteLoginWatcher watcher;
    int logins = 0;
    watcher.onLogin = [&](RemoteLoginForm& w) {
        ++logins;
        w.txtPwrd->setText("Alpha123");
        w.butOK->click();
    };
    p.installUnits([](kvsim::SimChain& chain) {
        const QByteArray record = kvsim::scrambledTestRecord(true, true, "Alpha123");
        kvsim::installRemoteRecords(chain, 0, record, record);
    });
    ASSERT_TRUE(p.pointAtSim(false));
    const kvsim::SimScramblerKey& k = kvsim::testScramblerKey();
    ASSERT_TRUE(StoreProtectedSetting(p.store, p.secrets, "ScramblerKey", QString::fromLatin1(k.key)));
    ASSERT_TRUE(StoreProtectedSetting(p.store, p.secrets, "ScramblerPermutation", k.permutationText));
    p.build();
    ASSERT_TRUE(p.startLinked());
    ASSERT_EQ(logins, 1);

    p.host.withChain([](kvsim::SimChain& c) {
        c.knobs.paceBytesPerSecond = 480;
        c.knobs.turnaroundMs = 800;
        c.knobs.turnaroundSpreadMs = 1000;
    });
    // A write resent and two polls answered late, then the link restarts.
    LinkEngine& engine = p.app->engine();
    for (const char* cmd : {"prid 23\r", "prid 23\r", "winr 00\r", "winr 00\r"})
        ASSERT_TRUE(engine.SendRaw(cmd));
    p.host.clearLog();
    engine.RestartLink();
    ASSERT_FALSE(p.app->state.unit.LinkEstablished);

    ASSERT_TRUE(p.linkUp()) << p.host.commandLog().join(" ").toStdString();
    QStringList log = p.host.commandLog();
    EXPECT_EQ(log.count(Reset), 2) << "the rescan's reset and one after it: " << log.join(" ").toStdString();
    EXPECT_EQ(log.count("vers"), 1) << log.join(" ").toStdString();
    EXPECT_EQ(logins, 1) << "the session's login holds";
    EXPECT_FALSE(p.app->state.access.ReadOnlyAccess);

    // It stays up: the polls go on and nothing restarts it.
    QTest::qWait(15000);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return p.host.commandLog().count("winr 00") >= 4; }));
    log = p.host.commandLog();
    EXPECT_TRUE(p.app->state.unit.LinkEstablished);
    EXPECT_EQ(log.count(Reset), 2) << log.join(" ").toStdString();
    watcher.timer.stop();
    p.closeProgram();
}
