#include "connection/ui/ConnectionInstall.h"
#include "core/MenuNames.h"
#include "core/WindowNames.h"

#include "connection/ModemTasks.h"
#include "connection/RelayTasks.h"
#include "connection/SiteDatabase.h"
#include "connection/ui/ConnectionMenu.h"
#include "connection/ui/DialWindows.h"
#include "connection/ui/PasswordWindows.h"
#include "connection/ui/PortConfig.h"
#include "connection/PasswordCommands.h"
#include "connection/PasswordRules.h"
#include "link/LinkTask.h"
#include "link/TaskRequests.h"
#include "link/UnitIdentification.h"
#include "core/ui/ProgramHost.h"
#include "core/UiServices.h"
#include "link/LinkEngine.h"
#include "link/LinkLoss.h"
#include "link/LinkLossView.h"
#include "link/Terminal.h"
#include "link/UnitCommandTasks.h"

#include <QPointer>
#include <QTimer>

namespace kv {

namespace {
constexpr int FullSiteWidthTwips = 3375;

// Owns the connection objects; a child of the application object.
class ConnectionParts : public QObject {
public:
    ConnectionParts(ProgramHost& app) : QObject(&app), modem(app.engine()), relay(app.engine()) {}
    ModemTasks modem;
    RelayTasks relay;
    PasswordCommands passwords;
    QPointer<DialProc> dialWindow;
};

ConnectionParts* partsOf(ProgramHost& app)
{
    // Not a Q_OBJECT class: findChild would take any child for it.
    for (QObject* child : app.children())
        if (auto* parts = dynamic_cast<ConnectionParts*>(child))
            return parts;
    return nullptr;
}

void openSiteWindow(ProgramHost& app)
{
    ProgramState& s = app.state;
    const QString path =
        s.connection.SiteDatabasePath.isEmpty() ? DefaultSiteDatabasePath() : s.connection.SiteDatabasePath;
    SiteDatabase db;
    if (db.open(path) == SiteDatabase::OpenResult::Failed) {
        // The file stays as it is; the number is typed by hand instead.
        s.connection.SiteDatabaseOpen = false;
        app.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(), db.openFailureMessage());
        s.shell.CancelRequest = false;
        return;
    }
    s.connection.SiteDatabaseOpen = true;
    s.shell.CancelRequest = true;
    DialDataBase window(s, db, app.ui(), app.mainWindow());
    runConnectionModal(app, window);
}

void openDialWindow(ProgramHost& app, ConnectionParts& parts)
{
    ProgramState& s = app.state;
    LinkEngine& engine = app.engine();
    DialProc window(s, engine, app.mainWindow());
    parts.dialWindow = &window;
    parts.modem.setDialView(&window);
    parts.relay.setDialView(&window);
    s.windows.DialWindowOpen = true;
    engine.StartTask(s.port.ConnectionType == 100 ? Task::ServerConnect : Task::ModemDial);
    runConnectionModal(app, window);
    parts.modem.setDialView(nullptr);
    parts.relay.setDialView(nullptr);
    parts.dialWindow.clear();
    // Closing in any way hands the line on.
    s.windows.DialWindowOpen = false;
    TerminalSession::HandLineBackAfterDial(engine);
}
void openPortConfig(ProgramHost& app)
{
    app.ui().SetPointer(Pointer::Default);
    PortConfigServices services{app.state, app.engine(), app.ui()};
    services.mainWindow = app.mainWindow();
    services.examine = [&app](const QString& device) { return app.examineSerialDevice(device); };
    services.hooks.unloadRemoteLogin = [&app] { app.closeWindow(WindowName::RemoteLoginForm); };
    services.ending = [&app] { return app.ending(); };
    services.hooks.recaptionEntries = [&app] {
        const PortSettings& p = app.state.port;
        app.captionMenuForConnection();
        if (p.ConnectionType == 100) {
            app.setMenuEntryEnabled(MenuName::MCommDial, p.UseServer == "YES");
            return;
        }
        // A serial port: the modem entries, which no connection had disabled.
        for (const char* entry : {MenuName::MCommDial, MenuName::MCommHang, MenuName::MCommInit})
            app.setMenuEntryEnabled(entry, true);
    };
    PortConfig window(services);
    if (runConnectionModal(app, window) == QDialog::Accepted && app.state.port.ConnectionType == 0)
        app.setLinkCaption("No Serial Port Assigned");
}

PasswordWindowServices passwordServices(ProgramHost& app)
{
    PasswordWindowServices s{app.state, app.engine(), app.ui()};
    s.view = app.linkLoss().view();
    s.mainWindow = app.mainWindow();
    s.writeLocalPassword = [&app](const QByteArray& password) -> RequestResult {
        const RequestResult r = RequestTask(app.engine(), Task::SetUnitPassword);
        if (r)
            app.state.commands.passwords.NewLocalPassword = password;
        return r;
    };
    s.writeRemoteRecord = [&app](const QByteArray& digits) -> RequestResult {
        const RequestResult r = RequestTask(app.engine(), Task::SetRemotePassword1);
        if (r) {
            PasswordTaskState& pw = app.state.commands.passwords;
            pw.ScrambledRemotePassword = digits;
            // Owed from now on: a link lost before the unit took both records is told.
            pw.RemotePasswordWrite = PasswordWrite::Pending;
        }
        return r;
    };
    s.runModal = [&app](const QString& name, QDialog& dialog) { return app.execModal(name, dialog); };
    return s;
}

// Setting or changing a password: not while read-only nor before a required
// remote login.
bool passwordChangeAllowed(ProgramHost& app)
{
    const AccessState& a = app.state.access;
    if (PasswordChangeAllowed(a, IsRemoteSession(app.state)))
        return true;
    app.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(),
                                 a.ReadOnlyAccess ? PasswordReadOnlyText : RemoteLoginFirstText);
    return false;
}

// The local login is the way out of read-only on a local link. On a remote
// link the remote login decides the rights: the local password opens nothing
// there while that login is still due.
bool localLoginAllowed(ProgramHost& app)
{
    if (!IsRemoteSession(app.state) || !app.state.access.RemoteLoginRequired)
        return true;
    app.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(), RemoteLoginFirstText);
    return false;
}

void openRemotePass(ProgramHost& app)
{
    if (!passwordChangeAllowed(app))
        return;
    RemotePass window(passwordServices(app));
    runConnectionModal(app, window);
}

// The record is written to the first unit of a chain: after switching back to
// it, the window opens once the link is up there again (from the event loop:
// the link comes up inside a task's handler), or the wait gives up after 30 s.
class FirstUnitWait : public QObject {
public:
    FirstUnitWait(ProgramHost& app) : QObject(&app), app_(app)
    {
        giveUp_.setSingleShot(true);
        connect(&giveUp_, &QTimer::timeout, this, [this] {
            app_.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(), FirstUnitTimeoutText);
        });
        app.linkLoss().linkUpHooks.push_back([this] {
            if (giveUp_.isActive() && ready())
                QTimer::singleShot(0, this, [this] { check(); });
        });
    }
    void start()
    {
        if (ready()) {
            giveUp_.stop();
            openRemotePass(app_);
            return;
        }
        giveUp_.start(30000);
    }

private:
    bool ready() const
    {
        const ProgramState& s = app_.state;
        return s.logon.SelectedSite == 0 && s.unit.LinkEstablished;
    }
    void check()
    {
        if (giveUp_.isActive() && ready()) {
            giveUp_.stop();
            openRemotePass(app_);
        }
    }
    ProgramHost& app_;
    QTimer giveUp_;
};

void installPasswordWindows(ProgramHost& app)
{
    app.registerWindow(WindowName::NewPassword, [&app] {
        if (!passwordChangeAllowed(app))
            return;
        NewPassword window(passwordServices(app));
        runConnectionModal(app, window);
    });
    // The local login stays available while read-only: it is the way out of it.
    app.registerWindow(WindowName::UnitPassword, [&app] {
        if (app.state.access.ReadOnlyAccess ? !localLoginAllowed(app) : !passwordChangeAllowed(app))
            return;
        UnitPassword window(passwordServices(app));
        runConnectionModal(app, window);
    });
    auto* wait = new FirstUnitWait(app);
    app.registerWindow(WindowName::RemotePass, [wait] { wait->start(); });

    LinkTaskHooks& hooks = app.linkTask().hooks();
    hooks.remoteLoginShown = [&app] { return app.state.access.RemoteLoginShown; };
    hooks.showRemoteLogin = [&app] {
        RemoteLoginForm window(passwordServices(app));
        RemoteLoginOutcome outcome;
        bool endProgram;
        {
            ModalWindows::Scope open(app.modalWindows(), WindowName::RemoteLoginForm, window);
            outcome = window.run();
            endProgram = window.endProgram();
        }
        if (endProgram) {
            // After the link task's current event: the main window's closing ends the program.
            QTimer::singleShot(0, &app, [&app] {
                if (app.linkTask().hooks().unloadMainWindow)
                    app.linkTask().hooks().unloadMainWindow();
            });
        }
        return outcome;
    };
}
} // namespace

int runConnectionModal(ProgramHost& app, QDialog& dialog)
{
    // Registered as open while shown, so the link-loss clean-up reaches it.
    return app.execModal(dialog.objectName(), dialog);
}

ModemTasks* modemTasksOf(ProgramHost& app)
{
    ConnectionParts* parts = partsOf(app);
    return parts ? &parts->modem : nullptr;
}

void installConnection(ProgramHost& app)
{
    auto* parts = new ConnectionParts(app);
    parts->passwords.install(app.unitCommandTasks());
    app.addMenuHandlers([parts](MainMenu& menu) {
        InstallConnectionMenu(menu);
        QPointer<RemotePasswordTimers> timers = RemotePasswordTimers::of(menu);
        parts->passwords.armSecondRecordTimer = [timers](int ms) {
            if (timers)
                timers->armSecondRecord(ms);
        };
    });
    ModemTaskHooks& hooks = parts->modem.hooks();
    hooks.resetSiteDisplay = [&app] {
        if (LinkLossView* view = app.linkLoss().view())
            view->setSiteWidth(FullSiteWidthTwips);
    };
    // Shown after the current event: the tick that finished the task must not
    // wait under a message box.
    hooks.showMessage = [&app](const QString& text) {
        QTimer::singleShot(0, &app, [&app, text] {
            app.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(), text);
        });
    };
    parts->modem.install();
    parts->relay.install();

    LinkEngine& engine = app.engine();
    engine.onUnloadDialWindow = [parts] {
        if (parts->dialWindow)
            parts->dialWindow->closeWindow();
    };

    installPasswordWindows(app);
    app.registerWindow(WindowName::DialDataBase, [&app] { openSiteWindow(app); });
    app.registerWindow(WindowName::DialEntry, [&app] {
        DialEntry window(app.state, app.ui(), app.mainWindow());
        runConnectionModal(app, window);
    });
    app.registerWindow(WindowName::DialProc, [&app, parts] { openDialWindow(app, *parts); });
    app.registerWindow(WindowName::PortConfig, [&app] { openPortConfig(app); });
    app.registerWindow(WindowName::ModemCntl, [&app] {
        ModemCntl window(app.state.shell.modem, app.ui(), app.mainWindow());
        runConnectionModal(app, window);
    });
}

} // namespace kv
