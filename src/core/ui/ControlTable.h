#pragma once
// Windows placed from a table: one row a control (its kind, object name, text
// and place in twips), made in the order of the rows, so the tab order and the
// stacking follow the table as they would follow the code that made them one
// by one. Built on the twips helpers of DialogSupport; what it makes is fitted
// to its text like every other control (TextFit).

#include "core/DialogLayout.h"
#include "core/ui/DialogSupport.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <initializer_list>
#include <span>
#include <variant>

class QButtonGroup;
class QWidget;

namespace kv {

enum class ControlKind {
    Label,  // a plain-text label (makeLabel) in the row's look
    Button, // a command button (makeButton: Enter in a box never presses it)
    Group,  // a group box, the text its title
    Check,  // a check box
    Option, // an option button, in the row's button group under its id
    Entry,  // a one-line text box, the text its starting text
    List,   // a drop-down list (its items are the caller's to add)
    Panel,  // a plain widget that holds other controls
    Frame,  // a frame (its shape is the caller's to set)
};

// The look of a label: font, colour, alignment and whether its text wraps.
struct LabelLook {
    QFont font;
    QColor colour = Colours::Black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
};

// Where the made control is kept: a pointer of its own type, or nowhere.
class ControlSlot {
public:
    ControlSlot() = default;
    template <class T>
    ControlSlot(T*& slot) : slot_(&slot), assign_(&assignAs<T>)
    {
    }
    void keep(QWidget* control) const
    {
        if (assign_)
            assign_(slot_, control);
    }

private:
    template <class T>
    static void assignAs(void* slot, QWidget* control)
    {
        T* kept = qobject_cast<T*>(control);
        if (!kept)
            qFatal("placeControls: %s is not a %s", qPrintable(control->objectName()),
                   T::staticMetaObject.className());
        *static_cast<T**>(slot) = kept;
    }
    void* slot_ = nullptr;
    void (*assign_)(void*, QWidget*) = nullptr;
};

// What a row may add to its control.
namespace RowFlag {
inline constexpr unsigned Disabled = 1;      // starts disabled
inline constexpr unsigned Hidden = 2;        // starts hidden
inline constexpr unsigned DialogButton = 4;  // a button with Qt's own auto-default (pressed by Enter in a dialog)
inline constexpr unsigned DefaultButton = 8; // the window's default button
inline constexpr unsigned OwnFont = 16;      // the look's font set on the control itself, not only inherited
} // namespace RowFlag

// An option button's group and its id in it.
struct InGroup {
    QButtonGroup* group = nullptr;
    int id = -1;
};

struct ControlRow {
    ControlKind kind;
    ControlSlot into;
    QString name;
    QString text;
    TwipsRect at;
    // The object name of what holds this control, an earlier row or a control
    // already in the table's parent; empty: the table's parent.
    QString in = {};
    unsigned flags = 0;
    // A label's look when not the table's, or an option button's group.
    std::variant<std::monostate, const LabelLook*, InGroup> with = {};
};

// Makes the rows' controls in the parent (or in the control a row names), in
// order. Labels (and controls with OwnFont) without a look of their own take
// the given one. The table may start lower in the parent by originTop pixels
// (below a menu bar). A row whose holder is not made yet, or whose control is
// not of its slot's type, stops the program: the table is wrong.
void placeControls(QWidget* parent, std::initializer_list<ControlRow> rows, const LabelLook& look = {},
                   int originTop = 0);
// The same for rows gathered at run time.
void placeControls(QWidget* parent, std::span<const ControlRow> rows, const LabelLook& look = {},
                   int originTop = 0);

} // namespace kv
