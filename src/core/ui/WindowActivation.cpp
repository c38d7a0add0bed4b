#include "core/ui/WindowActivation.h"

#include "core/ui/X11Activation.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kv {

namespace {

// Held by a modal window while it is shown: the window that opened it.
class Opener : public QObject {
public:
    Opener(QWidget& modal, QWidget* opener) : QObject(&modal), window(opener) {}
    QPointer<QWidget> window;
};

Opener* openerOf(QWidget& modal)
{
    // Not findChild: without a meta-object of its own, that would take any child.
    for (QObject* child : modal.children())
        if (auto* note = dynamic_cast<Opener*>(child))
            return note;
    return nullptr;
}

// The program's main window, when one is shown.
QWidget* shownMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

// The window shown last (a plain window or a dialog), and how many were.
QPointer<QWidget> lastShown;
quint64 shownCount = 0;

void giveBack(const QPointer<QWidget>& closed, const QPointer<QWidget>& opener, quint64 shownBefore)
{
    // Shown again meanwhile, or hidden only as its window manager minimised it.
    if (closed && closed->isVisible())
        return;
    // A modal window up now has it; else a window shown since the close,
    // which its caller opened next.
    QWidget* to = QApplication::activeModalWidget();
    if (!to && shownCount != shownBefore && lastShown && lastShown->isVisible())
        to = lastShown;
    if (!to && opener && opener->isVisible())
        to = opener->window();
    if (!to)
        to = shownMainWindow();
    if (to)
        ActivateWindow(*to);
}

class ModalWindowWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window system's own showing and hiding (a window minimised and
        // restored) is no opening or closing.
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow())
            return false;
        if (type == QEvent::Show) {
            const Qt::WindowType kind = window->windowType();
            if (kind == Qt::Window || kind == Qt::Dialog) {
                lastShown = window;
                ++shownCount;
            }
            if (!window->isModal())
                return false;
            QWidget* opener = QApplication::activeWindow();
            if (opener == window)
                opener = nullptr;
            if (!opener && window->parentWidget())
                opener = window->parentWidget()->window();
            if (Opener* note = openerOf(*window))
                note->window = opener;
            else
                new Opener(*window, opener);
        } else if (Opener* note = openerOf(*window)) {
            // Once the window's own hiding is done, and what its closing set
            // off (the next modal window opening) has run.
            QTimer::singleShot(0, qApp, [closed = QPointer<QWidget>(window), opener = note->window, n = shownCount] {
                giveBack(closed, opener, n);
            });
            delete note;
        }
        return false;
    }
};

} // namespace

void GiveActivationBackAfterModalWindows()
{
    static QPointer<ModalWindowWatch> watch;
    if (!qApp || watch)
        return;
    watch = new ModalWindowWatch(qApp);
    qApp->installEventFilter(watch);
}

void ActivateWindow(QWidget& window)
{
    if (!window.isVisible())
        return;
    if (window.windowState() & Qt::WindowMinimized)
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    if (!RequestX11Activation(window))
        window.activateWindow();
}

} // namespace kv
