#pragma once
// Wires the unit configuration into the program: the setup reply readers into
// the command-list task, the read lists into the Setup menu, and the setup
// windows, created hidden and reachable through their mailboxes.

namespace kv {

class ProgramHost;

void installSetup(ProgramHost& app);

} // namespace kv
