#pragma once
// A text box of the setup windows that filters typed characters before they
// reach it and hands Enter and Esc to its window. Leaving it by the user's own
// move (a click, Tab, a shortcut) runs onLeave; a box or another window taking
// the focus for a moment (a message box, a list's popup) does not, so a check
// that shows a box never runs again because of its own box. Pasting and
// dragging go through the same character filter.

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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void insertFiltered(const QString& text);
    bool inside_ = false; // entered by the user and not left yet
};

} // namespace kv
