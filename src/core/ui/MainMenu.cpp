/*
 * Keeps the menu entries' click handlers by control name and passes window requests on to
 * callbacks the application wires. Each of these methods does nothing when its callback is unset,
 * except waitBox, which still runs the task.
 */
#include "core/ui/MainMenu.h"

#include "core/MenuNames.h"
#include "state/ProgramState.h"

namespace kv {

MainMenu::MainMenu(ProgramState& s, LinkEngine& e, UiServices& u, MailboxRegistry& m)
    : state(s), engine(e), ui(u), mailboxes(m)
{
}

void MainMenu::setEntryHandler(const QString& entry, std::function<void()> onClick)
{
    if (!MenuName::isKnown(entry)) {
        MenuName::reportUnknown(entry);
        return;
    }
    // A second handler for the same entry replaces the first.
    entryHandlers_[entry] = std::move(onClick);
}

void MainMenu::runEntry(const QString& entry)
{
    if (!MenuName::isKnown(entry)) {
        MenuName::reportUnknown(entry);
        return;
    }
    // A copy: the handler may replace itself.
    if (const std::function<void()> handler = entryHandlers_.value(entry))
        handler();
}

void MainMenu::open(const QString& window)
{
    if (showWindow)
        showWindow(window);
}

void MainMenu::waitBox(const QString& message, const std::function<void()>& startTask)
{
    // Without a wait box the task runs at once, so the caller's work is not skipped.
    if (showWaitBox)
        showWaitBox(message, startTask);
    else if (startTask)
        startTask();
}

void MainMenu::linkCaption(const QString& text)
{
    if (setLinkCaption)
        setLinkCaption(text);
}

} // namespace kv
