/*
 * Builds the buttons and labels the connection windows share, in the dialogs' 8.25-point font and
 * placed in twips through setGeometryTwips. It also gives those windows one Enter test and one
 * exclamation message. Each function stands alone, and the widgets belong to the parent passed in.
 */
#include "connection/ui/ConnectionWidgets.h"

#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace kv {

QPushButton* makeConnectionButton(QWidget* parent, const QString& name, const QString& caption, double left,
                                  double top, double width, double height)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Not auto-default, so Enter in a box never clicks a button by itself; the windows handle
    // Enter through IsEnterKey.
    b->setAutoDefault(false);
    b->setFont(dialogFont(8.25, false));
    setGeometryTwips(b, left, top, width, height);
    return b;
}

QLabel* makeConnectionLabel(QWidget* parent, const QString& name, const QString& text, double left, double top,
                            double width, double height, bool wordWrap)
{
    QLabel* l = makeLabel(parent, name, text, dialogFont(8.25, false), Colours::Black, wordWrap);
    setGeometryTwips(l, left, top, width, height);
    return l;
}

bool IsEnterKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // The cast holds only because the type was checked first. Return and keypad Enter count alike.
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void ShowConnectionWarning(UiServices& ui, const QString& text)
{
    ui.ShowPlatformMessage(MessageIcon::Exclamation, QString(), text);
}

} // namespace kv
