#pragma once
// Shared by the benchmarks: a user interface that answers every box at once,
// an event loop spun until a condition holds, the longest gap between two of
// its turns, the longest step of work one of its events does, and the
// process's memory.

#include "core/UiServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>

namespace kv::bench {

class BenchUi : public UiServices {
public:
    std::function<void()> onMessage;
    int ShowMessageBox(double, double, int, const QString&, const QString&, const QString&, const QString&) override
    {
        return 1;
    }
    void ShowPlatformMessage(MessageIcon, const QString&, const QString&) override
    {
        if (onMessage)
            onMessage();
    }
    void SetPointer(Pointer) override {}
    void CloseMessageBox() override {}
};

// Spins the event loop until the condition holds.
inline void spinUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start();
    if (!done())
        loop.exec();
}

// Runs the event loop until the condition holds or the time is up; whether
// it holds. The loop sleeps between events as the program's own does
// (processEvents with a time limit never sleeps: it would spin a core and
// skew every figure on a busy machine).
inline bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(ms);
    while (!done() && t.elapsed() < ms) {
        // A coarse timer may fire a little early: the loop would then sleep
        // for good. Another one waits out the rest.
        if (!deadline.isActive())
            deadline.start(int(std::max<qint64>(1, ms - t.elapsed())));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

// A figure of the process's memory in KiB ("VmRSS:", "VmHWM:"), -1 when it
// cannot be read.
inline long residentKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return -1;
}

// The longest time between two turns of the event loop while it is running.
// Its timer of no interval keeps the loop from ever sleeping while it lives.
class GapMeter {
public:
    GapMeter()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0)
                worst_ = std::max(worst_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    double worstMs() const { return worst_ / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 worst_ = 0;
};

// The application, measuring the steps of its event loop: the work each event
// does on the UI thread, from its delivery to its return (events sent while it
// is handled are part of it), in wall time and in the thread's CPU time.
class MeteredApplication : public QApplication {
public:
    struct Step {
        double ms = 0;
        double cpuMs = 0;
    };

    MeteredApplication(int& argc, char** argv) : QApplication(argc, argv) { clock_.start(); }

    // The longest step since the last call; the count starts over.
    Step takeLongest()
    {
        const Step s = longest_;
        longest_ = {};
        return s;
    }
    // Counts work done outside an event (a call made from main()) as a step.
    void noteStep(const Step& s)
    {
        if (s.ms > longest_.ms)
            longest_ = s;
    }
    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    }
    double wallMs() const { return clock_.nsecsElapsed() / 1e6; }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth_ > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        struct Depth {
            int& d;
            explicit Depth(int& depth) : d(depth) { ++d; }
            ~Depth() { --d; }
        } inside(depth_);
        const double wall = wallMs();
        const double cpu = threadCpuMs();
        const bool handled = QApplication::notify(receiver, event);
        noteStep({wallMs() - wall, threadCpuMs() - cpu});
        return handled;
    }

private:
    QElapsedTimer clock_;
    int depth_ = 0;
    Step longest_;
};

} // namespace kv::bench
