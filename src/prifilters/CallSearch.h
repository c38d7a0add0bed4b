#pragma once
// The call search shared by the cause, connect-time and number filters. A
// Find searches from the first frame for the first frame that meets the
// filter's condition and gathers its call: the frames listed with the matched
// frame's call reference, from the frame after the previous "RELEASE COMP"
// line of that value (before the match) up to and including the next one
// (after it). Next searches on from the frame after the match; Previous
// repeats the search of the step before. The history of where each step
// started grows as needed.
//
// The call gathered is always that of the matched frame's own call
// reference; a matched frame without one is listed alone, and the matched
// frame is always in the call shown.

#include "pricapture/FilterFrameKeys.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kv::pri {

// What a Find, Next or Previous shows.
struct FilterOutcome {
    bool callShown = false;       // false: the no-match display
    qsizetype matchedFrame = -1;
    std::vector<std::int32_t> frames; // the call's frames, in list order
};

// The frames of the call of matched frame m, by the rules above.
std::vector<std::int32_t> GatherCall(const FilterFrames& keys, qsizetype m);

class CallSearch {
public:
    using Condition = std::function<bool(qsizetype frame)>;
    CallSearch(const FilterFrames& keys, Condition condition);

    FilterOutcome find();
    FilterOutcome next();
    FilterOutcome previous();
    // A change of the condition: the history is emptied (the next press is
    // a Find).
    void reset() { depth_ = 0; }

    int historyDepth() const { return depth_; }
    qsizetype searchPos() const { return searchPos_; }

private:
    qsizetype search(qsizetype from);
    FilterOutcome shown(qsizetype match) const;
    void record();

    const FilterFrames& keys_;
    Condition condition_;
    qsizetype searchPos_ = 0;
    qsizetype searchStart_ = 0;
    int depth_ = 0;
    std::vector<qsizetype> starts_{0}; // entry h: where step h started; entry 0 is 0
};

} // namespace kv::pri
