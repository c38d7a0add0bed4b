/*
 * Declares two adapters over the same kind of ShellWindows set. ShellLinkLossView implements the
 * link-loss controller's LinkLossView interface, and ShellStatusPollView implements the status
 * decoder's StatusPollShell. Both hold ProgramState and UiServices by reference and keep their own
 * copy of ShellWindows, so setWindows must be called again on each view whenever a panel is
 * created or replaced. The status-poll view also holds the LinkLoss controller, which owns the
 * link-up display.
 */
#pragma once
// What the link code changes in the main window, the controls panel and the
// Results and Events panels, implemented over those windows: the link-loss and
// link-up display, and the status decoder's reach into the shell.

#include "link/LinkLossView.h"
#include "link/StatusPoll.h"

#include <functional>

namespace kv {

// Forward declarations are enough here, because the header uses only pointers and references; the
// .cpp includes the full types.
struct ProgramState;
class UiServices;
class MailboxRegistry;
class MDIMenu;
class ControlsForm;
class Results;
class Events;
class LinkLoss;
class ModalWindows;

// The windows the views reach; any of them may be missing.
struct ShellWindows {
    // Non-owning pointers, any of which may be null; the views then skip the work or return an
    // empty, false or null result.
    MDIMenu* main = nullptr;
    ControlsForm* controls = nullptr;
    Results* results = nullptr;
    Events* events = nullptr;
    // Windows opened by name, outside the fixed panels.
    std::function<bool(const QString&)> windowOpen;
    std::function<void(const QString&)> closeWindow;
    std::function<void(const QString&)> showWindow;
    // The modal windows shown now: posts reach them, hiding ends their loop.
    ModalWindows* modal = nullptr;
};

// Also used outside the views; a value the switch does not list gives an empty name.
QString UnitMenuName(UnitMenu menu);

class ShellLinkLossView : public LinkLossView {
public:
    ShellLinkLossView(ProgramState& state, UiServices& ui, MailboxRegistry& mailboxes, ShellWindows windows);
    void setWindows(ShellWindows windows) { w_ = std::move(windows); }

    bool menuEnabled(UnitMenu menu) const override;
    void setMenuEnabled(UnitMenu menu, bool enabled) override;
    QString menuCaption(UnitMenu menu) const override;
    void setMenuCaption(UnitMenu menu, const QString& caption) override;

    void setControlEnabled(PanelControl control, bool enabled) override;
    void setFramingCaption(const QString& text) override;
    void setLineCodingCaption(const QString& text) override;
    void setSiteWidth(int twips) override;
    void setSiteCaption(const QString& text) override;
    void setSitePictureVisible(bool visible) override;
    void setSiteDropDownVisible(bool visible) override;
    void fillSiteList(const QStringList& names, int selected) override;

    EventsView* eventsPanel() override;
    ResultsView* resultsPanel() override;

    bool windowOpen(const QString& name) const override;
    void postMailbox(const QString& window, const QString& code) override;
    void unloadWindow(const QString& name) override;
    bool windowVisible(const QString& name) const override;
    void hideWindow(const QString& name) override;
    void showWaitBox(const QString& text) override;

    void clearEventGroupReadFlags() override;
    void clearUsbDrivePresent() override;

private:
    ProgramState& state_;
    UiServices& ui_;
    MailboxRegistry& mailboxes_;
    ShellWindows w_;
};

class ShellStatusPollView : public StatusPollShell {
public:
    ShellStatusPollView(ProgramState& state, UiServices& ui, LinkLoss& loss, ShellWindows windows);
    void setWindows(ShellWindows windows) { w_ = std::move(windows); }

    void ShowLinkUpState() override;
    void RequestSiteScan() override;
    int FramingMode() const override;
    int FramingFormat() const override;
    void SetFramingFormat(int format) override;
    QString SiteName() const override;
    QString FramingCaption() const override;
    void SetFramingCaption(const QString& text) override;
    QString SiteCaption() const override;
    void SetSiteCaption(const QString& text) override;
    bool MenuEnabled(Menu menu) const override;
    void SetMenuEnabled(Menu menu, bool enabled) override;
    void Beep() override;
    void UnloadFlashDrive() override;
    void ReopenFlashDrive() override;
    bool OldFirmwareWarningPending() const override;
    void ClearOldFirmwareWarning() override;
    void ShowOldFirmware() override;
    // Counts the login as done when either a local or a remote login has succeeded.
    bool LoginDone() const override { return state_.access.LocalLoginDone || state_.access.RemoteLoginDone; }

private:
    ProgramState& state_;
    UiServices& ui_;
    LinkLoss& loss_;
    ShellWindows w_;
};

} // namespace kv
