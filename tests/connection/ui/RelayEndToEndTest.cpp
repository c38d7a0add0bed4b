// The relay server end to end over real TCP: the program connects through the
// simulated relay server to a simulated unit, links up as a remote session,
// and disconnects; an unknown unit is refused.
#include "connection/SiteDatabase.h"
#include "connection/ui/DialWindows.h"
#include "core/ProgramSettings.h"
#include "core/SecretStore.h"
#include "shell/ui/Application.h"
#include "core/ui/DisInput.h"
#include "shell/ui/MDIMenu.h"
#include "sim/SimHost.h"
#include "sim/SimRelay.h"
#include "sim/SimScenario.h"
#include "connection/ConnectionTestSupport.h"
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

constexpr int LongWaitMs = 30000;
const QByteArray Validation = "relay-test-line-0021!"; // a test value of 21 characters

struct RelayEndToEnd : ::testing::Test, kvtest::SimProgramWith<kvtest::WaitBoxUi> {
    kvsim::SimRelay relay{Validation};
    kvtest::DialScript script;

    void SetUp() override
    {
        installUnits();
        relay.attach("C:10001", host);
        relay.attach("C:10002", host); // the server joins a unit with another serial number
        const quint16 port = relay.start();
        ASSERT_NE(port, 0);
        store.setValue("Serial Settings", "CommPort", "100");
        store.setValue("Modem Settings", "UseServer", "YES");
        build();
        app->execDialog = [this](QDialog& d) { return script.answer(d); };
        script.cancelWhen = [](DialProc& w) { return w.lblContinue->isVisible(); };
        ASSERT_TRUE(app->start());
        app->state.shell.secrets.RelayServerAddress = "127.0.0.1:" + QString::number(port);
        app->state.shell.secrets.RelayValidationLine = QString::fromLatin1(Validation);
        ASSERT_TRUE(addSites({{"Depot", "10001", ""}, {"Elsewhere", "10009", ""}, {"Wrong Unit", "10002", ""}}));
    }
    void TearDown() override { closeProgram(); }
    void connect(const QString& site)
    {
        script.siteToChoose = site;
        script.statuses.clear();
        app->mainWindow()->commEntry("MCommDial");
    }
    // Nothing the program shows or the server logs holds the validation line.
    void expectNoValidationLine()
    {
        for (const QString& t : relay.log() + ui.platformMessages + script.statuses)
            EXPECT_FALSE(t.contains(QString::fromLatin1(Validation))) << t.toStdString();
    }
};

TEST_F(RelayEndToEnd, ConnectsInSplitChunksLinksUpAndDisconnects)
{
    kvsim::SimRelayKnobs knobs;
    knobs.splitChunk = 3;
    knobs.banner = "Relay server\r\n";
    relay.setKnobs(knobs);
    EXPECT_EQ(app->mainWindow()->entryCaption("MCommDial"), "Connect");
    connect("Depot");
    EXPECT_TRUE(script.statuses.contains("Connecting to: 10001")) << script.statuses.join('|').toStdString();
    EXPECT_FALSE(app->state.windows.DialWindowOpen);
    EXPECT_EQ(relay.log().mid(0, 4),
              (QStringList{"connection", "validation accepted", "unit C:10001", "CONNECTED>"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.commandLog().contains("rmpw"); }, LongWaitMs))
        << host.commandLog().join(',').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->state.unit.LinkEstablished; }, LongWaitMs));
    EXPECT_EQ(app->state.timeouts.ReplyTimeoutTicks, 40);

    app->mainWindow()->commEntry("MCommHang");
    EXPECT_EQ(ui.waitBoxes.last(), "Disconnecting from Server.");
    EXPECT_TRUE(relay.log().contains("rx ~"));
    EXPECT_TRUE(relay.log().contains("disc"));
    EXPECT_NE(app->engine().socket().state(), SocketState::Connected);
    EXPECT_TRUE(QTest::qWaitFor([&] { return relay.log().contains("closed"); }, LongWaitMs));
    expectNoValidationLine();
}

TEST_F(RelayEndToEnd, UnknownUnitIsRefused)
{
    connect("Elsewhere");
    EXPECT_TRUE(script.statuses.contains("KV II SN:10009 not attached to server.")) << script.statuses.join('|').toStdString();
    EXPECT_TRUE(relay.log().contains("FAILED>"));
    EXPECT_NE(app->engine().socket().state(), SocketState::Connected);
    EXPECT_EQ(app->engine().CurrentTask, Task::Link);
    expectNoValidationLine();
}

TEST_F(RelayEndToEnd, ExitWhileConnectedDisconnectsFirst)
{
    connect("Depot");
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->state.unit.LinkEstablished; }, LongWaitMs));
    app->mainWindow()->close();
    EXPECT_TRUE(relay.log().contains("disc")) << relay.log().join(',').toStdString();
    EXPECT_NE(app->engine().socket().state(), SocketState::Connected);
    app.reset();
}

TEST_F(RelayEndToEnd, AUnitOtherThanTheOneAskedForIsNotUsed)
{
    connect("Wrong Unit");
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->state.unit.CurrentLinkState == LinkState::DisabledRefused; },
                                LongWaitMs));
    EXPECT_FALSE(app->state.unit.LinkEstablished);
    EXPECT_FALSE(host.commandLog().contains("iopt")) << "no logon reads on the wrong unit";
    EXPECT_FALSE(ui.platformMessages.isEmpty());
}

} // namespace
