#pragma once
// The main window's menu rules as plain functions over the program state: what
// each menu enables and how it captions its entries when the user opens it,
// which viewer File > Open hands a selection to, and the window's placement at
// load. The firmware gate of the newer live applications and the interface
// option texts belong to their parts of the program.

#include "livetests/FirmwareGate.h"
#include "setup/InterfaceOption.h"

#include <QByteArray>
#include <QString>

namespace kv {

// ---- Communications menu ----
struct CommMenuState {
    bool dial = true;
    bool hangup = true;
    bool initModem = true;
    bool rescan = true;
};
// The states after the menu opened; entries a rule leaves alone keep `current`.
CommMenuState CommMenuOnOpen(CommMenuState current, int connectionType, int socketState, bool serialOpen);

// ---- Setup menu ----
struct SetupMenuState {
    bool callOperation = false;
    QString interfaceCaption;   // "&GPRS Settings", "&Ethernet Settings", "&Wireless Settings" or ""
    bool interfaceEnabled = false;
};
// siteListIndex: the selection of the site list (-1 without a list).
SetupMenuState SetupMenuOnOpen(const QString& interfaceOptionText, int siteListIndex, int unitStatusFlags);

// ---- Application menu ----
struct ApplicationMenuState {
    bool priCapture = false;
    bool signaling = false;
    bool signalingCapture = false;
    bool singleChannel = false;
    bool channelScan = false;
    QString signalingCaption;       // "24 Channel &Signaling" / "30 Channel &Signaling"
    QString signalingCaptureCaption; // with a trailing blank
};
// flags: UnitStatusFlags; statusWord: StatusWord (its low byte is read);
// framingMode 1 = E1; framingFormat: the framing code in use.
ApplicationMenuState ApplicationMenuOnOpen(int flags, int statusWord, int framingMode, int framingFormat);

// ---- File > Open ----
enum class OpenTarget { None, PriCapture, CapturedSignaling, SavedResults, OneSignalingOnly, OneResultsOnly };
// names: one full path, or the directory followed by the names, separated by NUL.
OpenTarget ClassifyOpenFileNames(const QString& names);
// What Open says when it opens nothing: several signaling or results files,
// or a name that is none of the three kinds (None).
QString OpenWarningText(OpenTarget refusal);
inline const QString UnknownOpenNameText =
    "Only KV II data files can be opened: their names are KVA_, KVB_ or KVC_, four characters and .DAT, "
    "in capital letters, as in KVA_0001.DAT.";
// The file types of the Open dialog, caption and pattern in turn.
inline const QString OpenFilter = "KV II Primary Rate Data Files|KVA_*.DAT|KV II Captured Signaling Data Files|KVB_*.DAT|"
                                  "KV II Saved Results|KVC_*.DAT";
// The NUL-separated text of a multiple selection of files in one directory.
QString JoinOpenFileNames(const QStringList& paths);

// ---- Main window placement (all in twips) ----
constexpr int MainClientWidth = 9840;
constexpr int MainClientHeight = 6950;
struct MainPlacement {
    bool smallScreen = false;
    int left = 0, top = 0, width = 0, height = 0;
};
// frameWidth/frameHeight: what the window keeps at width or height 0 (borders,
// caption and menu bar).
MainPlacement MainWindowLoadPlacement(int screenWidth, int screenHeight, int frameWidth, int frameHeight);

inline const QString MainCaptionAtCreate = "Kelvara II  -   Remote T1 Monitor and Alarm";
inline const QString MainCaption = "Kelvara II  -  Remote T1 Monitor and Alarm";
inline const QString MinimisedCaption = "Kelvara";

} // namespace kv
