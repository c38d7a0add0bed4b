#pragma once
// The simulated unit's multi-channel signaling capture to the flash drive
// (application 4): "sigm" reads the channel mask (16 hexadecimal digits) and
// "sigm <mask>" writes it; "sigc" starts recording (status flag 0x20; without
// a drive "sigc?"); "sigs", or the drive's "sigt", stops it and writes
// "KVB_nnnn.DAT": the unit's site line, the framing text, a record for every
// change of an enabled channel's bits, zero padding to 512 bytes, dated with
// the unit's clock at the capture start. Every poll moves the capture on one
// second and brings some changes. Status lines: the elapsed time
// "hh:mm:ss" and the number of records in hexadecimal.
//
// Fault knobs: a 15-character "sigm" reply, an event count that is not
// hexadecimal, the drive taken out during a capture, a capture that the unit
// never starts or stops.

#include "livetests/SignalingCaptureGenerator.h"
#include "sim/SimFlash.h"
#include "sim/SimStatus.h"
#include "sim/SimUnit.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <memory>

namespace kvsim {

struct SimSignalingCaptureModel {
    QByteArray mask = "0F0000000F000000"; // network and site channels 1 to 4
    bool capturing = false;
    int elapsedSeconds = 0;
    int changesPerPoll = 3;             // channel changes each poll (enabled or not)
    QList<kv::sigtestgen::Event> records; // of the capture running or the last one
    QByteArray lastFileName;            // the file the last capture wrote
    std::uint16_t startDate = 0, startTime = 0; // FAT words of the capture start
    int capturesStarted = 0;
    int capturesStopped = 0;

    // Knobs.
    bool shortMaskReply = false;        // "sigm" answers 15 characters
    bool countNotHex = false;           // line 14 reads "ZZ"
    int removeDriveAfterPolls = -1;     // the drive goes this many polls into a capture
    bool neverConfirm = false;          // "sigc" and "sigs" are answered but change nothing

    // Whether the mask enables channel c (from 1) of a side.
    bool enabled(int side, int channel) const;
    QList<QByteArray> statusLines() const;

    // Set by the installer.
    std::weak_ptr<SimFlash> drive;
    int channels = 24;
    std::array<std::array<std::uint8_t, 30>, 2> nibbles{}; // the line's bits now
    int changesMade = 0;
};

// Installs the words on unit `index` (after installSignalingCommands); "sigt"
// of the drive ends a running capture with its file.
void installSignalingCaptureCommands(SimChain& chain, int index, std::shared_ptr<SimStatus> status,
                                     std::shared_ptr<SimFlash> flash);
// The model of a unit (nullptr when none). Use it under the host's lock.
SimSignalingCaptureModel* unitSignalingCapture(SimUnit& unit);

} // namespace kvsim
