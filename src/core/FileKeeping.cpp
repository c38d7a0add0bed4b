#include "core/FileKeeping.h"

#include "core/DetachedWork.h"
#include "core/ReplacingFile.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>

namespace kv {

FileKeeping::FileKeeping() = default;

FileKeeping::~FileKeeping() { cancel(); }

void FileKeeping::start(std::unique_ptr<ReplacingFile> file, std::function<void(int error)> ended,
                        std::function<void()> pause)
{
    cancel();
    stop_ = std::make_shared<std::atomic<bool>>(false);
    if (!answers_)
        answers_ = std::make_unique<AnswerPoint>();
    const auto deliver = answers_->deliverer();
    std::shared_ptr<std::atomic<bool>> stop = stop_;
    // Told here only while not cancelled: a cancel may come after the
    // keeping thread has sent its answer.
    auto tell = [deliver, stop, ended](int error) {
        deliver([stop, ended, error] {
            if (!stop->load())
                ended(error);
        });
    };
    std::shared_ptr<ReplacingFile> owned(std::move(file));
    // Still being put in place when the program has ended: the end removes it.
    const int unfinished = NoteUnfinishedFile(QFile::encodeName(owned->temporaryPath()));
    const bool started = RunDetached([owned, stop, tell, pause, unfinished] {
        if (pause)
            pause();
        const bool kept = owned->commit(QDateTime(), stop.get());
        ForgetUnfinishedFile(unfinished);
        tell(kept ? 0 : owned->error());
    });
    if (!started) {
        owned->discard();
        ForgetUnfinishedFile(unfinished);
        tell(EAGAIN);
    }
}

void FileKeeping::cancel()
{
    if (stop_)
        stop_->store(true);
}

} // namespace kv
