#pragma once
// What the content filters read of each listed frame, taken once from the
// frame set the viewer hands over (never copied) into small arrays, so a
// Find, Next or Previous never goes back to the texts.
//
// Each key is read only from the line or element block the decoder writes it
// in, so text inside a display or number element can never forge one:
// - call reference: the "L3:" line, after "CR(DEST): " or "CR(ORIG): ";
// - message: the "Mxx: " line that follows it;
// - first cause value: the first "Cause Code = " line of the block an "I08: "
//   title line opens (the block runs to the next line not starting with a
//   blank);
// - calling and called number: the first line of the "I6C: " or "I70: " block
//   that starts with a digit and, with "(", ")", blanks, ":", "-", "*" and
//   "#" removed, is digits only;
// - time of day: the line that starts with "DATE/TIME: ";
// - the listed call reference (characters 29 to 33) and "RELEASE COMP" of
//   the condensed line.
// The tags of the layer-3, message and element title lines and the names
// read are compared without regard to letter case (a text listing may be
// written in either); "DATE/TIME: " is compared exactly.
// A value whose text is not a number counts as absent, never as 0.

#include "pricapture/CaptureLoadingRun.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <vector>

namespace kv::pri {

enum class MessageKind : std::uint8_t { None, Connect, Release, ReleaseComplete, Other };

// One frame's keys as read from its two texts (-1: absent).
struct FrameKeyReading {
    int callRef = -1;     // 0..127
    int callRefFlag = -1; // 1 "CR(DEST)", 0 "CR(ORIG)"
    int messageType = -1; // the two hexadecimal digits of the "Mxx: " line
    MessageKind message = MessageKind::None;
    int firstCause = -1;  // 0..127
    int timeOfDay = -1;   // seconds since midnight, 0..86399
    int lineCallRef = -1; // characters 29 to 33 of the condensed line, 0..127
    bool releaseLine = false; // the condensed line holds "RELEASE COMP"
    QByteArray callingDigits; // as cleaned (leading zeros kept); empty: none
    QByteArray calledDigits;
};

FrameKeyReading ReadFrameKeys(QByteArrayView condensedLine, QByteArrayView expandedText);

// "1", "0042": one or more decimal digits and nothing else.
bool IsDigitsOnly(QByteArrayView text);
// Characters the number filters remove from an entry and from a digits line.
QByteArray RemoveNumberPunctuation(QByteArrayView text);
// Digits without their leading zeros ("" for "000"), for comparing numbers
// of any length as values.
QByteArrayView WithoutLeadingZeros(QByteArrayView digits);

// The keys of frames 0..count-1 of a set.
class FilterFrames {
public:
    FilterFrames() = default;
    FilterFrames(std::shared_ptr<const PriFrameSet> frames, qsizetype count);

    qsizetype size() const { return static_cast<qsizetype>(callRef_.size()); }
    const std::shared_ptr<const PriFrameSet>& frameSet() const { return frames_; }
    QByteArrayView condensedLine(qsizetype i) const { return frames_->texts.condensedLine(i); }
    auto expandedText(qsizetype i) const { return frames_->texts.expandedText(i); }

    int callRef(qsizetype i) const { return callRef_[std::size_t(i)]; }
    int lineCallRef(qsizetype i) const { return lineCallRef_[std::size_t(i)]; }
    bool releaseLine(qsizetype i) const { return (flags_[std::size_t(i)] & kRelease) != 0; }
    MessageKind message(qsizetype i) const { return static_cast<MessageKind>(flags_[std::size_t(i)] >> 4); }
    int firstCause(qsizetype i) const { return cause_[std::size_t(i)]; }
    int timeOfDay(qsizetype i) const { return time_[std::size_t(i)]; }
    // The cleaned digits of a frame's number; empty when it has none.
    QByteArrayView callingDigits(qsizetype i) const { return digits(calling_, i); }
    QByteArrayView calledDigits(qsizetype i) const { return digits(called_, i); }

private:
    static constexpr std::uint8_t kRelease = 0x01;
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    QByteArrayView digits(const std::vector<Span>& spans, qsizetype i) const
    {
        const Span s = spans[std::size_t(i)];
        return QByteArrayView(pool_.data() + s.offset, s.length);
    }

    std::shared_ptr<const PriFrameSet> frames_;
    std::vector<std::int8_t> callRef_;
    std::vector<std::int8_t> lineCallRef_;
    std::vector<std::int8_t> cause_;
    std::vector<std::uint8_t> flags_; // message kind << 4 | release line
    std::vector<std::int32_t> time_;
    std::vector<Span> calling_;
    std::vector<Span> called_;
    QByteArray pool_;
};

} // namespace kv::pri
