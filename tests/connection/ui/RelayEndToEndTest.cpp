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
#include "link/ui/Frontpanel.h"
#include "shell/ui/ControlsForm.h"
#include "shell/ui/Results.h"
#include "sim/SimCommands.h"
#include "sim/SimHost.h"
#include "sim/SimRelay.h"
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

const QByteArray Validation = "relay-test-line-0021!"; // a test value of 21 characters

struct RelayEndToEnd : ::testing::Test, kvtest::SimProgramWith<kvtest::WaitBoxUi> {
    kvsim::SimRelay relay{Validation};
    kvtest::DialScript script;

    explicit RelayEndToEnd(int units = 1) : SimProgramWith(units) {}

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
    // The ticks of the program's link timer at which each command reached the
    // unit, sampled while the test waits.
    QList<std::pair<QString, std::uint64_t>> arrivals;
    void noteArrivals()
    {
        const QStringList log = host.commandLog();
        while (arrivals.size() < log.size())
            arrivals.append({log[arrivals.size()], app->engine().TicksTaken});
    }
    // The status replies of unit i of the chain.
    template <class F>
    auto onStatus(int i, F f)
    {
        return host.withChain([&](kvsim::SimChain& c) { return f(*kvsim::unitCommands(c.unit(i))->status); });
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
    ASSERT_TRUE(kvtest::WaitUntil([&] { return host.commandLog().contains("rmpw"); }))
        << host.commandLog().join(',').toStdString();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return app->state.unit.LinkEstablished; }));
    EXPECT_EQ(app->state.timeouts.ReplyTimeoutTicks, 40);

    app->mainWindow()->commEntry("MCommHang");
    EXPECT_EQ(ui.waitBoxes.last(), "Disconnecting from Server.");
    EXPECT_TRUE(relay.log().contains("rx ~"));
    EXPECT_TRUE(relay.log().contains("disc"));
    EXPECT_NE(app->engine().socket().state(), SocketState::Connected);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return relay.log().contains("closed"); }));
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
    ASSERT_TRUE(kvtest::WaitUntil([&] { return app->state.unit.LinkEstablished; }));
    app->mainWindow()->close();
    EXPECT_TRUE(relay.log().contains("disc")) << relay.log().join(',').toStdString();
    EXPECT_NE(app->engine().socket().state(), SocketState::Connected);
    app.reset();
}

TEST_F(RelayEndToEnd, AUnitOtherThanTheOneAskedForIsNotUsed)
{
    connect("Wrong Unit");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return app->state.unit.CurrentLinkState == LinkState::DisabledRefused; }));
    EXPECT_FALSE(app->state.unit.LinkEstablished);
    EXPECT_FALSE(host.commandLog().contains("iopt")) << "no logon reads on the wrong unit";
    EXPECT_FALSE(ui.platformMessages.isEmpty());
}

// The link task tried its resets before the server joined the unit (no
// socket yet, or the last one closed by Disconnect): those reached no unit and
// owe no prompt, so the unit's prompt is taken at once on each Connect.
TEST_F(RelayEndToEnd, EachConnectGoesOnAtOnceAfterTheUnitsPrompt)
{
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [this] { noteArrivals(); });
    sampler.start(5);
    for (int leg = 0; leg < 2; ++leg) {
        // A few ticks with the link task resetting and no unit joined.
        const std::uint64_t from = app->engine().TicksTaken;
        ASSERT_TRUE(kvtest::WaitUntil([&] { return app->engine().TicksTaken >= from + 8; }));
        const qsizetype first = arrivals.size();
        connect("Depot");
        ASSERT_TRUE(kvtest::WaitUntil([&] { return app->state.unit.LinkEstablished; })) << leg;
        noteArrivals();
        int resets = 0;
        for (qsizetype i = first; i + 1 < arrivals.size(); ++i) {
            // After a Disconnect the unit may still hold the server's "~": the
            // next reset then reads as a bare ESC, which it answers alike.
            if (arrivals[i].first != "~<ESC>" && arrivals[i].first != "<ESC>")
                continue;
            ++resets;
            // Four ticks are a second; waiting out a quiet reply time-out
            // through the server would take forty.
            EXPECT_LE(arrivals[i + 1].second - arrivals[i].second, 4u)
                << "leg " << leg << ": " << arrivals[i + 1].first.toStdString() << " after the reset";
        }
        EXPECT_GE(resets, 1) << leg;
        ASSERT_TRUE(host.commandLog().contains("vers")) << leg;
        app->mainWindow()->commEntry("MCommHang");
        ASSERT_TRUE(kvtest::WaitUntil([&] { return relay.log().count("closed") == leg + 1; })) << leg;
    }
}

// A daisy chain of three units behind the relay server: the server attached
// the first, whose serial number was asked of it; the others are used too.
struct RelayChainEndToEnd : RelayEndToEnd {
    RelayChainEndToEnd() : RelayEndToEnd(3) {}
};

TEST_F(RelayChainEndToEnd, EveryUnitOfTheChainCanBeChosenAndRestarted)
{
    // Unit 3 shows results of its own, which stay put.
    for (int i = 0; i < 3; ++i)
        onStatus(i, [i](kvsim::SimStatus& st) {
            st.pollsPerQuarter = 1000000;
            st.counters[0].site[7] = i == 2 ? 777 : 0;
        });
    connect("Depot");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return app->state.unit.LinkEstablished; }));
    ControlsForm* controls = app->controls();
    ASSERT_EQ(controls->cbxSite->count(), 3);
    EXPECT_EQ(app->state.logon.UnitSerialNumber, 10001);

    const struct {
        const char* name;
        int site;
        bool restart;
        int serial;
        const char* siteSeven;
    } steps[] = {{"choose unit 3", 2, false, 10003, "777"},
                 {"Restart Link", 2, true, 10003, "777"},
                 {"back to unit 1", 0, false, 10001, "0"}};
    for (const auto& step : steps) {
        const int identified = count("vers");
        if (step.restart) {
            app->frontpanel()->butRestartLink->click();
        } else {
            controls->openSiteList();
            controls->siteChosen(step.site);
        }
        ASSERT_TRUE(kvtest::WaitUntil(
            [&] {
                return count("vers") > identified && app->state.unit.CurrentLinkState == LinkState::Up
                    && app->state.unit.LinkEstablished;
            }))
            << step.name << ": " << app->frontpanel()->linkCaption().toStdString() << " "
            << ui.platformMessages.join('|').toStdString();
        EXPECT_EQ(app->state.logon.UnitSerialNumber, step.serial) << step.name;
        EXPECT_EQ(app->state.logon.SelectedSite, step.site) << step.name;
        EXPECT_EQ(controls->Site->text(), controls->cbxSite->itemText(step.site)) << step.name;
        // The polls go to the chosen unit, and the panel shows what it counts.
        const int chosen = onStatus(step.site, [](kvsim::SimStatus& st) { return st.polls; });
        const int other = onStatus(2 - step.site, [](kvsim::SimStatus& st) { return st.polls; });
        EXPECT_TRUE(kvtest::WaitUntil(
            [&] { return onStatus(step.site, [](kvsim::SimStatus& st) { return st.polls; }) >= chosen + 2; }))
            << step.name;
        EXPECT_EQ(onStatus(2 - step.site, [](kvsim::SimStatus& st) { return st.polls; }), other) << step.name;
        EXPECT_EQ(host.withChain([](kvsim::SimChain& c) { return c.activeUnit(); }), step.site) << step.name;
        EXPECT_TRUE(kvtest::WaitUntil([&] { return app->results()->SRslt[7]->text() == step.siteSeven; }))
            << step.name << ": " << app->results()->SRslt[7]->text().toStdString();
    }
    EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('|').toStdString();
}

} // namespace
