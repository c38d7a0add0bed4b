// The terminal window in front of the simulated Hayes modem on a
// pseudo-terminal: typed modem commands and the modem's answers, and a call
// dialled while the terminal holds the line, which must end in the remote
// login rather than on the remote unit's command line.

#include "connection/ConnectionTestSupport.h"
#include "connection/ui/DialWindows.h"
#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "link/Terminal.h"
#include "link/ui/Frontpanel.h"
#include "link/ui/TermScrn.h"
#include "sim/SimHost.h"
#include "sim/SimModem.h"
#include "sim/SimScenario.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct TerminalModem : ::testing::Test, kvtest::SimProgram {
    kvsim::SimModem modem;
    kvtest::DialScript script;

    void SetUp() override
    {
        installUnits();
        modem.setDialAnswer("5551234", kvsim::DialAnswer::connectTo(host, 1000));
        ASSERT_TRUE(pointSerialAt(modem.startPty()));
        build();
        // The site list dials "Depot"; the dial window runs; anything else is cancelled.
        script.siteToChoose = "Depot";
        app->execDialog = [this](QDialog& d) { return script.answer(d); };
        ASSERT_TRUE(kvtest::StartProgram(*app));
        ASSERT_TRUE(addSites({{"Depot", "5551234", ""}}));
    }
    void TearDown() override { closeProgram(); }

    QMdiSubWindow* frame() { return qobject_cast<QMdiSubWindow*>(app->openWindow("TermScrn")); }
    QPlainTextEdit* box() { return qobject_cast<TermScrn*>(frame()->widget())->tbxTerm; }
    bool shows(const QString& text)
    {
        return kvtest::WaitUntil([&] { return box()->toPlainText().contains(text); });
    }
    void openTerminal()
    {
        app->showWindow("TermScrn");
        ASSERT_NE(frame(), nullptr);
        ASSERT_TRUE(kvtest::WaitUntil([this] { return app->engine().CurrentTask == Task::Terminal; }));
    }
};

} // namespace

TEST_F(TerminalModem, TypedCommandShowsTheModemsEchoAndOk)
{
    openTerminal();
    box()->clear();
    modem.clearLog();
    QTest::keyClicks(box(), "AT");
    QTest::keyClick(box(), Qt::Key_Return);
    ASSERT_TRUE(shows("AT\nOK\n")) << box()->toPlainText().toStdString();
    EXPECT_TRUE(modem.logTexts().filter("cmd AT").size() == 1) << modem.logTexts().join('\n').toStdString();
}

TEST_F(TerminalModem, CallDialledFromTheTerminalGoesToTheRemoteLogin)
{
    openTerminal();
    host.clearLog();
    app->mainWindow()->commEntry("MCommDial");
    EXPECT_TRUE(modem.online());
    // What the modem said while dialling showed in the terminal.
    EXPECT_TRUE(shows("CONNECT 9600")) << box()->toPlainText().toStdString();
    // The call needs its remote login: terminal mode ended with a message and
    // link establishment took the line instead of the terminal task.
    EXPECT_FALSE(app->state.windows.TerminalActive);
    EXPECT_NE(app->engine().CurrentTask, Task::Terminal);
    EXPECT_TRUE(ui.platformMessages.contains("Kelvara II - System Warning|" + TerminalEndedForLoginText))
        << ui.platformMessages.join('\n').toStdString();
    EXPECT_NE(frame(), nullptr) << "the terminal stays open as a passive view";
    ASSERT_TRUE(kvtest::WaitUntil([&] { return host.commandLog().contains("rmpw"); }))
        << host.commandLog().join(',').toStdString();

    // The passive terminal cannot take the line back before the login.
    QMdiArea* area = app->mainWindow()->mdiArea();
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(app->frontpanel()->parentWidget()));
    area->setActiveSubWindow(frame());
    EXPECT_FALSE(app->state.windows.TerminalActive);
}
