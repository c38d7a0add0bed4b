/*
 * Builds the Events panel: a caption bar, a header strip, six rows of three labels, a vertical
 * fill gauge and a scroll bar pinned to the right edge. All its content comes from the event
 * memory it holds by reference. Each change of the scroll bar's value runs redraw, which sets the
 * gauge's colour and value, turns the caption bar red at full capacity, and writes the rows that
 * EventRows returns for that top value. The layout is redone on resize and on placement, and the
 * scroll bar is moved back to the right edge on show and on activation.
 */
#include "shell/ui/Events.h"

#include "core/Twips.h"
#include "core/ui/PanelSupport.h"

#include <QEvent>
#include <QPalette>

namespace kv {

namespace {

// The panel's sizes, in twips.
constexpr int DesignWidth = 9720;
constexpr int DesignHeight = 2055;
constexpr int BarHeight = 315;
constexpr int StripHeight = 255;
constexpr int RowHeight = 240;
// The caption bar colour used once the memory is full.
constexpr std::uint32_t RedColour = 0xFF0000;



} // namespace

Events::Events(const EventMemoryState& memory, QWidget* parent) : QWidget(parent), memory_(memory)
{
    setObjectName("Events");
    setFont(panelFont(8.25));
    resize(twipsToPixels(DesignWidth), twipsToPixels(DesignHeight));

    Picture1 = new QWidget(this);
    Picture1->setObjectName("Picture1");
    Picture1->setAutoFillBackground(true);
    // The bar is painted with its starting colour before the caption label is placed on it.
    setCaptionBarColour(barColour_);

    lblCaption = makeCaptionLabel(Picture1, "Captured Events");

    Picture3 = new QWidget(this);
    Picture3->setObjectName("Picture3");
    Picture3->setAutoFillBackground(true);
    lblDateTime = makePanelLabel(Picture3, "lblDateTime", "Date/Time", 300, 0, 1035, Qt::AlignCenter);
    lblNCaption = makePanelLabel(Picture3, "lblNCaption", "Network", 1680, 0, 3615);
    lblSCaption = makePanelLabel(Picture3, "lblSCaption", "Site", 5520, 0, 3615);

    // Rows sit 240 twips apart from a top of 600; row 2, for example, is at 1080 twips.
    for (int row = 0; row < EventRowsShown; ++row) {
        const int top = 600 + RowHeight * row;
        lblDate[row] = makePanelLabel(this, QString("lblDate(%1)").arg(row), QString(), 300, top, 1035);
        lblNetwork[row] = makePanelLabel(this, QString("lblNetwork(%1)").arg(row), QString(), 1680, top, 3615);
        lblSite[row] = makePanelLabel(this, QString("lblSite(%1)").arg(row), QString(), 5520, top, 3615);
    }

    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName("Gauge1");
    Gauge1->setOrientation(Qt::Vertical);
    // setGaugeValue clamps its input to the range 0 to 200.
    Gauge1->setRange(0, EventMemoryCapacity);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(false);
    Gauge1->setGeometry(0, twipsToPixels(570), twipsToPixels(255), twipsToPixels(1475));
    // The gauge stays hidden until the first redraw.
    Gauge1->hide();

    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName("VScroll1");
    VScroll1->setRange(0, 1);
    // The value is set before the connect below, so construction draws no rows.
    VScroll1->setValue(1);
    VScroll1->resize(twipsToPixels(255), twipsToPixels(1480));
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int value) { redraw(value); });

    layoutParts();
}

void Events::placeFor(int mainWindowWidth, int resultsPanelHeight)
{
    move(0, resultsPanelHeight);
    // The width is kept at 1 pixel or more; the height adds the caption, scroll bar and header
    // strip heights.
    resize(std::max(1, mainWindowWidth - twipsToPixels(120)),
           lblCaption->height() + VScroll1->height() + Picture3->height());
    layoutParts();
}

void Events::resizeEvent(QResizeEvent*) { layoutParts(); }

void Events::layoutParts()
{
    Picture1->setGeometry(0, 0, width(), twipsToPixels(BarHeight));
    lblCaption->setGeometry(Picture1->rect());
    Picture3->setGeometry(0, twipsToPixels(BarHeight), width(), twipsToPixels(StripHeight));
    keepScrollBarRight();
}

void Events::showEvent(QShowEvent*) { keepScrollBarRight(); }

void Events::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        keepScrollBarRight();
    QWidget::changeEvent(event);
}

void Events::keepScrollBarRight()
{
    // The scroll bar's top is fixed at 565 twips, below the header strip.
    VScroll1->move(width() - VScroll1->width(), twipsToPixels(565));
}

void Events::setCaptionBarColour(std::uint32_t colour)
{
    barColour_ = colour;
    paintBackground(Picture1, colour);
}

void Events::setGaugeColour(std::uint32_t colour)
{
    // The restyling is skipped only when the colour is unchanged and a style sheet is already set.
    // Otherwise a first colour of 0, the starting value, would never be applied.
    if (gaugeColour_ == colour && !Gauge1->styleSheet().isEmpty())
        return;
    gaugeColour_ = colour;
    Gauge1->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(colourOf(colour).name()));
}

void Events::clearRows()
{
    for (int row = 0; row < EventRowsShown; ++row) {
        lblDate[row]->clear();
        lblNetwork[row]->clear();
        lblSite[row]->clear();
    }
}

void Events::redraw(int top)
{
    // A value of 0 draws nothing, and the rows keep whatever they showed before.
    if (top == 0)
        return;
    const int count = memory_.EventCount;
    setGaugeColour(EventGaugeColour(count));
    Gauge1->setVisible(true);
    setGaugeValue(count);
    // The bar only ever turns red here; it is not set back when the count falls.
    if (count == EventMemoryCapacity)
        setCaptionBarColour(RedColour);

    const auto rows = EventRows(memory_, top);
    for (int i = 0; i < EventRowsShown; ++i) {
        const EventRow& r = rows[i];
        // Date rows are aligned left and record rows right, so each day's records sit indented
        // under their date.
        lblDate[i]->setAlignment((r.dateRow ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        lblDate[i]->setText(r.date);
        lblNetwork[i]->setText(r.network);
        lblSite[i]->setText(r.site);
    }
}

} // namespace kv
