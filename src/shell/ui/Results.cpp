/*
 * Builds the results panel: a coloured caption bar across the top and a grid of labels placed in
 * twips. There is a name label per result quantity, with network and site values beside it, and
 * five network and site status rows below. labelOf maps a Label kind and index to a widget, and
 * text and setText go through it, so callers address values by kind rather than by widget.
 */
#include "shell/ui/Results.h"

#include "core/Twips.h"
#include "core/ui/PanelSupport.h"

#include <QPalette>

namespace kv {

namespace {

// Design sizes in twips; successive rows are RowHeight apart.
constexpr int DesignWidth = 6045;
constexpr int DesignHeight = 4620;
constexpr int BarHeight = 315;
constexpr int RowHeight = 240;



} // namespace

Results::Results(QWidget* parent) : QWidget(parent)
{
    setObjectName("Results");
    setFont(panelFont(8.25));
    resize(twipsToPixels(DesignWidth), twipsToPixels(DesignHeight));

    Picture1 = new QWidget(this);
    Picture1->setObjectName("Picture1");
    Picture1->setAutoFillBackground(true);
    Picture1->setGeometry(0, 0, width(), twipsToPixels(BarHeight));
    // The bar is painted with the starting value of barColour_; setBarColour repaints it later.
    paintBackground(Picture1, barColour_);

    lblCaption = makeCaptionLabel(Picture1);
    lblCaption->setGeometry(Picture1->rect());

    Label11 = makePanelLabel(this, "Label11", "Network", 3240, 360, 1215);
    Label12 = makePanelLabel(this, "Label12", "Site", 4800, 360, 900);
    for (int row = 0; row < ResultQuantityCount; ++row) {
        // Row r starts at 600 + 240·r twips, so row 3 sits at 1320.
        const int top = 600 + RowHeight * row;
        RowLabels[row] = makePanelLabel(this, QString("Label%1").arg(row + 1), ResultQuantityText(row, false), 240, top, 2640);
        // Only the first CounterRowCount rows get a network value; every row gets a site value.
        if (row < CounterRowCount)
            NRslt[row] = makePanelLabel(this, QString("NRslt(%1)").arg(row), "--", 2880, top, 1215,
                                   Qt::AlignRight | Qt::AlignVCenter);
        SRslt[row] = makePanelLabel(this, QString("SRslt(%1)").arg(row), "--", 4440, top, 1095,
                               Qt::AlignRight | Qt::AlignVCenter);
    }
    Label13 = makePanelLabel(this, "Label13", "Status:", 240, 3000, 1200);
    // Five status rows from 3000 to 3960 twips, the first sharing its top with Label13.
    for (int row = 0; row < 5; ++row) {
        const int top = 3000 + RowHeight * row;
        Nstat[row] = makePanelLabel(this, QString("Nstat(%1)").arg(row), QString(), 2880, top, 1215,
                               Qt::AlignRight | Qt::AlignVCenter);
        Sstat[row] = makePanelLabel(this, QString("Sstat(%1)").arg(row), QString(), 4320, top, 1215,
                               Qt::AlignRight | Qt::AlignVCenter);
    }
    lblStatus = makePanelLabel(this, "lblStatus", QString(), 240, 4320, 5520);
}

void Results::placeFor(int mainWindowWidth, int frontPanelWidth)
{
    move(frontPanelWidth, 0);
    // The width is what remains of the main width after the front panel and a 120-twip margin,
    // never below 1 pixel; the height is kept.
    resize(std::max(1, mainWindowWidth - frontPanelWidth - twipsToPixels(120)), height());
    layoutBar();
}

// Any size change, including one from placeFor, keeps the bar at full width.
void Results::resizeEvent(QResizeEvent*) { layoutBar(); }

void Results::layoutBar()
{
    // The caption bar and its label take the panel's full width.
    Picture1->setGeometry(0, 0, width(), twipsToPixels(BarHeight));
    lblCaption->setGeometry(Picture1->rect());
}

QLabel* Results::labelOf(Label label, int index) const
{
    // Index-checked access: an out-of-range index gives null, so text returns empty and setText
    // does nothing.
    auto at = [index](const auto& labels) -> QLabel* {
        return index >= 0 && index < int(labels.size()) ? labels[index] : nullptr;
    };
    switch (label) {
    // Caption, Row4Label and StatusLine ignore the index.
    case Caption: return lblCaption;
    case Row4Label: return RowLabels[4];
    case NetworkValue: return at(NRslt);
    case SiteValue: return at(SRslt);
    case NetworkAlarm: return at(Nstat);
    case SiteAlarm: return at(Sstat);
    case StatusLine: return lblStatus;
    }
    return nullptr;
}

QString Results::text(Label label, int index) const
{
    const QLabel* l = labelOf(label, index);
    return l ? l->text() : QString();
}

void Results::setText(Label label, int index, const QString& text)
{
    if (QLabel* l = labelOf(label, index))
        l->setText(text);
}

void Results::setBarColour(std::uint32_t colour)
{
    barColour_ = colour;
    paintBackground(Picture1, colour);
}

} // namespace kv
