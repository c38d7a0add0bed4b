#include "prifilters/ui/PriFiltersInstall.h"
#include "core/WindowNames.h"

#include "core/UiServices.h"
#include "core/ui/ProgramHost.h"
#include "prifilters/ui/FilterCRValue.h"
#include "prifilters/ui/FilterCauseCode.h"
#include "prifilters/ui/FilterCnctTime.h"
#include "prifilters/ui/FilterNumber.h"

#include <QPointer>

namespace kv {

namespace {

template <class Window, class... Args>
void registerFilter(ProgramHost& app, const QString& name, Args... args)
{
    app.registerWindow(name, [&app, name, args...] {
        QPointer<Window> window = new Window(app.state, app.ui(), app.mainWindow(), args...);
        window->execModal = [&app](const QString& name, QDialog& dialog) { return app.execModal(name, dialog); };
        window->modalWindows = &app.modalWindows();
        app.ui().SetPointer(Pointer::Default);
        app.execModal(name, *window);
        delete window.data();
    });
}

} // namespace

void installPriFilters(ProgramHost& app)
{
    registerFilter<FilterCauseCode>(app, WindowName::FilterCauseCode);
    registerFilter<FilterCnctTime>(app, WindowName::FilterCnctTime);
    registerFilter<FilterNumber>(app, WindowName::FilterCallingNumber, NumberSide::Calling);
    registerFilter<FilterNumber>(app, WindowName::FilterCalledNumber, NumberSide::Called);
    registerFilter<FilterCRValue>(app, WindowName::FilterCRValue);
}

} // namespace kv
