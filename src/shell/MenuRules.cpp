/*
 * Computes menu states, menu captions, the viewer an Open selection goes to, and the first window
 * placement. Each is a plain function of the caller's values, and nothing is kept between calls.
 * Only CommMenuOnOpen starts from states the caller passes in.
 */
#include "shell/MenuRules.h"

#include "link/Lines.h"

#include <QStringList>
#include <cstdint>

namespace kv {

CommMenuState CommMenuOnOpen(CommMenuState s, int connectionType, int socketState, bool serialOpen)
{
    // Type 0 disables dial, hang up and modem init. Type 100 sets the entries from the socket, and
    // serial types 1 to 99 set only rescan. Any other type returns the states unchanged.
    if (connectionType == 0) {
        s.dial = s.hangup = s.initModem = false;
    } else if (connectionType == 100) {
        const bool active = socketState == SocketState::Connecting || socketState == SocketState::Connected
            || socketState == SocketState::Closing;
        s.hangup = active;
        s.dial = !active;
        s.rescan = active;
    } else if (connectionType >= 1 && connectionType <= 99) {
        s.rescan = serialOpen;
    }
    return s;
}

SetupMenuState SetupMenuOnOpen(const QString& option, int siteListIndex, int flags)
{
    SetupMenuState s;
    // Call operation also needs the site list to have no selection past the first entry, so the
    // index is 0 or -1.
    s.callOperation = option != InterfaceOption::None && option != InterfaceOption::Bluetooth && siteListIndex <= 0;
    const bool busy = (flags & 0x10) != 0;
    if (option == InterfaceOption::Cellular) {
        s.interfaceCaption = "&GPRS Settings";
        s.interfaceEnabled = true;
    } else if (option == InterfaceOption::Ethernet) {
        s.interfaceCaption = "&Ethernet Settings";
        s.interfaceEnabled = !busy;
    } else if (option == InterfaceOption::Wifi) {
        s.interfaceCaption = "&Wireless Settings";
        s.interfaceEnabled = !busy;
    }
    return s;
}

ApplicationMenuState ApplicationMenuOnOpen(int f, int statusWord, int framingMode, int framingFormat)
{
    ApplicationMenuState s;
    const int low = statusWord & 0xFF;
    const bool e1 = framingMode == 1;
    const bool e1WithoutMultiframe = e1 && framingFormat < 3;
    s.priCapture = (f & 0x26) == 0;
    if (e1) {
        s.signalingCaption = "30 Channel &Signaling";
        s.signalingCaptureCaption = "30 Channel Signaling &Capture ";
        s.signaling = framingFormat >= 3;
    } else {
        s.signalingCaption = "24 Channel &Signaling";
        s.signalingCaptureCaption = "24 Channel Signaling &Capture ";
        s.signaling = true;
    }
    // Capture needs flag 0x80 set and flags 0x02 to 0x08 clear. Bit 0x80 of the status low byte
    // must be clear, unless flag 0x20 is set. E1 with framing format below 3 rules it out.
    s.signalingCapture = (f & 0x80) != 0 && (f & 0x0E) == 0 && ((low & 0x80) == 0 || (f & 0x20) != 0)
        && !e1WithoutMultiframe;
    s.singleChannel = (f & 0x2A) == 0;
    s.channelScan = (f & 0x2C) == 0;
    return s;
}

OpenTarget ClassifyOpenFileNames(const QString& names)
{
    // Only the last name is checked. Its last 12 characters hold the prefix, so "/d/KVB_0001.DAT"
    // gives "KVB_".
    if (names.size() < 12 || !names.endsWith(".DAT"))
        return OpenTarget::None;
    const QString prefix = names.mid(names.size() - 12, 4);
    const bool several = names.split(QChar(0)).size() > 1;
    if (prefix == "KVA_")
        return OpenTarget::PriCapture;
    if (prefix == "KVB_")
        return several ? OpenTarget::OneSignalingOnly : OpenTarget::CapturedSignaling;
    if (prefix == "KVC_")
        return several ? OpenTarget::OneResultsOnly : OpenTarget::SavedResults;
    return OpenTarget::None;
}

QString OpenWarningText(OpenTarget refusal)
{
    if (refusal == OpenTarget::OneSignalingOnly)
        return "KV II \"Captured Signaling Data Files\" can be opened only one at a time.   \r\n";
    if (refusal == OpenTarget::OneResultsOnly)
        return "KV II \"Saved Results Files\" can be opened only one at a time.   \r\n";
    if (refusal == OpenTarget::None)
        return UnknownOpenNameText;
    return {};
}

QString JoinOpenFileNames(const QStringList& paths)
{
    // Zero paths give an empty text and one path passes through. Otherwise the first path's
    // directory leads, then each base name: "/a/x" and "/a/y" give "/a", "x", "y", joined by NUL.
    if (paths.size() <= 1)
        return paths.value(0);
    const QString dir = paths.first().section('/', 0, -2);
    QStringList parts{dir.isEmpty() ? QString("/") : dir};
    for (const QString& p : paths)
        parts << p.section('/', -1);
    return parts.join(QChar(0));
}

MainPlacement MainWindowLoadPlacement(int screenWidth, int screenHeight, int frameWidth, int frameHeight)
{
    MainPlacement p;
    // On a large screen the window is centred. For a 12000 by 9000 screen with a 120 by 900 frame,
    // it is 9960 by 7850 at left 1020 and top 575.
    if (screenHeight > 6830 && screenWidth > 9720) {
        p.smallScreen = false;
        p.height = frameHeight + MainClientHeight;
        p.width = frameWidth + MainClientWidth;
        p.left = screenWidth / 2 - p.width / 2;
        p.top = screenHeight / 2 - p.height / 2;
    } else {
        p.smallScreen = true;
        p.left = 0;
        p.top = 0;
        p.height = frameHeight + MainClientHeight >= screenHeight ? screenHeight : frameHeight + MainClientHeight;
        p.width = MainClientWidth >= screenWidth ? screenWidth : frameWidth + MainClientWidth;
    }
    return p;
}

} // namespace kv
