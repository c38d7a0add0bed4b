/*
 * Registers the setup part of the program with the host: the reply readers and clock commands go
 * on the link tasks, and the read-list builder and the Setup menu handlers are added. Seven setup
 * windows are created hidden up front, share one context, and are registered under their names, so
 * a mailbox post finds an existing object. The call-operation window is instead built by its
 * registry factory when it is needed and unloaded through the host's window registration. The
 * hardware window gets callbacks into the host's controls panel, and the Ethernet and WiFi windows
 * are told of a lost link through a hook.
 */
#include "setup/ui/SetupInstall.h"
#include "core/WindowNames.h"

#include "core/ui/ProgramHost.h"
#include "core/UiServices.h"
#include "link/CommandListTask.h"
#include "link/LinkEngine.h"
#include "link/LinkLoss.h"
#include "link/UnitCommandTasks.h"
#include "setup/ClockCommands.h"
#include "setup/SetupCommands.h"
#include "setup/SetupReaders.h"
#include "setup/ui/SetupCall.h"
#include "setup/ui/SetupEvents.h"
#include "setup/ui/SetupGPRS.h"
#include "setup/ui/SetupHrdw.h"
#include "setup/ui/SetupInterface.h"
#include "setup/ui/SetupMenu.h"
#include "setup/ui/SetupMisc.h"

#include <QPointer>

namespace kv {

void installSetup(ProgramHost& app)
{
    InstallSetupReaders(app.commandListTask(), app.state);
    AddClockCommands(app.unitCommandTasks());
    QWidget* main = app.mainWindow();
    // Passes the list type and the line list to be filled straight on to BuildReadList and returns
    // its result.
    app.setReadListBuilder([](int listType, QList<CommandLine>& lines) { return BuildReadList(listType, lines); });
    app.addMenuHandlers(InstallSetupMenu);

    // Loaded hidden, in this order, and kept until the program ends (the main
    // window owns them).
    const SetupContext context{app.state, app.engine(), app.mailboxes, main, &app.modalWindows()};
    auto* hardware = new SetupHrdw(context);
    // These lambdas capture the host by reference, so the host must outlive the hardware window
    // that holds them.
    hardware->setLineCodingCaption = [&app](const QString& text) { app.setControlsLineCoding(text); };
    hardware->fillSiteList = [&app](const QStringList& names, int selected) {
        app.fillControlsSiteList(names, selected);
    };
    auto* ethernet = new SetupIP(context);
    auto* wifi = new SetupWIFI(context);
    QList<SetupWindow*> windows{new SetupEvents(EventSide::Site, context),
                                new SetupEvents(EventSide::Network, context), new SetupMisc(context), hardware,
                                new SetupGPRS(context), ethernet, wifi};
    // Runs after the clean-up hid the windows (which go with the main window).
    app.linkLoss().linkLostHooks.push_back([ethernet = QPointer(ethernet), wifi = QPointer(wifi)] {
        // The QPointer entries turn null once a window is destroyed, so the hook skips a window
        // that has already gone instead of calling through a dangling pointer.
        if (ethernet)
            ethernet->linkLost();
        if (wifi)
            wifi->linkLost();
    });
    for (SetupWindow* w : windows) {
        app.mailboxes.setLoaded(w->name(), w);
        // The factory hands back the same object each time, so a post never creates a second copy
        // of a preloaded window.
        app.mailboxes.registerWindow(w->name(), [w] { return w; });
    }

    // The call-operation window comes with its first post and goes with the link.
    MailboxRegistry* mailboxes = &app.mailboxes;
    mailboxes->registerWindow(WindowName::SetupCall, [context] { return new SetupCall(context); });
    // The host's unload action for this name looks the window up in the mailbox registry, and
    // unloads it only if one exists and is a SetupCall.
    app.registerWindow(WindowName::SetupCall, {}, [mailboxes] {
        if (auto* call = dynamic_cast<SetupCall*>(mailboxes->window(WindowName::SetupCall)))
            call->unload();
    });
}

} // namespace kv
