#include "core/ui/X11Activation.h"
#include "core/ui/XcbReplies.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace kv {

namespace {

struct Atoms {
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t supportingWmCheck = XCB_ATOM_NONE;
};

// The atoms of the application's one connection, named once.
const Atoms& atoms(xcb_connection_t* c)
{
    static xcb_connection_t* named = nullptr;
    static Atoms a;
    if (named != c) {
        a.activeWindow = XcbAtom(c, "_NET_ACTIVE_WINDOW");
        a.supported = XcbAtom(c, "_NET_SUPPORTED");
        a.supportingWmCheck = XcbAtom(c, "_NET_SUPPORTING_WM_CHECK");
        named = c;
    }
    return a;
}

// The values of a 32-bit property (an error, such as a window that has gone,
// gives none and reaches no one else).
QList<uint32_t> property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const XcbReply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr));
    QList<uint32_t> values;
    if (!r || r->format != 32)
        return values;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    values = QList<uint32_t>(v, v + xcb_get_property_value_length(r.get()) / 4);
    return values;
}

// Whether a window manager runs that takes _NET_ACTIVE_WINDOW requests: its
// check window names itself, so one that has ended is not taken for running.
bool managerTakesActivationRequests(xcb_connection_t* c, xcb_window_t root, const Atoms& a)
{
    const QList<uint32_t> check = property32(c, root, a.supportingWmCheck, XCB_ATOM_WINDOW);
    if (check.isEmpty() || check.first() == XCB_WINDOW_NONE)
        return false;
    const QList<uint32_t> self = property32(c, check.first(), a.supportingWmCheck, XCB_ATOM_WINDOW);
    if (self.isEmpty() || self.first() != check.first())
        return false;
    return property32(c, root, a.supported, XCB_ATOM_ATOM).contains(a.activeWindow);
}

// The application's X connection and the shown window's id, or null.
xcb_connection_t* connectionFor(QWidget& window, xcb_window_t& id)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    QWindow* handle = window.windowHandle();
    if (!c || !handle || !window.isVisible())
        return nullptr;
    id = xcb_window_t(handle->winId());
    return c;
}

} // namespace

void TakeX11FocusIntoQt(QWidget& window)
{
    xcb_window_t id = XCB_WINDOW_NONE;
    xcb_connection_t* c = connectionFor(window, id);
    if (!c)
        return;
    const XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus != id)
        return;
    // Taken while a list was up, the focus-in made the window Qt's focus
    // window but not its active one (Qt sets no active window under a list),
    // and the same focus-in again changes nothing: the window is made Qt's
    // active window itself.
    if (QGuiApplication::focusWindow() == window.windowHandle()) {
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(&window);
        return;
    }
    // The focus-in the server sent as the focus came, sent again to the
    // program alone (no event mask: to the window's own client).
    xcb_focus_in_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_FOCUS_IN;
    event.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    event.event = id;
    event.mode = XCB_NOTIFY_MODE_NORMAL;
    xcb_send_event(c, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

bool RequestX11Activation(QWidget& window)
{
    xcb_window_t id = XCB_WINDOW_NONE;
    xcb_connection_t* c = connectionFor(window, id);
    if (!c)
        return false;
    const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry)
        return true; // the window has gone: nothing to activate
    const xcb_window_t root = geometry->root;
    const Atoms& a = atoms(c);

    if (managerTakesActivationRequests(c, root, a)) {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = a.activeWindow;
        event.data.data32[0] = 2; // from a pager: the user's own choice
        event.data.data32[1] = XCB_CURRENT_TIME;
        event.data.data32[2] = XCB_WINDOW_NONE;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c);
    } else {
        // A window not (yet) viewable refuses the focus: that error is taken
        // here, not reported as the program's.
        const xcb_void_cookie_t set =
            xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
        std::free(xcb_request_check(c, set));
    }
    return true;
}

} // namespace kv
