#pragma once
// Wires the live tests into the program: the PRI D-channel capture window,
// opened modally from the Application menu and closed by the link-loss
// clean-up.

#include <functional>

namespace kv {

class ProgramHost;

void installLiveTests(ProgramHost& app);

// The beep of the live-test windows (the platform beep unless replaced).
void setLiveTestBeep(ProgramHost& app, std::function<void()> beep);

} // namespace kv
