#include "pricapture/ParallelRanges.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace kv::pri {

namespace {
// More threads than this gain nothing on the work done here: it is soon bound
// by memory.
constexpr int kMostRanges = 8;
} // namespace

int RangeCount(qsizetype count, qsizetype leastPerRange)
{
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const qsizetype fit = leastPerRange > 0 ? count / leastPerRange : count;
    return static_cast<int>(std::clamp<qsizetype>(fit, 1, std::min(cores, kMostRanges)));
}

void ForEachRange(qsizetype count, int ranges, const std::function<void(int, qsizetype, qsizetype)>& work)
{
    ranges = std::max(1, ranges);
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(ranges));
    auto run = [&](int r) {
        try {
            work(r, RangeStart(count, ranges, r), RangeStart(count, ranges, r + 1));
        } catch (...) {
            failures[static_cast<std::size_t>(r)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(ranges - 1));
    for (int r = 1; r < ranges; ++r) {
        try {
            threads.emplace_back(run, r);
        } catch (...) {
            // No thread to be had: the range is done here.
            run(r);
        }
    }
    run(0);
    for (std::thread& t : threads)
        t.join();
    for (const std::exception_ptr& f : failures)
        if (f)
            std::rethrow_exception(f);
}

} // namespace kv::pri
