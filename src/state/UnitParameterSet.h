#pragma once
// The program's copy of the unit's settings, one field per unit parameter word.
// The unit holds the master copy; the setup windows show these values and the
// reply readers fill them. Nothing resets them during a run: link loss only
// clears the read flags (kept with the shell's state). The hardware options
// (site name, framing, line code, relay) are filled at logon and live with the
// logon state.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace kv {

// The action the unit takes when an event occurs (0 to 7).
namespace NotificationTarget {
constexpr int None = 0;
constexpr int CallOne = 1;
constexpr int CallTwo = 2;
constexpr int BothCalls = 3;
constexpr int RelayOut = 4;
constexpr int CallOneAndRelayOut = 5;
constexpr int CallTwoAndRelayOut = 6;
constexpr int BothCallsAndRelayOut = 7;
constexpr int Count = 8;
}

// One side of the line (site or network).
struct EventSettings {
    std::array<int, 5> AlarmEnabled{};  // 0 Signal Loss, 1 Frame Loss, 2 Yellow, 3 Blue, 4 B8ZS Detect
    std::array<int, 8> LineThreshold{}; // 15-minute ES, SES, UAS, EXZ, then the same for one hour
    std::array<int, 6> PathThreshold{}; // 15-minute ES, SES, UAS, then the same for one hour
    std::array<int, 5> AlarmTarget{};
    std::array<int, 8> LineTarget{};
    std::array<int, 6> PathTarget{};
    bool operator==(const EventSettings&) const = default;
};

struct MiscEventSettings {
    int PowerFailureTarget = 0;
    int MemoryFullTarget = 0;
    int ExternalAlarmEnabled = 0;
    int ExternalAlarmTarget = 0;
    std::array<int, 2> ClockSlipThreshold{}; // per 15 minutes, per hour
    std::array<int, 2> ClockSlipTarget{};
    bool operator==(const MiscEventSettings&) const = default;
};

struct CallOperationSettings {
    std::array<QByteArray, 2> CallNumber; // up to 44 characters
    std::array<QByteArray, 2> PagerId;    // up to 24 characters
};

struct GprsSettings {
    QByteArray Apn;
    QByteArray UserName;
    QByteArray GprsPassword; // never logged or shown in the clear
};

struct EthernetSettings {
    QByteArray IpAddress;
    QByteArray IpMask;
    QByteArray IpGateway;
    QByteArray CurrentIpAddress;
    QByteArray CurrentIpMask;
    QByteArray CurrentIpGateway;
    std::int32_t IpPort = 0;
    int DhcpEnabled = 0;
    int ServerEnabled = 0;
};

struct WifiSettings {
    QByteArray MacAddress;
    QByteArray Ssid;
    int SecurityMode = 0; // 0 none, 1 WEP64, 2 WEP128
    QByteArray NetworkKey; // never logged or shown in the clear
};

struct UnitClock {
    QByteArray UnitTime; // "HH:MM:SS"
    QByteArray UnitDate; // "MM/DD/YY"
};

struct UnitParameterSet {
    EventSettings SiteEvents;
    EventSettings NetworkEvents;
    MiscEventSettings MiscEvents;
    CallOperationSettings CallOperation;
    GprsSettings Gprs;
    EthernetSettings Ethernet;
    WifiSettings Wifi;
    UnitClock Clock;
};

} // namespace kv
