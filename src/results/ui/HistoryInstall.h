#pragma once

namespace kv {

class ProgramHost;

// The history window and the history graph: opened by the main window's
// History and Graph entries (and the history window by a double-click on the
// graph), closed by the link-loss clean-up and by their tasks' time-outs.
void installHistory(ProgramHost& app);

} // namespace kv
