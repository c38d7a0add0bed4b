#pragma once
// Work over a long run of frames shared among a few threads: the run is cut
// into consecutive ranges, one for each thread, the calling thread taking the
// first. The work may only read what the threads share and write what belongs
// to its own range, so the outcome is the same as one pass in order.

#include <QtGlobal>
#include <functional>

namespace kv::pri {

// How many ranges a run of `count` items is cut into when no range is to be
// shorter than `leastPerRange` (1 when the run is short).
int RangeCount(qsizetype count, qsizetype leastPerRange);

// Where range `range` of `ranges` over 0..count-1 begins (count for the end
// of the last).
inline qsizetype RangeStart(qsizetype count, int ranges, int range)
{
    return count * range / ranges;
}

// Calls work(range, begin, end) for ranges 0..ranges-1 of 0..count-1 at once,
// and returns when all have ended. An exception thrown by any range is thrown
// again here once every range has ended.
void ForEachRange(qsizetype count, int ranges, const std::function<void(int, qsizetype, qsizetype)>& work);

} // namespace kv::pri
