#include "remotefiles/ui/RemoteFilesMenu.h"
#include "core/WindowNames.h"

#include "core/UiServices.h"
#include "core/ui/MainMenu.h"
#include "link/LinkEngine.h"
#include "state/ProgramState.h"

namespace kv {

namespace {

// The access checks come first: the Remote Data window's opener sends "hvf1"
// where the unit needs it, and pairs it with "hvf0".
void remoteDataOpenStep(MainMenu& menu)
{
    const bool oldFirmware = menu.inputs.oldFirmware && menu.inputs.oldFirmware();
    if (menu.state.access.ReadOnlyAccess || oldFirmware)
        return;
    menu.ui.SetPointer(Pointer::Hourglass);
    menu.state.dialogs.WarningClosed = false;
    menu.open(WindowName::RemoteDirForm);
}

void opt1Timer(MainMenu& menu)
{
    ProgramState& state = menu.state;
    const int action = state.shell.Opt1TimerAction;
    if (action == 1) {
        state.shell.Opt1TimerAction = 0;
        remoteDataOpenStep(menu);
    } else if (action == 2) {
        state.shell.Opt1TimerAction = 0;
        LinkEngine& engine = menu.engine;
        engine.ReplyBuffer.clear();
        engine.RestartTickCount = true;
        engine.TimeoutTicks = state.timeouts.StreamTicks;
        engine.SendCommand("hvf0\r");
    }
}

} // namespace

void InstallRemoteFilesMenu(MainMenu& menu)
{
    MainMenu* m = &menu;
    menu.setEntryHandler("MDownload", [m] { remoteDataOpenStep(*m); });
    menu.setTimerHandler(menu.Opt1Hrdw1Timer, [m] { opt1Timer(*m); });
}

} // namespace kv
