#pragma once
// The three-digit entry rules of the cause, connect-time and call reference
// boxes, each with its setting, the limit above which a value is refused and
// the text that takes a refused value's place. The box is reached through
// hooks; writing its text (write) must run changed() again before it
// returns, as every change of the box's text does.
//
// - changed(): after every change of the text. A new three-digit value of an
//   enabled box is stored (above the limit the replacement is written
//   first), the Find button reads "Find" and takes the focus; the view is
//   reset in every case.
// - typed(): each typed character before it lands. Backspace passes; with
//   three characters and nothing selected anything else is dropped; digits
//   pass; Enter completes the box to three digits (zeros on the left, or on
//   the right when the caret is at the start; an empty box gives "000"),
//   refuses a value above the limit, stores it and moves to Find; anything
//   else is dropped.
// - focusLost(): the value is stored, the Find button reads "Find", and a
//   text that is not three characters long is written back in three digits.
//   An empty box keeps the previous value.
// - pasted text keeps its digits, cut to three (sanitized()).

#include <QString>
#include <functional>

namespace kv::pri {

class ThreeDigitEntry {
public:
    struct Hooks {
        std::function<QString()> text;
        std::function<void(const QString&)> write; // replaces the whole text, then runs changed()
        std::function<bool()> enabled;
        std::function<void()> resetView;
        std::function<void()> findCaption;  // the Find button reads "Find"
        std::function<void()> focusFind;
    };

    ThreeDigitEntry(int& setting, int limit, QString replacement, Hooks hooks);

    // The setting in three digits ("016").
    static QString threeDigits(int value);
    // A pasted or dropped text: its digits, at most three; unchanged when it
    // already is.
    static QString sanitized(const QString& text);

    // Writes the setting into the box (at load).
    void load();
    void changed();
    // A typed character (Backspace "\b", Enter "\r"); true when it lands.
    // `caretAtStart`: the caret, or the start of the selection, is at the
    // start of the box.
    bool typed(QChar c, bool hasSelection, bool caretAtStart);
    void focusLost();

    int limit() const { return limit_; }
    const QString& replacement() const { return replacement_; }

private:
    void enter(bool caretAtStart);

    int& setting_;
    int limit_;
    QString replacement_;
    Hooks h_;
};

} // namespace kv::pri
