#pragma once
// What link establishment and the link-loss clean-up change outside the front
// panel: the unit menus of the main window, the controls panel, the Results and
// Events panels, and the windows that are told, closed or hidden when the link
// is lost. The program implements it over its windows; every operation does
// nothing by default, so a window that does not exist yet is simply not touched.

#include "core/EventRecord.h"
#include "core/WindowNames.h"
#include "core/ResultsRecord.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace kv {

// Entries of the main window's menus that follow the link state.
enum class UnitMenu {
    MView,
    MSetup,
    MHistory,
    MGraph,
    MApplication,
    MFlashDrive,
    MDownload,
    MCommDial,
    MCommHang,
    MSUnitPwrd,
    MRemotePass,
    MFlashMenu,
};

// Controls of the controls panel (ControlsForm) that are enabled and disabled.
enum class PanelControl {
    ClrEvntMem,
    ClrResults,
    frmFraming,
    frmLineCode,
    frmSite,
};

// The windows the clean-up reaches.
namespace LinkWindow {
namespace W = WindowName;
// Closed when the link is lost, in this order. The print dialog's file
// dialog closes as on Cancel: the print dialog, told of the loss, has no
// report of the unit left to print.
inline const QStringList ClosedOnLinkLoss{W::MboxFrm,     W::FileIO,       W::History, W::Graph,   W::PRIMon,
                                          W::CaptSig,     W::FuncTraf,     W::FuncTrafE1, W::BERTesting,
                                          W::NewPassword, W::UnitPassword, W::SigCapt, W::ChanScan,
                                          W::SysWarningForm, W::DisInput};
// Hidden (not closed) when the link is lost.
inline const QStringList SetupWindows{W::SetupSite, W::SetupNetwork, W::SetupMisc, W::SetupCall,
                                      W::SetupHrdw, W::SetupGPRS,    W::SetupIP,   W::SetupWIFI};
} // namespace LinkWindow

class LinkLossView {
public:
    virtual ~LinkLossView() = default;

    // ---- main window menus
    virtual bool menuEnabled(UnitMenu) const { return false; }
    virtual void setMenuEnabled(UnitMenu, bool) {}
    virtual QString menuCaption(UnitMenu) const { return {}; }
    virtual void setMenuCaption(UnitMenu, const QString&) {}

    // ---- controls panel
    virtual void setControlEnabled(PanelControl, bool) {}
    virtual void setFramingCaption(const QString&) {}       // lblFraming
    virtual void setLineCodingCaption(const QString&) {}    // lblLineCoding
    virtual void setSiteWidth(int /*twips*/) {}             // Site and picSite
    virtual void setSiteCaption(const QString&) {}          // Site
    virtual void setSitePictureVisible(bool) {}             // picSite
    virtual void setSiteDropDownVisible(bool) {}            // picDropDown
    // cbxSite: emptied, filled with the names, and the entry selected while the
    // list is disabled, so that its click handler ignores the selection.
    virtual void fillSiteList(const QStringList& /*names*/, int /*selected*/) {}

    // ---- the Events and Results panels (null while they do not exist)
    virtual EventsView* eventsPanel() { return nullptr; }
    virtual ResultsView* resultsPanel() { return nullptr; }

    // ---- other windows, by name
    virtual bool windowOpen(const QString&) const { return false; }
    virtual void postMailbox(const QString& /*window*/, const QString& /*code*/) {}
    virtual void unloadWindow(const QString&) {}            // runs its own unload handler
    virtual bool windowVisible(const QString&) const { return false; }
    virtual void hideWindow(const QString&) {}
    // Modal wait box DisInput with the message; returns when it is closed.
    virtual void showWaitBox(const QString&) {}

    // ---- flags of other groups
    // SiteEventsRead, NetworkEventsRead, MiscEventsRead and CallOperationRead
    // (not the GPRS, Ethernet and WiFi flags).
    virtual void clearEventGroupReadFlags() {}
    virtual void clearUsbDrivePresent() {}
};

} // namespace kv
