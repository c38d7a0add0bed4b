#include "core/ui/WindowActivation.h"

#include "core/ui/X11Activation.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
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
                lastShown_ = window;
                ++shownCount_;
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
            // Only while the user works in the program (one of its windows
            // has the window system's focus, as when they close the window
            // themselves): a window the program closes while they type in
            // another program leaves the keyboard there. (Qt's active window
            // is already none as the active window hides; the focus window
            // changes only as the window system says.)
            if (QGuiApplication::focusWindow()) {
                // Once the window's own hiding is done, and what its closing
                // set off (the next modal window opening) has run.
                QTimer::singleShot(0, this, [this, closed = QPointer<QWidget>(window), opener = note->window,
                                             n = shownCount_] { giveBack(closed, opener, n); });
            }
            delete note;
        }
        return false;
    }

private:
    void giveBack(const QPointer<QWidget>& closed, const QPointer<QWidget>& opener, quint64 shownBefore)
    {
        // Shown again meanwhile, or hidden only as its window manager minimised it.
        if (closed && closed->isVisible())
            return;
        // A modal window up now has it; else a window shown since the close,
        // which its caller opened next.
        QWidget* to = QApplication::activeModalWidget();
        if (!to && shownCount_ != shownBefore && lastShown_ && lastShown_->isVisible())
            to = lastShown_;
        if (!to && opener && opener->isVisible())
            to = opener->window();
        if (!to)
            to = shownMainWindow();
        if (!to)
            return;
        ActivateWindow(*to);
        followXFocus(*to);
    }

    // A window manager may have focused the window already, before the
    // request: the request then changes nothing, and when Qt did not take
    // that focus-in (it came while the closed window still blocked its
    // target, or while a list the closed window showed was still up), Qt's
    // active window stays none and keys typed go nowhere. A few looks, paced
    // by a timer, until the window is active for Qt too; looks while a list
    // is still up do not count, as the focus-in may come under it.
    void followXFocus(QWidget& to)
    {
        auto* looks = new QTimer(this);
        looks->setInterval(100);
        connect(looks, &QTimer::timeout, looks,
                [looks, window = QPointer<QWidget>(&to), shown = shownCount_, left = 10, this]() mutable {
                    // Another window shown since, or this one gone: its own affair.
                    if (!window || !window->isVisible() || shown != shownCount_ ||
                        (!QApplication::activePopupWidget() && --left < 0)) {
                        looks->deleteLater();
                        return;
                    }
                    if (QApplication::activeWindow() != window)
                        TakeX11FocusIntoQt(*window);
                });
        looks->start();
    }

    // The window shown last (a plain window or a dialog), and how many were.
    QPointer<QWidget> lastShown_;
    quint64 shownCount_ = 0;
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
