#pragma once
// The Application menu's entries: each opens its live test window; Signaling
// opens the E1 window on an E1 line; Single Channel Signaling and Channel Scan
// need firmware A5 or later.

namespace kv {

class MainMenu;

void InstallLiveTestsMenu(MainMenu& menu);

} // namespace kv
