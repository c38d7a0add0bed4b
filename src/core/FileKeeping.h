#pragma once
// Putting a written file in its place (ReplacingFile::commit: what is held
// written out, the sync, the rename) on a thread of its own: on a slow or
// distant disk the sync alone can take seconds, and the event loop goes on
// meanwhile. The end is told on the thread that started the keeping. A
// cancel returns at once and nothing waits for the thread: the file is
// dropped there unless it was put in place already. The thread owns the
// file, so this object may go while it runs.

#include <atomic>
#include <functional>
#include <memory>

namespace kv {

class AnswerPoint;
class ReplacingFile;

class FileKeeping {
public:
    FileKeeping();
    ~FileKeeping(); // cancels; not from inside its own ended
    FileKeeping(const FileKeeping&) = delete;
    FileKeeping& operator=(const FileKeeping&) = delete;

    // Takes the file, begun and written, and starts putting it in place
    // (a keeping going on is cancelled). ended is called on this thread,
    // once, with 0 when the file is in place, else the errno of the step that
    // failed; never after cancel() or once this object went. pause, when
    // set, runs on the keeping thread before anything else (tests hold the
    // keeping back there).
    void start(std::unique_ptr<ReplacingFile> file, std::function<void(int error)> ended,
               std::function<void()> pause = {});
    // The file goes unless it is in place already; ended is not called.
    void cancel();

private:
    std::shared_ptr<std::atomic<bool>> stop_;
    std::unique_ptr<AnswerPoint> answers_;
};

} // namespace kv
