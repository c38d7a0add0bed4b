#include "results/ui/HistoryInstall.h"
#include "core/WindowNames.h"

#include "core/ui/ProgramHost.h"
#include "results/ui/ResultsMenu.h"
#include "core/UiServices.h"
#include "link/LinkEngine.h"
#include "link/UnitCommandTasks.h"
#include "results/ResultsCommands.h"
#include "results/ui/Graph.h"
#include "results/ui/History.h"

#include <QPointer>

namespace kv {

namespace {

struct HistoryWindows {
    explicit HistoryWindows(ProgramHost& a) : app(a) {}

    ProgramHost& app;
    QPointer<History> history;
    QPointer<Graph> graph;

    void showHistory()
    {
        if (history)
            return;
        History window(app.engine(), app.ui(), app.mailboxes, app.mainWindow());
        history = &window;
        if (window.load())
            app.execModal(WindowName::History, window);
        window.unload();
        history.clear();
    }

    void showGraph()
    {
        if (graph)
            return;
        bool openHistory = false;
        {
            Graph window(app.engine(), app.ui(), app.mailboxes, app.mainWindow());
            graph = &window;
            app.execModal(WindowName::Graph, window);
            window.unload();
            graph.clear();
            openHistory = window.historyRequested();
        }
        // The graph has gone: the history window opens on the period that was
        // under the pointer, in the graph's mode.
        if (openHistory && app.state.unit.LinkEstablished)
            app.showWindow(WindowName::History);
    }
};

} // namespace

void installHistory(ProgramHost& app)
{
    app.addMenuHandlers(InstallResultsMenu);
    AddHistoryCommands(app.unitCommandTasks());
    auto h = std::make_shared<HistoryWindows>(app);
    app.installed << h;
    HistoryWindows* w = h.get();
    // Both are shown through execModal, so closing them (the link-loss
    // clean-up, their tasks' time-outs) ends their modal show with done(0).
    app.registerWindow(WindowName::History, [w] { w->showHistory(); });
    app.registerWindow(WindowName::Graph, [w] { w->showGraph(); });
}

} // namespace kv
