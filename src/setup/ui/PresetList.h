#pragma once
// The carrier preset list of the call-operation and GPRS windows. Every
// change of its selected row is a choice; gaining the focus is not one (a
// plain list view makes its first row current when it gets the focus from the
// keyboard, which would apply that row's preset unasked).

#include <QFocusEvent>
#include <QListWidget>
#include <QSignalBlocker>

namespace kv {

class PresetList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        if (currentRow() >= 0) {
            QListWidget::focusInEvent(event);
            return;
        }
        const QSignalBlocker quiet(this);
        QListWidget::focusInEvent(event);
        setCurrentRow(-1);
    }
};

} // namespace kv
