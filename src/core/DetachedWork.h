#pragma once
// Work that may wait long on something outside the program (a print
// scheduler, a slow or distant disk) runs on a thread of its own that nothing
// waits for, and its answer comes back to the thread that asked, through an
// answer point. The end of the program gives work still running a few
// seconds, and tells it to end its waits.

#include <QByteArray>
#include <QDeadlineTimer>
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
// One wait for the whole end: every wait of the end for such work shares one
// deadline (EndOfProgramDeadline).
constexpr int EndOfProgramWaitMs = 3000;

// The end's one deadline for work on threads of its own: counted from the
// first call, the same for every call after it (Save as Text's writer, then
// the detached work of EndDetachedWork).
QDeadlineTimer EndOfProgramDeadline();

// What work the end let go leaves is removed on threads of its own, since a
// disk that holds the work (a sync in progress) may hold the removal as
// long. The end gives such removals this long once, past its deadline, and
// then goes on; what a held removal has not removed by then stays on its
// disk.
constexpr int LetGoFilesRemovalMs = 500;

// The end of the program: tells the work still running (DetachedWorkEnding)
// and gives it what is left of the end's deadline, then lets go of what still
// runs and removes the files such work left unfinished (NoteUnfinishedFile,
// RemoveLetGoFile), waiting at most LetGoFilesRemovalMs for the removals.
// Runs on its own as the program exits; a program ending otherwise (by a
// signal) calls it first.
void EndDetachedWork();

// Removes the file on a thread of its own that may wait on its disk as long
// as it takes; the caller never waits. For the temporary file of work that
// was let go (cancelled first, so that it never puts the file in place).
void RemoveLetGoFile(const QByteArray& path);

// The call that removes such files (::unlink). Tests stand in a disk that
// holds the removal.
void SetLetGoFileRemoval(int (*remove)(const char* path));

// A file that detached work is making, a temporary one it puts in place or
// drops: until forgotten, the end of the program removes it once its
// deadline has passed (RemoveLetGoFile). Removing it then is safe whatever
// the work does meanwhile: a rename that already happened left nothing at
// the path, and one that comes later finds nothing to rename. Returns a
// token for ForgetUnfinishedFile.
int NoteUnfinishedFile(const QByteArray& path);
void ForgetUnfinishedFile(int token);

} // namespace kv
