/*
 * Factory helpers that place the setup windows' row controls in twips. A notification list and its
 * Not Available label share one spot and are both created hidden; showNotification then shows
 * exactly one of them.
 */
#include "setup/ui/SetupRows.h"

#include "core/ui/DialogSupport.h"
#include "core/ui/FixedPitchFont.h"
#include "setup/SetupCommands.h"

#include <QComboBox>
#include <QLabel>

namespace kv {

QComboBox* makeNotificationList(QWidget* parent, const QString& objectName, double left, double top)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(objectName);
    list->setEditable(false);
    list->addItems(NotificationTargetNames());
    // Raised 30 twips and 315 high, so the list spans top-30 to top+285 and is centred on the
    // 255-twip row caption at top+127.5.
    setGeometryTwips(list, left, top - 30, NotificationWidth, 315);
    list->setVisible(false);
    return list;
}

QLabel* makeRowLabel(QWidget* parent, const QString& objectName, const QString& text, double left, double top,
                     double width)
{
    QLabel* l = makeLabel(parent, objectName, text, dialogFont(8.25, true), Colours::Black, false);
    setGeometryTwips(l, left, top, width, 255);
    return l;
}

QLabel* makeNotAvailableLabel(QWidget* parent, const QString& objectName, double left, double top)
{
    auto* label = new QLabel("Not Available", parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false); // greyed text
    setGeometryTwips(label, left, top, NotificationWidth, 255);
    label->setVisible(false);
    return label;
}

QFont entryBoxFont()
{
    return FixedPitchFont({"Courier New"}, 10);
}

void showNotification(QComboBox* list, QLabel* notAvailable, bool shown)
{
    list->setVisible(shown);
    notAvailable->setVisible(!shown);
}

} // namespace kv
