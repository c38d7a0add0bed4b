/*
 * Puts the handlers behind the Communications and Security menu entries and keeps one
 * RemotePasswordTimers object per main window for the remote password's two waits. The Dial and
 * Hangup handlers first sort the port settings into serial, relay or direct through connectionsOf.
 * Depending on that sorting, a handler opens the site, address and dial windows in turn, starts an
 * engine task inside a wait box, or opens and closes the link itself. RemotePasswordTimers::of
 * finds the timers object only as a direct child of the menu's owner. Before InstallConnectionMenu
 * has run, it returns null and the Security entry skips its wait.
 */
#include "connection/ui/ConnectionMenu.h"
#include "connection/PortConfigModel.h"
#include "core/MenuNames.h"
#include "core/WindowNames.h"

#include "core/UiServices.h"
#include "core/ui/MainMenu.h"
#include "link/LinkDisplay.h"
#include "link/LinkEngine.h"
#include "link/Session.h"
#include "link/TaskRequests.h"
#include "state/ProgramState.h"

#include <QAction>

namespace kv {

namespace {

// At most one flag is true. All three stay false for a ConnectionType below 1 or above 100, and
// then Dial and Hangup do nothing.
struct Connections {
    bool serial = false;
    bool relay = false;
    bool direct = false;
};

Connections connectionsOf(const PortSettings& p)
{
    Connections c;
    // Example: ConnectionType 5 gives serial. 100 with UseServer "YES" gives relay. 100 with "yes"
    // or any other text gives direct, since the comparison is exact.
    c.serial = p.ConnectionType >= 1 && p.ConnectionType <= 99;
    c.relay = p.ConnectionType == 100 && p.UseServer == "YES";
    c.direct = p.ConnectionType == 100 && p.UseServer != "YES";
    return c;
}

// The scan-pending callback is optional; without one nothing happens.
void scanPending(MainMenu& menu)
{
    if (menu.inputs.setScanSitesPending)
        menu.inputs.setScanSitesPending();
}

// For serial or relay, up to three windows open in turn. The site window leaves CancelRequest or
// DialSequence set. An empty sequence asks for an address in DialEntry, and DialProc opens only if
// a sequence is set afterwards, so cancelling DialEntry ends the chain.
void dialEntry(MainMenu& menu)
{
    ProgramState& state = menu.state;
    // The serial probe owns the line: nothing is done, whatever the connection.
    if (menu.engine.SerialProbeRunning()) {
        menu.ui.ShowPlatformMessage(MessageIcon::Exclamation, QString(), SerialProbeRunningText);
        return;
    }
    const Connections c = connectionsOf(state.port);
    if (c.serial || c.relay) {
        menu.ui.SetPointer(Pointer::Hourglass);
        // Cleared first, so only the site window can set it; its Cancel button sets it to true.
        state.shell.CancelRequest = false;
        menu.open(WindowName::DialDataBase);
        menu.ui.SetPointer(Pointer::Default);
        if (!state.shell.CancelRequest) {
            if (state.shell.modem.DialSequence.isEmpty())
                menu.open(WindowName::DialEntry);
            // Read again rather than using an else, because DialEntry may have just filled the
            // sequence.
            if (!state.shell.modem.DialSequence.isEmpty())
                menu.open(WindowName::DialProc);
        }
    } else if (c.direct) {
        // A new connection is a new remote session: its records are read
        // and its login asked again.
        if (state.access.RemoteLoginShown && menu.closeWindow)
            menu.closeWindow(WindowName::RemoteLoginForm);
        StartNewConnection(state);
        LinkEngine& engine = menu.engine;
        // A direct connection opens at once (no probe runs, see above).
        engine.OpenPort([&engine](int result) {
            if (result != 0)
                engine.StartTask(Task::Link);
        });
    }
}

// Serial and relay send their hangup or disconnect as an engine task inside a wait box and end the
// dial-up session. Direct closes the link at once, reports it lost and resets the link display.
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
        // Cleared whatever the task's outcome.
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

// Starts the Link task and resets the pointer before the scan-pending callback runs and the link
// is reported lost.
void rescanEntry(MainMenu& menu)
{
    menu.engine.StartTask(Task::Link);
    menu.ui.SetPointer(Pointer::Default);
    scanPending(menu);
    menu.engine.HandleLinkLost();
}

// When a unit other than the first is selected, the window does not open now. The chain is
// switched to site 0, and armFirstUnit opens the window 2 s later. If no timers object exists,
// nothing opens.
void remoteAccessPasswordEntry(MainMenu& menu)
{
    if (MainMenu::number(menu.inputs.selectedSite) != 0) {
        menu.selectControlsSite(0);
        if (menu.inputs.setSelectedSite)
            menu.inputs.setSelectedSite(0);
        if (RemotePasswordTimers* timers = RemotePasswordTimers::of(menu))
            timers->armFirstUnit();
        return;
    }
    menu.open(WindowName::RemotePass);
}

} // namespace

// Both timers are one-shot. The object name is what of() looks for among the owner's children.
RemotePasswordTimers::RemotePasswordTimers(MainMenu& menu, QObject* parent) : QObject(parent), menu_(menu)
{
    setObjectName("RemotePasswordTimers");
    firstUnitTimer.setSingleShot(true);
    secondRecordTimer.setSingleShot(true);
    connect(&firstUnitTimer, &QTimer::timeout, this, [this] { onFirstUnitTimer(); });
    connect(&secondRecordTimer, &QTimer::timeout, this, [this] { onSecondRecordTimer(); });
}

RemotePasswordTimers* RemotePasswordTimers::of(MainMenu& menu)
{
    return menu.owner()->findChild<RemotePasswordTimers*>("RemotePasswordTimers", Qt::FindDirectChildrenOnly);
}

void RemotePasswordTimers::armFirstUnit()
{
    // Starting a running timer restarts the count, so repeated entries open the window once, 2 s
    // after the last.
    firstUnitTimer.start(2000);
}

void RemotePasswordTimers::armSecondRecord(int ms)
{
    secondRecordTimer.start(ms);
}

void RemotePasswordTimers::onFirstUnitTimer()
{
    firstUnitTimer.stop();
    menu_.open(WindowName::RemotePass);
}

// The second remote-password record follows the first. Until it is written the
// old password still opens the unit through it: a full queue is tried again a
// little later, any other refusal (or a queue that stays full) is told.
void RemotePasswordTimers::onSecondRecordTimer()
{
    secondRecordTimer.stop();
    // Nothing owed any more: the link went (and the user was told) while the
    // timer ran; the second record never goes out on a later link.
    if (menu_.state.commands.passwords.RemotePasswordWrite != PasswordWrite::Pending) {
        tries_ = 0;
        return;
    }
    const RequestResult r = RequestTask(menu_.engine, Task::SetRemotePassword2);
    if (r) {
        tries_ = 0;
        return;
    }
    // Example: with SecondRecordTries 10, the first nine full queues are retried 700 ms apart. The
    // tenth full queue, or any other refusal at once, marks the write Refused and shows the
    // message.
    if (r.refusal == Refusal::QueueFull && ++tries_ < SecondRecordTries) {
        secondRecordTimer.start(700);
        return;
    }
    tries_ = 0;
    menu_.state.commands.passwords.RemotePasswordWrite = PasswordWrite::Refused;
    // The refusal's own message, if there is one, comes before the fixed text, separated by a
    // blank line.
    menu_.ui.ShowPlatformMessage(MessageIcon::Exclamation, QString(),
                                 r.message.isEmpty() ? SecondRecordNotSentText
                                                     : r.message + "\r\n\r\n" + SecondRecordNotSentText);
}

void InstallConnectionMenu(MainMenu& menu)
{
    MainMenu* m = &menu;
    menu.setEntryHandler(MenuName::MCommDial, [m] { dialEntry(*m); });
    menu.setEntryHandler(MenuName::MCommHang, [m] { hangupEntry(*m); });
    menu.setEntryHandler(MenuName::MCommInit, [m] { initModemEntry(*m); });
    menu.setEntryHandler(MenuName::MReScan, [m] { rescanEntry(*m); });
    // With no local password yet, the NewPassword window opens; otherwise UnitPassword opens.
    menu.setEntryHandler(MenuName::MSUnitPwrd, [m] {
        m->open(MainMenu::text(m->inputs.localPassword).isEmpty() ? WindowName::NewPassword : WindowName::UnitPassword);
    });
    menu.setEntryHandler(MenuName::MRemotePass, [m] { remoteAccessPasswordEntry(*m); });
    // Only the first install creates the timers. The owner, as their Qt parent, deletes them.
    if (!RemotePasswordTimers::of(menu))
        new RemotePasswordTimers(menu, menu.owner());
}

} // namespace kv
