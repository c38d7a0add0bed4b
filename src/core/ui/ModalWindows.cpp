#include "core/ui/ModalWindows.h"

#include "core/Mailbox.h"

namespace kv {

ModalWindows::Scope::Scope(ModalWindows& registry, const QString& name, QDialog& dialog)
    : registry_(registry), id_(registry.add(name, dialog))
{
}

ModalWindows::Scope::~Scope() { registry_.remove(id_); }

int ModalWindows::add(const QString& name, QDialog& dialog)
{
    // Every opening shows the window normal. A window closed while minimized
    // keeps that state and would come back minimized (iconic under X): a
    // modal window the user cannot see, blocking the main window. Shown
    // normal, a modal window is made the active window as it shows.
    if (dialog.windowState() & Qt::WindowMinimized)
        dialog.setWindowState(dialog.windowState() & ~Qt::WindowMinimized);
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
