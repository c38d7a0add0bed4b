/*
 * Registers the viewer under WindowName::OpenFile. Each time it is shown, a viewer is built on the
 * stack with a player from parts.makePlayer or the system's. It is wired to the host's window,
 * modal and registry services, registered as a modal window while its scope lives, and run until
 * it closes. The tone decoder is installed as well.
 */
#include "priviewer/ui/PriViewerInstall.h"
#include "core/WindowNames.h"

#include "core/ui/ProgramHost.h"
#include "core/UiServices.h"
#include "link/LinkEngine.h"
#include "priviewer/ui/DTMFDecode.h"
#include "priviewer/ui/MediaPlayer.h"
#include "priviewer/ui/OpenFile.h"

namespace kv {

void installPriViewer(ProgramHost& app, PriViewerParts parts)
{
    app.registerWindow(WindowName::OpenFile, [&app, parts] {
        std::unique_ptr<AudioPlayer> player = parts.makePlayer ? parts.makePlayer() : MakeSystemAudioPlayer();
        OpenFile viewer(app.state, app.ui(), app.mainWindow(), std::move(player));
        viewer.showWindow = [&app](const QString& window) { app.showWindow(window); };
        viewer.execModal = [&app](const QString& name, QDialog& window) { return app.execModal(name, window); };
        viewer.modalWindows = &app.modalWindows();
        // The viewer runs its own loop: registered while it is shown.
        ModalWindows::Scope open(app.modalWindows(), WindowName::OpenFile, viewer);
        viewer.runModal();
    });
    installToneDecoder(app);
}

} // namespace kv
