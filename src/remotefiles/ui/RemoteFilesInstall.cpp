#include "remotefiles/ui/RemoteFilesInstall.h"
#include "core/WindowNames.h"

#include "core/ui/ProgramHost.h"
#include "remotefiles/ui/RemoteFilesMenu.h"
#include "core/UiServices.h"
#include "link/LinkEngine.h"
#include "link/LinkLoss.h"
#include "remotefiles/FileDownloadTask.h"
#include "remotefiles/RemoteFileSession.h"
#include "remotefiles/ui/FileDownloadForm.h"
#include "remotefiles/ui/FlashDrive.h"
#include "remotefiles/ui/RemoteDirForm.h"

#include <QTimer>

namespace kv {

namespace {

struct RemoteFiles {
    explicit RemoteFiles(ProgramHost& a)
        : app(a), tasks(a.engine(), a.mailboxes), session(a.engine(), tasks), download(a.engine(), a.mailboxes)
    {
    }

    ProgramHost& app;
    RemoteFileTasks tasks;
    RemoteFileSession session;
    FileDownloadTask download;
    QTimer hvfTimer;

    // Both windows are modal and registered as open while shown: the
    // link-loss clean-up and Application::closeWindow reach them there and
    // close them with done(0).
    ModalWindows& modal() { return app.modalWindows(); }

    bool mayOpen() const
    {
        const ProgramState& s = app.state;
        return !s.access.ReadOnlyAccess && !s.logon.OldFirmware;
    }

    void openRemoteData()
    {
        if (!mayOpen() || modal().isOpen(WindowName::RemoteDirForm))
            return;
        session.setInUse(true);
        if (!session.hvfApplies()) {
            showRemoteData();
            return;
        }
        // "hvf1" first; the window opens 750 ms after the unit answered.
        const bool queued = session.sendHvf1([this] {
            // The visit ended while "hvf1" was on its way (the program is
            // ending): its "hvf0" is queued already and nothing opens.
            if (!session.inUse())
                return;
            hvfTimer.disconnect();
            QObject::connect(&hvfTimer, &QTimer::timeout, [this] {
                if (app.state.unit.LinkEstablished && mayOpen())
                    showRemoteData();
                else
                    session.endVisit();
            });
            hvfTimer.setSingleShot(true);
            hvfTimer.start(750);
        });
        if (!queued) {
            session.endVisit();
            alert("The unit is busy. Please try again.");
        }
    }

    void showRemoteData()
    {
        RemoteDirForm form(app.engine(), session, tasks, app.ui(), app.mailboxes, app.mainWindow());
        form.runDownload = [this](const QString& directory) { return runDownload(directory); };
        form.modalWindows = &modal();
        {
            ModalWindows::Scope open(modal(), WindowName::RemoteDirForm, form);
            form.runModal();
        }
        const QString message = form.closingAlert();
        const bool oldFirmware = form.oldFirmwareDue();
        if (!message.isEmpty())
            alert(message);
        else if (oldFirmware)
            app.ui().ShowOldFirmwareWarning(false);
    }

    // The download with its progress window, modal over the Remote Data
    // window; the alert its end leaves (empty when none).
    QString runDownload(const QString& directory)
    {
        FileDownloadForm progress(download, app.state, app.mailboxes, app.mainWindow());
        QString message;
        download.onEnded = [&message, &progress](DownloadOutcome outcome, const QString& text) {
            message = text;
            progress.ended(outcome);
        };
        const RequestResult started = download.start(directory);
        if (!started) {
            download.onEnded = {};
            return started.message;
        }
        if (!progress.hasEnded()) {
            ModalWindows::Scope open(modal(), FileDownloadTask::ProgressWindow, progress);
            progress.exec();
        }
        // A download still winding down after Cancel ends quietly on its own.
        download.onEnded = {};
        return message;
    }

    void alert(const QString& text)
    {
        DialogState& d = app.state.dialogs;
        d.WarningInfoText.clear();
        d.WarningQuestionText.clear();
        d.WarningAlertText = text;
        app.ui().ShowSystemWarning();
        d.WarningAlertText.clear();
    }

    void showFlashDrive()
    {
        if (modal().isOpen(WindowName::FlashDrive))
            return;
        FlashDrive form(app.engine(), app.ui(), app.mailboxes, app.mainWindow());
        ModalWindows::Scope open(modal(), WindowName::FlashDrive, form);
        form.runModal();
    }

    // The program ends: a visit whose window is not shown yet (its "hvf1"
    // on its way, or the 750 ms before the window opens) ends as the
    // window's closing would end it, so its "hvf0" goes out before the end.
    // An open window is closed by the end itself, ending its visit.
    void programEnding()
    {
        hvfTimer.stop();
        if (session.inUse() && !modal().isOpen(WindowName::RemoteDirForm))
            session.endVisit();
    }

    void linkLost()
    {
        hvfTimer.stop();
        // A download under way fails with its message and removes its
        // temporary file; its window closes.
        download.linkLost();
        // The session's work ends first, so closing the window sends nothing.
        session.onLinkLost();
        // The folder picker shown over the window closes with it (the
        // window's show ends only once the picker's has).
        modal().closeAll(WindowName::BrowseForFolder);
        if (!modal().close(WindowName::RemoteDirForm))
            session.endVisit();
        modal().close(WindowName::FlashDrive);
    }
};

} // namespace

void installRemoteFiles(ProgramHost& app)
{
    app.addMenuHandlers(InstallRemoteFilesMenu);
    auto rf = std::make_shared<RemoteFiles>(app);
    app.installed << rf;
    RemoteFiles* r = rf.get();
    r->tasks.install();
    r->download.install();
    r->session.registerReplyBranches(app.featureReplyBranches());
    app.registerWindow(WindowName::RemoteDirForm, [r] { r->openRemoteData(); });
    app.registerWindow(WindowName::FlashDrive, [r] { r->showFlashDrive(); });
    app.linkLoss().linkLostHooks.push_back([r] { r->linkLost(); });
    app.endingHooks.push_back([r] { r->programEnding(); });
    app.linkLoss().linkUpHooks.push_back([r] { r->session.onLinkUp(); });
}

} // namespace kv
