#include "link/ui/TerminalMenu.h"
#include "core/MenuNames.h"
#include "core/WindowNames.h"

#include "core/ui/MainMenu.h"
#include "state/ProgramState.h"

#include <QAction>

namespace kv {

void InstallTerminalMenu(MainMenu& menu)
{
    MainMenu* m = &menu;
    menu.setEntryHandler(MenuName::MTermActive, [m] {
        // Qt has already flipped the tick: put it back, as only the terminal
        // window sets it, and decide from whether the terminal is active.
        if (QAction* tick = m->action(MenuName::MTermActive))
            tick->setChecked(!tick->isChecked());
        const bool loaded = m->state.windows.TerminalActive || (m->windowOpen && m->windowOpen(WindowName::TermScrn));
        if (loaded) {
            if (m->closeWindow)
                m->closeWindow(WindowName::TermScrn);
        } else {
            m->open(WindowName::TermScrn);
        }
    });
}

} // namespace kv
