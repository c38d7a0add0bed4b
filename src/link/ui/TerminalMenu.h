#pragma once
// Communications > Terminal Active: closes the terminal window while it is
// loaded (in terminal mode or passive), and opens it otherwise. Only the
// terminal window sets the entry's tick.

namespace kv {

class MainMenu;

void InstallTerminalMenu(MainMenu& menu);

} // namespace kv
