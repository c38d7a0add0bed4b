#pragma once
// Pieces the event setup windows share: a notification list with its
// "Not Available" label in the same place, a row's caption, and the twips
// layout of a row.

#include <QFont>
#include <QString>

class QComboBox;
class QLabel;
class QWidget;

namespace kv {

// A drop-down list of the eight notification targets (choice only).
QComboBox* makeNotificationList(QWidget* parent, const QString& objectName, double left, double top);
// The greyed, centred "Not Available" label over the list's place.
QLabel* makeNotAvailableLabel(QWidget* parent, const QString& objectName, double left, double top);
// Exactly one of the two is visible: the list when the row's event can happen.
void showNotification(QComboBox* list, QLabel* notAvailable, bool shown);

// A caption of one row (255 twips high) in the windows' bold font, at the
// given place in twips.
QLabel* makeRowLabel(QWidget* parent, const QString& objectName, const QString& text, double left, double top,
                     double width);

// The fixed-pitch font of the setup windows' entry boxes (Courier New 10).
QFont entryBoxFont();

// Width of the notification column, in twips.
constexpr double NotificationWidth = 2460;

} // namespace kv
