#pragma once
// The user's visit to an entry box, told apart from focus changes that are
// not theirs. A visit starts when the user enters the box and ends when they
// leave it by their own move (a click, Tab, a shortcut, the program moving
// the focus on). Another window taking the activation for a while (another
// program, a message box) or a list's popup opening neither ends it nor, on
// the way back, starts a new one: the box goes on where the user was. Only a
// box that had the focus is left: a box that another box's leave rule took
// the focus from on its way in never had it. A box hidden by the program
// (its window or its page; a minimize does not count) starts afresh at its
// next focus-in.

#include <QFocusEvent>
#include <QHideEvent>

#include <utility>

namespace kv {

class BoxVisit {
public:
    // A focus-in: true when it starts a visit (not back from a popup or from
    // another window).
    bool focusIn()
    {
        focused_ = true;
        if (inside_)
            return false;
        inside_ = true;
        return true;
    }
    // A focus-out: true when it ends the visit, so the box is left.
    bool focusOut(const QFocusEvent& event)
    {
        if (!std::exchange(focused_, false))
            return false;
        if (event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason)
            return false;
        inside_ = false;
        return true;
    }
    // The program leaves the box for the user (the focus moves without
    // events in a window that is not active): true when a visit ended. The
    // box is not left again before the user enters it again.
    bool end()
    {
        focused_ = false;
        return std::exchange(inside_, false);
    }
    // A hide event of the box.
    void hidden(const QHideEvent& event)
    {
        if (!event.spontaneous())
            inside_ = false;
    }

private:
    bool inside_ = false;  // entered by the user and not left yet
    bool focused_ = false; // has had a focus-in since its last focus-out
};

} // namespace kv
