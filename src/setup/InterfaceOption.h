#pragma once
// The unit's interface option texts, as its identification gives them.

#include <QString>

namespace kv::InterfaceOption {

inline const QString Cellular = "CELLULAR (GSM) (OPT 04)";
inline const QString Ethernet = "RJ-45 ETHERNET (OPT 01)";
inline const QString Wifi = "WIFI ETHERNET (OPT 02)";
inline const QString Bluetooth = "BLUETOOTH (OPT 03)";
inline const QString None = "NONE";

} // namespace kv::InterfaceOption
