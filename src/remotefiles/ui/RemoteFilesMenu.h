#pragma once
// Flash Drive > Remote Data.

namespace kv {

class MainMenu;

void InstallRemoteFilesMenu(MainMenu& menu);

} // namespace kv
