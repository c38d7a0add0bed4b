#pragma once
// Geometry of the program's dialogs, in twips: where a dialog goes against the
// main window, where a child goes in the main window's client area, and how the
// message box lays out its text, picture and buttons.

#include <QString>
#include <array>

namespace kv {

struct TwipsPoint {
    double left = 0;
    double top = 0;
};

struct TwipsRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// The position of a dialog of the given outer size against the main window
// (its outer rectangle and the height of its client area) on a screen of the
// given size. Centred on the client area when it fits, else 1425 in from the
// main window's corner; pulled back so its right and bottom edges stay on the
// screen (the left and top edges are not tested).
TwipsPoint PlaceDialogPosition(const TwipsRect& mainWindow, double mainClientHeight, double dialogWidth,
                               double dialogHeight, double screenWidth, double screenHeight);

// A child window centred in the main window's client area, never above or left
// of its corner.
TwipsPoint CentreInMdiClientPosition(double clientWidth, double clientHeight, double windowWidth,
                                     double windowHeight);

// The message box's controls.
namespace Mbox {
inline constexpr double LabelLeft = 1200;
inline constexpr double PictureLeft = 300;
inline constexpr double PictureSize = 870;
inline constexpr double ButtonWidth = 1095;
inline constexpr double ButtonHeight = 425;
inline constexpr double ButtonSpacing = 1395;
} // namespace Mbox

struct MessageBoxButton {
    QString caption;
    bool visible = false;
    double left = 0;
    double top = 0;
};

struct MessageBoxLayout {
    double width = 0;
    double height = 0;
    TwipsRect label;          // lblMbox
    double pictureTop = 0;    // imgWarn, at Mbox::PictureLeft
    std::array<MessageBoxButton, 3> buttons; // but1, but2, but3
};

// Lays out a box of the given outer size with the given number of text lines.
// An empty caption means no such button; without a first caption the box has
// one "OK" button.
MessageBoxLayout LayoutMessageBox(double width, double height, int lines, const QString& caption1,
                                  const QString& caption2, const QString& caption3);

} // namespace kv
