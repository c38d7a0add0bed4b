#pragma once
// Wires the setup reply readers into the command-list task: one reader per
// reply check of the setup list types, storing into the program's parameter set.

namespace kv {

class CommandListTask;
struct ProgramState;

void InstallSetupReaders(CommandListTask& task, ProgramState& state);

} // namespace kv
