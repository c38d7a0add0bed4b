#pragma once
// Modal windows and link loss.
//
// Every window shown with exec() registers under its control name while it is
// shown, so the link-loss clean-up finds it open, can post to its mailbox and
// can close it. Closing goes through done(0): the window's exec() returns 0 and
// its own code goes on after it; nothing is deleted inside the call.
//
// Show a modal window in one of these ways:
//
//     app.execModal(WindowName::History, dialog);      // through the application (tests may answer it)
//     modalWindows.exec(WindowName::History, dialog);  // with the registry alone
//
//     {   // when the window runs its own loop
//         ModalWindows::Scope open(modalWindows, WindowName::History, dialog);
//         dialog.exec();
//     }
//
// Every opening shows the window normal, never minimized as it was when it
// last closed, and active while the program has the keyboard focus (not
// while the user works in another program: WindowOpening.h). As a modal
// window closes, the window that opened it is made active again
// (WindowActivation.h).
//
// A dialog that is also a MailboxWindow gets the link-loss posts through
// post() while it is shown, even when the mailbox registry does not hold it.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace kv {

class ModalWindows {
public:
    ModalWindows();

    // Registers the dialog as open for as long as the scope lives.
    class Scope {
    public:
        Scope(ModalWindows& registry, const QString& name, QDialog& dialog);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ModalWindows& registry_;
        int id_;
    };

    // Runs the dialog modally while it is registered; run replaces exec() (tests).
    int exec(const QString& name, QDialog& dialog, const std::function<int(QDialog&)>& run = {});

    bool isOpen(const QString& name) const { return dialog(name) != nullptr; }
    // The newest open dialog of that name, or null.
    QDialog* dialog(const QString& name) const;
    // Posts the code when the open dialog is a MailboxWindow. False otherwise.
    bool post(const QString& name, const QString& code);
    // Ends the dialog's modal loop with done(result). False when it is not open.
    bool close(const QString& name, int result = 0);
    // Ends every open dialog of that name, newest first; how many there were.
    int closeAll(const QString& name, int result = 0);
    // Ends every open dialog, newest first (the program's ending); how many
    // there were.
    int closeEvery(int result = 0);
    // Names of the open dialogs, oldest first.
    QStringList openNames() const;

private:
    struct Entry {
        int id;
        QString name;
        QPointer<QDialog> dialog;
    };
    int add(const QString& name, QDialog& dialog);
    void remove(int id);
    // Ends the open dialogs of that name (every one without a name).
    int closeNewestFirst(const QString* name, int result);

    QList<Entry> entries_;
    int nextId_ = 1;
};

} // namespace kv
