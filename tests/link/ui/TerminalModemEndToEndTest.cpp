// The terminal window in front of the simulated Hayes modem on a
// pseudo-terminal: typed modem commands and the modem's answers, and a call
// dialled while the terminal holds the line, which must end in the remote
// login rather than on the remote unit's command line.

#include "connection/SiteDatabase.h"
#include "connection/ui/DialWindows.h"
#include "core/ui/Application.h"
#include "core/ui/MDIMenu.h"
#include "link/Terminal.h"
#include "link/ui/Frontpanel.h"
#include "link/ui/TermScrn.h"
#include "sim/SimHost.h"
#include "sim/SimModem.h"
#include "sim/SimScenario.h"
#include "support/Fakes.h"

#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

constexpr int WaitMs = 30000;

struct TerminalModem : ::testing::Test {
    QTemporaryDir dir;
    kvsim::SimHost units{1};
    kvsim::SimModem modem;
    MemorySettingsStore store;
    SecretStore secrets{dir.path() + "/secret.key"};
    kvtest::RecordingUi ui;
    std::unique_ptr<Application> app;

    void SetUp() override
    {
        units.withChain([](kvsim::SimChain& chain) { kvsim::installDefaultUnits(chain); });
        modem.setDialAnswer("5551234", kvsim::DialAnswer::connectTo(units, 1000));
        const QString pty = modem.startPty();
        ASSERT_FALSE(pty.isEmpty());
        store.setValue("Serial Settings", "CommPort", "1");
        store.setValue("Serial Settings", "Com1", pty);
        ApplicationParts parts;
        parts.store = &store;
        parts.secrets = &secrets;
        parts.ui = &ui;
        parts.lockFilePath = dir.path() + "/kelvara-ii.lock";
        parts.availableSerialDevices = [] { return QStringList(); };
        app = std::make_unique<Application>(parts);
        app->execDialog = [this](QDialog& d) { return answer(d); };
        ASSERT_TRUE(app->start());
        app->state.connection.SiteDatabasePath = dir.path() + "/KELVARA.MDB";
        SiteDatabase db;
        ASSERT_NE(db.open(app->state.connection.SiteDatabasePath), SiteDatabase::OpenResult::Failed);
        ASSERT_TRUE(db.insert({"Depot", "5551234", ""}));
    }
    void TearDown() override
    {
        if (app)
            app->mainWindow()->close();
        app.reset();
    }

    // The site list dials "Depot"; the dial window runs; anything else is cancelled.
    int answer(QDialog& d)
    {
        if (auto* sites = qobject_cast<DialDataBase*>(&d)) {
            const auto found = sites->DBList1->findItems("Depot", Qt::MatchExactly);
            if (!found.isEmpty())
                sites->DBList1->setCurrentItem(found.first());
            sites->sscDial->click();
            return sites->result();
        }
        if (auto* proc = qobject_cast<DialProc*>(&d))
            return proc->exec();
        return int(QDialog::Rejected);
    }

    QMdiSubWindow* frame() { return qobject_cast<QMdiSubWindow*>(app->openWindow("TermScrn")); }
    QPlainTextEdit* box() { return qobject_cast<TermScrn*>(frame()->widget())->tbxTerm; }
    bool shows(const QString& text)
    {
        return QTest::qWaitFor([&] { return box()->toPlainText().contains(text); }, WaitMs);
    }
    void openTerminal()
    {
        app->showWindow("TermScrn");
        ASSERT_NE(frame(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([this] { return app->engine().CurrentTask == Task::Terminal; }, WaitMs));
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
    units.clearLog();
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return units.commandLog().contains("rmpw"); }, WaitMs))
        << units.commandLog().join(',').toStdString();

    // The passive terminal cannot take the line back before the login.
    QMdiArea* area = app->mainWindow()->mdiArea();
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(app->frontpanel()->parentWidget()));
    area->setActiveSubWindow(frame());
    EXPECT_FALSE(app->state.windows.TerminalActive);
}
