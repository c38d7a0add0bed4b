#pragma once
// Wires the content filters into the program: each filter window is
// registered by its name, so the viewer's Content Filter entries open it
// modally over the main window.

namespace kv {

class ProgramHost;

void installPriFilters(ProgramHost& app);

} // namespace kv
