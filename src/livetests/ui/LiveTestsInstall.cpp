#include "livetests/ui/LiveTestsInstall.h"

#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "link/LinkLoss.h"
#include "livetests/ui/PRIMon.h"

#include <QApplication>
#include <QHash>
#include <QPointer>

namespace kv {

namespace {

struct LiveTests {
    explicit LiveTests(Application& a) : app(a) {}

    Application& app;
    QPointer<PRIMon> priMon;
    std::function<void()> beep = [] { QApplication::beep(); };

    void showPriMonitor()
    {
        if (priMon)
            return;
        PRIMon::Hooks hooks;
        hooks.beep = [this] {
            if (beep)
                beep();
        };
        hooks.print = [this] { app.showWindow("PrintFrm"); };
        hooks.runModal = [this](QDialog& dialog) { return app.execModal("PRIMon", dialog); };
        PRIMon form(app.engine(), app.ui(), app.mailboxes, app.mainWindow(), std::move(hooks));
        priMon = &form;
        form.runModal();
        priMon.clear();
    }

    void close()
    {
        if (priMon)
            priMon->done(0);
    }
};

QHash<const Application*, LiveTests*>& registry()
{
    static QHash<const Application*, LiveTests*> all;
    return all;
}

} // namespace

void installLiveTests(Application& app)
{
    auto live = std::shared_ptr<LiveTests>(new LiveTests(app), [&app](LiveTests* l) {
        registry().remove(&app);
        delete l;
    });
    app.installed << live;
    LiveTests* l = live.get();
    registry()[&app] = l;
    app.registerWindow("PRIMon", [l] { l->showPriMonitor(); }, [l] { l->close(); });
    app.linkLoss().linkLostHooks.push_back([l] { l->close(); });
}

void setLiveTestBeep(Application& app, std::function<void()> beep)
{
    if (LiveTests* l = registry().value(&app))
        l->beep = std::move(beep);
}

} // namespace kv
