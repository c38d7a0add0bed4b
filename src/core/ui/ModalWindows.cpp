#include "core/ui/ModalWindows.h"

#include "core/Mailbox.h"
#include "core/ui/WindowActivation.h"
#include "core/ui/WindowOpening.h"

#include <QWindow>

namespace kv {

ModalWindows::ModalWindows()
{
    GiveActivationBackAfterModalWindows();
    LeaveTheKeyboardWhereItIsAsWindowsOpen();
}

ModalWindows::Scope::Scope(ModalWindows& registry, const QString& name, QDialog& dialog)
    : registry_(registry), id_(registry.add(name, dialog))
{
}

ModalWindows::Scope::~Scope() { registry_.remove(id_); }

namespace {
// QWidget::destroy() is for the widget's own class and its heirs; this names
// it for a widget seen from outside.
struct NativeWindow : QWidget {
    using QWidget::destroy;
};
} // namespace

int ModalWindows::add(const QString& name, QDialog& dialog)
{
    // Every opening shows the window normal. A window closed while minimized
    // keeps that state and would come back minimized (iconic under X): a
    // modal window the user cannot see, blocking the main window. Shown
    // normal, a modal window is made the active window as it shows.
    //
    // A hidden window's state is not set on its native window: under X that
    // maps the window at once, before the show gives the window manager its
    // owner and its modal state, and the manager may then keep it as a plain
    // window. The old native window goes instead and the widget alone is made
    // normal; the show makes a new one, normal and modal from the start.
    // (While the user works in another program, the window opens without
    // taking the keyboard: WindowOpening.h.)
    if (dialog.windowState() & Qt::WindowMinimized) {
        const Qt::WindowStates normal = dialog.windowState() & ~Qt::WindowMinimized;
        if (dialog.isVisible()) {
            dialog.setWindowState(normal);
        } else {
            if (dialog.testAttribute(Qt::WA_WState_Created)) {
                void (QWidget::*release)(bool, bool) = &NativeWindow::destroy;
                (dialog.*release)(true, true);
            }
            // Without a native window, this only notes what the next one is.
            if (QWindow* window = dialog.windowHandle())
                window->setWindowStates(normal);
            dialog.overrideWindowState(normal);
        }
    }
    // Also for a registry made before the application was.
    GiveActivationBackAfterModalWindows();
    LeaveTheKeyboardWhereItIsAsWindowsOpen();
    entries_.append({nextId_, name, &dialog});
    return nextId_++;
}

void ModalWindows::remove(int id)
{
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == id) {
            entries_.removeAt(i);
            return;
        }
}

int ModalWindows::exec(const QString& name, QDialog& dialog, const std::function<int(QDialog&)>& run)
{
    Scope open(*this, name, dialog);
    return run ? run(dialog) : dialog.exec();
}

QDialog* ModalWindows::dialog(const QString& name) const
{
    for (qsizetype i = entries_.size() - 1; i >= 0; --i)
        if (entries_[i].name == name && entries_[i].dialog)
            return entries_[i].dialog.data();
    return nullptr;
}

bool ModalWindows::post(const QString& name, const QString& code)
{
    auto* target = dynamic_cast<MailboxWindow*>(dialog(name));
    if (!target)
        return false;
    target->onMailbox(code);
    return true;
}

bool ModalWindows::close(const QString& name, int result)
{
    QDialog* d = dialog(name);
    if (!d)
        return false;
    d->done(result);
    return true;
}

int ModalWindows::closeAll(const QString& name, int result) { return closeNewestFirst(&name, result); }

int ModalWindows::closeEvery(int result) { return closeNewestFirst(nullptr, result); }

int ModalWindows::closeNewestFirst(const QString* name, int result)
{
    // Taken first: a dialog's done() may end the show of another.
    QList<QPointer<QDialog>> open;
    for (auto it = entries_.crbegin(); it != entries_.crend(); ++it)
        if (it->dialog && (!name || it->name == *name))
            open << it->dialog;
    for (const QPointer<QDialog>& d : open)
        if (d)
            d->done(result);
    return int(open.size());
}

QStringList ModalWindows::openNames() const
{
    QStringList names;
    for (const Entry& e : entries_)
        if (e.dialog)
            names << e.name;
    return names;
}

} // namespace kv
