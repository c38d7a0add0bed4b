#include "setup/ui/ThresholdBox.h"

#include "setup/SetupCommands.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace kv {

ThresholdBox::ThresholdBox(ThresholdEntryState& shared, int maximum, QWidget* parent)
    : QLineEdit(parent), shared_(shared), maximum_(maximum)
{
    setMaxLength(5);
    // Only typed keys change a threshold: no pasting from a menu or by dragging.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    connect(this, &QLineEdit::textEdited, this, [this] { edited_ = true; });
}

void ThresholdBox::setHeldValue(int value)
{
    const QString text = ThresholdText(value);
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
    shared_.TextOnEntry = text();
    shared_.KeepTyped = true;
    shared_.EditedOnEntry = edited_;
    entered_ = true;
    selectAll();
}

void ThresholdBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    settle();
}

void ThresholdBox::settle()
{
    if (!entered_)
        return;
    entered_ = false;
    if (shared_.KeepTyped) {
        const int v = std::min(value(), maximum_);
        const QString shown = ThresholdText(v);
        if (shown != text()) {
            setMaxLength(std::max<int>(5, int(shown.size())));
            setText(shown);
        }
    } else {
        setText(shared_.TextOnEntry);
        edited_ = shared_.EditedOnEntry;
    }
    showList(showsNonZero());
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
    showList((digit && typed[0] != '0') || before);
}

} // namespace kv
