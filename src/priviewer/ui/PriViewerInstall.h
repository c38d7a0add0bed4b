#pragma once
// Wires the capture viewer into the program: File > Open of PRI capture files
// opens WindowName::OpenFile through the application's window registry.

#include "core/ui/FrameTextFont.h"
#include "priviewer/AudioPlayer.h"

#include <QFont>
#include <functional>
#include <memory>

namespace kv {

class ProgramHost;

struct PriViewerParts {
    // The viewer's media player; unset: the system's (none without an audio
    // output).
    std::function<std::unique_ptr<AudioPlayer>()> makePlayer;
};

void installPriViewer(ProgramHost& app, PriViewerParts parts = {});

} // namespace kv
