#include "remotefiles/ui/RemoteFilesMenu.h"
#include "core/MenuNames.h"
#include "core/WindowNames.h"

#include "core/UiServices.h"
#include "core/ui/MainMenu.h"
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

} // namespace

void InstallRemoteFilesMenu(MainMenu& menu)
{
    MainMenu* m = &menu;
    menu.setEntryHandler(MenuName::MDownload, [m] { remoteDataOpenStep(*m); });
}

} // namespace kv
