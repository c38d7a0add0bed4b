// Modal windows register while shown, so the link-loss clean-up reaches them:
// it posts "D" to an open print window, closes the windows it closes and hides
// the setup windows, each through done(0) from inside their own exec(). The
// program's ending closes every one of them, the file dialogs too, and their
// callers go on as after Cancel.

#include "shell/ui/Application.h"
#include "core/ui/ModalWindows.h"
#include "core/WindowNames.h"
#include "link/LinkLoss.h"
#include "core/Mailbox.h"
#include "pricapture/PriViewerFixtures.h"
#include "priviewer/ui/OpenFile.h"
#include "priviewer/ui/PriViewerInstall.h"
#include "results/ui/PrintFrm.h"
#include "results/ui/SelectPrinter.h"
#include "shell/ui/MDIMenu.h"
#include "support/FileDialogAnswer.h"
#include "support/OutsideProgram.h"
#include "support/PrintChoosersForTests.h"
#include "support/SchedulerAt.h"
#include "support/TestProgram.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// A dialog that is also a MailboxWindow, so ModalWindows::post can reach it; a plain QDialog
// cannot be posted to, as the Scope test shows.
class MailboxDialog : public QDialog, public MailboxWindow {
public:
    // Every code posted, in order; the first test expects exactly one "D" from one link loss.
    QStringList codes;
    void onMailbox(const QString& code) override
    {
        codes << code;
        // Only "D" ends the dialog, with Rejected; any other code is recorded and leaves it shown.
        if (code == "D")
            done(QDialog::Rejected); // as the print window ends its job
    }
};

// Acts once on the window registered under the name, as soon as it is shown
// (from inside its modal loop).
class WhenShown {
public:
    // Polls every 10 ms for the newest window registered under the name. It acts only once that
    // window is visible, so a window registered but not yet shown is left for a later tick.
    WhenShown(ModalWindows& modal, const QString& name, std::function<void(QDialog&)> act)
    {
        look_.setInterval(10);
        // The lambda keeps a reference to modal, so the ModalWindows must outlive this object. The
        // timer is the connection's context, so the check ends when look_ goes with the object.
        QObject::connect(&look_, &QTimer::timeout, &look_, [this, &modal, name, act] {
            QDialog* d = modal.dialog(name);
            if (!d || !d->isVisible())
                return;
            // The timer is stopped before acting because act may start a nested modal loop (a
            // click that opens the next window, or a done()). The timer would keep ticking in that
            // loop and act a second time.
            look_.stop();
            shown = true;
            act(*d);
        });
        look_.start();
    }
    // Set just before act runs. Callers read it after their blocking call returns, to tell that
    // the window did appear.
    bool shown = false;

private:
    QTimer look_;
};

// Ends whatever modal window a broken case left shown, so that it fails
// instead of waiting for a user.
class NeverWaitForAUser {
public:
    NeverWaitForAUser()
    {
        // scope_ is the timer's context, so a case that ends in time destroys the pending minute
        // with this object and nothing fires in a later case.
        QTimer::singleShot(60000, &scope_, [] {
            ADD_FAILURE() << "a window was still shown after a minute";
            // done(0) on every visible top-level dialog returns each from its exec. The blocked
            // caller then goes on and the case ends with the failure recorded.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                    d->done(0);
        });
    }

private:
    QObject scope_;
};

struct ModalFixture : ::testing::Test, kvtest::FakeProgram {
    std::unique_ptr<Application> app;

    void SetUp() override
    {
        ApplicationParts p = parts();
        // The run lock is kept inside the fake program's own folder.
        p.lockFilePath = dir.path() + "/run/kelvara-ii.lock";
        app = std::make_unique<Application>(p);
        // While the program starts, any dialog it runs through execDialog is answered Rejected at
        // once, with no nested loop. Afterwards the real exec makes each window block until
        // something closes it.
        app->execDialog = [](QDialog&) { return int(QDialog::Rejected); };
        ASSERT_TRUE(app->start());
        app->execDialog = [](QDialog& d) { return d.exec(); }; // real nested loops from here on
    }
};

} // namespace

// The three windows nest through timers. Each single-shot fires inside the exec loop of the window
// opened just before it, so the innermost body runs while all three execs are on the stack.
TEST_F(ModalFixture, LinkLossPostsToClosesAndHidesNestedModalWindows)
{
    MailboxDialog print;
    QDialog history, setup;
    int historyResult = -1, setupResult = -1;
    QStringList openWhileShown;

    // PrintAbt, then History over it, then a setup window over that; the link
    // is lost while all three are shown.
    QObject testScope;
    // Fires only once execModal("PrintAbt") below has entered its loop; the timer inside it fires
    // in History's loop, and the innermost one fires in SetupSite's.
    QTimer::singleShot(0, &testScope, [&] {
        QTimer::singleShot(0, &testScope, [&] {
            QTimer::singleShot(0, &testScope, [&] {
                openWhileShown = app->modalWindows().openNames();
                EXPECT_TRUE(app->windowOpen("History"));
                app->linkLoss().HandleLinkLost();
            });
            // Blocks until the clean-up ends SetupSite; only then does History's exec carry on and
            // return in turn.
            setupResult = app->execModal("SetupSite", setup);
        });
        history.setResult(QDialog::Accepted);
        historyResult = app->execModal("History", history);
    });
    // Blocks through all three nested loops and returns last, once the mailbox dialog has rejected
    // itself on "D".
    const int printResult = app->execModal("PrintAbt", print);

    // openNames lists registrations oldest first, in the order the windows were opened.
    EXPECT_EQ(openWhileShown, (QStringList{"PrintAbt", "History", "SetupSite"}));
    EXPECT_EQ(print.codes, QStringList{"D"});
    EXPECT_EQ(historyResult, 0) << "closed by the clean-up: done(0)";
    EXPECT_EQ(setupResult, 0) << "hidden by the clean-up";
    EXPECT_EQ(printResult, QDialog::Rejected) << "the print window closes itself on D, not the clean-up";
    // Each registration lasts only as long as its exec, so all are gone once the three calls have
    // returned.
    EXPECT_TRUE(app->modalWindows().openNames().isEmpty());
    EXPECT_FALSE(app->windowOpen("History"));
}

TEST(ModalWindows, TheBoxesTheWarningAndTheWaitBoxCloseOnLinkLoss)
{
    // The program's own services (no recording stand-in): each box registers
    // while shown, and the link-loss clean-up ends it.
    struct Case {
        const char* name;
        std::function<void(UiServices&)> show;
    };
    const Case cases[] = {
        {"MsgBox", [](UiServices& ui) { ui.ShowPlatformMessage(MessageIcon::Exclamation, QString(), "text"); }},
        {"MboxFrm", [](UiServices& ui) { ui.ShowMessageBox(4890, 1800, 1, "Yes", "No", QString(), "text"); }},
        {"SysWarningForm", [](UiServices& ui) { ui.ShowSystemWarning(); }},
        {"DisInput", [](UiServices& ui) { ui.ShowWaitBox("Hanging Up Modem.", {}); }},
    };
    // Each case builds a fresh program and application, so a box or flag left by one case cannot
    // reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::FakeProgram program;
        ApplicationParts p = program.parts();
        p.ui = nullptr;
        p.lockFilePath = program.dir.path() + "/run/kelvara-ii.lock";
        Application app(p);
        app.execDialog = [](QDialog&) { return int(QDialog::Rejected); };
        ASSERT_TRUE(app.start());
        app.state.dialogs.WarningAlertText = "alert";
        QStringList openWhileShown;
        bool returned = false;
        // The case's timers end with it: none fires inside a later case.
        QObject caseScope;
        // Fires inside the box's own modal loop, since c.show blocks until the box ends. There it
        // records what is registered and runs the clean-up.
        QTimer::singleShot(0, &caseScope, [&] {
            openWhileShown = app.modalWindows().openNames();
            app.linkLoss().HandleLinkLost();
        });
        // Reached only if c.show is still blocked after a minute. caseScope drops it when the case
        // ends.
        QTimer::singleShot(60000, &caseScope, [&] {
            if (returned)
                return;
            ADD_FAILURE() << "still shown after the link loss";
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                    d->done(0);
        });
        c.show(app.ui());
        returned = true;
        // The box must have been registered while it was shown, not merely opened and closed.
        EXPECT_TRUE(openWhileShown.contains(c.name)) << openWhileShown.join(",").toStdString();
        EXPECT_TRUE(app.modalWindows().openNames().isEmpty());
        EXPECT_FALSE(app.state.windows.WaitBoxOpen);
    }
}

// Scopes register for their lifetime; a second Scope under the same name shadows the first until
// it ends. close ends the newest with done(0) and returns false once nothing is registered.
TEST(ModalWindows, ScopeRegistersOnlyWhileItLivesAndCloseEndsTheNewest)
{
    ModalWindows modal;
    QDialog a, b;
    {
        ModalWindows::Scope first(modal, "History", a);
        {
            ModalWindows::Scope second(modal, "History", b);
            EXPECT_EQ(modal.dialog("History"), &b);
            EXPECT_FALSE(modal.post("History", "D")) << "a plain dialog has no mailbox";
        }
        EXPECT_EQ(modal.dialog("History"), &a);
        // A result of 1 first, so the 0 read after close can only come from close's done(0).
        a.setResult(1);
        EXPECT_TRUE(modal.close("History"));
        EXPECT_EQ(a.result(), 0);
    }
    EXPECT_FALSE(modal.isOpen("History"));
    EXPECT_FALSE(modal.close("History"));
}

// A window closed while minimized opens normal, modal and active. Its state
// is put right without a word to its hidden native window (under X, setting a
// hidden window's state maps it before the show gives the window manager its
// owner and its modal state).
TEST(ModalWindows, AWindowClosedMinimizedReopensNormalAndModalLeavingItsHiddenWindowAlone)
{
    // Three passes, each of two opens. The first ends the dialog while minimized. The second
    // reopens it and checks it is normal, application-modal and active, and that its hidden native
    // window was told no state before the show.
    QWidget main;
    main.show();
    QDialog dialog(&main);
    ModalWindows modal;
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        // Runs in modal.exec's loop. done(0) after the minimize leaves the minimized flag on the
        // hidden dialog, as the asserts below require.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.showMinimized();
            EXPECT_TRUE(kvtest::WaitUntil([&] { return dialog.isMinimized(); }));
            dialog.done(0);
        });
        modal.exec("Dialog", dialog);
        ASSERT_FALSE(dialog.isVisible());
        ASSERT_TRUE(dialog.windowState() & Qt::WindowMinimized);

        QPointer<QWindow> hidden = dialog.windowHandle();
        ASSERT_TRUE(hidden);
        // States given to the hidden window while it has a native window,
        // watched during this pass only (the window outlives the pass).
        QList<Qt::WindowState> told;
        QObject thisPass;
        // Only states given while a native window exists and the dialog is hidden are kept. States
        // after the show are the expected ones, and states with no native window never reach it.
        QObject::connect(hidden, &QWindow::windowStateChanged, &thisPass, [&](Qt::WindowState s) {
            if (hidden->handle() && !dialog.isVisible())
                told << s;
        });
        bool seen = false;
        // Runs inside the second exec's loop, after the dialog has been shown.
        QTimer::singleShot(0, &dialog, [&] {
            seen = true;
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_FALSE(dialog.windowState() & Qt::WindowMinimized);
            ASSERT_TRUE(dialog.windowHandle());
            EXPECT_FALSE(dialog.windowHandle()->windowStates() & Qt::WindowMinimized);
            EXPECT_EQ(dialog.windowHandle()->modality(), Qt::ApplicationModal);
            EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
            EXPECT_TRUE(kvtest::WaitUntil([&] { return dialog.isActiveWindow(); }));
            dialog.done(0);
        });
        // The callback stands in for the plain exec. It runs after ModalWindows has prepared the
        // window, so any state given before the show is already in told there.
        modal.exec("Dialog", dialog, [&](QDialog& d) {
            EXPECT_EQ(told, QList<Qt::WindowState>()) << "the hidden native window was given a state";
            return d.exec();
        });
        EXPECT_EQ(told, QList<Qt::WindowState>()) << "the hidden native window was given a state";
        EXPECT_TRUE(seen);
    }
}

TEST(ModalWindows, TheProgramsEndingClosesEachFileDialogAndItsCallerGoesOnAsAfterCancel)
{
    // No print system: the printer dialog offers the PDF printer at once.
    QTemporaryDir here;
    kvtest::SchedulerAt nowhere(here.filePath("no-scheduler.sock"));
    struct Case {
        const char* caller;
        const char* dialog; // the control name it registers under
        // Shows the dialog through its caller and returns once the caller
        // has, checking what only that caller does.
        std::function<void(Application&, const QString& folder)> open;
    };
    const Case cases[] = {
        {"File > Open", WindowName::CommonDialog1,
         [](Application& app, const QString&) {
             // The trigger blocks until the file dialog is closed from inside by the answer below.
             // Then no file names are kept and no window was shown, as after Cancel.
             app.mainWindow()->action("MFileOpen")->trigger();
             EXPECT_TRUE(app.state.shell.OpenFileNames.isEmpty());
             EXPECT_TRUE(app.shownWindows.isEmpty()) << app.shownWindows.join(",").toStdString();
         }},
        {"Print To File", WindowName::FileIO,
         [](Application& app, const QString&) {
             // Ticks "to file" and OK on the print window; the file dialog that follows is the one
             // closed. The PrintAbt watcher would end a job window if one appeared, and none may.
             WhenShown print(app.modalWindows(), WindowName::PrintFrm, [](QDialog& d) {
                 auto& f = dynamic_cast<PrintFrm&>(d);
                 QTest::mouseClick(f.chkFile, Qt::LeftButton);
                 QTest::mouseClick(f.butOK, Qt::LeftButton);
             });
             WhenShown job(app.modalWindows(), WindowName::PrintAbt, [](QDialog& d) { d.done(0); });
             app.showWindow(WindowName::PrintFrm);
             EXPECT_TRUE(print.shown);
             EXPECT_FALSE(job.shown) << "no print started";
         }},
        {"the PDF printer's file", WindowName::FileIO,
         [](Application& app, const QString&) {
             // Select on the print window opens the printer choice. Picking the PDF printer there
             // leads to its file dialog.
             WhenShown print(app.modalWindows(), WindowName::PrintFrm, [](QDialog& d) {
                 QTest::mouseClick(dynamic_cast<PrintFrm&>(d).butSelect, Qt::LeftButton);
             });
             WhenShown select(app.modalWindows(), WindowName::SelectPrinter,
                              [](QDialog& d) { kvtest::ChoosePdfPrinter(dynamic_cast<SelectPrinter&>(d)); });
             WhenShown job(app.modalWindows(), WindowName::PrintAbt, [](QDialog& d) { d.done(0); });
             app.showWindow(WindowName::PrintFrm);
             EXPECT_TRUE(select.shown);
             EXPECT_FALSE(job.shown) << "no print started";
         }},
        {"the capture viewer's Save as Text", WindowName::CommonDialog_SaveAs,
         [](Application& app, const QString& folder) {
             using namespace kv::pri::testgen;
             const QString capture = folder + "/KVA_0001.DAT";
             ASSERT_TRUE(WriteFile(capture, CaptureFile("Main Street PBX", Generate(3, 20))));
             // Files come from this function instead of a dialog, so File > Open goes straight to
             // the viewer. The one file dialog seen is then the viewer's save.
             app.mainWindow()->chooseFiles = [capture] { return QStringList{capture}; };
             WhenShown viewer(app.modalWindows(), WindowName::OpenFile, [](QDialog& d) {
                 auto& v = dynamic_cast<OpenFile&>(d);
                 // Save as Text is clicked only once the viewer's run has finished.
                 ASSERT_TRUE(kvtest::WaitUntil([&] { return !v.runActive(); }));
                 QTest::mouseClick(v.butSaveAsText, Qt::LeftButton);
             });
             app.mainWindow()->action("MFileOpen")->trigger();
             EXPECT_TRUE(viewer.shown);
             // A cancelled save keeps no folder for next time.
             EXPECT_TRUE(app.state.shell.general.SaveTextDirectory.isEmpty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caller);
        kvtest::FakeProgram program;
        const QString folder = program.dir.filePath("files");
        ASSERT_TRUE(QDir().mkpath(folder));
        Application app(program.parts());
        app.execDialog = [](QDialog&) { return int(QDialog::Rejected); };
        ASSERT_TRUE(app.start());
        app.execDialog = [](QDialog& d) { return d.exec(); };
        // The viewer without an audio output; the unit's reports offered.
        installPriViewer(app, {[] { return std::unique_ptr<AudioPlayer>(); }});
        app.state.unit.CurrentLinkState = 10;
        app.state.shell.general.DownloadDirectory = folder;
        // Lists every entry, hidden ones too, so comparing before and after shows that nothing was
        // written.
        const auto written = [&] { return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
        // Only windows shown from here on count for the File > Open case's check.
        app.shownWindows.clear();

        NeverWaitForAUser bounded;
        QStringList openWhileShown, before;
        // Called while a file dialog is shown. It records what is registered and what the folder
        // holds, then closes every registered window from inside the dialog's loop.
        kvtest::FileDialogAnswer dialog([&](QFileDialog&) {
            openWhileShown = app.modalWindows().openNames();
            before = written();
            app.modalWindows().closeEvery(); // as the program's ending does
        });
        // Returns only once the caller has gone on after its file dialog and the windows around it
        // closed.
        c.open(app, folder);

        ASSERT_TRUE(dialog.seen);
        EXPECT_EQ(dialog.objectName, c.dialog);
        EXPECT_TRUE(openWhileShown.contains(c.dialog)) << openWhileShown.join(",").toStdString();
        EXPECT_TRUE(dialog.closedWhileShown);
        EXPECT_TRUE(app.modalWindows().openNames().isEmpty()) << app.modalWindows().openNames().join(",").toStdString();
        EXPECT_EQ(written(), before) << "nothing written";
    }
}

TEST(ModalWindows, TheProgramsEndingClosesTheWarningTheToneDecoderAndTheViewer)
{
    struct Case {
        const char* name;
        std::function<void(Application&, const QString& folder)> show;
    };
    const Case cases[] = {
        {WindowName::OldFirmForm, [](Application& app, const QString&) { app.ui().ShowOldFirmwareWarning(true); }},
        {WindowName::DTMFDecode, [](Application& app, const QString&) { app.showWindow(WindowName::DTMFDecode); }},
        {WindowName::OpenFile,
         [](Application& app, const QString& folder) {
             using namespace kv::pri::testgen;
             const QString capture = folder + "/KVA_0001.DAT";
             ASSERT_TRUE(WriteFile(capture, CaptureFile("Main Street PBX", Generate(3, 20))));
             app.mainWindow()->chooseFiles = [capture] { return QStringList{capture}; };
             app.mainWindow()->action("MFileOpen")->trigger();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::FakeProgram program;
        ApplicationParts p = program.parts();
        p.ui = nullptr; // the program's own windows and boxes
        Application app(p);
        app.execDialog = [](QDialog&) { return int(QDialog::Rejected); };
        ASSERT_TRUE(app.start());
        app.execDialog = [](QDialog& d) { return d.exec(); };
        installPriViewer(app, {[] { return std::unique_ptr<AudioPlayer>(); }});

        NeverWaitForAUser bounded;
        QStringList openWhileShown;
        // closeEvery runs from inside the window's own modal loop once it is visible, so c.show
        // returns only because the ending closed it.
        WhenShown ending(app.modalWindows(), c.name, [&](QDialog&) {
            openWhileShown = app.modalWindows().openNames();
            app.modalWindows().closeEvery();
        });
        c.show(app, program.dir.path());
        EXPECT_TRUE(ending.shown);
        // Exactly the one window: nothing else is registered while it is shown.
        EXPECT_EQ(openWhileShown, QStringList{c.name});
        EXPECT_TRUE(app.modalWindows().openNames().isEmpty());
    }
}
