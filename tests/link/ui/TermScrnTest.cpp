// The terminal window in the whole program on fake lines: opening and its
// size, keys, what is shown, activation of other child windows, closing, the
// start-up option, and the refusal while the terminal is not allowed.

#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "link/Terminal.h"
#include "link/ui/Frontpanel.h"
#include "link/ui/TermScrn.h"
#include "support/OnePitch.h"
#include "support/OutsideProgram.h"
#include "support/ProgramStart.h"
#include "support/TestProgram.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Each test builds its own program through this fixture; serial, store and ui come from
// FakeProgram, so settings written to store before start() or startProgram() are the ones the
// program starts with, as the two start-up option tests do.
struct TermScrnFixture : ::testing::Test, kvtest::FakeProgram {
    std::unique_ptr<Application> app;

    // The program on serial port 1 (a fake port that opens).
    void start()
    {
        // The fake serial port is chosen before the program is built, so the program opens it on
        // start; the assertion below then checks that it did.
        pointAtFakeSerial();
        startProgram();
        ASSERT_TRUE(serial.isOpen());
    }
    // Kept apart from start() so a test can start the program on other line settings, where the
    // serial port is never opened and the assertion in start() would fail.
    void startProgram()
    {
        app = std::make_unique<Application>(parts({"/dev/ttyS0"}));
        // Every modal dialog is rejected at once, so no dialog shown during start-up or a test
        // waits for input.
        app->execDialog = [](QDialog&) { return int(QDialog::Rejected); };
        ASSERT_TRUE(kvtest::StartProgram(*app));
    }
    MDIMenu* main() { return app->mainWindow(); }
    QMdiSubWindow* frame() { return qobject_cast<QMdiSubWindow*>(app->openWindow("TermScrn")); }
    // Returns null once the window is closed or was never opened; the callers compare against
    // nullptr to test for that.
    TermScrn* term() { return frame() ? qobject_cast<TermScrn*>(frame()->widget()) : nullptr; }
    // The engine's tick is driven by hand so that task changes happen at known points, not on a
    // timer.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            app->engine().OnTick();
    }
    void openTerminal()
    {
        // After showWindow the task is EnterTerminal; four ticks are enough here for settling to
        // hand over to Terminal.
        app->showWindow("TermScrn");
        ASSERT_NE(term(), nullptr);
        ticks(4);
        ASSERT_EQ(app->engine().CurrentTask, Task::Terminal);
    }
    // serial.written keeps one entry per write, so a caller takes its size before acting and gets
    // only the later writes, each keystroke as its own entry.
    QList<QByteArray> writtenSince(int from) const { return serial.written.mid(from); }
};

} // namespace

TEST_F(TermScrnFixture, OpensAsAChildWindowOfItsLoadSizeAndTakesTheLine)
{
    start();
    app->showWindow("TermScrn");
    ASSERT_NE(term(), nullptr);
    EXPECT_EQ(frame()->mdiArea(), main()->mdiArea());
    EXPECT_EQ(term()->windowTitle(), "Kelvara Terminal");
    EXPECT_EQ(frame()->windowFlags() & Qt::WindowMinimizeButtonHint, 0);
    EXPECT_TRUE(main()->action("MTermActive")->isChecked());
    EXPECT_TRUE(app->state.windows.TerminalActive);
    EXPECT_EQ(app->engine().CurrentTask, Task::EnterTerminal);
    EXPECT_EQ(main()->mdiArea()->activeSubWindow(), frame());
    // 8670 by 5670 twips, centred in the client area.
    const QSize client = main()->mdiArea()->viewport()->size();
    // The client area must be at least the window's size, else the window opens maximised, as the
    // next test shows.
    ASSERT_GE(client.width(), 578);
    ASSERT_GE(client.height(), 378);
    EXPECT_FALSE(frame()->isMaximized());
    EXPECT_EQ(frame()->size(), QSize(578, 378));
    // A tolerance of 1 allows for the halving of an odd difference.
    EXPECT_NEAR(frame()->x(), (client.width() - 578) / 2, 1);
    EXPECT_NEAR(frame()->y(), (client.height() - 378) / 2, 1);
    EXPECT_EQ(term()->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_TRUE(kvtest::DrawnInOnePitch(term()->tbxTerm->font()));

    // Opening it again brings the same window forward.
    TermScrn* first = term();
    app->showWindow("TermScrn");
    EXPECT_EQ(term(), first);
    EXPECT_EQ(main()->mdiArea()->subWindowList().count(frame()), 1);
}

TEST_F(TermScrnFixture, MaximisedInASmallMainWindow)
{
    start();
    // A screen too small for the main window's fixed size.
    app->state.shell.SmallScreenLayout = true;
    main()->resize(400, 300);
    // The viewport takes its new size only once events run, hence the wait before opening the
    // window.
    ASSERT_TRUE(kvtest::WaitUntil([this] { return main()->mdiArea()->viewport()->width() < 578; }));
    app->showWindow("TermScrn");
    ASSERT_NE(frame(), nullptr);
    EXPECT_TRUE(frame()->isMaximized());
}

TEST_F(TermScrnFixture, KeysGoOutOneByteEachAndOnlyTheUnitsTextShows)
{
    start();
    openTerminal();
    QPlainTextEdit* box = term()->tbxTerm;
    const int from = int(serial.written.size());
    QTest::keyClicks(box, "vers");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Escape);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    // Return, Backspace, Escape and Ctrl+C go out as CR, BS, ESC and ETX, each in a write of its
    // own.
    EXPECT_EQ(writtenSince(from), (QList<QByteArray>{"v", "e", "r", "s", "\r", "\b", "\x1b", "\x03"}));
    // Typed keys are never echoed locally; only what the unit sends shows.
    EXPECT_EQ(box->toPlainText(), "");

    serial.receive("KV II 1.00\r\n>");
    serial.receive("ab\bc");
    // CR LF becomes one line break, and the backspace in "ab\bc" rubs out the b before the c is
    // shown.
    EXPECT_EQ(box->toPlainText(), "KV II 1.00\n>ac");
    EXPECT_EQ(box->textCursor().position(), box->toPlainText().size());
    // Unit text is plain text, never markup.
    serial.receive("<b>x</b>");
    EXPECT_TRUE(box->toPlainText().endsWith("<b>x</b>"));
}

TEST_F(TermScrnFixture, AnotherChildWindowHandsTheLineBackAndReturningSettlesAgain)
{
    start();
    openTerminal();
    QMdiArea* area = main()->mdiArea();
    QMdiSubWindow* panel = qobject_cast<QMdiSubWindow*>(app->frontpanel()->parentWidget());
    ASSERT_NE(panel, nullptr);
    // Making another child window active turns the terminal passive and gives the line back to the
    // link task while the window stays open.
    area->setActiveSubWindow(panel);
    EXPECT_FALSE(app->state.windows.TerminalActive);
    EXPECT_EQ(app->engine().CurrentTask, Task::Link);
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_TRUE(main()->action("MTermActive")->isChecked());

    // Passive: keys send nothing and nothing is shown.
    const int from = int(serial.written.size());
    QTest::keyClicks(term()->tbxTerm, "ab");
    EXPECT_TRUE(writtenSince(from).isEmpty());
    serial.receive("xyz\r\n>");
    EXPECT_EQ(term()->tbxTerm->toPlainText(), "");

    // Making the terminal active again starts settling anew rather than going straight to
    // Terminal.
    area->setActiveSubWindow(frame());
    EXPECT_TRUE(app->state.windows.TerminalActive);
    EXPECT_EQ(app->engine().CurrentTask, Task::EnterTerminal);

    // From passive, the menu entry (ticked while the window is loaded) closes
    // the window; it does not take the line back.
    area->setActiveSubWindow(panel);
    main()->action("MTermActive")->trigger();
    EXPECT_EQ(term(), nullptr);
    EXPECT_FALSE(app->state.windows.TerminalActive);
    EXPECT_FALSE(main()->action("MTermActive")->isChecked());
}

TEST_F(TermScrnFixture, TheMenuEntryOpensAndClosesIt)
{
    start();
    QAction* entry = main()->action("MTermActive");
    entry->trigger();
    ASSERT_NE(term(), nullptr);
    EXPECT_TRUE(entry->isChecked());
    ticks(4);
    EXPECT_EQ(app->engine().CurrentTask, Task::Terminal);
    // RTS is lowered first so that the check below shows that closing raised it.
    serial.rts = false;
    entry->trigger();
    EXPECT_FALSE(app->windowOpen("TermScrn"));
    EXPECT_FALSE(entry->isChecked());
    EXPECT_TRUE(serial.rts);
    EXPECT_EQ(app->engine().CurrentTask, Task::Link);
}

TEST_F(TermScrnFixture, ClosingUnticksTheEntryRaisesRtsAndRestartsTheLink)
{
    start();
    openTerminal();
    serial.rts = false;
    frame()->close();
    // Lets the close handling queued by the frame run before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->windowOpen("TermScrn"));
    EXPECT_FALSE(main()->action("MTermActive")->isChecked());
    EXPECT_FALSE(app->state.windows.TerminalActive);
    EXPECT_TRUE(serial.rts);
    EXPECT_EQ(app->engine().CurrentTask, Task::Link);
    // Text for a closed terminal goes nowhere.
    app->engine().ShowInTerminal("late");

    // Opened again at once: the old window going away later leaves the new one working.
    openTerminal();
    // Runs the old window's pending deletion only after the new one is open, so the check below
    // shows that the deletion does not cut off the new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    serial.receive("again");
    EXPECT_EQ(term()->tbxTerm->toPlainText(), "again");
}

TEST_F(TermScrnFixture, RefusedWhileReadOnlyAndTheEntryIsDisabled)
{
    start();
    app->state.access.ReadOnlyAccess = true;
    // Cleared so that the refusal is the only message left to compare.
    ui.platformMessages.clear();
    main()->action("MTermActive")->trigger();
    EXPECT_EQ(frame(), nullptr);
    EXPECT_FALSE(main()->action("MTermActive")->isChecked());
    EXPECT_FALSE(app->state.windows.TerminalActive);
    EXPECT_EQ(ui.platformMessages, QStringList{"Kelvara II - System Warning|" + TerminalRefusedText});
    // The entry's enabled state is worked out only when the menu opens, so each check calls this
    // first.
    main()->onCommMenuOpening();
    EXPECT_FALSE(main()->entryEnabled("MTermActive"));

    app->state.access.ReadOnlyAccess = false;
    main()->onCommMenuOpening();
    EXPECT_TRUE(main()->entryEnabled("MTermActive"));
}

TEST_F(TermScrnFixture, StartupOptionOpensTheTerminalInsteadOfTheLinkTask)
{
    store.setValue("General", "TermAtStartup", "1");
    start();
    ASSERT_NE(term(), nullptr);
    EXPECT_TRUE(app->state.windows.TerminalActive);
    EXPECT_EQ(app->engine().CurrentTask, Task::EnterTerminal);
}

TEST_F(TermScrnFixture, StartupOptionOnTcpBeforeTheRemoteLoginIsRefused)
{
    store.setValue("General", "TermAtStartup", "1");
    store.setValue("Serial Settings", "CommPort", "100");
    store.setValue("Modem Settings", "UseServer", "NO");
    // startProgram is called directly, since no serial port is opened on these settings and
    // start() would fail its assertion.
    startProgram();
    EXPECT_EQ(frame(), nullptr);
    EXPECT_TRUE(ui.platformMessages.contains("Kelvara II - System Warning|" + TerminalRefusedText));
    EXPECT_FALSE(app->state.windows.TerminalActive);
    EXPECT_EQ(app->engine().CurrentTask, Task::Link);
}
