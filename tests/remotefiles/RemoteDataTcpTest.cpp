// The Remote Data window over a direct TCP link to the simulated unit: the
// engine with the command-list runner, the remote-file tasks and an idle poll,
// the window shown on its own. A whole visit, then a deletion of two files
// that ends in a new visit.

#include "link/CommandListTask.h"
#include "link/ui/Frontpanel.h"
#include "link/ui/QtLines.h"
#include "remotefiles/RemoteFileSession.h"
#include "remotefiles/ui/RemoteDirForm.h"
#include "sim/SimFlash.h"
#include "sim/SimHost.h"
#include "sim/SimScenario.h"
#include "support/Fakes.h"
#include "support/SimLink.h"
#include "support/StandIns.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct QuestionUi : kvtest::RecordingUi {
    ProgramState* state = nullptr;
    MailboxRegistry* mailboxes = nullptr;
    QStringList questions;
    void ShowSystemWarning() override
    {
        DialogState& d = state->dialogs;
        if (ChooseWarningMode(d) != WarningMode::Question)
            return;
        questions << d.WarningQuestionText;
        d.WarningAnswer = 1;
        mailboxes->post("RemoteDirForm", QString::number(d.WarningPendingCode));
    }
};

struct TcpRig {
    ProgramState state;
    QtSerialLine serial;
    QtSocketLine socket;
    QuestionUi ui;
    LinkEngine engine{state, serial, socket, ui};
    Frontpanel panel{engine};
    MailboxRegistry mailboxes;
    CommandListTask lists{engine, mailboxes};
    FeatureReplyBranches features;
    RemoteFileTasks tasks{engine, mailboxes};
    RemoteFileSession session{engine, tasks};
    kvsim::SimHost sim{1};

    TcpRig()
    {
        sim.withChain([](kvsim::SimChain& c) { kvsim::installDefaultUnits(c); });
        ui.state = &state;
        ui.mailboxes = &mailboxes;
        engine.setDisplay(&panel);
        lists.Install();
        tasks.install();
        session.registerReplyBranches(features);
        lists.readers.ParseFeatureReply = features.reader();
        kvtest::InstallStandInPoll(engine);
        state.timeouts.TimerIntervalMs = 50;
        state.timeouts.ReplyTimeoutTicks = 8;
        state.unit.LinkEstablished = true;
        state.shell.general.DownloadDirectory = "/tmp/kelvara-downloads";
    }
    ~TcpRig() { panel.stopTimer1(); }
    int count(const QString& command) { return int(sim.commandLog().count(command)); }
};

bool listed(RemoteDirForm& f)
{
    return QTest::qWaitFor([&] { return f.lblFileCount->text().endsWith("Data Files") && f.butCancel->isEnabled(); },
                           30000);
}

} // namespace

TEST(RemoteDataTcp, VisitAndDeletionOverADirectLink)
{
    TcpRig rig;
    ASSERT_TRUE(kvtest::ConnectToSimTcp(rig.engine, rig.sim));
    rig.panel.startTimer1();
    rig.engine.NextTask();

    RemoteDirForm form(rig.engine, rig.session, rig.tasks, rig.ui, rig.mailboxes, nullptr);
    form.show();
    form.beginVisit();
    EXPECT_EQ(form.lstFiles->item(3)->text(), "         Scanning Remote Files");
    ASSERT_TRUE(listed(form)) << form.lblFileCount->text().toStdString();
    ASSERT_EQ(form.lstFiles->count(), 2);
    EXPECT_TRUE(form.lstFiles->item(0)->text().startsWith("KVA_0001.DAT  09/21/11 08:00:00  "));
    EXPECT_EQ(rig.count("gtfs"), 1);
    EXPECT_EQ(rig.count("fdir"), 1);
    EXPECT_EQ(rig.count("hvf1") + rig.count("hvf0"), 0) << "never over TCP/IP";

    form.lstFiles->selectAll();
    QTest::mouseClick(form.butDelete, Qt::LeftButton);
    ASSERT_EQ(rig.ui.questions.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.count("gtfs") == 2; }, 30000)) << "a new visit";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.lblFileCount->text() == "No Data Files"; }, 30000));
    EXPECT_EQ(rig.count("fdel KVA_0001.DAT"), 1);
    EXPECT_EQ(rig.count("fdel KVA_0002.DAT"), 1);
    QTest::mouseClick(form.butCancel, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(rig.state.cmd.neighbours.RemoteDirActive);
}
