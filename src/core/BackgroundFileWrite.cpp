#include "core/BackgroundFileWrite.h"

#include "core/DetachedWork.h"
#include "core/ReplacingFile.h"

#include <QFile>

#include <cerrno>
#include <mutex>
#include <new>

namespace kv {

// What the writing thread and this object share: the thread holds it too, so
// a writing let go keeps what it uses.
struct BackgroundFileWrite::Work {
    QString targetPath;
    Source source;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    std::atomic<int> permille{0};
    std::atomic<int> result{0};
    std::mutex m;
    QByteArray temporaryPath; // while the temporary file may be there
};

BackgroundFileWrite::BackgroundFileWrite(QString targetPath, Source source) : work_(std::make_shared<Work>())
{
    work_->targetPath = std::move(targetPath);
    work_->source = std::move(source);
}

BackgroundFileWrite::~BackgroundFileWrite()
{
    cancel();
    if (!thread_.joinable())
        return;
    if (work_->finished) {
        thread_.join();
        return;
    }
    // Held by its disk: the thread ends on its own, and the file goes on a
    // thread of its own, since the disk that holds the writer may hold its
    // removal as long. A rename that already happened left nothing at the
    // path, and one that comes later finds nothing to rename; the writer,
    // cancelled, drops the file itself when its disk lets it go.
    thread_.detach();
    QByteArray left;
    {
        std::lock_guard lock(work_->m);
        left = work_->temporaryPath;
    }
    if (!left.isEmpty())
        RemoveLetGoFile(left);
}

void BackgroundFileWrite::start()
{
    if (thread_.joinable() || work_->finished)
        return;
    thread_ = std::thread([work = work_] { run(work); });
}

void BackgroundFileWrite::cancel()
{
    work_->cancelled = true;
    work_->cancelled.notify_all();
}

bool BackgroundFileWrite::finished() const { return work_->finished; }

int BackgroundFileWrite::permille() const { return work_->permille; }

int BackgroundFileWrite::result() const { return work_->result; }

void BackgroundFileWrite::run(const std::shared_ptr<Work>& work)
{
    Work& w = *work;
    int result = 0;
    try {
        ReplacingFile file(ReplaceRule::ChosenFile);
        if (w.cancelled) {
            result = ECANCELED;
        } else if (!file.begin(w.targetPath)) {
            result = file.error();
        } else {
            {
                std::lock_guard lock(w.m);
                w.temporaryPath = QFile::encodeName(file.temporaryPath());
            }
            QByteArray piece;
            while (true) {
                piece.clear();
                const bool more = !w.cancelled && w.source.next(piece, w.cancelled);
                // A piece the cancel cut short is never written.
                if (w.cancelled) {
                    result = ECANCELED;
                    break;
                }
                if (!more)
                    break;
                if (w.source.permille)
                    w.permille = w.source.permille();
                if (!file.write(piece)) {
                    result = file.error();
                    break;
                }
            }
            if (result == 0 && w.source.keepingPause)
                w.source.keepingPause();
            if (result == 0 && !file.commit(QDateTime(), &w.cancelled))
                result = file.error();
            if (result != 0)
                file.discard();
        }
    } catch (const std::bad_alloc&) {
        result = ENOMEM;
    } catch (...) {
        result = EIO;
    }
    {
        std::lock_guard lock(w.m);
        w.temporaryPath.clear();
    }
    w.result = result;
    w.finished = true;
}

} // namespace kv
