#pragma once
// Flash Drive > Remote Data, and the main window's timer that opens the
// Remote Data window later or ends the unit's file mode ("hvf0").

namespace kv {

class MainMenu;

void InstallRemoteFilesMenu(MainMenu& menu);

} // namespace kv
