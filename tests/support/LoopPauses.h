#pragma once
// The longest pause of the event loop while this lives: a timer a few
// milliseconds apart notes how late each of its turns comes, in nested loops
// (modal windows) too. The time the thread stood ready while a loaded machine
// ran other work is not counted (ThreadClock.h): a pause is the loop working
// or waiting for something.

#include "support/ThreadClock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace kvtest {

class LoopPauses {
public:
    explicit LoopPauses(int everyMs = 5) : everyMs_(everyMs)
    {
        timer_.setInterval(everyMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, pauseNow());
            longestWall_ = std::max(longestWall_, clock_.elapsed() - last_ - everyMs_);
            last_ = clock_.elapsed();
            readyAtLast_ = ThreadReadyWaitMs();
        });
        clock_.start();
        readyAtLast_ = ThreadReadyWaitMs();
        timer_.start();
    }
    // Counting the pause going on now, since the last turn.
    qint64 longestMs() const { return std::max(longest_, pauseNow()); }
    // The same in plain time, the machine's load included.
    qint64 longestWallMs() const { return std::max(longestWall_, clock_.elapsed() - last_ - everyMs_); }

private:
    qint64 pauseNow() const
    {
        return clock_.elapsed() - last_ - everyMs_ - (ThreadReadyWaitMs() - readyAtLast_);
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 everyMs_;
    qint64 last_ = 0;
    qint64 readyAtLast_ = 0;
    qint64 longest_ = 0;
    qint64 longestWall_ = 0;
};

} // namespace kvtest
