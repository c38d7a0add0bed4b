#pragma once
// The View menu (which results the status poll asks for) and the History and
// Graph menus (the last 24 hours or 7 days, as a table or a graph).

namespace kv {

class MainMenu;

void InstallResultsMenu(MainMenu& menu);

} // namespace kv
