#pragma once
// The single-channel signaling capture and the channel scan: one signaling
// event of the unit, the texts of an event row, the elapsed and delta times
// (the delta also serves the captured-signaling viewer), and the scan status
// line.

#include "livetests/ListingStream.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace kv {

// Slots of the held capture: the unit holds at most 13,056 events.
inline constexpr int CapturedEventSlots = 13057;
inline constexpr int UnitEventCapacity = 13056;

// One change of the captured channel: ten hexadecimal characters, eight of
// milliseconds since the capture start, then the network and the site nibble.
struct SignalingEvent {
    std::uint32_t milliseconds = 0;
    int network = 0;  // bits 8 A, 4 B, 2 C, 1 D
    int site = 0;
};
// Empty unless the text is exactly ten hexadecimal characters.
std::optional<SignalingEvent> ReadSignalingEvent(const QByteArray& text);
// "FFFFFFFFFF": an empty slot of the live list.
inline bool IsEmptyEventSlot(const QByteArray& text) { return text == "FFFFFFFFFF"; }

// The bits of a nibble as digits "1"/"0": "ABCD", or " AB " in the 2-bit
// form (without its closing blank when `closingBlank` is false).
QString SignalingBits(int nibble, bool fourBit, bool closingBlank = true);

// The time of day of an event: the start plus the whole seconds of the
// event, "hh:mm:ss" on the 24-hour clock, then "." and the milliseconds. An
// invalid start counts from 00:00:00.
QString EventTimeOfDay(const QDateTime& start, std::uint32_t milliseconds);

// One list row: time, "    * " for the marked event or six blanks, the
// network bits, four blanks, the site bits.
QString SignalingEventRow(const SignalingEvent& event, const QDateTime& start, bool marked, bool fourBit);

// The header line: the start date "mm/dd/yy" ("--/--/--" when invalid), ten
// blanks, "ABCD", four blanks, "ABCD" (" AB " twice in the 2-bit form).
QString CaptureHeaderLine(const QDateTime& start, bool fourBit);
// The date of an event ("mm/dd/yy" of the start plus its whole seconds).
QString EventDate(const QDateTime& start, std::uint32_t milliseconds);

// Milliseconds as "hh:mm:ss" (hours with at least two digits).
QString ElapsedText(std::uint64_t milliseconds);

// The time from t1 (marked) to t2 (selected): "0" when equal, else "+ " or
// "- " and "005 Milliseconds" below a second, or the counts from the largest
// unit reached down to the second ("01:01.500").
QString FormatDeltaTime(std::int64_t t1, std::int64_t t2);

// The unit's listing of its held capture ("view"), taken piece by piece into
// the held events: lines of ten hexadecimal characters are events, other
// lines are dropped; past the slots nothing more is taken (overflow: the
// caller stops the unit).
class SignalingEventListing {
public:
    struct Piece {
        int added = 0;
        bool ended = false;     // only the prompt is left
        bool overflow = false;  // an event came past the slots (first time only)
    };
    void reset() { stream_.reset(); full_ = false; }
    Piece take(QByteArray& buffer, QList<QByteArray>& events);

private:
    ListingStream stream_{ListingStream::Kind::Listing};
    bool full_ = false;
};

// The channel scan's status line "SSCCDD".
struct ScanStatus {
    int state = 0;                    // 0 idle, 1 searching, 2 dwelling
    std::optional<int> channel;       // the channel dwelt on, from 0 (hexadecimal)
    std::optional<int> seconds;       // the seconds dwelt so far (hexadecimal)
};
// Empty when the line is not six characters or the state is not two decimal
// digits.
std::optional<ScanStatus> ReadScanStatus(const QByteArray& line);

// The dwell choices of the scan window.
const QStringList& DwellTimeTexts();
// The status line while dwelling: "Dwell Time: Continuous" for choice 0, else
// the seconds left as "Dwell Time: 10", empty when none are left.
QString DwellStatusText(int dwellIndex, int secondsDwelt);

} // namespace kv
