// The terminal window in the whole program against the simulated unit on a
// pseudo-terminal: keys arrive at the unit one at a time and its answers show;
// a babbling unit keeps the terminal settling; another child window hands the
// line back to link establishment and the terminal settles again on return.

#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "link/ui/Frontpanel.h"
#include "link/ui/TermScrn.h"
#include "sim/SimHost.h"
#include "sim/SimLogon.h"
#include "sim/SimScenario.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct TerminalEndToEnd : ::testing::Test, kvtest::SimProgram {
    void SetUp() override
    {
        ASSERT_TRUE(make(true));
        ASSERT_TRUE(startLinked());
    }

    bool taskIs(int code) { return kvtest::WaitUntil([&] { return app->engine().CurrentTask == code; }); }
    QMdiSubWindow* frame() { return qobject_cast<QMdiSubWindow*>(app->openWindow("TermScrn")); }
    QPlainTextEdit* box() { return qobject_cast<TermScrn*>(frame()->widget())->tbxTerm; }
    QList<QByteArray> arrivals()
    {
        return host.withChain([](kvsim::SimChain& c) { return c.arrivals; });
    }
    bool arrived(const QByteArray& bytes)
    {
        return kvtest::WaitUntil([&] { return !arrivals().isEmpty() && arrivals().last() == bytes; });
    }
    bool shows(const QString& text)
    {
        return kvtest::WaitUntil([&] { return box()->toPlainText().contains(text); });
    }
    void type(QWidget* w, const QByteArray& keys)
    {
        for (char c : keys) {
            if (c == '\r')
                QTest::keyClick(w, Qt::Key_Return);
            else if (c == '\b')
                QTest::keyClick(w, Qt::Key_Backspace);
            else
                QTest::keyClick(w, c);
            // Each key reaches the unit on its own, before the next is typed.
            ASSERT_TRUE(arrived(QByteArray(1, c))) << "key " << int(c);
        }
    }
};

} // namespace

TEST_F(TerminalEndToEnd, KeysReachTheUnitOneAtATimeAndItsAnswersShow)
{
    app->mainWindow()->action("MTermActive")->trigger();
    ASSERT_NE(frame(), nullptr);
    EXPECT_FALSE(app->state.unit.LinkEstablished) << "settling treats the link as lost";
    ASSERT_TRUE(taskIs(Task::Terminal));

    host.clearLog();
    type(box(), "vers\r");
    EXPECT_EQ(host.commandLog(), QStringList{"vers"});
    const QString version = QString::fromLatin1(kvsim::versionReply(kvsim::defaultProfile(0)));
    const QString firstLine = version.section('\r', 0, 0);
    ASSERT_TRUE(shows(firstLine)) << box()->toPlainText().toStdString();
    EXPECT_FALSE(box()->toPlainText().contains("vers")) << "the unit does not echo; typed keys never show";

    // With the unit echoing, a typing error rubbed out with Backspace leaves
    // the corrected command on screen and at the unit.
    host.withChain([](kvsim::SimChain& c) { c.knobs.echo = true; });
    host.clearLog();
    box()->clear();
    type(box(), "verx\bs\r");
    EXPECT_EQ(host.commandLog(), QStringList{"vers"});
    ASSERT_TRUE(shows("vers\n" + firstLine)) << box()->toPlainText().toStdString();
}

TEST_F(TerminalEndToEnd, OtherWindowRestartsTheLinkAndReturningSettlesAgain)
{
    app->showWindow("TermScrn");
    ASSERT_TRUE(taskIs(Task::Terminal));
    QMdiArea* area = app->mainWindow()->mdiArea();
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(app->frontpanel()->parentWidget()));
    EXPECT_FALSE(app->state.windows.TerminalActive);
    ASSERT_TRUE(linkUp());

    area->setActiveSubWindow(frame());
    EXPECT_TRUE(app->state.windows.TerminalActive);
    EXPECT_FALSE(app->state.unit.LinkEstablished);
    ASSERT_TRUE(taskIs(Task::Terminal));

    frame()->close();
    EXPECT_FALSE(app->state.windows.TerminalActive);
    EXPECT_TRUE(linkUp());
}

TEST_F(TerminalEndToEnd, BabblingUnitKeepsTheTerminalSettlingUntilEsc)
{
    host.startBabble(20);
    app->showWindow("TermScrn");
    ASSERT_NE(frame(), nullptr);
    // Two seconds of babble: the settling task holds and shows none of it.
    QTest::qWait(2000);
    EXPECT_EQ(app->engine().CurrentTask, Task::EnterTerminal);
    EXPECT_EQ(box()->toPlainText(), "");

    // ESC typed in the settling terminal stops the unit; the line goes quiet.
    QTest::keyClick(box(), Qt::Key_Escape);
    ASSERT_TRUE(taskIs(Task::Terminal));

    host.startBabble(20, "tick ");
    ASSERT_TRUE(shows("tick tick "));
    QTest::keyClick(box(), Qt::Key_Escape);
    ASSERT_TRUE(shows(">"));
}
