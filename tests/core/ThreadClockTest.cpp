// The tests' clock of a thread leaves out the time the thread stood ready
// while another ran on its processor, and counts the time it worked or
// waited for something.

#include "support/ThreadClock.h"

#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sched.h>
#include <thread>

namespace {

TEST(ThreadClock, TimeStoodReadyIsLeftOutAndTimeWaitingCounts)
{
    if (!QFile::exists("/proc/thread-self/schedstat"))
        GTEST_SKIP() << "the kernel keeps no scheduler statistics of threads";
    // This thread and a busy one share one processor.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        sched_setaffinity(0, sizeof one, &one);
        while (!stop)
            ;
    });

    kvtest::ThreadClock sharing;
    while (sharing.wallElapsed() < 400)
        ;
    const qint64 worked = sharing.elapsed(), passed = sharing.wallElapsed();

    kvtest::ThreadClock waiting;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const qint64 waited = waiting.elapsed();

    stop = true;
    busy.join();
    sched_setaffinity(0, sizeof before, &before);
    EXPECT_LT(worked, passed * 3 / 4) << "half the time went to the busy thread";
    EXPECT_GT(worked, 0);
    EXPECT_GE(waited, 290) << "a wait counts";
}

} // namespace
