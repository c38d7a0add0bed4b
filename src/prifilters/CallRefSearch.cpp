/*
 * Steps through calls whose call reference equals a filter value (sense 0) or differs from it
 * (sense 1), one call at a time, forward and back. The constructor indexes, for each lineCallRef
 * value, its lines and its release lines, so a call's extent and frames come from binary searches.
 * find() restarts, next() searches after the shown call's end, and previous() drops two remembered
 * steps and repeats the search of the earlier step. shown_ and shownCount_ keep a call from being
 * shown twice.
 */
#include "prifilters/CallRefSearch.h"

#include <algorithm>

namespace kv::pri {

namespace {

// A call's key is its last line shifted up eight bits, with the value's low byte below: last 10
// and value 3 give 2563.
quint64 keyOf(qsizetype last, int crv) { return quint64(last) << 8 | quint64(crv & 0xFF); }

} // namespace

CallRefSearch::CallRefSearch(const FilterFrames& keys) : keys_(keys)
{
    const qsizetype n = keys_.size();
    // listedAt_[i] counts the listed lines before frame i, with an extra entry for n, so it maps
    // any frame to its first listed line at or after it.
    listedAt_.resize(std::size_t(n) + 1);
    for (qsizetype i = 0; i < n; ++i) {
        listedAt_[std::size_t(i)] = std::int32_t(listed_.size());
        const int v = keys_.lineCallRef(i);
        if (v < 0)
            continue;
        listed_.push_back(std::int32_t(i));
        lines_[std::size_t(v)].push_back(std::int32_t(i));
        if (keys_.releaseLine(i))
            releases_[std::size_t(v)].push_back(std::int32_t(i));
    }
    listedAt_[std::size_t(n)] = std::int32_t(listed_.size());
    // For each listed line, the next listed line of another value.
    nextOther_.assign(listed_.size(), std::int32_t(listed_.size()));
    for (qsizetype k = qsizetype(listed_.size()) - 2; k >= 0; --k) {
        const auto here = std::size_t(k);
        nextOther_[here] = keys_.lineCallRef(listed_[here + 1]) != keys_.lineCallRef(listed_[here])
                               ? std::int32_t(here + 1)
                               : nextOther_[here + 1];
    }
}

bool CallRefSearch::matches(qsizetype i) const
{
    // Matching reads callRef, while the index reads lineCallRef. A negative value never matches,
    // and neither does a sense other than 0 or 1.
    const int crv = keys_.callRef(i);
    if (crv < 0)
        return false;
    if (sense_ == 0)
        return crv == value_;
    if (sense_ == 1)
        return crv != value_;
    return false;
}

void CallRefSearch::extent(qsizetype m, int crv, qsizetype& last, qsizetype& callEnd) const
{
    const std::vector<std::int32_t>& rel = releases_[std::size_t(crv)];
    const auto r = std::lower_bound(rel.begin(), rel.end(), std::int32_t(m));
    // The call ends at its first release line at or after the match, or at the last frame when it
    // has none.
    last = r != rel.end() ? *r : keys_.size() - 1;
    callEnd = last;
    if (sense_ != 1)
        return;
    // The first line of another value from the matched frame on, up to the
    // call's last line: before its release line, or up to the last frame
    // itself when the call has none.
    std::size_t k = std::size_t(listedAt_[std::size_t(m)]);
    // Skips the run of lines carrying the call's own value, so with sense 1 the call stops just
    // before the first line of another value.
    if (k < listed_.size() && keys_.lineCallRef(listed_[k]) == crv)
        k = std::size_t(nextOther_[k]);
    if (k < listed_.size() && listed_[k] <= last)
        callEnd = listed_[k] - 1;
}

void CallRefSearch::remember(const Call& call)
{
    shown_.push_back(call);
    if (call.crv >= 0)
        ++shownCount_[keyOf(call.last, call.crv)];
}

void CallRefSearch::forgetLast()
{
    const Call call = shown_.back();
    shown_.pop_back();
    if (call.crv < 0)
        return;
    const auto it = shownCount_.find(keyOf(call.last, call.crv));
    if (it != shownCount_.end() && --it.value() <= 0)
        shownCount_.erase(it);
}

FilterOutcome CallRefSearch::search(qsizetype from)
{
    for (qsizetype m = from; m < keys_.size(); ++m) {
        if (!matches(m))
            continue;
        const int crv = keys_.callRef(m);
        qsizetype last = 0, callEnd = 0;
        extent(m, crv, last, callEnd);
        // Because the key is the last line and the value, a call reached again from another
        // matching frame is passed over.
        if (shownCount_.contains(keyOf(last, crv)))
            continue; // shown already
        callEnd_ = callEnd;
        remember({last, crv});
        FilterOutcome o;
        o.callShown = true;
        o.matchedFrame = m;
        o.frames.push_back(std::int32_t(m));
        const std::vector<std::int32_t>& lines = lines_[std::size_t(crv)];
        // The matched frame comes first, then every later line carrying the value, up to the
        // call's last line.
        for (auto it = std::upper_bound(lines.begin(), lines.end(), std::int32_t(m)); it != lines.end() && *it <= last;
             ++it)
            o.frames.push_back(*it);
        return o;
    }
    return {};
}

FilterOutcome CallRefSearch::find()
{
    shown_.clear();
    shownCount_.clear();
    depth_ = 0;
    callEnd_ = 0;
    FilterOutcome o = search(0);
    if (o.callShown)
        depth_ = 1;
    return o;
}

FilterOutcome CallRefSearch::next()
{
    const qsizetype c = callEnd_;
    FilterOutcome o = search(callEnd_ + 1);
    ++depth_;
    if (callEnds_.size() <= std::size_t(depth_))
        callEnds_.resize(std::size_t(depth_) + 1);
    // Each depth keeps the start that was searched to reach it, which previous() repeats.
    callEnds_[std::size_t(depth_)] = c;
    if (!o.callShown)
        remember({});
    return o;
}

FilterOutcome CallRefSearch::previous()
{
    for (int k = 0; k < 2 && !shown_.empty(); ++k)
        forgetLast();
    depth_ = depth_ > 1 ? depth_ - 1 : 1;
    // Dropping two entries forgets the current call and the one before, so searching again from
    // that earlier step's start finds it again; depth 1 restarts from frame 0.
    const qsizetype start = depth_ == 1 ? 0 : callEnds_[std::size_t(depth_)] + 1;
    FilterOutcome o = search(start);
    if (!o.callShown)
        remember({});
    return o;
}

} // namespace kv::pri
