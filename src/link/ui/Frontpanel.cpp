/*
 * Builds the front panel widget: a bold framed link caption, a hidden "Restart Link" button laid
 * over that caption's right end, eight round lamps at fixed positions with their captions, and a
 * link timer. The engine drives the panel through the LinkDisplay setters, and the constructor
 * hands the panel to the engine with setDisplay once every widget exists. Timer1 is only connected
 * here. startTimer1 starts the engine's task timer and then Timer1, whose every timeout runs one
 * engine tick. The Restart button starts the link task again.
 */
#include "link/ui/Frontpanel.h"

#include "core/Twips.h"
#include "core/ui/PanelSupport.h"
#include "link/LinkEngine.h"

#include <QColor>
#include <QPainter>
#include <algorithm>

namespace kv {

Lamp::Lamp(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
}

QSize Lamp::sizeHint() const
{
    // The lamp is a square 240 twips on a side, and the constructor fixes it at that size.
    const int d = twipsToPixels(240);
    return {d, d};
}

void Lamp::setColour(std::uint32_t colour)
{
    // Skipping an unchanged colour avoids a repaint each time the engine sets a lamp to the colour
    // it already has.
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

void Lamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colourOf(colour_));
    // The ellipse is inset one pixel on each side, so the one-pixel black outline is not clipped
    // at the widget's edge.
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
}

namespace {
// Captions are centred over their given width, in a 7.5-point panel font.
QLabel* caption(QWidget* parent, const QString& text, int leftTwips, int topTwips, int widthTwips)
{
    QLabel* l = makePanelLabel(parent, QString(), text, leftTwips, topTwips, widthTwips, Qt::AlignCenter);
    l->setFont(panelFont(7.5));
    return l;
}
} // namespace

Frontpanel::Frontpanel(LinkEngine& engine, QWidget* parent) : QWidget(parent), engine_(engine)
{
    setObjectName("Frontpanel");
    setWindowTitle("Kelvara II");
    // As wide as the controls panel under it; the results panel starts at its right edge.
    setFixedSize(twipsToPixels(3810), twipsToPixels(2160));

    pnlLink = new QLabel(this);
    pnlLink->setObjectName("pnlLink");
    pnlLink->setTextFormat(Qt::PlainText);
    pnlLink->setGeometry(twipsToPixels(60), twipsToPixels(30), twipsToPixels(3690), twipsToPixels(435));
    pnlLink->setAlignment(Qt::AlignCenter);
    pnlLink->setFrameShape(QFrame::Panel);
    pnlLink->setLineWidth(2);
    {
        QFont f = pnlLink->font();
        f.setBold(true);
        pnlLink->setFont(f);
    }
    // Bevel 1 gives a sunken frame; only bevel 2 raises it.
    setLinkBevel(1);

    butRestartLink = new QPushButton("Restart Link", this);
    butRestartLink->setObjectName("butRestartLink");
    // The link panel spans 60 to 3750 twips, and the button spans 2500 to 3700, so it covers the
    // panel's right end.
    butRestartLink->setGeometry(twipsToPixels(2500), twipsToPixels(30), twipsToPixels(1200), twipsToPixels(435));
    butRestartLink->hide();
    connect(butRestartLink, &QPushButton::clicked, this, [this] { engine_.StartTask(Task::Link); });

    // Network side on the left, site side on the right, the status strip between.
    struct Place { int left, top; };
    static const Place places[8] = {
        {480, 760},   // 0 POWER
        {480, 1200},  // 1 network SIGNAL
        {480, 1640},  // 2 network ALERT
        {1605, 1200}, // 3 status strip
        {1965, 1200}, // 4 status strip
        {3090, 1200}, // 5 site SIGNAL
        {3090, 1640}, // 6 site ALERT
        {3090, 760},  // 7 USB ACTIVE
    };
    // The index into places becomes the lamp index that setLamp and lamp use, so the table's order
    // is the lamp numbering.
    for (int i = 0; i < 8; ++i) {
        auto* lamp = new Lamp(this);
        lamp->setObjectName(QString("LEDStat(%1)").arg(i));
        lamp->move(twipsToPixels(places[i].left), twipsToPixels(places[i].top));
        LEDStat[i] = lamp;
    }
    caption(this, "NETWORK", 60, 520, 1080);
    caption(this, "SITE", 2670, 520, 1080);
    caption(this, "POWER", 60, 1000, 1080);
    caption(this, "SIGNAL", 60, 1440, 1080);
    caption(this, "ALERT", 60, 1880, 1080);
    caption(this, "REMOTE", 1305, 1000, 1200);
    caption(this, "STATUS", 1305, 1440, 1200);
    caption(this, "DATA", 1305, 1640, 1200);
    caption(this, "USB ACTIVE", 2670, 1000, 1080);
    caption(this, "SIGNAL", 2670, 1440, 1080);
    caption(this, "ALERT", 2670, 1880, 1080);

    Timer1.setObjectName("Timer1");
    connect(&Timer1, &QTimer::timeout, this, [this] { engine_.OnTick(); });
    // From here on the engine may call the setters, so every widget must already be built.
    engine_.setDisplay(this);
}

void Frontpanel::setLamp(int index, std::uint32_t colour)
{
    // An index outside 0 to 7 is ignored, and lamp() returns 0 for it.
    if (index >= 0 && index < 8)
        LEDStat[index]->setColour(colour);
}

std::uint32_t Frontpanel::lamp(int index) const
{
    return index >= 0 && index < 8 ? LEDStat[index]->colour() : 0;
}

void Frontpanel::setLinkCaption(const QString& text)
{
    // Leaving identical text alone avoids needless repaints when the engine sets the caption on
    // every tick.
    if (pnlLink->text() != text)
        pnlLink->setText(text);
}

QString Frontpanel::linkCaption() const { return pnlLink->text(); }

int Frontpanel::linkBevel() const { return bevel_; }

void Frontpanel::setLinkBevel(int bevel)
{
    bevel_ = bevel;
    // bevel_ keeps the exact value given, so linkBevel returns it, while any value other than 2
    // shows a sunken frame.
    pnlLink->setFrameShadow(bevel == 2 ? QFrame::Raised : QFrame::Sunken);
}

bool Frontpanel::restartButtonVisible() const { return restartVisible_; }

void Frontpanel::setRestartButtonVisible(bool visible)
{
    restartVisible_ = visible;
    butRestartLink->setVisible(visible);
    // The button stands on the link panel's right: the caption is centred in
    // what it leaves free, never under it.
    const int covered = pnlLink->geometry().right() - butRestartLink->x() + 1;
    pnlLink->setContentsMargins(0, 0, visible ? std::max(covered, 0) : 0, 0);
}

void Frontpanel::startTimer1()
{
    // The engine's task timer starts first. Stopping Timer1 before starting it makes a full
    // interval run from now, even when it was already running.
    engine_.StartTaskTimer();
    Timer1.stop();
    Timer1.start(engine_.state().timeouts.TimerIntervalMs);
}

void Frontpanel::stopTimer1()
{
    // Both timers stop together, mirroring startTimer1.
    engine_.StopTaskTimer();
    Timer1.stop();
}

} // namespace kv
