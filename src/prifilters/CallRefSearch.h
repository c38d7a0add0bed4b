#pragma once
// The call reference value filter's own search. Only frames with a call
// reference are tested; a call runs from its matched frame up to the first
// "RELEASE COMP" line of its value (or the last frame), and a Next goes on
// after the call just shown (with "Not", at the first line of another value
// inside it). A call already shown since the Find, known by its last line and
// value, is passed over; Previous drops the entries of the step it leaves and
// of the step it returns to, and runs that step's search again.
//
// The lines and release lines of each value are kept by position, and the
// calls shown in a hash set, so a step costs the lines it lists plus a
// constant per frame it passes over, with "Not" on interleaved calls too.

#include "prifilters/CallSearch.h"

#include <QHash>
#include <array>
#include <vector>

namespace kv::pri {

class CallRefSearch {
public:
    explicit CallRefSearch(const FilterFrames& keys);

    // The value and sense (0 equal, 1 differs, else nothing) of the next
    // step.
    void setCondition(int value, int sense)
    {
        value_ = value;
        sense_ = sense;
    }

    FilterOutcome find();
    FilterOutcome next();
    FilterOutcome previous();
    void reset() { depth_ = 0; }

    int historyDepth() const { return depth_; }
    qsizetype shownCallCount() const { return qsizetype(shown_.size()); }

private:
    struct Call {
        qsizetype last = -1;
        int crv = -1;
    };
    FilterOutcome search(qsizetype from);
    // The last line of the call of frame m and the frame after which the
    // next Next begins.
    void extent(qsizetype m, int crv, qsizetype& last, qsizetype& callEnd) const;
    bool matches(qsizetype i) const;
    void remember(const Call& call);
    void forgetLast();

    const FilterFrames& keys_;
    int value_ = 0;
    int sense_ = 0;
    std::array<std::vector<std::int32_t>, 128> lines_;    // the listed lines of each value
    std::array<std::vector<std::int32_t>, 128> releases_; // its "RELEASE COMP" lines
    std::vector<std::int32_t> listed_;                    // every line with a value, in order
    std::vector<std::int32_t> listedAt_;                  // per frame: its place in listed_, or the next one's
    std::vector<std::int32_t> nextOther_;                 // per listed line: the next listed line of another value
    qsizetype callEnd_ = 0;
    int depth_ = 0;
    std::vector<qsizetype> callEnds_{0, 0}; // entry h: CallEnd when Next step h began
    std::vector<Call> shown_;               // the calls shown, placeholders included
    QHash<quint64, int> shownCount_;
};

} // namespace kv::pri
