#include "livetests/FirmwareGate.h"

#include <cstdint>

namespace kv {

int FirmwareRevisionValue(int letterCode, int number)
{
    return int(std::int16_t(std::uint16_t(letterCode * 256 + number)));
}

bool FirmwareAllowsNewApplications(int letterCode, int number)
{
    return FirmwareRevisionValue(letterCode, number) >= RevisionA5;
}

QString FirmwareGateMessage(bool channelScan)
{
    const QString first = channelScan
        ? QString("Channel Scan requires a ") + "firmware revision \"A5\" or greater."
        : QString("Single Channel Capture Signaling requires a") + " " + "firmware revision \"A5\" or greater.";
    return first + "\r" + "Use Skyfetch update to get the latest firmware revision.";
}

} // namespace kv
