#pragma once
// What the connection windows (dialling, site selection, passwords) build
// their controls from: buttons and labels in the dialogs' font placed in
// twips, the Enter key, and the exclamation message they show.

#include <QString>

class QEvent;
class QLabel;
class QPushButton;
class QWidget;

namespace kv {

class UiServices;

// A push button in the dialogs' font that is never a default button.
QPushButton* makeConnectionButton(QWidget* parent, const QString& name, const QString& caption, double left,
                                  double top, double width, double height = 375);
// A black plain-text label in the dialogs' font.
QLabel* makeConnectionLabel(QWidget* parent, const QString& name, const QString& text, double left, double top,
                            double width, double height = 255, bool wordWrap = false);
// Return or Enter pressed.
bool IsEnterKey(const QEvent* event);
// A message box with the exclamation symbol and an OK button.
void ShowConnectionWarning(UiServices& ui, const QString& text);

} // namespace kv
