/*
 * Shows a frameless, always-on-top splash sized to a painted picture and centred on the primary
 * screen, with the version and legal notice over its lower part. An application-wide event filter
 * watches top-level dialogs and sheets as they are shown and hidden, and the splash is visible
 * only while none of them is shown.
 */
#include "shell/ui/Opening.h"

#include "shell/AboutInfo.h"
#include "core/Twips.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace kv {

QPixmap Opening::picture()
{
    // The picture is 6000 by 3684 twips on light grey. The blue fill covers the top 72 percent,
    // and since the gradient ends at 70 percent, the last strip takes the end colour.
    QPixmap pm(twipsToPixels(6000), twipsToPixels(3684));
    pm.fill(QColor(192, 192, 192));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, pm.height() * 0.7);
    g.setColorAt(0, QColor(0, 0, 96));
    g.setColorAt(1, QColor(0, 64, 160));
    p.fillRect(QRect(0, 0, pm.width(), int(pm.height() * 0.72)), g);
    QFont title = p.font();
    title.setPointSizeF(28);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The title band runs from 12 to 42 percent of the height, the subtitle band below it from 42
    // to 62 percent.
    p.drawText(QRect(0, int(pm.height() * 0.12), pm.width(), int(pm.height() * 0.3)), Qt::AlignCenter,
               "Kelvara II");
    QFont sub = p.font();
    sub.setPointSizeF(11);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRect(0, int(pm.height() * 0.42), pm.width(), int(pm.height() * 0.2)), Qt::AlignCenter,
               "Remote T1/E1 Monitor and Alarm");
    return pm;
}

Opening::Opening(const QString& versionText, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("Opening");
    // Showing the splash does not take focus from other windows.
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(picture());
    Image1->move(0, 0);
    Image1->resize(Image1->pixmap().size());
    // The window is exactly the size of the picture.
    setFixedSize(Image1->size());

    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.center() - rect().center());
    }

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    Label1->setText(versionText + " " + ProgramLegalNotice());
    Label1->adjustSize();
    // Centred horizontally but moved 50 twips left, with its top at 3120/3684 of the height, about
    // 85 percent of the way down.
    Label1->move(width() / 2 - Label1->width() / 2 - twipsToPixels(50), height() * 3120 / 3684);

    qApp->installEventFilter(this);
    show();
    // repaint draws at once instead of waiting for the event loop.
    repaint();
}

bool Opening::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    // Only Show and Hide of other widgets are considered, and only top-level dialogs and sheets
    // change the set; a dialog shown twice is held once, and its Hide removes it.
    if ((type == QEvent::Show || type == QEvent::Hide) && watched != this && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && (w->windowType() == Qt::Dialog || w->windowType() == Qt::Sheet)) {
            if (type == QEvent::Show)
                dialogsShown_.insert(watched);
            else
                dialogsShown_.remove(watched);
            setVisible(dialogsShown_.isEmpty());
        }
    }
    // The event is always passed on, so the filter only observes.
    return QWidget::eventFilter(watched, event);
}

} // namespace kv
