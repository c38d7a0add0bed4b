#include "core/ui/WindowOpening.h"
#include "core/ui/XcbReplies.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>

#include <xcb/xcb.h>

namespace kv {

namespace {

// Whether Qt, asked to activate the shown top-level window, sets the X input
// focus itself: it does unless the window manager says on the root window
// that it takes _NET_ACTIVE_WINDOW requests, and for a window that bypasses
// the manager. False off X11.
bool qtSetsTheX11FocusItself(const QWindow& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    if (window.flags() & Qt::X11BypassWindowManagerHint)
        return true;
    const auto id = xcb_window_t(window.winId());
    const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry)
        return false;
    static xcb_connection_t* named = nullptr;
    static xcb_atom_t supported = XCB_ATOM_NONE;
    static xcb_atom_t activeWindow = XCB_ATOM_NONE;
    if (named != c) {
        supported = XcbAtom(c, "_NET_SUPPORTED");
        activeWindow = XcbAtom(c, "_NET_ACTIVE_WINDOW");
        named = c;
    }
    const XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, geometry->root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!r || r->format != 32)
        return true;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
    const int count = xcb_get_property_value_length(r.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == activeWindow)
            return false;
    return true;
}

// Qt's xcb platform asks for the activation of the window it maps when that
// window is the modal window on top, and only then; it sets the X focus
// itself where no window manager takes activation requests, with the time of
// the program's last event, which the server grants. So a modal window
// opening while the program has no focus window is not modal as it maps, and
// modal again at once after: nothing reaches it meanwhile, and it blocks the
// program's other windows as any modal window does.
class QuietOpenings : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->spontaneous())
            return false;
        // A window's own showing, sent just before it maps.
        if (event->type() == QEvent::Show && watched->isWindowType()) {
            auto* window = static_cast<QWindow*>(watched);
            if (!window->isModal() || window->parent() || !window->handle())
                return false;
            if (QGuiApplication::focusWindow() || !qtSetsTheX11FocusItself(*window))
                return false;
            quiet_.append({window, window->modality()});
            window->setModality(Qt::NonModal);
            // A window with no widget: modal again once back in the event loop.
            QTimer::singleShot(0, this, [this, w = QPointer<QWindow>(window)] { modalAgain(w); });
            return false;
        }
        // A widget's window: once it has mapped, before anything else runs.
        if (event->type() == QEvent::ShowToParent && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && !quiet_.isEmpty())
                modalAgain(widget->windowHandle());
        }
        return false;
    }

private:
    void modalAgain(QWindow* window)
    {
        for (qsizetype i = 0; i < quiet_.size(); ++i) {
            if (quiet_[i].window != window)
                continue;
            const Qt::WindowModality modality = quiet_[i].modality;
            quiet_.removeAt(i);
            if (!window)
                return;
            window->setModality(modality);
            // Into Qt's list of modal windows, as its showing would have put
            // it: it blocks the others and is Qt's modal window on top. Its
            // hiding takes it out again. (Hidden meanwhile, it is in no list.)
            if (window->isVisible())
                QGuiApplicationPrivate::showModalWindow(window);
            return;
        }
    }

    struct Quiet {
        QPointer<QWindow> window;
        Qt::WindowModality modality;
    };
    // Windows shown not modal until they are modal again.
    QList<Quiet> quiet_;
};

} // namespace

void LeaveTheKeyboardWhereItIsAsWindowsOpen()
{
    static QPointer<QuietOpenings> watch;
    if (!qApp || watch)
        return;
    watch = new QuietOpenings(qApp);
    qApp->installEventFilter(watch);
}

} // namespace kv
