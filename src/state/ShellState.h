#pragma once
// The program shell's share of the program-wide variables: the settings of
// sections "Modem Settings" and "General", the start-up options, the protected
// settings that have no key of their own, and the main window's run state.

#include <QString>

namespace kv {

// Section "Modem Settings" (UseServer lives with the connection in PortSettings).
struct ModemSettings {
    QString ModemInitString = "AT&F";
    QString DialPrefix = "ATDT";
    QString DialSequence;            // number to dial, or the unit's serial number for the relay server
    QString DialSuffix;
    QString ModemEscape = "+++";
    QString ModemAnswer = "ATA";
    QString ModemHangup = "ATH0";
};

// The four option ticks of the Options menu, loaded from and saved to "General".
struct StartupOptions {
    bool TermAtStartup = false;   // MOptStartTerm
    bool InitAtStartup = false;   // MOptInit
    bool DialAtStartup = false;   // MOptStartDial
    bool SaveOnExit = true;       // MOptSaveSet
};

// The fixed ten-digit default of the two number filters.
inline const QString DefaultFilterNumber = "5555550100";

// Section "General": preferences of the windows that keep them only in memory.
struct GeneralSettings {
    QString AutoLoginPassword;       // remembered local password; stored protected, never shown
    int DecodeOption = 0;            // tone decoder side: 0 network, 1 site
    int CauseCode = 16;
    int CauseCodeNot = 0;
    QString CalledNumber = DefaultFilterNumber;
    int CalledNumOpt = 0;
    QString CallingNumber = DefaultFilterNumber;
    int CallingNumOpt = 0;
    int CallRefValue = 0;
    int CallRefOpt = 0;
    int DownloadAudioOpt = 0;
    int DownloadResultsOpt = 0;
    QString DownloadDirectory;       // "Kelvara_Data" in the home directory when empty
    int ConnectTime = 60;            // seconds, 0..900 (0: no call is shorter)
    int ConnectTimeOpt = 0;
    // The folder each file dialog chose a file in last (empty: none yet).
    QString OpenDirectory;           // File > Open
    QString SaveTextDirectory;       // Save as Text of the capture viewer and the content filters
    QString PrintFileDirectory;      // Print To File
};

// Settings with no built-in value, kept protected in section "General". They
// are read at start-up and never written by the program.
struct ProtectedSettings {
    QString RelayServerAddress;
    QString FallbackRemotePassword1;
    QString FallbackRemotePassword2;
    QString ScramblerKey;            // 26 characters shared with the unit's firmware
    QString ScramblerPermutation;    // 26 positions 1..26, separated by commas
    QString RelayValidationLine;
};

// Whether a parameter group was read from the unit since the last logon.
struct ParameterReadFlags {
    bool SiteEventsRead = false;
    bool NetworkEventsRead = false;
    bool MiscEventsRead = false;
    bool CallOperationRead = false;
    bool GprsSettingsRead = false;
    bool EthernetSettingsRead = false;
    bool WifiSettingsRead = false;
};

struct ShellState {
    ModemSettings modem;
    StartupOptions options;
    GeneralSettings general;
    ProtectedSettings secrets;
    ParameterReadFlags readFlags;

    bool MainWindowReady = false;
    bool SmallScreenLayout = false;
    int WindowFrameHeight = 0;       // twips
    int WindowFrameWidth = 0;        // twips
    QString OpenFileNames;           // path, or directory and names separated by NUL
    int HistoryMode = 0;             // 0 last 24 hours, 1 last 7 days
    QString SelectedPeriodKey;
    // The site choice was left without a choice. The print job's Cancel and the
    // listing's Stop have flags of their own (UnitCommandState).
    bool CancelRequest = false;
};

} // namespace kv
