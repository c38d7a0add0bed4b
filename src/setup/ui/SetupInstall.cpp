#include "setup/ui/SetupInstall.h"

#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "setup/SetupCommands.h"
#include "setup/SetupReaders.h"
#include "setup/ui/SetupEvents.h"
#include "setup/ui/SetupMisc.h"

namespace kv {

void installSetup(Application& app)
{
    InstallSetupReaders(app.commandListTask(), app.state);
    MDIMenu* main = app.mainWindow();
    if (main)
        main->inputs.buildReadList = [](int listType, QList<CommandLine>& lines) {
            return BuildReadList(listType, lines);
        };

    // Loaded hidden, in this order, and kept until the program ends (the main
    // window owns them).
    const SetupContext context{app.state, app.engine(), app.mailboxes, main, &app.modalWindows()};
    QList<SetupWindow*> windows{new SetupEvents(EventSide::Site, context),
                                new SetupEvents(EventSide::Network, context), new SetupMisc(context)};
    for (SetupWindow* w : windows) {
        app.mailboxes.setLoaded(w->name(), w);
        app.mailboxes.registerWindow(w->name(), [w] { return w; });
    }
}

} // namespace kv
