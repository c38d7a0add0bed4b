#pragma once
// The names of the program's windows, in one table. A window is registered,
// opened, closed, posted to and found (as its object name) under its name, so
// every part of the program spells it through these constants, never as a
// literal. The program opens only windows some part registered: a name no part
// registered is a fault of the program, reported when it is asked for.

#include <QString>
#include <QStringView>

namespace kv::WindowName {

// ---- connection
inline constexpr char PortConfig[] = "PortConfig";
inline constexpr char ModemCntl[] = "ModemCntl";
inline constexpr char DialDataBase[] = "DialDataBase";
inline constexpr char DialEntry[] = "DialEntry";
inline constexpr char DialProc[] = "DialProc";
inline constexpr char NewPassword[] = "NewPassword";
inline constexpr char UnitPassword[] = "UnitPassword";
inline constexpr char RemotePass[] = "RemotePass";
inline constexpr char RemoteLoginForm[] = "RemoteLoginForm";
// ---- link
inline constexpr char TermScrn[] = "TermScrn";
// ---- results and printing
inline constexpr char History[] = "History";
inline constexpr char Graph[] = "Graph";
inline constexpr char PrintFrm[] = "PrintFrm";
inline constexpr char PrintAbt[] = "PrintAbt";
inline constexpr char SelectPrinter[] = "SelectPrinter";
inline constexpr char OpenResults[] = "OpenResults";
// ---- setup
inline constexpr char SetupSite[] = "SetupSite";
inline constexpr char SetupNetwork[] = "SetupNetwork";
inline constexpr char SetupMisc[] = "SetupMisc";
inline constexpr char SetupCall[] = "SetupCall";
inline constexpr char SetupHrdw[] = "SetupHrdw";
inline constexpr char SetupGPRS[] = "SetupGPRS";
inline constexpr char SetupIP[] = "SetupIP";
inline constexpr char SetupWIFI[] = "SetupWIFI";
// ---- live tests
inline constexpr char PRIMon[] = "PRIMon";
inline constexpr char BERTesting[] = "BERTesting";
inline constexpr char FuncTraf[] = "FuncTraf";
inline constexpr char FuncTrafE1[] = "FuncTrafE1";
inline constexpr char CaptSig[] = "CaptSig";
inline constexpr char SigCapt[] = "SigCapt";
inline constexpr char ChanScan[] = "ChanScan";
inline constexpr char OpenCaptSig[] = "OpenCaptSig";
// ---- remote files
inline constexpr char RemoteDirForm[] = "RemoteDirForm";
inline constexpr char FileDownloadForm[] = "FileDownloadForm";
inline constexpr char FlashDrive[] = "FlashDrive";
// ---- capture viewer and content filters
inline constexpr char OpenFile[] = "OpenFile";
inline constexpr char DTMFDecode[] = "DTMFDecode";
inline constexpr char FilterCauseCode[] = "FilterCauseCode";
inline constexpr char FilterCnctTime[] = "FilterCnctTime";
inline constexpr char FilterCalledNumber[] = "FilterCalledNumber";
inline constexpr char FilterCallingNumber[] = "FilterCallingNumber";
inline constexpr char FilterCRValue[] = "FilterCRValue";
// ---- shared boxes and the shell
inline constexpr char MboxFrm[] = "MboxFrm";
inline constexpr char SysWarningForm[] = "SysWarningForm";
inline constexpr char DisInput[] = "DisInput";
inline constexpr char OldFirmForm[] = "OldFirmForm";
inline constexpr char HelpAbout[] = "HelpAbout";
inline constexpr char Support[] = "Support";

// Every name above.
inline constexpr const char* All[]{
    PortConfig, ModemCntl, DialDataBase, DialEntry, DialProc, NewPassword, UnitPassword, RemotePass,
    RemoteLoginForm, TermScrn, History, Graph, PrintFrm, PrintAbt, SelectPrinter, OpenResults, SetupSite,
    SetupNetwork, SetupMisc, SetupCall, SetupHrdw, SetupGPRS, SetupIP, SetupWIFI, PRIMon, BERTesting, FuncTraf, FuncTrafE1,
    CaptSig, SigCapt, ChanScan, OpenCaptSig, RemoteDirForm, FileDownloadForm, FlashDrive, OpenFile, DTMFDecode,
    FilterCauseCode, FilterCnctTime, FilterCalledNumber, FilterCallingNumber, FilterCRValue, MboxFrm,
    SysWarningForm, DisInput, OldFirmForm, HelpAbout, Support};

// Whether name is one of the program's windows.
inline bool isKnown(QStringView name)
{
    for (const char* known : All)
        if (name == QLatin1StringView(known))
            return true;
    return false;
}

// ---- file dialogs
// Shown by the windows that use them, never opened by name (not in All); they
// register under these names while shown, so the link-loss clean-up and the
// program's ending find and close them.
inline constexpr char CommonDialog1[] = "CommonDialog1";             // File > Open
inline constexpr char CommonDialog_SaveAs[] = "CommonDialog_SaveAs"; // Save as Text
inline constexpr char FileIO[] = "FileIO";                           // the print dialog's files
inline constexpr char BrowseForFolder[] = "BrowseForFolder";         // Remote Data's download folder

} // namespace kv::WindowName
