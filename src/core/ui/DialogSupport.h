#pragma once
// What the program's dialogs share: placement against the main window, twips
// geometry, fonts, colours and the two pictures (the warning picture and the
// product icon).

#include "core/DialogLayout.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QString>

#include <utility>

class QAbstractButton;
class QWidget;
class QPushButton;

namespace kv {

// Moves the dialog (already sized) against the main window: centred on its
// client area when it fits, kept inside the right and bottom screen edges.
void PlaceDialog(QWidget* dialog, const QWidget* mainWindow);
// Centres a child window in the client area it lives in (its parent).
void CentreInMdiClient(QWidget* window, const QWidget* client);

// Sets a widget's geometry from twips.
void setGeometryTwips(QWidget* widget, double left, double top, double width, double height);
// A fixed dialog of the given size in twips.
void setFixedSizeTwips(QWidget* widget, double width, double height);

// Makes a check box, option button or label as wide as its text needs (the
// left edge stays, or the right one with keepRightEdge) and as tall, centred
// on its place. Never shrinks it.
void fitToText(QWidget* control, bool keepRightEdge = false);

// The dialogs' font (the default sans font) at the given size.
QFont dialogFont(double pointSize, bool bold);

// Multi-line texts come with CR LF; labels break at LF.
QString normalizedLineBreaks(const QString& text);

// A plain-text label (never rich text: captions may hold directory names).
QLabel* makeLabel(QWidget* parent, const QString& objectName, const QString& text, const QFont& font,
                  const QColor& colour, bool wordWrap = true);

// A control made in its parent with the given constructor arguments (the
// parent last), named and placed in twips.
template <class T, class... Args>
T* makeControl(QWidget* parent, const QString& objectName, const TwipsRect& at, Args&&... args)
{
    T* control = new T(std::forward<Args>(args)..., parent);
    control->setObjectName(objectName);
    setGeometryTwips(control, at.left, at.top, at.width, at.height);
    return control;
}

// A command button that is never the dialog's default button (Enter in a
// text box does not press it).
QPushButton* makeButton(QWidget* parent, const QString& objectName, const QString& caption);

// Enter (Return or the keypad's Enter, without Shift, Ctrl or Alt) presses the
// button that has the focus, in every window of the program: buttons are made
// without auto-default, so a box's Enter never presses one, and the key that
// a focused button leaves unhandled reaches its window, where it is taken
// before the window's default button would be pressed. A window's own rule
// for Enter on one of its controls runs first and wins when it takes the key.
// The rule is installed on the application as it starts (DialogSupport.cpp).

// A word-wrapped plain-text label that never breaks a line inside one phrase
// of its text (a firmware number such as "325063- B3"): the phrase's blanks
// are shown as non-breaking, while text() stays as it was set.
class KeepTogetherLabel : public QLabel {
public:
    KeepTogetherLabel(QWidget* parent, const QString& phrase);
    // The text as it is laid out and painted.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString phrase_;
};

// A word-wrapped plain-text label that breaks a word too long for a line of
// its own (a folder's name without a blank, "/" or "-" in it) where the line
// is full, so that every character of it is seen; other words wrap as in any
// label, and text() stays as it was set.
class WrapAnywhereLabel : public QLabel {
public:
    explicit WrapAnywhereLabel(QWidget* parent);
    // The text as it is laid out and painted at the label's width.
    QString shownText() const;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString shownTextAt(int lineWidth) const;
    int lineWidthFor(int width) const;
};

// makeLabel's look on a label of another kind.
void styleLabel(QLabel* label, const QString& objectName, const QString& text, const QFont& font,
                const QColor& colour, bool wordWrap = true);

namespace Colours {
inline const QColor DarkBlue{0, 0, 64};
inline const QColor Navy{0, 0, 128};
inline const QColor DarkGrey{64, 64, 64};
inline const QColor Black{0, 0, 0};
} // namespace Colours

// The program's warning picture and its product icon, at the given size in pixels.
QPixmap warningPicture(int width, int height);
QPixmap productIcon(int width, int height);

// Window flags of a fixed dialog; without a control box it has no close
// button and no system menu.
Qt::WindowFlags fixedDialogFlags(bool controlBox);

} // namespace kv
