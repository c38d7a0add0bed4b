#pragma once
// Wires the remote-file subsystem into the program: its tasks, its reply
// readers, its windows, and its share of link loss and link-up.

namespace kv {

class ProgramHost;

void installRemoteFiles(ProgramHost& app);

} // namespace kv
