/*
 * Registers the saved-results window with the program host. The shared SavedResultsWindows object
 * lives in the host's installed list, so the raw pointer held by the registered callback stays
 * valid. Each showing runs OpenResults modally, with a lambda that gives it the run's one report
 * folder.
 */
#include "results/ui/SavedResultsInstall.h"
#include "core/WindowNames.h"

#include "core/ui/ProgramHost.h"
#include "results/ui/OpenResults.h"

#include <QTemporaryDir>
#include <memory>

namespace kv {

namespace {

struct SavedResultsWindows {
    explicit SavedResultsWindows(ProgramHost& a) : app(a) {}
    ProgramHost& app;
    std::unique_ptr<QTemporaryDir> reports; // the run's report folder, removed at exit

    QString reportDir()
    {
        // The folder is made on first request only, then reused by every later window.
        if (!reports)
            reports = std::make_unique<QTemporaryDir>();
        // An empty path when the temporary folder could not be made.
        return reports->isValid() ? reports->path() : QString();
    }

    void show()
    {
        OpenResults window(app.state, app.ui(), app.state.shell.OpenFileNames, [this] { return reportDir(); },
                           app.mainWindow());
        app.execModal(WindowName::OpenResults, window);
    }
};

} // namespace

void installSavedResults(ProgramHost& app)
{
    auto w = std::make_shared<SavedResultsWindows>(app);
    app.installed << w;
    SavedResultsWindows* p = w.get();
    app.registerWindow(WindowName::OpenResults, [p] { p->show(); });
}

} // namespace kv
