/*
 * LinkLoss takes over the engine's link-loss and restart hooks once install runs, and turns the
 * front panel to its link-down look: the print windows hear of the loss, lamps 0 to 6 go grey,
 * link windows are unloaded or hidden, the unit menus are disabled and the event and result
 * displays are cleared. ShowLinkUpState does the reverse when a link comes up, enabling menus by
 * the access held and filling the site list from the last daisy-chain scan. DisableLinkForErrors
 * and UnloadFrontpanel cover a link disabled for errors and the relay server's disconnect. Every
 * view call goes through panels(), which falls back to a default-constructed view when none was
 * given.
 */
#include "link/LinkLoss.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "link/LinkEngine.h"
#include "link/LinkLossView.h"
#include "link/UnitIdentification.h"

#include <algorithm>

namespace kv {

namespace {
// Site control width without the site drop-down list; the narrower width below is used when the
// list is shown.
constexpr int SiteWidthTwips = 3375;
constexpr int SiteWidthWithListTwips = 3060;
const QString CR("\r");
} // namespace

// The view may be null; panels() then serves every call.
LinkLoss::LinkLoss(LinkEngine& engine, LinkLossView* view) : engine_(engine), view_(view) {}

// Until this runs, the engine's own HandleLinkLost and RestartLink only clear LinkEstablished and
// set the caption.
void LinkLoss::install()
{
    engine_.onHandleLinkLost = [this] { HandleLinkLost(); };
    engine_.onRestartLink = [this] { RestartLink(); };
}

LinkLossView& LinkLoss::panels()
{
    // One static view shared by every LinkLoss made without a view.
    static LinkLossView none;
    return view_ ? *view_ : none;
}

void LinkLoss::RestartLink()
{
    // Link establishment starts first: the clean-up then runs while task 4 is
    // current and waits for its first time-out, so nothing the clean-up does
    // (posting "D", unloading windows) can start another task ahead of it.
    engine_.StartTask(Task::Link);
    engine_.ui().SetPointer(Pointer::Default);
    engine_.state().logon.ScanSitesPending = true;
    HandleLinkLost();
}

void LinkLoss::HandleLinkLost()
{
    ProgramState& state = engine_.state();
    LinkLossView& v = panels();
    state.unit.EntriesAheadOfLink = false;

    if (v.windowOpen(WindowName::PrintFrm))
        v.postMailbox(WindowName::PrintFrm, mailboxString(PrintFrmCode::LinkLost));
    if (v.windowOpen(WindowName::PrintAbt))
        v.postMailbox(WindowName::PrintAbt, mailboxString(PrintCode::Ended));

    // The USB lamp (7) is left as it is.
    if (LinkDisplay* display = engine_.display())
        for (int lamp = 0; lamp <= 6; ++lamp)
            display->setLamp(lamp, state.colours.OffLedColour);

    // Each of these is unloaded only when open.
    for (const QString& window : LinkWindow::ClosedOnLinkLoss)
        if (v.windowOpen(window))
            v.unloadWindow(window);

    // The call-operation window is unloaded for good; the others are hidden
    // and keep their contents.
    state.logon.UnloadingSetupForms = true;
    // SetupCall is unloaded without checking whether it is open, and the flag is raised only for
    // the length of that unload, so code reading it sees it set just then.
    v.unloadWindow(WindowName::SetupCall);
    state.logon.UnloadingSetupForms = false;
    for (const QString& window : LinkWindow::SetupWindows)
        if (v.windowVisible(window))
            v.hideWindow(window);

    v.clearEventGroupReadFlags();
    v.clearUsbDrivePresent();
    ShowLinkDownState();
    ClearLinkDisplays();
    // Hooks run last, after LinkEstablished was cleared and the displays emptied; empty hooks are
    // skipped.
    for (const auto& hook : linkLostHooks)
        if (hook)
            hook();
}

void LinkLoss::ShowLinkDownState()
{
    if (LinkDisplay* display = engine_.display())
        display->setLinkCaption("Kelvara Link Down");
    engine_.ui().SetPointer(Pointer::Default);
    LinkLossView& v = panels();
    // Eight unit menus go off; dialling and hang-up stay on so a new connection can be made.
    for (UnitMenu m : {UnitMenu::MView, UnitMenu::MSetup, UnitMenu::MHistory, UnitMenu::MGraph,
                       UnitMenu::MApplication, UnitMenu::MFlashDrive, UnitMenu::MDownload, UnitMenu::MFlashMenu})
        v.setMenuEnabled(m, false);
    v.setMenuEnabled(UnitMenu::MCommDial, true);
    v.setMenuEnabled(UnitMenu::MCommHang, true);
}

void LinkLoss::ClearLinkDisplays()
{
    ProgramState& state = engine_.state();
    LinkLossView& v = panels();
    const std::uint32_t grey = state.colours.OffLedColour;
    // With LinkEstablished false, the engine's lamp painting leaves lamps 0, 1, 5 and the
    // bit-error-rate lamps at the off colour on every tick.
    state.unit.LinkEstablished = false;

    for (PanelControl c : {PanelControl::ClrEvntMem, PanelControl::ClrResults, PanelControl::frmFraming,
                           PanelControl::frmLineCode, PanelControl::frmSite})
        v.setControlEnabled(c, false);
    v.setFramingCaption(QString());
    v.setLineCodingCaption(QString());
    v.setSiteWidth(SiteWidthTwips);
    v.setSiteCaption(QString());
    v.setSitePictureVisible(true);

    // Reset even when there is no events panel to clear.
    state.events.EventCount = 0;
    if (EventsView* events = v.eventsPanel())
        ClearEventsDisplay(*events, state.events, grey);
    if (ResultsView* results = v.resultsPanel())
        ClearResultsDisplay(*results, grey);
}

QString LinkLoss::DisabledMessage(int connectionType)
{
    // The connection type is printed after "COM": type 2 gives "COM2.", and the paragraphs are
    // split by two CRs.
    return "The communication link has been disabled due to excessive errors on COM"
        + QString::number(connectionType) + "." + CR + CR
        + "The Serial Port settings in the Options menu should"
          " match the Kelvara baud rate and also the modem's settings if a modem is being used"
          " to connect to a remote Kelvara."
        + CR + CR
        + "If, after correcting the problem, the communication link remains disabled, it can be enabled by"
          " pressing the \"Restart Link\" button on the Status Bar.";
}

void LinkLoss::DisableLinkForErrors()
{
    ProgramState& state = engine_.state();
    // Set before the box is posted: link establishment ignores what arrives meanwhile.
    state.unit.CurrentLinkState = LinkState::DisabledByErrors;
    engine_.ui().PostPlatformMessage(MessageIcon::Exclamation, QString(),
                                     DisabledMessage(state.port.ConnectionType));
    if (LinkDisplay* display = engine_.display()) {
        // A visible restart button makes each tick count toward flipping the link bevel between
        // inset and raised every LinkStartTicks ticks.
        display->setRestartButtonVisible(true);
        display->setLinkCaption("Data Link DISABLED");
    }
}

void LinkLoss::ShowLinkUpState()
{
    ProgramState& state = engine_.state();
    const LogonState& logon = state.logon;
    const AccessState& access = state.access;
    LinkLossView& v = panels();

    if (LinkDisplay* display = engine_.display())
        display->setLinkCaption(QString());
    engine_.ui().SetPointer(Pointer::Default);
    for (UnitMenu m : {UnitMenu::MView, UnitMenu::MSetup, UnitMenu::MHistory, UnitMenu::MGraph,
                       UnitMenu::MApplication})
        v.setMenuEnabled(m, true);
    v.setMenuEnabled(UnitMenu::MCommDial, false);
    state.unit.LinkEstablished = true;
    state.unit.EntriesAheadOfLink = false;

    // In a remote session the clear controls and the download menu follow RemoteMayAccessData, and
    // the password menus are left untouched.
    if (IsRemoteSession(state)) {
        const bool data = access.RemoteMayAccessData;
        v.setControlEnabled(PanelControl::ClrResults, data);
        v.setControlEnabled(PanelControl::ClrEvntMem, data);
        v.setMenuEnabled(UnitMenu::MDownload, data);
    } else {
        const bool full = !access.ReadOnlyAccess;
        v.setMenuEnabled(UnitMenu::MDownload, full);
        v.setControlEnabled(PanelControl::ClrEvntMem, full);
        v.setControlEnabled(PanelControl::ClrResults, full);
        // Each password menu setting is written only when it differs from what the view reports.
        if (!v.menuEnabled(UnitMenu::MSUnitPwrd))
            v.setMenuEnabled(UnitMenu::MSUnitPwrd, true);
        if (!v.menuEnabled(UnitMenu::MRemotePass))
            v.setMenuEnabled(UnitMenu::MRemotePass, true);
        const QString caption = access.ReadOnlyAccess ? "Local &Password Login" : "Local &Password Setup";
        if (v.menuCaption(UnitMenu::MSUnitPwrd) != caption)
            v.setMenuCaption(UnitMenu::MSUnitPwrd, caption);
    }

    v.setControlEnabled(PanelControl::frmFraming, true);
    v.setControlEnabled(PanelControl::frmLineCode, true);
    v.setControlEnabled(PanelControl::frmSite, true);

    // The site display from the last scan of the daisy chain.
    const int count = std::clamp(logon.SiteCount, 0, int(logon.SiteNames.size()));
    if (count < 2) {
        v.fillSiteList({}, -1);
        v.setSiteWidth(SiteWidthTwips);
        // A later scan that finds a single unit puts the arrow away again.
        v.setSiteDropDownVisible(false);
        v.setSiteCaption(QString::fromLatin1(logon.SiteName));
    } else {
        v.setSiteWidth(SiteWidthWithListTwips);
        v.setSiteDropDownVisible(true);
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QString::fromLatin1(logon.SiteNames[i]);
        // A selection outside the chain, such as 3 when count is 3, leaves nothing selected and an
        // empty caption.
        const bool inChain = logon.SelectedSite >= 0 && logon.SelectedSite < count;
        v.fillSiteList(names, inChain ? logon.SelectedSite : -1);
        v.setSiteCaption(inChain ? names[logon.SelectedSite] : QString());
    }
    for (const auto& hook : linkUpHooks)
        if (hook)
            hook();
}

bool LinkLoss::UnloadFrontpanel()
{
    ProgramState& state = engine_.state();
    // Only connection type 100 with a connected socket and UseServer "YES" qualifies; otherwise
    // nothing starts and false is returned.
    if (state.port.ConnectionType != 100 || engine_.socket().state() != SocketState::Connected
        || state.port.UseServer != "YES")
        return false;
    // StartTask empties the queue, so no waiting work runs ahead of the disconnect.
    engine_.StartTask(Task::ServerDisconnect);
    state.logon.ScanSitesPending = true;
    // The disconnect task closes the box when it ends; only then does the panel unload.
    panels().showWaitBox("Disconnecting from Server.");
    return true;
}

} // namespace kv
