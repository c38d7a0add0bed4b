// The whole program against the simulated unit over a pseudo-terminal (local
// link, full access unless the unit has a local password): the Setup > Events
// entries read the unit, show its values in their windows modally while the
// link runs on, write exactly what was changed, and report what the unit
// refused. The windows' modal show runs inside the link's receive handling, so
// each test acts from inside it (see runWhileShown).

#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "link/TaskRequests.h"
#include "link/ui/Frontpanel.h"
#include "shell/ui/ControlsForm.h"
#include "setup/ui/EntryBox.h"
#include "setup/ui/SetupCall.h"
#include "setup/ui/SetupEvents.h"
#include "setup/ui/SetupGPRS.h"
#include "setup/ui/SetupHrdw.h"
#include "setup/ui/SetupInterface.h"
#include "setup/ui/SetupMisc.h"
#include "sim/SimCommands.h"
#include "sim/SimHost.h"
#include "sim/SimInterface.h"
#include "sim/SimStatus.h"
#include "sim/SimLogon.h"
#include "sim/SimScenario.h"
#include "sim/SimSetup.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct SetupEndToEnd : ::testing::Test, kvtest::SimProgram {
    void SetUp() override
    {
        installUnits();
        ASSERT_TRUE(plugPty());
    }
    // Points the program's serial device at a fresh pty of the unit.
    testing::AssertionResult plugPty() { return pointSerialAt(host.startPty()); }
    void startProgram()
    {
        build();
        ASSERT_TRUE(startLinked());
    }
    template <class F>
    auto model(F&& f)
    {
        return host.withChain([&](kvsim::SimChain& c) { return f(*kvsim::setupModel(c.unit(0))); });
    }
    QStringList writes()
    {
        return model([](kvsim::SimSetupModel& m) { return m.writes; });
    }
    template <class W>
    W* window(const char* name)
    {
        return dynamic_cast<W*>(app->mailboxes.window(name));
    }
    // Chooses the menu entry and runs `body` once the window is shown (from
    // inside its modal show). True when the body ran and the window is hidden again.
    bool runWhileShown(const char* entry, QWidget* w, const std::function<void()>& body)
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (ran || !w->isVisible())
                return;
            ran = true;
            poll.stop();
            w->activateWindow();
            EXPECT_TRUE(kvtest::WaitForWindowActive(w));
            body();
        });
        poll.start();
        app->mainWindow()->action(entry)->trigger();
        return kvtest::WaitUntil([&] { return ran && !w->isVisible(); });
    }
    // Inside a window: waits until it is hidden (its list written or failed)
    // or gone (the link dropped destroys it).
    static bool hidden(QWidget* w)
    {
        const QPointer<QWidget> held(w);
        return kvtest::WaitUntil([held] { return !held || !held->isVisible(); });
    }
    // Gives the widget the focus, its window made active again if something
    // else took that meanwhile.
    static void focusOn(QWidget* w)
    {
        const bool focused = kvtest::WaitUntil(
            [w] {
                if (!w->hasFocus()) {
                    w->window()->activateWindow();
                    w->setFocus();
                }
                return w->hasFocus();
            });
        EXPECT_TRUE(focused) << w->objectName().toStdString() << " did not get the focus";
    }
    static void typeAndLeave(ThresholdBox* box, const QString& text, QWidget* next)
    {
        focusOn(box);
        QTest::keyClicks(box, text);
        focusOn(next);
    }
};

TEST_F(SetupEndToEnd, MiscellaneousEventsReadWriteRefuseAndLinkDrop)
{
    model([](kvsim::SimSetupModel& m) {
        m.powerFailureTarget = NotificationTarget::CallOne;
        m.externalAlarmEnabled = 0;
        m.clockSlipThreshold = {0, 1200};
        m.clockSlipTarget = {0, 2};
    });
    startProgram();
    auto* misc = window<SetupMisc>("SetupMisc");
    ASSERT_NE(misc, nullptr);

    // The unit's values; power failure to Relay Out sends exactly one command.
    ASSERT_TRUE(runWhileShown("MMisc", misc, [&] {
        EXPECT_EQ(misc->cbxMiscThres[0]->currentText(), "Call One");
        EXPECT_TRUE(misc->lblAlrmNtfy->isVisible());
        EXPECT_TRUE(misc->lblClkThresNtfy[0]->isVisible());
        EXPECT_EQ(misc->mskClkThres[1]->text(), "1,200");
        EXPECT_EQ(misc->cbxClkThres[1]->currentText(), "Call Two");
        EXPECT_TRUE(misc->sscOK->isEnabled());
        misc->cbxMiscThres[0]->setCurrentIndex(NotificationTarget::RelayOut);
        misc->sscOK->click();
        EXPECT_EQ(app->frontpanel()->linkCaption(), "Writing...");
        EXPECT_TRUE(hidden(misc));
    }));
    EXPECT_EQ(count("imsc"), 1);
    EXPECT_EQ(writes(), QStringList{"npfe relay out"});
    EXPECT_EQ(app->frontpanel()->linkCaption(), "");

    // Reopening reads nothing; 5000 in the one-hour box goes out as 3,600.
    ASSERT_TRUE(runWhileShown("MMisc", misc, [&] {
        EXPECT_EQ(misc->cbxMiscThres[0]->currentText(), "Relay Out");
        typeAndLeave(misc->mskClkThres[1], "5000", misc->chkAlarm);
        EXPECT_EQ(misc->mskClkThres[1]->text(), "3,600");
        misc->sscOK->click();
        EXPECT_TRUE(hidden(misc));
    }));
    EXPECT_EQ(count("imsc"), 1);
    EXPECT_EQ(writes().last(), "cksh 3,600");
    EXPECT_EQ(model([](kvsim::SimSetupModel& m) { return m.clockSlipThreshold[1]; }), 3600);

    // The unit refuses "ncs1": the box names it and the next opening reads again.
    model([](kvsim::SimSetupModel& m) { m.refuse.insert("ncs1"); });
    ASSERT_TRUE(runWhileShown("MMisc", misc, [&] {
        misc->cbxClkThres[0]->setCurrentIndex(3);
        misc->sscOK->click();
        EXPECT_TRUE(hidden(misc));
    }));
    ASSERT_FALSE(ui.boxes.isEmpty());
    EXPECT_EQ(ui.boxes.last().text, "Unable to write parameter \"ncs1\".");
    EXPECT_EQ(count("ncs1 both calls"), 3) << "sent once and retried twice";
    EXPECT_FALSE(app->state.shell.readFlags.MiscEventsRead);
    model([](kvsim::SimSetupModel& m) { m.refuse.clear(); });

    // The line drops while the window is shown: it is hidden; once the link is
    // back, the next opening reads the unit again.
    ASSERT_TRUE(runWhileShown("MMisc", misc, [&] {
        EXPECT_EQ(count("imsc"), 2);
        host.closePty();
        EXPECT_TRUE(hidden(misc));
    }));
    EXPECT_FALSE(app->state.unit.LinkEstablished);
    ASSERT_TRUE(plugPty());
    ASSERT_TRUE(linkUp());
    ASSERT_TRUE(runWhileShown("MMisc", misc, [&] {
        EXPECT_EQ(misc->cbxClkThres[1]->currentText(), "Call Two");
        misc->sscCancel->click();
    }));
    EXPECT_EQ(count("imsc"), 3);
}

TEST_F(SetupEndToEnd, GarbledMiscReplyFailsAfterTwoRetries)
{
    startProgram();
    auto* misc = window<SetupMisc>("SetupMisc");
    model([](kvsim::SimSetupModel& m) { m.garble["imsc"] = 3; });
    app->mainWindow()->action("MMisc")->trigger();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !ui.boxes.isEmpty(); }));
    EXPECT_EQ(ui.boxes.last().text, "Unable to read parameter \"imsc\".");
    EXPECT_EQ(count("imsc"), 3);
    EXPECT_FALSE(misc->isVisible());
    EXPECT_FALSE(app->state.shell.readFlags.MiscEventsRead);
    EXPECT_EQ(app->frontpanel()->linkCaption(), "");
    // The link goes on.
    const int polls = count("winr 00");
    EXPECT_TRUE(kvtest::WaitUntil([&] { return count("winr 00") > polls + 1; }));
    EXPECT_TRUE(app->state.unit.LinkEstablished);
}

TEST_F(SetupEndToEnd, LocalPasswordMeansViewOnly)
{
    host.withChain([](kvsim::SimChain& c) {
        kvsim::SimProfile p = kvsim::defaultProfile(0);
        p.localPassword = "SECRET";
        kvsim::installProfile(c.unit(0), p);
    });
    startProgram();
    ASSERT_TRUE(app->state.access.ReadOnlyAccess);
    auto* misc = window<SetupMisc>("SetupMisc");
    ASSERT_TRUE(runWhileShown("MMisc", misc, [&] {
        EXPECT_FALSE(misc->sscOK->isEnabled());
        EXPECT_TRUE(misc->sscCancel->isEnabled());
        misc->close();
    }));
    // A write list asked for anyway is refused where it is queued.
    const RequestResult r = RequestCommandList(app->engine(), "SetupMisc", 25, {CommandLine{"npfe", "relay out"}});
    EXPECT_EQ(r.refusal, Refusal::ReadOnly);
    const int polls = count("winr 00");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return count("winr 00") > polls + 1; }));
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(SetupEndToEnd, SiteAndNetworkEvents)
{
    model([](kvsim::SimSetupModel& m) {
        m.site.line[4] = 1200;
        m.network.line[4] = 100;
        m.network.alarmTarget[0] = 1;
    });
    startProgram();
    auto* site = window<SetupEvents>("SetupSite");
    auto* network = window<SetupEvents>("SetupNetwork");
    ASSERT_NE(site, nullptr);
    ASSERT_NE(network, nullptr);

    ASSERT_TRUE(runWhileShown("MSite", site, [&] {
        EXPECT_EQ(count("iste"), 1);
        site->SSTab1->setCurrentIndex(1);
        EXPECT_EQ(site->mskLThres[4]->text(), "1,200");
        typeAndLeave(site->mskLThres[0], "0", site->mskLThres[1]);
        EXPECT_EQ(site->mskLThres[0]->text(), "    0");
        EXPECT_TRUE(site->lblLthresNtfy[0]->isVisible());
        EXPECT_EQ(site->lblLthresNtfy[0]->text(), "Not Available");
        typeAndLeave(site->mskLThres[4], "5000", site->mskLThres[1]);
        EXPECT_EQ(site->mskLThres[4]->text(), "3,600");
        // Esc after typing puts the held value back.
        ThresholdBox* box = site->mskLThres[1];
        focusOn(box);
        QTest::keyClicks(box, "7");
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(box->text(), "  900");
        site->sscOK->click();
        EXPECT_TRUE(hidden(site));
    }));
    EXPECT_EQ(writes(), (QStringList{"l1es 0", "lhes 3,600"}));
    EXPECT_EQ(app->state.setup.SiteEvents.LineThreshold[4], 3600);

    ASSERT_TRUE(runWhileShown("MNetwork", network, [&] {
        EXPECT_EQ(count("intw"), 1);
        EXPECT_EQ(network->cbxalarm[0]->currentText(), "Call One");
        network->cbxalarm[0]->setCurrentIndex(NotificationTarget::RelayOut);
        network->SSTab1->setCurrentIndex(1);
        EXPECT_EQ(network->mskLThres[4]->text(), "  100");
        typeAndLeave(network->mskLThres[4], "2000", network->mskLThres[5]);
        network->sscOK->click();
        EXPECT_TRUE(hidden(network));
    }));
    EXPECT_EQ(writes().mid(2), (QStringList{"lhen 2,000", "nsln relay out"}));

    // After a relink the unit gives back what was written.
    host.closePty();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !app->state.unit.LinkEstablished; }));
    ASSERT_TRUE(plugPty());
    ASSERT_TRUE(linkUp());
    app->state.setup = UnitParameterSet{};
    ASSERT_TRUE(runWhileShown("MNetwork", network, [&] {
        EXPECT_EQ(network->cbxalarm[0]->currentText(), "Relay Out");
        EXPECT_EQ(network->mskLThres[4]->text(), "2,000");
        network->sscCancel->click();
    }));
    ASSERT_TRUE(runWhileShown("MSite", site, [&] {
        EXPECT_EQ(site->mskLThres[0]->text(), "    0");
        EXPECT_EQ(site->mskLThres[4]->text(), "3,600");
        site->sscCancel->click();
    }));
    EXPECT_EQ(count("iste"), 2);
    EXPECT_EQ(count("intw"), 2);
}

// ---------------------------------------------------------------- options

// The position of the first command in the unit's log that matches, -1 when none.
int logIndex(const QStringList& log, const QString& command) { return int(log.indexOf(command)); }

TEST_F(SetupEndToEnd, HardwareOptionsAndTheUnitClock)
{
    startProgram();
    auto* hw = window<SetupHrdw>("SetupHrdw");
    ASSERT_NE(hw, nullptr);
    hw->now = [] { return QDateTime(QDate(2024, 2, 29), QTime(8, 5, 9)); };

    ASSERT_TRUE(runWhileShown("MSMisc", hw, [&] {
        // The boxes follow the unit's clock, read between polls.
        EXPECT_TRUE(kvtest::WaitUntil([&] { return hw->mskDate->text() == "03/15/11" && count("time") >= 2; }));
        EXPECT_GE(count("winr 00"), 1);
        // 12:30:00 and Enter: written at once, the window stays.
        focusOn(hw->mskTime);
        hw->mskTime->selectAll();
        QTest::keyClicks(hw->mskTime, "123000");
        QTest::keyClick(hw->mskTime, Qt::Key_Return);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return count("time 12:30:00") == 1; }));
        EXPECT_TRUE(hw->isVisible());
        // Default: the PC's date, then its time, in two runs.
        hw->sscDefault->click();
        EXPECT_TRUE(kvtest::WaitUntil([&] { return count("time 08:05:09") == 1; }));
        const QStringList log = host.commandLog();
        EXPECT_LT(logIndex(log, "date 02/29/24"), logIndex(log, "time 08:05:09"));
        EXPECT_GE(logIndex(log, "date 02/29/24"), 0);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return hw->mskTime->text().startsWith("08:0"); }))
            << "the boxes follow the unit's new clock";
        hw->sscCancel->click();
    }));

    // The unit refuses "frmm": the box names it, nothing after it goes out,
    // and the label keeps the unit's line code.
    model([](kvsim::SimSetupModel& m) { m.refuse.insert("frmm"); });
    ASSERT_TRUE(runWhileShown("MSMisc", hw, [&] {
        hw->mskHrdw->setText("ELM ST");
        hw->optFrmm[1]->click();
        hw->optRLYM[1]->click();
        hw->sscOK->click();
        EXPECT_TRUE(hidden(hw));
    }));
    ASSERT_FALSE(ui.boxes.isEmpty());
    EXPECT_EQ(ui.boxes.last().text, "Unable to write parameter \"frmm\".");
    EXPECT_EQ(writes(), (QStringList{"site ELM ST", "frmm e1", "frmm e1", "frmm e1"}));
    EXPECT_EQ(app->state.logon.SiteName, "ELM ST");
    EXPECT_EQ(app->state.logon.FramingMode, 0);
    EXPECT_EQ(app->controls()->lblLineCoding->text(), "B8ZS");
    model([](kvsim::SimSetupModel& m) { m.refuse.clear(); });

    // Line code and relay accepted; the poll then reports what the unit holds.
    ASSERT_TRUE(runWhileShown("MSMisc", hw, [&] {
        EXPECT_EQ(hw->mskHrdw->text(), "ELM ST");
        hw->optLcod[0]->click();
        hw->cbxFrmg->setCurrentIndex(1);
        emit hw->cbxFrmg->activated(1);
        hw->sscOK->click();
        EXPECT_TRUE(hidden(hw));
    }));
    EXPECT_EQ(writes().mid(4), (QStringList{"lcod ami", "frmg sf"}));
    EXPECT_EQ(app->controls()->lblLineCoding->text(), "AMI");
    const int polls = count("winr 00");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return count("winr 00") > polls + 2; }));
    EXPECT_EQ(app->state.logon.FramingFormat, 1) << "the poll does not undo the write";

    // After a link loss no clock read goes out.
    ASSERT_TRUE(runWhileShown("MSMisc", hw, [&] {
        host.closePty();
        EXPECT_TRUE(hidden(hw));
    }));
    ASSERT_TRUE(plugPty());
    ASSERT_TRUE(linkUp());
    const int dates = count("date");
    const int after = count("winr 00");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return count("winr 00") > after + 3; }));
    EXPECT_EQ(count("date"), dates);
    EXPECT_EQ(app->state.logon.SiteName, "ELM ST") << "read back from the unit at logon";
}

// Every way of moving through the two clock boxes writes only what was typed,
// once: leaving one box never writes the other box's shown value, whichever
// box the focus was on its way to.
TEST_F(SetupEndToEnd, ClockBoxesWriteOnlyWhatWasTypedOnEveryPath)
{
    startProgram();
    auto* hw = window<SetupHrdw>("SetupHrdw");
    ASSERT_NE(hw, nullptr);
    enum class Leave { Tab, BackTab, ClickOther, Esc };
    struct Step {
        bool date;
        QString typed; // empty: enter and leave without typing
        Leave leave;
    };
    struct Case {
        const char* name;
        QList<Step> steps;
        QStringList written;
    };
    const QList<Case> cases{
        {"date, Tab", {{true, "061624", Leave::Tab}}, {"date 06/16/24"}},
        {"date, Shift+Tab", {{true, "061724", Leave::BackTab}}, {"date 06/17/24"}},
        {"time, Tab", {{false, "101101", Leave::Tab}}, {"time 10:11:01"}},
        {"time, Shift+Tab", {{false, "101102", Leave::BackTab}}, {"time 10:11:02"}},
        {"date, click on the time box", {{true, "061824", Leave::ClickOther}}, {"date 06/18/24"}},
        {"time, click on the date box", {{false, "101103", Leave::ClickOther}}, {"time 10:11:03"}},
        {"date then time, each with Tab",
         {{true, "061924", Leave::Tab}, {false, "101104", Leave::Tab}},
         {"date 06/19/24", "time 10:11:04"}},
        {"time then date, each with Shift+Tab",
         {{false, "101105", Leave::BackTab}, {true, "062024", Leave::BackTab}},
         {"time 10:11:05", "date 06/20/24"}},
        {"neither, Tab through both", {{false, "", Leave::Tab}, {true, "", Leave::Tab}}, {}},
        {"neither, Shift+Tab through both", {{true, "", Leave::BackTab}, {false, "", Leave::BackTab}}, {}},
        {"date entered again without typing",
         {{true, "062124", Leave::Tab}, {true, "", Leave::BackTab}, {false, "", Leave::Tab}},
         {"date 06/21/24"}},
        {"typing undone with Esc", {{true, "062224", Leave::Esc}, {false, "101106", Leave::Esc}}, {}},
    };
    auto clockWrites = [&](qsizetype from) {
        QStringList writes;
        const QStringList log = host.commandLog();
        for (qsizetype i = from; i < log.size(); ++i)
            if (log[i].startsWith("date ") || log[i].startsWith("time "))
                writes << log[i];
        return writes;
    };
    // Two more clock reads: anything the steps queued has gone out by then.
    auto twoClockReads = [&] {
        const int reads = count("time");
        return kvtest::WaitUntil([&] { return count("time") >= reads + 2; });
    };

    ASSERT_TRUE(runWhileShown("MSMisc", hw, [&] {
        ASSERT_TRUE(kvtest::WaitUntil([&] { return !hw->mskDate->text().startsWith(' ') && count("time") >= 1; }));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const qsizetype from = host.commandLog().size();
            for (const Step& s : c.steps) {
                EntryBox* box = s.date ? hw->mskDate : hw->mskTime;
                EntryBox* other = s.date ? hw->mskTime : hw->mskDate;
                focusOn(box);
                if (!s.typed.isEmpty()) {
                    box->selectAll();
                    QTest::keyClicks(box, s.typed);
                }
                switch (s.leave) {
                case Leave::Tab: QTest::keyClick(box, Qt::Key_Tab); break;
                case Leave::BackTab: QTest::keyClick(box, Qt::Key_Tab, Qt::ShiftModifier); break;
                case Leave::ClickOther: QTest::mouseClick(other, Qt::LeftButton); break;
                case Leave::Esc: QTest::keyClick(box, Qt::Key_Escape); break;
                }
                EXPECT_FALSE(box->hasFocus());
            }
            ASSERT_TRUE(twoClockReads());
            // Each once; a date and a time waiting together go date first.
            QStringList written = clockWrites(from);
            QStringList expected = c.written;
            written.sort();
            expected.sort();
            EXPECT_EQ(written.join(", ").toStdString(), expected.join(", ").toStdString());
        }
        hw->sscCancel->click();
    }));
}

// A time typed into the clock box reaches the unit when the window is closed
// from its close box, whether the window is active, minimized or behind
// another window: the box is left first, with its effects.
TEST_F(SetupEndToEnd, AClockBoxTypedIntoIsWrittenHoweverTheWindowIsClosed)
{
    startProgram();
    auto* hw = window<SetupHrdw>("SetupHrdw");
    ASSERT_NE(hw, nullptr);
    enum class State { Active, Minimized, BehindAnotherWindow };
    struct Case {
        const char* name;
        State state;
        const char* typed;
        const char* written;
    };
    const QList<Case> cases{
        {"active", State::Active, "123001", "time 12:30:01"},
        {"minimized", State::Minimized, "123002", "time 12:30:02"},
        {"behind another window", State::BehindAnotherWindow, "123003", "time 12:30:03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget other;
        ASSERT_TRUE(runWhileShown("MSMisc", hw, [&] {
            ASSERT_TRUE(kvtest::WaitUntil([&] { return !hw->mskTime->text().startsWith(' ') && count("time") >= 1; }));
            focusOn(hw->mskTime);
            hw->mskTime->selectAll();
            QTest::keyClicks(hw->mskTime, c.typed);
            if (c.state == State::Minimized) {
                hw->showMinimized();
                ASSERT_TRUE(kvtest::WaitUntil([&] { return hw->isMinimized(); }));
            }
            if (c.state != State::Active) {
                // The activation goes elsewhere (a window system gives it
                // away from a minimized window; this platform does not).
                other.show();
                other.activateWindow();
                ASSERT_TRUE(kvtest::WaitForWindowActive(&other));
            }
            hw->close();
        }));
        EXPECT_TRUE(kvtest::WaitUntil([&] { return count(c.written) == 1; }));
        // The user is back in the main window.
        app->mainWindow()->activateWindow();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return app->mainWindow()->isActiveWindow(); }));
    }
}

// The box the user is in is never refilled while another window has the
// activation (another program, the window's own help box), whatever the
// unit's clock does meanwhile: back in it, leaving it without typing writes
// nothing, so the unit's clock is never set back to a time read earlier.
TEST_F(SetupEndToEnd, AClockBoxKeepsItsTextWhileAnotherWindowIsActiveAndWritesNothingUntyped)
{
    startProgram();
    auto* hw = window<SetupHrdw>("SetupHrdw");
    ASSERT_NE(hw, nullptr);
    enum class Away { AnotherWindow, TheDateHelpBox };
    struct Case {
        const char* name;
        bool date;
        Away away;
    };
    const QList<Case> cases{
        {"time box, another window active", false, Away::AnotherWindow},
        {"date box just before midnight, another window active", true, Away::AnotherWindow},
        {"time box, the date help box active", false, Away::TheDateHelpBox},
    };
    // The unit's clock, as the program read it, moved on from what the box
    // showed, and the boxes followed it at least once more since.
    auto clockMovedFrom = [&](bool date, const QString& shown) {
        const int reads = count("time");
        return kvtest::WaitUntil(
            [&] {
                const UnitClock& c = app->state.setup.Clock;
                return count("time") >= reads + 2 && QString::fromLatin1(date ? c.UnitDate : c.UnitTime) != shown;
            });
    };
    auto clockWritten = [&](qsizetype from) {
        const QStringList log = host.commandLog();
        for (qsizetype i = from; i < log.size(); ++i)
            if (log[i].startsWith("date ") || log[i].startsWith("time "))
                return log[i];
        return QString();
    };

    // Both boxes show the unit's clock.
    auto following = [&] {
        const UnitClock& c = app->state.setup.Clock;
        return !c.UnitTime.isEmpty() && hw->mskTime->text() == QString::fromLatin1(c.UnitTime)
            && hw->mskDate->text() == QString::fromLatin1(c.UnitDate);
    };

    ASSERT_TRUE(runWhileShown("MSMisc", hw, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(kvtest::WaitUntil(following));
            EntryBox* box = c.date ? hw->mskDate : hw->mskTime;
            if (c.date) {
                host.withChain([](kvsim::SimChain& chain) {
                    kvsim::SimStatus& unit = *kvsim::unitCommands(chain.unit(0))->status;
                    unit.hour = 23;
                    unit.minute = 58;
                });
                ASSERT_TRUE(kvtest::WaitUntil([&] { return hw->mskTime->text().startsWith("23:"); }));
            }
            const qsizetype from = host.commandLog().size();
            QString entered;
            if (c.away == Away::AnotherWindow) {
                focusOn(box);
                entered = box->text();
                QWidget other;
                other.show();
                other.activateWindow();
                ASSERT_TRUE(kvtest::WaitForWindowActive(&other));
                EXPECT_TRUE(clockMovedFrom(c.date, entered));
                EXPECT_EQ(box->text(), entered) << "refilled while the window was not active";
            } else {
                // A date the unit cannot take, then a click into the time box:
                // the help box comes up while the time box holds the focus.
                bool helped = false;
                ui.whileShown = [&] {
                    QMessageBox help(QMessageBox::Information, "Kelvara II", HardwareText::DateHelp,
                                     QMessageBox::Ok, hw);
                    help.show();
                    help.activateWindow();
                    EXPECT_TRUE(kvtest::WaitForWindowActive(&help));
                    EXPECT_TRUE(clockMovedFrom(false, entered));
                    EXPECT_EQ(box->text(), entered) << "refilled while the help box was active";
                    help.done(0);
                    helped = true;
                };
                focusOn(hw->mskDate);
                hw->mskDate->selectAll();
                QTest::keyClicks(hw->mskDate, "134511");
                QTest::mouseClick(box, Qt::LeftButton);
                ASSERT_TRUE(box->hasFocus());
                entered = box->text();
                EXPECT_TRUE(kvtest::WaitUntil([&] { return helped; }));
                ui.whileShown = {};
            }
            hw->activateWindow();
            ASSERT_TRUE(kvtest::WaitForWindowActive(hw));
            EXPECT_TRUE(box->hasFocus());
            QTest::keyClick(box, Qt::Key_Tab);
            EXPECT_FALSE(box->hasFocus());
            // Two more clock reads: a write the Tab queued has gone out by then.
            const int reads = count("time");
            ASSERT_TRUE(kvtest::WaitUntil([&] { return count("time") >= reads + 2; }));
            EXPECT_EQ(clockWritten(from).toStdString(), "");
        }
        hw->sscCancel->click();
    }));
}

TEST_F(SetupEndToEnd, CallOperationReadsOnceWritesChangesAndGoesWithTheLink)
{
    model([](kvsim::SimSetupModel& m) {
        m.callNumber = {"one@site.example", "two@site.example"};
        m.pagerId = {"11", "22"};
    });
    startProgram();
    QPointer<SetupCall> call;
    app->mainWindow()->action("MSCall")->setEnabled(true);
    auto shown = [&](const std::function<void(SetupCall*)>& body) {
        bool ran = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            call = window<SetupCall>("SetupCall");
            if (ran || !call || !call->isVisible())
                return;
            ran = true;
            poll.stop();
            call->activateWindow();
            EXPECT_TRUE(kvtest::WaitForWindowActive(call));
            body(call);
        });
        poll.start();
        app->mainWindow()->action("MSCall")->trigger();
        return kvtest::WaitUntil([&] { return ran && (!call || !call->isVisible()); });
    };
    ASSERT_TRUE(shown([&](SetupCall* w) {
        EXPECT_EQ(w->mskCallNumber[1]->text(), "two@site.example");
        w->sscCancel->click();
    }));
    EXPECT_EQ(count("ca1n") + count("ca2n") + count("ca1i") + count("ca2i"), 4);
    // The second opening reads nothing; only call two's pager changed: one line.
    ASSERT_TRUE(shown([&](SetupCall* w) {
        w->mskPagerID[1]->setText("23");
        w->sscOK->click();
        EXPECT_TRUE(hidden(w));
    }));
    EXPECT_EQ(count("ca1n"), 1);
    EXPECT_EQ(writes(), QStringList{"ca2i 23"});
    // Call one emptied: "ca1n " and the unit holds nothing.
    ASSERT_TRUE(shown([&](SetupCall* w) {
        w->mskCallNumber[0]->clear();
        w->sscOK->click();
        EXPECT_TRUE(hidden(w));
    }));
    EXPECT_EQ(count("ca1n "), 1);
    EXPECT_TRUE(model([](kvsim::SimSetupModel& m) { return m.callNumber[0]; }).isEmpty());
    // The link goes while it is shown: destroyed; the next opening reads again.
    QPointer<SetupCall> gone;
    ASSERT_TRUE(shown([&](SetupCall* w) {
        gone = w;
        host.closePty();
        EXPECT_TRUE(hidden(w));
    }));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return gone.isNull(); }));
    EXPECT_EQ(app->mailboxes.window("SetupCall"), nullptr);
    ASSERT_TRUE(plugPty());
    ASSERT_TRUE(linkUp());
    app->mainWindow()->action("MSCall")->setEnabled(true);
    ASSERT_TRUE(shown([&](SetupCall* w) {
        EXPECT_TRUE(w->mskCallNumber[0]->text().isEmpty());
        w->sscCancel->click();
    }));
    EXPECT_EQ(count("ca1n"), 2);
}

TEST_F(SetupEndToEnd, GprsWritesOnlyDifferencesAndRereadsAfterAFailure)
{
    host.withChain([](kvsim::SimChain& c) {
        kvsim::SimProfile p = kvsim::defaultProfile(0);
        p.interfaceLine = "INTERFACE OPTION: CELLULAR (GSM) (OPT 04)";
        kvsim::installProfile(c.unit(0), p);
    });
    model([](kvsim::SimSetupModel& m) {
        m.apn = "public";
        m.userName = "me";
        m.gprsPassword = "pw";
    });
    startProgram();
    auto* gprs = window<SetupGPRS>("SetupGPRS");
    ASSERT_NE(gprs, nullptr);
    app->mainWindow()->action("MSGPRSSettings")->setEnabled(true);
    ASSERT_TRUE(runWhileShown("MSGPRSSettings", gprs, [&] {
        EXPECT_EQ(gprs->mskApnn->text(), "public");
        EXPECT_EQ(gprs->mskPswd->text(), "pw");
        gprs->mskUsrn->setText("  you ");
        gprs->mskPswd->setText("pw");
        gprs->sscOK->click();
        EXPECT_TRUE(hidden(gprs));
    }));
    EXPECT_EQ(count("apnn"), 1);
    EXPECT_EQ(writes(), QStringList{"usrn you"});
    // A failed read: the next opening reads again.
    model([](kvsim::SimSetupModel& m) { m.refuse.insert("usrn"); });
    app->state.shell.readFlags.GprsSettingsRead = false;
    app->mainWindow()->action("MSGPRSSettings")->trigger();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !ui.boxes.isEmpty(); }));
    EXPECT_EQ(ui.boxes.last().text, "Unable to read parameter \"usrn\".");
    model([](kvsim::SimSetupModel& m) { m.refuse.clear(); });
    ASSERT_TRUE(runWhileShown("MSGPRSSettings", gprs, [&] {
        EXPECT_EQ(gprs->mskUsrn->text(), "you");
        gprs->sscCancel->click();
    }));
    EXPECT_EQ(count("apnn"), 3);
}


// ---------------------------------------------------------------- interfaces

TEST_F(SetupEndToEnd, EthernetReadsOnceThenOnlyTheAddressesInUse)
{
    host.withChain([](kvsim::SimChain& c) {
        kvsim::SimProfile p = kvsim::defaultProfile(0);
        p.interfaceLine = "INTERFACE OPTION: RJ-45 ETHERNET (OPT 01)";
        kvsim::installProfile(c.unit(0), p);
        kvsim::interfaceModel(c.unit(0))->dhcp = 1;
    });
    startProgram();
    auto* ip = window<SetupIP>("SetupIP");
    ASSERT_NE(ip, nullptr);
    const QStringList seven{"ipad", "mask", "gate", "port", "dhcp", "ipin", "srvr"};
    app->mainWindow()->action("MSGPRSSettings")->setEnabled(true);
    ASSERT_TRUE(runWhileShown("MSGPRSSettings", ip, [&] {
        // Automatic addressing: the addresses in use, disabled.
        EXPECT_EQ(ip->panel->mskIPAddress->text(), "010.001.002.057");
        EXPECT_FALSE(ip->panel->mskIPAddress->isEnabled());
        ip->sscCancel->click();
    }));
    for (const QString& word : seven)
        EXPECT_EQ(count(word), 1) << word.toStdString();
    // Static addresses and a port: written, then reported by the unit.
    ASSERT_TRUE(runWhileShown("MSGPRSSettings", ip, [&] {
        EXPECT_EQ(count("ipin"), 2);
        EXPECT_EQ(count("ipad"), 1) << "only the addresses in use are read again";
        ip->panel->ssoDHCP[0]->click();
        ip->panel->mskIPAddress->setText("010.000.000.009");
        ip->panel->mskIPMask->setText("255.255.000.000");
        ip->panel->mskIPGateway->setText("010.000.000.001");
        ip->panel->mskIPPort->setText("8080");
        ip->sscOK->click();
        EXPECT_TRUE(hidden(ip));
    }));
    const QStringList written = host.withChain(
        [](kvsim::SimChain& c) { return kvsim::interfaceModel(c.unit(0))->writes; });
    EXPECT_EQ(written, (QStringList{"dhcp disable", "ipad 010.000.000.009", "mask 255.255.000.000",
                                    "gate 010.000.000.001", "port 08080", "ipwr"}));
    app->state.shell.readFlags.EthernetSettingsRead = false;
    app->state.setup.Ethernet = EthernetSettings{};
    ASSERT_TRUE(runWhileShown("MSGPRSSettings", ip, [&] {
        EXPECT_TRUE(ip->panel->ssoDHCP[0]->isChecked());
        EXPECT_EQ(ip->panel->mskIPAddress->text(), "010.000.000.009");
        EXPECT_EQ(ip->panel->mskIPPort->text(), "8080");
        ip->sscCancel->click();
    }));
}

// A unit that stores its static addresses without leading zeros: the window
// shows them in the box's form, and ticking only the relay server writes the
// server line alone, so the unit stays on its network.
TEST_F(SetupEndToEnd, EthernetKeepsTheAddressesAUnitStoresWithoutLeadingZeros)
{
    host.withChain([](kvsim::SimChain& c) {
        kvsim::SimProfile p = kvsim::defaultProfile(0);
        p.interfaceLine = "INTERFACE OPTION: RJ-45 ETHERNET (OPT 01)";
        kvsim::installProfile(c.unit(0), p);
        kvsim::SimInterfaceModel& m = *kvsim::interfaceModel(c.unit(0));
        m.ipad = "192.168.1.50";
        m.mask = "255.255.255.0";
        m.gate = "192.168.1.1";
    });
    startProgram();
    auto* ip = window<SetupIP>("SetupIP");
    ASSERT_NE(ip, nullptr);
    app->mainWindow()->action("MSGPRSSettings")->setEnabled(true);
    ASSERT_TRUE(runWhileShown("MSGPRSSettings", ip, [&] {
        EXPECT_EQ(ip->panel->mskIPAddress->text(), "192.168.001.050");
        EXPECT_EQ(ip->panel->mskIPMask->text(), "255.255.255.000");
        EXPECT_EQ(ip->panel->mskIPGateway->text(), "192.168.001.001");
        ip->chkUseServer->click();
        ip->sscOK->click();
        EXPECT_TRUE(hidden(ip));
    }));
    const auto unit = host.withChain([](kvsim::SimChain& c) { return *kvsim::interfaceModel(c.unit(0)); });
    EXPECT_EQ(unit.writes, (QStringList{"srvr enable", "ipwr"}));
    EXPECT_EQ(unit.ipad, "192.168.1.50");
    EXPECT_EQ(unit.srvr, 1);
}

TEST_F(SetupEndToEnd, WifiReadsElevenWordsAndWritesAKeyOnceItFits)
{
    host.withChain([](kvsim::SimChain& c) {
        kvsim::SimProfile p = kvsim::defaultProfile(0);
        p.interfaceLine = "INTERFACE OPTION: WIFI ETHERNET (OPT 02)";
        kvsim::installProfile(c.unit(0), p);
    });
    startProgram();
    auto* wifi = window<SetupWIFI>("SetupWIFI");
    ASSERT_NE(wifi, nullptr);
    app->mainWindow()->action("MSGPRSSettings")->setEnabled(true);
    ASSERT_TRUE(runWhileShown("MSGPRSSettings", wifi, [&] {
        EXPECT_EQ(wifi->lblMACAddrVal->text(), "00:50:C2:4A:10:07");
        EXPECT_EQ(wifi->mskSSID->text(), "KELVARA NET");
        wifi->cbxScur->setCurrentIndex(1);
        emit wifi->cbxScur->activated(1);
        wifi->mskWEPKey->setText("ABCDEF123");
        wifi->sscOK->click();
        EXPECT_TRUE(wifi->isVisible());
        wifi->mskWEPKey->setText("ABCDEF1234");
        wifi->sscOK->click();
        EXPECT_TRUE(hidden(wifi));
    }));
    for (const char* word : {"maca", "ssid", "scur", "wepk", "ipad", "mask", "gate", "port", "dhcp", "ipin", "srvr"})
        EXPECT_EQ(count(word), 1) << word;
    EXPECT_TRUE(ui.platformMessages.contains("|WEP Key for WEP64 must be 10 characters long."));
    const auto unit = host.withChain([](kvsim::SimChain& c) { return *kvsim::interfaceModel(c.unit(0)); });
    EXPECT_EQ(unit.writes, (QStringList{"scur wep64", "wepk ABCDEF1234", "wifw"}));
    EXPECT_EQ(unit.scur, 1);
    EXPECT_EQ(unit.wepk, "ABCDEF1234");
}

} // namespace
