#include "core/DetachedWork.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace kv {

namespace {

// The work running on detached threads. Never freed: a thread may still end
// after every static object is gone.
struct Detached {
    std::mutex m;
    std::condition_variable done;
    int held = 0; // running work the end waits for
    std::atomic_bool ending{false};
    std::map<int, QByteArray> unfinished; // files the work is making, by token
    int nextToken = 1;
    std::optional<std::chrono::steady_clock::time_point> deadline; // once the end waits
    std::optional<std::chrono::steady_clock::time_point> removalsDeadline; // once it waits for removals
    int removing = 0; // removals of let-go files still running
    std::atomic<int (*)(const char*)> remove{::unlink};
};
Detached& detached()
{
    static Detached* d = new Detached;
    return *d;
}

// At the exit of the program.
struct EndOfProgram {
    EndOfProgram() = default;
    EndOfProgram(const EndOfProgram&) = delete;
    EndOfProgram& operator=(const EndOfProgram&) = delete;
    ~EndOfProgram() { EndDetachedWork(); }
};
// Once there is work or a removal the exit of the program must see to.
void endAtExit()
{
    static EndOfProgram endOfProgram;
}

// Under the lock.
std::chrono::steady_clock::time_point deadline(Detached& d)
{
    if (!d.deadline)
        d.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(EndOfProgramWaitMs);
    return *d.deadline;
}

// Under the lock: the file goes on a thread of its own, which nothing but
// the end (for a moment) waits for. No thread to be had: the file stays
// until the work's own thread, cancelled, drops it as it returns.
void startRemoval(Detached& d, const QByteArray& path)
{
    ++d.removing;
    try {
        std::thread([&d, path] {
            d.remove.load()(path.constData());
            std::lock_guard lock(d.m);
            --d.removing;
            d.done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        --d.removing;
    }
}

} // namespace

struct AnswerPoint::Shared {
    std::mutex m;
    QObject* target = nullptr;
};

AnswerPoint::AnswerPoint() : shared_(std::make_shared<Shared>()), target_(std::make_unique<QObject>())
{
    shared_->target = target_.get();
}

AnswerPoint::~AnswerPoint()
{
    std::lock_guard lock(shared_->m);
    shared_->target = nullptr;
    // target_ goes after this, and the calls posted to it with it
}

std::function<void(std::function<void()>)> AnswerPoint::deliverer() const
{
    return [shared = shared_](std::function<void()> call) {
        std::lock_guard lock(shared->m);
        if (shared->target)
            QMetaObject::invokeMethod(shared->target, std::move(call), Qt::QueuedConnection);
    };
}

namespace {
// Under the lock: the end no longer waits for the work.
void uncount(Detached& d, bool& counted)
{
    if (!counted)
        return;
    counted = false;
    --d.held;
    d.done.notify_all();
}
} // namespace

void DetachedHold::letGo()
{
    Detached& d = detached();
    std::lock_guard lock(d.m);
    letGo_ = true;
    uncount(d, counted_);
}

bool RunDetached(std::function<void()> work, std::shared_ptr<DetachedHold> hold)
{
    endAtExit();
    Detached& d = detached();
    if (!hold)
        hold = std::make_shared<DetachedHold>();
    {
        std::lock_guard lock(d.m);
        if (!hold->letGo_) {
            hold->counted_ = true;
            ++d.held;
        }
    }
    try {
        std::thread([&d, hold, work = std::move(work)]() mutable {
            work();
            work = nullptr; // what it holds goes before the end is counted
            std::lock_guard lock(d.m);
            uncount(d, hold->counted_);
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(d.m);
        uncount(d, hold->counted_);
        return false;
    }
    return true;
}

bool DetachedWorkEnding() { return detached().ending.load(); }

QDeadlineTimer EndOfProgramDeadline()
{
    Detached& d = detached();
    std::lock_guard lock(d.m);
    return QDeadlineTimer(deadline(d), Qt::PreciseTimer);
}

void EndDetachedWork()
{
    Detached& d = detached();
    d.ending = true;
    std::unique_lock lock(d.m);
    d.done.wait_until(lock, deadline(d), [&d] { return d.held == 0; });
    // Work still held (a disk that takes its time to sync) leaves no
    // temporary file behind, unless its disk holds the removal too: the end
    // does not wait for that.
    for (const auto& [token, path] : d.unfinished)
        startRemoval(d, path);
    d.unfinished.clear();
    if (!d.removalsDeadline)
        d.removalsDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LetGoFilesRemovalMs);
    d.done.wait_until(lock, *d.removalsDeadline, [&d] { return d.removing == 0; });
}

void RemoveLetGoFile(const QByteArray& path)
{
    endAtExit();
    Detached& d = detached();
    std::lock_guard lock(d.m);
    startRemoval(d, path);
}

void SetLetGoFileRemoval(int (*remove)(const char* path)) { detached().remove = remove; }

int NoteUnfinishedFile(const QByteArray& path)
{
    Detached& d = detached();
    std::lock_guard lock(d.m);
    const int token = d.nextToken++;
    d.unfinished.emplace(token, path);
    return token;
}

void ForgetUnfinishedFile(int token)
{
    Detached& d = detached();
    std::lock_guard lock(d.m);
    d.unfinished.erase(token);
}

} // namespace kv
