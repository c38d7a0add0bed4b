#pragma once

namespace kv {

class Application;

// The history window and the history graph: opened by the main window's
// History and Graph entries (and the history window by a double-click on the
// graph), closed by the link-loss clean-up and by their tasks' time-outs.
void installHistory(Application& app);

} // namespace kv
