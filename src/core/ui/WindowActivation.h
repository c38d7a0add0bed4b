#pragma once
// The activation comes back to the program's windows as a modal window, a
// message box or a file dialog closes.
//
// As a modal window goes, Qt leaves the activation to the window system, and
// what that does varies: one window manager gives the focus to no window at
// all, with none running the focus goes back to the screen, and one that has
// minimised the whole group of a modal window leaves the window under it
// minimised. The window on top is then seen, or not seen, but keys typed next
// go nowhere. So the program asks for the activation itself: once a modal
// window has hidden, the window that opened it (the window active as it
// opened, else its parent's window) is shown normal and made the active
// window, with the keyboard focus. When another modal window is up by then,
// that one gets it instead, and a window shown since the close (what its
// caller opened next) keeps it; when the opener has closed meanwhile, the
// main window gets it.
//
// Every window shown modally is watched, however it runs: through
// ModalWindows, on its own exec(), or as a question Qt's own dialogs ask.

class QWidget;

namespace kv {

// Watches every modal window of the application from now on (once; further
// calls do nothing). Does nothing before the application exists.
void GiveActivationBackAfterModalWindows();

// Shows the window normal when it was minimised, and asks the window system
// to make it the active window, in a way window managers obey (and the X
// server itself when none runs). A hidden window stays hidden.
void ActivateWindow(QWidget& window);

} // namespace kv
