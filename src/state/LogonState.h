#pragma once
// What link establishment learns of the unit and of the daisy chain: the scan
// and selection state, the unit's identity from "vers", what the logon reads
// ("iopt") put into the parameter store, and the remote-password bookkeeping
// that is not a right (the rights live in AccessState).

#include <QByteArray>
#include <array>
#include <cstdint>

namespace kv {

// The phases of link establishment (CurrentLinkState).
namespace LinkState {
constexpr int Resetting = 0;       // "~" ESC: the unit is brought to its prompt
constexpr int VersionQuery = 1;    // "vers"
constexpr int InitialReads = 2;    // "iopt", "waev"
constexpr int ScanSite = 3;        // "site"
constexpr int ScanPass = 4;        // "ignr" during the scan
constexpr int SelectPass = 6;      // "ignr" during a selection
constexpr int SelectWake = 7;      // ESC during a selection
constexpr int RemoteRecord1 = 8;   // "rmpw"
constexpr int LinkRefresh = 9;     // "lrfr"
constexpr int Up = 10;             // the status poll runs
constexpr int DisabledByErrors = 11;
constexpr int DisabledRefused = 12;
constexpr int RemoteRecord2 = 13;  // "rmp2"
constexpr int Starting = 14;       // waiting before the first reset
}

struct LogonState {
    // ---- daisy chain
    bool ScanSitesPending = false;        // the next link start scans the chain
    int SiteCount = 0;                    // 0 to 8: units found by the last scan
    std::array<QByteArray, 8> SiteNames;  // in chain order
    int SelectedSite = 0;                 // 0-based unit to talk to
    bool AwaitingRemoteUnit = false;      // the relay server attached the unit
    bool UnitResponding = false;          // set in the version query, cleared while resetting

    // ---- unit identity (written by every version check, kept while the link is down)
    int ModelSupported = 0;               // 1 "KV II", 0 a refused model
    QByteArray UnitModel;                 // the refused model's name
    std::int32_t UnitFirmwareNumber = 0;
    QByteArray UnitRevisionLetter;
    QByteArray UnitRevisionNumber;
    std::int32_t UnitSerialNumber = -1;   // -1 when missing or unreadable
    QByteArray InterfaceOptionText;
    QByteArray InterfaceOptionCode;       // two digits; "00" when unknown

    // ---- logon reads: "site" and "iopt"
    QByteArray SiteName;
    QByteArray LocalPassword;             // line 2 of "iopt": never logged or shown
    QByteArray AutoLoginPassword;         // the local password remembered on this PC
    int FramingMode = 0;                  // 0 T1, 1 E1, 2 J1
    int FramingFormat = 0;
    int LineCode = 0;                     // 0 AMI, 1 B8ZS
    int RelayLatching = 0;
    int RelayMode = 0;
    int NetworkBerPattern = 0;
    int SiteBerPattern = 0;

    // ---- remote-password records
    bool OldFirmware = false;             // the unit rejected "rmpw"
    bool OldFirmwareWarningArmed = true;
    bool OldFirmwareWarningPending = false;
    // Accepted for a record that cannot be used; empty matches nothing. Never logged.
    QByteArray FallbackRemotePassword1;
    QByteArray FallbackRemotePassword2;

    // ---- link loss
    bool UnloadingSetupForms = false;     // set while the call-operation window is unloaded for good
};

} // namespace kv
