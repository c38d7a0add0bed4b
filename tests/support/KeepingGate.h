#pragma once
// Holds the keeping of a file back on its thread (a sink's keepingPause, or
// FileKeeping's pause): the keeping waits at the gate until the test opens
// it (or its end does), as on a disk that takes its time to sync, however
// long the test takes on a loaded machine. A keeping done on the test's own
// thread does not wait at all, so it fails the test instead of hanging it.
// The gate may outlive its test: the keeping thread holds it.

#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace kvtest {

class KeepingGate {
public:
    ~KeepingGate() { open(); }

    std::function<void()> pause() const
    {
        return [s = shared_] {
            std::unique_lock lock(s->m);
            s->reached = true;
            s->onTheCallersThread = QThread::currentThread() == s->caller;
            s->changed.notify_all();
            if (!s->onTheCallersThread)
                s->changed.wait(lock, [&] { return s->opened; });
        };
    }
    // The keeping waits at the gate now, on a thread of its own; false, too,
    // once a keeping on the test's own thread went through it.
    bool held() const
    {
        std::lock_guard lock(shared_->m);
        return shared_->reached && !shared_->opened && !shared_->onTheCallersThread;
    }
    bool reached() const
    {
        std::lock_guard lock(shared_->m);
        return shared_->reached;
    }
    void open()
    {
        std::lock_guard lock(shared_->m);
        shared_->opened = true;
        shared_->changed.notify_all();
    }

private:
    struct Shared {
        std::mutex m;
        std::condition_variable changed;
        bool reached = false;
        bool opened = false;
        bool onTheCallersThread = false;
        QThread* caller = QThread::currentThread();
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

} // namespace kvtest
