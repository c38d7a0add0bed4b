#pragma once
// The unit clock's commands for the hardware setup window: the write of the
// edited date or time (11) and the read of both that runs while the window
// polls the clock (12).

namespace kv {

class UnitCommandTasks;

void AddClockCommands(UnitCommandTasks& tasks);

} // namespace kv
