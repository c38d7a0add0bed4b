/*
 * Implements the two views the link code drives, turning abstract menu and control identifiers
 * into the main window's menu entries and the controls panel's widgets. Methods check that the
 * window they use is in the ShellWindows set, and otherwise do nothing or return an empty, false
 * or null result, so either view can run before the panels exist. Caption writes go through
 * setTextIfDifferent, so an unchanged caption is never set again. Work the status decoder starts
 * inside its own handler, such as reopening the flash-drive window or showing the old-firmware
 * warning, is moved to the event loop instead of running in place.
 */
#include "shell/ui/ShellViews.h"
#include "core/MenuNames.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/ResultsRecord.h"
#include "core/UiServices.h"
#include "shell/ui/ControlsForm.h"
#include "shell/ui/Events.h"
#include "shell/ui/MDIMenu.h"
#include "core/ui/ModalWindows.h"
#include "shell/ui/Results.h"
#include "link/LinkLoss.h"
#include "core/Mailbox.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace kv {

// Turns each UnitMenu value into the entry name the main window keys its menu entries by. A value
// the switch does not list gives an empty string, which is passed on to the main window's lookups
// unchanged.
QString UnitMenuName(UnitMenu menu)
{
    switch (menu) {
    case UnitMenu::MView: return MenuName::MView;
    case UnitMenu::MSetup: return MenuName::MSetup;
    case UnitMenu::MHistory: return MenuName::MHistory;
    case UnitMenu::MGraph: return MenuName::MGraph;
    case UnitMenu::MApplication: return MenuName::MApplication;
    case UnitMenu::MFlashDrive: return MenuName::MFlashDrive;
    case UnitMenu::MDownload: return MenuName::MDownload;
    case UnitMenu::MCommDial: return MenuName::MCommDial;
    case UnitMenu::MCommHang: return MenuName::MCommHang;
    case UnitMenu::MSUnitPwrd: return MenuName::MSUnitPwrd;
    case UnitMenu::MRemotePass: return MenuName::MRemotePass;
    case UnitMenu::MFlashMenu: return MenuName::MFlashMenu;
    }
    return {};
}

namespace {
// A null label is ignored. If the label already shows the text, setText is skipped, so rewriting
// the same caption does nothing.
void setTextIfDifferent(QLabel* label, const QString& text)
{
    if (label && label->text() != text)
        label->setText(text);
}
} // namespace

// ---------------------------------------------------------------- link-loss view

ShellLinkLossView::ShellLinkLossView(ProgramState& state, UiServices& ui, MailboxRegistry& mailboxes,
                                     ShellWindows windows)
    : state_(state), ui_(ui), mailboxes_(mailboxes), w_(std::move(windows))
{
}

// Without a main window this is false, so a missing menu reads as disabled.
bool ShellLinkLossView::menuEnabled(UnitMenu menu) const
{
    return w_.main && w_.main->entryEnabled(UnitMenuName(menu));
}

void ShellLinkLossView::setMenuEnabled(UnitMenu menu, bool enabled)
{
    if (w_.main)
        w_.main->setEntryEnabled(UnitMenuName(menu), enabled);
}

QString ShellLinkLossView::menuCaption(UnitMenu menu) const
{
    return w_.main ? w_.main->entryCaption(UnitMenuName(menu)) : QString();
}

void ShellLinkLossView::setMenuCaption(UnitMenu menu, const QString& caption)
{
    if (w_.main)
        w_.main->setEntryCaption(UnitMenuName(menu), caption);
}

void ShellLinkLossView::setControlEnabled(PanelControl control, bool enabled)
{
    ControlsForm* c = w_.controls;
    if (!c)
        return;
    QWidget* target = nullptr;
    switch (control) {
    case PanelControl::ClrEvntMem: target = c->ClrEvntMem; break;
    case PanelControl::ClrResults: target = c->ClrResults; break;
    case PanelControl::frmFraming: target = c->frmFraming; break;
    case PanelControl::frmLineCode: target = c->frmLineCode; break;
    case PanelControl::frmSite: target = c->frmSite; break;
    }
    // isEnabledTo(c) gives the control's own enabled state inside the panel and ignores whether
    // the panel itself is disabled. setEnabled runs only when that state differs. A PanelControl
    // the switch does not list leaves target null and nothing happens.
    if (target && target->isEnabledTo(c) != enabled)
        target->setEnabled(enabled);
}

void ShellLinkLossView::setFramingCaption(const QString& text)
{
    if (w_.controls)
        setTextIfDifferent(w_.controls->lblFraming, text);
}

void ShellLinkLossView::setLineCodingCaption(const QString& text)
{
    if (w_.controls)
        setTextIfDifferent(w_.controls->lblLineCoding, text);
}

void ShellLinkLossView::setSiteWidth(int twips)
{
    if (w_.controls)
        w_.controls->setSiteWidth(twips);
}

void ShellLinkLossView::setSiteCaption(const QString& text)
{
    if (w_.controls)
        setTextIfDifferent(w_.controls->Site, text);
}

void ShellLinkLossView::setSitePictureVisible(bool visible)
{
    if (w_.controls)
        w_.controls->picSite->setVisible(visible);
}

void ShellLinkLossView::setSiteDropDownVisible(bool visible)
{
    if (w_.controls)
        w_.controls->picDropDown->setVisible(visible);
}

void ShellLinkLossView::fillSiteList(const QStringList& names, int selected)
{
    if (w_.controls)
        w_.controls->fillSiteList(names, selected);
}

EventsView* ShellLinkLossView::eventsPanel() { return w_.events; }

ResultsView* ShellLinkLossView::resultsPanel() { return w_.results; }

// The message box always counts as open, so the clean-up can always send it through unloadWindow.
// Any other name counts as open when the mailbox registry has it loaded or the shell's windowOpen
// callback reports it.
bool ShellLinkLossView::windowOpen(const QString& name) const
{
    if (name == WindowName::MboxFrm)
        return true; // closing a box that is not shown does nothing
    return mailboxes_.isLoaded(name) || (w_.windowOpen && w_.windowOpen(name));
}

// The code goes to a loaded mailbox window first. It is posted to the modal window of that name
// only when no mailbox took it and a modal set exists.
void ShellLinkLossView::postMailbox(const QString& window, const QString& code)
{
    if (!mailboxes_.postIfLoaded(window, code) && w_.modal)
        w_.modal->post(window, code);
}

// The message box is closed through UiServices, not the closeWindow callback, matching its special
// case in windowOpen.
void ShellLinkLossView::unloadWindow(const QString& name)
{
    if (name == WindowName::MboxFrm) {
        ui_.CloseMessageBox();
        return;
    }
    if (w_.closeWindow)
        w_.closeWindow(name);
}

// Windows reached through their mailbox (the setup windows) are hidden, never
// destroyed; a modal one ends its modal show (done(0)).
bool ShellLinkLossView::windowVisible(const QString& name) const
{
    // A modal window shown now counts as visible before the registry is asked. Otherwise the
    // registry's window must be a QWidget that is visible now; a null or non-widget result gives
    // false.
    if (w_.modal && w_.modal->isOpen(name))
        return true;
    const auto* w = dynamic_cast<const QWidget*>(mailboxes_.window(name));
    return w && w->isVisible();
}

void ShellLinkLossView::hideWindow(const QString& name)
{
    if (w_.modal && w_.modal->close(name))
        return;
    auto* w = dynamic_cast<QWidget*>(mailboxes_.window(name));
    // qobject_cast on a null pointer gives null, so a name with no window skips both branches.
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->done(QDialog::Rejected);
    else if (w)
        w->hide();
}

void ShellLinkLossView::showWaitBox(const QString& text)
{
    ui_.ShowWaitBox(text, {});
}

void ShellLinkLossView::clearEventGroupReadFlags()
{
    // Only these four read flags are reset; any other field of ParameterReadFlags keeps its value.
    ParameterReadFlags& f = state_.shell.readFlags;
    f.SiteEventsRead = false;
    f.NetworkEventsRead = false;
    f.MiscEventsRead = false;
    f.CallOperationRead = false;
}

void ShellLinkLossView::clearUsbDrivePresent()
{
    state_.poll.UsbDrivePresent = false;
}

// ---------------------------------------------------------------- status-poll view

ShellStatusPollView::ShellStatusPollView(ProgramState& state, UiServices& ui, LinkLoss& loss, ShellWindows windows)
    : state_(state), ui_(ui), loss_(loss), w_(std::move(windows))
{
}

// The link-up display belongs to the LinkLoss controller, so this view only forwards the call.
void ShellStatusPollView::ShowLinkUpState() { loss_.ShowLinkUpState(); }

// Only raises the flag; the scan itself happens at the next link start, when LogonState's flag is
// read.
void ShellStatusPollView::RequestSiteScan() { state_.logon.ScanSitesPending = true; }

int ShellStatusPollView::FramingMode() const { return state_.logon.FramingMode; }

int ShellStatusPollView::FramingFormat() const { return state_.logon.FramingFormat; }

void ShellStatusPollView::SetFramingFormat(int format) { state_.logon.FramingFormat = format; }

// SiteName is held as bytes and read as Latin-1, so each byte becomes exactly one character.
QString ShellStatusPollView::SiteName() const { return QString::fromLatin1(state_.logon.SiteName); }

QString ShellStatusPollView::FramingCaption() const
{
    // The caption is read from the panel label itself; without the controls panel it reads as
    // empty.
    return w_.controls ? w_.controls->lblFraming->text() : QString();
}

void ShellStatusPollView::SetFramingCaption(const QString& text)
{
    if (w_.controls)
        setTextIfDifferent(w_.controls->lblFraming, text);
}

QString ShellStatusPollView::SiteCaption() const
{
    return w_.controls ? w_.controls->Site->text() : QString();
}

void ShellStatusPollView::SetSiteCaption(const QString& text)
{
    if (w_.controls)
        setTextIfDifferent(w_.controls->Site, text);
}

namespace {
// Lists only the three menus the status decoder changes, with the same entry names UnitMenuName
// gives them. Any other value gives an empty name.
QString pollMenuName(StatusPollShell::Menu menu)
{
    switch (menu) {
    case StatusPollShell::MFlashDrive: return MenuName::MFlashDrive;
    case StatusPollShell::MFlashMenu: return MenuName::MFlashMenu;
    case StatusPollShell::MDownload: return MenuName::MDownload;
    }
    return {};
}
} // namespace

bool ShellStatusPollView::MenuEnabled(Menu menu) const
{
    return w_.main && w_.main->entryEnabled(pollMenuName(menu));
}

void ShellStatusPollView::SetMenuEnabled(Menu menu, bool enabled)
{
    if (w_.main)
        w_.main->setEntryEnabled(pollMenuName(menu), enabled);
}

void ShellStatusPollView::Beep() { QApplication::beep(); }

void ShellStatusPollView::UnloadFlashDrive()
{
    if (w_.closeWindow)
        w_.closeWindow(WindowName::FlashDrive);
}

void ShellStatusPollView::ReopenFlashDrive()
{
    // The close happens at once. Only the show is delayed.
    UnloadFlashDrive();
    // Shown again 100 ms later, from the event loop rather than inside the decoder.
    auto show = w_.showWindow;
    QTimer::singleShot(100, [show] {
        if (show)
            show(WindowName::FlashDrive);
    });
}

bool ShellStatusPollView::OldFirmwareWarningPending() const
{
    return state_.logon.OldFirmwareWarningPending;
}

void ShellStatusPollView::ClearOldFirmwareWarning()
{
    state_.logon.OldFirmwareWarningPending = false;
}

void ShellStatusPollView::ShowOldFirmware()
{
    // Decided inside the status poll's handler: shown after it returned.
    UiServices& ui = ui_;
    ui_.Post([&ui] { ui.ShowOldFirmwareWarning(true); });
}

} // namespace kv
