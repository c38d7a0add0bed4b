/*
 * Wires the View, History and Graph entries of the main menu. Each view entry sets the status
 * poll's command to its category. Each history or graph entry stores its mode in the shared shell
 * state and opens the History or Graph window.
 */
#include "results/ui/ResultsMenu.h"
#include "core/MenuNames.h"
#include "core/WindowNames.h"

#include "core/ui/MainMenu.h"
#include "link/StatusPoll.h"
#include "state/ProgramState.h"

namespace kv {

namespace {

void historyEntry(MainMenu& menu, bool graph, int mode)
{
    menu.state.shell.HistoryMode = mode;
    // Only the table entries clear the selected period key; the graph keeps it.
    if (!graph)
        menu.state.shell.SelectedPeriodKey.clear();
    menu.open(graph ? WindowName::Graph : WindowName::History);
}

} // namespace

void InstallResultsMenu(MainMenu& menu)
{
    MainMenu* m = &menu;
    // The array's order gives each entry its category: DispC15 is 0, DispCHr 1, DispRT 2.
    const char* views[] = {MenuName::DispC15, MenuName::DispCHr, MenuName::DispRT};
    for (int category = 0; category < 3; ++category)
        menu.setEntryHandler(views[category], [m, category] { SetViewPollCommand(m->state.unit, category); });
    menu.setEntryHandler(MenuName::MH15m, [m] { historyEntry(*m, false, 0); });
    menu.setEntryHandler(MenuName::MHHour, [m] { historyEntry(*m, false, 1); });
    menu.setEntryHandler(MenuName::MG15m, [m] { historyEntry(*m, true, 0); });
    menu.setEntryHandler(MenuName::MGHour, [m] { historyEntry(*m, true, 1); });
}

} // namespace kv
