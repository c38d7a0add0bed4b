// The Setups report end to end: File > Print of "Kelvara II Setups" to a text
// file, the whole program against the simulated unit over a pseudo-terminal
// (and once over TCP after a remote login). The unit's log shows the group
// reads in section order; the file holds what the report writer makes of the
// values the program then holds; held groups are not read again; a refused
// read and a Cancel leave no file.

#include "connection/ui/PasswordWindows.h"
#include "core/ProgramSettings.h"
#include "link/ui/Frontpanel.h"
#include "results/ReportPages.h"
#include "results/SetupsReport.h"
#include "results/ui/PrintAbt.h"
#include "results/ui/PrintFrm.h"
#include "results/ui/PrintInstall.h"
#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "sim/SimCommands.h"
#include "sim/SimInterface.h"
#include "sim/SimLogon.h"
#include "sim/SimPasswords.h"
#include "sim/SimSetup.h"
#include "sim/SimStatus.h"
#include "support/FileContents.h"
#include "support/OutsideProgram.h"
#include "support/PrintChoosersForTests.h"
#include "support/RemoteLoginWatcher.h"
#include "support/SimProgram.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The words of the settings groups' read lists.
const QStringList ReadWords{"iste", "intw", "imsc", "ca1n", "ca2n", "ca1i", "ca2i", "apnn", "usrn", "pswd",
                            "ipad", "mask", "gate", "port", "dhcp", "ipin", "srvr", "maca", "ssid", "scur", "wepk"};

// Joins gtest's per-test lifecycle to the SimProgram helpers; savePath is where the file-only
// choosers send each print, and watcher answers the remote login window in the TCP test.
struct SetupsPrintEndToEnd : ::testing::Test, kvtest::SimProgram {
    QString savePath;
    kvtest::RemoteLoginWatcher watcher;

    // The unit with this option and settings of its own, then the program linked.
    void begin(const QByteArray& option, bool serial, const std::function<void(kvsim::SimChain&)>& more = {})
    {
        // The callback sets up unit 0 of the simulated chain before the program links;
        // gprsPassword and wepk are distinctive strings so the tests can check they never reach
        // the report text.
        installUnits([&](kvsim::SimChain& c) {
            kvsim::unitProfile(c.unit(0))->interfaceLine = "INTERFACE OPTION: " + option;
            kvsim::SimSetupModel* m = kvsim::setupModel(c.unit(0));
            m->apn = "apn.carrier.example";
            m->userName = "kvuser";
            m->gprsPassword = "gprs-secret";
            m->callNumber = {"alarms@site.example", "5550100"};
            m->pagerId = {"5550111", "5550122"};
            m->site.alarmTarget = {7, 0, 1, 4, 5};
            m->network.line[0] = 3600;
            m->powerFailureTarget = 4;
            m->clockSlipThreshold = {12, 1200};
            kvsim::SimInterfaceModel* i = kvsim::interfaceModel(c.unit(0));
            i->scur = 2;
            i->wepk = "0123456789ABCDEF0123456789";
            if (more)
                more(c);
        });
        // ASSERT_TRUE in a void helper returns only from begin, so a failed pointAtSim skips
        // finishStart and the test body still runs with the failure recorded.
        ASSERT_TRUE(pointAtSim(serial));
        finishStart();
    }
    void finishStart()
    {
        build();
        ASSERT_TRUE(startLinked());
        // Each dialog runs its own exec, so the print and setup windows block modally and the
        // tests' polling timers must drive them from inside that event loop.
        app->execDialog = [](QDialog& d) { return d.exec(); };
        host.withChain([](kvsim::SimChain& c) { kvsim::unitCommands(c.unit(0))->status->lively = false; });
        savePath = dir.filePath("report.txt");
        // The choosers receive the address of savePath, not a copy, so later changes to savePath
        // are visible through them.
        installPrinting(*app, kvtest::FileOnlyChoosers(&savePath));
    }
    void TearDown() override
    {
        watcher.timer.stop();
        closeProgram();
    }

    // Returns null when no modal window named PrintAbt is open or the one found is not a PrintAbt.
    PrintAbt* job() { return dynamic_cast<PrintAbt*>(app->modalWindows().dialog("PrintAbt")); }
    // File > Print, "Kelvara II Setups" to the file, OK; then `whileShown`
    // inside the job's window if given; waits for the job to end.
    bool printSetups(const std::function<void(PrintAbt&)>& whileShown = {})
    {
        // shown starts true when no callback is given, so the result then depends only on the
        // choice being made and the job ending.
        bool chosen = false, shown = !whileShown;
        // The timer is started before the menu action fires because trigger runs the modal print
        // window and only returns after it closes; until then this timer is the only code that can
        // fill it in.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Each tick does at most one step: it waits until the print window is visible and
            // confirms it once, then waits for the job window and calls whileShown once.
            if (!chosen) {
                auto* d = dynamic_cast<PrintFrm*>(app->modalWindows().dialog("PrintFrm"));
                if (!d || !d->isVisible())
                    return;
                chosen = true;
                // findText returns -1 if the entry is missing, which leaves the combo with no
                // selection.
                d->cbxPrnType->setCurrentIndex(d->cbxPrnType->findText("Kelvara II Setups"));
                // Clicking toggles the box, so it is clicked only when unchecked.
                if (!d->chkFile->isChecked())
                    QTest::mouseClick(d->chkFile, Qt::LeftButton);
                QTest::mouseClick(d->butOK, Qt::LeftButton);
            } else if (!shown && job() && job()->isVisible()) {
                shown = true;
                whileShown(*job());
            }
        });
        poll.start();
        app->mainWindow()->action("MFilePrint")->trigger();
        // The && short-circuits: if the print window never appeared, the method fails at once
        // without waiting; otherwise it waits for PrintJobOpen to clear.
        return chosen && shown && kvtest::WaitUntil([&] { return !app->state.commands.print.PrintJobOpen; });
    }
    // The read words the unit received, in order.
    QStringList reads()
    {
        // Filters the unit's whole command log down to the read words, keeping order and repeats,
        // so retries appear as repeated entries and a second print can be compared by the list as
        // a whole.
        QStringList out;
        for (const QString& c : host.commandLog())
            if (ReadWords.contains(c))
                out << c;
        return out;
    }
    // The report as the writer makes it of the values the program holds.
    QString expectedReport()
    {
        // Builds the report from the program's current setup and logon state; tests compare the
        // file with endsWith because the file also begins with the centred heading lines.
        RecordingSink sink;
        const SetupsValues values = SetupsValuesFromStore(app->state.setup, app->state.logon);
        SetupsReportWriter(values, sink).WriteAll();
        return sink.fileText();
    }
    QString report() { return QString::fromUtf8(kvtest::readFile(savePath)); }
    void expectNoFile()
    {
        // Also checks for any file starting with "setups" in the test directory, so a report
        // written under another name fails too.
        EXPECT_FALSE(QFile::exists(savePath));
        EXPECT_TRUE(QDir(dir.path()).entryList({"setups*"}, QDir::Files).isEmpty());
    }
};

// Read orders of the call-operation and events sections; expected logs add them after each
// interface's own reads.
const QStringList CallReads{"ca1n", "ca2n", "ca1i", "ca2i"};
const QStringList EventReads{"imsc", "iste", "intw"};

} // namespace

TEST_F(SetupsPrintEndToEnd, OverThePtyTheGroupsAreReadInOrderOnceAndPrintedAsTheWriterLaysThemOut)
{
    begin("CELLULAR (GSM) (OPT 04)", true);
    ASSERT_TRUE(printSetups());
    EXPECT_EQ(reads(), QStringList({"apnn", "usrn", "pswd"}) + CallReads + EventReads);
    const QString text = report();
    EXPECT_TRUE(text.startsWith("\r\n" + Centred("Dravenholt, Inc. Kelvara II - Setups") + "\r\n"
                                + Centred("Site:  KELVARA SITE 1") + "\r\n"));
    EXPECT_TRUE(text.endsWith(expectedReport())) << text.toStdString();
    EXPECT_TRUE(text.contains("Interface Option:                       CELLULAR (GSM) (OPT 04)\r\n"));
    EXPECT_TRUE(text.contains("APN or Gateway:                         apn.carrier.example\r\n"));
    // The password prints as asterisks, and the value set in begin must not appear anywhere.
    EXPECT_TRUE(text.contains("Password <password>:                    ********\r\n"));
    EXPECT_TRUE(text.contains("   Telephone Number:                    5550122\r\n"));
    EXPECT_FALSE(text.contains("gprs-secret"));
    // "\f" is a form feed; the file form of the report is expected to hold none.
    EXPECT_FALSE(text.contains("\f"));
    const ParameterReadFlags& f = app->state.shell.readFlags;
    EXPECT_TRUE(f.GprsSettingsRead && f.CallOperationRead && f.MiscEventsRead && f.SiteEventsRead
                && f.NetworkEventsRead);

    // Setup > Events > Site shows the held values without asking the unit.
    const int before = int(host.commandLog().size());
    bool shown = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The site window is rejected the first time it is seen; shown keeps later ticks from
        // rejecting it again.
        auto* w = dynamic_cast<QDialog*>(app->mailboxes.window("SetupSite"));
        if (shown || !w || !w->isVisible())
            return;
        shown = true;
        w->reject();
    });
    poll.start();
    // A disabled QAction ignores trigger, so MSite is enabled by hand first.
    app->mainWindow()->action("MSite")->setEnabled(true);
    app->mainWindow()->action("MSite")->trigger();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return shown; }));
    EXPECT_FALSE(host.commandLog().mid(before).contains("iste"));

    // A second print asks the unit for nothing and writes the same report.
    QFile::remove(savePath);
    const QStringList readsBefore = reads();
    ASSERT_TRUE(printSetups());
    // An unchanged list means no group was read again.
    EXPECT_EQ(reads(), readsBefore);
    EXPECT_TRUE(report().endsWith(expectedReport()));
}

TEST_F(SetupsPrintEndToEnd, ABluetoothUnitHasNoCallSection)
{
    // With this option there are no interface reads and no call section, so only the three event
    // reads occur.
    begin("BLUETOOTH (OPT 03)", true);
    ASSERT_TRUE(printSetups());
    EXPECT_EQ(reads(), EventReads);
    const QString text = report();
    EXPECT_TRUE(text.endsWith(expectedReport()));
    EXPECT_FALSE(text.contains("--  Call Operation  --"));
    EXPECT_FALSE(text.contains("\r\nCall One\r\n"));
    // The label still appears, which shows that the event sections were written.
    EXPECT_TRUE(text.contains("Relay Output Latching:                  "));
    EXPECT_FALSE(app->state.shell.readFlags.CallOperationRead);
}

TEST_F(SetupsPrintEndToEnd, ARefusedReadEndsTheJobWithNoFileAndTheGroupUnread)
{
    // The simulated unit refuses every read of imsc.
    begin("CELLULAR (CDMA) (OPT 05)", true,
          [](kvsim::SimChain& c) { kvsim::setupModel(c.unit(0))->refuse.insert("imsc"); });
    ASSERT_TRUE(printSetups());
    expectNoFile();
    EXPECT_EQ(reads(), CallReads + QStringList({"imsc", "imsc", "imsc"})); // the list's two retries
    // The call group was read before the refusal and stays flagged; site events come after misc
    // events in EventReads, so they were never asked for.
    EXPECT_TRUE(app->state.shell.readFlags.CallOperationRead);
    EXPECT_FALSE(app->state.shell.readFlags.MiscEventsRead);
    EXPECT_FALSE(app->state.shell.readFlags.SiteEventsRead);
    // The refusal ends only the job; the link stays up.
    EXPECT_TRUE(app->state.unit.LinkEstablished);
    // The user is told why the window closed.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !ui.platformMessages.isEmpty(); }));
    EXPECT_EQ(ui.platformMessages, QStringList{"|Unable to read parameter \"imsc\". Printing was stopped."});
}

TEST_F(SetupsPrintEndToEnd, CancelDuringTheFirstReadEndsTheJobAtTheNextSectionWithNoFile)
{
    // This option adds no interface reads, so the call section comes first; the 250 ms delay on
    // each reply makes Cancel land while that section is still being read.
    begin("Unrecognized", true, [](kvsim::SimChain& c) { c.knobs.delayMs = 250; });
    ASSERT_TRUE(printSetups([&](PrintAbt& w) {
        // The status label names the section being read when the job window first appears.
        EXPECT_TRUE(w.lblStatus->text().endsWith("Retrieving Call Operation"));
        QTest::mouseClick(w.butCancel, Qt::LeftButton);
    }));
    expectNoFile();
    EXPECT_EQ(reads(), CallReads); // the read in progress ends; nothing after it is asked
    // Cancel takes effect at the next section boundary, so the call group finishes and is flagged,
    // misc events is never read, and no message is shown.
    EXPECT_TRUE(app->state.shell.readFlags.CallOperationRead);
    EXPECT_FALSE(app->state.shell.readFlags.MiscEventsRead);
    EXPECT_TRUE(ui.platformMessages.isEmpty());
}

TEST_F(SetupsPrintEndToEnd, OverTcpAfterARemoteLoginTheWifiUnitPrintsItsKeyMasked)
{
    // Two remote records are installed for unit 0; the password typed at login is the first
    // record's string.
    installUnits([](kvsim::SimChain& c) {
        kvsim::installRemoteRecords(c, 0, kvsim::scrambledTestRecord(true, true, "Alpha123"),
                                    kvsim::scrambledTestRecord(false, false, "Bravo456"));
        kvsim::unitProfile(c.unit(0))->interfaceLine = "INTERFACE OPTION: WIFI ETHERNET (OPT 02)";
        kvsim::SimInterfaceModel* i = kvsim::interfaceModel(c.unit(0));
        i->scur = 1;
        i->wepk = "A1B2C3D4E5";
        i->dhcp = 1;
    });
    // false selects the TCP connection rather than the pseudo-terminal used by begin.
    ASSERT_TRUE(pointAtSim(false));
    const kvsim::SimScramblerKey& k = kvsim::testScramblerKey();
    // The scrambler key and permutation are stored as protected settings before finishStart, so
    // they are in place when the program starts.
    ASSERT_TRUE(StoreProtectedSetting(store, secrets, "ScramblerKey", QString::fromLatin1(k.key)));
    ASSERT_TRUE(StoreProtectedSetting(store, secrets, "ScramblerPermutation", k.permutationText));
    // Fills the login window with the first record's password and confirms.
    watcher.onLogin = [](RemoteLoginForm& w) {
        w.txtPwrd->setText("Alpha123");
        w.butOK->click();
    };
    finishStart();
    // The login must leave the program with write access.
    ASSERT_FALSE(app->state.access.ReadOnlyAccess);

    ASSERT_TRUE(printSetups());
    EXPECT_EQ(reads(), QStringList({"maca", "ssid", "scur", "wepk", "ipad", "mask", "gate", "port", "dhcp", "ipin",
                                    "srvr"}) + CallReads + EventReads);
    const QString text = report();
    EXPECT_TRUE(text.endsWith(expectedReport()));
    // The test expects scur 1 to print as WEP64, the key to be masked, and dhcp 1 to print as
    // obtained automatically.
    EXPECT_TRUE(text.contains("Security Mode:                          WEP64\r\n"));
    EXPECT_TRUE(text.contains("Network Key:                            ********\r\n"));
    EXPECT_TRUE(text.contains("IP Address:                             Obtained Automatically\r\n"));
    // The key set on the unit must not appear in plain text.
    EXPECT_FALSE(text.contains("A1B2C3D4E5"));
    EXPECT_TRUE(app->state.shell.readFlags.WifiSettingsRead);
}
