#pragma once
// What the fixed panels of the main window share: their font, labels placed
// in twips, and lamp and bar colours held as 0xRRGGBB.

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>

class QLabel;
class QWidget;

namespace kv {

// The panels' bold sans font at the given size.
QFont panelFont(double points);

// A plain-text label of one row (240 twips) at the given place in twips.
QLabel* makePanelLabel(QWidget* parent, const QString& objectName, const QString& text, int left, int top,
                       int width, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

// The white, centred caption "lblCaption" on a panel's coloured bar.
QLabel* makeCaptionLabel(QWidget* bar, const QString& text = QString());

inline QColor colourOf(std::uint32_t rgb) { return QColor::fromRgb(0xFF000000u | rgb); }

// Fills the widget's background with the colour (the widget paints its background).
void paintBackground(QWidget* widget, std::uint32_t rgb);

} // namespace kv
