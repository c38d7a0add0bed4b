#pragma once
// The program-wide values of the live tests: read from the unit by the feature
// reply reader and written by the live windows; kept while the windows are closed.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>

namespace kv {

// The PRI capture settings as last read from or written to the unit.
struct PriMonitorSettings {
    int TimeSlotIndex = 0;           // D-channel time slot, 0-based ("dchn")
    QByteArray CallingNumberFilter;  // "canu"
    QByteArray CalledNumberFilter;   // "cpnu"
    int LayerFilter = 0;             // 0 all frames, 1 layer 3 only ("layf")
    int CrvFilter = 0;               // call reference value 0-127 ("crvv")
    int Layer3Filter = 0;            // 0 all, 1 by CRV, 2 by called, 3 by calling number ("l3fi")
    int CaptureToFlash = 0;          // 1: captured frames also go to the flash drive ("ctfl")
    // The settings the last "prim" reply gave out of their range, by the word
    // that writes them ("dchn", "layf", "crvv", "l3fi", "cpnu", "canu",
    // "ctfl"), with the unit's text. Such a setting keeps its previous value
    // above until one is written.
    QMap<QByteArray, QByteArray> OutOfRange;
};

// The four-line reply of "scap" and "capt".
struct CaptureInfo {
    int SelectedCaptureChannel = 0;  // channel chosen for the next capture, counted from 0
    QDateTime CaptureStartTime;      // start of the held capture (invalid when the unit sent no valid one)
    int CapturedChannel = 0;         // channel of the capture held by the unit
    QByteArray CapturedFraming;      // framing text of the held capture, unchanged
};

struct LiveTestState {
    PriMonitorSettings pri;
    QByteArray ChannelMask;          // 16 hexadecimal characters ("sigm")
    CaptureInfo capture;
    int DwellTimeIndex = 0;          // channel scan dwell time choice 0-3 ("scan"; task 29 sends it)
    // The held single-channel capture's events (CapturedEventCount is their
    // number): 10 hexadecimal characters each, 8 for the milliseconds since
    // CaptureStartTime, then the network and the site bits (A 8, B 4, C 2, D 1).
    QList<QByteArray> CapturedSignalingEvents;
};

} // namespace kv
