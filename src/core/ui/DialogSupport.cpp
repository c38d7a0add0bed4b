/*
 * Shared helpers for dialogs. Placement converts pixel geometry to twips, asks the DialogLayout
 * functions for a position and converts it back to pixels. It also provides control factories and
 * two label subclasses that change only the text they lay out and paint. A style-independent
 * warning picture is drawn when the style has none, and an application-wide key filter is
 * installed at start-up.
 */
#include "core/ui/DialogSupport.h"

#include "core/DialogLayout.h"
#include "core/Twips.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QTextBoundaryFinder>

namespace kv {

namespace {

// Shortens the many pixel-to-twips conversions in the placement calls.
double tw(int pixels)
{
    return pixelsToTwips(pixels);
}

// The outer size of a widget: with its frame once shown, else its own size.
QSize outerSize(const QWidget* w)
{
    if (w->isWindow() && w->isVisible())
        return w->frameGeometry().size();
    return w->size();
}

// Takes an unhandled Enter that reaches a window while one of its buttons
// has the focus, and presses that button.
class FocusedButtonEnter : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, so the filter sees each event for each receiver; anything
    // other than a key press to a widget passes.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // The keypad modifier is masked out so keypad Enter counts, while Shift, Ctrl or Alt with
        // Enter passes untouched.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* window = static_cast<QWidget*>(watched);
        // A key event propagates from the focused button up to its window, and the filter sees it
        // at each step; it acts only at the window.
        if (!window->isWindow())
            return false;
        auto* button = qobject_cast<QPushButton*>(window->focusWidget());
        // Auto-default buttons are left to the dialog's own default-button handling, and hidden
        // ones are ignored.
        if (!button || button->autoDefault() || !button->isVisible())
            return false;
        // A disabled focused button still swallows the key, so the window's default button is not
        // pressed in its place.
        if (button->isEnabled())
            button->click();
        return true;
    }
};

void installFocusedButtonEnter()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Parented to the application, so the filter lives as long as the application does.
    app->installEventFilter(new FocusedButtonEnter(app));
}

} // namespace

// Every application that holds the program's windows gets the rule as it starts.
Q_COREAPP_STARTUP_FUNCTION(installFocusedButtonEnter)

void PlaceDialog(QWidget* dialog, const QWidget* mainWindow)
{
    if (!dialog || !mainWindow)
        return;
    const QRect outer = mainWindow->frameGeometry();
    int clientHeight = mainWindow->height();
    // For a main window, the client height is its central widget's, which leaves out the menu and
    // status bars.
    if (auto* mw = qobject_cast<const QMainWindow*>(mainWindow); mw && mw->centralWidget())
        clientHeight = mw->centralWidget()->height();

    QScreen* screen = mainWindow->screen() ? mainWindow->screen() : QGuiApplication::primaryScreen();
    // If no screen is available, a fixed rectangle stands in for the screen.
    const QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);

    const QSize d = outerSize(dialog);
    const TwipsPoint p = PlaceDialogPosition({tw(outer.left()), tw(outer.top()), tw(outer.width()), tw(outer.height())},
                                             tw(clientHeight), tw(d.width()), tw(d.height()),
                                             tw(s.x() + s.width()), tw(s.y() + s.height()));
    dialog->move(twipsToPixels(p.left), twipsToPixels(p.top));
}

void CentreInMdiClient(QWidget* window, const QWidget* client)
{
    if (!window || !client)
        return;
    // Uses the frame size so the title bar is counted; move() places a child window in its
    // parent's coordinates.
    const QSize w = window->frameGeometry().size();
    const TwipsPoint p = CentreInMdiClientPosition(tw(client->width()), tw(client->height()), tw(w.width()),
                                                   tw(w.height()));
    window->move(twipsToPixels(p.left), twipsToPixels(p.top));
}

void setGeometryTwips(QWidget* widget, double left, double top, double width, double height)
{
    widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void setFixedSizeTwips(QWidget* widget, double width, double height)
{
    widget->setFixedSize(twipsToPixels(width), twipsToPixels(height));
}

void fitToText(QWidget* button, bool keepRightEdge)
{
    // With x=100, width 80 and a hint of 120, keepRightEdge keeps the right edge at 179 and moves
    // the left to 60. A height of 17 with a hint of 21 moves the top up by 2 and sets the height
    // to 21. Both edges are clamped at 0.
    const QSize need = button->sizeHint();
    QRect r = button->geometry();
    if (need.width() > r.width()) {
        if (keepRightEdge)
            r.setLeft(std::max(0, r.right() + 1 - need.width()));
        else
            r.setWidth(need.width());
    }
    if (need.height() > r.height())
        r = QRect(r.left(), std::max(0, r.top() - (need.height() - r.height()) / 2), r.width(), need.height());
    button->setGeometry(r);
}

QFont dialogFont(double pointSize, bool bold)
{
    // Starts from the application font so the family follows the platform default.
    QFont f = QApplication::font();
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

QString normalizedLineBreaks(const QString& text)
{
    QString t = text;
    // CR LF is replaced first; otherwise each pair would become two line breaks.
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}

QPushButton* makeButton(QWidget* parent, const QString& objectName, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    // Without auto-default, a focused button is never made the default; the application key filter
    // handles Enter on it instead.
    b->setAutoDefault(false);
    return b;
}

void styleLabel(QLabel* l, const QString& objectName, const QString& text, const QFont& font,
                const QColor& colour, bool wordWrap)
{
    l->setObjectName(objectName);
    // Plain text, so a name that looks like markup shows literally.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    QPalette pal = l->palette();
    // QLabel paints its text in the WindowText colour.
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->setWordWrap(wordWrap);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setText(normalizedLineBreaks(text));
}

QLabel* makeLabel(QWidget* parent, const QString& objectName, const QString& text, const QFont& font,
                  const QColor& colour, bool wordWrap)
{
    auto* l = new QLabel(parent);
    styleLabel(l, objectName, text, font, colour, wordWrap);
    return l;
}

KeepTogetherLabel::KeepTogetherLabel(QWidget* parent, const QString& phrase) : QLabel(parent), phrase_(phrase) {}

QString KeepTogetherLabel::shownText() const
{
    if (phrase_.isEmpty())
        return text();
    // Blanks become no-break spaces and a word joiner goes between every two
    // characters: a line may then break neither at a blank nor after a hyphen.
    QString kept;
    // "A B-C" becomes A, joiner, no-break space, joiner, B, joiner, -, joiner, C.
    for (QChar c : phrase_) {
        if (!kept.isEmpty())
            kept += QChar(0x2060);
        kept += c == QChar(' ') ? QChar(0x00A0) : c;
    }
    // Every occurrence of the phrase is replaced in a copy, so text() keeps the original.
    return text().replace(phrase_, kept);
}

void KeepTogetherLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Paints with only the alignment and wrap flags inside the contents rectangle.
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), shownText(), foregroundRole());
}

WrapAnywhereLabel::WrapAnywhereLabel(QWidget* parent) : QLabel(parent) {}

int WrapAnywhereLabel::lineWidthFor(int width) const
{
    const QMargins m = contentsMargins();
    // With side contents margins of 2 and 2 and a margin of 3, a width of 100 gives a line width
    // of 90.
    return width - m.left() - m.right() - 2 * margin();
}

QString WrapAnywhereLabel::shownTextAt(int lineWidth) const
{
    const QString t = text();
    // Without word wrap the text is returned unchanged, so heightForWidth and paintEvent fall back
    // to QLabel.
    if (!wordWrap() || t.isEmpty())
        return t;
    const QFontMetrics fm(font());
    QString shown;
    shown.reserve(t.size());
    // Line by line, each stretch up to where a line may break; one wider than
    // a line gets a zero-width space between every two of its characters.
    const QStringList lines = t.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (n > 0)
            shown += QLatin1Char('\n');
        const QString& line = lines[n];
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
        qsizetype from = 0;
        // The loop ends when the boundary no longer advances, which happens after the last
        // stretch.
        for (qsizetype to = breaks.toNextBoundary(); to > from; from = to, to = breaks.toNextBoundary()) {
            const QString stretch = line.mid(from, to - from);
            qsizetype inked = stretch.size();
            // Trailing blanks are not measured, since they hang past a line's end and do not force
            // a break.
            while (inked > 0 && stretch[inked - 1].isSpace())
                --inked;
            if (fm.horizontalAdvance(stretch.left(inked)) <= lineWidth) {
                shown += stretch;
                continue;
            }
            // Grapheme boundaries keep a character with its combining marks, and a surrogate pair,
            // together.
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, stretch);
            qsizetype at = 0;
            for (qsizetype next = characters.toNextBoundary(); next > at;
                 at = next, next = characters.toNextBoundary()) {
                // The first character gets no zero-width space, because the stretch already begins
                // at a break.
                if (at > 0)
                    shown += QChar(0x200B);
                shown += stretch.mid(at, next - at);
            }
        }
    }
    return shown;
}

QString WrapAnywhereLabel::shownText() const
{
    return shownTextAt(lineWidthFor(width()));
}

int WrapAnywhereLabel::heightForWidth(int width) const
{
    const int lineWidth = lineWidthFor(width);
    const QString shown = shownTextAt(lineWidth);
    // When no stretch was split, QLabel's own measurement is used, matching paintEvent's fallback.
    if (shown == text())
        return QLabel::heightForWidth(width);
    // Measured as the label measures its own text.
    const int flags = int(alignment() & ~(Qt::AlignVCenter | Qt::AlignHCenter)) | int(Qt::TextWordWrap);
    // The bound is tall enough that the wrapped text is not clipped; only the height laid out is
    // used.
    const QRect laid = QFontMetrics(font()).boundingRect(0, 0, lineWidth, 2000, flags, shown);
    const QMargins m = contentsMargins();
    // The result is never below the label's minimum height.
    return std::max(minimumHeight(), laid.height() + m.top() + m.bottom() + 2 * margin());
}

void WrapAnywhereLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const int m = margin();
    const int flags = int(alignment()) | int(Qt::TextWordWrap);
    // The margin is taken off each side, matching lineWidthFor, so the text breaks where it was
    // measured.
    style()->drawItemText(&painter, contentsRect().adjusted(m, m, -m, -m), flags, palette(), isEnabled(), shown,
                          foregroundRole());
}

QPixmap warningPicture(int width, int height)
{
    QPixmap pm;
    // The style may be missing, or may give a null pixmap; either way the triangle below is drawn.
    if (QStyle* style = QApplication::style())
        pm = style->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(QSize(width, height));
    if (!pm.isNull())
        return pm;
    // Without a style icon: a yellow triangle with an exclamation mark.
    pm = QPixmap(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tri;
    // The apex sits at the top centre and the corners are inset by one pixel, so the one-pixel
    // outline stays inside the pixmap.
    tri.moveTo(width / 2.0, 1);
    tri.lineTo(width - 1, height - 1);
    tri.lineTo(1, height - 1);
    tri.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 220, 0));
    p.drawPath(tri);
    QFont f = p.font();
    f.setBold(true);
    // A height of 32 gives a 16-pixel mark, with 6 as the least size.
    f.setPixelSize(std::max(6, height / 2));
    p.setFont(f);
    // The mark is drawn in the lower three quarters, where the triangle is wide enough for it.
    p.drawText(QRect(0, height / 4, width, height * 3 / 4), Qt::AlignCenter, "!");
    return pm;
}

QPixmap productIcon(int width, int height)
{
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 64), 1));
    p.setBrush(QColor(0, 64, 160));
    // The half-pixel offset puts the one-pixel outline on whole pixels; corners are rounded by a
    // sixth of each side.
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1.0, height - 1.0), width / 6.0, height / 6.0);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(std::max(6, height * 2 / 5));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, "KV");
    return pm;
}

Qt::WindowFlags fixedDialogFlags(bool controlBox)
{
    // CustomizeWindowHint turns off the default decorations, so only the hints listed here apply.
    Qt::WindowFlags f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (controlBox)
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return f;
}

} // namespace kv
