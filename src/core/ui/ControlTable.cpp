/*
 * Builds window controls from table rows. Each row's kind picks a Qt widget, which is made in its
 * holder, named, placed from twips and given its flags. It is then recorded under its name so that
 * later rows can be placed inside it, and handed to the row's slot. Rows are handled strictly in
 * order, so a holder must come before anything it holds.
 */
#include "core/ui/ControlTable.h"

#include "core/Twips.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

namespace kv {

namespace {

const LabelLook& lookOf(const ControlRow& row, const LabelLook& tableLook)
{
    // The row's own look pointer wins. A row with no look, or one carrying an option group
    // instead, takes the table's look.
    const auto* own = std::get_if<const LabelLook*>(&row.with);
    return own ? **own : tableLook;
}

// A control of type T made with the given arguments and named.
template <class T, class... Args>
T* named(const QString& name, Args&&... args)
{
    T* control = new T(std::forward<Args>(args)...);
    control->setObjectName(name);
    return control;
}

QWidget* makeRowControl(const ControlRow& row, QWidget* parent, const LabelLook& tableLook)
{
    switch (row.kind) {
    case ControlKind::Label: {
        const LabelLook& look = lookOf(row, tableLook);
        QLabel* label = makeLabel(parent, row.name, row.text, look.font, look.colour, look.wordWrap);
        label->setAlignment(look.align);
        return label;
    }
    case ControlKind::Button: {
        // Dialog buttons are constructed directly so that Qt's auto-default stays in effect; other
        // buttons go through makeButton.
        QPushButton* button = (row.flags & RowFlag::DialogButton) ? named<QPushButton>(row.name, row.text, parent)
                                                                  : makeButton(parent, row.name, row.text);
        if (row.flags & RowFlag::DefaultButton)
            button->setDefault(true);
        return button;
    }
    case ControlKind::Group: return named<QGroupBox>(row.name, row.text, parent);
    case ControlKind::Check: return named<QCheckBox>(row.name, row.text, parent);
    case ControlKind::Option: {
        auto* option = named<QRadioButton>(row.name, row.text, parent);
        // An option with no group, or with a null group, is still made but joins no group.
        if (const auto* in = std::get_if<InGroup>(&row.with); in && in->group)
            in->group->addButton(option, in->id);
        return option;
    }
    case ControlKind::Entry: return named<QLineEdit>(row.name, row.text, parent);
    case ControlKind::List: return named<QComboBox>(row.name, parent);
    case ControlKind::Panel: return named<QWidget>(row.name, parent);
    case ControlKind::Frame: return named<QFrame>(row.name, parent);
    }
    Q_UNREACHABLE();
    return nullptr;
}

} // namespace

void placeControls(QWidget* parent, std::initializer_list<ControlRow> rows, const LabelLook& look, int originTop)
{
    placeControls(parent, std::span<const ControlRow>(rows.begin(), rows.size()), look, originTop);
}

void placeControls(QWidget* parent, std::span<const ControlRow> rows, const LabelLook& look, int originTop)
{
    QHash<QString, QWidget*> made;
    for (const ControlRow& row : rows) {
        QWidget* holder = parent;
        int top = originTop;
        if (!row.in.isEmpty()) {
            // Rows already made by this table are looked up first, then direct children of the
            // parent only. A control nested deeper that this table did not make is not found.
            holder = made.value(row.in);
            if (!holder)
                holder = parent->findChild<QWidget*>(row.in, Qt::FindDirectChildrenOnly);
            if (!holder)
                qFatal("placeControls: %s is not made before %s", qPrintable(row.in), qPrintable(row.name));
            // Inside a holder, positions are relative to that holder, so originTop shifts only the
            // rows placed directly in the parent.
            top = 0;
        }
        QWidget* control = makeRowControl(row, holder, look);
        // OwnFont applies the row's look font (else the table's) to a control of any kind, not
        // only to labels.
        if (row.flags & RowFlag::OwnFont)
            control->setFont(lookOf(row, look).font);
        // At the default 96 dpi, twips divide by 15: a left of 1200 and a width of 1455 give x 80
        // and width 97.
        control->setGeometry(twipsToPixels(row.at.left), top + twipsToPixels(row.at.top),
                             twipsToPixels(row.at.width), twipsToPixels(row.at.height));
        if (row.flags & RowFlag::Disabled)
            control->setEnabled(false);
        if (row.flags & RowFlag::Hidden)
            control->hide();
        // A repeated name replaces the earlier entry, so later rows that name it are placed in the
        // newest control.
        made.insert(row.name, control);
        row.into.keep(control);
    }
}

} // namespace kv
