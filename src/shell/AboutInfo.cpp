/*
 * Turns the unit identity into the about box's texts, leaving every text empty unless the link
 * state is 10 or 12. The legal notice is one fixed text.
 */
#include "shell/AboutInfo.h"

namespace kv {

AboutUnitTexts FormatAboutUnit(const UnitIdentity& unit)
{
    AboutUnitTexts t;
    t.showUnit = unit.LinkState == 10 || unit.LinkState == 12;
    if (!t.showUnit)
        return t;
    t.model = unit.ModelSupported == 1 ? QString("KV II") : QString("Unrecognized Model");
    // A negative number is one that could not be read.
    t.serialNumber = unit.UnitSerialNumber < 0 ? QString("NOT AVAILABLE")
                                               : QString("%1").arg(unit.UnitSerialNumber, 5, 10, QChar('0'));
    // A negative firmware number keeps its sign before six zero-padded digits: -42 gives "-000042"
    // and 1234 gives "001234". The qint64 cast keeps the negation of the lowest int32 from
    // overflowing.
    t.firmware = unit.UnitFirmwareNumber < 0
                     ? QString("-%1").arg(-qint64(unit.UnitFirmwareNumber), 6, 10, QChar('0'))
                     : QString("%1").arg(unit.UnitFirmwareNumber, 6, 10, QChar('0'));
    // The two texts are joined as they are, so "C" and "3" give "C3".
    t.revision = unit.UnitRevisionLetter + unit.UnitRevisionNumber;
    t.interfaceOption = unit.InterfaceOptionText;
    return t;
}

QString ProgramLegalNotice()
{
    return QStringLiteral("Copyright \u00A9 Dravenholt. All rights reserved.");
}

} // namespace kv
