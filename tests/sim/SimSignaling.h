#pragma once
// The simulated unit's signaling and bit-error-rate applications:
// - application 3, the BER test: per side a pattern, its sync and error
//   indication, bit errors and in-sync seconds that grow poll by poll; "nbps"
//   and "sbps" with exactly the unit's pattern words set a side's pattern
//   (others "nbps?"), "nbcr" and "sbcr" reset its counters; on "auto" the side
//   reports a detected pattern after a few polls. Status lines "PP0S0E" and
//   twelve hexadecimal digits per side.
// - application 2, the live signaling display: an ABCD nibble per side and
//   channel, written with the digit pairs swapped into lines 13 and 14 (24
//   digits, 30 on E1).
//
// - application 5, the single-channel capture: "scap" and "capt" answer the
//   capture description (channel, start "mm/dd/yy hh:mm:ss", captured
//   channel, framing); "capt" toggles the capture (status flag 0x04, a new
//   start); "chnm NN" chooses the channel; lines 13 to 22 carry the elapsed
//   milliseconds, the count and the eight newest events; "view" lists the
//   held events oldest first, paced and paged, ended by the prompt.
// - application 6, the channel scan: "scan" reads the dwell choice "00" to
//   "03", "dwel" sets it, "capt" toggles idle and searching, "skip" ends a
//   dwell; line 13 "SSCCDD" moves on each poll (one poll one second).
//
// Fault knobs: counters of 11 characters, counters that are not hexadecimal,
// a pattern number 0x1F, an error indication "G", refused words (refuse), a
// 23-character line, a "G" at character 2, no line 14. The status word's
// signal and frame bits and the framing code are the status's own
// (SimSignalingModel::status).

#include "sim/SimStatus.h"
#include "sim/SimUnit.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <array>
#include <cstdint>
#include <memory>

namespace kvsim {

struct SimBerSide {
    int pattern = 0;               // index of the pattern words; 0 "auto"
    int detected = 7;              // what "auto" finds (QRSS)
    int detectPolls = 3;           // polls before "auto" reports it
    int pollsSinceChange = 0;
    bool sync = true;              // in sync once a pattern is set (or detected)
    int syncAfterPolls = 0;        // polls after a pattern change before it is in sync again
    bool errorIndication = false;  // the lamp blinks
    std::uint32_t errors = 0;
    std::uint32_t seconds = 0;
    std::uint32_t errorsPerPoll = 2;
    int resets = 0;

    // The pattern the side reports: the detected one once "auto" has found it.
    int reported() const;
    bool inSync() const;
    QByteArray statusLine() const;
    QByteArray countersLine() const;
    void step();
};

struct SimSignalingModel {
    std::shared_ptr<SimStatus> status; // status word bits and framing code
    QSet<QByteArray> refuse;           // words answered word + "?"
    int mode = 0;                      // the application of the last poll

    // Application 3.
    std::array<SimBerSide, 2> ber;     // network, site
    bool countersElevenCharacters = false;
    bool countersNotHex = false;
    bool patternOutOfRange = false;    // the network side reports pattern 0x1F
    bool errorIndicationNotHex = false; // the network side's character 6 is "G"

    // Application 2: nibble of channel c (from 1) at [c - 1].
    std::array<std::array<int, 30>, 2> nibbles{};
    bool shortLine = false;            // the network line has 23 characters
    bool badDigit = false;             // character 2 of the network line is "G"
    bool noSiteLine = false;

    // The signaling line of a side as the unit writes it (pairs swapped).
    QByteArray signalingLine(int side, int channels) const;
    // Application 5.
    int selectedChannel = 7;           // 1-based, "chnm"
    bool capturing = false;
    QByteArray startText = "08/19/08 14:00:00";
    int capturedChannel = 7;
    QByteArray framing = " ESF";
    QList<QByteArray> events;          // held events, oldest first
    std::uint32_t elapsedMs = 0;
    int eventsPerPoll = 2;
    int viewPageLines = 0;             // lines per page of "view" before it waits for LF (0: no pages)
    QList<QByteArray> extraViewLines;  // odd lines listed first (9, 11 characters, not hex)
    int viewsStarted = 0;
    int viewLinesSent = 0;
    bool viewEnded = false;
    int pagesWaited = 0;

    // Application 6.
    int scanState = 0;                 // 0 idle, 1 searching, 2 dwelling
    int dwellIndex = 0;                // 0 continuous, 1 15 s, 2 30 s, 3 60 s
    int scanChannel = 0;               // from 0
    int dwelt = 0;                     // seconds dwelt so far
    int searchPolls = 2;               // polls a search lasts
    int searched = 0;
    int dwellChannelOverride = -1;     // dwell on this channel (past the last lamp as a knob)
    QSet<QByteArray> silent;           // words that get no reply at all

    // Fills the held events: n changes, 250 ms apart, nibbles cycling.
    void makeEvents(int n);
    static QByteArray eventText(std::uint32_t ms, int network, int site);
    QList<QByteArray> lines(int mode, int channels);
};

// The unit's pattern words, in index order.
const QList<QByteArray>& SimBerPatternWords();

// Installs the applications on unit `index` (after installLiveCommands).
void installSignalingCommands(SimChain& chain, int index, std::shared_ptr<SimStatus> status);
// The model of a unit (nullptr when none). Use it under the host's lock.
SimSignalingModel* unitSignaling(SimUnit& unit);

} // namespace kvsim
