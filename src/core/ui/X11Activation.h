#pragma once
// The X11 side of ActivateWindow (WindowActivation.h).

class QWidget;

namespace kv {

// Asks the X server or its window manager to make the shown window active;
// false when the application does not run on X11 (nothing is sent then).
//
// With a window manager that offers _NET_ACTIVE_WINDOW the request is sent as
// a pager sends it, which the user asked for. Qt's own request says it comes
// from an application, with the time of the last event the program saw; a
// window manager may refuse that (one heeds only requests from pagers), and a
// stale time makes the focus change fail once the focus has moved since. With
// none, the input focus is set directly, at the server's current time.
bool RequestX11Activation(QWidget& window);

// When the X input focus is on the shown window but Qt has not taken it (a
// focus-in Qt set aside while a modal window still blocked the window), the
// focus-in is given to Qt again, so the window is active and takes the keys;
// when Qt took it as its focus window but set no active window (it came
// while a list was up), the window is made Qt's active window. Nothing is
// done otherwise, nor off X11: the focus is never moved.
void TakeX11FocusIntoQt(QWidget& window);

} // namespace kv
