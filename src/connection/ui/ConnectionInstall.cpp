#include "connection/ui/ConnectionInstall.h"

#include "connection/ModemTasks.h"
#include "connection/RelayTasks.h"
#include "connection/SiteDatabase.h"
#include "connection/ui/DialWindows.h"
#include "core/ui/Application.h"
#include "core/ui/MDIMenu.h"
#include "link/LinkLoss.h"
#include "link/LinkLossView.h"
#include "link/Terminal.h"

#include <QPointer>
#include <QTimer>

namespace kv {

namespace {
constexpr int FullSiteWidthTwips = 3375;

// Owns the connection objects; a child of the application object.
class ConnectionParts : public QObject {
public:
    ConnectionParts(Application& app) : QObject(&app), modem(app.engine()), relay(app.engine()) {}
    ModemTasks modem;
    RelayTasks relay;
    QPointer<DialProc> dialWindow;
};

ConnectionParts* partsOf(Application& app)
{
    return app.findChild<ConnectionParts*>(QString(), Qt::FindDirectChildrenOnly);
}

void openSiteWindow(Application& app)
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

void openDialWindow(Application& app, ConnectionParts& parts)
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
} // namespace

int runConnectionModal(Application& app, QDialog& dialog)
{
    // Registered as open while shown, so the link-loss clean-up reaches it.
    return app.execModal(dialog.objectName(), dialog);
}

ModemTasks* modemTasksOf(Application& app)
{
    ConnectionParts* parts = partsOf(app);
    return parts ? &parts->modem : nullptr;
}

void installConnection(Application& app)
{
    auto* parts = new ConnectionParts(app);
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

    app.registerWindow("DialDataBase", [&app] { openSiteWindow(app); });
    app.registerWindow("DialEntry", [&app] {
        DialEntry window(app.state, app.ui(), app.mainWindow());
        runConnectionModal(app, window);
    });
    app.registerWindow("DialProc", [&app, parts] { openDialWindow(app, *parts); });
    app.registerWindow("ModemCntl", [&app] {
        ModemCntl window(app.state.shell.modem, app.ui(), app.mainWindow());
        runConnectionModal(app, window);
    });
}

} // namespace kv
