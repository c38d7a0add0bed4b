/*
 * Installs the Setup menu's entry handlers. Each entry either posts Ready to its window's mailbox
 * when the group was already read, or builds a read list and asks the engine to run it. Before
 * either step the link caption shows "Loading..." with an hourglass pointer. A failed post or a
 * refused request takes both back. The group table maps five entries to a read flag, a list type
 * and a window, and the interface-settings entry picks the cellular, Ethernet or WiFi window from
 * the current interface option text.
 */
#include "setup/ui/SetupMenu.h"
#include "core/MenuNames.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "core/Mailbox.h"
#include "core/UiServices.h"
#include "core/ui/MainMenu.h"
#include "link/TaskRequests.h"
#include "setup/InterfaceOption.h"
#include "state/ProgramState.h"

namespace kv {

namespace {

bool queueReadList(MainMenu& menu, const QString& window, int listType, const QList<CommandLine>& lines)
{
    // The result converts to true when the engine accepted the list. Otherwise it carries an
    // optional message for the user.
    const RequestResult r = RequestCommandList(menu.engine, window, listType, lines);
    if (r)
        return true;
    // Refused (another list is running, or a line could not be built): the
    // notice is taken back and the reason shown.
    menu.linkCaption("");
    menu.ui.SetPointer(Pointer::Default);
    if (!r.message.isEmpty())
        menu.ui.ShowPlatformMessage(MessageIcon::Exclamation, QString(), r.message);
    return false;
}

struct Group {
    const char* entry;
    bool ParameterReadFlags::*flag;
    int listType;
    const char* window;
};

void groupEntry(MainMenu& menu, const Group& g)
{
    menu.linkCaption("Loading...");
    menu.ui.SetPointer(Pointer::Hourglass);
    // An entry with no flag, such as the hardware one, always counts as read, so it only posts
    // Ready. If that post fails, the caption and the pointer are reset below.
    const bool read = !g.flag || menu.state.shell.readFlags.*g.flag;
    QList<CommandLine> lines;
    if (read) {
        if (menu.mailboxes.post(g.window, SetupCode::Ready))
            return;
    } else if (menu.inputs.buildReadList && menu.inputs.buildReadList(g.listType, lines)) {
        // The result is not needed here, because queueReadList takes back the notice itself when
        // the engine refuses the list.
        queueReadList(menu, g.window, g.listType, lines);
        return;
    }
    // Nothing to show or read: the notice goes.
    menu.linkCaption("");
    menu.ui.SetPointer(Pointer::Default);
}

void interfaceSettingsEntry(MainMenu& menu)
{
    const QString option = MainMenu::text(menu.inputs.interfaceOptionText);
    menu.linkCaption("Loading...");
    menu.ui.SetPointer(Pointer::Hourglass);
    // This is set on every use of this entry, whatever the option. SetupIP shows its connection
    // warning only while the value is above zero.
    menu.state.dialogs.EthernetWarningPending = 1;
    ParameterReadFlags& f = menu.state.shell.readFlags;
    const auto& build = menu.inputs.buildReadList;
    QString window;
    QList<CommandLine> lines;
    int type = 0;
    bool prepared = false;
    if (option == InterfaceOption::Cellular) {
        window = WindowName::SetupGPRS;
        type = 10;
        if (f.GprsSettingsRead) {
            if (menu.mailboxes.post(window, SetupCode::Ready))
                return;
        } else {
            prepared = build && build(type, lines);
        }
    } else if (option == InterfaceOption::Ethernet || option == InterfaceOption::Wifi) {
        const bool ethernet = option == InterfaceOption::Ethernet;
        window = ethernet ? WindowName::SetupIP : WindowName::SetupWIFI;
        type = ethernet ? 12 : 14;
        const bool read = ethernet ? f.EthernetSettingsRead : f.WifiSettingsRead;
        // When the group was read before and a builder exists, the list holds only "ipin" under
        // the same list type. When it was read but there is no builder, nothing is queued and the
        // notice is reset.
        if (read && build) {
            // Only the addresses in use are read again.
            lines = {CommandLine{"ipin", {}}};
            prepared = true;
        } else if (!read) {
            prepared = build && build(type, lines);
        }
    } else {
        return;
    }
    if (prepared) {
        queueReadList(menu, window, type, lines);
        return;
    }
    menu.linkCaption("");
    menu.ui.SetPointer(Pointer::Default);
}

} // namespace

void InstallSetupMenu(MainMenu& menu)
{
    // The table is static because each handler captures a reference to its entry, and that
    // reference must stay valid after this function returns.
    static const Group groups[] = {
        {MenuName::MSite, &ParameterReadFlags::SiteEventsRead, 1, WindowName::SetupSite},
        {MenuName::MNetwork, &ParameterReadFlags::NetworkEventsRead, 2, WindowName::SetupNetwork},
        {MenuName::MMisc, &ParameterReadFlags::MiscEventsRead, 3, WindowName::SetupMisc},
        {MenuName::MSCall, &ParameterReadFlags::CallOperationRead, 4, WindowName::SetupCall},
        {MenuName::MSMisc, nullptr, 0, WindowName::SetupHrdw},
    };
    // The handlers hold a raw pointer to the menu, so the menu must outlive them.
    MainMenu* m = &menu;
    for (const Group& g : groups)
        menu.setEntryHandler(g.entry, [m, &g] { groupEntry(*m, g); });
    menu.setEntryHandler(MenuName::MSGPRSSettings, [m] { interfaceSettingsEntry(*m); });
}

} // namespace kv
