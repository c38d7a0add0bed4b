#pragma once
// A text box of the setup windows that filters typed characters before they
// reach it and hands Enter and Esc to its window. Leaving it by the user's own
// move (a click, Tab, a shortcut) runs onLeave; a box or another window taking
// the focus for a moment (a message box, a list's popup) does not, so a check
// that shows a box never runs again because of its own box (BoxVisit.h).
// Each box keeps the text it held when it was entered and whether what is
// typed is kept (until Esc in it). Pasting and dragging go through the same
// character filter.
//
// A value held for the unit is shown with showHeld(): the box takes it whole
// (a limit shorter than the value is widened for it: the window sets the
// box's own limit before each filling) and remembers it. Until the user's
// text differs from it the box is untouched: the windows take the held value
// itself for it, and neither check nor write it.
//
// A value that follows the unit while the window is open goes in with
// follow(): never into the box that holds its window's focus, whether or not
// the window is active (another program or a message box may have the
// activation for a while), so the box the user is in keeps what it showed
// when entered. What the user typed since entering the box (keys, paste,
// undo) is told apart from what the program put in: typedSinceEntry().

#include "setup/ui/BoxVisit.h"

#include <QLineEdit>
#include <functional>

namespace kv {

class EntryBox : public QLineEdit {
    Q_OBJECT
public:
    explicit EntryBox(QWidget* parent = nullptr);

    // Whether a typed or pasted character may go in (every one when unset).
    std::function<bool(QChar)> accepts;
    // What an accepted character becomes in the box (as typed when unset).
    std::function<QChar(QChar)> transform;
    std::function<void()> onEnter;
    std::function<void()> onEscape;
    std::function<void()> onEnterBox;
    std::function<void()> onLeave;

    void showHeld(const QString& value);
    // Puts the held value back (the box is untouched again).
    void restoreHeld();
    // The user's text differs from the held value last shown.
    bool touched() const { return text() != held_; }
    // The text the box held when the user last entered it.
    const QString& textOnEntry() const { return textOnEntry_; }
    // What is typed is kept: true from entering the box until Esc in it.
    bool keepTyped() const { return keepTyped_; }
    // The user changed the text since last entering the box.
    bool typedSinceEntry() const { return typedSinceEntry_; }
    // The box is its window's focus widget, the window active or not.
    bool holdsFocus() const;
    // Puts a value that follows the unit into the box, whole, unless the box
    // holds its window's focus. True when it did.
    bool follow(const QString& value);
    // Leaves the box as the user's own move would, when the user is in it:
    // in a window that is not active the focus moves without events.
    void leave();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void insertFiltered(const QString& text);
    BoxVisit visit_;
    bool keepTyped_ = false;
    bool typedSinceEntry_ = false;
    QString textOnEntry_;
    QString held_;        // the held value as the box shows it
};

} // namespace kv
