#pragma once
// Holds the keeping of a file back on its thread (a sink's keepingPause, or
// FileKeeping's pause): the keeping waits at the gate until the test opens
// it, as on a disk that takes its time to sync. It waits a few seconds at
// most, so a keeping done on the test's own thread fails the test instead of
// hanging it. The gate may outlive its test: the keeping thread holds it.

#include <QThread>
#include <chrono>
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
            s->changed.wait_for(lock, std::chrono::seconds(5), [&] { return s->opened; });
        };
    }
    // The keeping waits at the gate now, on a thread of its own.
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
