#pragma once
// What the about box shows of the connected unit. Its caller fills the
// identity from what the link read when it identified the unit.

#include <QString>
#include <cstdint>

namespace kv {

struct UnitIdentity {
    int ModelSupported = 0;              // 1 for a "KV II"
    std::int32_t UnitSerialNumber = -1;  // negative when not known
    std::int32_t UnitFirmwareNumber = 0;
    QString UnitRevisionLetter;
    QString UnitRevisionNumber;
    QString InterfaceOptionText;
    int LinkState = 0;                   // 10 up, 12 unit refused
};

struct AboutUnitTexts {
    bool showUnit = false;  // false: "Cannot establish a device connection"
    QString model;
    QString serialNumber;
    QString firmware;
    QString revision;
    QString interfaceOption;
};

// The unit's values as the about box shows them; only while the link is up or
// the unit was refused.
AboutUnitTexts FormatAboutUnit(const UnitIdentity& unit);

// The legal notice of the program's version information.
QString ProgramLegalNotice();

} // namespace kv
