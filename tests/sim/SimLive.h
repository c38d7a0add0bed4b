#pragma once
// The simulated unit's live applications as far as the PRI D-channel capture
// goes: the application mode it follows from the last status poll's mode
// digit; the capture settings ("prim" and the single words "dchn", "layf",
// "l3fi", "crvv", "cpnu", "canu", "ctfl", each read bare and written with an
// argument, out of range refused with word + "?"); "tst1"; "capt" toggling the
// capture, which fills the capture memory poll by poll until it is full, and
// with capture to the flash drive writes a "KVA_nnnn.DAT" and its ".AU" when
// it ends; the capture status line of "winr 1c"; the listing "view" (one line
// per captured frame, paced, paged, ended by the prompt) and "vexp NNNN".
//
// Fault knobs: a stall, a pause before the prompt, a chunk boundary between
// CR and LF, a 4 KB line, bytes 0x80 to 0xFF and NUL inside the lines, a
// listing of any length, a two-line "tst1", words refused.

#include "sim/SimFlash.h"
#include "sim/SimStatus.h"
#include "sim/SimUnit.h"

#include <QByteArray>
#include <QSet>
#include <cstdint>
#include <memory>

namespace kvsim {

struct SimPriCapture {
    // Settings, as the unit holds them.
    int timeSlot = 24;                 // "dchn", 1-based
    int layerFilter = 0;               // "layf": 0 all, 1 layer 3 only
    int layer3Filter = 0;              // "l3fi": 0 all, 1 CRV, 2 called, 3 calling number
    int crv = 0;                       // "crvv" 0..127
    QByteArray calledNumber;           // "cpnu"
    QByteArray callingNumber;          // "canu"
    int captureToFlash = 0;            // "ctfl"

    // The capture.
    bool capturing = false;
    std::uint32_t frames = 0;          // frames held
    std::uint32_t errors = 0;
    int elapsedSeconds = 0;
    std::uint32_t buffersWritten = 0;
    std::uint32_t buffersLost = 0;
    int flashWritePolls = 0;           // polls left writing the flash drive
    bool bufferFull = false;           // the last capture ended because the memory filled

    // How a capture runs, poll by poll.
    std::uint32_t capacity = 2000;     // frames the capture memory holds
    std::uint32_t framesPerPoll = 250;
    int writePolls = 2;                // polls spent writing the flash drive after a capture
    int capturesStarted = 0;
    int capturesStopped = 0;

    // The status line: "S;frames;errors;elapsed" and ";written;lost" while
    // capture to the flash drive is on.
    int stateDigit() const;
    QByteArray statusLine() const;
};

struct SimLiveModel {
    int mode = 0;                      // the application of the last status poll
    SimPriCapture pri;
    QSet<QByteArray> refuse;           // words answered word + "?"
    bool tst1TwoLines = false;         // "tst1" answers two lines
    int tests = 0;                     // "tst1" taken

    // The listing ("view" in mode 1).
    int viewLines = -1;                // lines listed; -1: one per frame held
    int pageBytes = 0;                 // stop after this many bytes until a lone LF (0: never)
    int stallAfterLines = -1;          // go quiet after this many lines, without the prompt
    bool splitCrLf = false;            // every chunk ends between a CR and its LF
    int longLineAt = -1;               // this line is 4 KB long
    bool highBytes = false;            // lines carry bytes 0x80 to 0xFF and a NUL
    int promptPauseMs = 0;             // a pause after the last line, before the prompt
    // What happened to the last listing.
    int viewsStarted = 0;
    int linesSent = 0;
    int pagesWaited = 0;               // pauses for a lone LF
    bool viewEnded = false;            // the prompt went out
    int expandedRequests = 0;

    // The frame line of the listing and the expanded text of "vexp".
    QByteArray viewLine(int index) const;
    QByteArray expandedText(int index) const;
};

// Installs the live words on unit `index`; the status's mode-1 line is the
// capture's, and a finished capture with flash writing lands on the drive.
void installLiveCommands(SimChain& chain, int index, std::shared_ptr<SimStatus> status,
                         std::shared_ptr<SimFlash> flash);
// The live model of a unit (nullptr when none installed). Use it under the
// host's lock (SimHost::withChain).
SimLiveModel* unitLive(SimUnit& unit);

} // namespace kvsim
