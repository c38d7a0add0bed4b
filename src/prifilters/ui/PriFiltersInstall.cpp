#include "prifilters/ui/PriFiltersInstall.h"

#include "core/ui/Application.h"
#include "core/ui/MDIMenu.h"
#include "prifilters/ui/FilterCauseCode.h"

#include <QPointer>

namespace kv {

namespace {

template <class Window>
void registerFilter(Application& app, const QString& name)
{
    app.registerWindow(name, [&app, name] {
        QPointer<Window> window = new Window(app.state, app.ui(), app.mainWindow());
        app.ui().SetPointer(Pointer::Default);
        app.execModal(name, *window);
        delete window.data();
    });
}

} // namespace

void installPriFilters(Application& app)
{
    registerFilter<FilterCauseCode>(app, "FilterCauseCode");
}

} // namespace kv
