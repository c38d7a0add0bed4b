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

namespace kv {

namespace {

const LabelLook& lookOf(const ControlRow& row, const LabelLook& tableLook)
{
    const auto* own = std::get_if<const LabelLook*>(&row.with);
    return own ? **own : tableLook;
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
        QPushButton* button = nullptr;
        if (row.flags & RowFlag::DialogButton) {
            button = new QPushButton(row.text, parent);
            button->setObjectName(row.name);
        } else {
            button = makeButton(parent, row.name, row.text);
        }
        if (row.flags & RowFlag::DefaultButton)
            button->setDefault(true);
        return button;
    }
    case ControlKind::Group: {
        auto* group = new QGroupBox(row.text, parent);
        group->setObjectName(row.name);
        return group;
    }
    case ControlKind::Check: {
        auto* check = new QCheckBox(row.text, parent);
        check->setObjectName(row.name);
        return check;
    }
    case ControlKind::Option: {
        auto* option = new QRadioButton(row.text, parent);
        option->setObjectName(row.name);
        if (const auto* in = std::get_if<InGroup>(&row.with); in && in->group)
            in->group->addButton(option, in->id);
        return option;
    }
    case ControlKind::Entry: {
        auto* entry = new QLineEdit(row.text, parent);
        entry->setObjectName(row.name);
        return entry;
    }
    case ControlKind::List: {
        auto* list = new QComboBox(parent);
        list->setObjectName(row.name);
        return list;
    }
    case ControlKind::Panel: {
        auto* panel = new QWidget(parent);
        panel->setObjectName(row.name);
        return panel;
    }
    case ControlKind::Frame: {
        auto* frame = new QFrame(parent);
        frame->setObjectName(row.name);
        return frame;
    }
    }
    Q_UNREACHABLE();
    return nullptr;
}

} // namespace

void placeControls(QWidget* parent, std::initializer_list<ControlRow> rows, const LabelLook& look, int originTop)
{
    QHash<QString, QWidget*> made;
    for (const ControlRow& row : rows) {
        QWidget* holder = parent;
        int top = originTop;
        if (!row.in.isEmpty()) {
            holder = made.value(row.in);
            if (!holder)
                holder = parent->findChild<QWidget*>(row.in, Qt::FindDirectChildrenOnly);
            if (!holder)
                qFatal("placeControls: %s is not made before %s", qPrintable(row.in), qPrintable(row.name));
            top = 0;
        }
        QWidget* control = makeRowControl(row, holder, look);
        if (row.flags & RowFlag::OwnFont)
            control->setFont(lookOf(row, look).font);
        control->setGeometry(twipsToPixels(row.at.left), top + twipsToPixels(row.at.top),
                             twipsToPixels(row.at.width), twipsToPixels(row.at.height));
        if (row.flags & RowFlag::Disabled)
            control->setEnabled(false);
        if (row.flags & RowFlag::Hidden)
            control->hide();
        made.insert(row.name, control);
        row.into.keep(control);
    }
}

} // namespace kv
