#include "core/ui/TextFit.h"

#include "core/Twips.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>

namespace kv {

namespace {

// What a grown control keeps to the right and bottom edges of what holds it.
constexpr double FitMargin = 120; // twips

int margin() { return twipsToPixels(FitMargin); }

// Placed by the window's own geometry, not by a layout.
bool placedByHand(const QWidget* w)
{
    const QWidget* p = w->parentWidget();
    return p && !w->isWindow() && !p->layout();
}

// Shown whenever its window is: a page of a tab set counts as shown.
bool shownWithin(const QWidget* w)
{
    for (const QWidget* c = w; c && !c->isWindow(); c = c->parentWidget())
        if (c->isHidden() && !qobject_cast<const QStackedWidget*>(c->parentWidget()))
            return false;
    return true;
}

QList<QWidget*> shownSiblings(const QWidget* w)
{
    QList<QWidget*> out;
    for (QObject* o : w->parentWidget()->children())
        if (auto* s = qobject_cast<QWidget*>(o); s && s != w && !s->isWindow() && !s->isHidden())
            out << s;
    return out;
}

// No shown sibling is in `to` that was not already under `from`.
bool freeFor(const QWidget* w, const QRect& from, const QRect& to)
{
    const QWidget* p = w->parentWidget();
    if (to.left() < 0 || to.top() < 0 || to.right() >= p->width() || to.bottom() >= p->height())
        return false;
    for (const QWidget* s : shownSiblings(w))
        if (s->geometry().intersects(to) && !s->geometry().intersects(from))
            return false;
    return true;
}

void resizeTo(QWidget* w, int width, int height)
{
    // A window grows no bigger than its screen: a text longer than that
    // (a name read from a file, say) stays cut there.
    if (const QScreen* screen = w->screen(); w->isWindow() && screen) {
        width = std::max(w->width(), std::min(width, screen->availableGeometry().width()));
        height = std::max(w->height(), std::min(height, screen->availableGeometry().height()));
    }
    if (w->minimumSize() == w->maximumSize()) {
        w->setFixedSize(width, height);
        return;
    }
    w->setMaximumSize(std::max(w->maximumWidth(), width), std::max(w->maximumHeight(), height));
    // One a layout places keeps its new size through the layout.
    if (!placedByHand(w) && !w->isWindow())
        w->setMinimumSize(std::max(w->minimumWidth(), width), std::max(w->minimumHeight(), height));
    w->resize(width, height);
}

void grow(QWidget* w, int dx, int dy);

// After `w` grew from `old`: its neighbours on the row (or in the column) that
// it now reaches move by what it grew, keeping their distances, and what holds
// it grows when they come too near its edge.
void makeRoom(QWidget* w, const QRect& old)
{
    if (!placedByHand(w))
        return;
    QWidget* p = w->parentWidget();
    const QRect now = w->geometry();
    const int dx = now.right() - old.right();
    const int dy = now.bottom() - old.bottom();
    QList<QWidget*> row;
    QList<QWidget*> column;
    bool rowHit = false;
    bool columnHit = false;
    for (QWidget* s : shownSiblings(w)) {
        const QRect g = s->geometry();
        if (dx > 0 && g.left() > old.right() && g.top() <= old.bottom() && g.bottom() >= old.top()) {
            row << s;
            rowHit = rowHit || g.intersects(now);
        } else if (dy > 0 && g.top() > old.bottom() && g.left() <= now.right() && g.right() >= now.left()) {
            column << s;
            columnHit = columnHit || g.intersects(now);
        }
    }
    int right = now.right();
    int bottom = now.bottom();
    if (rowHit)
        for (QWidget* s : row) {
            s->move(s->x() + dx, s->y());
            right = std::max(right, s->geometry().right());
        }
    if (columnHit)
        for (QWidget* s : column) {
            s->move(s->x(), s->y() + dy);
            bottom = std::max(bottom, s->geometry().bottom());
        }
    const int wider = std::clamp(right + 1 + margin() - p->width(), 0, std::max(dx, 0));
    const int taller = std::clamp(bottom + 1 + margin() - p->height(), 0, std::max(dy, 0));
    if (wider == 0 && taller == 0)
        return;
    // A tab set's page fills its stack and grows with its tab set.
    QWidget* holder = p;
    if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget())) {
        holder = stack;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            holder = tabs;
    }
    grow(holder, wider, taller);
}

void grow(QWidget* w, int dx, int dy)
{
    if (dx <= 0 && dy <= 0)
        return;
    const QRect old = w->geometry();
    resizeTo(w, old.width() + std::max(dx, 0), old.height() + std::max(dy, 0));
    makeRoom(w, old);
}

// Wider by dx, into free room on the side its text is aligned to when there
// is some, else to the right.
void widen(QWidget* w, int dx, Qt::Alignment align)
{
    const QRect old = w->geometry();
    QRect to;
    if (align & Qt::AlignRight)
        to = old.adjusted(-dx, 0, 0, 0);
    else if (align & Qt::AlignHCenter)
        to = old.adjusted(-dx / 2, 0, dx - dx / 2, 0);
    if (to.isValid() && freeFor(w, old, to)) {
        w->setGeometry(to);
        return;
    }
    grow(w, dx, 0);
}

// Taller by dy: centred on its place when that is free, else downwards.
void heighten(QWidget* w, int dy, bool centred)
{
    const QRect old = w->geometry();
    const QRect to = old.adjusted(0, -(dy / 2), 0, dy - dy / 2);
    if (centred && freeFor(w, old, to)) {
        w->setGeometry(to);
        return;
    }
    grow(w, 0, dy);
}

int widestLine(const QStringList& lines, const QFont& font)
{
    const QFontMetrics fm(font);
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

void fitLabel(QLabel* l)
{
    if (l->text().isEmpty())
        return;
    const QRect r = l->contentsRect();
    const int widest = widestLine(l->text().split('\n'), l->font());
    if (!l->wordWrap()) {
        const int dx = widest + 2 * l->margin() - r.width();
        if (dx > 0)
            widen(l, dx, l->alignment());
        return;
    }
    const auto heightAt = [&](int extraWidth) { return l->heightForWidth(r.width() + extraWidth); };
    if (heightAt(0) <= r.height())
        return;
    // A little wider when that keeps the lines as they were set (or breaks
    // fewer): the least that does; a word is not left on a line of its own.
    const int most = r.width() / 10;
    const int target = std::max(r.height(), heightAt(most));
    if (target < heightAt(0)) {
        int lo = 0;
        int hi = most;
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            (heightAt(mid) <= target ? hi : lo) = mid;
        }
        const QRect old = l->geometry();
        if (freeFor(l, old, old.adjusted(0, 0, hi, 0)))
            l->setGeometry(old.adjusted(0, 0, hi, 0));
        else
            grow(l, hi, 0);
    }
    // Then the lines it still needs: where nothing is below it, or moving what is.
    const int dy = heightAt(l->contentsRect().width() - r.width()) - r.height();
    if (dy <= 0)
        return;
    const QRect old = l->geometry();
    if (freeFor(l, old, old.adjusted(0, 0, 0, dy)))
        l->setGeometry(old.adjusted(0, 0, 0, dy));
    else
        grow(l, 0, dy);
}

void fitButton(QAbstractButton* b)
{
    if (b->text().isEmpty())
        return;
    const QSize need = b->sizeHint();
    if (need.width() > b->width())
        widen(b, need.width() - b->width(), Qt::AlignLeft);
    if (need.height() > b->height())
        heighten(b, need.height() - b->height(), true);
}

void fitList(QComboBox* c)
{
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    const int widest = widestLine(items, c->font());
    // The style draws the shown item one pixel in from each side of its field.
    const int dx = widest + 2 - field.width();
    if (c->count() > 0 && dx > 0)
        widen(c, dx, Qt::AlignLeft);
}

void fitControl(QWidget* w)
{
    if (!placedByHand(w) || !shownWithin(w))
        return;
    if (auto* l = qobject_cast<QLabel*>(w))
        fitLabel(l);
    else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        fitButton(static_cast<QAbstractButton*>(w));
    else if (auto* c = qobject_cast<QComboBox*>(w))
        fitList(c);
}

} // namespace

void fitWindowTexts(QWidget* window)
{
    if (!window)
        return;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->window() == window->window())
            fitControl(w);
}

void fitChildTexts(QWidget* container)
{
    if (!container)
        return;
    for (QWidget* w : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        fitControl(w);
}

TextFitter::TextFitter(QObject* parent) : QObject(parent)
{
    if (qApp)
        qApp->installEventFilter(this);
}

TextFitter::~TextFitter()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TextFitter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w->isWindow() || qobject_cast<QMdiSubWindow*>(w->parentWidget()))) {
            // After the window's own show handling, before it is first drawn.
            QMetaObject::invokeMethod(
                this, [w = QPointer<QWidget>(w)] { if (w && w->isVisible()) fitWindowTexts(w); },
                Qt::QueuedConnection);
        }
    } else if (event->type() == QEvent::LayoutRequest) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && !w->layout() && w->isVisible())
            fitChildTexts(w);
    }
    return false;
}

} // namespace kv
