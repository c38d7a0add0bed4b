#include "core/BackgroundFileWrite.h"

#include "core/ReplacingFile.h"

#include <cerrno>
#include <new>

namespace kv {

BackgroundFileWrite::BackgroundFileWrite(QString targetPath, Source source)
    : targetPath_(std::move(targetPath)), source_(std::move(source))
{
}

BackgroundFileWrite::~BackgroundFileWrite()
{
    cancel();
    if (thread_.joinable())
        thread_.join();
}

void BackgroundFileWrite::start()
{
    if (thread_.joinable() || finished_)
        return;
    thread_ = std::thread([this] { run(); });
}

void BackgroundFileWrite::run()
{
    int result = 0;
    try {
        ReplacingFile file(ReplaceRule::ChosenFile);
        if (cancelled_) {
            result = ECANCELED;
        } else if (!file.begin(targetPath_)) {
            result = file.error();
        } else {
            QByteArray piece;
            while (true) {
                piece.clear();
                const bool more = !cancelled_ && source_.next(piece, cancelled_);
                // A piece the cancel cut short is never written.
                if (cancelled_) {
                    result = ECANCELED;
                    break;
                }
                if (!more)
                    break;
                if (source_.permille)
                    permille_ = source_.permille();
                if (!file.write(piece)) {
                    result = file.error();
                    break;
                }
            }
            if (result == 0 && !file.commit())
                result = file.error();
            if (result != 0)
                file.discard();
        }
    } catch (const std::bad_alloc&) {
        result = ENOMEM;
    } catch (...) {
        result = EIO;
    }
    result_ = result;
    finished_ = true;
}

} // namespace kv
