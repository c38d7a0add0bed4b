#pragma once
// Starts the whole program as a test builds it and waits for its start to
// go on past the link's opening: a serial port is probed from the event
// loop, the main window waiting meanwhile.

#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "support/OutsideProgram.h"

namespace kvtest {

// False when the start failed or did not go on within the test's own time-out.
inline bool StartProgram(kv::Application& app)
{
    return app.start() && WaitUntil([&app] { return app.mainWindow() && app.mainWindow()->isEnabled(); });
}

} // namespace kvtest
