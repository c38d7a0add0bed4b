#pragma once
// The five-character entry box of an event threshold: digits, the comma and
// Backspace only, however text arrives (keys, input method, X selection);
// Enter and Esc are handed to the window; the row's notification list follows
// what is typed; leaving an edited box settles its text to the clamped value
// (or back to what it held on entry after Esc); an unedited box keeps the held
// value as it shows it. Another window taking the activation, or a popup,
// neither leaves the box nor enters it again (BoxVisit.h): the user goes on
// typing where they were.

#include "setup/ui/BoxVisit.h"

#include <QLineEdit>
#include <functional>

namespace kv {

// What one window's threshold boxes share: the text a box held when it got
// the focus, and whether what is typed is kept (false after Esc).
struct ThresholdEntryState {
    QString TextOnEntry;
    bool KeepTyped = false;
    bool EditedOnEntry = false;
};

class ThresholdBox : public QLineEdit {
    Q_OBJECT
public:
    ThresholdBox(ThresholdEntryState& shared, int maximum, QWidget* parent = nullptr);

    int maximum() const { return maximum_; }
    // Shows a held value in full (never cut) and forgets any typing.
    void setHeldValue(int value);
    // The value the text reads as (not clamped).
    int value() const;
    // True once the user changed the text since the box was last filled.
    bool edited() const { return edited_; }
    // True when the box's text shows a threshold that is not 0.
    bool showsNonZero() const;

    // The row's notification list: shown (true) or replaced by "Not Available".
    std::function<void(bool shown)> setListShown;
    std::function<void()> onEnter;
    std::function<void()> onEscape;

    // Leaving the box (also run by the focus moving away).
    void settle();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showList(bool shown);
    void settleText();

    ThresholdEntryState& shared_;
    int maximum_;
    bool edited_ = false;
    BoxVisit visit_;
};

} // namespace kv
