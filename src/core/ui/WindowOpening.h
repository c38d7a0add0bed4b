#pragma once
// A window the program opens while none of its windows has the keyboard
// focus (the user works in another program) leaves the keyboard where it is:
// only the window manager, or the user going to the window (a click on it),
// gives it the focus. While one of the program's windows has the focus, every
// window opens active as always.
//
// Qt asks for a modal window's activation as it maps it. With a window
// manager that takes activation requests, the manager decides what comes of
// that. Where none does (none runs, or one such as twm), Qt sets the X input
// focus itself, and the server grants it: the next key typed for the other
// program would land in the new window. Such a window is shown as a plain
// window, which Qt maps without asking for anything, and is modal again at
// once, before anything else runs. (Only the opening asks nothing: a window
// the program itself makes active, as the login window coming back after a
// wrong password, is made so as before.)

namespace kv {

// Watches every window of the application from now on (once; further calls
// do nothing). Does nothing before the application exists.
void LeaveTheKeyboardWhereItIsAsWindowsOpen();

} // namespace kv
