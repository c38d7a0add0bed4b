#pragma once
// The live-test branches of the feature reply reader ("prim", the single PRI
// settings, "sigm", "scap"/"capt", "scan") and the PRI capture status line.

#include "state/LiveTestState.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>

namespace kv {

class FeatureReplyBranches;
struct ProgramState;

// The words read by ParseLiveFeatureReply.
const QList<QByteArray>& LiveFeatureWords();

// Reads the reply of one live-test word (received text with its prompt) into
// the live state; framingMode 1 (E1) allows channels up to 32, else 24.
// Returns a FeatureResult value; a refusal stores nothing.
int ParseLiveFeatureReply(const QByteArray& word, const QByteArray& received, int framingMode, LiveTestState& live);

// Registers the live-test words with the feature reply reader; the framing
// mode is read from the session's logon values at each reply.
void RegisterLiveReplyBranches(FeatureReplyBranches& branches, ProgramState& state);

// One status line of the PRI capture: "state;frames;errors;elapsed" with
// ";written;lost" while capture to the flash drive is configured.
struct PriCaptureStatus {
    int State = 0;                   // bits: 2 capturing, 1 buffer full, 4 writing the flash drive
    std::uint32_t Frames = 0;
    std::uint32_t Errors = 0;
    QByteArray Elapsed;              // shown as received
    bool FlashFields = false;        // the line had six fields
    std::uint32_t BuffersWritten = 0;
    std::uint32_t BuffersLost = 0;
};

// Empty for a line of another field count, a state that is not a digit or a
// count that is not a decimal number of 32 bits.
std::optional<PriCaptureStatus> ReadPriCaptureStatus(const QByteArray& line);

} // namespace kv
