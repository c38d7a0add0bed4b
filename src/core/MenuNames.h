#pragma once
// The names of the main window's menus and menu entries, in one table. An
// entry is built, given its handler, run, enabled, captioned and found (as
// its object name) under its name, so every part of the program spells it
// through these constants, never as a literal. A name the menu does not hold
// is a fault of the program: it is reported where it is asked for (a test
// fails on it) and the request does nothing.

#include <QString>
#include <QStringView>

namespace kv::MenuName {

// ---- File
inline constexpr char MFile[] = "MFile";
inline constexpr char MFileOpen[] = "MFileOpen";
inline constexpr char MFilePrint[] = "MFilePrint";
inline constexpr char MFileExit[] = "MFileExit";
// ---- Options
inline constexpr char MOpt[] = "MOpt";
inline constexpr char MOptSerial[] = "MOptSerial";
inline constexpr char MOptModem[] = "MOptModem";
inline constexpr char MOptInit[] = "MOptInit";
inline constexpr char MOptStartTerm[] = "MOptStartTerm";
inline constexpr char MOptStartDial[] = "MOptStartDial";
inline constexpr char MOptSaveSet[] = "MOptSaveSet";
// ---- Communications
inline constexpr char MComm[] = "MComm";
inline constexpr char MTermActive[] = "MTermActive";
inline constexpr char MCommDial[] = "MCommDial";
inline constexpr char MCommHang[] = "MCommHang";
inline constexpr char MCommInit[] = "MCommInit";
inline constexpr char MReScan[] = "MReScan";
// ---- View
inline constexpr char MView[] = "MView";
inline constexpr char DispC15[] = "DispC15";
inline constexpr char DispCHr[] = "DispCHr";
inline constexpr char DispRT[] = "DispRT";
// ---- History and Graph
inline constexpr char MHistory[] = "MHistory";
inline constexpr char MH15m[] = "MH15m";
inline constexpr char MHHour[] = "MHHour";
inline constexpr char MGraph[] = "MGraph";
inline constexpr char MG15m[] = "MG15m";
inline constexpr char MGHour[] = "MGHour";
// ---- Setup
inline constexpr char MSetup[] = "MSetup";
inline constexpr char MEvents[] = "MEvents";
inline constexpr char MMisc[] = "MMisc";
inline constexpr char MNetwork[] = "MNetwork";
inline constexpr char MSite[] = "MSite";
inline constexpr char MSCall[] = "MSCall";
inline constexpr char MSMisc[] = "MSMisc";
inline constexpr char MSecurity[] = "MSecurity";
inline constexpr char MSUnitPwrd[] = "MSUnitPwrd";
inline constexpr char MRemotePass[] = "MRemotePass";
inline constexpr char MSGPRSSettings[] = "MSGPRSSettings";
// ---- Application
inline constexpr char MApplication[] = "MApplication";
inline constexpr char MISDN[] = "MISDN";
inline constexpr char MBERTesting[] = "MBERTesting";
inline constexpr char MFuncTraf[] = "MFuncTraf";
inline constexpr char MCaptSig[] = "MCaptSig";
inline constexpr char MScCaptSig[] = "MScCaptSig";
inline constexpr char MChanScan[] = "MChanScan";
// ---- Flash Drive
inline constexpr char MFlashMenu[] = "MFlashMenu";
inline constexpr char MDownload[] = "MDownload";
inline constexpr char MFlashDrive[] = "MFlashDrive";
// ---- Help
inline constexpr char MHelp[] = "MHelp";
inline constexpr char MHelpAbout[] = "MHelpAbout";
inline constexpr char MSupport[] = "MSupport";

// The menus (their titles in the menu bar or in their parent menu).
inline constexpr const char* Menus[]{MFile,  MOpt,      MComm,        MView,      MHistory, MGraph,
                                     MSetup, MEvents,   MSecurity,    MApplication, MFlashMenu, MHelp};
// The entries that run a command.
inline constexpr const char* Entries[]{
    MFileOpen,   MFilePrint, MFileExit,   MOptSerial,  MOptModem,  MOptInit,    MOptStartTerm, MOptStartDial,
    MOptSaveSet, MTermActive, MCommDial,  MCommHang,   MCommInit,  MReScan,     DispC15,       DispCHr,
    DispRT,      MH15m,      MHHour,      MG15m,       MGHour,     MMisc,       MNetwork,      MSite,
    MSCall,      MSMisc,     MSUnitPwrd,  MRemotePass, MSGPRSSettings, MISDN,   MBERTesting,   MFuncTraf,
    MCaptSig,    MScCaptSig, MChanScan,   MDownload,   MFlashDrive, MHelpAbout,  MSupport};

// Whether name is one of the menus or entries above.
inline bool isKnown(QStringView name)
{
    for (const char* known : Menus)
        if (name == QLatin1StringView(known))
            return true;
    for (const char* known : Entries)
        if (name == QLatin1StringView(known))
            return true;
    return false;
}

// Reports a menu or entry name the main window does not hold: a fault of the
// program, logged where the program's window faults go (tests fail on it).
void reportUnknown(QStringView name);

} // namespace kv::MenuName
