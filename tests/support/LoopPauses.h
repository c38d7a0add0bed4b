#pragma once
// The longest pause of the event loop while this lives: a timer a few
// milliseconds apart notes how late each of its turns comes, in nested loops
// (modal windows) too.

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
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_ - everyMs_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    // Counting the pause going on now, since the last turn.
    qint64 longestMs() const { return std::max(longest_, clock_.elapsed() - last_ - everyMs_); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 everyMs_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace kvtest
