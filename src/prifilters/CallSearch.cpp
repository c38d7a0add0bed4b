/*
 * Gathers the call around a matched frame and runs the Find, Next and Previous steps over a
 * condition the caller supplies. search() scans forward and leaves searchPos_ one frame past the
 * match. record() then stores where the step began at the new depth. previous() steps back one
 * depth and reruns the search from that stored start. For example, a Find matching frame 4 stores
 * start 0 at depth 1, and a Next matching frame 9 stores start 5 at depth 2. A Previous then
 * searches from 0 again and shows frame 4.
 */
#include "prifilters/CallSearch.h"

namespace kv::pri {

std::vector<std::int32_t> GatherCall(const FilterFrames& keys, qsizetype m)
{
    const int crv = keys.callRef(m);
    // A frame without a call reference is its own call.
    if (crv < 0)
        return {std::int32_t(m)};
    const qsizetype n = keys.size();
    auto releaseOfCall = [&keys, crv](qsizetype j) { return keys.lineCallRef(j) == crv && keys.releaseLine(j); };
    qsizetype first = 0;
    // This scans backwards for the previous release of this value; with none, the call starts at
    // frame 0. Example: releases of value 5 at frames 10 and 30 with m = 20 give first = 11 and
    // last = 30.
    for (qsizetype j = m - 1; j >= 0; --j) {
        if (releaseOfCall(j)) {
            first = j + 1;
            break;
        }
    }
    qsizetype last = n - 1;
    for (qsizetype j = m + 1; j < n; ++j) {
        if (releaseOfCall(j)) {
            last = j;
            break;
        }
    }
    std::vector<std::int32_t> frames;
    for (qsizetype j = first; j <= last; ++j)
        if (j == m || keys.lineCallRef(j) == crv)
            frames.push_back(std::int32_t(j));
    return frames;
}

CallSearch::CallSearch(const FilterFrames& keys, Condition condition)
    : keys_(keys), condition_(std::move(condition))
{
}

qsizetype CallSearch::search(qsizetype from)
{
    for (qsizetype i = from; i < keys_.size(); ++i) {
        // This is set before the test, so after a match the next step begins one frame past it.
        searchPos_ = i + 1;
        if (condition_(i))
            return i;
    }
    // With no match, the position stays at the end, so a further Next finds nothing again.
    searchPos_ = std::max(from, keys_.size());
    return -1;
}

FilterOutcome CallSearch::shown(qsizetype match) const
{
    FilterOutcome o;
    o.callShown = true;
    o.matchedFrame = match;
    o.frames = GatherCall(keys_, match);
    return o;
}

void CallSearch::record()
{
    ++depth_;
    if (starts_.size() <= std::size_t(depth_))
        starts_.resize(std::size_t(depth_) + 1);
    starts_[std::size_t(depth_)] = searchStart_;
}

FilterOutcome CallSearch::find()
{
    searchPos_ = 0;
    searchStart_ = 0;
    depth_ = 0;
    const qsizetype m = search(0);
    if (m < 0)
        return {};
    FilterOutcome o = shown(m);
    record();
    return o;
}

FilterOutcome CallSearch::next()
{
    searchStart_ = searchPos_;
    const qsizetype m = search(searchPos_);
    if (m < 0) {
        // A Next that finds nothing is still recorded. Previous from the no-match display then
        // returns to the call shown before it.
        record();
        return {};
    }
    FilterOutcome o = shown(m);
    record();
    return o;
}

FilterOutcome CallSearch::previous()
{
    // The depth never drops below 1 here, so a Previous at depth 1 reruns the Find from
    // starts_[1], which is 0.
    if (depth_ > 1)
        --depth_;
    searchPos_ = starts_[std::size_t(depth_)];
    const qsizetype m = search(searchPos_);
    if (m < 0)
        return {};
    return shown(m);
}

} // namespace kv::pri
