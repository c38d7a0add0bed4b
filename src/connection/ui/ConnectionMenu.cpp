#include "connection/ui/ConnectionMenu.h"
#include "core/WindowNames.h"

#include "core/UiServices.h"
#include "core/ui/MainMenu.h"
#include "link/LinkDisplay.h"
#include "link/LinkEngine.h"
#include "link/Session.h"
#include "link/TaskRequests.h"
#include "state/ProgramState.h"

#include <QAction>
#include <memory>

namespace kv {

namespace {

struct Connections {
    bool serial = false;
    bool relay = false;
    bool direct = false;
};

Connections connectionsOf(const PortSettings& p)
{
    Connections c;
    c.serial = p.ConnectionType >= 1 && p.ConnectionType <= 99;
    c.relay = p.ConnectionType == 100 && p.UseServer == "YES";
    c.direct = p.ConnectionType == 100 && p.UseServer != "YES";
    return c;
}

void scanPending(MainMenu& menu)
{
    if (menu.inputs.setScanSitesPending)
        menu.inputs.setScanSitesPending();
}

void dialEntry(MainMenu& menu)
{
    ProgramState& state = menu.state;
    const Connections c = connectionsOf(state.port);
    if (c.serial || c.relay) {
        menu.ui.SetPointer(Pointer::Hourglass);
        state.shell.CancelRequest = false;
        menu.open(WindowName::DialDataBase);
        menu.ui.SetPointer(Pointer::Default);
        if (!state.shell.CancelRequest) {
            if (state.shell.modem.DialSequence.isEmpty())
                menu.open(WindowName::DialEntry);
            if (!state.shell.modem.DialSequence.isEmpty())
                menu.open(WindowName::DialProc);
        }
    } else if (c.direct) {
        // A new connection is a new remote session: its records are read
        // and its login asked again.
        if (state.access.RemoteLoginShown && menu.closeWindow)
            menu.closeWindow(WindowName::RemoteLoginForm);
        StartNewConnection(state);
        if (menu.engine.OpenPort() != 0)
            menu.engine.StartTask(Task::Link);
    }
}

void hangupEntry(MainMenu& menu)
{
    LinkEngine& engine = menu.engine;
    const Connections c = connectionsOf(menu.state.port);
    if (c.serial || c.relay) {
        const int task = c.serial ? Task::ModemHangup : Task::ServerDisconnect;
        MainMenu* m = &menu;
        menu.waitBox(c.serial ? "Hanging Up Modem." : "Disconnecting from Server.", [m, task] {
            m->engine.StartTask(task);
            scanPending(*m);
        });
        menu.state.access.DialUpSession = false;
    } else if (c.direct) {
        engine.CloseLink();
        engine.HandleLinkLost();
        scanPending(menu);
        if (LinkDisplay* d = engine.display()) {
            d->setRestartButtonVisible(false);
            d->setLinkBevel(1);
        }
    }
}

void initModemEntry(MainMenu& menu)
{
    MainMenu* m = &menu;
    menu.waitBox("Initializing Modem.", [m] { m->engine.StartTask(Task::ModemInit); });
}

void rescanEntry(MainMenu& menu)
{
    menu.engine.StartTask(Task::Link);
    menu.ui.SetPointer(Pointer::Default);
    scanPending(menu);
    menu.engine.HandleLinkLost();
}

void remoteAccessPasswordEntry(MainMenu& menu)
{
    if (MainMenu::number(menu.inputs.selectedSite) != 0) {
        menu.selectControlsSite(0);
        if (menu.inputs.setSelectedSite)
            menu.inputs.setSelectedSite(0);
        menu.WaitTimer.start(2000);
        return;
    }
    menu.open(WindowName::RemotePass);
}

// The second remote-password record follows the first. Until it is written the
// old password still opens the unit through it: a full queue is tried again a
// little later, any other refusal (or a queue that stays full) is told.
void secondRecord(MainMenu& menu, int& tries)
{
    // Nothing owed any more: the link went (and the user was told) while the
    // timer ran; the second record never goes out on a later link.
    if (menu.state.commands.passwords.RemotePasswordWrite != PasswordWrite::Pending) {
        tries = 0;
        return;
    }
    const RequestResult r = RequestTask(menu.engine, Task::SetRemotePassword2);
    if (r) {
        tries = 0;
        return;
    }
    if (r.refusal == Refusal::QueueFull && ++tries < SecondRecordTries) {
        menu.RptTimer.start(700);
        return;
    }
    tries = 0;
    menu.state.commands.passwords.RemotePasswordWrite = PasswordWrite::Refused;
    menu.ui.ShowPlatformMessage(MessageIcon::Exclamation, QString(),
                                r.message.isEmpty() ? SecondRecordNotSentText
                                                    : r.message + "\r\n\r\n" + SecondRecordNotSentText);
}

} // namespace

void InstallConnectionMenu(MainMenu& menu)
{
    MainMenu* m = &menu;
    menu.setEntryHandler("MCommDial", [m] { dialEntry(*m); });
    menu.setEntryHandler("MCommHang", [m] { hangupEntry(*m); });
    menu.setEntryHandler("MCommInit", [m] { initModemEntry(*m); });
    menu.setEntryHandler("MReScan", [m] { rescanEntry(*m); });
    menu.setEntryHandler("MSUnitPwrd", [m] {
        m->open(MainMenu::text(m->inputs.localPassword).isEmpty() ? WindowName::NewPassword : WindowName::UnitPassword);
    });
    menu.setEntryHandler("MRemotePass", [m] { remoteAccessPasswordEntry(*m); });
    menu.setTimerHandler(menu.WaitTimer, [m] { m->open(WindowName::RemotePass); });
    auto tries = std::make_shared<int>(0);
    menu.setTimerHandler(menu.RptTimer, [m, tries] { secondRecord(*m, *tries); });
}

} // namespace kv
