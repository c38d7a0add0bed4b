#pragma once
// The rules of the PRI D-channel capture window that need no widget: how each
// capture status moves the Capture button and the status line, the call
// reference box's key rules, and the settings writes' command lines.

#include "state/LiveTestState.h"
#include "link/TaskRequests.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace kv {

namespace PriMonitorText {
inline const QString Capture = "Capture";
inline const QString Stop = "Stop";
inline const QString NoAction = "--";
inline const QString Capturing = "Capturing Frames";
inline const QString BufferFull = "Capture Buffer Full";
inline const QString WritingFlash = "Busy Writing Flash Drive";
inline const QString NoFrames = "No Matching Frames";
inline const QString FrameNotAvailable = "Frame not available.";
inline const QString ListingTruncated = "Listing truncated";
inline const QString CaptureCaption = "Primary Rate ISDN D-Channel - Capture";
inline const QString ViewCaption = "Primary Rate ISDN D-Channel - View";
// A setting write the unit refused (or answered with more than one line).
QString WriteRefused(const QByteArray& word);
// The tip of a setting the unit holds out of its range.
QString OutOfRange(const QString& held);
}

// Rows the listing may hold; past them the unit is stopped and one row says so.
constexpr int ListingRowCap = 32766;

// The Capture button and status line as they stand, and what a status changes.
struct CaptureButtonState {
    QString caption = PriMonitorText::NoAction;
    bool enabled = false;
    QString status; // lblStatus
    // Capture was pressed and the unit has not reported a capture since: a
    // capture that filled before the next poll shows only as buffer full.
    bool startRequested = false;
};

struct CaptureStatusEffect {
    bool beep = false;
    bool enableSettings = false;  // the settings controls (only while the user may change the unit)
    bool enableViewPrint = false;
    bool disableViewPrint = false;
    bool flashLabels = false;     // set the flash-drive labels from CaptureToFlash
    bool focusCapture = false;    // focus to the Capture button...
    bool focusClose = false;      // ...or to Close
};

// Applies state digit S of a capture status (with its frame count) to the
// button, in the order of the window's rows; the effect tells what else to do.
CaptureStatusEffect ApplyCaptureState(CaptureButtonState& button, int state, std::uint32_t frames, bool readOnly);

// The call reference box (three digits, at most 127).
namespace CrvBox {
// Whether a typed character goes into the box (backspace and Enter are
// handled apart): digits only, and none while three are there unselected.
bool Accepts(const QString& text, bool hasSelection, QChar key);
// Enter: the box completed to three digits, zeros on the right when the
// caret stands at the start, else in front; clamped at 127.
QString Complete(const QString& text, int caret);
// A change that leaves three characters of another value than the stored
// one: the value to store and write, clamped at 127.
std::optional<int> Changed(const QString& text, int stored);
// The value as the box shows it.
QString Text(int value);
}

// The command line of each settings write (built through the one command builder).
CommandLine TimeSlotWrite(int timeSlotIndex);
CommandLine FlashWrite(bool enabled);
CommandLine LayerWrite(int layerFilter);
CommandLine Layer3Write(int layer3Filter);
CommandLine CrvWrite(int crv);
CommandLine NumberWrite(bool called, const QByteArray& number);

} // namespace kv
