/*
 * Implements the threshold entry box: every way text can arrive is filtered to digits and commas,
 * each change keeps the row's notification list in step, and leaving the box settles its text. A
 * window's boxes share one ThresholdEntryState: focus-in records the entry text and sets
 * KeepTyped, Esc clears it, and settleText then either clamps an edited text to the maximum or
 * restores the entry text.
 */
#include "setup/ui/ThresholdBox.h"

#include "setup/SetupCommands.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kv {

ThresholdBox::ThresholdBox(ThresholdEntryState& shared, int maximum, QWidget* parent)
    : QLineEdit(parent), shared_(shared), maximum_(maximum)
{
    setMaxLength(5);
    // Only typed keys change a threshold: no pasting from a menu or by dragging.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    // textEdited fires only for user changes, not for setText, so edited_ marks typing since the
    // box was last filled.
    connect(this, &QLineEdit::textEdited, this, [this] { edited_ = true; });
}

void ThresholdBox::setHeldValue(int value)
{
    const QString text = ThresholdText(value);
    // The length limit grows to the held value's text length so that the held value shows in full.
    setMaxLength(std::max<int>(5, int(text.size())));
    selectAll();
    setText(text);
    edited_ = false;
}

int ThresholdBox::value() const { return ThresholdValue(text()); }

bool ThresholdBox::showsNonZero() const { return text() != ThresholdText(0); }

void ThresholdBox::showList(bool shown)
{
    if (setListShown)
        setListShown(shown);
}

void ThresholdBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!visit_.focusIn())
        return; // back from another window or a popup
    shared_.TextOnEntry = text();
    shared_.KeepTyped = true;
    shared_.EditedOnEntry = edited_;
    selectAll();
}

void ThresholdBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (visit_.focusOut(*event))
        settleText();
}

void ThresholdBox::hideEvent(QHideEvent* event)
{
    QLineEdit::hideEvent(event);
    visit_.hidden(*event);
}

void ThresholdBox::settle()
{
    if (visit_.end())
        settleText();
}

void ThresholdBox::settleText()
{
    if (shared_.KeepTyped) {
        // A box the user did not edit keeps the held value as it shows it.
        if (!edited_)
            return showList(showsNonZero());
        // An edited value above maximum_ is rewritten as maximum_ in ThresholdText form; text that
        // already reads in that form is left untouched.
        const int v = std::min(value(), maximum_);
        const QString shown = ThresholdText(v);
        if (shown != text()) {
            setMaxLength(std::max<int>(5, int(shown.size())));
            setText(shown);
        }
    } else {
        // After Esc the box returns to its entry text and to the edited state it had then, so an
        // edit made before this visit still counts.
        setText(shared_.TextOnEntry);
        edited_ = shared_.EditedOnEntry;
    }
    showList(showsNonZero());
}

namespace {

// What the keys admit of a text that arrives whole: its digits and commas.
QString Admitted(const QString& text)
{
    QString kept;
    for (QChar c : text)
        if ((c >= '0' && c <= '9') || c == ',')
            kept += c;
    return kept;
}

} // namespace

void ThresholdBox::inputMethodEvent(QInputMethodEvent* event)
{
    const bool before = showsNonZero();
    QInputMethodEvent admitted;
    admitted.setCommitString(Admitted(event->commitString()), event->replacementStart(),
                             event->replacementLength());
    QLineEdit::inputMethodEvent(&admitted);
    event->accept();
    // The list shows if either the old or the new text is non-zero, so typing can reveal it at
    // once, but it hides only when the box settles.
    showList(before || showsNonZero());
}

void ThresholdBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The X selection pasted by the middle button passes the same rules.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        event->accept();
        if (isReadOnly())
            return;
        const bool before = showsNonZero();
        insert(Admitted(clipboard->text(QClipboard::Selection)));
        showList(before || showsNonZero());
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void ThresholdBox::keyPressEvent(QKeyEvent* event)
{
    const bool before = ThresholdValue(text()) != 0;
    const int key = event->key();
    const QString typed = event->text();
    const bool digit = typed.size() == 1 && typed[0] >= '0' && typed[0] <= '9';
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        showList(before);
        if (onEnter)
            onEnter();
        return;
    }
    if (key == Qt::Key_Escape) {
        event->accept();
        // Cleared before onEscape runs, so the settle that follows restores the entry text instead
        // of keeping what was typed.
        shared_.KeepTyped = false;
        showList(before);
        if (onEscape)
            onEscape();
        return;
    }
    if (digit || key == Qt::Key_Backspace || typed == ",")
        QLineEdit::keyPressEvent(event);
    else
        event->accept(); // every other key is swallowed
    // A digit other than 0 shows the list at once; a 0, Backspace or comma keeps it shown only if
    // the text was non-zero before the key.
    showList((digit && typed[0] != '0') || before);
}

} // namespace kv
