/*
 * Binds each live-test entry of the Application menu to the window it opens. The signaling entry
 * opens the E1 window when the framing mode reads 1. The single-channel capture and channel scan
 * entries must first pass the firmware revision check; when it fails, they show its message
 * instead of opening a window.
 */
#include "livetests/ui/LiveTestsMenu.h"
#include "core/MenuNames.h"
#include "core/WindowNames.h"

#include "core/UiServices.h"
#include "core/ui/MainMenu.h"
#include "livetests/FirmwareGate.h"

namespace kv {

namespace {

void gatedEntry(MainMenu& menu, bool scan)
{
    // The revision letter and number are read from the menu's inputs on every click, not once at
    // install.
    if (!FirmwareAllowsNewApplications(MainMenu::number(menu.inputs.revisionLetter),
                                       MainMenu::number(menu.inputs.revisionNumber))) {
        menu.ui.ShowPlatformMessage(MessageIcon::Exclamation, "Kelvara II", FirmwareGateMessage(scan));
        return;
    }
    menu.open(scan ? WindowName::ChanScan : WindowName::SigCapt);
    if (scan && menu.closeWindow)
        menu.closeWindow(WindowName::ChanScan);
}

} // namespace

void InstallLiveTestsMenu(MainMenu& menu)
{
    MainMenu* m = &menu;
    menu.setEntryHandler(MenuName::MISDN, [m] { m->open(WindowName::PRIMon); });
    menu.setEntryHandler(MenuName::MBERTesting, [m] { m->open(WindowName::BERTesting); });
    menu.setEntryHandler(MenuName::MFuncTraf, [m] {
        m->open(MainMenu::number(m->inputs.framingMode) == 1 ? WindowName::FuncTrafE1 : WindowName::FuncTraf);
    });
    menu.setEntryHandler(MenuName::MCaptSig, [m] { m->open(WindowName::CaptSig); });
    menu.setEntryHandler(MenuName::MScCaptSig, [m] { gatedEntry(*m, false); });
    menu.setEntryHandler(MenuName::MChanScan, [m] { gatedEntry(*m, true); });
}

} // namespace kv
