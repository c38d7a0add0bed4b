/*
 * Sets up printing on the host: a shared Printing object runs the print dialog and then, on OK,
 * the print job window, both modally. Its choices last across runs, so each dialog opens with the
 * previous decisions, and `open` keeps one run from starting while another's window is shown.
 */
#include "results/ui/PrintInstall.h"
#include "core/WindowNames.h"

#include "core/ui/ProgramHost.h"
#include "link/UnitCommandTasks.h"
#include "results/ResultsCommands.h"
#include "results/ui/PrintAbt.h"
#include "results/ui/PrintFrm.h"

#include <QPointer>

namespace kv {

namespace {

struct Printing {
    Printing(ProgramHost& a, const PrintChoosers& c) : app(a), choosers(c) {}

    ProgramHost& app;
    PrintChoosers choosers;
    PrintChoices choices;
    QPointer<QDialog> open;

    void run()
    {
        // A request while either window is still shown does nothing.
        if (open)
            return;
        {
            PrintFrm dialog(app.state, choices, choosers, app.mainWindow() ? app.mainWindow()->windowTitle() : QString(),
                            app.mainWindow());
            dialog.runModal = [this](const QString& name, QDialog& d) { return app.execModal(name, d); };
            open = &dialog;
            app.execModal(WindowName::PrintFrm, dialog);
            open.clear();
        }
        // Only an OK recorded in the shared choices goes on to the print job.
        if (!choices.PrintDialogResult)
            return;
        PrintAbt window(app.engine(), app.ui(), app.mailboxes, choices, app.eventsView(), app.mainWindow());
        window.buildReadList = app.readListBuilder();
        window.stopFetch = [this] { StopPrintFetch(app.unitCommandTasks()); };
        open = &window;
        // unload runs even when load failed.
        if (window.load())
            app.execModal(WindowName::PrintAbt, window);
        window.unload();
        open.clear();
    }
};

} // namespace

void installPrinting(ProgramHost& app) { installPrinting(app, DefaultPrintChoosers(&app.modalWindows())); }

void installPrinting(ProgramHost& app, const PrintChoosers& choosers)
{
    AddPrintFetchCommand(app.unitCommandTasks());
    auto p = std::make_shared<Printing>(app, choosers);
    // The host's list owns the Printing object; the registered lambda holds only a raw pointer to
    // it.
    app.installed << p;
    Printing* w = p.get();
    app.registerWindow(WindowName::PrintFrm, [w] { w->run(); });
}

} // namespace kv
