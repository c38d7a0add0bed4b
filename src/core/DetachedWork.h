#pragma once
// Work that may wait long on something outside the program (a print
// scheduler, a slow or distant disk) runs on a thread of its own that nothing
// waits for, and its answer comes back to the thread that asked, through an
// answer point. The end of the program gives work still running a few
// seconds, and tells it to end its waits.

#include <QByteArray>
#include <functional>
#include <memory>

class QObject;

namespace kv {

// Where an answer worked out on another thread is delivered: on the thread
// that made this point, and only while the point exists.
class AnswerPoint {
public:
    AnswerPoint();
    ~AnswerPoint();
    AnswerPoint(const AnswerPoint&) = delete;
    AnswerPoint& operator=(const AnswerPoint&) = delete;

    // For another thread: runs the call here later, or drops it once this
    // point is gone.
    std::function<void(std::function<void()>)> deliverer() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QObject> target_;
};

// The end of the program's hold on one piece of detached work. While held,
// the end gives the work its few seconds; let go (nobody wants its outcome
// any more, as a question already answered otherwise), the end does not wait
// for it. For one piece of work only.
class DetachedHold {
public:
    // From any thread, any number of times.
    void letGo();

private:
    friend bool RunDetached(std::function<void()> work, std::shared_ptr<DetachedHold> hold);
    // Under the lock of the detached work.
    bool letGo_ = false;
    bool counted_ = false; // running, and waited for at the end
};

// Runs the work on a thread of its own that nothing waits for, except the
// end of the program (EndDetachedWork) while it holds the work (`hold`,
// when given, lets it go). The work owns what it uses. False when no thread
// could be made (the work does not run).
bool RunDetached(std::function<void()> work, std::shared_ptr<DetachedHold> hold = {});

// The program is ending: work still running ends its waits on the outside
// at once.
bool DetachedWorkEnding();

// How long the end of the program gives work still running on threads of
// its own (a disk that takes its time to sync, a scheduler still answering).
constexpr int EndOfProgramWaitMs = 3000;

// The end of the program: tells the work still running (DetachedWorkEnding)
// and gives it a few seconds to finish, then removes the files such work
// left unfinished (NoteUnfinishedFile). Runs on its own as the program
// exits; a program ending otherwise (by a signal) calls it first.
void EndDetachedWork();

// A file that detached work is making, a temporary one it puts in place or
// drops: until forgotten, the end of the program removes it once the few
// seconds have passed. Removing it then is safe whatever the work does
// meanwhile: a rename that already happened left nothing at the path, and
// one that comes later finds nothing to rename. Returns a token for
// ForgetUnfinishedFile.
int NoteUnfinishedFile(const QByteArray& path);
void ForgetUnfinishedFile(int token);

} // namespace kv
