#pragma once
// A spin button used only for its two step events: the up arrow steps
// forward, the down arrow back. It shows no text of its own.

#include <QAbstractSpinBox>

namespace kv {

class SpinButton : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit SpinButton(QWidget* parent = nullptr) : QAbstractSpinBox(parent)
    {
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        setReadOnly(true);
        setFocusPolicy(Qt::NoFocus);
    }
    void stepBy(int steps) override
    {
        if (steps != 0)
            emit stepped(steps > 0 ? 1 : -1);
    }

signals:
    void stepped(int direction);

protected:
    StepEnabled stepEnabled() const override { return isEnabled() ? StepUpEnabled | StepDownEnabled : StepNone; }
};

} // namespace kv
