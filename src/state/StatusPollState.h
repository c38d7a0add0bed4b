#pragma once
// What the status poll keeps between replies, the reply lines it hands to the
// live-test windows, and the open flags of the windows it serves.

#include <QByteArray>
#include <array>
#include <cstdint>

namespace kv {

constexpr int ReplyLineCapacity = 24;

struct StatusPollState {
    // A reply split at CR LF (SplitReplyLines): lines 0..23, unused ones empty.
    std::array<QByteArray, ReplyLineCapacity> ReplyLines;

    std::uint16_t UnitStatusFlags = 0;  // 0x80 USB drive plugged in; 0x20/0x40 drive cannot be sized now
    bool CrcFraming = false;            // the framing in use has CRC: row 4 counts CRC errors
    bool UsbDrivePresent = false;       // follows bit 0x80 of UnitStatusFlags from poll to poll
    bool PreviousPollNonZero = false;   // the last decoded reply had something non-zero

    // Open flags of the live-test windows (each window sets its flag when it
    // activates and clears it when it unloads; BerTestOpen is in WindowFlags).
    bool PriMonitorOpen = false;
    bool SignalingDisplayOpen = false;
    bool SignalingDisplayE1Open = false;
    bool SignalingCaptureOpen = false;
    bool SingleChannelCaptureOpen = false;
    bool ChannelScanOpen = false;

    // The flash-drive window and its free-space wait.
    bool FlashDriveOpen = false;
    bool FlashDriveActive = false;
    bool FlashDriveRescanPending = false;
    bool FreeSpaceScanBusy = false;
};

} // namespace kv
