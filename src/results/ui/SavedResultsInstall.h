#pragma once

namespace kv {

class ProgramHost;

// The saved-results window, registered as WindowName::OpenResults: File > Open hands it
// a "KVC_" file. Its reports go to one folder for the run, removed at exit.
void installSavedResults(ProgramHost& app);

} // namespace kv
