#pragma once
// The Setup menu's Events, Call Operation, Miscellaneous and interface
// settings entries: a group already read posts to its window, an unread one
// queues its read list (the window opens when the list's replies are in).

namespace kv {

class MainMenu;

void InstallSetupMenu(MainMenu& menu);

} // namespace kv
