// The whole program against the simulated unit over TCP loopback: start-up with
// settings pointing at a chain of three units, link-up, polling, switching
// units, and the clear buttons. Leaves a picture of the main window in
// screenshots/main-window.png under the test's working directory, or where
// KELVARA_SCREENSHOT says (tools/screenshot.sh runs it under Xvfb).

#include "shell/ui/Application.h"
#include "shell/ui/ControlsForm.h"
#include "shell/ui/HelpAbout.h"
#include "shell/ui/MDIMenu.h"
#include "link/ui/Frontpanel.h"
#include "sim/SimHost.h"
#include "sim/SimScenario.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct EndToEnd : ::testing::Test, kvtest::SimProgram {
    EndToEnd() : SimProgram(3) {}

    // Settings pointing at the simulated chain over TCP, or over a pseudo-terminal
    // as serial port 1.
    void makeProgram(bool serial) { ASSERT_TRUE(make(serial)); }

    // Waits for the given number of further polls.
    void waitPolls(int polls)
    {
        const int start = count("winr 00");
        EXPECT_TRUE(kvtest::WaitUntil([&] { return count("winr 00") >= start + polls; }));
    }
};

TEST_F(EndToEnd, TcpLinksUpPollsAndSwitchesUnits)
{
    makeProgram(false);
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(linkUp()) << app->frontpanel()->linkCaption().toStdString();
    waitPolls(2);
    EXPECT_GE(count("winr 00"), 2);

    MDIMenu* main = app->mainWindow();
    ControlsForm* controls = app->controls();
    EXPECT_TRUE(main->entryEnabled("MView"));
    EXPECT_TRUE(main->entryEnabled("MSetup"));
    EXPECT_FALSE(main->entryEnabled("MCommDial"));
    EXPECT_EQ(app->frontpanel()->linkCaption(), "");
    EXPECT_EQ(controls->cbxSite->count(), 3);
    EXPECT_TRUE(controls->picDropDown->isVisible());
    const QString first = controls->Site->text();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(first, controls->cbxSite->itemText(0));

    // The picture of the main window, linked to the simulated unit
    // (KELVARA_SCREENSHOT names the file).
    QString shot = qEnvironmentVariable("KELVARA_SCREENSHOT");
    if (shot.isEmpty())
        shot = QDir::current().absoluteFilePath("screenshots/main-window.png");
    QDir().mkpath(QFileInfo(shot).absolutePath());
    EXPECT_TRUE(main->grab().save(shot));
    std::printf("main window picture: %s\n", qPrintable(shot));

    // The about box names the connected unit.
    QString model;
    app->execDialog = [&](QDialog& d) {
        if (auto* about = qobject_cast<HelpAbout*>(&d))
            model = about->lblTestset[5]->text();
        return int(QDialog::Accepted);
    };
    main->action("MHelpAbout")->trigger();
    EXPECT_EQ(model, "KV II");

    // Another unit of the chain: the link goes down on the panel and comes up on it.
    controls->openSiteList();
    controls->siteChosen(2);
    EXPECT_FALSE(app->state.unit.LinkEstablished);
    EXPECT_FALSE(main->entryEnabled("MView"));
    ASSERT_TRUE(linkUp());
    EXPECT_EQ(app->state.logon.SelectedSite, 2);
    EXPECT_EQ(controls->Site->text(), controls->cbxSite->itemText(2));
    EXPECT_NE(controls->Site->text(), first);
    EXPECT_EQ(host.withChain([](kvsim::SimChain& c) { return c.activeUnit(); }), 2);
    waitPolls(1);
    // A remote session without the data right may only view.
    EXPECT_FALSE(controls->ClrResults->isEnabled());
    EXPECT_FALSE(controls->ClrEvntMem->isEnabled());

    main->close();
    EXPECT_EQ(store.value("Serial Settings", "CommPort", ""), "100");
}

TEST_F(EndToEnd, SerialLinkClearsResultsAndEventsAfterYes)
{
    makeProgram(true);
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(linkUp()) << app->frontpanel()->linkCaption().toStdString();
    waitPolls(1);
    ControlsForm* controls = app->controls();
    EXPECT_TRUE(controls->ClrResults->isEnabled());
    EXPECT_TRUE(controls->ClrEvntMem->isEnabled());

    // No: nothing is sent. Yes: the command goes out behind the poll.
    ui.nextAnswer = 2;
    controls->clearResultsClicked();
    controls->clearEventsClicked();
    waitPolls(2);
    EXPECT_EQ(count("clrr"), 0);
    EXPECT_EQ(count("evnc"), 0);
    ui.nextAnswer = 1;
    controls->clearResultsClicked();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return count("clrr") == 1; }));
    controls->clearEventsClicked();
    EXPECT_EQ(app->state.events.EventCount, 0);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return count("evnc") == 1; }));
    waitPolls(1);
    EXPECT_TRUE(app->state.unit.LinkEstablished);
    app->mainWindow()->close();
}

} // namespace
