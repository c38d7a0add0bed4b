#pragma once
// The time the calling thread took for something, less the time it stood
// ready while the machine ran other work: what a check of "returns at once"
// or "the event loop never pauses longer than N ms" measures, so that a
// loaded machine, which keeps a ready thread waiting for a processor, does
// not count against the program, while a thread that works or waits for
// something (a lock, a join, a reply) still does. Read from the kernel's
// scheduler statistics of the thread; where the kernel keeps none, it is the
// plain time that passed.

#include <QElapsedTimer>
#include <QFile>
#include <QtGlobal>

namespace kvtest {

// How long the calling thread has stood ready to run, in ms (0 where the
// kernel does not say).
inline qint64 ThreadReadyWaitMs()
{
    QFile stats("/proc/thread-self/schedstat");
    if (!stats.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 0;
    // "<time run> <time waited ready> <slices>", in ns.
    const QList<QByteArray> fields = stats.read(128).simplified().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() / 1000000 : 0;
}

class ThreadClock {
public:
    ThreadClock() { start(); }
    void start()
    {
        wall_.start();
        readyAtStart_ = ThreadReadyWaitMs();
    }
    // The time that passed since start(), less the time the thread stood
    // ready meanwhile.
    qint64 elapsed() const { return std::max<qint64>(0, wall_.elapsed() - (ThreadReadyWaitMs() - readyAtStart_)); }
    // The plain time that passed, to tell beside it.
    qint64 wallElapsed() const { return wall_.elapsed(); }

private:
    QElapsedTimer wall_;
    qint64 readyAtStart_ = 0;
};

} // namespace kvtest
