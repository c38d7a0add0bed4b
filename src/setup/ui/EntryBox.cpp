/*
 * Carries out the entry box's filtering and visit bookkeeping. Each key goes through
 * keyPressEvent: Enter and Esc go to the window's callbacks, editing and moving keys go to
 * QLineEdit, and a key is swallowed when its text holds a control character or a character that
 * accepts refuses. Paste and transformed keys go through insertFiltered, while drops and the
 * context menu are turned away. Focus and hide events feed BoxVisit; only a focus-in that starts a
 * visit resets the per-visit state, and only a focus-out that ends one runs onLeave.
 */
#include "setup/ui/EntryBox.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QKeySequence>

namespace kv {

EntryBox::EntryBox(QWidget* parent) : QLineEdit(parent)
{
    // Together with dropEvent, this stops dragged text from getting past accepts and transform.
    setAcceptDrops(false);
    // Emitted for the user's edits only, never for setText().
    connect(this, &QLineEdit::textEdited, this, [this] { typedSinceEntry_ = true; });
}

// This compares against the window's focus widget rather than calling hasFocus(), so the answer
// still holds while another window has the activation.
bool EntryBox::holdsFocus() const { return window()->focusWidget() == this; }

bool EntryBox::follow(const QString& value)
{
    if (holdsFocus())
        return false;
    selectAll();
    setText(value);
    return true;
}

void EntryBox::leave()
{
    // end() is true only while a visit is open and clears focused_, so onLeave runs once even when
    // the real focus-out comes later.
    if (visit_.end() && onLeave)
        onLeave();
}

void EntryBox::showHeld(const QString& value)
{
    // A masked box keeps the length its mask gives. Otherwise a held value of 30 characters
    // against a limit of 24 raises the limit to 30, so setText does not cut it.
    if (inputMask().isEmpty() && value.size() > maxLength())
        setMaxLength(int(value.size()));
    setText(value);
    // This is read back from text() so it matches what the box shows; touched() compares against
    // it.
    held_ = text();
}

void EntryBox::restoreHeld() { setText(held_); }

void EntryBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        if (onEnter)
            onEnter();
        return;
    }
    if (key == Qt::Key_Escape) {
        event->accept();
        // Cleared before onEscape runs, so the window's handler and a later onLeave see that the
        // typed text is not kept.
        keepTyped_ = false;
        if (onEscape)
            onEscape();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        QString text = QGuiApplication::clipboard()->text();
        // Line breaks become spaces, so text copied over several lines lands on one line before
        // the same filter as typing applies.
        text.replace('\r', ' ').replace('\n', ' ');
        insertFiltered(text);
        return;
    }
    const QString typed = event->text();
    // Undo and redo still emit textEdited, so they count as typing.
    if (key == Qt::Key_Backspace || typed.isEmpty() || event->matches(QKeySequence::Copy)
        || event->matches(QKeySequence::SelectAll) || event->matches(QKeySequence::Undo)
        || event->matches(QKeySequence::Redo) || event->matches(QKeySequence::Cut)) {
        QLineEdit::keyPressEvent(event); // editing and moving keys
        return;
    }
    for (QChar c : typed) {
        // One refused character swallows the whole key press.
        if (c.unicode() < 0x20 || (accepts && !accepts(c))) {
            event->accept(); // swallowed
            return;
        }
    }
    if (transform) {
        event->accept();
        insertFiltered(typed);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EntryBox::insertFiltered(const QString& text)
{
    // Unlike a key press, refused characters are dropped one by one: pasting "1a2" into a
    // digits-only box inserts "12".
    QString kept;
    for (QChar c : text)
        if (c.unicode() >= 0x20 && (!accepts || accepts(c)))
            kept += transform ? transform(c) : c;
    insert(kept);
}

void EntryBox::dropEvent(QDropEvent* event) { event->ignore(); }

void EntryBox::contextMenuEvent(QContextMenuEvent* event)
{
    // The platform menu's Paste would pass the filter.
    event->accept();
}

void EntryBox::hideEvent(QHideEvent* event)
{
    QLineEdit::hideEvent(event);
    visit_.hidden(*event);
}

void EntryBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // A return from another window or a popup keeps textOnEntry, keepTyped and typedSinceEntry as
    // they were.
    if (!visit_.focusIn())
        return; // back from another window or a popup
    textOnEntry_ = text();
    keepTyped_ = true;
    typedSinceEntry_ = false;
    if (onEnterBox)
        onEnterBox();
}

void EntryBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!visit_.focusOut(*event))
        return;
    if (onLeave)
        onLeave();
}

} // namespace kv
