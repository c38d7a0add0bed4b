#include "results/ui/PrintInstall.h"

#include "shell/ui/Application.h"
#include "shell/ui/Events.h"
#include "shell/ui/MDIMenu.h"
#include "results/ui/PrintAbt.h"
#include "results/ui/PrintFrm.h"

#include <QPointer>

namespace kv {

namespace {

struct Printing {
    Printing(Application& a, const PrintChoosers& c) : app(a), choosers(c) {}

    Application& app;
    PrintChoosers choosers;
    PrintChoices choices;
    QPointer<QDialog> open;

    void run()
    {
        if (open)
            return;
        {
            PrintFrm dialog(app.state, choices, choosers, app.mainWindow() ? app.mainWindow()->windowTitle() : QString(),
                            app.mainWindow());
            open = &dialog;
            app.execModal("PrintFrm", dialog);
            open.clear();
        }
        if (!choices.PrintDialogResult)
            return;
        PrintAbt window(app.engine(), app.ui(), app.mailboxes, choices, app.events(), app.mainWindow());
        open = &window;
        if (window.load())
            app.execModal("PrintAbt", window);
        window.unload();
        open.clear();
    }
};

} // namespace

void installPrinting(Application& app) { installPrinting(app, DefaultPrintChoosers()); }

void installPrinting(Application& app, const PrintChoosers& choosers)
{
    auto p = std::make_shared<Printing>(app, choosers);
    app.installed << p;
    Printing* w = p.get();
    app.registerWindow("PrintFrm", [w] { w->run(); });
}

} // namespace kv
