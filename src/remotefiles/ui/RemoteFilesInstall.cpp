#include "remotefiles/ui/RemoteFilesInstall.h"

#include "core/ui/Application.h"
#include "core/ui/MDIMenu.h"
#include "link/LinkLoss.h"
#include "remotefiles/RemoteFileSession.h"
#include "remotefiles/ui/FlashDrive.h"
#include "remotefiles/ui/RemoteDirForm.h"

#include <QPointer>
#include <QTimer>

namespace kv {

namespace {

struct RemoteFiles {
    explicit RemoteFiles(Application& a) : app(a), tasks(a.engine(), a.mailboxes), session(a.engine(), tasks) {}

    Application& app;
    RemoteFileTasks tasks;
    RemoteFileSession session;
    QPointer<RemoteDirForm> remoteDir;
    QPointer<FlashDrive> flashDrive;
    QTimer hvfTimer;

    bool mayOpen() const
    {
        const ProgramState& s = app.state;
        return !s.access.ReadOnlyAccess && !s.logon.OldFirmware;
    }

    void openRemoteData()
    {
        if (!mayOpen() || remoteDir)
            return;
        session.setInUse(true);
        if (!session.hvfApplies()) {
            showRemoteData();
            return;
        }
        // "hvf1" first; the window opens 750 ms after the unit answered.
        const bool queued = session.sendHvf1([this] {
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
        remoteDir = &form;
        form.runModal();
        remoteDir.clear();
        const QString message = form.closingAlert();
        const bool oldFirmware = form.oldFirmwareDue();
        if (!message.isEmpty())
            alert(message);
        else if (oldFirmware)
            app.ui().ShowOldFirmwareWarning(false);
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
        if (flashDrive)
            return;
        FlashDrive form(app.engine(), app.ui(), app.mailboxes, app.mainWindow());
        flashDrive = &form;
        form.runModal();
        flashDrive.clear();
    }

    void linkLost()
    {
        hvfTimer.stop();
        session.onLinkLost();
        if (remoteDir)
            remoteDir->done(0);
        else
            session.endVisit();
        if (flashDrive)
            flashDrive->done(0);
    }
};

} // namespace

void installRemoteFiles(Application& app)
{
    auto rf = std::make_shared<RemoteFiles>(app);
    app.installed << rf;
    RemoteFiles* r = rf.get();
    r->tasks.install();
    r->session.registerReplyBranches(app.featureReplies);
    app.registerWindow("RemoteDirForm", [r] { r->openRemoteData(); }, [r] {
        if (r->remoteDir)
            r->remoteDir->done(0);
    });
    app.registerWindow("FlashDrive", [r] { r->showFlashDrive(); }, [r] {
        if (r->flashDrive)
            r->flashDrive->done(0);
    });
    app.linkLoss().linkLostHooks.push_back([r] { r->linkLost(); });
    app.linkLoss().linkUpHooks.push_back([r] { r->session.onLinkUp(); });
}

} // namespace kv
