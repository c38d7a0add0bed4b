/*
 * Installs the live tests into a program host: the reply decoders, the unit commands, the
 * Application menu handlers and one registered window entry per live window. One LiveTests object
 * per host keeps the open windows by name, builds each window's hooks and shows it modally. Its
 * lifetime is tied to the host's installed list, and a static registry maps the host to it so that
 * setLiveTestBeep can find it. Losing the link closes every open live window.
 */
#include "livetests/ui/LiveTestsInstall.h"
#include "core/WindowNames.h"

#include "core/ui/ProgramHost.h"
#include "livetests/ui/LiveTestsMenu.h"
#include "core/UiServices.h"
#include "link/LinkEngine.h"
#include "link/LinkLoss.h"
#include "link/UnitCommandTasks.h"
#include "livetests/LiveReplies.h"
#include "livetests/LiveTestCommands.h"
#include "livetests/ui/BERTesting.h"
#include "livetests/ui/CaptSig.h"
#include "livetests/ui/ChanScan.h"
#include "livetests/ui/FuncTraf.h"
#include "livetests/ui/OpenCaptSig.h"
#include "livetests/ui/PRIMon.h"
#include "livetests/ui/SigCapt.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace kv {

namespace {

struct LiveTests {
    explicit LiveTests(ProgramHost& a) : app(a) {}

    ProgramHost& app;
    // A QPointer entry turns null if its window is destroyed, so close and closeAll skip windows
    // that are gone.
    QHash<QString, QPointer<LiveWindow>> open; // the live windows, by name
    std::function<void()> beep = [] { QApplication::beep(); };

    LiveWindow::Hooks hooks(const QString& name)
    {
        LiveWindow::Hooks h;
        // beep is looked up when the window beeps, not when the hooks are made. A beep replaced by
        // setLiveTestBeep therefore also reaches windows already open, and an empty beep stays
        // silent.
        h.beep = [this] {
            if (beep)
                beep();
        };
        h.print = [this] { app.showWindow(WindowName::PrintFrm); };
        h.runModal = [this, name](QDialog& dialog) { return app.execModal(name, dialog); };
        return h;
    }

    // Shows the window made by `make` modally, once at a time.
    template <class Make>
    void show(const QString& name, Make make)
    {
        // A second request for a window that is already open does nothing.
        if (open.value(name))
            return;
        auto window = make(hooks(name));
        open[name] = window.get();
        // Blocks until the window closes. The window is destroyed when `window` goes out of scope,
        // after its entry has been removed.
        window->runModal();
        open.remove(name);
    }

    void registerLive(const QString& name, std::function<void()> showIt)
    {
        app.registerWindow(name, std::move(showIt), [this, name] { close(name); });
    }

    // A live window made from the engine, the services, the mailboxes and
    // the main window alone.
    template <class Window>
    void registerStandard(const QString& name)
    {
        registerLive(name, [this, name] {
            show(name, [this](LiveWindow::Hooks h) {
                return std::make_unique<Window>(app.engine(), app.ui(), app.mailboxes, app.mainWindow(), std::move(h));
            });
        });
    }

    void close(const QString& name)
    {
        // done() ends the modal run and also runs the window's closing steps.
        if (LiveWindow* w = open.value(name))
            w->done(0);
    }

    void closeAll()
    {
        for (const QPointer<LiveWindow>& w : open)
            if (w)
                w->done(0);
    }
};

QHash<const ProgramHost*, LiveTests*>& registry()
{
    static QHash<const ProgramHost*, LiveTests*> all;
    return all;
}

} // namespace

void installLiveTests(ProgramHost& app)
{
    RegisterLiveReplyBranches(app.featureReplyBranches(), app.state);
    AddLiveTestCommands(app.unitCommandTasks());
    app.addMenuHandlers(InstallLiveTestsMenu);
    // The custom deleter removes the host's registry entry before deleting. Once the host releases
    // the object, setLiveTestBeep finds nothing.
    auto live = std::shared_ptr<LiveTests>(new LiveTests(app), [&app](LiveTests* l) {
        registry().remove(&app);
        delete l;
    });
    app.installed << live;
    LiveTests* l = live.get();
    registry()[&app] = l;
    l->registerStandard<PRIMon>(WindowName::PRIMon);
    l->registerStandard<BERTesting>(WindowName::BERTesting);
    // FuncTraf needs the line type besides the standard arguments, so its two names are registered
    // by hand.
    for (bool e1 : {false, true}) {
        const QString name = e1 ? WindowName::FuncTrafE1 : WindowName::FuncTraf;
        l->registerLive(name, [l, e1, name] {
            l->show(name, [l, e1](LiveWindow::Hooks h) {
                return std::make_unique<FuncTraf>(e1, l->app.engine(), l->app.ui(), l->app.mailboxes,
                                                  l->app.mainWindow(), std::move(h));
            });
        });
    }
    l->registerStandard<SigCapt>(WindowName::SigCapt);
    l->registerStandard<CaptSig>(WindowName::CaptSig);
    l->registerStandard<ChanScan>(WindowName::ChanScan);
    // A captured-signaling file chosen with File > Open (one at a time).
    app.registerWindow(WindowName::OpenCaptSig, [l] {
        QString path = l->app.state.shell.OpenFileNames;
        // A name list with NUL separators becomes the first file's path: "caps", NUL, "a.cap",
        // NUL, "b.cap" gives "caps/a.cap". A path without NUL is used as it is.
        if (const qsizetype nul = path.indexOf(QChar(0)); nul >= 0)
            path = path.left(nul) + "/" + path.mid(nul + 1).section(QChar(0), 0, 0);
        OpenCaptSig viewer(path, l->app.ui(), l->app.mainWindow());
        // The zero-delay timer fires once execModal's event loop runs, so the file is opened after
        // the viewer is shown.
        QTimer::singleShot(0, &viewer, [&viewer] { viewer.opened(); });
        l->app.execModal(WindowName::OpenCaptSig, viewer);
    });
    // Each link loss ends every open live window through done(), which also runs its closing
    // steps.
    app.linkLoss().linkLostHooks.push_back([l] { l->closeAll(); });
}

void setLiveTestBeep(ProgramHost& app, std::function<void()> beep)
{
    if (LiveTests* l = registry().value(&app))
        l->beep = std::move(beep);
}

} // namespace kv
