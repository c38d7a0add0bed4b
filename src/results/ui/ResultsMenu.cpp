#include "results/ui/ResultsMenu.h"
#include "core/WindowNames.h"

#include "core/ui/MainMenu.h"
#include "link/StatusPoll.h"
#include "state/ProgramState.h"

namespace kv {

namespace {

void historyEntry(MainMenu& menu, bool graph, int mode)
{
    menu.state.shell.HistoryMode = mode;
    if (!graph)
        menu.state.shell.SelectedPeriodKey.clear();
    menu.open(graph ? WindowName::Graph : WindowName::History);
}

} // namespace

void InstallResultsMenu(MainMenu& menu)
{
    MainMenu* m = &menu;
    const char* views[] = {"DispC15", "DispCHr", "DispRT"};
    for (int category = 0; category < 3; ++category)
        menu.setEntryHandler(views[category], [m, category] { SetViewPollCommand(m->state.unit, category); });
    menu.setEntryHandler("MH15m", [m] { historyEntry(*m, false, 0); });
    menu.setEntryHandler("MHHour", [m] { historyEntry(*m, false, 1); });
    menu.setEntryHandler("MG15m", [m] { historyEntry(*m, true, 0); });
    menu.setEntryHandler("MGHour", [m] { historyEntry(*m, true, 1); });
}

} // namespace kv
