#pragma once
// The firmware gate of Channel Scan and Single Channel Signaling.

#include <QString>

namespace kv {

// Letter code x 256 + number as a signed 16-bit value.
int FirmwareRevisionValue(int letterCode, int number);
constexpr int RevisionA5 = 65 * 256 + 5;
bool FirmwareAllowsNewApplications(int letterCode, int number);
// The refusal, two lines joined by CR.
QString FirmwareGateMessage(bool channelScan);

} // namespace kv
