#pragma once
// The single-command runner with every part's rows added, as the program's
// installs add them.

#include "connection/PasswordCommands.h"
#include "link/UnitCommandTasks.h"
#include "livetests/LiveTestCommands.h"
#include "results/ResultsCommands.h"
#include "setup/ClockCommands.h"
#include "shell/ClearingCommands.h"

namespace kvtest {

inline void installEveryUnitCommand(kv::UnitCommandTasks& tasks, kv::PasswordCommands& passwords)
{
    tasks.install();
    kv::AddClockCommands(tasks);
    kv::AddHistoryCommands(tasks);
    kv::AddPrintFetchCommand(tasks);
    kv::AddLiveTestCommands(tasks);
    passwords.install(tasks);
    kv::AddClearingCommands(tasks);
}

} // namespace kvtest
